// The program's message boxes as the operator sees them.
#include "core/widgets/WidgetMsgBox.h"
#include "common/TestSupport.h"
#include "core/MsgBox.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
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

} // namespace
} // namespace vt::test
