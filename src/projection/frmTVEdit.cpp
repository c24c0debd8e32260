/*
 * A Qt window for editing the list of projection items. It lists every item, previews the selected
 * item's text page or file, and edits an item's title, kind and play flag. Clicking a row first
 * settles any unsaved new or modified item through SaveItem, then copies the row into the shared
 * gtFVTY record and loads the stored item. The edit mode (eEditMode_) decides which buttons
 * SetEditEnabled turns on. curRow_ tells ItemClick which row is already shown. Text pages go to
 * frmTVEditShow for full-screen editing and come back through ShowRtf.
 */
#include "projection/frmTVEdit.h"

#include "core/FormSwitch.h"
#include "core/MsgBox.h"
#include "core/SysPar.h"
#include "core/Twips.h"
#include "core/mdlFile.h"
#include "core/mdlGeneralSub.h"
#include "core/widgets/LimitFieldInput.h"
#include "core/widgets/ListEditorParts.h"
#include "core/widgets/SwitchForm.h"
#include "core/widgets/frmShowCdlg.h"
#include "core/widgets/mdlCommonCtl6.h"
#include "core/widgets/mdlForm.h"
#include "data/mdlDbPrivate.h"
#include "data/mdlSysDB.h"
#include "projection/frmTVEditShow.h"
#include "projection/mdlTVItem.h"
#include "projection/utlTMShow.h"
#include "shell/ProjectionLinks.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QTreeWidget>

