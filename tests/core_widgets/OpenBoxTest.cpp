// A box runs an event loop of its own while the command that opened it waits
// under it. Whatever arrives meanwhile (a press through the accessibility
// interface, which modality does not stop; a deletion asked for by a timer or
// a link) neither deletes the window the box is open over nor runs its
// commands.
#include "common/TestSupport.h"
#include "core/MsgBox.h"
#include "core/NoticeBox.h"
#include "core/widgets/CommonDialog.h"
#include "core/widgets/ModalScreen.h"
#include "core/widgets/OneWindow.h"
#include "core/widgets/OpenBox.h"
#include "core/widgets/WidgetMsgBox.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <functional>
#include <gtest/gtest.h>

namespace vt::test {
namespace {

// The program's boxes and dialogs as the operator sees them, for one test.
class RealBoxes {
public:
    RealBoxes()
        : file_(SetFileDialogHandler({})), color_(SetColorDialogHandler({})), font_(SetFontDialogHandler({}))
    {
        InstallWidgetDialogs();
        InstallWidgetMsgBox();
    }
    ~RealBoxes()
    {
        SetFileDialogHandler(file_);
        SetColorDialogHandler(color_);
        SetFontDialogHandler(font_);
        InstallBoxRecorder();
    }

private:
    FileDialogHandler file_;
    ColorDialogHandler color_;
    FontDialogHandler font_;
};

// What the dialog's commands did, kept by the test: it outlives the dialog.
struct Commands {
    int oks = 0;
    int cancels = 0;
    int tools = 0;
    int entries = 0;
    int checks = 0;
    bool answered = false;
    QString titleAfterBox; // read by 确定 from its own window once the box is answered
};

// A dialog as the program's are: closed, it deletes itself; its 确定 asks
// through a box and then goes on with its own fields; its 取消 closes it; a
// tool button, a menu entry and a check box have commands of their own.
class AskingDialog : public QWidget {
public:
    AskingDialog(Commands& did, std::function<void()> ask, std::function<void()> afterBox)
        : QWidget(nullptr, Qt::Dialog)
    {
        setAttribute(Qt::WA_DeleteOnClose);
        setWindowTitle(QStringLiteral("系统设置"));
        auto* layout = new QVBoxLayout(this);
        auto* menus = new QMenuBar(this);
        layout->setMenuBar(menus);
        entry = menus->addAction(QStringLiteral("刷新"));
        ok = new QPushButton(QStringLiteral("确定"), this);
        cancel = new QPushButton(QStringLiteral("取消"), this);
        tool = new QToolButton(this);
        tool->setText(QStringLiteral("选项"));
        check = new QCheckBox(QStringLiteral("声音"), this);
        for (QWidget* w : {static_cast<QWidget*>(ok), static_cast<QWidget*>(cancel),
                           static_cast<QWidget*>(tool), static_cast<QWidget*>(check)})
            layout->addWidget(w);
        connect(ok, &QPushButton::clicked, this, [this, &did, ask, afterBox] {
            ++did.oks;
            ask();
            did.titleAfterBox = windowTitle();
            afterBox();
            did.answered = true;
        });
        connect(cancel, &QPushButton::clicked, this, [this, &did] {
            ++did.cancels;
            close();
        });
        connect(tool, &QToolButton::clicked, this, [&did] { ++did.tools; });
        connect(entry, &QAction::triggered, this, [&did] { ++did.entries; });
        connect(check, &QCheckBox::clicked, this, [&did] { ++did.checks; });
    }

    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;
    QToolButton* tool = nullptr;
    QCheckBox* check = nullptr;
    QAction* entry = nullptr;
};

// The box now open over the window, once it shows.
QWidget* OpenBoxOver(const QWidget* window)
{
    QWidget* box = QApplication::activeModalWidget();
    return box && box != window && box->isVisible() ? box : nullptr;
}

void CloseBox(QWidget* box)
{
    if (auto* dialog = qobject_cast<QDialog*>(box))
        dialog->reject();
    else
        box->close();
}

// Every box a command may open: while it is open, the dialog's 取消, a second
// 确定, its tool button, menu entry and check box, pressed through the
// accessibility interface, and a button of another window do nothing, and the
// dialog's deletion (a deleteLater run in the box's loop) waits; no window is
// disabled (the hall's display keeps its look). Once the box is answered, 确定
// goes on with its own window, the commands work again, and the deletion
// asked for meanwhile happens.
TEST(OpenBox, NoWindowIsDeletedAndNoCommandRunsWhileItsBoxIsOpen)
{
    const RealBoxes real;
    struct Kind {
        const char* name;
        std::function<void(QWidget* over)> open;
    };
    const Kind kinds[] = {
        {"a question", [](QWidget*) { MsgBox(QStringLiteral("要保存设置吗？"), vbYesNo | vbQuestion); }},
        {"a box with only 确定",
         [](QWidget*) { MsgBox(QStringLiteral("设置未保存。"), vbInformation, QStringLiteral("系统设置")); }},
        {"an input box", [](QWidget*) { InputBox(QStringLiteral("请输入密码："), QStringLiteral("登录")); }},
        {"a file dialog",
         [](QWidget*) {
             FileDialogRequest r;
             r.title = QStringLiteral("打开");
             RunFileDialog(r);
         }},
        {"a colour dialog", [](QWidget*) { RunColorDialog(ColorDialogRequest{}); }},
        {"a font dialog",
         [](QWidget*) {
             FontDialogRequest r;
             r.title = QStringLiteral("字体");
             RunFontDialog(r);
         }},
        {"a modal screen",
         [](QWidget* over) {
             auto* screen = new QWidget(nullptr, Qt::Dialog);
             screen->setAttribute(Qt::WA_DeleteOnClose);
             ShowModal(screen, over);
         }},
        {"a dialog run as a box",
         [](QWidget*) {
             QDialog dialog;
             ExecBox(&dialog);
         }},
    };
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        Commands did;
        QPointer<AskingDialog> dialog;
        int toolsAfterBox = -1;
        dialog = new AskingDialog(
            did, [&] { kind.open(dialog); },
            [&] {
                if (dialog && PressThroughAccessibility(dialog->tool))
                    toolsAfterBox = did.tools;
            });
        QPushButton elsewhere(QStringLiteral("开始"));
        int elsewherePressed = 0;
        QObject::connect(&elsewhere, &QPushButton::clicked, [&] { ++elsewherePressed; });
        QLabel display(QStringLiteral("表决进行中"));
        display.resize(200, 60);
        display.show();
        elsewhere.show();
        dialog->show();
        dialog->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
        const QImage displayBefore = display.grab().toImage();

        bool sawBox = false, aliveInBox = false, shownInBox = false, enabledInBox = false, checkedInBox = true;
        QImage displayInBox;
        Commands inBox;
        int elsewhereInBox = -1;
        int step = 0;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QWidget* box = dialog ? OpenBoxOver(dialog) : nullptr;
            if (step == 0 && box) {
                sawBox = true;
                for (QObject* c : {static_cast<QObject*>(dialog->cancel), static_cast<QObject*>(dialog->ok),
                                   static_cast<QObject*>(dialog->tool), static_cast<QObject*>(dialog->entry),
                                   static_cast<QObject*>(dialog->check), static_cast<QObject*>(&elsewhere)})
                    EXPECT_TRUE(PressThroughAccessibility(c));
                step = 1;
            } else if (step == 1 && (!dialog || (!dialog->ok->isDown() && !dialog->cancel->isDown() &&
                                                 !dialog->check->isDown() && !elsewhere.isDown()))) {
                // Every press has run its course; now the window is asked to go.
                if (dialog)
                    dialog->deleteLater();
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                aliveInBox = !dialog.isNull();
                shownInBox = dialog && dialog->isVisible();
                enabledInBox = dialog && dialog->isEnabled() && dialog->ok->isEnabled();
                checkedInBox = dialog && dialog->check->isChecked();
                displayInBox = display.grab().toImage();
                inBox = did;
                elsewhereInBox = elsewherePressed;
                step = 2;
                if (QWidget* still = QApplication::activeModalWidget())
                    CloseBox(still);
            } else if (step == 2 && box) {
                CloseBox(box);
            }
        });
        poll.start(10);
        ASSERT_TRUE(PressThroughAccessibility(dialog->ok));
        ASSERT_TRUE(QTest::qWaitFor([&] { return did.answered || (step == 2 && !dialog); }, 60000));
        poll.stop();

