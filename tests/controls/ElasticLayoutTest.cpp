// Proportional re-layout of a screen designed at 1024 by 768 pixels.
#include "controls/clsfrmElastic.h"
#include "core/widgets/TextElement.h"

#include <gtest/gtest.h>

#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTextEdit>

#include <memory>

using namespace vt;

namespace {

// Geometry in twips of the design (15 per pixel).
QRect Px(int left, int top, int width, int height)
{
    return QRect(left / 15, top / 15, width / 15, height / 15);
}

void SetPointSize(QWidget* w, double size)
{
    QFont f = w->font();
    f.setPointSizeF(size);
    w->setFont(f);
}

// A display screen designed at 15360 by 11520 twips.
struct Preview {
    Preview()
    {
        frm.resize(1024, 768);
        title = new QLabel(QStringLiteral("表决结果"), &frm);
        title->setObjectName(QStringLiteral("lblTitle"));
        title->setGeometry(Px(1500, 600, 6000, 900));
        SetPointSize(title, 24);
        box = new QFrame(&frm);
        box->setObjectName(QStringLiteral("fraBox"));
        box->setGeometry(Px(7680, 3000, 6000, 4500));
        ok = new QPushButton(QStringLiteral("确定"), box);
        ok->setObjectName(QStringLiteral("cmdOK"));
        ok->setGeometry(Px(1500, 3000, 1500, 600));
        SetPointSize(ok, 15);
        note = new QTextEdit(&frm);
        note->setObjectName(QStringLiteral("rtfNote"));
        note->setGeometry(Px(300, 9000, 3000, 1500));
        note->setProperty("RightMargin", 300);
        SetPointSize(note, 10.5);
        spin = new QSpinBox(&frm);
        spin->setObjectName(QStringLiteral("spnCount"));
        spin->setGeometry(Px(4500, 9000, 1500, 450));
        line = new QWidget(&frm);
        line->setObjectName(QStringLiteral("linSep"));
        line->setProperty("X1", 300);
        line->setProperty("Y1", 1000);
        line->setProperty("X2", -1111);
        line->setProperty("Y2", -1110);
        unnamed = new QLabel(&frm); // a helper without a name is no control of the screen
    }
    QWidget frm;
    QLabel* title;
    QFrame* box;
    QPushButton* ok;
    QTextEdit* note;
    QSpinBox* spin;
    QWidget* line;
    QLabel* unnamed;
};

} // namespace

TEST(ElasticLayout, ControlsAreTheNamedWidgetsOfTheScreen)
{
    Preview p;
    const QList<QWidget*> want = {p.title, p.box, p.ok, p.note, p.spin, p.line};
    EXPECT_EQ(clsfrmElastic::Controls(&p.frm), want);
    clsfrmElastic e;
    e.Init(&p.frm);
    EXPECT_EQ(e.LastControlIndex(), 5);
    EXPECT_EQ(e.RecFormWidth(), 15360);
    EXPECT_EQ(e.RecFormHeight(), 11520);
}

TEST(ElasticLayout, ProportionsAtTheCommonScreenSizes)
{
    struct Case {
        QSize screen;
        QRect title, box, ok;
        int titleFont, okFont, rightMargin;
        int x1, y1;
    };
    const Case cases[] = {
        // The design size: places stay, font sizes become even.
        {{1024, 768}, {100, 40, 400, 60}, {512, 200, 400, 300}, {100, 200, 100, 40}, 24, 16, 300, 300, 1000},
        // 1920 by 1080: horizontal ratio 15360 / 28800, vertical (11520 - 400) / (16200 - 400).
        {{1920, 1080}, {187, 57, 750, 85}, {960, 284, 750, 426}, {187, 284, 187, 57}, 46, 28, 426, 562, 1420},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.screen.width() << "x" << c.screen.height());
        Preview p;
        clsfrmElastic e;
        e.Init(&p.frm);
        // The preview is then placed over its picture box and laid out once.
        p.frm.resize(c.screen);
        e.FormResize(&p.frm);
        EXPECT_EQ(p.title->geometry(), c.title);
        EXPECT_EQ(p.box->geometry(), c.box);
        EXPECT_EQ(p.ok->geometry(), c.ok);
        EXPECT_EQ(p.title->font().pointSize(), c.titleFont);
        EXPECT_EQ(p.ok->font().pointSize(), c.okFont);
        EXPECT_EQ(p.note->property("RightMargin").toInt(), c.rightMargin);
        EXPECT_EQ(p.line->property("X1").toInt(), c.x1);
        EXPECT_EQ(p.line->property("Y1").toInt(), c.y1);
        // Laying out again from the record does not drift.
        p.ok->move(0, 0);
        e.FormResize(&p.frm);
        EXPECT_EQ(p.ok->geometry(), c.ok);
    }
}