namespace vt
{

namespace
{
const QString kName = QStringLiteral("frmTVEdit");
// The play column holds this mark for played items, and ItemClick reads the flag back by comparing
// the cell with it.
const QString kPlayed = QStringLiteral("√");
// The background colour of a fresh text page in Form_Load.
constexpr int32_t kPageColour = 10968846; // 0xA75F0E

// Reports the current exception, with the form name and the failing procedure joined by an
// underscore.
void Err(const char* proc)
{
    ShowErr(kName + QLatin1Char('_') + QLatin1String(proc), QString(), true, true);
}
} // namespace

// Builds the single window on first use and runs Form_Load once. WA_DeleteOnClose clears self_
// after a close, so the next call builds a new window.
frmTVEdit* frmTVEdit::instance()
{
    if (!self_) {
        self_ = new frmTVEdit();
        FormLoaded(self_);
        self_->Form_Load();
    }
    return self_;
}

void frmTVEdit::ShowForm(int32_t eRunfrm, int16_t iShowItem)
{
    // Set before the window is built, because Form_Load uses giCurTVNo to choose the row to
    // preselect.
    giCurTVNo = iShowItem;
    const bool fresh = !exists();
    if (!fresh) {
        instance()->eRunfrm_ = eRunfrm;
        instance()->iShowItem_ = iShowItem;
        instance()->show();
        return;
    }
    // A new window gets its caller and item before Form_Load and show, so a later close knows
    // where to return.
    self_ = new frmTVEdit();
    FormLoaded(self_);
    self_->eRunfrm_ = eRunfrm;
    self_->iShowItem_ = iShowItem;
    self_->Form_Load();
    self_->show();
}

frmTVEdit::frmTVEdit() : QWidget(nullptr)
{
    setObjectName(kName);
    setWindowTitle(QStringLiteral("投影资料编辑"));
    // When the window is deleted, the QPointer self_ becomes null, which is how exists() and
    // ShowForm tell a closed window.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* grid = new QGridLayout(this);

    lvRecord_ = NewEditorList(
        this, {QStringLiteral("序号"), QStringLiteral("名称"), QStringLiteral("类别"), QStringLiteral("播放")},
        [this](int row) { ItemClick(row); },
        [this] {
            // A double-click modifies an item only when the Modify button is enabled, so the
            // operator-level and item-kind rules of SetEditEnabled also apply here.
            if (cmdMenu_[5]->isEnabled() && LVHasSelItem(lvRecord_))
                EditRecord(emModify);
        });
    grid->addWidget(lvRecord_, 0, 0, 2, 1);

    PicParent_ = NewPreviewFrame(this, QSize(480, 360), &shpParent_);
    picEditBack_ = new QFrame(PicParent_);
    picEditBack_->setObjectName(QStringLiteral("picEditBack"));
    utlTMShow_ = new utlTMShow(picEditBack_);
    grid->addWidget(PicParent_, 0, 1);

    fraEdit_ = new QGroupBox(this);
    fraEdit_->setObjectName(QStringLiteral("fraEdit"));
    auto* fl = new QGridLayout(fraEdit_);
    fl->addWidget(new QLabel(QStringLiteral("标题:"), fraEdit_), 0, 0);
    txtName_ = new QLineEdit(fraEdit_);
    txtName_->setObjectName(QStringLiteral("txtName"));
    connect(txtName_, &QLineEdit::textChanged, this,
            [this] { LimitFieldInput(txtName_, FieldMaxLen(QStringLiteral("ty_name")), 1); });
    fl->addWidget(txtName_, 0, 1, 1, 3);
    fl->addWidget(new QLabel(QStringLiteral("类型:"), fraEdit_), 1, 0);
    cboShowType_ = new QComboBox(fraEdit_);
    cboShowType_->setObjectName(QStringLiteral("cboShowType"));
    // activated fires only on a user's choice, not on setCurrentIndex, so code that sets the index
    // calls cboShowType_Click itself.
    connect(cboShowType_, qOverload<int>(&QComboBox::activated), this, [this] { cboShowType_Click(); });
    fl->addWidget(cboShowType_, 1, 1);
    chkPlay_ = new QCheckBox(QStringLiteral("播放"), fraEdit_);
    chkPlay_->setObjectName(QStringLiteral("chkPlay"));
    chkPlay_->setChecked(true);
    fl->addWidget(chkPlay_, 1, 2);
    const char* views[] = {"加载文件", "全屏编辑", "预览"};
    for (int i = 0; i < 3; ++i) {
        cmdView_[i] = new QPushButton(QString::fromUtf8(views[i]), fraEdit_);
        cmdView_[i]->setObjectName(QStringLiteral("cmdView_%1").arg(i));
        connect(cmdView_[i], &QPushButton::clicked, this, [this, i] { cmdView_Click(i); });
    }
    fl->addWidget(cmdView_[0], 1, 3);
    // "预览" shares the place of "全屏编辑"; the enabling rules show one of them.
    fl->addWidget(cmdView_[1], 1, 4);
    fl->addWidget(cmdView_[2], 1, 4);
    grid->addWidget(fraEdit_, 1, 1);

    NewMenuButtons(this, cmdMenu_, [this](int i) { cmdMenu_Click(i); });
    grid->addLayout(LeftMenuBar(cmdMenu_), 2, 0);
    grid->addLayout(RightMenuBar(cmdMenu_), 2, 1);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(0, 1);
}

void frmTVEdit::Form_Load()
{
    try {
        ResizeFrm(this, 0);
        // Covering the screen with its client area would push the title bar
        // above it and the bottom buttons below: maximised, the window
        // manager fits frame and all onto the screen.
        setWindowState(windowState() | Qt::WindowMaximized);
        // A fresh page: white 48-point text on the medium blue.
        utlTMShow_->setRtfBackColor(kPageColour);
        QTextCharFormat f;
        f.setFontPointSize(48);
        f.setForeground(Qt::white);
        utlTMShow_->Rtf()->setCurrentCharFormat(f);
        utlTMShow_->setRtfBackFile(QString());
        cboShowType_->addItem(GetTypeName(tvText));
        cboShowType_->addItem(GetTypeName(tvPicture));
        cboShowType_->setCurrentIndex(0);
        // Called directly because setting the index in code does not emit activated.
        cboShowType_Click();
        utlTMShow_->setPreviewRtf(true);

        std::vector<TYType> items;
        // Each stored item becomes one row, in the order LoadTYList returns them. The row number
        // is the item's ty_no.
        LoadTYList(items, false);
        for (const TYType& t : items) {
            auto* it = new QTreeWidgetItem(lvRecord_);
            fillRow(it, t.ty_no, t.ty_name, t.ty_Type, t.ty_play, t.ty_id);
        }
        // Zero means no row is shown yet, so the first ItemClick is not skipped as a click on the
        // current row.
        curRow_ = 0;
        eEditMode_ = emBrowse;
        Layout();
        const int n = lvRecord_->topLevelItemCount();
        if (n == 0) {
            SetEditEnabled(false);
        } else {
            // A remembered row outside 1..n falls back to the first row. For example, with 3 rows
            // and giCurTVNo 5, row 1 is shown.
            int row = giCurTVNo;
            if (row < 1 || row > n)
                row = 1;
            SelectLVItem(lvRecord_, row);
            ItemClick(row);
        }
    } catch (...) {
        Err("Form_Load");
    }
}

void frmTVEdit::Layout()
{
    // The page keeps the screen's proportions inside the preview panel.
    const QRect place = ScreenShapedRect(PicParent_->size(), 10, 10);
    // The page rectangle keeps the screen's shape, with 10-pixel margins inside the preview frame.
    const int w = place.width(), h = place.height();
    picEditBack_->setGeometry(place);
    // shpParent_ is the same size as the page and sits 7 pixels to the right of and below it.
    shpParent_->setGeometry(picEditBack_->x() + 7, 10 + 7, w, h);
    utlTMShow_->setGeometry(0, 0, w, h);
}

void frmTVEdit::fillRow(QTreeWidgetItem* item, int16_t no, const QString& name, int16_t type, bool play,
                        int32_t id)
{
    item->setText(0, QString::number(no));
    item->setText(1, name);
    item->setText(2, GetTypeName(type));
    item->setText(3, play ? kPlayed : QString());
    // The row's tag keeps the database id, which ItemClick, DelRecord and MoveUpDown read back
    // with toInt.
    SetLVTag(item, QString::number(id));
}

int frmTVEdit::selectedRow() const
{
    return SelectedLVRow(lvRecord_);
}

int frmTVEdit::rowOfNo(int16_t no) const
{
    // Finds the row whose number column shows the given ty_no. Callers treat 0 as not found.
    return GetLVItemIndex(lvRecord_, QString::number(no), lvwText);
}

void frmTVEdit::SetMoveEnabled(int row)
{
    const int n = lvRecord_->topLevelItemCount();
    // Rows are 1-based. With 3 rows, row 1 enables only Down, row 3 only Up, and row 2 both.
    cmdMenu_[6]->setEnabled(row > 1 && row <= n);
    cmdMenu_[7]->setEnabled(row >= 1 && row < n);
}

void frmTVEdit::SetEditEnabled(bool on)
{
    try {
        // While editing, only Save and Cancel act, and full-screen editing is offered only for a
        // text page.
        if (on) {
            for (int i : {3, 4, 5, 6, 7})
                cmdMenu_[i]->setEnabled(false);
            cmdMenu_[1]->setEnabled(true);
            cmdMenu_[2]->setEnabled(true);
            cmdView_[1]->setEnabled(true);
            cmdView_[1]->setVisible(cboShowType_->currentIndex() == tvText);
            cmdView_[2]->hide();
        } else {
            // While browsing, the buttons depend on whether a row is selected. Save, Cancel and
            // the full-screen edit button are always off.
            const int row = selectedRow();
            if (row > 0) {
                SetMoveEnabled(row);
                cmdMenu_[3]->setEnabled(true);
                cmdMenu_[4]->setEnabled(true);
                // Items of kinds this window cannot make are shown and
                // reordered, but not edited.
                const int16_t type = GetTypeNo(LVRow(lvRecord_, row)->text(2));
                cmdMenu_[5]->setEnabled(type == tvText || type == tvPicture);
                cmdView_[1]->setEnabled(true);
                cmdView_[2]->setVisible(true);
            } else {
                // With nothing selected, Add is the only action left.
                for (int i : {4, 5, 6, 7})
                    cmdMenu_[i]->setEnabled(false);
                cmdMenu_[3]->setEnabled(true);
                cmdView_[1]->setEnabled(false);
                cmdView_[2]->hide();
            }
            cmdMenu_[1]->setEnabled(false);
            cmdMenu_[2]->setEnabled(false);
            cmdView_[1]->hide();
        }
        txtName_->setEnabled(on);
        cboShowType_->setEnabled(on);
        chkPlay_->setEnabled(on);
        cmdView_[0]->setEnabled(on);
        // Operators at level 1 or below keep only the Return button, whatever the mode.
        if (gOperatorLevel <= 1) {
            for (int i = 1; i < 8; ++i)
                cmdMenu_[i]->setEnabled(false);
        }
    } catch (...) {
        Err("SetEditEnabled");
    }
}

void frmTVEdit::EditRecord(int16_t mode)
{
    try {
        // The new row goes at the end, numbered one past the count. For example, with 4 items it
        // becomes row 5, and curRow_ points at it.
        if (mode == emNew) {
            const int n = lvRecord_->topLevelItemCount();
            auto* it = new QTreeWidgetItem(lvRecord_);
            it->setText(0, QString::number(n + 1));
            SelectLVItem(lvRecord_, n + 1);
            curRow_ = n + 1;
            SetEditEnabled(true);
            txtName_->selectAll();
            txtName_->setFocus();
            eEditMode_ = emNew;
        } else if (mode == emModify) {
            SetEditEnabled(true);
            txtName_->selectAll();
            txtName_->setFocus();
            eEditMode_ = emModify;
        } else if (mode == emBrowse) {
            SetEditEnabled(false);
            eEditMode_ = emBrowse;
        }
    } catch (...) {
        Err("EditRecord");
    }
}

void frmTVEdit::ItemClick(int row)
{
    try {
        // Out-of-range rows and clicks on the row already shown do nothing.
        if (row < 1 || row > lvRecord_->topLevelItemCount() || row == curRow_)
            return;
        if (eEditMode_ == emNew) {
            const int last = lvRecord_->topLevelItemCount();
            // The new row is the last one, and it is selected so the user sees which item the save
            // question is about.
            SelectLVItem(lvRecord_, last);
            const int r = SaveItem(true);
            // 0 means cancel or a failed save: the new row stays being edited.
            if (r == 0)
                return;
            if (r == 2) {
                // On 2 (discarded), the unsaved row is dropped and the previously shown item,
                // found by its number in gtFVTY, is reselected.
                delete lvRecord_->takeTopLevelItem(last - 1);
                eEditMode_ = emBrowse;
                curRow_ = 0;
                const int back = rowOfNo(gtFVTY.ty_no);
                if (back == 0) {
                    SetEditEnabled(false);
                    return;
                }
                SelectLVItem(lvRecord_, back);
                curRow_ = back;
                // The clicked row was the dropped new row, so there is nothing more to load.
                if (row > lvRecord_->topLevelItemCount())
                    return;
            }
        } else if (eEditMode_ == emModify) {
            // The modified item is found again by its number and selected before asking, so a
            // refusal leaves its row selected.
            const int back = rowOfNo(gtFVTY.ty_no);
            if (back == 0)
                return;
            SelectLVItem(lvRecord_, back);
            if (SaveItem(true) == 0)
                return;
        }
        if (row == curRow_ && eEditMode_ == emBrowse) {
            // Back on the row shown before: nothing more to load.
            EditRecord(emBrowse);
            return;
        }
        SelectLVItem(lvRecord_, row);
        curRow_ = row;
        QTreeWidgetItem* it = LVRow(lvRecord_, row);
        // The list columns fill gtFVTY first. Path, colour, text and effect come from the
        // database.
        gtFVTY.ty_id = LVTag(it).toInt();
        gtFVTY.ty_no = int16_t(it->text(0).toInt());
        gtFVTY.ty_name = it->text(1);
        gtFVTY.ty_Type = GetTypeNo(it->text(2));
        gtFVTY.ty_play = it->text(3) == kPlayed;

        bool failed = false;
        const std::optional<TYType> stored = LoadTYItem(gtFVTY.ty_id, &failed);
        if (!stored) {
            // On a read failure, nothing more is shown here.
            if (!failed)
                MsgBox(QStringLiteral("该记录不存在或已被删除！"), vbInformation, QStringLiteral("提示"));
            return;
        }
        bool refused = false;
        // A text item's path holds its page size and background picture, not a file, so it is kept
        // as stored. Other paths go through UsableShowPath, which can refuse them.
        if (stored->ty_path.isEmpty())
            curFile_.clear();
        else if (stored->ty_Type != tvText)
            curFile_ = UsableShowPath(stored->ty_path, &refused);
        else
            curFile_ = stored->ty_path;
        gtFVTY.ty_path = curFile_;
        gtFVTY.ty_bcolor = stored->ty_bcolor;
        gtFVTY.ty_txt = stored->ty_txt;
        gtFVTY.ty_effect = stored->ty_effect;

        txtName_->setText(gtFVTY.ty_name);
        const bool editable = gtFVTY.ty_Type == tvText || gtFVTY.ty_Type == tvPicture;
        // Kinds other than text and picture leave the combo box empty (index -1), and
        // cboShowType_Click then only clears the page.
        cboShowType_->setCurrentIndex(editable ? gtFVTY.ty_Type : -1);
        cboShowType_Click();
        chkPlay_->setChecked(gtFVTY.ty_play);
        if (gtFVTY.ty_Type != tvText) {
            if (refused) {
                // A stored name that leads out of the projection folder is never opened.
                curFile_ = stored->ty_path;
                utlTMShow_->setPath(QString());
                utlTMShow_->setShowType(99);
                utlTMShow_->Refresh();
                fraEdit_->setTitle(QStringLiteral("找不到路径：") + stored->ty_path);
            } else {
                LoadItemFile(curFile_);
            }
        } else {
            // Show type 2 is the text page, and 99 a file (see LoadItemFile).
            utlTMShow_->setShowType(2);
            utlTMShow_->setRtfBackColor(gtFVTY.ty_bcolor);
            LetTextPath(gtFVTY.ty_path);
            utlTMShow_->setRtfText(gtFVTY.ty_txt);
            // The page is read back after setRtfText. SaveItem compares against this read-back
            // copy to tell that an untouched page has not changed.
            loadedRtf_ = utlTMShow_->rtfText();
            utlTMShow_->setTextRTF(loadedRtf_);
            utlTMShow_->setPreviewRtf(true);
            fraEdit_->setTitle(QString());
        }
        EditRecord(emBrowse);
    } catch (...) {
        Err("lvRecord_ItemClick");
    }
}

void frmTVEdit::cboShowType_Click()
{
    const int i = cboShowType_->currentIndex();
    // The page is cleared on every kind change. Picture items never get the full-screen edit
    // button, and text items get it only while editing.
    utlTMShow_->Clear();
    if (i < 0)
        return;
    if (i == tvPicture) {
        cmdView_[1]->hide();
    } else {
        utlTMShow_->setShowType(2);
        if (eEditMode_ != emBrowse)
            cmdView_[1]->show();
    }
}

void frmTVEdit::LetTextPath(const QString& path)
{
    const TextPagePath p = SplitTextPagePath(path);
    // Page size is applied only when the stored path carried it. The background picture is always
    // set, even when empty.
    if (p.hasSize) {
        utlTMShow_->setSrcWidth(p.width);
        utlTMShow_->setSrcHeight(p.height);
    }
    utlTMShow_->setRtfBackFile(p.back);
}

void frmTVEdit::LoadItemFile(const QString& path)
{
    // Shows the file while a wait cursor is up. Any exception is dropped so the cursor is always
    // restored.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        const bool text = cboShowType_->currentIndex() == tvText;
        utlTMShow_->setShowType(99);
        if (ExistFile(path)) {
            utlTMShow_->setPath(path);
            fraEdit_->setTitle(path);
            // For a text item, the text preview is off while Refresh draws the file and is turned
            // back on afterwards.
            if (text)
                utlTMShow_->setPreviewRtf(false);
        } else {
            utlTMShow_->setPath(QString());
            fraEdit_->setTitle(QStringLiteral("找不到路径：") + path);
            if (text)
                utlTMShow_->setShowType(2);
        }
        utlTMShow_->Refresh();
        if (text)
            utlTMShow_->setPreviewRtf(true);
        // Recorded even when the file is missing, so a save keeps the chosen name.
        curFile_ = path;
    } catch (...) {
    }
    QApplication::restoreOverrideCursor();
}