        EXPECT_TRUE(sawBox);
        EXPECT_TRUE(aliveInBox);
        EXPECT_TRUE(shownInBox);
        EXPECT_TRUE(enabledInBox);
        EXPECT_FALSE(checkedInBox);
        EXPECT_EQ(displayInBox, displayBefore);
        EXPECT_EQ(inBox.oks, 1);
        EXPECT_EQ(inBox.cancels, 0);
        EXPECT_EQ(inBox.tools, 0);
        EXPECT_EQ(inBox.entries, 0);
        EXPECT_EQ(inBox.checks, 0);
        EXPECT_EQ(elsewhereInBox, 0);
        // After the box: its own window, and its commands again.
        EXPECT_TRUE(did.answered);
        EXPECT_EQ(did.titleAfterBox, QStringLiteral("系统设置"));
        EXPECT_EQ(toolsAfterBox, 1);
        EXPECT_EQ(did.oks, 1);
        EXPECT_EQ(did.cancels, 0);
        // The deletion asked for while the box was open.
        EXPECT_TRUE(QTest::qWaitFor([&] { return dialog.isNull(); }));
        EXPECT_FALSE(BoxesOpen());
        ASSERT_TRUE(PressThroughAccessibility(&elsewhere));
        EXPECT_TRUE(QTest::qWaitFor([&] { return elsewherePressed == 1; }));
        delete dialog.data();
    }
}

