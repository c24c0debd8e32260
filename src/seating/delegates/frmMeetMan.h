#pragma once
// The delegates screen: the T_RY rows of the open meeting with their numbers,
// IC card numbers, seats and photos; workbook import and export and the
// anonymous delegates of every seat.
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>
#include <cstdint>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QCheckBox;
class QProgressBar;
class QTreeWidget;
class QTreeWidgetItem;

namespace vt
{

struct FVRYType {
    int32_t ry_id = 0;
    QString ry_no, ry_name, ry_sex, ry_group, ry_nation, ry_langue;
    int16_t ry_ic = 0, ry_mike = 0, ry_seat = 0;
    QString ry_photo, ry_unit, ry_position, ry_address, ry_zipcode, ry_tel, ry_email, ry_fox, ry_resume;
    QString ry_function;
};
// The record the delegates screen shows or last saved.
inline FVRYType gtFVRY;

class frmMeetMan : public QWidget
{
    Q_OBJECT
public:
    enum EditMode : int { emBrowse = 0, emNew = 1, emModify = 2 };

    static frmMeetMan* instance();
    static bool exists() { return !self_.isNull(); }
    // Opens the screen as a window; the caller is enabled again when it closes.
    static void ShowScreen(QWidget* caller);

    int editMode() const { return mEditMode; }
    void SetEditMode(int mode);
    void SetEditEnabled(bool enabled);
    bool CheckMeetVoted();
    void AddGroupName(const QString& name);
    void RefreshFormData();
    void SetSeatNumNull();
    void FlashCboSeatNumberList(int16_t selSeat);
    void SelSeatNumber(int16_t seat);
    // 0 stay, 1 saved, 2 nothing saved.
    int16_t SaveDBInfo(bool ask);
    void DelDBInfo();
    bool ExistICInList(const QString& ic);
    void SetRYFunction(const QString& text);
    void LoadPhoto(const QString& file);
    void ImportTable(bool import);
    void AutoCreateMan();
    // Loads the list row at a 1-based index as a click on it does.
    void ItemClick(int row);
    void MenuClick(int index);
    void ChoosePhoto(bool fromPhotoFolder);
    void RemovePhoto();

    QTreeWidget* list() const { return lvRecord; }
    // Sets a list row's seat column (the seat chooser releases seats).
    void SetSeatColumnOfHolder(const QString& manNo, const QString& text);
    void SetAllSeatColumns(const QString& text);

protected:
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    frmMeetMan();
    ~frmMeetMan() override;
    void Form_Load();
    void InitLVColumns();
    void ShowSeatInfo();
    void FillRowTexts(QTreeWidgetItem* item);
    bool FormDiffers(int row) const;
    // Copies a photo picked outside the photo folder into it; the stored name.
    QString StorePhoto(const QString& file);

    int mEditMode = emBrowse;
    int mlCurItem = 0;
    bool mbMeetVoted = false;
    bool mbMikeColumn = false;
    QSet<QString> mGroupNames;
    QPointer<QWidget> caller_;
    QString photoTag_;
    bool coupling_ = false;

    QTreeWidget* lvRecord = nullptr;
    QLineEdit *txtNo, *txtName, *txtICCode, *txtSeat, *txtUnit, *txtAddress, *txtPosition, *txtTelNumber,
        *txtZipcode, *txtEmail, *txtFox;
    QPlainTextEdit* txtResume;
    QComboBox *cboSex, *cboGroup, *cboNation, *cboLangue, *cboSeatNumber, *cboMike;
    QLabel *labMike, *imgPhoto;
    QPushButton* cmdSeatNumber;
    QPushButton* cmdPhoto[2];
    QCheckBox* chkFunction[2];
    QPushButton* cmdMenu[9];
    QProgressBar* PBar;

    static inline QPointer<frmMeetMan> self_;
};

} // namespace vt