int frmTVEdit::SaveItem(bool ask)
{
    try {
        // Returns 0 to stay (cancel, empty name, failure), 2 when there is nothing to save or the
        // user declines, and 1 after a save. In browse mode there is nothing to save.
        if (eEditMode_ == emBrowse)
            return 2;
        // Only a new item is asked about at this point. A modified item is asked about after
        // comparing it with the stored copy.
        if (eEditMode_ == emNew && ask) {
            const int a = MsgBox(QStringLiteral("是否保存新增投影资料?"), vbYesNoCancel, QStringLiteral("提示"));
            if (a == vbCancel)
                return 0;
            if (a == vbNo)
                return 2;
        }
        // A name of only spaces counts as empty.
        if (txtName_->text().trimmed().isEmpty()) {
            MsgBox(QStringLiteral("请输入资料名称!"), vbInformation, QStringLiteral("提示"));
            txtName_->setFocus();
            return 0;
        }
        TYType item = gtFVTY;
        item.ty_name = txtName_->text();
        item.ty_Type = int16_t(cboShowType_->currentIndex());
        // An item of a kind outside the combo box cannot be saved from here.
        if (item.ty_Type < 0)
            return 0;
        item.ty_play = chkPlay_->isChecked();
        if (item.ty_Type == tvText) {
            item.ty_txt = utlTMShow_->rtfText();
            item.ty_bcolor = utlTMShow_->rtfBackColor();
            int32_t w = 0, h = 0;
            GetScreenSize(w, h);
            // A text page's path records the current screen size together with its background
            // file.
            item.ty_path = BuildTextPagePath(w, h, utlTMShow_->RtfBackFile());
        } else {
            item.ty_txt.clear();
            item.ty_bcolor = 0;
            item.ty_path = curFile_;
        }
        bool addNew = eEditMode_ == emNew;
        // The new row is already in the list, so the count is its number. For example, 4 items
        // plus the new one gives ty_no 5.
        if (addNew)
            item.ty_no = int16_t(lvRecord_->topLevelItemCount());
        if (!addNew) {
            bool failed = false;
            const std::optional<TYType> stored = LoadTYItem(item.ty_id, &failed);
            if (failed)
                return 0;
            if (stored) {
                // Stored non-text paths are in the form StoreShowPath gives, so the current path
                // is converted before comparing.
                const QString storedPath = item.ty_Type == tvText ? item.ty_path : StoreShowPath(item.ty_path);
                const bool same = stored->ty_name == item.ty_name && stored->ty_Type == item.ty_Type &&
                                  stored->ty_play == item.ty_play && stored->ty_path == storedPath &&
                                  stored->ty_bcolor == item.ty_bcolor &&
                                  (stored->ty_txt == item.ty_txt ||
                                   (item.ty_txt == loadedRtf_ && stored->ty_txt == gtFVTY.ty_txt));
                // With ask false (the Save button), an unchanged item is still written.
                if (same && ask)
                    return 2;
                if (ask) {
                    const int a =
                        MsgBox(QStringLiteral("是否保存投影资料修改?"), vbYesNoCancel, QStringLiteral("提示:"));
                    if (a == vbCancel)
                        return 0;
                    if (a == vbNo)
                        return 2;
                }
            } else {
                // The item was deleted from the database meanwhile, so it is inserted again as
                // new.
                addNew = true;
            }
        }
        if (!SaveTYItem(item, addNew))
            return 0;
        gtFVTY = item;
        // A new item is in the last row. A modified one is found by its number.
        const int row = eEditMode_ == emNew ? lvRecord_->topLevelItemCount() : rowOfNo(gtFVTY.ty_no);
        QTreeWidgetItem* it = LVRow(lvRecord_, row);
        if (!it)
            return 0;
        fillRow(it, gtFVTY.ty_no, gtFVTY.ty_name, gtFVTY.ty_Type, gtFVTY.ty_play, gtFVTY.ty_id);
        EditRecord(emBrowse);
        // Playback on the preview is stopped once the item is back in browse mode.
        utlTMShow_->StopPlay();
        lvRecord_->setFocus();
        return 1;
    } catch (...) {
        Err("SaveItem");
        return 0;
    }
}

