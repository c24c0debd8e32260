#include "shell/frmAbout.h"

#include "core/SysPar.h"
#include "core/Twips.h"
#include "core/widgets/mdlForm.h"
#include "shell/ShellPictures.h"
#include "shell/frmMain.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

namespace vt {

namespace {

// The maker's data of the branded box.
const QString kMakerTelephone = QStringLiteral("电话:000-00000000");
const QString kMakerWebSite = QStringLiteral("网站:vantrelle.example");
const QString kMakerNotice = QStringLiteral("Vantrelle 开发组 版权所有");

QLabel* Label(QWidget* parent, const QString& name, const QString& text, int left, int top, int width,
              int height)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setGeometry(TwipsToPx(left), TwipsToPx(top), TwipsToPx(width), TwipsToPx(height));
    return l;
}

void Transparent(QLabel* l)
{
    l->setAutoFillBackground(false);
    l->setAttribute(Qt::WA_TranslucentBackground);
}

} // namespace

QString BrandedVersionText(const QString& version, bool editionMark, const QString& description)
{
    QString text = QStringLiteral("版本 ") + VersionText(version, QString());
    if (editionMark)
        text += kAboutEditionMark;
    if (!description.isEmpty())
        text += QLatin1Char('-') + description;
    return text;
}

QString FileDescription()
{
    return QCoreApplication::instance() ? QCoreApplication::instance()->property("FileDescription").toString()
                                        : QString();
}

frmAbout* frmAbout::instance()
{
    if (!self_) {
        self_ = new frmAbout();
        FormLoaded(self_);
        self_->Form_Load();
    }
    return self_;
}

void frmAbout::ShowModal(QWidget* caller)
{
    frmAbout* box = instance();
    if (caller)
        box->setParent(caller, box->windowFlags());
    box->exec();
}

frmAbout::frmAbout()
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("frmAbout"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("关于"));
    const int w = TwipsToPx(5730), h = TwipsToPx(3555);
    setFixedSize(w, h);

    picIcon_ = Label(this, QStringLiteral("picIcon"), QString(), 120, 120, 2400, 870);
    picIcon_->setFrameShape(QFrame::NoFrame);
    picIcon_->setPixmap(TitlePicture(picIcon_->size(), false));

    lblTitle_ = Label(this, QStringLiteral("lblTitle"), QStringLiteral("应用程序标题"), 2640, 120, 2970, 480);
    QFont titleFont = lblTitle_->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.5);
    titleFont.setBold(true);
    lblTitle_->setFont(titleFont);
    Transparent(lblTitle_);
    lblVersion_ = Label(this, QStringLiteral("lblVersion"), QString(), 2640, 660, 2970, 330);
    Transparent(lblVersion_);

    lblDescription_[0] =
        Label(this, QStringLiteral("lblDescription_0"), kMakerTelephone, 240, 1200, 5250, 285);
    lblDescription_[1] = Label(this, QStringLiteral("lblDescription_1"), kMakerWebSite, 240, 1560, 5250, 285);

    const int lineTop = TwipsToPx(2040);
    EtchedLine(this, QStringLiteral("Line1_0"), Qt::white,
               QRect(TwipsToPx(120), lineTop + 1, w - TwipsToPx(240), 1));
    EtchedLine(this, QStringLiteral("Line1_1"), QColor(128, 128, 128),
               QRect(TwipsToPx(120), lineTop, w - TwipsToPx(240), 1));

    Label1_ = Label(this, QStringLiteral("Label1"), kMakerNotice, 240, 2940, 3750, 285);

    cmdOK_ = new QPushButton(QStringLiteral("确定"), this);
    cmdOK_->setObjectName(QStringLiteral("cmdOK"));
    cmdOK_->setGeometry(w - TwipsToPx(1500), TwipsToPx(2820), TwipsToPx(1260), TwipsToPx(375));
    // Default button: Enter presses it; Esc closes a dialog by itself.
    cmdOK_->setDefault(true);
    cmdOK_->setAutoDefault(true);
    connect(cmdOK_, &QPushButton::clicked, this, &QDialog::accept);
}

void frmAbout::Form_Load()
{
    // The title keeps its design text here; only the neutral box names the program.
    setWindowTitle(QStringLiteral("关于 "));
    lblVersion_->setText(
        BrandedVersionText(QCoreApplication::applicationVersion(), gBrandMode == 2, FileDescription()));
    if (const QScreen* s = QGuiApplication::primaryScreen())
        move(s->geometry().center() - rect().center());
}

} // namespace vt
