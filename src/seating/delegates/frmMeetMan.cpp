/*
 * Edits the delegate records of table T_RY: a list on the left, meeting and personal fields on the
 * right, command buttons below. Clicking a row reads that record into the shared gtFVRY and into
 * the fields. The buttons switch between browse, new and modify modes through SetEditMode. Leaving
 * a new or modified record first calls SaveDBInfo(true), and a 0 result keeps the window where it
 * is. While mbMeetVoted is set, adding, deleting, modifying, importing and seat generation are
 * refused. Closing also saves, then calls LoadVoteMan and switches to the main form.
 */
#include "seating/delegates/frmMeetMan.h"

#include "core/FormSwitch.h"
#include "core/GeneralHelpers.h"
#include "core/MsgBox.h"
#include "core/SysPar.h"
#include "core/mdlFile.h"
#include "core/mdlGeneralSub.h"
#include "core/office/mdlMSExcel.h"
#include "core/widgets/LimitFieldInput.h"
#include "core/widgets/SwitchForm.h"
#include "core/widgets/frmShowCdlg.h"
#include "core/widgets/mdlCommonCtl6.h"
#include "core/widgets/mdlDialog.h"
#include "core/widgets/mdlForm.h"
#include "core/widgets/mdlGeneralCtl.h"
#include "data/mdlDb.h"
#include "data/mdlDbPrivate.h"
#include "data/mdlFlowEdit.h"
#include "data/mdlFlowPar.h"
#include "data/mdlMeetMap.h"
#include "data/mdlSysDB.h"
#include "seating/delegates/frmSeatHave.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>
#include <stdexcept>

