#include "core/widgets/LimitFieldInput.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <gtest/gtest.h>

namespace vt
{
namespace
{

TEST(LimitFieldInput, CutsToTheMaximumInCharacters)
{
    const struct {
        const char* text;
        const char* max;
        int mode;
        const char* expected;
    } cases[] = {
        {"abcdef", "-1", 1, "abcdef"}, // no limit
        {"abc", "", 1, ""},            // an empty maximum counts as 0
        {"abc", "x", 1, ""},           // so does one without a number
        {"abc", "3", 1, "abc"},        // exactly as long: kept
        {"abcd", "3", 1, "abc"},
        {"张三李四王五", "4", 1, "张三李四"}, // characters, not bytes
        {"abcd", "2.6", 1, "abc"},            // rounded
        {"abcd", "2", 0, "abcd"},             // other modes never cut
        {"a𠀀b", "2", 1, "a"},                // never half a character
    };
    for (const auto& c : cases) {
        bool cut = true;
        EXPECT_EQ(CutFieldText(QString::fromUtf8(c.text), QString::fromUtf8(c.max), c.mode, &cut),
                  QString::fromUtf8(c.expected))
            << c.text << " / " << c.max;
    }
}

TEST(LimitFieldInput, ChangeSignalCutsOnceAndLeavesCaretAtEnd)
{
    QLineEdit box;
    int changes = 0;
    QObject::connect(&box, &QLineEdit::textChanged, [&] {
        ++changes;
        LimitFieldInput(&box, QStringLiteral("4"), 1);
    });
    box.setText(QStringLiteral("代表编号12345"));
    EXPECT_EQ(box.text(), QStringLiteral("代表编号"));
    EXPECT_EQ(box.cursorPosition(), 4);
    EXPECT_FALSE(box.hasSelectedText());
    EXPECT_EQ(changes, 2); // the typed text and the one cut

    QPlainTextEdit memo;
    memo.setPlainText(QStringLiteral("第一行\n第二行"));
    LimitFieldInput(&memo, QStringLiteral("5"), 1);
    EXPECT_EQ(memo.toPlainText(), QStringLiteral("第一行\n第"));
    EXPECT_EQ(memo.textCursor().position(), 5);
}

} // namespace
} // namespace vt
