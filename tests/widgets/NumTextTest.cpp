// The numeric input box driven as a user drives it: keys through QTest, the
// clipboard for Ctrl+V, clicks on the spin arrows.
#include "core/widgets/NumberText.h"
#include "core/widgets/UpDown.h"
#include "core/widgets/utlNumText.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <vector>

using vt::utlNumText;

namespace {

// Finds the inner edit and spin control by object name. findChild returns null when a name does
// not match, and every test dereferences the result.
struct Box {
    std::unique_ptr<utlNumText> w = std::make_unique<utlNumText>();
    QLineEdit* txt() const { return w->findChild<QLineEdit*>(QStringLiteral("txtNum")); }
    vt::UpDown* upd() const { return w->findChild<vt::UpDown*>(QStringLiteral("updNum")); }
};

// One action on the box: "sel" selects the whole text, "home"/"end" place
// the caret, "bs" Backspace, "del" Delete, "ctrla" Ctrl+A, "undo" Ctrl+Z, "up"/"down" click an
// arrow, "paste:<clip>" pastes that clipboard text with Ctrl+V, "leave" moves
// the focus away, anything else is typed character by character.
void act(Box& b, const QString& a)
{
    // The named actions are tested before the final branch types the text, so an action such as
    // "up" can never be typed as letters.
    QLineEdit* t = b.txt();
    if (a == QLatin1String("sel"))
        t->selectAll();
    else if (a == QLatin1String("home"))
        t->setCursorPosition(0);
    else if (a == QLatin1String("end"))
        t->setCursorPosition(static_cast<int>(t->text().size()));
    else if (a == QLatin1String("bs"))
        QTest::keyClick(t, Qt::Key_Backspace);
    else if (a == QLatin1String("del"))
        QTest::keyClick(t, Qt::Key_Delete);
    else if (a == QLatin1String("ctrla"))
        QTest::keyClick(t, Qt::Key_A, Qt::ControlModifier);
    else if (a == QLatin1String("undo"))
        QTest::keyClick(t, Qt::Key_Z, Qt::ControlModifier);
    else if (a == QLatin1String("up"))
        QTest::mouseClick(b.upd()->upButton(), Qt::LeftButton);
    else if (a == QLatin1String("down"))
        QTest::mouseClick(b.upd()->downButton(), Qt::LeftButton);
    else if (a.startsWith(QLatin1String("paste:"))) {
        // Ctrl+V pastes from the system clipboard, so the clipboard is filled first; mid(6) drops
        // the "paste:" prefix.
        QGuiApplication::clipboard()->setText(a.mid(6));
        QTest::keyClick(t, Qt::Key_V, Qt::ControlModifier);
    } else if (a == QLatin1String("leave")) {
        // Sending the focus-out straight to the edit tests leaving the box without needing a
        // second widget to take the focus.
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(t, &out);
    } else
        QTest::keyClicks(t, a);
}

struct EditCase {
    const char* name;
    int min, max, digits;
    double start;
    std::vector<QString> actions;
    const char* text; // shown afterwards
    double value;
    bool changed; // Change raised by the actions
};

void PrintTo(const EditCase& c, std::ostream* os) { *os << c.name; }

class NumTextEdit : public ::testing::TestWithParam<EditCase> {};

TEST_P(NumTextEdit, KeysPasteAndSpin)
{
    const EditCase& c = GetParam();
    // Max is set before min, then the digits, then the start value. The spy is created after
    // setValue, so only Change signals raised by the actions count.
    Box b;
    b.w->setMax(c.max);
    b.w->setMin(c.min);
    b.w->setDecimalDigits(c.digits);
    b.w->setValue(c.start);
    QSignalSpy changes(b.w.get(), &utlNumText::Change);
    for (const QString& a : c.actions)
        act(b, a);
    EXPECT_EQ(b.w->Text(), QString::fromUtf8(c.text));
    EXPECT_DOUBLE_EQ(b.w->Value(), c.value);
    // "changed" only asks whether any Change fired, not how many.
    EXPECT_EQ(!changes.isEmpty(), c.changed);
    // The spin value always follows the text, rounded to a whole number.
    EXPECT_EQ(b.upd()->Value(), static_cast<int>(std::lround(b.w->Value())));
}

// Traces: "TypedPastMaxThenReplacesSelection" turns 15 into "150", which is past 100 and becomes
// "100"; the expected result shows "7" then replaces the whole text. "LeadingZerosKeptUntilLeave"
// types "07" after the existing "0", shows "007", yet its value is already 7. "UndoRejected" keeps
// "53" after Ctrl+Z. A lone minus over a selection puts the text back to "7" yet still raises
// Change.
const EditCase kEdits[] = {
    // typed
    {"TypedWithinBounds", 0, 100, 0, 5, {"sel", "42"}, "42", 42, true},
    {"TypedUpToMax", 0, 100, 0, 10, {"end", "0"}, "100", 100, true},
    {"TypedPastMaxBecomesMax", 0, 100, 0, 15, {"end", "0"}, "100", 100, true},
    {"TypedPastMaxThenReplacesSelection", 0, 100, 0, 15, {"end", "0", "7"}, "7", 7, true},
    // Emptied or below the lowest value while typing: kept until the box is left.
    {"DeletedTextStaysEmpty", 1, 9999, 0, 5, {"sel", "bs"}, "", 1, true},
    {"DeletedTextBecomesMinOnLeaving", 1, 9999, 0, 5, {"sel", "bs", "leave"}, "1", 1, true},
    {"DeleteKeyToEmpty", 1, 9999, 0, 5, {"home", "del"}, "", 1, true},
    {"BackspaceOverOneThenTyped", 1, 9999, 0, 1, {"end", "bs", "75"}, "75", 75, true},
    {"CtrlASelectsAndTypingReplaces", 1, 9999, 0, 1, {"end", "ctrla", "75"}, "75", 75, true},
    {"CtrlAOnDecimals", 0, 100, 2, 12.5, {"home", "ctrla", "3"}, "3", 3, true},
    {"BelowMinTypedTowardsRange", 10, 100, 0, 50, {"sel", "7", "5"}, "75", 75, true},
    {"BelowMinBecomesMinOnLeaving", 10, 100, 0, 50, {"sel", "5", "leave"}, "10", 10, true},
    {"LettersAndBlanksRejected", 0, 100, 0, 5, {"end", "a x,;"}, "5", 5, false},
    {"UndoRejected", 0, 100, 0, 5, {"end", "3", "undo"}, "53", 53, true},
    {"PointRejectedWithoutDecimals", 0, 100, 0, 5, {"end", ".", "5"}, "55", 55, true},
    {"DecimalsTyped", 0, 100, 2, 5, {"sel", "7.25"}, "7.25", 7.25, true},
    {"SecondPointRejected", 0, 100, 2, 5, {"sel", "7.2.5"}, "7.25", 7.25, true},
    {"LeadingZerosKeptUntilLeave", 0, 100, 0, 0, {"end", "07"}, "007", 7, true},
    {"LeaveFormatsText", 0, 100, 2, 0, {"sel", "7.", "leave"}, "7.00", 7, true},
    // signs
    {"LoneMinusOverSelectionReverts", -100, 100, 0, 7, {"sel", "-"}, "7", 7, true},
    {"MinusBeforeDigitsWhenAllowed", -100, 100, 0, 5, {"home", "-"}, "-5", -5, true},
    {"NegativePastMinBecomesMin", -100, 100, 0, 50, {"home", "-", "end", "0"}, "-100", -100, true},
    {"NegativeNotAllowedBecomesMin", 0, 100, 0, 5, {"home", "-"}, "0", 0, true},
    {"MinusInsideRejected", -100, 100, 0, 55, {"home", "end", "-"}, "55", 55, false},
    {"PlusBeforeDigitsIsDropped", 0, 100, 0, 5, {"home", "+"}, "5", 5, true},
    // pasted
    {"PastePlusFive", 0, 100, 0, 9, {"sel", "paste:+5"}, "5", 5, true},
    {"PasteIntoCaret", 0, 1000, 0, 1, {"end", "paste:23"}, "123", 123, true},
    {"PastePastMax", 0, 100, 0, 9, {"sel", "paste:99999"}, "100", 100, true},
    {"PasteNegative", -50, 50, 0, 9, {"sel", "paste:-20"}, "-20", -20, true},
    {"PasteNegativePastMin", -50, 50, 0, 9, {"sel", "paste:-70"}, "-50", -50, true},
    {"PasteExponentRejected", 0, 10000, 0, 9, {"sel", "paste:1e3"}, "9", 9, false},
    {"PasteDRejected", 0, 100, 0, 9, {"sel", "paste:2d"}, "9", 9, false},
    {"PastePointRejectedWithoutDecimals", 0, 100, 0, 9, {"sel", "paste:12.5"}, "9", 9, false},
    {"PastePointWithDecimals", 0, 100, 1, 9, {"sel", "paste:12.5"}, "12.5", 12.5, true},
    {"PasteLettersRejected", 0, 100, 0, 9, {"sel", "paste:abc"}, "9", 9, false},
    {"PasteMinusInsideRejected", -100, 100, 0, 9, {"end", "paste:-1"}, "9", 9, false},
    // stepped
    {"StepUp", 0, 10, 0, 3, {"up"}, "4", 4, true},
    {"StepDown", 0, 10, 0, 3, {"down", "down"}, "1", 1, true},
    {"StepUpStopsAtMax", 0, 10, 0, 10, {"up"}, "10", 10, false},
    {"StepDownStopsAtMin", 0, 10, 0, 0, {"down"}, "0", 0, false},
    {"StepToNegativeWhenAllowed", -5, 5, 0, 0, {"down", "down"}, "-2", -2, true},
    {"StepShowsDecimals", 0, 10, 2, 2.5, {"up"}, "4.00", 4, true},
    {"StepAfterTyping", 0, 100, 0, 0, {"sel", "41", "up"}, "42", 42, true},
};

INSTANTIATE_TEST_SUITE_P(Cases, NumTextEdit, ::testing::ValuesIn(kEdits),
                         [](const auto& info) { return std::string(info.param.name); });

// A pasted or read text is a number only as a whole: nothing after it, not even a line feed.
TEST(NumText, ANumberIsTakenOnlyAsAWholeText)
{
    // IsNumeric accepts surrounding spaces, a sign and a leading point. It rejects a trailing line
    // feed or carriage return even after a space, letters, and the empty string.
    for (const char* yes : {"12", " 12 ", "-1.5", ".5"})
        EXPECT_TRUE(vt::NumberText::IsNumeric(QString::fromUtf8(yes))) << yes;
    for (const char* no : {"12\n", "12 \n", "1.5\r\n", "12a", ""})
        EXPECT_FALSE(vt::NumberText::IsNumeric(QString::fromUtf8(no))) << no;
}

// With increment 4 from 8, up would give 12. Without wrap it stops at 10; with wrap, up from 10
// goes to the minimum 0 and down from 0 goes to the maximum 10. A negative increment is refused
// and 4 is kept.
TEST(NumText, SpinWrapsAndStepsByIncrement)
{
    Box b;
    b.w->setMin(0);
    b.w->setMax(10);
    b.w->setIncrement(4);
    b.w->setValue(8);
    act(b, QStringLiteral("up"));
    EXPECT_EQ(b.w->Text(), QStringLiteral("10")); // stops at the end
    b.w->setWrap(true);
    act(b, QStringLiteral("up"));
    EXPECT_EQ(b.w->Text(), QStringLiteral("0"));
    act(b, QStringLiteral("down"));
    EXPECT_EQ(b.w->Text(), QStringLiteral("10"));
    b.w->setIncrement(-1); // ignored
    EXPECT_EQ(b.w->Increment(), 4);
    // After a click the whole text is selected, ready to be typed over.
    EXPECT_EQ(b.txt()->selectedText(), QStringLiteral("10"));
}

// setValue rounds to the digits: 12.345 shows "12.35", Value reads 12.35 and the spin 12. Setting
// the same value raises Change again. A text that is not a number, even a lone minus, is ignored
// without Change. A text over the max is clamped and shown with two digits.
TEST(NumText, SettingValueTextAndDigits)
{
    Box b;
    QSignalSpy changes(b.w.get(), &utlNumText::Change);

    b.w->setDecimalDigits(2);
    b.w->setValue(12.345);
    EXPECT_EQ(b.w->Text(), QStringLiteral("12.35"));
    EXPECT_DOUBLE_EQ(b.w->Value(), 12.35);
    EXPECT_EQ(b.upd()->Value(), 12);

    changes.clear();
    b.w->setValue(12.35); // the same value still tells the host
    EXPECT_EQ(changes.size(), 1);

    changes.clear();
    b.w->setText(QStringLiteral("abc"));
    b.w->setText(QStringLiteral("-"));
    EXPECT_EQ(changes.size(), 0);
    EXPECT_EQ(b.w->Text(), QStringLiteral("12.35"));

    b.w->setMax(100);
    b.w->setText(QStringLiteral("99999"));
    EXPECT_EQ(b.w->Text(), QStringLiteral("100.00"));

    // 16 and -1 digits are refused without Change, keeping 0. Setting 1 then reformats "3" as
    // "3.0" and raises Change once.
    b.w->setDecimalDigits(0);
    b.w->setValue(3);
    changes.clear();
    b.w->setDecimalDigits(16);
    b.w->setDecimalDigits(-1);
    EXPECT_EQ(b.w->DecimalDigits(), 0);
    EXPECT_EQ(changes.size(), 0);
    b.w->setDecimalDigits(1);
    EXPECT_EQ(b.w->Text(), QStringLiteral("3.0"));
    EXPECT_EQ(changes.size(), 1);
}

// Bounds work in either order, taken as 10..100, so 500 becomes 100 and -3 becomes 10. Later,
// lowering the max below the current 800 neither clamps the value nor raises Change.
TEST(NumText, BoundsInEitherOrderAndNotReappliedWhenChanged)
{
    Box b;
    b.w->setMin(100);
    b.w->setMax(10);
    b.w->setValue(500);
    EXPECT_EQ(b.w->Value(), 100);
    b.w->setValue(-3);
    EXPECT_EQ(b.w->Value(), 10);

    b.w->setMin(0);
    b.w->setMax(1000);
    b.w->setValue(800);
    QSignalSpy changes(b.w.get(), &utlNumText::Change);
    b.w->setMax(100);
    EXPECT_EQ(b.w->Value(), 800);
    EXPECT_EQ(b.w->Text(), QStringLiteral("800"));
    EXPECT_EQ(changes.size(), 0);
}

// Leaving turns "7." into "7.00" without Change, since the value itself is still 7.
TEST(NumText, LeavingFormatsWithoutChange)
{
    Box b;
    b.w->setDecimalDigits(2);
    b.txt()->selectAll();
    QTest::keyClicks(b.txt(), QStringLiteral("7."));
    QSignalSpy changes(b.w.get(), &utlNumText::Change);
    act(b, QStringLiteral("leave"));
    EXPECT_EQ(b.w->Text(), QStringLiteral("7.00"));
    EXPECT_EQ(changes.size(), 0);
}

// Halves round away from zero: 2.5 gives 3 and -2.5 gives -3. 0.125 is exact in binary, so it is a
// true half and gives 0.13.
TEST(NumText, FormatsRoundHalfAwayFromZero)
{
    struct {
        double v;
        int digits;
        const char* text;
    } const cases[] = {{2.5, 0, "3"}, {-2.5, 0, "-3"}, {0.5, 2, "0.50"}, {-1234, 0, "-1234"}, {0.125, 2, "0.13"}};
    for (const auto& c : cases) {
        Box b;
        b.w->setDecimalDigits(c.digits);
        b.w->setValue(c.v);
        EXPECT_EQ(b.w->Text(), QString::fromLatin1(c.text)) << c.v;
    }
}

// Before the KeyDown handler is connected, the caret after "5" lets the accepted '1' append to
// give "51". KeyPress reports Return as 13 and the rejected 'a' as typed.
TEST(NumText, KeyEventsReachTheHost)
{
    Box b;
    b.w->setValue(5);
    std::vector<int> pressed;
    QObject::connect(b.w.get(), &utlNumText::KeyPress, [&](int k) { pressed.push_back(k); });
    b.txt()->setCursorPosition(1);
    QTest::keyClick(b.txt(), Qt::Key_Return);
    QTest::keyClick(b.txt(), Qt::Key_A);
    QTest::keyClick(b.txt(), Qt::Key_1);
    // Rejected keys still reach the host as typed; the accepted digit is typed.
    EXPECT_EQ(pressed, (std::vector<int>{13, 'a', '1'}));
    EXPECT_EQ(b.w->Text(), QStringLiteral("51"));

    // A host that clears KeyCode on KeyDown swallows the key.
    QObject::connect(b.w.get(), &utlNumText::KeyDown, [](int& code, int& shift) {
        if (code == '2')
            code = 0;
    });
    QTest::keyClick(b.txt(), Qt::Key_2);
    EXPECT_EQ(b.w->Text(), QStringLiteral("51"));
}

// Style 1 hides the spin control and gives the edit at least the full 62 pixels; style 0 brings
// the spin back.
TEST(NumText, LayoutFollowsStyle)
{
    Box b;
    b.w->resize(62, 22);
    b.w->show();
    EXPECT_TRUE(b.upd()->isVisible());
    EXPECT_LT(b.txt()->geometry().right(), b.upd()->geometry().right());
    b.w->setStyle(1);
    EXPECT_FALSE(b.upd()->isVisible());
    EXPECT_GE(b.txt()->width(), 62);
    b.w->setStyle(0);
    EXPECT_TRUE(b.upd()->isVisible());
}

// In both borderless cases the edit fills the width left of the 16-pixel button, 62 - 16 = 46.
// With a border, both parts shift by the offsets the table lists, which differ by appearance.
TEST(NumText, PartsPlacedByAppearanceAndBorder)
{
    // 62 x 22 pixels is the designed 930 x 330 twips; the button is 16 pixels.
    struct {
        int appearance, border;
        QRect text;
        int spinLeft, spinTop;
    } const cases[] = {
        {0, 0, QRect(0, 0, 46, 22), 46, 0},
        {0, 1, QRect(-1, -1, 48, 22), 46, -2},
        {1, 0, QRect(0, 0, 46, 22), 46, 0},
        {1, 1, QRect(-2, -2, 45, 22), 42, 0},
    };
    for (const auto& c : cases) {
        Box b;
        b.w->resize(62, 22);
        b.w->setAppearance(c.appearance);
        b.w->setBorderStyle(c.border);
        EXPECT_EQ(b.txt()->geometry(), c.text) << c.appearance << c.border;
        EXPECT_EQ(b.upd()->x(), c.spinLeft) << c.appearance << c.border;
        EXPECT_EQ(b.upd()->y(), c.spinTop) << c.appearance << c.border;
        EXPECT_EQ(b.upd()->width(), 16);
    }
}

} // namespace
