/*
 * Runs the agenda editor window. Its left list holds the T_YA items in ya_no order, each row
 * tagged with its ya_id. On the right are a preview of the selected item's display screen and a
 * read-only parameter explanation; double-clicking the explanation opens the item's parameter
 * dialog. The current item lives in gtFVYA, its row in mCurIndex_, and the mode in mEditMode_
 * (browse, new or modify). A click goes through ItemClick: any pending edit is saved or dropped,
 * then GetFlowItem loads the row and SetFlowPar redraws the preview and explanation. New items
 * come from the frmFlowAdd picker through EditFlow(emNew), and SaveRecord writes gtFVYA back to
 * the database. Form_Load must run once after construction, as both instance and ShowForm do. It
 * registers the callbacks in gFlowEditForDialogs, which the destructor clears.
 */
#include "agenda/editor/frmFlowEdit.h"

#include "agenda/editor/frmFlowAdd.h"
#include "agenda/editor/frmVoteEditShow.h"
#include "core/FormSwitch.h"
#include "core/MsgBox.h"
#include "core/SysPar.h"
#include "core/mdlGeneralSub.h"
#include "core/mdlRes.h"
#include "core/office/OfficeCommon.h"
#include "core/widgets/ListEditorParts.h"
#include "core/widgets/SwitchForm.h"
#include "core/widgets/mdlCommonCtl6.h"
#include "core/widgets/mdlForm.h"
#include "data/mdlAgendaItem.h"
#include "data/mdlDb.h"
#include "data/mdlFlashTable.h"
#include "data/mdlFlowEdit.h"
#include "data/mdlFlowPar.h"
#include "data/mdlItemExplain.h"
#include "data/mdlRemoteCmd.h"
#include "data/mdlResultPage.h"
#include "data/mdlScanKey.h"
#include "data/mdlScanList.h"
#include "data/mdlSysDB.h"
#include "data/mdlVote.h"
#include "data/mdlVoteItem.h"
#include "shell/AgendaLinks.h"
#include "shell/BackupLinks.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

