/*
 * Maintains the operator accounts of table T_YF: the list on the left shows each account's name,
 * level and state, and the frame on the right edits one of them. mode_ holds the frame's state (0
 * browse, 1 adding, 2 modifying), while shownRow_ and shown_ name the row loaded into it. Leaving
 * a row, cancelling and closing all pass through SaveOperator: 0 keeps the operator where he is, 1
 * reports a write, and 2 lets him go on without one. Passwords are kept only as hashes, so the
 * boxes hold a mask until typed into, tracked by pwdTyped_. Level 3 may change any account except
 * deleting or disabling his own, while any other level may only change his own password.
 */
#include "shell/frmOperator.h"

#include "core/FormSwitch.h"
#include "core/MsgBox.h"
#include "core/Password.h"
#include "core/mdlGeneralSub.h"
#include "core/widgets/LimitFieldInput.h"
#include "core/widgets/ModalScreen.h"
#include "core/widgets/mdlCommonCtl6.h"
#include "core/widgets/mdlForm.h"
#include "core/widgets/mdlGeneralCtl.h"
#include "data/mdlSysDB.h"
#include "shell/DialogParts.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <cmath>
#include <stdexcept>

namespace vt {

namespace {

const QString kHint = QStringLiteral("提示");
// What the password boxes hold while no password is being typed.
const QString kMask = QStringLiteral("**********");
// The name shown in the row added for a new operator, until that row is saved or dropped.
const QString kPlaceholder = QStringLiteral("*");

QLabel* label(QWidget* parent, const QString& name, const QString& text, QRect r)
{
    return Placed(new QLabel(text, parent), name, r);
}

} // namespace

// One window at a time: the QPointer reads null after the close deletes the window, and the next
// call builds and reloads a new one.
frmOperator* frmOperator::instance()
{
    if (!self_) {
        self_ = new frmOperator();
        FormLoaded(self_);
        self_->Form_Load();
    }
    return self_;
}

void frmOperator::ShowDialog(QWidget* caller) { ShowModal(instance(), caller); }

frmOperator::frmOperator()
    : QWidget(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("frmOperator"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("操作员设置"));
    setFont(QFont(QStringLiteral("宋体"), 9));
    setFixedSize(580, 330);

    lvRecord_ = new QTreeWidget(this);
    lvRecord_->setObjectName(QStringLiteral("lvRecord"));
    lvRecord_->setGeometry(10, 10, 318, 270);
    // Lets eventFilter see the list's navigation keys before the list moves its current row.
    lvRecord_->installEventFilter(this);

    fraEdit_ = new QGroupBox(this);
    fraEdit_->setObjectName(QStringLiteral("fraEdit"));
    fraEdit_->setGeometry(338, 4, 232, 276);

    labTitle_[1] = label(fraEdit_, QStringLiteral("labTitle_1"), QStringLiteral("用户名:"), {10, 28, 70, 22});
    txtName_ = new QLineEdit(fraEdit_);
    txtName_->setObjectName(QStringLiteral("txtName"));
    txtName_->setGeometry(82, 26, 138, 24);
    labTitle_[0] =
        label(fraEdit_, QStringLiteral("labTitle_0"), QStringLiteral("操作权限:"), {10, 64, 70, 22});
    cboJurisdiction_ = new QComboBox(fraEdit_);
    cboJurisdiction_->setObjectName(QStringLiteral("cboJurisdiction"));
    cboJurisdiction_->setGeometry(82, 62, 138, 24);
    labTitle_[2] =
        label(fraEdit_, QStringLiteral("labTitle_2"), QStringLiteral("密  码:"), {10, 100, 70, 22});
    labTitle_[3] =
        label(fraEdit_, QStringLiteral("labTitle_3"), QStringLiteral("密码确认:"), {10, 136, 70, 22});
    for (int i = 0; i < 2; ++i) {
        txtPassword_[i] = new QLineEdit(fraEdit_);
        txtPassword_[i]->setObjectName(QStringLiteral("txtPassword_%1").arg(i));
        txtPassword_[i]->setGeometry(82, 98 + 36 * i, 138, 24);
        txtPassword_[i]->setEchoMode(QLineEdit::Password);
        // 42 is the code point of '*', so typed characters look like the mask.
        txtPassword_[i]->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
        // textEdited fires only for what the operator types, and it drives the mask handling.
        // textChanged also fires for setText, and it only limits the length.
        connect(txtPassword_[i], &QLineEdit::textEdited, this, [this, i] { txtPassword_Edited(i); });
        connect(txtPassword_[i], &QLineEdit::textChanged, this, [this, i] { txtPassword_Change(i); });
    }
    labTitle_[5] =
        label(fraEdit_, QStringLiteral("labTitle_5"), QStringLiteral("停  用:"), {10, 172, 70, 22});
    chkStopUse_ = new QCheckBox(QStringLiteral("启用"), fraEdit_);
    chkStopUse_->setObjectName(QStringLiteral("chkStopUse"));
    // Only the box shows; its own caption lies beyond its width.
    chkStopUse_->setGeometry(82, 172, 16, 22);
    slabInfo_ = new QLabel(fraEdit_);
    slabInfo_->setObjectName(QStringLiteral("slabInfo"));
    slabInfo_->setGeometry(10, 210, 212, 50);
    slabInfo_->setWordWrap(true);

    static const char* const captions[6] = {"添加", "修改", "删除", "保存", "取消", "返回"};
    for (int i = 0; i < 6; ++i) {
        cmdEdit_[i] = new QPushButton(QString::fromUtf8(captions[i]), this);
        cmdEdit_[i]->setObjectName(QStringLiteral("cmdEdit_%1").arg(i));
        cmdEdit_[i]->setAutoDefault(false);
        // The buttons sit 94 pixels apart from x 10, so the sixth starts at 480 and ends at 564,
        // inside the 580-pixel width.
        cmdEdit_[i]->setGeometry(10 + 94 * i, 290, 84, 28);
        connect(cmdEdit_[i], &QPushButton::clicked, this, [this, i] { cmdEdit_Click(i); });
    }

    // A mouse click loads its row directly.
    connect(lvRecord_, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* item) { lvRecord_ItemClick(item); });
    // A current-row change loads the row only when a navigation key has set keyMove_. Current-row
    // changes made from code therefore never re-enter lvRecord_ItemClick while a row is being
    // saved or loaded.
    connect(lvRecord_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (!keyMove_)
            return;
        keyMove_ = false;
        lvRecord_ItemClick(item);
    });
    // A double-click modifies only when the modify button is enabled and a row is visibly
    // selected.
    connect(lvRecord_, &QTreeWidget::itemDoubleClicked, this, [this] {
        if (cmdEdit_[1]->isEnabled() && selectedRow())
            cmdEdit_Click(1);
    });
    connect(txtName_, &QLineEdit::textChanged, this, [this] {
        try {
            // Any error from the length limit is dropped, so typing goes on.
            LimitFieldInput(txtName_, gsYfNameMaxLen, 1);
        } catch (...) {
        }
    });
    connect(cboJurisdiction_, &QComboBox::currentIndexChanged, this, [this] { cboJurisdiction_Click(); });
}

