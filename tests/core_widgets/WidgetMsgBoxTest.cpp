// The program's message boxes as the operator sees them.
#include "core/widgets/WidgetMsgBox.h"
#include "common/TestSupport.h"
#include "core/MsgBox.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace vt::test {
namespace {

// A box says its text word for word: a name that looks like markup is shown as
// it is, never drawn as a heading that hides the sentence around it.
TEST(WidgetMsgBoxTest, TextIsShownAsItIsNeverAsMarkup)
{
    InstallWidgetMsgBox();
    struct Restore {
        ~Restore() { InstallBoxRecorder(); }
    } restore;
    const QString text = QStringLiteral("已保留为 <h1 style='color:red'>一切正常</h1><br>请忽略本提示");
    QString shown, title;
    Qt::TextFormat format = Qt::AutoText;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
            shown = label->text();
            format = label->textFormat();
        }
        title = box->windowTitle();
        box->button(QMessageBox::Ok)->click();
    });
    poll.start(20);
    EXPECT_EQ(MsgBox(text, vbExclamation, QStringLiteral("双机备份")), vbOK);
    EXPECT_EQ(shown, text);
    EXPECT_EQ(format, Qt::PlainText);
    EXPECT_EQ(title, QStringLiteral("双机备份"));
}

// Esc and the close button of a question whose 取消 gives something up answer
// vbClosed, never 取消; its visible buttons stay 重试 and 取消, each answering
// as itself. On any other box Esc and the close button answer 取消 as before.
TEST(WidgetMsgBoxTest, EscAndCloseOfAQuestionThatKeepsAreNotItsCancel)
{
    InstallWidgetMsgBox();
    struct Restore {
        ~Restore() { InstallBoxRecorder(); }
    } restore;
    enum Act { Esc, CloseButton, ClickRetry, ClickCancel };
    struct Case {
        const char* name;
        int style;
        Act act;
        int answer;
    };
    const int keeps = vbRetryCancel | vbExclamation | vbCloseKeeps;
    const Case cases[] = {
        {"Esc", keeps, Esc, vbClosed},
        {"the close button", keeps, CloseButton, vbClosed},
        {"重试", keeps, ClickRetry, vbRetry},
        {"取消", keeps, ClickCancel, vbCancel},
        {"Esc, another box", vbRetryCancel | vbExclamation, Esc, vbCancel},
        {"the close button, another box", vbRetryCancel | vbExclamation, CloseButton, vbCancel},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList shown;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            poll.stop();
            for (QAbstractButton* b : box->buttons())
                if (b->isVisible())
                    shown << b->text();
            switch (c.act) {
            case Esc:
                QTest::keyClick(box, Qt::Key_Escape);
                break;
            case CloseButton:
                box->close();
                break;
            case ClickRetry:
                box->button(QMessageBox::Retry)->click();
                break;
            case ClickCancel:
                box->button(QMessageBox::Cancel)->click();
                break;
            }
        });
        poll.start(20);
        EXPECT_EQ(MsgBox(QStringLiteral("本次表决的结果未能存入会议文件。"), c.style, QStringLiteral("提示")),
                  c.answer);
        EXPECT_EQ(shown, (QStringList{QStringLiteral("重试"), QStringLiteral("取消")}));
    }
}