namespace vt {

namespace {
const QString kName = QStringLiteral("frmFlowEdit");
// This mark in the "投票" column means the item has been voted (ya_state > 0). JudgeEditVote and
// DelBill test for the mark, not the state.
const QString kVoted = QStringLiteral("√");
const QString kTip = QStringLiteral("提示");

// Errors are reported under "frmFlowEdit_" plus the procedure name.
void Err(const char* proc) { ShowErr(kName + QLatin1Char('_') + QLatin1String(proc), QString(), true, true); }

// The list icon of an item type: 3 marks an election, 5 a batch vote; 0 a
// type without an icon of its own.
int IconOfStyle(int16_t style)
{
    switch (style) {
    case 0:
        return 1;
    case 1:
        return 2;
    case 2:
    // Type 34 shares the election icon with type 2, so the election count and the download button
    // treat it as an election.
    case 34:
        return 3;
    case 3:
        return 4;
    case 30:
        return 5;
    case 40:
    case 41:
        return 6;
    case 6:
        return 7;
    default:
        return 0;
    }
}

QIcon ResIcon(int id) { return QIcon(QPixmap::fromImage(GetResPicture(QString::number(id), 1))); }

// These must match IconOfStyle's values, because elections and batch votes are recognised by the
// row's small icon.
constexpr int kIconElection = 3;
constexpr int kIconBatch = 5;
} // namespace

frmFlowEdit* frmFlowEdit::instance()
{
    // A window created here is loaded at once, so callers never see an unloaded editor.
    if (!self_) {
        self_ = new frmFlowEdit();
        FormLoaded(self_);
        self_->Form_Load();
    }
    return self_;
}

void frmFlowEdit::ShowForm(int32_t eRunfrm, int16_t iShowItem)
{
    // gCurFlowIdx is set before Form_Load, which selects that row after clamping it into the list.
    gCurFlowIdx = iShowItem;
    if (exists()) {
        // A call while open (the console's button pressed twice) keeps the edit in progress.
        self_->mRunfrm_ = eRunfrm;
        self_->mShowItem_ = iShowItem;
        self_->show();
        self_->raise();
        return;
    }
    self_ = new frmFlowEdit();
    FormLoaded(self_);
    self_->mRunfrm_ = eRunfrm;
    self_->mShowItem_ = iShowItem;
    // Shown first, so the preview lays its template out at its real size;
    // maximised, the window manager keeps title bar and buttons on the screen.
    ResizeFrm(self_, 0);
    self_->setWindowState(self_->windowState() | Qt::WindowMaximized);
    self_->show();
    // Form_Load runs after show(), so the preview is laid out at its real size.
    self_->Form_Load();
}

frmFlowEdit::frmFlowEdit() : QWidget(nullptr)
{
    setObjectName(kName);
    setWindowTitle(QStringLiteral("议案编辑"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto* grid = new QGridLayout(this);

    lvRecord_ = NewEditorList(
        this, {QStringLiteral("序号"), QStringLiteral("议案名称"), QStringLiteral("投票")},
        [this](int row) { ItemClick(row); },
        [this] {
            // A double-click starts a modify only when button 5 (modify) is enabled and a row is
            // selected.
            if (cmdMenu_[5]->isEnabled() && LVHasSelItem(lvRecord_))
                cmdMenu_Click(5);
        });
    grid->addWidget(lvRecord_, 0, 0, 2, 1);

    // NewPreviewFrame also returns the shape frame through shpParent_, which LayoutPreview places.
    PicParent_ = NewPreviewFrame(this, QSize(480, 400), &shpParent_);
    picPreview_ = new QWidget(PicParent_);
    picPreview_->setObjectName(QStringLiteral("picPreview"));
    preview_ = new frmVoteEditShow(picPreview_);

    tobLayout_ = new QToolBar(PicParent_);
    tobLayout_->setObjectName(QStringLiteral("tobLayout"));
    tobLayout_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    viewGroup_ = new QActionGroup(this);
    auto addTool = [this](const char* key, const char* caption, int icon) {
        QAction* a = icon > 0 ? tobLayout_->addAction(ResIcon(icon), QString::fromUtf8(caption))
                              : tobLayout_->addAction(QString::fromUtf8(caption));
        a->setObjectName(QString::fromLatin1(key));
        // Each action passes its own object name to tobLayout_Click, which dispatches on it.
        connect(a, &QAction::triggered, this, [this, k = QString::fromLatin1(key)] { tobLayout_Click(k); });
        return a;
    };
    QAction* vote = addTool("Vote", "投票", 121);
    QAction* result = addTool("Result", "结果", 122);
    vote->setCheckable(true);
    result->setCheckable(true);
    viewGroup_->addAction(vote);
    viewGroup_->addAction(result);
    // The vote view starts checked, matching menuShow_[0] below.
    vote->setChecked(true);
    // This box shows "current/total" result pages, written by ShowPageNo.
    txtVotes_ = new QLineEdit(tobLayout_);
    txtVotes_->setObjectName(QStringLiteral("txtVotes"));
    txtVotes_->setEnabled(false);
    txtVotes_->setAlignment(Qt::AlignCenter);
    txtVotes_->setFont(QFont(QStringLiteral("黑体"), 9));
    txtVotes_->setFixedWidth(70);
    tobLayout_->addWidget(txtVotes_);
    // "模板" and "背景" with their drop-down entries carry no action of their own.
    QAction* templet = addTool("Templet", "模板", 120);
    auto* templetMenu = new QMenu(this);
    for (auto [key, cap] : {std::pair{"TempletSave", "保存为模板"}, std::pair{"TempletSet", "应用为全部"},
                            std::pair{"TempletSaveSet", "保存并应用"}})
        templetMenu->addAction(QString::fromUtf8(cap))->setObjectName(QString::fromLatin1(key));
    templet->setMenu(templetMenu);
    QAction* back = addTool("Background", "背景", 123);
    auto* backMenu = new QMenu(this);
    for (auto [key, cap] : {std::pair{"bColor", "颜色"}, std::pair{"bPic", "图片"}})
        backMenu->addAction(QString::fromUtf8(cap))->setObjectName(QString::fromLatin1(key));
    back->setMenu(backMenu);
    addTool("PageUp", "上翻", 0);
    addTool("PageDown", "下翻", 0);
    // Light captions on the dark frame.
    const QString barStyle =
        QStringLiteral("QToolButton { color: white; } QToolButton:disabled { color: #909090; }"
                       "QToolButton:checked { background: #5a5a5a; border: 1px solid #a0a0a0; }");
    tobLayout_->setStyleSheet(barStyle);
    tobEdit_ = new QToolBar(PicParent_);
    tobEdit_->setObjectName(QStringLiteral("tobEdit"));
    tobEdit_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    tobEdit_->setStyleSheet(barStyle);
    QAction* parSet = tobEdit_->addAction(QStringLiteral("参数设置"));
    parSet->setObjectName(QStringLiteral("ParSet"));
    connect(parSet, &QAction::triggered, this, [this] { EditFlowPar(mEditMode_); });
    grid->addWidget(PicParent_, 0, 1);

    // Kept for its ticks: the tick on "结果" is where the chosen view lives.
    menuShowSet_ = new QMenu(this);
    menuShowSet_->setObjectName(QStringLiteral("menuShowSet"));
    QMenu* show = menuShowSet_->addMenu(GetResString(QStringLiteral("151")));
    for (int i = 0; i < 2; ++i) {
        menuShow_[i] = show->addAction(GetResString(QString::number(152 + i)));
        menuShow_[i]->setObjectName(QStringLiteral("menuShow_%1").arg(i));
        menuShow_[i]->setCheckable(true);
        // Entry 0 is the vote view and entry 1 the result view. SetShowResult keeps these ticks
        // and the toolbar check in step.
        connect(menuShow_[i], &QAction::triggered, this, [this, i] { SetShowResult(i == 1); });
    }
    menuShow_[0]->setChecked(true);
    menuShowSet_->addSeparator();
    QMenu* menuBack = menuShowSet_->addMenu(GetResString(QStringLiteral("154")));
    menuBack->addAction(GetResString(QStringLiteral("155")));
    menuBack->addAction(GetResString(QStringLiteral("156")));
    menuShowSet_->addSeparator();
    QMenu* menuTemplet = menuShowSet_->addMenu(GetResString(QStringLiteral("157")));
    menuTemplet->addAction(GetResString(QStringLiteral("158")));
    // These two template entries exist but are hidden.
    menuTemplet->addAction(GetResString(QStringLiteral("159")))->setVisible(false);
    menuTemplet->addAction(GetResString(QStringLiteral("160")))->setVisible(false);

    txtPar_ = new QPlainTextEdit(this);
    txtPar_->setObjectName(QStringLiteral("txtPar"));
    txtPar_->setReadOnly(true);
    txtPar_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtPar_->setFixedHeight(110);
    QPalette tp = txtPar_->palette();
    tp.setColor(QPalette::Base, palette().color(QPalette::Button));
    txtPar_->setPalette(tp);
    // The filter turns a double-click on the read-only explanation into opening the parameter
    // dialog.
    txtPar_->viewport()->installEventFilter(this);
    grid->addWidget(txtPar_, 1, 1);

    NewMenuButtons(this, cmdMenu_, [this](int i) { cmdMenu_Click(i); });
    cmdFlash_ = new QPushButton(QStringLiteral("投票选举名单下载"), this);
    cmdFlash_->setObjectName(QStringLiteral("cmdFlash"));
    connect(cmdFlash_, &QPushButton::clicked, this, [this] { cmdFlash_Click(); });
    grid->addLayout(LeftMenuBar(cmdMenu_, {cmdFlash_}), 2, 0);
    grid->addLayout(RightMenuBar(cmdMenu_), 2, 1);
    grid->setColumnStretch(1, 3);
    grid->setColumnStretch(0, 1);
    grid->setRowStretch(0, 1);
}

// The callbacks point at this window, so they are emptied before it goes away.
frmFlowEdit::~frmFlowEdit() { gFlowEditForDialogs = {}; }

QAction* frmFlowEdit::toolAction(const QString& key) const
{
    // "ParSet" is looked up only among the edit bar's children, and every other key anywhere under
    // the window.
    if (key == QLatin1String("ParSet"))
        return tobEdit_->findChild<QAction*>(key);
    return findChild<QAction*>(key);
}

void frmFlowEdit::Form_Load()
{
    // While mLoading_ is set, LayoutPreview does not redraw a browsed item.
    mLoading_ = true;
    // The callbacks are registered before anything in the load can open a parameter dialog that
    // calls back.
    gFlowEditForDialogs.EnabledForm = [this](bool on) { EnabledForm(on); };
    gFlowEditForDialogs.SetFlowPar = [this](bool set) { SetFlowPar(set); };
    gFlowEditForDialogs.window = [this]() -> QWidget* { return this; };
    try {
        // Resource texts by their three-digit id under the language digit; a
        // text missing from the resources keeps the designed caption.
        auto caption = [](const char* id, const auto& set) {
            const QString t = GetResString(QString::fromLatin1(id));
            if (!t.isEmpty())
                set(t);
        };
        caption("056", [this](const QString& t) { setWindowTitle(t); });
        caption("019", [this](const QString& t) { cmdMenu_[0]->setText(t); });
        caption("004", [this](const QString& t) { cmdMenu_[1]->setText(t); });
        caption("017", [this](const QString& t) { cmdMenu_[2]->setText(t); });
        GetScanManCount(1);
        SetCountWidth();
        preview_->EditShow(picPreview_);
        txtPar_->setPlainText(QStringLiteral("请按右下方[添加]按键，添加议案。\r议案参数，双击编辑"));

        lvRecord_->clear();
        // A third of the list width sets the columns: half of it for the number and 1.8 times it
        // for the name, and the rest for the mark. A 300-pixel list gives 50 and 180.
        const int third = qRound(lvRecord_->width() / 3.0);
        lvRecord_->setColumnWidth(0, third / 2);
        lvRecord_->setColumnWidth(1, int(third * 1.8));
        lvRecord_->setColumnWidth(2, int(GetLVLastColWidth(lvRecord_, lvScalePixels)));

        struct Row {
            int32_t id;
            QString name;
            int16_t style;
            int16_t state;
        };
        std::vector<Row> rows;
        // The rows are copied out of the shared gAdoRst, which is closed even when the query
        // fails; the list is filled from the copy.
        if (OpenAdoRst(QStringLiteral("Select ya_id,ya_name,ya_style,ya_state From T_YA Order by ya_no"))) {
            for (int i = 0; i < gAdoRst.count(); ++i) {
                const auto& r = gAdoRst.rows[size_t(i)];
                rows.push_back({int32_t(r.value(0).toLongLong()), r.value(1).toString(),
                                int16_t(r.value(2).toInt()), int16_t(r.value(3).toInt())});
            }
        }
        CloseAdoRst();
        for (const Row& r : rows)
            AddVoteItem(lvRecord_->topLevelItemCount() + 1, r.name, QString::number(r.id),
                        r.style == 34 ? int16_t(2) : r.style, r.state);
        SetFlashCmd();
        // With mCurIndex_ at 0, no row counts as current, so the ItemClick below loads the chosen
        // row. With mLastStyle_ at -1, the next new item always starts from cleared fields.
        mCurIndex_ = 0;
        mLastStyle_ = -1;
        mEditMode_ = emBrowse;
        const int n = lvRecord_->topLevelItemCount();
        // With no items, gtFVYA gets an empty vote item (style 0, ya_type2 1) so the preview and
        // commands still have something to show.
        if (n == 0) {
            gtFVYA.ya_name.clear();
            gtFVYA.ya_memo.clear();
            gtFVYA.ya_style = 0;
            gtFVYA.ya_type2 = 1;
            SplitVoteResult(QString()); // no item: no counts of the last scan either
            IniCurFlowItem();
            IniFlowShow();
            EnableEditCmd(false);
        } else {
            // An out-of-range row falls back to the first; for example, 9 with five items becomes
            // 1.
            if (gCurFlowIdx <= 0 || gCurFlowIdx > n)
                gCurFlowIdx = 1;
            SelectLVItem(lvRecord_, gCurFlowIdx);
            ItemClick(gCurFlowIdx);
        }
    } catch (...) {
        Err("Load");
    }
    mLoading_ = false;
    // The layout runs once mLoading_ is cleared and the preview has been set up by EditShow.
    LayoutPreview();
}

void frmFlowEdit::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    LayoutPreview();
}

void frmFlowEdit::LayoutPreview()
{
    // The preview keeps the display screen's proportions inside its frame,
    // with the toolbars along the frame's bottom.
    const QSize panel = PicParent_->size();
    const int barH = tobLayout_->sizeHint().height();
    // The layout bar spans the frame's bottom, and the edit bar sits over its right end, 7 pixels
    // in.
    tobLayout_->setGeometry(0, panel.height() - barH, panel.width(), barH);
    const int editW = tobEdit_->sizeHint().width();
    tobEdit_->setGeometry(panel.width() - editW - 7, panel.height() - barH, editW, barH);
    // The preview area keeps a 10-pixel margin and stays clear of the toolbars along the bottom.
    const QRect place = ScreenShapedRect(panel, 10, barH + 10);
    const int w = place.width(), h = place.height();
    picPreview_->setGeometry(place);
    shpParent_->setGeometry(picPreview_->x() + 7, 16, w, h);
    // Until the editor has loaded, the preview keeps the size it was loaded
    // with, which its proportional layout starts from.
    if (!preview_->embedded())
        return;
    const QSize before = preview_->size();
    preview_->setGeometry(0, 0, w, h);
    // A template keeps the scale it was laid out with: a browsed item is laid
    // out again at the new size (an item being edited keeps its edited styles).
    if (!mLoading_ && before != preview_->size() && mEditMode_ == emBrowse && mCurIndex_ > 0)
        RefreshPreview();
}

void frmFlowEdit::RefreshPreview()
{
    // The template loads first and the prepared screen follows. The result view then shows its
    // current page, or leaves the result view if no pages exist.
    SendPreviewCmd(rcLoadTemplet, true);
    SendPreviewCmd(rcPrepare, true);
    if (menuShow_[1]->isChecked() && giPageCount >= 1)
        ShowResultPage(giCurPage, true);
    else
        SendPreviewCmd(rcLeaveResult, true);
}

int frmFlowEdit::AddVoteItem(int position, const QString& name, const QString& idText, int16_t style,
                             int16_t state)
{
    // A type without an icon is still listed, so row positions stay ya_no.
    auto* it = new QTreeWidgetItem(lvRecord_);
    // The first column holds the 1-based position, which rowOfNo searches for.
    it->setText(0, QString::number(position));
    const int icon = IconOfStyle(style);
    SetLVSmallIcon(it, icon);
    if (icon > 0)
        it->setIcon(0, ResIcon(100 + icon));
    it->setText(1, name);
    it->setText(2, state > 0 ? kVoted : QString());
    SetLVTag(it, idText);
    // Returns the new row's 1-based number, which EditFlow selects.
    return lvRecord_->indexOfTopLevelItem(it) + 1;
}

int frmFlowEdit::selectedRow() const { return SelectedLVRow(lvRecord_); }

// Finds the row whose number column shows no. The callers treat 0 as not found.
int frmFlowEdit::rowOfNo(int no) const { return GetLVItemIndex(lvRecord_, QString::number(no), lvwText); }

void frmFlowEdit::ItemClick(int row)
{
    try {
        // Clicks outside the list, or on the row already shown, do nothing.
        if (row < 1 || row > lvRecord_->topLevelItemCount() || row == mCurIndex_)
            return;
        // An unsaved new item sits in the last row. It is selected for the save question: 0
        // (cancel) keeps the user there, 1 keeps the saved row, and 2 drops the placeholder.
        if (mEditMode_ == emNew) {
            const int last = lvRecord_->topLevelItemCount();
            SelectLVItem(lvRecord_, last);
            const int r = SaveRecord(true);
            if (r == 0)
                return;
            if (r == 2) {
                // After dropping the placeholder, gtFVYA.ya_no still holds the row count from
                // before it was added, so the previous last item is reselected. With four items,
                // the placeholder is row 5 and row 4 comes back.
                delete lvRecord_->takeTopLevelItem(last - 1);
                mEditMode_ = emBrowse;
                const int back = rowOfNo(gtFVYA.ya_no);
                if (back == 0) {
                    mCurIndex_ = 0;
                    EnableEditCmd(false);
                    return;
                }
                SelectLVItem(lvRecord_, back);
                // A click on a row beyond the shortened list came from the removed placeholder.
                if (row > lvRecord_->topLevelItemCount())
                    return;
            }
        } else if (mEditMode_ == emModify) {
            // The click has already moved the selection, so the edited item's row is reselected
            // before SaveRecord asks about it.
            const int back = rowOfNo(gtFVYA.ya_no);
            if (back == 0)
                return;
            SelectLVItem(lvRecord_, back);
            if (SaveRecord(true) == 0)
                return;
        }
        WaitCursor wait;
        SelectLVItem(lvRecord_, row);
        // mCurIndex_ stays 0 while the new row loads, then records it. This way the same-row guard
        // never blocks the reload.
        mCurIndex_ = 0;
        SwitchEditMode(emBrowse);
        mCurIndex_ = row;
        SetFlashCmd();
        if (lvRecord_->isVisible())
            lvRecord_->setFocus();
    } catch (...) {
        Err("LvRecord_ItemClick");
    }
}

void frmFlowEdit::SwitchEditMode(int16_t mode)
{
    if (mode == emBrowse) {
        // When loading fails, an item whose parameters do not parse is shown with an explanation
        // and commands off. A missing record only leaves the mode as it was.
        if (!GetFlowItem(false)) {
            if (mUnreadable_) {
                ShowUnreadableItem();
                EnableEditCmd(false);
                mEditMode_ = emBrowse;
            }
            return;
        }
        SetFlowPar(false);
        EnableEditCmd(false);
        mEditMode_ = emBrowse;
    } else if (mode == emModify) {
        // JudgeEditVote may clear a voted item's result after confirmation; a refusal keeps browse
        // mode.
        if (JudgeEditVote()) {
            EnableEditCmd(true);
            mEditMode_ = emModify;
        } else {
            mEditMode_ = emBrowse;
        }
    }
}

bool frmFlowEdit::GetFlowItem(bool bNew)
{
    if (bNew) {
        // The new item's ya_no is the row count before its placeholder is added. SaveRecord adds
        // one, so with four items it is saved as 5.
        gtFVYA.ya_no = int16_t(lvRecord_->topLevelItemCount());
        gsActionState = GetActionStateText(-1);
        return true;
    }
    mUnreadable_ = false;
    QTreeWidgetItem* it = LVRow(lvRecord_, selectedRow());
    if (!it)
        return false;
    // The row's tag is the item's ya_id.
    if (!GetgtFVYA(LVTag(it).toInt())) {
        MsgBox(QStringLiteral("该记录不存在或已被删除！"), vbInformation, kTip);
        return false;
    }
    // The item's style is remembered, so the next new item of the same type starts as a copy of it
    // (see EditFlow).
    mLastStyle_ = gtFVYA.ya_style;
    gbFlowParOK = GetDBFlowPar(gtFVYA.ya_style, gtFVYA.ya_par);
    if (!gbFlowParOK) {
        mUnreadable_ = true;
        return false;
    }
    IniRecvKey();
    IniCurFlowItem();
    int16_t state = 0;
    QString resultText, tallies;
    // This fills the current item's counts for the preview; its outputs are not used here.
    StatVoteResult(false, state, resultText, tallies);
    return true;
}

void frmFlowEdit::ShowUnreadableItem()
{
    // Said where the parameters are explained, which is also where they are
    // set again; the preview shows the item's own title and counts in the
    // vote view, since without parameters it has no result pages.
    SetUnreadableFlowItem();
    txtPar_->setPlainText(UnreadableItemText(selectedRow(), gtFVYA.ya_name, gtFVYA.ya_style) +
                          QStringLiteral("。\r\n请按[修改]按键，再双击此处重新设置它的参数并保存。"));
    SetVoteView();
    IniFlowShow();
}

void frmFlowEdit::SetMoveCmd(int row)
{
    const int n = lvRecord_->topLevelItemCount();
    // Move up needs rows 2 to n, and move down needs rows 1 to n-1. With three rows and row 3
    // selected, only up is enabled.
    cmdMenu_[6]->setEnabled(row >= 2 && row <= n);
    cmdMenu_[7]->setEnabled(row >= 1 && row < n);
}

void frmFlowEdit::EnableEditCmd(bool bEditing)
{
    // The buttons are 1 save, 2 cancel, 3 add, 4 delete, 5 modify, 6 up and 7 down, as dispatched
    // by cmdMenu_Click.
    const int n = lvRecord_->topLevelItemCount();
    if (bEditing) {
        for (int i : {3, 4, 5, 6, 7})
            cmdMenu_[i]->setEnabled(false);
    } else if (selectedRow() > 0) {
        for (int i : {3, 4, 5})
            cmdMenu_[i]->setEnabled(true);
        SetMoveCmd(selectedRow());
    } else {
        cmdMenu_[3]->setEnabled(true);
        for (int i : {4, 5, 6, 7})
            cmdMenu_[i]->setEnabled(false);
    }
    cmdMenu_[1]->setEnabled(bEditing);
    cmdMenu_[2]->setEnabled(bEditing);
    // An empty list leaves only add. bEditing is forced false so the download button and
    // background action follow browse rules.
    if (n > 0) {
        for (const char* k : {"Vote", "Result", "Templet"})
            toolAction(QString::fromLatin1(k))->setEnabled(true);
        if (mMultiPage_) {
            toolAction(QStringLiteral("PageUp"))->setEnabled(true);
            toolAction(QStringLiteral("PageDown"))->setEnabled(true);
        }
        toolAction(QStringLiteral("ParSet"))->setEnabled(true);
    } else {
        cmdMenu_[3]->setEnabled(true);
        for (int i : {4, 5, 6, 7})
            cmdMenu_[i]->setEnabled(false);
        for (const char* k : {"Vote", "Result", "Templet", "PageUp", "PageDown", "ParSet"})
            toolAction(QString::fromLatin1(k))->setEnabled(false);
        bEditing = false;
    }
    // The download button is tied to editing only when SetFlashCmd marked it usable with tag "1".
    if (cmdFlash_->property("tag").toString() == QLatin1String("1"))
        cmdFlash_->setEnabled(!bEditing);
    toolAction(QStringLiteral("Background"))->setEnabled(bEditing);
    preview_->SetEditEnabled(bEditing);
    // Operators at level 1 or below keep only button 0.
    if (gOperatorLevel <= 1) {
        for (int i = 1; i < 8; ++i)
            cmdMenu_[i]->setEnabled(false);
    }
}

void frmFlowEdit::SetEditMode(int16_t mode)
{
    try {
        if (mode == emBrowse) {
            EnableEditCmd(false);
            mEditMode_ = emBrowse;
        }
    } catch (...) {
        Err("SetEditMode");
    }
}

void frmFlowEdit::cmdMenu_Click(int index)
{
    try {
        switch (index) {
        case 0:
            close();
            break;
        case 1:
            // A return of 1 means saved, and the saved item is set up again as the current one.
            if (SaveRecord(false) == 1)
                IniCurFlowItem();
            break;
        case 2:
            EditFlow(emBrowse, 0);
            break;
        case 3:
            // The picker preselects the current item's type.
            frmFlowAdd::ShowEdit(gtFVYA.ya_style, this);
            break;
        case 4:
            DelBill();
            break;
        case 5:
            SwitchEditMode(emModify);
            break;
        case 6:
            MoveFlowItem(true);
            break;
        case 7:
            MoveFlowItem(false);
            break;
        default:
            break;
        }
    } catch (...) {
        Err("cmdMenu_Click");
    }
}

// ---- saving, deleting, ordering ----

int frmFlowEdit::SaveRecord(bool bAsk)
{
    try {
        // Returns 0 when the user cancels or the save fails, 1 when saved, and 2 when there is
        // nothing to save or the user declines. Browse mode has nothing pending.
        if (mEditMode_ == emBrowse)
            return 2;
        if (mEditMode_ == emNew && bAsk) {
            const int a = MsgBox(QStringLiteral("是否保存新增议案?"), vbYesNoCancel, kTip);
            if (a == vbCancel)
                return 0;
            if (a == vbNo)
                return 2;
        }
        if (gtFVYA.ya_name.isEmpty()) {
            MsgBox(QStringLiteral("请输入议案标题！"), vbInformation, QStringLiteral("提示:双击标题区"));
            return 0;
        }
        if (gtFVYA.ya_par.isEmpty()) {
            MsgBox(QStringLiteral("请设置议案参数！"), vbInformation, QStringLiteral("提示:双击参数区"));
            return 0;
        }
        gtFVYA.ya_layoutpar = preview_->GetLayoutPar(0);
        bool addNew = mEditMode_ == emNew;
        if (addNew) {
            // A new item takes the number after the last row. For example, ya_no 4 becomes 5.
            gtFVYA.ya_no = int16_t(gtFVYA.ya_no + 1);
        } else {
            bool failed = false;
            // If the stored item can't be read, the save stops. If the item no longer exists, it
            // is inserted as new.
            const std::optional<YaType> stored = LoadYaItem(gtFVYA.ya_id, &failed);
            if (failed)
                return 0;
            if (!stored) {
                addNew = true;
            } else if (bAsk) {
                const YaType& s = *stored;
                const YaType& c = gtFVYA;
                // Only when asking: an item identical to its stored copy, layout compared by
                // JudgeLayoutParChange, returns 2 without a question.
                const bool same =
                    s.ya_name == c.ya_name && s.ya_memo == c.ya_memo && s.ya_style == c.ya_style &&
                    s.ya_type2 == c.ya_type2 && s.ya_rule == c.ya_rule && s.ya_availkey == c.ya_availkey &&
                    s.ya_par == c.ya_par && s.ya_nokey == c.ya_nokey && s.ya_time == c.ya_time &&
                    s.ya_flash == c.ya_flash && s.ya_layoutstyle == c.ya_layoutstyle &&
                    !JudgeLayoutParChange(s.ya_layoutpar, c.ya_layoutpar) && s.ya_showpar == c.ya_showpar;
                if (same)
                    return 2;
                const int a =
                    MsgBox(QStringLiteral("是否保存议案修改?"), vbYesNoCancel, QStringLiteral("提示:"));
                if (a == vbCancel)
                    return 0;
                if (a == vbNo)
                    return 2;
            }
        }
        YaType item = gtFVYA;
        // The save works on a copy. For a new item, a failure takes back the increment, so a retry
        // numbers it the same (5 back to 4, then 5 again).
        if (!SaveYaItem(item, addNew)) {
            if (mEditMode_ == emNew)
                gtFVYA.ya_no = int16_t(gtFVYA.ya_no - 1);
            return 0;
        }
        gtFVYA = item;
        // The saved gtFVYA, including the ya_id the save gave it, is written into the row's
        // number, tag, name and mark.
        EditFlow(emModify, 0);
        if (lvRecord_->isVisible())
            lvRecord_->setFocus();
        mEditMode_ = emBrowse;
        SetFlashCmd();
        return 1;
    } catch (...) {
        Err("SaveRecord");
        return 0;
    }
}

bool frmFlowEdit::JudgeLayoutParChange(const QString& stored, const QString& current)
{
    try {
        QStringList a, b;
        SplitEsc(a, stored, QLatin1Char('|'));
        SplitEsc(b, current, QLatin1Char('|'));
        // Layout texts with fewer than two fields, or with different field counts, count as
        // changed.
        if (a.size() < 2 || a.size() != b.size())
            return true;
        return a != b;
    } catch (...) {
        Err("JudgeLayoutParChange");
        return true;
    }
}

bool frmFlowEdit::JudgeEditVote()
{
    try {
        QTreeWidgetItem* it = LVRow(lvRecord_, selectedRow());
        if (!it)
            return false;
        // An item without the voted mark can be edited at once.
        if (it->text(2) != kVoted)
            return true;
        if (MsgBox(QStringLiteral("此议案已结束，是否清空结果，重新设置参数"),
                   vbYesNo | vbQuestion | vbDefaultButton2,
                   QStringLiteral("提示：清空后的数据不能恢复")) != vbYes)
            return false;
        // Answers and result go together; a failure leaves the item voted
        // and closed to changes.
        const int32_t yaId = LVTag(it).toInt();
        // If clearing fails, the result stays and the edit is refused.
        if (!ClearYaResult(yaId))
            return false;
        // The backup drops the result at once, as the main machine's stops reach it.
        if (gBackupLinks.SendItemState)
            gBackupLinks.SendItemState(yaId, false);
        it->setText(2, QString());
        gtFVYA.ya_result.clear();
        gtFVYA.ya_state = 0;
        // The item is reloaded without its result. mCurIndex_ is zeroed during the reload and then
        // set to the selected row.
        mCurIndex_ = 0;
        SwitchEditMode(emBrowse);
        mCurIndex_ = selectedRow();
        return true;
    } catch (...) {
        Err("JudgeEditVote");
        return false;
    }
}

void frmFlowEdit::DelBill()
{
    try {
        QTreeWidgetItem* it = LVRow(lvRecord_, selectedRow());
        if (!it)
            return;
        const QString ask =
            it->text(2) == kVoted ? QStringLiteral("此议案已表决,确认删除") : QStringLiteral("确认删除议案");
        if (MsgBox(ask, vbYesNo | vbQuestion, kTip) != vbYes)
            return;
        const int32_t yaId = LVTag(it).toInt();
        if (DeleteYaItem(yaId)) {
            // The backup drops the item's result at once: its file then holds no result the operator deleted.
            if (gBackupLinks.SendItemState)
                gBackupLinks.SendItemState(yaId, false);
            // The row is removed and the rows are renumbered from 1, following the database.
            DelAndMoveLVItem(lvRecord_, false);
            ReSortLVItemNo(lvRecord_, 1, 0);
            mCurIndex_ = 0;
            mEditMode_ = emBrowse;
            if (lvRecord_->topLevelItemCount() == 0)
                EnableEditCmd(false);
            else
                ItemClick(selectedRow());
        }
        SetFlashCmd();
    } catch (...) {
        Err("DelBill");
    }
}

void frmFlowEdit::MoveFlowItem(bool bUp)
{
    try {
        // The rows change places only when the numbers did.
        const int other = MoveLVRow(lvRecord_, bUp, [](const QString& a, const QString& b) {
            return SwapYaOrder(a.toInt(), b.toInt());
        });
        // A return of 0 means no move happened. Otherwise it is the row the item moved to, which
        // becomes its number and the current row.
        if (other == 0)
            return;
        SetMoveCmd(other);
        gtFVYA.ya_no = int16_t(other);
        mCurIndex_ = other;
    } catch (...) {
        Err("MoveFlowItem");
    }
}

// ---- new items and the parameter dialogs ----

bool frmFlowEdit::CheckElectionCount()
{
    int count = 0;
    for (int i = 1; i <= lvRecord_->topLevelItemCount(); ++i)
        if (LVSmallIcon(LVRow(lvRecord_, i)) == kIconElection)
            ++count;
    // The limit is reached when the count equals kMaxElectionGroups. For example, with a limit of
    // 3 and three election rows, a new election is refused.
    if (count < kMaxElectionGroups)
        return true;
    MsgBox(QStringLiteral("投票选举组数不能超过") + QString::number(kMaxElectionGroups) +
               QStringLiteral("组"),
           vbInformation, QStringLiteral("提示:组数已满"));
    return false;
}

void frmFlowEdit::SetVoteView()
{
    toolAction(QStringLiteral("Vote"))->setChecked(true);
    menuShow_[0]->setChecked(true);
    menuShow_[1]->setChecked(false);
}

void frmFlowEdit::EditFlow(int16_t mode, int16_t iStyle)
{
    try {
        if (mode == emNew) {
            // Only a new type-2 item is checked against the election limit.
            if (iStyle == 2 && !CheckElectionCount())
                return;
            gsActionName = GetItemKeyName(iStyle);
            GetFlowItem(true);
            // Never counted: the new item shows its own empty counts, not those
            // of the item shown before it (which it may copy) or of the last scan.
            SplitVoteResult(QString());
            const int n = lvRecord_->topLevelItemCount();
            const int row = AddVoteItem(n + 1, QString(), QString(), iStyle, 0);
            if (row <= 0)
                return;
            int16_t type = iStyle;
            // Picker types 4 and 5 are stored as types 30 and 40.
            if (type == 4)
                type = 30;
            else if (type == 5)
                type = 40;
            // A new item of a different type starts from cleared fields. Otherwise gtFVYA is kept,
            // so the new item starts as a copy of the one last shown.
            const bool reset = iStyle != mLastStyle_;
            if (reset) {
                ClearGtFVYA();
                gtFVYA.ya_style = iStyle;
                // ya_type2 starts at 1 for types 0 and 30, and at 0 for the others.
                gtFVYA.ya_type2 = (iStyle == 0 || iStyle == 30) ? 1 : 0;
                // The prompts fill the title and description only for the first draw, then are
                // cleared so they are never saved.
                gtFVYA.ya_name = GetShowLabel(10);
                gtFVYA.ya_memo = GetShowLabel(11);
                // The vote view first, so a new item never asks for result pages it cannot have.
                SetVoteView();
                IniCurFlowItem();
                SetFlowPar(false);
                gtFVYA.ya_name.clear();
                gtFVYA.ya_memo.clear();
                txtPar_->setPlainText(QStringLiteral("议案参数，双击编辑"));
                mLastStyle_ = type;
            }
            // A copy of a just-saved election keeps the type its dialog gave it.
            if (reset || !(type == 2 && gtFVYA.ya_style == 34))
                gtFVYA.ya_style = type;
            SelectLVItem(lvRecord_, row);
            mCurIndex_ = row;
            EnableEditCmd(true);
            EnableResultCmd(false);
            mEditMode_ = emNew;
            if (!reset)
                DrawWithPrompts([this] { SendPreviewCmd(rcPrepare, true); });
        } else if (mode == emModify) {
            QTreeWidgetItem* it = LVRow(lvRecord_, selectedRow());
            if (it) {
                // After a save, the selected row shows the saved number, id, name and voted mark.
                it->setText(0, QString::number(gtFVYA.ya_no));
                SetLVTag(it, QString::number(gtFVYA.ya_id));
                it->setText(1, gtFVYA.ya_name);
                it->setText(2, gtFVYA.ya_state > 0 ? kVoted : QString());
                mCurIndex_ = lvRecord_->indexOfTopLevelItem(it) + 1;
            }
            EnableEditCmd(false);
            mEditMode_ = emModify;
        } else {
            // On cancel, an unsaved new item's placeholder row is removed and the previous last
            // item reloaded. A modify reloads the selected row, dropping the edits.
            if (mEditMode_ == emNew) {
                delete lvRecord_->takeTopLevelItem(lvRecord_->topLevelItemCount() - 1);
                SetEditMode(emBrowse);
                mCurIndex_ = 0;
                const int back = rowOfNo(gtFVYA.ya_no);
                if (back > 0) {
                    SelectLVItem(lvRecord_, back);
                    ItemClick(back);
                }
            } else if (mEditMode_ == emModify) {
                mCurIndex_ = 0;
                SetEditMode(emBrowse);
                ItemClick(selectedRow());
            }
            mEditMode_ = emBrowse;
            SetFlashCmd();
            EnableEditCmd(false);
        }
    } catch (...) {
        Err("EditFlow");
    }
}

void frmFlowEdit::EditFlowPar(int16_t mode)
{
    try {
        // The window stays disabled until EnabledForm(true) is called; an exception re-enables it
        // here.
        EnabledForm(false);
        // A type without a dialog gives the window back at once.
        ShowFlowParDialog(mode);
    } catch (...) {
        EnabledForm(true);
        Err("EditFlowPar");
    }
}

void frmFlowEdit::SetFlowPar(bool bSet)
{
    try {
        if (bSet) {
            // With bSet, the parameters are read again from ya_par. If they don't parse, the
            // explanation and preview are left as they were.
            gbFlowParOK = GetDBFlowPar(gtFVYA.ya_style, gtFVYA.ya_par);
            if (!gbFlowParOK)
                return;
            IniCurFlowItem();
        }
        txtPar_->setPlainText(GetFlowParExplain());
        IniFlowShow();
    } catch (...) {
        Err("SetFlowPar");
    }
}

void frmFlowEdit::EnabledForm(bool bEnabled) { setEnabled(bEnabled); }

// ---- keypad list download ----

void frmFlowEdit::SetFlashCmd()
{
    try {
        QString tag = QStringLiteral("0"), caption = QStringLiteral("下载");
        // With keypad model 1, the button downloads every election list and is usable if any row
        // is an election. With other models, it depends on the selected row being an election or a
        // batch vote.
        if (gSysPar.keyboardtype == 1) {
            for (int i = 1; i <= lvRecord_->topLevelItemCount(); ++i) {
                if (LVSmallIcon(LVRow(lvRecord_, i)) == kIconElection) {
                    tag = QStringLiteral("1");
                    caption = QStringLiteral("投票选举名单下载");
                    break;
                }
            }
        } else if (QTreeWidgetItem* it = LVRow(lvRecord_, selectedRow())) {
            if (LVSmallIcon(it) == kIconElection) {
                tag = QStringLiteral("1");
                caption = QStringLiteral("投票选举名单下载");
            } else if (LVSmallIcon(it) == kIconBatch) {
                tag = QStringLiteral("1");
                caption = QStringLiteral("批次表决名单下载");
            }
        }
        cmdFlash_->setProperty("tag", tag);
        cmdFlash_->setText(caption);
        // The button is clickable only while browsing.
        cmdFlash_->setEnabled(tag == QLatin1String("1") && mEditMode_ == emBrowse);
    } catch (...) {
    }
}

void frmFlowEdit::cmdFlash_Click() { FlashFlowItem(); }

void frmFlowEdit::FlashFlowItem()
{
    QTreeWidgetItem* it = LVRow(lvRecord_, selectedRow());
    if (!it)
        return;
    int32_t id = 0;
    int16_t type = 0;
    QString tip;
    // With model 1, id 0 stands for all election lists. Otherwise the selected item's id is used,
    // and type 1 marks a batch vote.
    if (gSysPar.keyboardtype == 1) {
        tip = QStringLiteral("所有选举名单");
    } else {
        id = LVTag(it).toInt();
        if (LVSmallIcon(it) == kIconBatch) {
            type = 1;
            tip = QStringLiteral("批次表决名称 ") + it->text(1);
        } else {
            tip = QStringLiteral("单个选举名单 ") + it->text(1);
        }
    }
    // If there is nothing to download, a message is shown and the window is never disabled.
    if (!UpdateFlashItem(id)) {
        MsgBox(QStringLiteral("无数据，不需下载"), vbOKOnly);
        return;
    }
    EnabledForm(false);
    // Without a download dialog there is nothing to give the window back.
    if (gFlashForAgenda.ShowFlash)
        gFlashForAgenda.ShowFlash(type, tip);
    else
        EnabledForm(true);
}

// ---- preview ----

void frmFlowEdit::SendPreviewCmd(int16_t code, bool bShow)
{
    try {
        QStringList extra;
        // The prepare command carries the time label. The template command carries the current
        // parameters, and nothing is sent without them.
        if (code == rcPrepare) {
            extra << GetTimeLabel(gsActionName);
        } else if (code == rcLoadTemplet) {
            if (!GetCurFlowPar(extra))
                return;
        }
        const QString cmd = JoinRemoteCmd(rkVote, code, extra);
        // An empty command is never sent to the preview.
        if (!cmd.isEmpty())
            preview_->GetRemoteCmd(cmd, bShow);
    } catch (...) {
    }
}

// While an item is edited, an empty title or description is drawn as its
// prompt (never stored), so a redraw never leaves the new item's boxes blank.
void frmFlowEdit::DrawWithPrompts(const std::function<void()>& draw)
{
    const bool editing = mEditMode_ != emBrowse;
    // Prompts are drawn only while an item is edited, and only for fields that are empty.
    const bool noName = editing && gtFVYA.ya_name.isEmpty();
    const bool noMemo = editing && gtFVYA.ya_memo.isEmpty();
    auto drawn = [&] {
        if (noName)
            gtFVYA.ya_name.clear();
        if (noMemo)
            gtFVYA.ya_memo.clear();
    };
    if (noName)
        gtFVYA.ya_name = GetShowLabel(10);
    if (noMemo)
        gtFVYA.ya_memo = GetShowLabel(11);
    // The prompts are removed before the exception is passed on, so they never stay in gtFVYA.
    try {
        draw();
    } catch (...) {
        drawn();
        throw;
    }
    drawn();
}

void frmFlowEdit::IniFlowShow()
{
    try {
        DrawWithPrompts([this] {
            SendPreviewCmd(rcLoadTemplet, true);
            SendPreviewCmd(rcPrepare, true);
            SetShowResult(menuShow_[1]->isChecked());
        });
        // While editing, the edit commands are enabled again after the redraw.
        if (mEditMode_ != emBrowse)
            EnableEditCmd(true);
    } catch (...) {
        Err("IniFlowShow");
    }
}

void frmFlowEdit::SetShowResult(bool bResult)
{
    if (bResult) {
        // With no result pages, the toolbar check is put back to match the menu tick, which was
        // not changed.
        if (giPageCount < 1) {
            MsgBox(QStringLiteral("请先设置议案参数"), vbInformation, kTip);
            // The view stays as it was.
            const bool wasResult = menuShow_[1]->isChecked();
            toolAction(wasResult ? QStringLiteral("Result") : QStringLiteral("Vote"))->setChecked(true);
            return;
        }
        // Page buttons are enabled only when there is more than one page.
        mMultiPage_ = giPageCount > 1;
        ShowResultPage(1, true);
    } else {
        mMultiPage_ = false;
        DrawWithPrompts([this] { SendPreviewCmd(rcLeaveResult, true); });
    }
    menuShow_[1]->setChecked(bResult);
    menuShow_[0]->setChecked(!bResult);
    toolAction(bResult ? QStringLiteral("Result") : QStringLiteral("Vote"))->setChecked(true);
    toolAction(QStringLiteral("PageDown"))->setEnabled(mMultiPage_);
    toolAction(QStringLiteral("PageUp"))->setEnabled(mMultiPage_);
    ShowPageNo();
}

void frmFlowEdit::ShowResultPage(int page, bool bShow)
{
    // A page out of range sends nothing but still refreshes the counter. For example, page up on
    // page 1 asks for page 0.
    if (page >= 1 && page <= giPageCount && GetShowItemResult(int16_t(page)))
        SendPreviewCmd(rcResult, bShow);
    ShowPageNo();
}

void frmFlowEdit::ShowPageNo()
{
    txtVotes_->setText(QString::number(giCurPage) + QLatin1Char('/') + QString::number(giPageCount));
}

void frmFlowEdit::EnableResultCmd(bool bEnabled)
{
    for (const char* k : {"Result", "PageDown", "PageUp", "Background"})
        toolAction(QString::fromLatin1(k))->setEnabled(bEnabled);
}

void frmFlowEdit::tobLayout_Click(const QString& key)
{
    if (key == QLatin1String("Vote"))
        SetShowResult(false);
    else if (key == QLatin1String("Result"))
        SetShowResult(true);
    else if (key == QLatin1String("PageUp"))
        ShowResultPage(giCurPage - 1, true);
    else if (key == QLatin1String("PageDown"))
        ShowResultPage(giCurPage + 1, true);
    else if (key == QLatin1String("ParSet"))
        EditFlowPar(mEditMode_);
}

// ---- events ----

bool frmFlowEdit::eventFilter(QObject* watched, QEvent* e)
{
    // Double-clicking the explanation opens the parameter dialog in the current mode.
    if (watched == txtPar_->viewport() && e->type() == QEvent::MouseButtonDblClick) {
        EditFlowPar(mEditMode_);
        return true;
    }
    return QWidget::eventFilter(watched, e);
}

void frmFlowEdit::keyPressEvent(QKeyEvent* e)
{
    // EscapeCloses decides whether Escape is handled here; other keys go to the widget.
    if (!EscapeCloses(this, e, cmdMenu_))
        QWidget::keyPressEvent(e);
}

void frmFlowEdit::closeEvent(QCloseEvent* e)
{
    try {
        // closing_ stops a second close from asking about saving again.
        if (!closing_) {
            // Cancelling the save question keeps the window open.
            if (SaveRecord(true) == 0) {
                e->ignore();
                return;
            }
            closing_ = true;
            const int row = selectedRow();
            // The selected row is remembered for the next opening, except for an unsaved new item.
            if (row > 0 && mEditMode_ != emNew) {
                gCurFlowIdx = int16_t(row);
            } else {
                gCurFlowIdx = 0;
                gsActionName.clear();
            }
            preview_->hide();
            // A window opened from the console asks it to reload item mShowItem_. Any other window
            // returns to the main form.
            if (mRunfrm_ == FormNo::Control) {
                if (gControlForAgenda.LoadYA)
                    gControlForAgenda.LoadYA(mShowItem_, true);
            } else {
                SwitchForm(FormNo::Main);
            }
        }
    } catch (...) {
        Err("Form_Unload");
    }
    QWidget::closeEvent(e);
}

} // namespace vt
