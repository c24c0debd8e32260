#pragma once
// The projection material editor: the list of every projection item, a
// preview of the selected item's page, and the title, kind, play flag, file
// or text page of an item. Text pages are edited full-screen in
// frmTVEditShow, which hands the page back through ShowRtf.
#include <QPointer>
#include <QString>
#include <QWidget>
#include <cstdint>

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace vt
{

class utlTMShow;

class frmTVEdit : public QWidget
{
    Q_OBJECT
public:
    enum EditMode : int16_t { emBrowse = 0, emNew = 1, emModify = 2 };

    static frmTVEdit* instance();
    static bool exists() { return !self_.isNull(); }

    // eRunfrm: 0 the main window, 10 the operator console; iShowItem the
    // item to preselect (and, for the console, to return to).
    static void ShowForm(int32_t eRunfrm, int16_t iShowItem);
    // The page edited full-screen comes back.
    void ShowRtf(const QString& sTxtRtf, int32_t lBacKColor, const QString& sBackPic);

    // 0 keep the window as it is, 1 saved, 2 nothing to save or discarded.
    int SaveItem(bool ask);
    void ItemClick(int row);
    void EditRecord(int16_t mode);
    void DelRecord();
    void MoveUpDown(bool up);
    // 0 "返回", 1 "保存", 2 "取消", 3 "添加", 4 "删除", 5 "修改", 6 "上移", 7 "下移".
    void cmdMenu_Click(int index);
    // 0 "加载文件", 1 "全屏编辑", 2 "预览".
    void cmdView_Click(int index);

    int16_t editMode() const { return eEditMode_; }
    int currentRow() const { return curRow_; }
    QString currentFile() const { return curFile_; }
    utlTMShow* page() const { return utlTMShow_; }
    QTreeWidget* list() const { return lvRecord_; }

protected:
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    frmTVEdit();
    void Form_Load();
    void Layout();
    void SetEditEnabled(bool on);
    void SetMoveEnabled(int row);
    void LetTextPath(const QString& path);
    void LoadItemFile(const QString& path);
    void cboShowType_Click();
    void fillRow(QTreeWidgetItem* item, int16_t no, const QString& name, int16_t type, bool play, int32_t id);
    int selectedRow() const;
    int rowOfNo(int16_t no) const;

    static inline QPointer<frmTVEdit> self_;
    int32_t eRunfrm_ = 0;
    int16_t iShowItem_ = 0;
    int16_t eEditMode_ = emBrowse;
    int curRow_ = 0;
    QString curFile_;
    // The text page as it read back when it was shown, to tell an untouched page.
    QString loadedRtf_;
    bool closing_ = false;

    QTreeWidget* lvRecord_ = nullptr;
    QFrame* PicParent_ = nullptr;
    QFrame* picEditBack_ = nullptr;
    QFrame* shpParent_ = nullptr;
    utlTMShow* utlTMShow_ = nullptr;
    QGroupBox* fraEdit_ = nullptr;
    QLineEdit* txtName_ = nullptr;
    QComboBox* cboShowType_ = nullptr;
    QCheckBox* chkPlay_ = nullptr;
    QPushButton* cmdView_[3] = {};
    QPushButton* cmdMenu_[8] = {};
};

} // namespace vt