void frmOperator::Form_Load()
{
    RunTrapped(QStringLiteral("frmOperator_Form_Load"), [this] {
        WaitCursor wait;
        ResizeFrm(this, pmCentre);
        gCurFormIdx = FormNo::Operators;

        lvRecord_->clear();
        SetupListView(lvRecord_);
        lvRecord_->setHeaderHidden(false);
        lvRecord_->setColumnCount(3);
        lvRecord_->setHeaderLabels(
            {QStringLiteral("用户名"), QStringLiteral("权  限"), QStringLiteral("状  态")});
        // Widths derive from a third of the list's width. With the 318 pixels set in the
        // constructor, w is 106, giving columns of 106, 127 and 80 (79.5 rounds up): 313 in all.
        const int w = static_cast<int>(std::lround(lvRecord_->width() / 3.0));
        lvRecord_->setColumnWidth(0, w);
        lvRecord_->setColumnWidth(1, static_cast<int>(std::lround(1.2 * w)));
        lvRecord_->setColumnWidth(2, static_cast<int>(std::lround(0.75 * w)));

        // A failed connection leaves the list empty.
        if (OpenADOConnSys()) {
            gsSQLSys = QStringLiteral("Select * From T_YF Order By yf_name");
            if (OpenAdoRstSys(gsSQLSys)) {
                for (int r = 0; r < gAdoRstSys.count(); ++r) {
                    auto* item = new QTreeWidgetItem(lvRecord_);
                    item->setText(0, gAdoRstSys.text(r, QStringLiteral("yf_name")));
                    item->setText(1, GetOperatorLevelName(static_cast<int16_t>(
                                         gAdoRstSys.number(r, QStringLiteral("yf_level")))));
                    item->setText(2, GetOperatorStateName(static_cast<int16_t>(
                                         gAdoRstSys.number(r, QStringLiteral("yf_forbid")))));
                }
            }
            CloseAdoRstSys();
        }

        cboJurisdiction_->clear();
        // Levels 1 to 3 go to indexes 0 to 2, so throughout this code the level equals the index +
        // 1; the default index 2 is level 3.
        for (int16_t level = 1; level <= 3; ++level)
            cboJurisdiction_->addItem(GetOperatorLevelName(level));
        cboJurisdiction_->setCurrentIndex(2);

        // Browse mode with no row shown, so lvRecord_ItemClick below neither asks to save nor
        // skips the row as already shown.
        mode_ = 0;
        shownRow_ = 0;
        if (FindLVItem(lvRecord_, gOperatorName, lvwText, QVariant(), true)) {
            lvRecord_ItemClick(lvRecord_->currentItem());
        } else {
            // The built-in master account has no row: nothing is loaded.
            SetEditEnabled(false);
        }
    });
}

