#pragma once
// The full-screen page viewer and editor of the projection material editor:
// one item at the primary screen's full size; a text page opened for editing
// goes back to the editor when this window closes.
#include <QPointer>
#include <QString>
#include <QWidget>
#include <cstdint>

class QLineEdit;
class QPushButton;

namespace vt
{

class RtfEditBar;
class utlTMShow;

class frmTVEditShow : public QWidget
{
    Q_OBJECT
public:
    static frmTVEditShow* instance();
    static bool exists() { return !self_.isNull(); }

    void ShowRtf(const QString& sTxtRtf, int32_t lBacKColor, const QString& sBackPic, bool bEdit);
    void ShowPic(const QString& sPath, bool bEdit);
    void ShowFile(const QString& sPath, bool bEdit);
    // An empty page starts white and 48 points high.
    void InitRtf();
    void SetRtfFocus();

    bool editing() const { return editing_; }
    bool nonTextShown() const { return nonText_; }
    utlTMShow* page() const { return utlTMShow_; }
    RtfEditBar* editBar() const { return picSetFont_; }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    frmTVEditShow();
    void Form_Load();
    bool KeyDown(int key);
    void ShowFileLayer(const QString& sPath, bool bEdit, const QString& proc);

    static inline QPointer<frmTVEditShow> self_;
    bool loading_ = false;
    bool editing_ = false;
    bool nonText_ = false;
    utlTMShow* utlTMShow_ = nullptr;
    RtfEditBar* picSetFont_ = nullptr;
    QPushButton* cmdMenu0_ = nullptr;
    QLineEdit* txtHide_ = nullptr;
};

} // namespace vt