namespace vt
{

namespace
{
const QString kTitle = QStringLiteral("提示");

// Truncates LeadingNumber's value to int16_t; a value outside -32768..32767 becomes 0 rather than
// wrapping, so a leading 40000 gives 0.
int16_t Lead16Safe(const QString& text)
{
    const double v = LeadingNumber(text);
    return v > 32767 || v < -32768 ? 0 : static_cast<int16_t>(v);
}

// On each change the box's text is cut again to FieldMaxLen of the named field; the limit is
// looked up on every edit, not once.
void PlaceLimit(QLineEdit* box, const char* field)
{
    QObject::connect(box, &QLineEdit::textChanged, box,
                     [box, field] { LimitFieldInput(box, FieldMaxLen(QString::fromLatin1(field)), 1); });
}

void PlaceLimit(QComboBox* box, const char* field)
{
    QObject::connect(box, &QComboBox::editTextChanged, box,
                     [box, field] { LimitFieldInput(box, FieldMaxLen(QString::fromLatin1(field)), 1); });
}

} // namespace

// Creates the single window on first use, then registers it with FormLoaded and loads its data.
// WA_DeleteOnClose deletes the window on close, so the QPointer then reads null and the next call
// builds a fresh one.
frmMeetMan* frmMeetMan::instance()
{
    if (!self_) {
        self_ = new frmMeetMan();
        FormLoaded(self_);
        self_->Form_Load();
    }
    return self_;
}

// The caller is kept so that closeEvent can re-enable it; this method does not disable it.
void frmMeetMan::ShowScreen(QWidget* caller)
{
    frmMeetMan* f = instance();
    f->caller_ = caller;
    f->show();
}

// Builds only the controls, the layout and the signal connections; the data comes from Form_Load,
// which instance() calls.
frmMeetMan::frmMeetMan() : QWidget(nullptr, Qt::Window | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("frmMeetMan"));
    setWindowTitle(QStringLiteral("代表资料"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlag(Qt::WindowMinimizeButtonHint, false);
    setWindowFlag(Qt::WindowMaximizeButtonHint, false);
    setFixedSize(InsideOfDesign(15285, 11010));

    auto named = [](QWidget* w, const char* name) {
        w->setObjectName(QString::fromLatin1(name));
        return w;
    };
    auto line = [&](const char* name) { return static_cast<QLineEdit*>(named(new QLineEdit, name)); };
    auto combo = [&](const char* name, bool editable) {
        auto* c = static_cast<QComboBox*>(named(new QComboBox, name));
        c->setEditable(editable);
        return c;
    };

    lvRecord = static_cast<QTreeWidget*>(named(new QTreeWidget, "lvRecord"));
    SetupListView(lvRecord);
    // The divisions by 15 turn design sizes into pixels: 4635 / 15 gives a 309-pixel list, and
    // 1470 / 15 by 1845 / 15 gives a 98 x 123 photo.
    lvRecord->setFixedWidth(4635 / 15);
    lvRecord->header()->setSectionsClickable(false);
    // The list is read-only; all editing goes through the fields on the right.
    lvRecord->setEditTriggers(QAbstractItemView::NoEditTriggers);

    txtNo = line("txtNo");
    txtName = line("txtName");
    cboSex = combo("cboSex", false);
    cboGroup = combo("cboGroup", true);
    cboNation = combo("cboNation", true);
    cboLangue = combo("cboLangue", true);
    cboSeatNumber = combo("cboSeatNumber", false);
    cmdSeatNumber = static_cast<QPushButton*>(named(new QPushButton(QStringLiteral("...")), "cmdSeatNumber"));
    txtSeat = line("txtSeat");
    txtSeat->setEnabled(false);
    txtICCode = line("txtICCode");
    cboMike = combo("cboMike", false);
    labMike = static_cast<QLabel*>(named(new QLabel(QStringLiteral("话筒:")), "labMike"));
    chkFunction[0] = static_cast<QCheckBox*>(named(new QCheckBox(QStringLiteral("签到")), "chkFunction0"));
    chkFunction[1] = static_cast<QCheckBox*>(named(new QCheckBox(QStringLiteral("表决")), "chkFunction1"));
    txtUnit = line("txtUnit");
    txtAddress = line("txtAddress");
    txtPosition = line("txtPosition");
    txtTelNumber = line("txtTelNumber");
    txtZipcode = line("txtZipcode");
    txtEmail = line("txtEmail");
    txtFox = line("txtFox");
    txtResume = static_cast<QPlainTextEdit*>(named(new QPlainTextEdit, "txtResume"));
    imgPhoto = static_cast<QLabel*>(named(new QLabel, "imgPhoto"));
    imgPhoto->setFixedSize(1470 / 15, 1845 / 15);
    imgPhoto->setFrameShape(QFrame::Box);
    imgPhoto->setScaledContents(true);
    imgPhoto->setContextMenuPolicy(Qt::NoContextMenu);
    // eventFilter turns a double click on the photo into choosing a photo and a right click into
    // removing it.
    imgPhoto->installEventFilter(this);
    cmdPhoto[0] = static_cast<QPushButton*>(named(new QPushButton(QStringLiteral("加入")), "cmdPhoto0"));
    cmdPhoto[1] = static_cast<QPushButton*>(named(new QPushButton(QStringLiteral("删除")), "cmdPhoto1"));
    PBar = static_cast<QProgressBar*>(named(new QProgressBar, "PBar"));
    PBar->hide();

    auto* meet = new QGroupBox(QStringLiteral("会议资料"));
    auto* g1 = new QGridLayout(meet);
    int r = 0;
    auto add = [&r](QGridLayout* g, const QString& label, QWidget* w, QWidget* extra = nullptr) {
        auto* l = new QLabel(label);
        g->addWidget(l, r, 0);
        g->addWidget(w, r, 1);
        if (extra)
            g->addWidget(extra, r, 2);
        ++r;
        return l;
    };
    add(g1, QStringLiteral("代表编号:"), txtNo);
    add(g1, QStringLiteral("姓名:"), txtName);
    add(g1, QStringLiteral("姓别:"), cboSex);
    add(g1, QStringLiteral("代表团:"), cboGroup);
    add(g1, QStringLiteral("民族:"), cboNation);
    add(g1, QStringLiteral("语言:"), cboLangue);
    add(g1, QStringLiteral("座位编号:"), cboSeatNumber, cmdSeatNumber);
    // The seat description box has its own unlabelled row under the seat number.
    g1->addWidget(txtSeat, r++, 1);
    add(g1, QStringLiteral("IC卡号:"), txtICCode);
    g1->addWidget(labMike, r, 0);
    g1->addWidget(cboMike, r++, 1);
    auto* labRight = new QLabel(QStringLiteral("权限:"));
    g1->addWidget(labRight, r, 0);
    g1->addWidget(chkFunction[0], r, 1);
    g1->addWidget(chkFunction[1], r++, 2);
    // The rights label and both check boxes are laid out but hidden, while SetRYFunction still
    // sets them for each record.
    labRight->hide();
    chkFunction[0]->hide();
    chkFunction[1]->hide();

    auto* own = new QGroupBox(QStringLiteral("个人资料"));
    auto* g2 = new QGridLayout(own);
    r = 0;
    add(g2, QStringLiteral("单位:"), txtUnit);
    add(g2, QStringLiteral("地址:"), txtAddress);
    add(g2, QStringLiteral("职务:"), txtPosition);
    add(g2, QStringLiteral("电话:"), txtTelNumber);
    add(g2, QStringLiteral("邮编:"), txtZipcode);
    add(g2, QStringLiteral("Email:"), txtEmail);
    add(g2, QStringLiteral("传真:"), txtFox);
    add(g2, QStringLiteral("简介:"), txtResume);
    auto* photoBox = new QVBoxLayout;
    photoBox->addWidget(imgPhoto);
    photoBox->addWidget(cmdPhoto[0]);
    photoBox->addWidget(cmdPhoto[1]);
    g2->addLayout(photoBox, 0, 2, 8, 1);

    static const char* const kCaptions[] = {"返回", "保存", "取消", "添加", "删除", "修改",
                                            "导入Excel", "导出Excel", "自动生成座位编号"};
    // Button i calls MenuClick(i), so the order of kCaptions fixes the command numbers: 0 back, 1
    // save, 2 cancel, 3 add, 4 delete, 5 modify, 6 import, 7 export, 8 seat numbers.
    for (int i = 0; i < 9; ++i) {
        cmdMenu[i] = new QPushButton(QString::fromUtf8(kCaptions[i]));
        cmdMenu[i]->setObjectName(QStringLiteral("cmdMenu%1").arg(i));
        connect(cmdMenu[i], &QPushButton::clicked, this, [this, i] { MenuClick(i); });
    }
    auto* picLeftCmd = new QWidget;
    picLeftCmd->setObjectName(QStringLiteral("picLeftCmd"));
    auto* hl = new QHBoxLayout(picLeftCmd);
    for (int i : {8, 6, 7})
        hl->addWidget(cmdMenu[i]);
    auto* picEdit = new QWidget;
    picEdit->setObjectName(QStringLiteral("picEdit"));
    auto* hr = new QHBoxLayout(picEdit);
    for (int i : {3, 4, 5, 1, 2, 0})
        hr->addWidget(cmdMenu[i]);

    auto* right = new QVBoxLayout;
    right->addWidget(meet);
    right->addWidget(own, 1);
    auto* top = new QHBoxLayout;
    top->addWidget(lvRecord);
    top->addLayout(right, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(picLeftCmd);
    bottom->addWidget(PBar, 1);
    bottom->addStretch();
    bottom->addWidget(picEdit);
    auto* all = new QVBoxLayout(this);
    all->addLayout(top, 1);
    all->addLayout(bottom);

    PlaceLimit(txtNo, "ry_no");
    PlaceLimit(txtName, "ry_name");
    PlaceLimit(cboGroup, "ry_group");
    PlaceLimit(cboNation, "ry_nation");
    PlaceLimit(cboLangue, "ry_langue");
    PlaceLimit(txtUnit, "ry_unit");
    PlaceLimit(txtPosition, "ry_position");
    PlaceLimit(txtAddress, "ry_address");
    PlaceLimit(txtZipcode, "ry_zipcode");
    PlaceLimit(txtTelNumber, "ry_tel");
    PlaceLimit(txtEmail, "ry_email");
    PlaceLimit(txtFox, "ry_fox");
    connect(txtResume, &QPlainTextEdit::textChanged, this,
            [this] { LimitFieldInput(txtResume, FieldMaxLen(QStringLiteral("ry_resume")), 1); });

    connect(lvRecord, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* item) { ItemClick(lvRecord->indexOfTopLevelItem(item) + 1); });
    connect(lvRecord, &QTreeWidget::itemDoubleClicked, this, [this] {
        // A double click acts as Modify only when that button is enabled, so the mode and
        // operator-level rules of SetEditEnabled still apply.
        if (cmdMenu[5]->isEnabled() && LVHasSelItem(lvRecord))
            MenuClick(5);
    });
    connect(cboSeatNumber, &QComboBox::currentIndexChanged, this, [this] { ShowSeatInfo(); });
    connect(cmdSeatNumber, &QPushButton::clicked, this, [this] {
        // Opens the seat picker at the chosen seat number, or at 0 when the text has no number in
        // range.
        frmSeatHave::ShowSeatNumber(Lead16Safe(cboSeatNumber->currentText()), this);
    });
    // Voting implies sign-in: checking vote also checks sign-in, and unchecking sign-in (next
    // connection) also unchecks vote.
    connect(chkFunction[1], &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            chkFunction[0]->setChecked(true);
    });
    connect(chkFunction[0], &QCheckBox::toggled, this, [this](bool on) {
        if (!on)
            chkFunction[1]->setChecked(false);
    });
    connect(cmdPhoto[0], &QPushButton::clicked, this, [this] { ChoosePhoto(true); });
    connect(cmdPhoto[1], &QPushButton::clicked, this, [this] { RemovePhoto(); });
}

frmMeetMan::~frmMeetMan() = default;

bool frmMeetMan::eventFilter(QObject* o, QEvent* e)
{
    // While the photo is disabled (browse mode) its events pass through untouched.
    if (o == imgPhoto && imgPhoto->isEnabled()) {
        if (e->type() == QEvent::MouseButtonDblClick) {
            ChoosePhoto(false);
            return true;
        }
        // The right-button press is consumed after removing the photo, so no other handler sees
        // it.
        if (e->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(e)->button() == Qt::RightButton) {
            RemovePhoto();
            return true;
        }
    }
    return QWidget::eventFilter(o, e);
}

void frmMeetMan::Form_Load()
{
    try {
        ResizeFrm(this, 1);
        gCurFormIdx = FormNo::MeetMan;
        // The empty third entry is selected by default. In ItemClick a stored empty sex selects
        // it, and text matching no entry gives index -1, leaving nothing selected.
        cboSex->addItems({QStringLiteral("男"), QStringLiteral("女"), QString()});
        cboSex->setCurrentIndex(2);
        cboMike->addItems({QStringLiteral("无"), QStringLiteral("代表话筒"), QStringLiteral("主席话筒")});
        cboMike->setCurrentIndex(0);
        cboNation->clear();
        // Entry 0 of each parameter list is skipped; if nothing remains, no entry is selected.
        cboNation->addItems(gSysPar.national.mid(1));
        cboNation->setCurrentIndex(cboNation->count() ? 0 : -1);
        cboLangue->clear();
        cboLangue->addItems(gSysPar.language.mid(1));
        cboLangue->setCurrentIndex(cboLangue->count() ? 0 : -1);
        lvRecord->clear();
        InitLVColumns();
        RefreshFormData();
        // mbMeetVoted is set only here, so CheckMeetVoted judges by the state when the window
        // loaded.
        mbMeetVoted = JudgeMeetVoted();
    } catch (const std::exception& e) {
        ShowErr(QStringLiteral("frmMeetMan_Form_Load"), QString::fromUtf8(e.what()));
    }
}

void frmMeetMan::InitLVColumns()
{
    // The microphone column, its label and its box appear only for keyboard type 0.
    mbMikeColumn = gSysPar.keyboardtype == 0;
    const bool ic = gtMeetInfo.hy_icvote == 1;
    // w is a quarter of the list width in design units: pixels times 15 over 4, rounded half to
    // even, so 309 pixels give 1158.75, rounded to 1159.
    const int w = static_cast<int>(RoundHalfEven(lvRecord->width() * 15 / 4.0));
    QStringList heads{QStringLiteral("代表编号"), QStringLiteral("代表姓名"), QStringLiteral("IC卡号"),
                      QStringLiteral("座位编号")};
    if (mbMikeColumn)
        heads << QStringLiteral("话筒");
    lvRecord->setColumnCount(static_cast<int>(heads.size()));
    lvRecord->setHeaderLabels(heads);
    const int px = 15;
    // Column 0 gets 0.8 w and column 1 gets 1.2 w, or 1.5 w without the mike column, each divided
    // back to pixels.
    lvRecord->setColumnWidth(0, static_cast<int>(w * 0.8 / px));
    lvRecord->setColumnWidth(1, static_cast<int>(w * (mbMikeColumn ? 1.2 : 1.5) / px));
    // rest is what GetLVLastColWidth leaves after the widths set so far, divided by 15 like the
    // others.
    const int rest = static_cast<int>(GetLVLastColWidth(lvRecord) / px);
    if (mbMikeColumn) {
        // IC voting shows the IC column and hides the seat column, otherwise the reverse; the
        // hidden column also gets width 0.
        lvRecord->setColumnWidth(2, ic ? static_cast<int>(w * 0.8 / px) : 0);
        lvRecord->setColumnWidth(3, ic ? 0 : static_cast<int>(w * 0.8 / px));
        lvRecord->setColumnWidth(4, rest);
    } else {
        lvRecord->setColumnWidth(2, ic ? rest : 0);
        lvRecord->setColumnWidth(3, ic ? 0 : rest);
    }
    lvRecord->setColumnHidden(2, !ic);
    lvRecord->setColumnHidden(3, ic);
    labMike->setVisible(mbMikeColumn);
    cboMike->setVisible(mbMikeColumn);
}

bool frmMeetMan::CheckMeetVoted()
{
    if (!mbMeetVoted)
        return false;
    MsgBox(QStringLiteral("已有议案表决,不能修改与会人员"), vbOKOnly, kTitle);
    return true;
}

void frmMeetMan::AddGroupName(const QString& name)
{
    // Empty names and names already in mGroupNames are skipped, so each group name appears once in
    // the list.
    if (name.isEmpty() || mGroupNames.contains(name))
        return;
    mGroupNames.insert(name);
    // Adding an item can change an editable combo box's text, so the typed text is put back
    // afterwards.
    const QString keep = cboGroup->currentText();
    cboGroup->addItem(name);
    cboGroup->setEditText(keep);
}

void frmMeetMan::SetEditEnabled(bool enabled)
{
    // In browse mode, delete and modify need a selected row, and export needs the list to have at
    // least one row.
    const bool sel = LVHasSelItem(lvRecord);
    cmdMenu[0]->setEnabled(true);
    cmdMenu[1]->setEnabled(enabled);
    cmdMenu[2]->setEnabled(enabled);
    cmdMenu[3]->setEnabled(!enabled);
    cmdMenu[4]->setEnabled(!enabled && sel);
    cmdMenu[5]->setEnabled(!enabled && sel);
    cmdMenu[6]->setEnabled(!enabled);
    cmdMenu[7]->setEnabled(!enabled && (sel || lvRecord->topLevelItemCount() > 0));
    cmdMenu[8]->setEnabled(!enabled);
    for (QWidget* w : std::initializer_list<QWidget*>{
             txtNo, txtName, cboSex, cboGroup, cboNation, cboLangue, cboMike, imgPhoto, txtUnit, txtPosition,
             txtAddress, txtZipcode, txtTelNumber, txtEmail, txtICCode, txtFox, txtResume, cmdPhoto[0],
             cmdPhoto[1], chkFunction[0], chkFunction[1], cboSeatNumber, cmdSeatNumber})
        w->setEnabled(enabled);
    // Operators of level 1 or below keep only the back button, in any mode.
    if (gOperatorLevel <= 1)
        for (int i = 1; i <= 8; ++i)
            cmdMenu[i]->setEnabled(false);
}

void frmMeetMan::SetEditMode(int mode)
{
    try {
        if (mode == emBrowse) {
            SetEditEnabled(false);
            mEditMode = emBrowse;
        } else if (mode == emNew) {
            // New mode appends a placeholder row labelled with the new row count and makes it
            // current; mlCurItem holds its 1-based row, so clicking it again does nothing.
            auto* item = new QTreeWidgetItem(lvRecord);
            item->setText(0, QString::number(lvRecord->topLevelItemCount()));
            SelectLVItem(lvRecord, lvRecord->topLevelItemCount());
            mlCurItem = lvRecord->topLevelItemCount();
            SetEditEnabled(true);
            const auto free = gdSeatFree.keys();
            // The seat list starts at the first key of gdSeatFree, or at 0 when it is empty.
            FlashCboSeatNumberList(free.empty() ? 0 : free.front());
            LoadPhoto(QString());
            txtNo->clear();
            txtICCode->clear();
            txtNo->selectAll();
            txtNo->setFocus();
            mEditMode = emNew;
        } else if (mode == emModify) {
            SetEditEnabled(true);
            txtNo->selectAll();
            txtNo->setFocus();
            mEditMode = emModify;
        }
    } catch (const std::exception& e) {
        ShowErr(QStringLiteral("frmMeetMan_SetEditMode"), QString::fromUtf8(e.what()));
    }
}

void frmMeetMan::ItemClick(int row)
{
    QTreeWidgetItem* item = LVRow(lvRecord, row);
    // A row outside the list, or the row already shown, changes nothing.
    if (!item || row == mlCurItem)
        return;
    auto findOwn = [this] {
        return GetLVItemIndex(lvRecord, QString::number(gtFVRY.ry_id), lvwTag);
    };
    // A new record is saved before moving, with the placeholder row selected so the save applies
    // to it. A result of 0 stays put. A result of 2 removes the placeholder row and reselects the
    // record in gtFVRY.ry_id, stopping if that row is not found.
    if (mEditMode == emNew) {
        SelectLVItem(lvRecord, lvRecord->topLevelItemCount());
        const int16_t r = SaveDBInfo(true);
        if (r == 0)
            return;
        if (r == 2) {
            delete lvRecord->takeTopLevelItem(lvRecord->topLevelItemCount() - 1);
            const int own = findOwn();
            if (own < 1)
                return;
            SelectLVItem(lvRecord, own);
        }
        // The clicked row is looked up again, since removing the last row can leave it out of
        // range.
        item = LVRow(lvRecord, row);
        if (!item)
            return;
    } else if (mEditMode == emModify) {
        // The edited record's row is reselected by its tag before saving, and a 0 result keeps the
        // edit open.
        const int own = findOwn();
        if (own < 1)
            return;
        SelectLVItem(lvRecord, own);
        if (SaveDBInfo(true) == 0)
            return;
    }
    SelectLVItem(lvRecord, row);
    mlCurItem = row;
    // The row's tag holds the record id, which the query below uses.
    gtFVRY.ry_id = static_cast<int32_t>(LeadingNumber(LVTag(item)));
    if (!OpenAdoRst(QStringLiteral("Select * From T_RY Where ry_id=?"), {gtFVRY.ry_id}))
        return;
    // When no record matches, the new row stays selected and current, but the fields keep what
    // they showed before.
    if (gAdoRst.isEmpty()) {
        CloseAdoRst();
        MsgBox(QStringLiteral("该记录不存在或已被删除！"), vbInformation, kTitle);
        return;
    }
    // The rows are kept in rs before the shared gAdoRst is closed.
    const Recordset rs = gAdoRst;
    CloseAdoRst();
    auto t = [&rs](const char* f) { return rs.text(0, QString::fromLatin1(f)); };
    FVRYType& v = gtFVRY;
    v.ry_no = t("ry_no");
    v.ry_name = t("ry_name");
    v.ry_sex = t("ry_sex");
    v.ry_group = t("ry_group");
    v.ry_nation = t("ry_nation");
    v.ry_langue = t("ry_langue");
    // Numeric fields outside the int16 range are read as 0.
    v.ry_ic = Lead16Safe(t("ry_ic"));
    v.ry_seat = Lead16Safe(t("ry_seat"));
    v.ry_mike = Lead16Safe(t("ry_mike"));
    v.ry_photo = t("ry_photo");
    v.ry_unit = t("ry_unit");
    v.ry_position = t("ry_position");
    v.ry_address = t("ry_address");
    v.ry_zipcode = t("ry_zipcode");
    v.ry_tel = t("ry_tel");
    v.ry_email = t("ry_email");
    v.ry_fox = t("ry_fox");
    v.ry_resume = t("ry_resume");
    v.ry_function = t("ry_function");

    txtNo->setText(v.ry_no);
    txtName->setText(v.ry_name);
    cboGroup->setEditText(v.ry_group);
    // Only the three known microphone values move the box; any other value keeps the previous
    // choice.
    if (v.ry_mike >= 0 && v.ry_mike <= 2)
        cboMike->setCurrentIndex(v.ry_mike);
    txtICCode->setText(QString::number(v.ry_ic));
    FlashCboSeatNumberList(v.ry_seat);
    txtUnit->setText(v.ry_unit);
    txtPosition->setText(v.ry_position);
    cboSex->setCurrentIndex(cboSex->findText(v.ry_sex));
    cboNation->setEditText(v.ry_nation);
    cboLangue->setEditText(v.ry_langue);
    LoadPhoto(PhotoFilePath(v.ry_photo));
    txtAddress->setText(v.ry_address);
    txtZipcode->setText(v.ry_zipcode);
    txtTelNumber->setText(v.ry_tel);
    txtEmail->setText(v.ry_email);
    txtFox->setText(v.ry_fox);
    txtResume->setPlainText(v.ry_resume);
    SetRYFunction(v.ry_function);
    // Ends in browse mode, which also updates the buttons for the new selection.
    SetEditMode(emBrowse);
}

void frmMeetMan::MenuClick(int index)
{
    switch (index) {
    case 0:
        close();
        break;
    case 1:
        SaveDBInfo(false);
        break;
    case 2:
        // Cancelling a new record removes the placeholder row and reopens the record still in
        // gtFVRY.ry_id. mlCurItem is reset first so ItemClick does not skip that row.
        if (mEditMode == emNew) {
            delete lvRecord->takeTopLevelItem(lvRecord->topLevelItemCount() - 1);
            mlCurItem = 0;
            SetEditMode(emBrowse);
            const int own = GetLVItemIndex(lvRecord, QString::number(gtFVRY.ry_id), lvwTag);
            if (own > 0)
                ItemClick(own);
        } else if (mEditMode == emModify) {
            // Cancelling a modify reloads the current row from the table, discarding the typed
            // changes.
            mlCurItem = 0;
            SetEditMode(emBrowse);
            if (QTreeWidgetItem* cur = lvRecord->currentItem())
                ItemClick(lvRecord->indexOfTopLevelItem(cur) + 1);
        }
        break;
    case 3:
        if (!CheckMeetVoted())
            SetEditMode(emNew);
        break;
    case 4:
        if (!CheckMeetVoted())
            DelDBInfo();
        break;
    case 5:
        if (!CheckMeetVoted())
            SetEditMode(emModify);
        break;
    case 6:
        if (!CheckMeetVoted())
            ImportTable(true);
        break;
    case 7:
        // Unlike add, delete, modify, import and seat generation, export does not go through the
        // voted check.
        ImportTable(false);
        break;
    case 8:
        if (!CheckMeetVoted())
            AutoCreateMan();
        break;
    default:
        break;
    }
}

void frmMeetMan::ShowSeatInfo()
{
    const int16_t n = Lead16Safe(cboSeatNumber->currentText());
    QString info;
    // Taken seats are looked up first, then free ones. Each entry is a comma list whose fields 6
    // and 5 are shown as keyboard/base station.
    if (n > 0)
        info = gdSeatTaken.contains(n) ? gdSeatTaken.value(n) : gdSeatFree.value(n);
    const QStringList f = info.split(QLatin1Char(','));
    // The box is cleared when there is no seat number, no entry, or fewer than 7 fields.
    if (n <= 0 || info.isEmpty() || f.size() < 7)
        txtSeat->clear();
    else
        txtSeat->setText(QStringLiteral("键盘/基站 ") + f[6] + QLatin1Char('/') + f[5]);
}

void frmMeetMan::SetRYFunction(const QString& text)
{
    // Exactly two comma fields set sign-in and vote from whether each leading number is 1, so
    // "1,0" gives sign-in only; any other text, including empty text, checks both.
    const QStringList parts = text.isEmpty() ? QStringList{} : text.split(QLatin1Char(','));
    if (parts.size() == 2) {
        for (int i = 0; i < 2; ++i)
            chkFunction[i]->setChecked(LeadingNumber(parts[i]) == 1);
    } else {
        chkFunction[0]->setChecked(true);
        chkFunction[1]->setChecked(true);
    }
}

void frmMeetMan::closeEvent(QCloseEvent* e)
{
    // A 0 from SaveDBInfo(true) keeps the window open, and none of the steps after it run.
    if (SaveDBInfo(true) == 0) {
        e->ignore();
        return;
    }
    e->accept();
    LoadVoteMan();
    SwitchForm(FormNo::Main, nullptr);
    // Only a window that was given as the caller is re-enabled.
    if (caller_)
        caller_->setEnabled(true);
}

void frmMeetMan::keyPressEvent(QKeyEvent* e)
{
    // Escape acts as the back button, whose close goes through closeEvent and its save check.
    if (e->key() == Qt::Key_Escape) {
        MenuClick(0);
        return;
    }
    QWidget::keyPressEvent(e);
}

} // namespace vt
