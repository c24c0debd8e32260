#pragma once
// The meeting parameters window ("会议资料"): the meeting's name, place,
// attendees, dates and description, the expected attendance with its
// attendance warning, the sign-in mode, who may vote, how results are shown
// and whether keypads show them. It edits gtMeetInfo and the one T_HY row;
// operators of level 1 only look. A hidden button writes a Word meeting
// notice from the texts in the window.
#include <QList>
#include <QPointer>
#include <QWidget>

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace vt {

class utlNumText;

class frmMeetInfo : public QWidget {
    Q_OBJECT
public:
    // The one window, created and filled from gtMeetInfo on first use.
    static frmMeetInfo* instance();
    static bool exists() { return !self_.isNull(); }
    // Opens the window modally for the caller.
    static void ShowDialog(QWidget* caller);

    // Checks the window's contents and stores them in gtMeetInfo and T_HY.
    // False when the name is missing or the row could not be written; the
    // meeting record then keeps its former values.
    bool MeetEdit();

    // 0 browse (operator level 1: nothing can be changed), 2 modify.
    int EditMode() const { return eEditMode_; }

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    frmMeetInfo();
    void Form_Load();
    void utlMeetMan_Change();
    void cmdMenu_Click(int index);
    // Whether the window differs from gtMeetInfo in the fields it compares.
    bool JudeEditChange();
    // The Word meeting notice from the window's current texts.
    bool WriteMeetInfo();
    // A text box's text as stored: multi-line boxes give CR LF line ends.
    QString nameText() const;
    QString memoText() const;
    void selectName();

    static inline QPointer<frmMeetInfo> self_;
    int eEditMode_ = 2;
    bool closing_ = false;

    QPlainTextEdit* txtName_ = nullptr;
    QLineEdit* txtPlace_ = nullptr;
    QLineEdit* txtManName_ = nullptr;
    QLineEdit* txtDateBegin_ = nullptr;
    QLineEdit* txtDateEnd_ = nullptr;
    QPlainTextEdit* txtMemo_ = nullptr;
    QLineEdit* txtCntSeat_ = nullptr;
    utlNumText* utlMeetMan_ = nullptr;
    QComboBox* cboCountPass_ = nullptr;
    QList<QAbstractButton*> optRateType_;
    utlNumText* untSignRate_ = nullptr;
    utlNumText* untSignMan_ = nullptr;
    QList<QAbstractButton*> optICVote_;
    QList<QAbstractButton*> optValidVote_;
    QList<QAbstractButton*> optShowMode_;
    QCheckBox* chkKeyShowResult_ = nullptr;
    QPushButton* cmdMenu_[3] = {};
};

} // namespace vt