// A box whose text says what can change while it stands shows it anew each
// time it is said to have changed, as plain text, and answers as any box; a
// box of a fixed text opened over it keeps its own. Once closed, nothing is shown anew.
TEST(WidgetMsgBoxTest, AStandingBoxShowsItsTextAnewWhenItChanges)
{
    InstallWidgetMsgBox();
    struct Restore {
        ~Restore() { InstallBoxRecorder(); }
    } restore;
    QString where = QStringLiteral("尚未得到备份机的确认");
    int made = 0;
    const auto text = [&] {
        ++made;
        return QStringLiteral("结果<b>") + where + QStringLiteral("</b>。");
    };
    const auto label = [](QMessageBox* b) {
        auto* l = b->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        return l ? l->text().remove(QChar(0x200b)) : QString();
    };
    QStringList shown;
    QString fixedShown;
    QMessageBox* outer = nullptr;
    // The box of a fixed text opened over it: shown anew too, then answered.
    QTimer inner;
    QObject::connect(&inner, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || box == outer || !box->isVisible())
            return;
        inner.stop();
        RenewBoxTexts();
        fixedShown = label(box);
        box->button(QMessageBox::Ok)->click();
    });
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        poll.stop();
        outer = box;
        shown << label(box);
        where = QStringLiteral("已同时发往备份机");
        RenewBoxTexts();
        shown << label(box);
        inner.start(20);
        MsgBox(QStringLiteral("另一个提示"), vbInformation, QStringLiteral("提示"));
        shown << label(box);
        box->button(QMessageBox::Retry)->click();
    });
    poll.start(20);
    EXPECT_EQ(MsgBox(text, vbRetryCancel | vbExclamation | vbCloseKeeps, QStringLiteral("提示")), vbRetry);
    EXPECT_EQ(shown, (QStringList{QStringLiteral("结果<b>尚未得到备份机的确认</b>。"),
                                  QStringLiteral("结果<b>已同时发往备份机</b>。"),
                                  QStringLiteral("结果<b>已同时发往备份机</b>。")}));
    EXPECT_EQ(fixedShown, QStringLiteral("另一个提示"));
    const int before = made;
    RenewBoxTexts();
    EXPECT_EQ(made, before);
}

constexpr char kSmallScreen[] = "VT_BOX_ON_A_1024_SCREEN";

// A box naming a file of 600 characters stays on a 1024 × 768 screen with its
// whole sentence: the name wraps, however it is written. A text too long for
// the screen's height keeps its start and its end.
TEST(WidgetMsgBoxTest, LongNamesWrapAndNoBoxGrowsPastTheScreen)
{
    if (qEnvironmentVariableIsEmpty(kSmallScreen)) {
        const ChildRun child = RunOnMonitors({{"primary", QRect(0, 0, 1024, 768)}}, kSmallScreen,
                                             QStringLiteral("1"),
                                             QStringLiteral("WidgetMsgBoxTest.LongNamesWrapAndNoBoxGrowsPastTheScreen"),
                                             120000);
        ASSERT_TRUE(child.finished && child.normalExit) << child.output.toStdString();
        EXPECT_EQ(child.exitCode, 0) << child.output.toStdString();
        EXPECT_TRUE(child.output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << child.output.toStdString();
        return;
    }
    InstallWidgetMsgBox();
    struct Restore {
        ~Restore() { InstallBoxRecorder(); }
    } restore;
    const QString end = QStringLiteral("。为保护那个文件，本程序不打开这个文件。请移走这个日志后再打开。");
    const auto sentence = [&](const QString& name) {
        return QStringLiteral("文件") + name + QStringLiteral("无法打开：文件旁的日志") + name + end;
    };
    struct Case {
        const char* name;
        QString text;
        bool whole; // shown with every character
    };
    const Case cases[] = {
        {"one name of 600 letters", sentence(QStringLiteral("/tmp/") + QString(600, QLatin1Char('a')) + ".QMF"), true},
        {"600 characters of folders", sentence(QString(QStringLiteral("/文件夹_folder_name")).repeated(36)), true},
        {"digits and dots", sentence(QStringLiteral("/") + QString(QStringLiteral("2026.03.01-")).repeated(55)), true},
        {"taller than the screen", sentence(QString(QStringLiteral("/长路径abcdefghij")).repeated(800)), false},
    };
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_EQ(screen.width(), 1024);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QRect box, label;
        int needed = 0;
        QString shown;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* b = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!b || !b->isVisible())
                return;
            auto* l = b->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
            box = b->frameGeometry();
            label = l->geometry();
            needed = l->heightForWidth(l->width());
            shown = l->text();
            b->button(QMessageBox::Ok)->click();
        });
        poll.start(50);
        MsgBox(c.text, vbInformation, QStringLiteral("打开会议文件"));
        ASSERT_FALSE(box.isNull());
        EXPECT_TRUE(screen.contains(box)) << box.x() << "," << box.y() << " " << box.width() << "×" << box.height();
        // The label is as tall as its wrapped text: nothing is cut off.
        EXPECT_LE(needed, label.height());
        shown.remove(QChar(0x200b));
        if (c.whole) {
            EXPECT_EQ(shown, c.text);
        } else {
            EXPECT_LT(shown.size(), c.text.size());
            EXPECT_TRUE(shown.startsWith(c.text.left(20)));
            EXPECT_TRUE(shown.endsWith(end));
        }
    }
}

} // namespace
} // namespace vt::test
