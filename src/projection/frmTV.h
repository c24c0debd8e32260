#pragma once
// The projection player: the borderless full-screen window that plays the
// meeting's play list on the display, one item at a time, wrapping round at
// both ends. In single-screen mode the operator steps through the items here
// and may edit a text page, which is written back when the player leaves it;
// in dual-screen mode the operator console drives it.
#include "projection/mdlTVItem.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

class QLabel;
class QListWidget;
class QLineEdit;
class QPushButton;

namespace vt
{

class RtfEditBar;
class utlTMShow;

// Opens a multimedia item with the desktop's application; tests replace it.
inline std::function<bool(const QString& file)> gOpenProjectionFile;

class frmTV : public QWidget
{
    Q_OBJECT
public:
    static frmTV* instance();
    static bool exists() { return !self_.isNull(); }
    // Closes the window the way Esc does.
    static void Unload();

    void SetListNoByName(const QString& sName);
    void LoadTV();
    // Shows item iListNo of the play list; a number past either end goes
    // round to the other (counted in int: the step past item 32767 too).
    void ShowList(int listNo, bool bCmdControl);
    void StopShow() {}

    // A key the window sees before its controls; true when it was consumed.
    bool KeyDown(int key);
    // 0 "前翻", 1 "后翻", 2 "列表", 3 and 4 "返回".
    void cmdMenu_Click(int index);
    void lstShowList_Click(int line);

    int16_t itemCount() const { return itemCount_; }
    static int16_t currentNo() { return curNo_; }
    // Forgets the remembered item (a meeting was opened).
    static void ResetCurrent() { curNo_ = 0; }
    bool editing() const { return editing_; }
    bool barKeptOpen() const { return barKeptOpen_; }
    bool nonTextShown() const { return nonText_; }
    utlTMShow* page() const { return utlTMShow_; }
    RtfEditBar* editBar() const { return picSetFont_; }
    QListWidget* showList() const { return lstShowList_; }
    QWidget* helpBar() const { return picHelp_; }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    frmTV();
    void Form_Load();
    void Form_Unload();
    void ShowRtf(const QString& text, const QString& path, int32_t colour);
    void ShowFileLayer(const QString& path, bool helpBar);
    void ShowPic(const QString& path);
    void ShowFile(const QString& path, int16_t type, const QString& stored);
    void SavePageEdit();
    void SetHelpBar(bool on);
    void Layout();
    void toggleList();
    void hideFocus();
    // The help bar back in the bottom right corner.
    void PlaceHelpBar();
    // The help bar and the text-edit bar follow the mouse while the left
    // button is held on them; true when the event is consumed.
    bool barMouse(QWidget* bar, QEvent* e);

    static inline QPointer<frmTV> self_;
    // Survives an unload, so the next opening resumes at the same item.
    static inline int16_t curNo_ = 0;

    std::vector<TYType> items_; // the play list; items_[n - 1] is number n
    int16_t itemCount_ = 0;
    bool loading_ = false;
    bool editing_ = false;
    bool barKeptOpen_ = false;
    bool nonText_ = false;
    bool closing_ = false;

    utlTMShow* utlTMShow_ = nullptr;
    QWidget* picHelp_ = nullptr;
    QLabel* labHelp_ = nullptr;
    QWidget* picMenu_ = nullptr;
    QPushButton* cmdMenu_[4] = {};
    RtfEditBar* picSetFont_ = nullptr;
    QListWidget* lstShowList_ = nullptr;
    QLineEdit* txtHide_ = nullptr;
};

} // namespace vt