QTreeWidgetItem* frmOperator::selectedRow() const
{
    // A current row the operator cannot see as selected (the view sets one
    // when it takes the focus) does not count.
    QTreeWidgetItem* cur = LVHasSelItem(lvRecord_) ? lvRecord_->currentItem() : nullptr;
    return cur && cur->isSelected() ? cur : nullptr;
}

// A 1-based position; 0 for null, or for an item no longer in the list, since indexOfTopLevelItem
// then gives -1.
int frmOperator::rowIndex(const QTreeWidgetItem* item) const
{
    return item ? lvRecord_->indexOfTopLevelItem(const_cast<QTreeWidgetItem*>(item)) + 1 : 0;
}

bool frmOperator::isOwnName(const QString& name) const
{
    // Names are unique regardless of letter case, as the login finds them.
    return !name.isEmpty() && name.compare(gOperatorName, Qt::CaseInsensitive) == 0;
}

// Tests the row loaded into the frame, which during an edit can differ from the selected row.
bool frmOperator::isOwnRow() const { return isOwnName(shown_.name); }

void frmOperator::lvRecord_ItemClick(QTreeWidgetItem* item)
{
    const bool ok = RunTrapped(QStringLiteral("frmOperator_lvRecord_ItemClick"), [&] {
        // SaveOperator below shows message boxes, during which the window can be closed and
        // deleted; alive detects that before any member is used again.
        QPointer<frmOperator> alive(this);
        if (!item || lvRecord_->topLevelItemCount() == 0)
            return;
        // Clicking the row already loaded does nothing, which also prevents a reload in the middle
        // of an edit.
        if (rowIndex(item) == shownRow_)
            return;
        if (mode_ == 1) {
            // The placeholder row at the end is reselected so the question visibly concerns it.
            // Result 0 keeps the operator on it, 1 leaves it as the saved row, and 2 falls into
            // the branch below.
            SelectLVItem(lvRecord_, lvRecord_->topLevelItemCount());
            const int result = SaveOperator(true);
            if (!alive || result == 0)
                return;
            if (result == 2) {
                // Discarded: back to browsing, and on to the row clicked.
                delete lvRecord_->takeTopLevelItem(lvRecord_->topLevelItemCount() - 1);
                SetEditMode(0);
            }
        } else if (mode_ == 2) {
            // The edited row is reselected because saveEntries reads the old name from the
            // selection; if that row cannot be found, the click is dropped.
            if (!FindLVItem(lvRecord_, shown_.name, lvwText, QVariant(), true))
                return;
            if (SaveOperator(true) == 0 || !alive)
                return;
        }
        if (rowIndex(item) == 0)
            return; // the row went while the question was open
        SelectLVItem(lvRecord_, rowIndex(item));
        shownRow_ = rowIndex(item);
        // Name, level and state come from the list's columns; only the password hash is read from
        // the table.
        shown_.name = item->text(0);
        shown_.level = GetOperatorLevel(item->text(1));
        shown_.forbid = IsOperatorStopped(item->text(2)) ? 1 : 0;

        gsSQLSys = QStringLiteral("Select * From T_YF Where yf_name=?");
        if (!OpenAdoRstSys(gsSQLSys, {shown_.name})) {
            CloseAdoRstSys();
            return;
        }
        // The row was deleted elsewhere: shownRow_ and shown_ already name the clicked row, while
        // the boxes keep what they showed before.
        if (gAdoRstSys.isEmpty()) {
            CloseAdoRstSys();
            MsgBox(QStringLiteral("该记录不存在或已被删除！"), vbInformation, kHint);
            return;
        }
        shown_.pwdHash = gAdoRstSys.text(0, QStringLiteral("yf_pwd"));
        CloseAdoRstSys();
        txtName_->setText(shown_.name);
        cboJurisdiction_->setCurrentIndex(shown_.level - 1);
        chkStopUse_->setChecked(shown_.forbid == 1);
        SetEditMode(0);
    });
    // A trapped error may have left the recordset open.
    if (!ok)
        CloseAdoRstSys();
}