void frmTVEdit::DelRecord()
{
    try {
        const int row = selectedRow();
        if (row == 0)
            return;
        if (MsgBox(QStringLiteral("确定要删除吗?"), vbQuestion | vbYesNo, QStringLiteral("提示")) != vbYes)
            return;
        QTreeWidgetItem* it = LVRow(lvRecord_, row);
        // The database delete gets the row as the item's number. The list changes only if it
        // succeeds.
        if (!DeleteTYItem(LVTag(it).toInt(), int16_t(row)))
            return;
        DelAndMoveLVItem(lvRecord_, false);
        const int place = selectedRow();
        // The rows from the new selection onward are renumbered so the numbers stay 1..n.
        if (place > 0)
            ReSortLVItemNo(lvRecord_, place, 0);
        if (lvRecord_->topLevelItemCount() == 0) {
            curRow_ = 0;
            SetEditEnabled(false);
        } else {
            // Reset so the row that took the deleted one's place loads. For example, after
            // deleting row 3 of 5, the new row 3 would otherwise be skipped as the current row.
            curRow_ = 0;
            ItemClick(selectedRow());
        }
        lvRecord_->setFocus();
    } catch (...) {
        Err("DelRecord");
    }
}

void frmTVEdit::MoveUpDown(bool up)
{
    try {
        // The list move calls back with the two rows' tag ids to swap them in the database, and
        // returns 0 when nothing moved.
        const int other = MoveLVRow(lvRecord_, up, [](const QString& a, const QString& b) {
            return SwapTYItems(a.toInt(), b.toInt());
        });
        if (other == 0)
            return;
        SetMoveEnabled(other);
        // The shown item now has the row number returned, so its number and curRow_ follow it.
        gtFVTY.ty_no = int16_t(other);
        curRow_ = other;
    } catch (...) {
        Err("MoveUpDown");
    }
}

