#pragma once
// The background screen of the display monitor in dual-screen mode: a
// borderless window filled with one stretched picture.
#include <QPixmap>
#include <QPointer>
#include <QWidget>

class QLabel;

namespace vt {

class frmShowScreen : public QWidget {
    Q_OBJECT
public:
    static frmShowScreen* instance();
    static bool exists() { return !self_.isNull(); }
    static void Unload();

    // Shows the picture (a bare name from the system pictures folder) and the
    // screen; a missing or unreadable file keeps the picture shown before.
    void ShowBackPic(const QString& sPath);
    QPixmap picture() const { return picture_; }

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    frmShowScreen();
    QLabel* imgBack_;
    QPixmap picture_;
    static inline QPointer<frmShowScreen> self_;
};

} // namespace vt