void frmOperator::SetEditMode(int mode)
{
    RunTrapped(QStringLiteral("frmOperator_SetEditMode"), [&] {
        switch (mode) {
        case 0:
            fraEdit_->setTitle(QStringLiteral("浏览用户"));
            SetEditEnabled(false);
            mode_ = 0;
            break;
        case 1: {
            fraEdit_->setTitle(QStringLiteral("新增用户"));
            // The placeholder row goes at the end and becomes the shown row, so a click on it is
            // ignored.
            auto* item = new QTreeWidgetItem(lvRecord_);
            item->setText(0, kPlaceholder);
            SelectLVItem(lvRecord_, lvRecord_->topLevelItemCount());
            shownRow_ = lvRecord_->topLevelItemCount();
            SetEditEnabled(true);
            // A new operator's password is whatever is typed (refused when empty).
            txtPassword_[0]->clear();
            txtPassword_[1]->clear();
            // This follows SetEditEnabled because its setMaskText filled the boxes and reset
            // pwdTyped_. clear fires only textChanged, so pwdTyped_ has to be set here by hand.
            pwdTyped_ = true;
            chkStopUse_->setChecked(false);
            txtName_->selectAll();
            txtName_->setFocus();
            mode_ = 1;
            break;
        }
        case 2:
            fraEdit_->setTitle(QStringLiteral("修改用户"));
            SetEditEnabled(true);
            // A non-administrator's name box is disabled, so the first password box takes the
            // selection.
            if (txtName_->isEnabled())
                SelectAllText(txtName_);
            else
                SelectAllText(txtPassword_[0]);
            mode_ = 2;
            break;
        default:
            break;
        }
    });
}

