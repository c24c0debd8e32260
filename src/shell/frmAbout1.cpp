/*
 * Builds the plain About box and the helpers both About boxes share. frmAbout1 has the same life
 * as frmAbout: instance() creates, registers and loads it once, ShowModal runs it modal over the
 * caller, and WA_DeleteOnClose destroys it so the next use builds a new one. AddAboutLineAndOk
 * measures the line and button from the box's current width. The box must therefore already have
 * its fixed size when it is called, which is why both constructors call it last.
 */
#include "shell/frmAbout1.h"

#include "core/MsgBox.h"
#include "core/ScreenPlacement.h"
#include "core/widgets/mdlForm.h"
#include "core/widgets/OpenBox.h"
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
    // VersionText is given an empty description, so nothing follows the numbers.
    return QStringLiteral("版本 ") + VersionText(version, QString());
}

void SetAboutTitleFont(QLabel* title)
{
    QFont font = title->font();
    // The point size grows by half: for example, 9 points become 13.5.
    font.setPointSizeF(font.pointSizeF() * 1.5);
    font.setBold(true);
    title->setFont(font);
}

QPushButton* AddAboutLineAndOk(QDialog* box, int lineTopTwips, int okTopTwips)
{
    const int w = box->width();
    const int lineTop = TwipsToPx(lineTopTwips);
    // Two 1-pixel lines, white one row below grey, give the etched look. Each is inset 120 twips
    // from both sides.
    EtchedLine(box, QStringLiteral("Line1_0"), Qt::white,
               QRect(TwipsToPx(120), lineTop + 1, w - TwipsToPx(240), 1));
    EtchedLine(box, QStringLiteral("Line1_1"), QColor(128, 128, 128),
               QRect(TwipsToPx(120), lineTop, w - TwipsToPx(240), 1));
    auto* ok = new QPushButton(QStringLiteral("确定"), box);
    ok->setObjectName(QStringLiteral("cmdOK"));
    // The button is right-aligned: its left edge is 1500 twips from the right edge and it is 1260
    // wide, leaving a 240-twip margin.
    ok->setGeometry(w - TwipsToPx(1500), TwipsToPx(okTopTwips), TwipsToPx(1260), TwipsToPx(375));
    // Default button: Enter presses it; Esc closes a dialog by itself.
    ok->setDefault(true);
    ok->setAutoDefault(true);
    // accept ends the dialog's modal run, closing the box.
    QObject::connect(ok, &QPushButton::clicked, box, &QDialog::accept);
    return ok;
}

void CentreAboutBox(QDialog* box)
{
    if (const QScreen* s = QGuiApplication::primaryScreen())
        box->move(s->geometry().center() - box->rect().center());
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
    ExecBox(box, caller);
}

frmAbout1::frmAbout1()
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("frmAbout1"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("关于"));
    setFixedSize(InsideOfDesign(5730, 2265));
    // Read after setFixedSize, so the widths below follow the final size.
    const int w = width();

    // Placed a little higher than designed: the frame takes its part of the size.
    lblTitle_ = new QLabel(QStringLiteral("应用程序标题"), this);
    lblTitle_->setObjectName(QStringLiteral("lblTitle"));
    lblTitle_->setGeometry(TwipsToPx(240), TwipsToPx(180), w - TwipsToPx(480), TwipsToPx(480));
    SetAboutTitleFont(lblTitle_);
    QPalette pal = lblTitle_->palette();
    // The title is forced to black text whatever the style's palette says.
    pal.setColor(QPalette::WindowText, Qt::black);
    lblTitle_->setPalette(pal);

    lblVersion_ = new QLabel(this);
    lblVersion_->setObjectName(QStringLiteral("lblVersion"));
    lblVersion_->setGeometry(TwipsToPx(240), TwipsToPx(720), w - TwipsToPx(480), TwipsToPx(300));

    cmdOK_ = AddAboutLineAndOk(this, 1140, 1275);
}

void frmAbout1::Form_Load()
{
    setWindowTitle(QStringLiteral("关于 "));
    lblTitle_->setText(AppTitle());
    lblVersion_->setText(AboutVersionText(QCoreApplication::applicationVersion()));
    CentreAboutBox(this);
}

} // namespace vt