// An option button pressed in a window a box blocks keeps the option that was
// chosen, and its group says nothing.
TEST(OpenBox, APressedOptionOfABlockedWindowKeepsTheChosenOne)
{
    const RealBoxes real;
    QWidget window;
    QVBoxLayout layout(&window);
    QRadioButton single(QStringLiteral("单屏")), dual(QStringLiteral("双屏"));
    layout.addWidget(&single);
    layout.addWidget(&dual);
    dual.setChecked(true);
    int toggles = 0;
    QObject::connect(&single, &QRadioButton::toggled, [&] { ++toggles; });
    QObject::connect(&dual, &QRadioButton::toggled, [&] { ++toggles; });
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    bool singleInBox = true, dualInBox = false;
    int step = 0;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* box = OpenBoxOver(&window);
        if (step == 0 && box) {
            EXPECT_TRUE(PressThroughAccessibility(&single));
            step = 1;
        } else if (step == 1 && box && !single.isDown()) {
            singleInBox = single.isChecked();
            dualInBox = dual.isChecked();
            step = 2;
            CloseBox(box);
        }
    });
    poll.start(10);
    MsgBox(QStringLiteral("只有双屏控制才支持主席屏和双机备份"));
    poll.stop();
    EXPECT_EQ(step, 2);
    EXPECT_FALSE(singleInBox);
    EXPECT_TRUE(dualInBox);
    EXPECT_EQ(toggles, 0);
}

// A notice that comes while a box or a modal screen is open stays until the
// operator closes it: it stands over the window the box was opened for, not
// over the box or the screen, which close long before it.
TEST(OpenBox, ANoticeOutlivesTheBoxItCameIn)
{
    const RealBoxes real;
    struct Kind {
        const char* name;
        std::function<void(QWidget* over)> open;
    };
    const Kind kinds[] = {
        {"a box", [](QWidget*) { MsgBox(QStringLiteral("要停止表决吗？"), vbYesNo | vbQuestion); }},
        {"a modal screen",
         [](QWidget* over) {
             auto* screen = new QWidget(nullptr, Qt::Dialog);
             screen->setAttribute(Qt::WA_DeleteOnClose);
             ShowModal(screen, over);
         }},
    };
    const QString text = QStringLiteral("备份机上的会议文件有本机没有的结果。");
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        QWidget console;
        console.setWindowTitle(QStringLiteral("表决控制台"));
        console.show();
        console.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&console));
        QPointer<QMessageBox> notice;
        int step = 0;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QWidget* box = OpenBoxOver(&console);
            if (step != 0 || !box)
                return;
            if (QApplication::activeWindow() != box) {
                // A notice is put in front of the window the operator works in: here the box.
                box->activateWindow();
                return;
            }
            NoticeBox(text, vbExclamation, QStringLiteral("双机备份"));
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* m = qobject_cast<QMessageBox*>(w); m && m->text() == text)
                    notice = m;
            step = 1;
            CloseBox(box);
        });
        poll.start(10);
        kind.open(&console);
        poll.stop();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_EQ(step, 1);
        ASSERT_FALSE(notice.isNull());
        EXPECT_TRUE(notice->isVisible());
        EXPECT_EQ(notice->parentWidget(), &console);
        delete notice.data();
    }
}

// A window a box is open over, let go meanwhile by the screen that keeps it
// (a display screen the counting replaces), goes once the box has closed; a
// new one serves meanwhile.
TEST(OpenBox, AWindowLetGoWhileABoxIsOpenOverItGoesOnceTheBoxHasClosed)
{
    const RealBoxes real;
    QPointer<QWidget> self;
    const auto make = [] {
        auto* w = new QWidget(nullptr, Qt::Window);
        w->setWindowTitle(QStringLiteral("表决"));
        return w;
    };
    QPointer<QWidget> first = OneWindow(self, make);
    first->show();
    first->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(first));

    bool firstInBox = false, firstHiddenInBox = false, newInBox = false;
    QPointer<QWidget> second;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* box = first ? OpenBoxOver(first) : QApplication::activeModalWidget();
        if (!box)
            return;
        poll.stop();
        DropWindow(self);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        firstInBox = !first.isNull();
        firstHiddenInBox = first && !first->isVisible();
        second = OneWindow(self, make);
        newInBox = second && second != first;
        CloseBox(box);
    });
    poll.start(10);
    MsgBox(QStringLiteral("表决结束"), vbInformation);
    EXPECT_TRUE(firstInBox);
    EXPECT_TRUE(firstHiddenInBox);
    EXPECT_TRUE(newInBox);
    EXPECT_TRUE(QTest::qWaitFor([&] { return first.isNull(); }));
    EXPECT_FALSE(second.isNull());
    DropWindow(self);
    EXPECT_TRUE(second.isNull());
}

} // namespace
} // namespace vt::test