void frmOperator::SetEditEnabled(bool enabled)
{
    RunTrapped(QStringLiteral("frmOperator_SetEditEnabled"), [&] {
        const bool admin = gOperatorLevel == 3;
        const bool own = isOwnRow();
        if (enabled) {
            cmdEdit_[0]->setEnabled(false);
            cmdEdit_[1]->setEnabled(false);
            cmdEdit_[2]->setEnabled(false);
            cmdEdit_[3]->setEnabled(true);
            cmdEdit_[4]->setEnabled(true);
        } else {
            // In browse mode: add is for level 3 only; modify needs a selected row and either
            // level 3 or one's own row; delete needs a selected row, level 3, and a row other than
            // one's own. For example, a level 2 operator on his own row gets only modify.
            const bool selected = selectedRow() != nullptr;
            cmdEdit_[0]->setEnabled(admin);
            cmdEdit_[1]->setEnabled(selected && (admin || own));
            cmdEdit_[2]->setEnabled(selected && admin && !own);
            cmdEdit_[3]->setEnabled(false);
            cmdEdit_[4]->setEnabled(false);
        }
        cmdEdit_[5]->setEnabled(true);
        // While editing, name and level are open to level 3, the passwords to level 3 or on one's
        // own row, and the disabled flag to level 3 on other accounts only.
        txtName_->setEnabled(enabled && admin);
        cboJurisdiction_->setEnabled(enabled && admin);
        txtPassword_[0]->setEnabled(enabled && (admin || own));
        txtPassword_[1]->setEnabled(enabled && (admin || own));
        chkStopUse_->setEnabled(enabled && admin && !own);
        // The stored value is a hash: the boxes only ever show the mask until
        // a new password is typed.
        setMaskText();
    });
}

void frmOperator::setMaskText()
{
    // setText fires textChanged but not textEdited, so the mask never counts as typed. Two equal
    // masks also pass the confirmation check in saveEntries.
    txtPassword_[0]->setText(kMask);
    txtPassword_[1]->setText(kMask);
    pwdTyped_ = false;
}

void frmOperator::cmdEdit_Click(int index)
{
    RunTrapped(QStringLiteral("frmOperator_cmdEdit_Click"), [&] {
        switch (index) {
        case 0:
            SetEditMode(1);
            break;
        case 1:
            SetEditMode(2);
            break;
        case 2:
            DelOperator();
            break;
        case 3:
            SaveOperator(false);
            break;
        case 4:
            // Cancel while adding: the placeholder goes, and the row shown before it, still held
            // in shown_, is reloaded. Its index now differs from shownRow_, so the click is not
            // skipped.
            if (mode_ == 1) {
                delete lvRecord_->takeTopLevelItem(lvRecord_->topLevelItemCount() - 1);
                SetEditMode(0);
                if (FindLVItem(lvRecord_, shown_.name, lvwText, QVariant(), true))
                    lvRecord_ItemClick(lvRecord_->currentItem());
            } else if (mode_ == 2) {
                // Cancel while modifying: shownRow_ 0 forces the selected row to reload over the
                // edits. Browse mode is set first so that the reload does not ask to save.
                shownRow_ = 0;
                SetEditMode(0);
                lvRecord_ItemClick(selectedRow());
            }
            break;
        case 5:
            close();
            break;
        default:
            break;
        }
    });
}

int frmOperator::SaveOperator(bool ask)
{
    // 0 (stay) after an error.
    int result = 0;
    // False means an exception was trapped, including a failed hash, so the recordset is closed
    // and 0 is returned.
    if (!RunTrapped(QStringLiteral("frmOperator_SaveOperator"), [&] { result = saveEntries(ask); }))
        CloseAdoRstSys();
    return result;
}