void frmTVEdit::cmdMenu_Click(int index)
{
    try {
        switch (index) {
        case 0:
            // Closing goes through closeEvent, which offers to save first.
            close();
            break;
        case 1:
            // The Save button saves without the confirmation questions.
            SaveItem(false);
            break;
        case 2:
            if (eEditMode_ == emNew) {
                // Cancelling a new item drops its row and returns to the item shown before it, if
                // that is still in the list.
                delete lvRecord_->takeTopLevelItem(lvRecord_->topLevelItemCount() - 1);
                EditRecord(emBrowse);
                curRow_ = 0;
                const int back = rowOfNo(gtFVTY.ty_no);
                if (back > 0)
                    ItemClick(back);
                else
                    SetEditEnabled(false);
            } else if (eEditMode_ == emModify) {
                // Cancelling a modification reloads the selected row, and the reset curRow_ keeps
                // ItemClick from skipping it.
                curRow_ = 0;
                EditRecord(emBrowse);
                ItemClick(selectedRow());
            }
            break;
        case 3:
            EditRecord(emNew);
            break;
        case 4:
            DelRecord();
            break;
        case 5:
            EditRecord(emModify);
            break;
        case 6:
            MoveUpDown(true);
            break;
        case 7:
            MoveUpDown(false);
            break;
        default:
            break;
        }
    } catch (...) {
        Err("cmdMenu_Click");
    }
}

