#include "shell/frmAbout1.h"

#include "core/MsgBox.h"
#include "core/ScreenPlacement.h"
#include "core/widgets/mdlForm.h"
#include "shell/ShellPictures.h"
#include "shell/frmMain.h"

#include <QCoreApplication>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

namespace vt {

QString AboutVersionText(const QString& version)
{
    return QStringLiteral("版本 ") + VersionText(version, QString());
}

frmAbout1* frmAbout1::instance()
{
    if (!self_) {
        self_ = new frmAbout1();
        FormLoaded(self_);
        self_->Form_Load();
    }
    return self_;
}

void frmAbout1::ShowModal(QWidget* caller)
{
    frmAbout1* box = instance();
    if (caller)
        box->setParent(caller, box->windowFlags());
    box->exec();
}

frmAbout1::frmAbout1()
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("frmAbout1"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("关于"));
    const int w = TwipsToPx(5730), h = TwipsToPx(2265);
    setFixedSize(w, h);

    lblTitle_ = new QLabel(QStringLiteral("应用程序标题"), this);
    lblTitle_->setObjectName(QStringLiteral("lblTitle"));
    lblTitle_->setGeometry(TwipsToPx(240), TwipsToPx(240), w - TwipsToPx(480), TwipsToPx(480));
    QFont titleFont = lblTitle_->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.5);
    titleFont.setBold(true);
    lblTitle_->setFont(titleFont);
    QPalette pal = lblTitle_->palette();
    pal.setColor(QPalette::WindowText, Qt::black);
    lblTitle_->setPalette(pal);

    lblVersion_ = new QLabel(this);
    lblVersion_->setObjectName(QStringLiteral("lblVersion"));
    lblVersion_->setGeometry(TwipsToPx(240), TwipsToPx(780), w - TwipsToPx(480), TwipsToPx(300));

    const int lineTop = TwipsToPx(1260);
    EtchedLine(this, QStringLiteral("Line1_0"), Qt::white,
               QRect(TwipsToPx(120), lineTop + 1, w - TwipsToPx(240), 1));
    EtchedLine(this, QStringLiteral("Line1_1"), QColor(128, 128, 128),
               QRect(TwipsToPx(120), lineTop, w - TwipsToPx(240), 1));

    cmdOK_ = new QPushButton(QStringLiteral("确定"), this);
    cmdOK_->setObjectName(QStringLiteral("cmdOK"));
    cmdOK_->setGeometry(w - TwipsToPx(1500), TwipsToPx(1500), TwipsToPx(1260), TwipsToPx(375));
    // Default button: Enter presses it; Esc closes a dialog by itself.
    cmdOK_->setDefault(true);
    cmdOK_->setAutoDefault(true);
    connect(cmdOK_, &QPushButton::clicked, this, &QDialog::accept);
}

void frmAbout1::Form_Load()
{
    setWindowTitle(QStringLiteral("关于 "));
    lblTitle_->setText(AppTitle());
    lblVersion_->setText(AboutVersionText(QCoreApplication::applicationVersion()));
    if (const QScreen* s = QGuiApplication::primaryScreen())
        move(s->geometry().center() - rect().center());
}

} // namespace vt