int frmOperator::saveEntries(bool ask)
{
    // Returns 0 to stay in place, 1 after a row was written, and 2 when there is nothing to write
    // or the operator chose not to write it. Browse mode has nothing to write.
    if (mode_ == 0)
        return 2;
    const bool admin = gOperatorLevel == 3;
    // Only an administrator adds operators; anyone else changes no row but his own.
    if (mode_ == 1 && !admin)
        return 2;
    QString oldName;
    if (mode_ == 1 && ask) {
        const int answer = MsgBox(QStringLiteral("是否保存新增操作员?"), vbYesNoCancel, kHint);
        if (answer == vbCancel)
            return 0;
        if (answer == vbNo)
            return 2;
    } else if (mode_ == 2) {
        // The old name comes from the selected row. A non-administrator modifying another account
        // gets 2 without any write.
        if (QTreeWidgetItem* cur = selectedRow())
            oldName = cur->text(0);
        if (!admin && !isOwnName(oldName))
            return 2;
    }
    // Only the emptiness test uses the trimmed name; the name stored is the text as typed.
    QString trimmed = txtName_->text();
    while (trimmed.endsWith(QLatin1Char(' ')))
        trimmed.chop(1);
    if (trimmed.isEmpty()) {
        MsgBox(QStringLiteral("请输入用户名！"), vbInformation, kHint);
        SelectAllText(txtName_);
        return 0;
    }
    // Untouched boxes both hold the mask and pass. Typing into one empties the other, so the
    // confirmation has to be typed again.
    if (txtPassword_[0]->text() != txtPassword_[1]->text()) {
        MsgBox(QStringLiteral("密码确认不正确，请重新输入！"), vbInformation, kHint);
        SelectAllText(txtPassword_[1]);
        return 0;
    }
    // Every account has a password: a new one, or one typed anew.
    if ((mode_ == 1 || pwdTyped_) && txtPassword_[0]->text().isEmpty()) {
        MsgBox(QStringLiteral("密码不能为空，请输入密码！"), vbInformation, kHint);
        SelectAllText(txtPassword_[0]);
        return 0;
    }
    if (cboJurisdiction_->currentIndex() < 0) {
        MsgBox(QStringLiteral("请选择权限！"), vbInformation, kHint);
        cboJurisdiction_->setFocus();
        return 0;
    }
    const bool ownRow = isOwnRow();
    // The operator shown takes the entries only once they are written, so a
    // refused save leaves the row it came from as it was.
    Shown entry = shown_;
    entry.name = txtName_->text();
    entry.level = static_cast<int16_t>(cboJurisdiction_->currentIndex() + 1);
    entry.forbid = chkStopUse_->isChecked() ? 1 : 0;
    // Typed only: an untouched box still holds the mask, and the stored hash stays.
    const bool newPassword = pwdTyped_;
    const QString password = txtPassword_[0]->text();

    // Modify mode looks up both names at once. Renaming li to wang finds only li when wang is
    // free, and two rows when wang is taken.
    const QVariantList keys = mode_ == 1 ? QVariantList{entry.name} : QVariantList{oldName, entry.name};
    gsSQLSys = mode_ == 1 ? QStringLiteral("Select * From T_YF Where yf_name=?")
                          : QStringLiteral("Select * From T_YF Where yf_name in(?,?)");
    if (!OpenAdoRstSys(gsSQLSys, keys)) {
        CloseAdoRstSys();
        return 0;
    }
    const int found = gAdoRstSys.count();
    // In modify mode the one row found must be the old one: a row of
    // another name means the new name is taken (the old row is gone).
    const bool taken =
        mode_ == 1
            ? found > 0
            : found > 1 ||
                  (found == 1 &&
                   gAdoRstSys.text(0, QStringLiteral("yf_name")).compare(oldName, Qt::CaseInsensitive) != 0);
    if (taken) {
        CloseAdoRstSys();
        MsgBox(QStringLiteral("该用户名已存在,请重新输入"), vbInformation, kHint);
        SelectAllText(txtName_);
        return 0;
    }
    // In modify mode, found 0 means the old row is gone and the new name is free; for an
    // administrator this becomes an insert.
    const bool update = mode_ == 2 && found == 1;
    QString storedName;
    QString storedHash;
    int16_t storedLevel = 0;
    int16_t storedForbid = 0;
    if (update) {
        storedName = gAdoRstSys.text(0, QStringLiteral("yf_name"));
        storedHash = gAdoRstSys.text(0, QStringLiteral("yf_pwd"));
        storedLevel = static_cast<int16_t>(gAdoRstSys.number(0, QStringLiteral("yf_level")));
        storedForbid = static_cast<int16_t>(gAdoRstSys.number(0, QStringLiteral("yf_forbid")));
    }
    CloseAdoRstSys();
    if (update && !admin) {
        // Whatever the boxes hold, only the password of the own row changes.
        entry.name = storedName;
        entry.level = storedLevel;
        entry.forbid = storedForbid;
    } else if (update && ownRow) {
        // An administrator cannot disable his own account.
        entry.forbid = storedForbid;
    }
    if (mode_ == 2 && !update && !admin) {
        // The own row is gone; only an administrator adds rows.
        MsgBox(QStringLiteral("该记录不存在或已被删除！"), vbInformation, kHint);
        return 0;
    }

    if (mode_ == 2 && ask) {
        // Nothing differs when every field matches the stored row and any typed password verifies
        // against the stored hash. The method then returns 2 without asking.
        const bool differs = !update || storedName != entry.name || storedLevel != entry.level ||
                             storedForbid != entry.forbid ||
                             (newPassword && !VerifyPassword(password, storedHash));
        if (!differs)
            return 2;
        const int answer =
            MsgBox(QStringLiteral("是否保存用户修改?"), vbYesNoCancel, QStringLiteral("提示:"));
        if (answer == vbCancel)
            return 0;
        if (answer == vbNo)
            return 2;
    }

    // Whoever changes his own password proves he knows the current one first.
    if (update && ownRow && newPassword && !VerifyPassword(password, storedHash)) {
        bool ok = false;
        const QString current =
            InputPassword(QStringLiteral("请输入当前密码："), QStringLiteral("修改密码"), &ok);
        if (!ok)
            return 0;
        if (!VerifyPassword(current, storedHash)) {
            MsgBox(QStringLiteral("当前密码不正确，密码未修改。"), vbExclamation, kHint);
            return 0;
        }
    }

    QString hash = storedHash;
    // A hash is made for a typed password or for any insert; otherwise the stored hash is written
    // back unchanged.
    if (newPassword || !update) {
        hash = HashPassword(password);
        if (hash.isEmpty())
            throw std::runtime_error("密码无法加密保存");
    }
    int32_t written;
    // The update matches the name as stored, whatever letter case the boxes use.
    if (update) {
        written = AdoConnExecuteSys(QStringLiteral("Update T_YF Set yf_name=?, yf_pwd=?, yf_level=?, "
                                                   "yf_forbid=? Where yf_name=?"),
                                    {entry.name, hash, entry.level, entry.forbid, storedName});
    } else {
        written = AdoConnExecuteSys(QStringLiteral("Insert Into T_YF (yf_name,yf_pwd,yf_level,yf_forbid) "
                                                   "Values (?,?,?,?)"),
                                    {entry.name, hash, entry.level, entry.forbid});
    }
    // When no row was written, the operator stays in the frame and shown_ still holds the former
    // row.
    if (written < 1)
        return 0;
    entry.pwdHash = hash;
    shown_ = entry;

    QTreeWidgetItem* row = nullptr;
    // Mode 1 turns the placeholder row into the new account's row; mode 2 finds the edited row by
    // its old name.
    if (mode_ == 1) {
        row = lvRecord_->topLevelItem(lvRecord_->topLevelItemCount() - 1);
        if (row)
            lvRecord_->scrollToItem(row);
    } else if (FindLVItem(lvRecord_, oldName, lvwText, QVariant(), true)) {
        row = lvRecord_->currentItem();
    }
    if (row) {
        row->setText(0, entry.name);
        row->setText(1, GetOperatorLevelName(entry.level));
        row->setText(2, GetOperatorStateName(entry.forbid));
    }
    SetEditMode(0);
    lvRecord_->setFocus();
    return 1;
}