void frmTVEdit::cmdView_Click(int index)
{
    try {
        if (index == 0) {
            // The file dialog offers RTF files for text items and images otherwise. Only a file
            // that exists is loaded.
            const bool text = cboShowType_->currentIndex() == tvText;
            const QString file = text ? frmShowCdlg::ShowOpen(QStringLiteral("Rtf(富文本)文件 (*.rtf)|*.rtf"),
                                                              gSysPath.ShowFile, QStringLiteral("加载Rtf"))
                                      : frmShowCdlg::ShowOpen(
                                            QStringLiteral("图像文件 (*.jpg;*.bmp;*.gif)|*.jpg;*.bmp;*.gif"),
                                            gSysPath.ShowFile, QStringLiteral("加载图片"));
            if (!file.isEmpty() && ExistFile(file))
                LoadItemFile(file);
            return;
        }
        const bool edit = index == 1;
        frmTVEditShow* show = frmTVEditShow::instance();
        if (cboShowType_->currentIndex() == tvText) {
            show->ShowRtf(utlTMShow_->rtfText(), utlTMShow_->rtfBackColor(), utlTMShow_->RtfBackFile(), edit);
            // A new first item has no earlier page to copy, so the empty page gets the default
            // 48-point white text.
            if (eEditMode_ == emNew && lvRecord_->topLevelItemCount() == 1)
                show->InitRtf();
            show->SetRtfFocus();
        } else {
            // Pictures open in the full-screen window whichever button was pressed.
            show->ShowPic(curFile_, true);
        }
        // This window stays hidden until frmTVEditShow closes and shows it again.
        hide();
    } catch (...) {
        Err("cmdView_Click");
    }
}

