/*
 * A borderless tool window that shows one picture stretched over its whole area on a blue
 * background. instance() hands out the single window through OneWindow, kept in the guarded
 * pointer self_, and Unload() drops it. ShowBackPic resolves the picture's path, loads the picture
 * and shows the window. resizeEvent keeps the picture label the same size as the window.
 */
#include "live/frmShowScreen.h"

#include "core/SysPar.h"
#include "core/mdlFile.h"
#include "core/mdlSys.h"
#include "core/widgets/OneWindow.h"
#include "core/widgets/mdlForm.h"

#include <QImageReader>
#include <QLabel>

namespace vt {

frmShowScreen* frmShowScreen::instance()
{
    return OneWindow(self_, [] { return new frmShowScreen(); });
}

void frmShowScreen::Unload() { DropWindow(self_); }

frmShowScreen::frmShowScreen() : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::Tool)
{
    setObjectName(QStringLiteral("frmShowScreen"));
    setWindowTitle(QStringLiteral("主界面"));
    // Closing deletes the window, so self_ goes null and exists() reports false afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0x0E, 0x5F, 0xA7)); // &H00A75F0E
    setPalette(pal);
    setAutoFillBackground(true);
    resize(1024, 768);
    imgBack_ = new QLabel(this);
    imgBack_->setObjectName(QStringLiteral("imgBack"));
    // Scaled contents stretch the picture to the label, and resizeEvent keeps the label the
    // window's size, so the picture always fills the screen.
    imgBack_->setScaledContents(true);
    imgBack_->setAttribute(Qt::WA_TranslucentBackground);
    imgBack_->move(0, 0);
    FormLoaded(this);
    LoadSysPicture(0, this, false);
    ResizeFrm(this, 5);
}

void frmShowScreen::ShowBackPic(const QString& sPath)
{
    const QString path = GetShowFilePath(gSysPath.SysPic, sPath, true);
    if (!path.isEmpty() && ExistFile(path)) {
        // a file that is no readable picture keeps the one shown before
        const QImage img = QImageReader(path).read();
        if (!img.isNull()) {
            // Kept so that picture() returns the picture last shown.
            picture_ = QPixmap::fromImage(img);
            imgBack_->setPixmap(picture_);
        }
    }
    // The window is shown even when no new picture was loaded.
    show();
}

void frmShowScreen::resizeEvent(QResizeEvent*) { imgBack_->resize(size()); }

} // namespace vt