void frmOperator::DelOperator()
{
    RunTrapped(QStringLiteral("frmOperator_DelOperator"), [&] {
        QTreeWidgetItem* row = selectedRow();
        if (!row)
            return;
        const QString name = row->text(0);
        // Only an administrator deletes, and never his own account.
        if (gOperatorLevel != 3 || isOwnName(name))
            return;
        if (MsgBox(QStringLiteral("确定要删除吗?"), vbYesNo | vbQuestion, kHint) != vbYes)
            return;
        // -1 is the failure this code checks for, and the list changes only after the delete
        // succeeds.
        if (AdoConnExecuteSys(QStringLiteral("Delete From T_YF Where yf_name =?"), {name}) == -1)
            return;
        DelAndMoveLVItem(lvRecord_, false);
        if (lvRecord_->topLevelItemCount() == 0) {
            SetEditEnabled(false);
        } else {
            // shownRow_ 0 forces the row selected after the deletion to load, even when it now has
            // the deleted row's index.
            shownRow_ = 0;
            lvRecord_ItemClick(selectedRow());
        }
        lvRecord_->setFocus();
    });
}

void frmOperator::txtPassword_Edited(int index)
{
    // Only the first edit over the mask is handled; while pwdTyped_ is set, typing goes through
    // unchanged.
    if (pwdTyped_)
        return;
    // The first keystroke replaces the mask: what was typed after it stays,
    // a deletion inside it leaves nothing, and the other box is emptied for
    // the confirmation.
    pwdTyped_ = true;
    QLineEdit* box = txtPassword_[index];
    const QString text = box->text();
    // For example: the mask with "a" typed at its end leaves "a"; deleting one asterisk leaves a
    // prefix of the mask, so the box empties; selecting the mask and typing "a" leaves "a" as it
    // is.
    if (text.startsWith(kMask))
        box->setText(text.mid(kMask.size()));
    else if (kMask.startsWith(text))
        box->clear();
    txtPassword_[1 - index]->clear();
}

