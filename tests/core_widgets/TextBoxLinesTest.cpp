// The widget side of the text helpers: a control's font and the lines of a
// text box as it displays them.
#include "core/widgets/mdlText.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPlainTextEdit>

using namespace vt;

TEST(TextFonts, CopyFontIntoAControlShowsAtOnce)
{
    QFont source(QStringLiteral("Noto Sans CJK SC"));
    source.setPointSizeF(17);
    source.setItalic(true);
    QPlainTextEdit box;
    CopyFont(&box, source);
    EXPECT_EQ(box.font().pointSizeF(), 17);
    EXPECT_TRUE(box.font().italic());
}

TEST(TextBoxLines, LinesAsTheBoxShowsThem)
{
    QPlainTextEdit box;
    box.setLineWrapMode(QPlainTextEdit::WidgetWidth);
    box.resize(200, 300);
    box.show();
    EXPECT_EQ(GetTextBoxLineCount(&box), 1); // an empty box has one line
    EXPECT_EQ(GetTextBoxLines(&box), QString());

    const QString para = QStringLiteral("全国人民代表大会常务委员会第二十次会议表决通过了关于修改法律的决定");
    box.setPlainText(QStringLiteral("第一行\n") + para);
    QCoreApplication::processEvents();
    const int count = GetTextBoxLineCount(&box);
    ASSERT_GT(count, 2); // the long paragraph wraps
    EXPECT_EQ(GetTextBoxLine(&box, 1), QStringLiteral("第一行"));
    QString joined;
    for (int i = 2; i <= count; ++i)
        joined += GetTextBoxLine(&box, i);
    EXPECT_EQ(joined, para);
    EXPECT_EQ(GetTextBoxLines(&box).split(QStringLiteral("\r\n")).size(), count);
    for (int bad : {0, -1, count + 1})
        EXPECT_EQ(GetTextBoxLine(&box, bad), QString()) << bad;
    EXPECT_EQ(GetTextBoxLineCount(nullptr), 0);
}