void frmTVEdit::ShowRtf(const QString& sTxtRtf, int32_t lBacKColor, const QString& sBackPic)
{
    try {
        hide();
        // The page's source size is this window's size in twips.
        utlTMShow_->setSrcHeight(PxToTwips(height()));
        utlTMShow_->setSrcWidth(PxToTwips(width()));
        utlTMShow_->setRtfBackColor(lBacKColor);
        utlTMShow_->setRtfText(sTxtRtf);
        utlTMShow_->setRtfBackFile(sBackPic);
        utlTMShow_->setPreviewRtf(true);
        show();
    } catch (...) {
        Err("ShowRtf");
    }
}

void frmTVEdit::keyPressEvent(QKeyEvent* e)
{
    // Escape is handled by EscapeCloses with the menu buttons. Other keys take the default path.
    if (!EscapeCloses(this, e, cmdMenu_))
        QWidget::keyPressEvent(e);
}

void frmTVEdit::closeEvent(QCloseEvent* e)
{
    try {
        // closing_ makes the save, the hand-back and the clean-up run only once, even if more
        // close events come.
        if (!closing_) {
            // If SaveItem returns 0, the window stays open with the item still being edited.
            if (SaveItem(true) == 0) {
                e->ignore();
                return;
            }
            closing_ = true;
            utlTMShow_->Clear();
            // The selected row is kept in giCurTVNo so the next opening preselects it.
            giCurTVNo = int16_t(selectedRow());
            // Opened from the operator console, the console's LoadTV is told to reload the item it
            // gave, if set. Otherwise the main form is switched back.
            if (eRunfrm_ == FormNo::Control) {
                if (gControlForProjection.LoadTV)
                    gControlForProjection.LoadTV(iShowItem_, true);
            } else {
                SwitchForm(FormNo::Main);
            }
            if (frmTVEditShow::exists())
                frmTVEditShow::instance()->deleteLater();
        }
    } catch (...) {
        Err("Form_Unload");
    }
    QWidget::closeEvent(e);
}

} // namespace vt