void frmOperator::txtPassword_Change(int index)
{
    try {
        LimitFieldInput(txtPassword_[index], gsYfPwdMaxLen, 1);
        // Both boxes are kept in password echo, whichever one changed.
        for (QLineEdit* box : txtPassword_) {
            if (box->echoMode() != QLineEdit::Password)
                box->setEchoMode(QLineEdit::Password);
        }
    } catch (...) {
    }
}

void frmOperator::cboJurisdiction_Click()
{
    static const char* const infos[3] = {"权  限:会议控制", "权  限:座席设置,系统维护",
                                         "权  限:系统管理,用户管理"};
    try {
        slabInfo_->hide();
        const int i = cboJurisdiction_->currentIndex();
        // An index outside 0..2, such as -1 after the list is cleared, leaves the former text in
        // place.
        if (i >= 0 && i < 3)
            slabInfo_->setText(QString::fromUtf8(infos[i]));
        slabInfo_->show();
    } catch (...) {
    }
}

void frmOperator::closeEvent(QCloseEvent* e)
{
    // Any pending edit is saved or dropped first, and 0 keeps the window open. closing_ lets a
    // second close skip the question.
    if (!closing_ && SaveOperator(true) == 0) {
        e->ignore();
        return;
    }
    closing_ = true;
    e->accept();
    // An accepted close also closes the system database connection.
    CloseADOConnSys();
}

void frmOperator::keyPressEvent(QKeyEvent* e)
{
    // Esc leaves the screen from any control, as "返回" does.
    if (e->key() == Qt::Key_Escape) {
        cmdEdit_Click(5);
        return;
    }
    QWidget::keyPressEvent(e);
}

bool frmOperator::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == lvRecord_) {
        if (e->type() == QEvent::KeyPress) {
            switch (static_cast<QKeyEvent*>(e)->key()) {
            case Qt::Key_Up:
            case Qt::Key_Down:
            case Qt::Key_PageUp:
            case Qt::Key_PageDown:
            case Qt::Key_Home:
            case Qt::Key_End:
                // Navigation keys mark the next current-row change as the operator's own.
                // Releasing any key clears the mark, and the event is never consumed.
                keyMove_ = true;
                break;
            default:
                break;
            }
        } else if (e->type() == QEvent::KeyRelease) {
            keyMove_ = false;
        }
    }
    return QWidget::eventFilter(watched, e);
}

} // namespace vt
