// Control helpers: combo boxes, progress bars, option and control arrays,
// text trimming, layout texts and framed controls.
#include "common/TestSupport.h"
#include "core/widgets/mdlGeneralCtl.h"
#include "core/widgets/mdlSys.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QRadioButton>

#include <gtest/gtest.h>

#include <memory>

using namespace vt;
using vt::test::Boxes;

namespace {

// Checks two helpers. SetComboIndex ignores any index outside 0..count-1 and returns on a null
// box. SetComboText selects an item by the list's own text matching; when nothing matches it
// clears the selection, unless the box is editable, in which case the text itself is written in.
TEST(ControlHelpers, ComboIndexAndText)
{
    QComboBox cbo;
    cbo.addItems({"甲", "乙", "Abc"});
    cbo.setCurrentIndex(1);
    // Each index here is either below zero or at or past the three items, so the selection set
    // just before (index 1) must survive every call.
    for (int bad : {-1, 3, 100}) {
        SetComboIndex(&cbo, bad);
        EXPECT_EQ(cbo.currentIndex(), 1) << bad;
    }
    SetComboIndex(&cbo, 2);
    EXPECT_EQ(cbo.currentIndex(), 2);
    // A null combo must simply return; nothing is checked after it, so the test only fails if this
    // call crashes.
    SetComboIndex(nullptr, 0);

    SetComboText(&cbo, QStringLiteral("甲"));
    EXPECT_EQ(cbo.currentIndex(), 0);
    SetComboText(&cbo, QStringLiteral("abc")); // the list's own matching ignores case
    EXPECT_EQ(cbo.currentIndex(), 2);
    SetComboText(&cbo, QStringLiteral("丙")); // not in the list: no selection
    EXPECT_EQ(cbo.currentIndex(), -1);

    cbo.setEditable(true);
    SetComboText(&cbo, QStringLiteral("丙"));
    EXPECT_EQ(cbo.currentText(), QStringLiteral("丙"));
}

// Every case starts from a hidden bar at 10 of 100 with the last argument true. A nonzero max sets
// the maximum and shows the bar ("open"). With max 0, the maximum and the visibility stay. A value
// from 0 to the maximum is set, -1 fills the bar to its maximum, and a value above the maximum or
// any other negative leaves the bar at 10.
TEST(ControlHelpers, SetProgress)
{
    struct {
        const char* name;
        int value, max;
        int expectValue, expectMax;
        bool expectVisible;
    } const cases[] = {
        {"open", 0, 50, 0, 50, true},
        {"within", 30, 0, 30, 100, false},
        {"at max", 100, 0, 100, 100, false},
        {"fill", -1, 0, 100, 100, false},
        {"above max changes nothing", 150, 0, 10, 100, false},
        {"other negative changes nothing", -3, 0, 10, 100, false},
        {"max 0 keeps max and visibility", 20, 0, 20, 100, false},
    };
    for (const auto& c : cases) {
        // A fresh bar per case, so no case starts from the value, maximum or visibility another
        // case left behind.
        QProgressBar bar;
        bar.setMaximum(100);
        bar.setValue(10);
        bar.setVisible(false);
        SetProgress(&bar, c.value, c.max, true);
        EXPECT_EQ(bar.value(), c.expectValue) << c.name;
        EXPECT_EQ(bar.maximum(), c.expectMax) << c.name;
        EXPECT_EQ(bar.isVisible(), c.expectVisible) << c.name;
    }
    // With the last argument false, value 0 and max 10 show the bar, and a negative other than -1
    // (here -2) hides it; in the table above, with true, such a negative changes nothing.
    QProgressBar bar;
    SetProgress(&bar, 0, 10, false);
    EXPECT_TRUE(bar.isVisible());
    SetProgress(&bar, -2, 0, false);
    EXPECT_FALSE(bar.isVisible());
    SetProgress(nullptr, 1, 10, true);
}

// StepProgress adds the step only when the result stays within the range. From 8, a step of 2
// gives 10 and is taken. From 10, +1 would give 11 and -11 would give -1, so both are refused and
// the value stays 10.
TEST(ControlHelpers, StepProgressStopsAtTheEnds)
{
    QProgressBar bar;
    bar.setRange(0, 10);
    bar.setValue(8);
    StepProgress(&bar, 2);
    EXPECT_EQ(bar.value(), 10);
    StepProgress(&bar, 1); // past the maximum: the value stays
    EXPECT_EQ(bar.value(), 10);
    StepProgress(&bar, -11);
    EXPECT_EQ(bar.value(), 10);
    StepProgress(nullptr, 1);
}

// Three radio buttons share one parent, so Qt makes them auto-exclusive, and checking index 1
// unchecks index 2. GetOptionIndex reads 0 when none is checked. SetOptionIndex ignores 3 and -1,
// so index 2 stays on.
TEST(ControlHelpers, OptionAndControlArrays)
{
    QWidget host;
    QList<QAbstractButton*> opts;
    for (int i = 0; i < 3; ++i)
        opts << new QRadioButton(&host);
    EXPECT_EQ(GetOptionIndex(opts), 0); // none on reads as the first
    SetOptionIndex(opts, 2);
    EXPECT_EQ(GetOptionIndex(opts), 2);
    SetOptionIndex(opts, 3);
    SetOptionIndex(opts, -1);
    EXPECT_EQ(GetOptionIndex(opts), 2);
    SetOptionIndex(opts, 1);
    EXPECT_TRUE(opts[1]->isChecked());
    EXPECT_FALSE(opts[2]->isChecked());

    QList<QWidget*> ctls{new QLineEdit(&host), nullptr, new QLineEdit(&host)};
    SetCtlArrayEnabled(ctls, false); // stops at the hole, silently
    EXPECT_FALSE(ctls[0]->isEnabled());
    EXPECT_TRUE(ctls[2]->isEnabled());
}

// LimitNumText removes at most one character per call: the one just before the caret, and only
// when the text is not a number. The caret then moves back one; e.g. "1a2" with the caret at 2
// loses 'a', giving "12" with the caret at 1. A number above a nonzero max is replaced by the max
// ("150" becomes "100" under 100), and max 0 sets no limit.
TEST(ControlHelpers, LimitNumTextAndLimitTextLenB)
{
    struct {
        const char* text;
        int caret;
        double max;
        const char* expectText;
        int expectCaret;
    } const numCases[] = {
        {"12a", 3, 0, "12", 2},
        {"1a2", 2, 0, "12", 1},
        {"a", 0, 0, "a", 0}, // nothing before the caret
        {"150", 3, 100, "100", -1},
        {"150", 3, 0, "150", 3},
        {"-2.5", 4, 0, "-2.5", 4},
        {"12ab", 4, 0, "12a", 3}, // one character per call
        // Blanks are spaces: a line feed, tab or other control character at
        // either end is no part of a number.
        {" 12 ", 4, 0, " 12 ", 4},
        {"12\n", 3, 0, "12", 2},
        {"\n12", 1, 0, "12", 0},
        {"1e5\t", 4, 0, "1e5", 3},
        {"\r-2.5", 1, 0, "-2.5", 0},
    };
    for (const auto& c : numCases) {
        QLineEdit t;
        t.setText(QString::fromUtf8(c.text));
        t.setCursorPosition(c.caret);
        LimitNumText(&t, c.max);
        EXPECT_EQ(t.text(), QString::fromUtf8(c.expectText)) << c.text;
        // Cases with a negative expected caret, such as the one replaced by the maximum, leave the
        // caret unchecked.
        if (c.expectCaret >= 0) {
            EXPECT_EQ(t.cursorPosition(), c.expectCaret) << c.text;
        }
    }
    // An empty text is left empty; it is not replaced by zero or by the maximum.
    QLineEdit empty;
    LimitNumText(&empty, 10);
    EXPECT_EQ(empty.text(), QString());

    // From these cases, LimitTextLenB counts each CJK character as two bytes and each ASCII letter
    // as one. When the text is over maxBytes, it removes the character before the caret. "中文字" is
    // 6 bytes against 4, so with the caret at 3 it loses 字 and with the caret at 1 it loses 中.
    // "ab中" is 4 bytes against 3, so it loses 中.
    struct {
        const char* text;
        int caret, maxBytes;
        const char* expect;
    } const lenCases[] = {
        {"中文字", 3, 4, "中文"},
        {"中文字", 1, 4, "文字"},
        {"中文", 2, 4, "中文"},
        {"ab中", 3, 3, "ab"},
        {"abcde", 5, 5, "abcde"},
    };
    for (const auto& c : lenCases) {
        QLineEdit t;
        t.setText(QString::fromUtf8(c.text));
        t.setCursorPosition(c.caret);
        LimitTextLenB(&t, c.maxBytes);
        EXPECT_EQ(t.text(), QString::fromUtf8(c.expect)) << c.text << " caret " << c.caret;
    }
}

// SelectAllText selects the whole text and returns on a null edit.
TEST(ControlHelpers, SelectAllText)
{
    QLineEdit t;
    t.setText(QStringLiteral("12345"));
    SelectAllText(&t);
    EXPECT_EQ(t.selectedText(), QStringLiteral("12345"));
    SelectAllText(nullptr);
}

// Reading: the pixel geometry is taken at 15 twips per pixel. The x scale multiplies left and
// width, and the y scale multiplies top and height. The result is "left,top,width,height"; e.g.
// with scales 1 and 2, top 75 becomes 150 and height 495 becomes 990.
TEST(ControlHelpers, ObjLayoutBothWays)
{
    QWidget host;
    auto* ctl = new QWidget(&host);
    ctl->setGeometry(10, 5, 67, 33); // 150, 75, 1005, 495 twips
    // Halves go to the even neighbour: 37.5 -> 38, 502.5 -> 502, 247.5 -> 248.
    EXPECT_EQ(ObjLayout(ctl, true, QString(), 0.5f, 0.5f), QStringLiteral("75,38,502,248"));
    EXPECT_EQ(ObjLayout(ctl, true, QString(), 1.0f, 2.0f), QStringLiteral("150,150,1005,990"));

    // Writing needs exactly four comma-separated parts. Any other text leaves the geometry
    // untouched, and writing always returns an empty string.
    for (const char* unchanged : {"", "10,20,30", "10,20,30,40,50"}) {
        EXPECT_EQ(ObjLayout(ctl, false, QString::fromLatin1(unchanged), 1, 1), QString());
        EXPECT_EQ(ctl->geometry(), QRect(10, 5, 67, 33)) << unchanged;
    }
    // Each part is multiplied by its scale and then divided by 15. A part that is not a number
    // reads as 0: "150,x,300,450" gives 10, 0, 20, 30. Next, 300*0.5/15 = 10, 150*2/15 = 20,
    // 600*0.5/15 = 20 and 300*2/15 = 40.
    ObjLayout(ctl, false, QStringLiteral("150,x,300,450"), 1, 1);
    EXPECT_EQ(ctl->geometry(), QRect(10, 0, 20, 30));
    ObjLayout(ctl, false, QStringLiteral("300,150,600,300"), 0.5f, 2.0f);
    EXPECT_EQ(ctl->geometry(), QRect(10, 20, 20, 40));

    // A null control returns an empty string and raises exactly one box, titled with the module
    // and function names.
    Boxes().clear();
    EXPECT_EQ(ObjLayout(nullptr, true, QString(), 1, 1), QString());
    ASSERT_EQ(Boxes().boxes.size(), 1u);
    EXPECT_EQ(Boxes().boxes[0].title, QStringLiteral("mdlGeneralCtl_ObjLayout"));
}

// A form with frame A holding a1 and frame B (which holds b1), and c outside.
struct FramedForm {
    QWidget form;
    QGroupBox* A = new QGroupBox(&form);
    QLineEdit* a1 = new QLineEdit(A);
    QGroupBox* B = new QGroupBox(A);
    QLineEdit* b1 = new QLineEdit(B);
    QLineEdit* c = new QLineEdit(&form);
};

bool ownEnabled(const QWidget* w) { return !w->testAttribute(Qt::WA_Disabled) || w->isEnabled(); }

// isEnabledTo checks a control's state relative to its frame, so it catches controls disabled in
// their own right rather than through a disabled parent. With no frame given, the contents of each
// group box are disabled while the frames stay enabled, nested frame B's contents included, and c
// outside any frame is untouched. Enabling afterwards restores b1.
TEST(ControlHelpers, EnabledFrameControls)
{
    {
        FramedForm f;
        EnabledFrameControls(&f.form, false);
        EXPECT_TRUE(ownEnabled(f.A));
        EXPECT_FALSE(f.a1->isEnabledTo(f.A));
        EXPECT_FALSE(f.B->isEnabledTo(f.A));
        EXPECT_FALSE(f.b1->isEnabledTo(f.B));
        EXPECT_TRUE(f.c->isEnabled());
        EnabledFrameControls(&f.form, true);
        EXPECT_TRUE(f.b1->isEnabled());
    }
    {
        FramedForm f;
        // With a frame given, only that frame's direct children are disabled: a1 and the nested
        // frame B, but not b1 inside B.
        EnabledFrameControls(&f.form, false, f.A);
        EXPECT_TRUE(f.A->isEnabled());
        EXPECT_FALSE(f.a1->isEnabled());
        EXPECT_FALSE(f.B->isEnabledTo(f.A));
        EXPECT_TRUE(f.b1->isEnabledTo(f.B)); // inside B: not a direct content of A
    }
    // A null form raises one box titled with the module and function names.
    Boxes().clear();
    EnabledFrameControls(nullptr, false);
    ASSERT_EQ(Boxes().boxes.size(), 1u);
    EXPECT_EQ(Boxes().boxes[0].title, QStringLiteral("mdlSys_EnabledFrameControls"));
}

} // namespace
