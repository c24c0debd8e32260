// The guest-desk status light.
#include "controls/PropertyBag.h"
#include "controls/utlGzt.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QSignalSpy>
#include <QTest>

using namespace vt;

namespace {

// The tested status codes map to these colours: 5 and 7 are green, 0 is grey, and 9 and -3 are
// red.
const QColor kGrey(128, 128, 128);
const QColor kGreen(0, 255, 0);
const QColor kRed(255, 0, 0);

// findChild returns null when no label has that object name. The tests dereference the result
// directly, so renaming a label crashes them.
QLabel* Label(utlGzt& g, const char* name) { return g.findChild<QLabel*>(QString::fromLatin1(name)); }

QColor TextColour(QLabel* l) { return l->palette().color(QPalette::WindowText); }

} // namespace

TEST(StatusLight, NewDeskIsGreyAndNotConnected)
{
    utlGzt g;
    EXPECT_EQ(g.LightColor(), kGrey);
    EXPECT_EQ(g.NetStatus(), 0);
    EXPECT_EQ(g.GztMsg(), QStringLiteral("未连接..."));
    EXPECT_EQ(Label(g, "lblMsg")->text(), QStringLiteral("未连接..."));
    EXPECT_EQ(g.GztName(), QStringLiteral("嘉宾台n"));
    EXPECT_EQ(TextColour(Label(g, "lblGztName")), QColor(0, 0, 255));
    EXPECT_EQ(g.findChild<ShapeLight*>(QStringLiteral("gztNetStatusLight"))->geometry(), QRect(4, 8, 17, 17));
}

TEST(StatusLight, StatusCodesColourTheLight)
{
    struct Step {
        int status;
        QColor shown;
    };
    // The last step repeats 7 after the -3 step, so the light changes back from red to green.
    const Step steps[] = {{7, kGreen}, {5, kGreen}, {0, kGrey}, {9, kRed}, {-3, kRed}, {7, kGreen}};
    utlGzt g;
    for (const Step& s : steps) {
        g.setNetStatus(s.status);
        EXPECT_EQ(g.NetStatus(), s.status);
        EXPECT_EQ(g.LightColor(), s.shown) << s.status;
    }

    // The same value again does not colour the light; Flash does.
    auto* light = g.findChild<ShapeLight*>(QStringLiteral("gztNetStatusLight"));
    // The light is painted blue directly. Setting the status that is already stored leaves it
    // blue, while Flash repaints it from the stored status.
    light->setFillColor(Qt::blue);
    g.setNetStatus(7);
    EXPECT_EQ(g.LightColor(), QColor(Qt::blue));
    g.Flash();
    EXPECT_EQ(g.LightColor(), kGreen);
}

TEST(StatusLight, EverySelectionWriteColoursTheNameAndTellsTheHost)
{
    utlGzt g;
    QSignalSpy spy(&g, &utlGzt::SelectChange);
    // The list includes repeated values, and each write still emits SelectChange, which gives four
    // signals in total.
    for (bool sel : {false, true, true, false}) {
        g.setGztSelected(sel);
        EXPECT_EQ(g.GztSelected(), sel);
        EXPECT_EQ(TextColour(Label(g, "lblGztName")), sel ? kRed : QColor(0, 0, 255));
        EXPECT_EQ(spy.last()[0].toBool(), sel);
    }
    EXPECT_EQ(spy.size(), 4);

    QSignalSpy dbl(&g, &utlGzt::NameDblClick);
    QTest::mouseDClick(Label(g, "lblGztName"), Qt::LeftButton);
    EXPECT_EQ(dbl.size(), 1);

    g.setGztName(QStringLiteral("嘉宾台3"));
    g.setGztMsg(QStringLiteral("已连接"));
    EXPECT_EQ(g.GztName(), QStringLiteral("嘉宾台3"));
    EXPECT_EQ(Label(g, "lblMsg")->text(), QStringLiteral("已连接"));
}

TEST(StatusLight, FontSizeReachesTheLabelsOnlyWhenPositive)
{
    utlGzt g;
    const double nameSize = Label(g, "lblGztName")->font().pointSizeF();
    // The stored size follows every write, including zero and negative values. The label fonts
    // change only for a positive size.
    for (float bad : {0.0f, -4.0f}) {
        g.setFontSize(bad);
        EXPECT_EQ(g.FontSize(), bad);
        EXPECT_EQ(Label(g, "lblGztName")->font().pointSizeF(), nameSize);
    }
    g.setFontSize(14);
    EXPECT_EQ(g.FontSize(), 14.0f);
    EXPECT_EQ(Label(g, "lblGztName")->font().pointSizeF(), 14.0);
    EXPECT_EQ(Label(g, "lblMsg")->font().pointSizeF(), 14.0);
}

TEST(StatusLight, SettingsBag)
{
    utlGzt g;
    g.setFontSize(14);
    g.setEnabledState(false);
    g.setBackColor(0x00FFFF);
    PropertyBag bag;
    g.WriteProperties(bag);
    EXPECT_FLOAT_EQ(bag.Read(QStringLiteral("FontSize"), QVariant()).toFloat(), 14.0f);

    utlGzt r;
    r.setFontSize(20);
    r.ReadProperties(bag);
    // FontSize reads back as 9 whatever the bag holds. The labels keep the 20 points set before
    // the read.
    EXPECT_EQ(r.FontSize(), 9.0f); // always 9 when read
    EXPECT_FALSE(r.Enabled());
    EXPECT_EQ(r.BackColor(), 0x00FFFF);
    // The labels keep their own sizes.
    EXPECT_EQ(Label(r, "lblMsg")->font().pointSizeF(), 20.0);

    utlGzt d;
    // An empty bag gives Enabled true and the default back colour checked below.
    d.ReadProperties(PropertyBag());
    EXPECT_TRUE(d.Enabled());
    EXPECT_EQ(d.BackColor(), int32_t(0x80000000u));
}
