/*
 * Builds the branded About box in code, placing its labels by design twips converted to pixels,
 * and fills in its changing text in Form_Load. instance() creates the one box, registers it with
 * FormLoaded and runs Form_Load once. ShowModal parents it to the caller and runs it through
 * ExecBox. Because WA_DeleteOnClose destroys it on close, the QPointer self_ becomes null, and the
 * next instance() builds and loads a fresh box. BrandedVersionText and FileDescription assemble
 * the version line on top of the shared About helpers.
 */
#include "shell/frmAbout.h"

#include "core/SysPar.h"
#include "core/Twips.h"
#include "core/widgets/mdlForm.h"
#include "core/widgets/OpenBox.h"
#include "shell/ShellPictures.h"
#include "shell/frmAbout1.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>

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
    // Each of the four design values is converted from twips to pixels separately.
    l->setGeometry(TwipsToPx(left), TwipsToPx(top), TwipsToPx(width), TwipsToPx(height));
    return l;
}

void Transparent(QLabel* l)
{
    l->setAutoFillBackground(false);
    // The label paints no background of its own, so the box's background shows through behind the
    // text.
    l->setAttribute(Qt::WA_TranslucentBackground);
}

} // namespace

QString BrandedVersionText(const QString& version, bool editionMark, const QString& description)
{
    QString text = AboutVersionText(version);
    // For example, version 2.1.3 with the mark and the description X gives "版本 2.1.3(OE)-X"; with
    // neither, just "版本 2.1.3".
    if (editionMark)
        text += kAboutEditionMark;
    if (!description.isEmpty())
        text += QLatin1Char('-') + description;
    return text;
}

QString FileDescription()
{
    // Without an application object, this gives an empty description.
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
    ExecBox(box, caller);
}

frmAbout::frmAbout()
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("frmAbout"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("关于"));
    setFixedSize(InsideOfDesign(5730, 3555));

    picIcon_ = Label(this, QStringLiteral("picIcon"), QString(), 120, 120, 2400, 870);
    picIcon_->setFrameShape(QFrame::NoFrame);
    // The picture is drawn at the label's pixel size, so it must come after the geometry is set.
    picIcon_->setPixmap(TitlePicture(picIcon_->size(), false));

    lblTitle_ = Label(this, QStringLiteral("lblTitle"), QStringLiteral("应用程序标题"), 2640, 120, 2970, 480);
    SetAboutTitleFont(lblTitle_);
    Transparent(lblTitle_);
    lblVersion_ = Label(this, QStringLiteral("lblVersion"), QString(), 2640, 660, 2970, 330);
    Transparent(lblVersion_);

    lblDescription_[0] =
        Label(this, QStringLiteral("lblDescription_0"), kMakerTelephone, 240, 1200, 5250, 285);
    lblDescription_[1] = Label(this, QStringLiteral("lblDescription_1"), kMakerWebSite, 240, 1560, 5250, 285);

    // The notice and the button a little higher than designed: the frame takes its part of the size.
    Label1_ = Label(this, QStringLiteral("Label1"), kMakerNotice, 240, 2565, 3750, 285);

    cmdOK_ = AddAboutLineAndOk(this, 1920, 2475);
}

void frmAbout::Form_Load()
{
    // The title keeps its design text here; only the neutral box names the program.
    setWindowTitle(QStringLiteral("关于 "));
    lblVersion_->setText(
        BrandedVersionText(QCoreApplication::applicationVersion(), gBrandMode == 2, FileDescription()));
    CentreAboutBox(this);
}

} // namespace vt