TEST(ElasticLayout, RatiosRoundDownAndFontsStayEven)
{
    Preview p;
    clsfrmElastic e;
    e.Init(&p.frm);
    // Half as wide (ratio 2), half as high.
    p.frm.resize(512, 384);
    e.FormResize(&p.frm);
    EXPECT_EQ(p.title->font().pointSize(), 12);
    EXPECT_EQ(p.ok->font().pointSize(), 8);   // Int(7.5) = 7, made even
    EXPECT_EQ(p.note->font().pointSize(), 6); // 10.5 was recorded as 10
    // Rounding is down, also below zero.
    EXPECT_EQ(p.line->property("X2").toInt(), -556);
    EXPECT_EQ(p.line->property("Y1").toInt(), 482); // Int(1000 / (11120 / 5360))
    EXPECT_EQ(p.line->property("Y2").toInt(), -536);
    EXPECT_EQ(p.line->property("X1").toInt(), 150);
}

TEST(ElasticLayout, NeverBelowHalfTheRecordedSize)
{
    Preview p;
    clsfrmElastic e;
    e.Init(&p.frm);
    p.frm.resize(200, 150);
    e.FormResize(&p.frm);
    EXPECT_EQ(p.frm.size(), QSize(512, 384));
    EXPECT_EQ(p.line->property("Y1").toInt(), 482);
}

TEST(ElasticLayout, NothingHappensBeforeInit)
{
    Preview p;
    clsfrmElastic e;
    p.frm.resize(1920, 1080);
    p.frm.setUpdatesEnabled(false);
    e.FormResize(&p.frm);
    EXPECT_EQ(p.title->geometry(), Px(1500, 600, 6000, 900));
    EXPECT_EQ(p.title->font().pointSize(), 24);
    EXPECT_FALSE(p.frm.updatesEnabled());
}

TEST(ElasticLayout, InitSizesTheScreenForTheDisplay)
{
    const QSize display = QGuiApplication::primaryScreen()->geometry().size();
    {
        // A screen of 9690 by 7290 twips becomes exactly the display's size.
        QWidget frm;
        frm.resize(646, 486);
        clsfrmElastic e;
        e.Init(&frm);
        EXPECT_EQ(frm.size(), display);
        EXPECT_EQ(e.RecFormWidth(), 9690);
    }
    {
        QWidget frm;
        frm.resize(300, 200);
        clsfrmElastic e;
        e.Init(&frm, 0);
        EXPECT_EQ(frm.size(), display);
    }
    {
        // Too large to record: the earlier record stays.
        Preview p;
        clsfrmElastic e;
        e.Init(&p.frm);
        QWidget huge;
        huge.resize(2200, 800);
        e.Init(&huge);
        EXPECT_EQ(e.RecFormWidth(), 15360);
        EXPECT_EQ(e.LastControlIndex(), 5);
        EXPECT_EQ(huge.size(), QSize(2200, 800));
    }
}

// A drawing area that fills the screen is no control of its own; what it
// holds is, and a text element is scaled through its box in twips.
TEST(ElasticLayout, ClientAreaHoldsTheControlsAndTextElementsScaleThroughTheirBoxes)
{
    QWidget frm;
    frm.resize(1024, 768);
    auto* area = new QWidget(&frm);
    area->setObjectName(QStringLiteral("picBack"));
    area->setProperty("ClientArea", true);
    area->setGeometry(frm.rect());
    auto* element = new TextElement(area);
    element->setObjectName(QStringLiteral("picInfo_0"));
    QFont f(QStringLiteral("宋体"));
    f.setPointSize(24);
    element->box().setFont(f);
    element->box().move(-1111, 1000, 11685, 1170);
    auto* label = new QLabel(area);
    label->setObjectName(QStringLiteral("lblNote"));
    label->setGeometry(Px(1500, 600, 6000, 900));
    EXPECT_EQ(clsfrmElastic::Controls(&frm), (QList<QWidget*>{element, label}));

    clsfrmElastic e;
    e.Init(&frm);
    frm.resize(512, 384);
    area->setGeometry(frm.rect());
    e.FormResize(&frm);
    const PicBox& b = element->box();
    EXPECT_EQ(QRect(b.left(), b.top(), b.width(), b.height()), QRect(-556, 482, 5842, 563));
    EXPECT_EQ(b.font().pointSize(), 12);
    EXPECT_EQ(element->geometry(), QRect(-37, 32, 389, 38));
    EXPECT_EQ(label->geometry(), QRect(50, 19, 200, 29));
    EXPECT_EQ(area->geometry(), frm.rect());
}
