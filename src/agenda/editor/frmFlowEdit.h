#pragma once
// The agenda editor: the agenda items of the open meeting in agenda order,
// the explanation of the selected item's parameters and a live preview of its
// display screen, with the commands to add, modify, save, cancel, delete and
// reorder items, to open an item's parameter dialog and to download election
// and batch-vote lists into the keypads.
#include "agenda/dialogs/FlowParDialogs.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>

class QAction;
class QActionGroup;
class QFrame;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;

namespace vt {

class frmVoteEditShow;

// Most election items one agenda may hold.
inline constexpr int kMaxElectionGroups = 16;

class frmFlowEdit : public QWidget {
    Q_OBJECT
public:
    ~frmFlowEdit() override;
    static frmFlowEdit* instance();
    static bool exists() { return !self_.isNull(); }

    // Opens the editor afresh for a caller (0 main window, 10 operator
    // console) on an agenda position and shows it.
    static void ShowForm(int32_t eRunfrm, int16_t iShowItem);
    // 1 starts a new item of the type, 2 refreshes the selected row after a
    // save, 0 cancels the current edit.
    void EditFlow(int16_t mode, int16_t iStyle);
    void EnabledForm(bool bEnabled);
    // A parameter dialog saved: refresh the explanation and the preview.
    void SetFlowPar(bool bSet);

    // 0 "返回", 1 "保存", 2 "取消", 3 "添加", 4 "删除", 5 "修改", 6 "上移", 7 "下移".
    void cmdMenu_Click(int index);
    // A click on the list row at a 1-based position.
    void ItemClick(int row);
    // Toolbar buttons by key ("Vote", "Result", "PageUp", "PageDown", ...; "ParSet").
    void tobLayout_Click(const QString& key);
    void cmdFlash_Click();
    void EditFlowPar(int16_t mode);

    int16_t editMode() const { return mEditMode_; }
    int currentIndex() const { return mCurIndex_; }
    bool multiPage() const { return mMultiPage_; }
    QTreeWidget* list() const { return lvRecord_; }
    frmVoteEditShow* preview() const { return preview_; }
    QWidget* previewHost() const { return picPreview_; }
    QAction* toolAction(const QString& key) const;

protected:
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    frmFlowEdit();
    void Form_Load();
    void LayoutPreview();
    void RefreshPreview();
    int AddVoteItem(int position, const QString& name, const QString& idText, int16_t style, int16_t state);
    void SwitchEditMode(int16_t mode);
    bool GetFlowItem(bool bNew);
    // The selected item was loaded but its parameters cannot be read.
    void ShowUnreadableItem();
    void EnableEditCmd(bool bEditing);
    void SetMoveCmd(int row);
    void SetEditMode(int16_t mode);
    // 0 stay, 1 saved, 2 not saved.
    int SaveRecord(bool bAsk);
    bool JudgeLayoutParChange(const QString& stored, const QString& current);
    bool JudgeEditVote();
    void DelBill();
    void MoveFlowItem(bool bUp);
    bool CheckElectionCount();
    void SetFlashCmd();
    void FlashFlowItem();
    void IniFlowShow();
    void SetShowResult(bool bResult);
    void DrawWithPrompts(const std::function<void()>& draw);
    void ShowResultPage(int page, bool bShow);
    void ShowPageNo();
    void SendPreviewCmd(int16_t code, bool bShow);
    void EnableResultCmd(bool bEnabled);
    void SetVoteView();
    int selectedRow() const;
    int rowOfNo(int no) const;

    static inline QPointer<frmFlowEdit> self_;
    int16_t mEditMode_ = emBrowse;
    int mCurIndex_ = 0;
    int16_t mLastStyle_ = -1;
    int32_t mRunfrm_ = 0;
    int16_t mShowItem_ = 0;
    bool mMultiPage_ = false;
    bool mLoading_ = false;
    // The last item loaded was found, but its parameters could not be read.
    bool mUnreadable_ = false;
    bool closing_ = false;

    QTreeWidget* lvRecord_ = nullptr;
    QPlainTextEdit* txtPar_ = nullptr;
    QFrame* PicParent_ = nullptr;
    QFrame* shpParent_ = nullptr;
    QWidget* picPreview_ = nullptr;
    frmVoteEditShow* preview_ = nullptr;
    QToolBar* tobLayout_ = nullptr;
    QToolBar* tobEdit_ = nullptr;
    QLineEdit* txtVotes_ = nullptr;
    QActionGroup* viewGroup_ = nullptr;
    QMenu* menuShowSet_ = nullptr;
    QAction* menuShow_[2] = {};
    QPushButton* cmdMenu_[8] = {};
    QPushButton* cmdFlash_ = nullptr;
};

} // namespace vt
