/*
 * Implements the base that the item parameter dialogs share: the buttons, progress bar, option
 * arrays, frames, key-set list, editable grid and time and pass-rule fields they build, plus the
 * filling, saving and closing around them. ShowEdit sets the mode, which enables or disables the
 * controls, then fills the dialog from the type's defaults or from gtFVYA and shows it without
 * blocking. Buttons route through cmdEdit_Click to close, SaveBill or the subclass's LoadNameFile.
 * SaveBill builds on a copy of gtFVYA and writes it back only on success, then tells the editor
 * through gFlowEditForDialogs. sendEnabled re-enables the editor once, on whichever of close or
 * destruction comes first.
 */
#include "agenda/dialogs/FlowParDialog.h"

#include "agenda/dialogs/CellEditGrid.h"
#include "agenda/dialogs/FlowParDialogs.h"
#include "core/GeneralHelpers.h"
#include "core/Twips.h"
#include "core/mdlFile.h"
#include "core/mdlGeneralSub.h"
#include "core/office/mdlMSExcel.h"
#include "core/widgets/frmShowCdlg.h"
#include "core/widgets/mdlCommonCtl6.h"
#include "core/widgets/mdlForm.h"
#include "core/widgets/mdlGeneralCtl.h"
#include "core/widgets/utlNumText.h"
#include "data/mdlDbPrivate.h"
#include "data/mdlFlowEdit.h"
#include "data/widgets/FlowEditCombos.h"
#include "shell/DialogParts.h"
#include "data/mdlSysDB.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTableWidget>
#include <QTimeEdit>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace vt {

// buttons sets how many cmdEdit entries exist; gridFrame uses entries 2 and 3, so dialogs that
// call it need at least four.
FlowParDialog::FlowParDialog(const QString& name, int buttons) : name_(name)
{
    setObjectName(name);
    // Closing destroys the dialog, which clears any QPointer that openFresh holds to it.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setModal(false);
    setFont(QFont(QStringLiteral("宋体"), 10));
    for (int i = 0; i < buttons; ++i) {
        auto* b = new QPushButton(this);
        b->setObjectName(QStringLiteral("cmdEdit_%1").arg(i));
        // Without auto-default, Enter does not press whichever button has focus.
        b->setAutoDefault(false);
        // Each button captures its own index, so cmdEdit_Click can tell them apart.
        connect(b, &QPushButton::clicked, this, [this, i] { cmdEdit_Click(i); });
        cmdEdit.append(b);
    }
    PBar = new QProgressBar(this);
    PBar->setObjectName(QStringLiteral("PBar"));
    PBar->setTextVisible(false);
    PBar->setMaximumHeight(8);
    PBar->hide();
}

// This covers destruction without a close event. openFresh sets enabledSent_ first, so a replaced
// dialog leaves the editor disabled for its successor.
FlowParDialog::~FlowParDialog() { sendEnabled(); }

QString FlowParDialog::Flag(const QCheckBox* box)
{
    // The stored form of a check box: "1" or "0".
    return box->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
}

QString FlowParDialog::where(const char* procedure) const
{
    // For example, name "frmVoteEdit" with "SaveBill" gives "frmVoteEdit_SaveBill".
    return name_ + QLatin1Char('_') + QString::fromLatin1(procedure);
}

// Operator levels 1 and below count as read-only.
bool FlowParDialog::operatorReadOnly() const { return gOperatorLevel <= 1; }

void FlowParDialog::sendEnabled()
{
    // closeEvent and the destructor both call this, and the flag makes EnabledForm(true) run only
    // on the first call.
    if (enabledSent_)
        return;
    enabledSent_ = true;
    // The callback may be unset, and then nothing is sent.
    if (gFlowEditForDialogs.EnabledForm)
        gFlowEditForDialogs.EnabledForm(true);
}

void FlowParDialog::closeEvent(QCloseEvent* event)
{
    // Not QDialog's own: that one goes through reject(), which Esc uses.
    event->accept();
    sendEnabled();
}

void FlowParDialog::reject()
{
    // Esc answers "取消" only while that button can be pressed.
    if (!cmdEdit.isEmpty() && cmdEdit.at(0)->isEnabled())
        close();
}

// The mode is set before filling, so SetEditEnabled has already run when ShowInfo or ShowDefaults
// writes the values. The dialog is shown even when filling raised an error.
void FlowParDialog::ShowEdit(int16_t mode)
{
    SetEditMode(mode);
    if (mode == emNew && gtFVYA.ya_par.isEmpty())
        RunTrapped(where("ShowInfo"), [this] { ShowDefaults(); });
    else
        RunTrapped(where("ShowInfo"), [this] { ShowInfo(); });
    show();
    raise();
    activateWindow();
}

void FlowParDialog::SetEditMode(int16_t mode)
{
    // An out-of-range mode is ignored and mode_ keeps its value.
    if (mode < emBrowse || mode > emModify)
        return;
    // Every mode except browse enables editing. mode_ changes only after this call.
    RunTrapped(where("SetEditEnabled"), [&] { SetEditEnabled(mode != emBrowse); });
    mode_ = mode;
}

int FlowParDialog::SaveBill()
{
    // Every field is built on a copy first, so an error leaves the item as it was.
    YaType item = gtFVYA;
    // BuildItem throws on a bad field. RunTrapped then returns false and gtFVYA is left untouched.
    if (!RunTrapped(where("SaveBill"), [&] { BuildItem(item); }))
        return 0;
    gtFVYA = item;
    // Tells the editor that the item's parameters changed, if it registered a callback.
    if (gFlowEditForDialogs.SetFlowPar)
        gFlowEditForDialogs.SetFlowPar(true);
    SetEditMode(emBrowse);
    return 1;
}

void FlowParDialog::cmdEdit_Click(int index)
{
    HideCellEditor();
    switch (index) {
    case 0:
        close();
        break;
    case 1:
        // Only a successful save closes the dialog; after an error it stays open with the
        // operator's values.
        if (SaveBill() == 1)
            close();
        break;
    case 2:
    case 3:
        // Index 2 imports and index 3 exports.
        LoadNameFile(index == 2);
        break;
    default:
        break;
    }
}

QGroupBox* FlowParDialog::frame(const QString& caption, const QString& name)
{
    auto* f = new QGroupBox(caption, this);
    f->setObjectName(name);
    return f;
}

QList<QAbstractButton*> FlowParDialog::addOptions(QGroupBox* box, const QString& name,
                                                  const QStringList& texts, const QList<int>& order,
                                                  bool place)
{
    // A QButtonGroup is exclusive by default, and each button's id equals its index, so the index
    // of the checked button is its option value.
    auto* group = new QButtonGroup(box);
    QList<QAbstractButton*> out;
    for (int i = 0; i < texts.size(); ++i) {
        auto* b = new QRadioButton(texts.at(i), box);
        b->setObjectName(name + QLatin1Char('_') + QString::number(i));
        group->addButton(b, i);
        out.append(b);
    }
    // With place false the caller lays the buttons out itself, as rateFrame does in its grid.
    if (!place)
        return out;
    // An existing layout must be a box layout. Any other kind makes the cast null, and the buttons
    // are returned unplaced.
    auto* lay = box->layout() ? qobject_cast<QBoxLayout*>(box->layout()) : new QHBoxLayout(box);
    if (!lay)
        return out;
    // An empty order lays the buttons out in index order. voteBaseFrame's {1, 0} shows option 1
    // first while index 0 keeps its meaning.
    const QList<int> seq = order.isEmpty() ? [&] {
        QList<int> s;
        for (int i = 0; i < texts.size(); ++i)
            s.append(i);
        return s;
    }()
                                           : order;
    for (int i : seq)
        lay->addWidget(out.at(i));
    return out;
}

void FlowParDialog::newKeySetList(QWidget* parent, int16_t kind)
{
    // Kept so that SetDefVote asks for the explanation and no-key list of the right kind.
    keySetKind_ = kind;
    lvRecord = new QTreeWidget(parent);
    lvRecord->setObjectName(QStringLiteral("lvRecord"));
    SetupListView(lvRecord);
    lvRecord->setColumnCount(1);
    lvRecord->setHeaderLabels({QStringLiteral("模式")});
    lvRecord->header()->hide();
    lvRecord->setSelectionMode(QAbstractItemView::SingleSelection);
    lvRecord->setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(lvRecord, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* item) { lvRecord_ItemClick(lvRecord->indexOfTopLevelItem(item) + 1); });
    labExplain = new QLabel(QStringLiteral("选项说明:"), parent);
    labExplain->setObjectName(QStringLiteral("labExplain"));
    labExplain->setFrameShape(QFrame::Box);
    labExplain->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    labExplain->setWordWrap(true);
    // The dialog's size is fixed before a key set fills the explanation:
    // room for its heading and two lines of option names.
    labExplain->setMinimumHeight(3 * labExplain->fontMetrics().lineSpacing() + 2 * labExplain->frameWidth() + 2);
}

void FlowParDialog::FillKeySetList(const QStringList& texts, const QList<int16_t>& sets)
{
    lvRecord->clear();
    // Texts and sets are paired by position. Rows without a set are ignored by lvRecord_ItemClick
    // and read as 0 by selectedKeySet.
    keySets_ = sets;
    for (const QString& t : texts)
        lvRecord->addTopLevelItem(new QTreeWidgetItem(QStringList{t}));
}

int FlowParDialog::selectedKeySetRow() const
{
    QTreeWidgetItem* item = lvRecord->currentItem();
    // 0 when nothing is current.
    return item ? lvRecord->indexOfTopLevelItem(item) + 1 : 0;
}

int16_t FlowParDialog::selectedKeySet() const
{
    const int row = selectedKeySetRow();
    return row >= 1 && row <= keySets_.size() ? keySets_.at(row - 1) : 0;
}

// indexOf gives -1 for an absent set, so the result is 0.
int FlowParDialog::rowOfKeySet(int16_t keySet) const { return int(keySets_.indexOf(keySet)) + 1; }

void FlowParDialog::lvRecord_ItemClick(int row)
{
    // Row 0, or a row past the known sets, changes nothing.
    if (row < 1 || row > keySets_.size())
        return;
    SelectLVItem(lvRecord, row);
    SetDefVote(keySets_.at(row - 1));
}

void FlowParDialog::SelectKeySet(const QString& text, int16_t emptySet)
{
    // For example, "3/x" gives head "3" and key set 3. An empty head takes emptySet, and a value
    // outside the int16 range finds no row.
    const QString head = text.section(QLatin1Char('/'), 0, 0);
    const double v = head.isEmpty() ? emptySet : RoundHalfEven(LeadingNumber(head));
    const int row = v >= -32768 && v <= 32767 ? rowOfKeySet(int16_t(v)) : 0;
    // When no row matches, row 1 is chosen. With an empty list this too is ignored.
    lvRecord_ItemClick(row > 0 ? row : 1);
}

void FlowParDialog::SetDefVote(int16_t keySet)
{
    RunTrapped(where("SetDefVote"), [&] {
        // The explanation's line break is a lone CR, which a label would not break at.
        labExplain->setText(SetMshDefVote(keySetKind_, keySet).replace(QLatin1Char('\r'), QLatin1Char('\n')));
        // Refills the no-key choices to fit the chosen set.
        RefreshCboNoKey(keySetKind_, keySet, cboNoKey);
    });
}

QGroupBox* FlowParDialog::availKeyFrame()
{
    QGroupBox* f = frame(QStringLiteral("提交生效"), QStringLiteral("fraAvailKey"));
    optVoteAvailKey = addOptions(f, QStringLiteral("optVoteAvailKey"),
                                 {QStringLiteral("最后一次"), QStringLiteral("第一次")});
    // The first option starts checked, so the group always has a selection.
    optVoteAvailKey.at(0)->setChecked(true);
    return f;
}

QGroupBox* FlowParDialog::ruleFrame()
{
    QGroupBox* f = frame(QStringLiteral("保密方式"), QStringLiteral("fraRule"));
    optVoteRule =
        addOptions(f, QStringLiteral("optVoteRule"), {QStringLiteral("不记名"), QStringLiteral("记名")});
    optVoteRule.at(0)->setChecked(true);
    return f;
}

QGroupBox* FlowParDialog::timeFrame()
{
    QGroupBox* f = frame(QStringLiteral("表决时间"), QStringLiteral("fraTime"));
    auto* lay = new QHBoxLayout(f);
    chkTime = new QCheckBox(QStringLiteral("表决计时"), f);
    chkTime->setObjectName(QStringLiteral("chkTime"));
    DTPicker = new QTimeEdit(f);
    DTPicker->setObjectName(QStringLiteral("DTPicker"));
    DTPicker->setDisplayFormat(QStringLiteral("mm:ss"));
    DTPicker->setTime(QTime(0, 0, 0));
    lay->addWidget(chkTime);
    lay->addWidget(DTPicker);
    return f;
}

QGroupBox* FlowParDialog::noKeyFrame()
{
    QGroupBox* f = frame(QStringLiteral("未按键处理"), QStringLiteral("fraNoKey"));
    auto* lay = new QHBoxLayout(f);
    cboNoKey = new QComboBox(f);
    cboNoKey->setObjectName(QStringLiteral("cboNoKey"));
    lay->addWidget(cboNoKey);
    return f;
}

QGroupBox* FlowParDialog::passFrame()
{
    QGroupBox* f = frame(QStringLiteral("通过状态"), QStringLiteral("fraShowPass"));
    optVoteShowPassMode =
        addOptions(f, QStringLiteral("optVoteShowPassMode"),
                   {QStringLiteral("不显示"), QStringLiteral("显示"), QStringLiteral("主持人")});
    // The third option stays in the group while hidden, so SetOptionIndex can still check it.
    optVoteShowPassMode.at(2)->hide();
    optVoteShowPassMode.at(0)->setChecked(true);
    return f;
}

QGroupBox* FlowParDialog::rateFrame()
{
    QGroupBox* f = frame(QStringLiteral("通过率设置"), QStringLiteral("fraRate"));
    auto* lay = new QGridLayout(f);
    // Two rows: each way of counting with its number, the comparison beside
    // them with its caption above it.
    lay->addWidget(new QLabel(QStringLiteral("通过率判断"), f), 0, 2);
    cboCountVotPassMode = new QComboBox(f);
    cboCountVotPassMode->setObjectName(QStringLiteral("cboCountVotPassMode"));
    lay->addWidget(cboCountVotPassMode, 1, 2);
    optRateType =
        addOptions(f, QStringLiteral("optRateType"),
                   {QStringLiteral("按赞成百分比             %"), QStringLiteral("按赞成人数")}, {}, false);
    untVotPassRate = new utlNumText(f);
    untVotPassRate->setObjectName(QStringLiteral("untVotPassRate"));
    untVotPassMan = new utlNumText(f);
    untVotPassMan->setObjectName(QStringLiteral("untVotPassMan"));
    lay->addWidget(optRateType.at(0), 0, 0);
    lay->addWidget(untVotPassRate, 0, 1);
    lay->addWidget(optRateType.at(1), 1, 0);
    lay->addWidget(untVotPassMan, 1, 1);
    lay->setColumnStretch(1, 1);
    optRateType.at(0)->setChecked(true);

    cboCountVotPassMode->addItems({QStringLiteral(">"), QStringLiteral(">=")});
    cboCountVotPassMode->setCurrentIndex(0);
    untVotPassRate->setMax(100);
    untVotPassRate->setMin(0);
    untVotPassRate->setValue(50);
    // A negative attendance is taken as 0. An attendance of 25 gives a maximum of 25 and a default
    // of 12.
    const int attendance = std::max<int>(0, gtMeetInfo.hy_manproper);
    untVotPassMan->setMax(attendance);
    untVotPassMan->setMin(0);
    untVotPassMan->setValue(attendance / 2);
    return f;
}

QGroupBox* FlowParDialog::voteBaseFrame(bool share)
{
    QGroupBox* f = frame(QStringLiteral("百分比计算"), QStringLiteral("fraVoteBase"));
    QStringList texts{QStringLiteral("按签到人数"), QStringLiteral("按应到人数")};
    if (share)
        texts.append(QStringLiteral("按股权比例"));
    optVoteBase =
        addOptions(f, QStringLiteral("optVoteBase"), texts, share ? QList<int>{1, 0, 2} : QList<int>{1, 0});
    if (share)
        optVoteBase.at(2)->hide();
    // Index 1, "按应到人数", starts checked even though it is laid out first.
    optVoteBase.at(1)->setChecked(true);
    return f;
}

QStringList FlowParDialog::passFields() const
{
    // The cast truncates, so 50.9 is stored as "50".
    auto whole = [](double v) { return QString::number(static_cast<long long>(v)); };
    return {QString::number(GetOptionIndex(optVoteShowPassMode)),
            QString::number(std::max(0, cboCountVotPassMode->currentIndex())),
            QString::number(GetOptionIndex(optRateType)),
            whole(untVotPassRate->Value()),
            whole(untVotPassMan->Value()),
            QString::number(GetOptionIndex(optVoteBase))};
}

void FlowParDialog::showPassFields(int16_t showPass, int16_t passMode, int16_t rateType, double rate,
                                   int32_t count, int16_t base)
{
    SetOptionIndex(optVoteShowPassMode, showPass);
    SetOptionIndex(optRateType, rateType);
    untVotPassMan->setValue(count);
    SetOptionIndex(optVoteBase, base);
    SetComboIndex(cboCountVotPassMode, passMode);
    untVotPassRate->setValue(rate);
}

utlNumText* FlowParDialog::numBox(QWidget* parent, const QString& name)
{
    auto* box = new utlNumText(parent);
    box->setObjectName(name);
    box->setFixedSize(80, 24);
    return box;
}

void FlowParDialog::splitColumns(QVBoxLayout*& left, QVBoxLayout*& right)
{
    auto* main = new QHBoxLayout(this);
    left = new QVBoxLayout;
    right = new QVBoxLayout;
    // The left column gets three parts of the width and the right column two.
    main->addLayout(left, 3);
    main->addLayout(right, 2);
}

QGridLayout* FlowParDialog::gridFrame(QVBoxLayout* into, const QString& caption, const QString& frameName,
                                      const QString& countLabel, int columns, const QString& bookLabel)
{
    QGroupBox* f = frame(caption, frameName);
    auto* lay = new QGridLayout(f);
    lay->addWidget(new QLabel(countLabel, f), 0, 0);
    // The count box and grid made here are the dialog's only ones; ChangmshEdit and HideCellEditor
    // use them.
    untCntEdit = numBox(f, QStringLiteral("untCntEdit"));
    lay->addWidget(untCntEdit, 0, 1);
    lay->setColumnStretch(4, 1);
    mshEdit = new CellEditGrid(f, columns);
    mshEdit->grid()->setMinimumHeight(300);
    // The mode is read at edit time, so the grid follows later SetEditMode calls.
    mshEdit->editable = [this] { return mode_ != emBrowse; };
    mshEdit->stripBreaks = true;
    lay->addWidget(mshEdit->grid(), 1, 0, 1, 5);
    auto* bookRow = new QHBoxLayout;
    if (!bookLabel.isEmpty())
        bookRow->addWidget(new QLabel(bookLabel, f));
    bookRow->addStretch();
    cmdEdit.at(2)->setText(QStringLiteral("导入Excel"));
    cmdEdit.at(3)->setText(QStringLiteral("导出Excel"));
    bookRow->addWidget(cmdEdit.at(2));
    bookRow->addWidget(cmdEdit.at(3));
    lay->addLayout(bookRow, 2, 0, 1, 5);
    into->addWidget(f);
    return lay;
}

void FlowParDialog::HideCellEditor()
{
    // Dialogs without a grid have a null mshEdit.
    if (mshEdit)
        mshEdit->hideEditor();
}

QHBoxLayout* FlowParDialog::buttonRow(const QStringList& texts, const QList<int>& order)
{
    auto* row = new QHBoxLayout;
    // Texts go to as many buttons as both lists cover; order alone decides which buttons join the
    // row and in what sequence.
    for (int i = 0; i < cmdEdit.size() && i < texts.size(); ++i)
        cmdEdit.at(i)->setText(texts.at(i));
    row->addStretch();
    for (int i : order)
        row->addWidget(cmdEdit.at(i));
    return row;
}

void FlowParDialog::showRuleAndTime()
{
    SetOptionIndex(optVoteRule, gtFVYA.ya_rule);
    SetOptionIndex(optVoteAvailKey, gtFVYA.ya_availkey);
    showTime(gtFVYA.ya_time);
}

void FlowParDialog::storeRuleAndTime(YaType& item) const
{
    item.ya_rule = int16_t(GetOptionIndex(optVoteRule));
    item.ya_availkey = int16_t(GetOptionIndex(optVoteAvailKey));
    item.ya_time = timeLimit();
    item.ya_nokey = int16_t(cboNoKey->currentIndex());
}

void FlowParDialog::ChangmshEdit(int count)
{
    RunTrapped(where("ChangmshEdit"), [&] {
        // For example, 500 with a maximum of 200 gives 200, and a negative count gives 0.
        count = std::clamp(count, 0, untCntEdit->Max());
        mshEdit->hideEditor();
        // The grid is resized only when its row count differs.
        if (mshEdit->rows() != count)
            mshEdit->setRows(count);
    });
}

void FlowParDialog::showTime(int32_t seconds)
{
    // Zero or a negative number means no limit: the box is unchecked and 00:00 is shown.
    storedTime_ = seconds > 0 ? seconds : 0;
    chkTime->setChecked(seconds > 0);
    // A limit of an hour or more shows its hours, so that "确定" stores it back whole.
    const int32_t shown = seconds > 0 ? seconds % 86400 : 0;
    DTPicker->setDisplayFormat(shown >= 3600 ? QStringLiteral("HH:mm:ss") : QStringLiteral("mm:ss"));
    DTPicker->setTime(QTime(0, 0, 0).addSecs(shown));
    shownTime_ = shown;
}

int32_t FlowParDialog::timeLimit() const
{
    // An unchecked box stores no limit, whatever the picker shows.
    if (!chkTime->isChecked())
        return 0;
    const QTime t = DTPicker->time();
    const int32_t secs = t.hour() * 3600 + t.minute() * 60 + t.second();
    // A limit the picker cannot hold (a day or more) is kept while left alone.
    if (storedTime_ > 0 && secs == shownTime_)
        return storedTime_;
    return secs;
}

void FlowParDialog::tightenFrames()
{
    // Captions and rows kept close, as the designed dialogs hold them: the
    // frame takes its part of the designed size.
    if (QLayout* l = layout()) {
        l->setContentsMargins(4, 4, 4, 4);
        l->setSpacing(4);
    }
    // findChildren is recursive, so frames nested in other frames are tightened too.
    for (QGroupBox* g : findChildren<QGroupBox*>())
        if (QLayout* l = g->layout()) {
            l->setContentsMargins(2, 2, 2, 3);
            l->setSpacing(4);
        }
}

void FlowParDialog::placeForm(int widthTwips, int heightTwips)
{
    tightenFrames();
    // The designed size counts the frame in; the contents may need more.
    const QSize size = InsideOfDesign(widthTwips, heightTwips).expandedTo(sizeHint());
    setFixedSize(size);
    // Centred on the screen the agenda editor stands on, else on the primary
    // one, and kept on it with its whole frame.
    QWidget* editor = gFlowEditForDialogs.window ? gFlowEditForDialogs.window() : nullptr;
    QScreen* s = editor && editor->screen() ? editor->screen() : QGuiApplication::primaryScreen();
    if (s) {
        const QRect a = s->availableGeometry();
        // The rectangle includes the window frame, so the clamping below keeps the whole outer
        // window on the screen.
        QRect r(a.center() - QPoint(size.width() / 2, size.height() / 2), size + WindowFrame(this));
        r.moveBottom(std::min(r.bottom(), a.bottom()));
        // The top is clamped last, so a window taller than the screen keeps its title bar visible.
        r.moveTop(std::max(r.top(), a.top()));
        // move places the frame's top-left corner, which matches the rectangle built with the
        // frame included.
        move(r.topLeft());
    }
}

OfficeProgress FlowParDialog::progress()
{
    OfficeProgress p;
    p.start = [this](int max) {
        // A maximum of at least 1 avoids the 0..0 range, in which QProgressBar shows a busy
        // indicator.
        PBar->setRange(0, std::max(1, max));
        PBar->setValue(0);
        PBar->show();
    };
    p.value = [this](int v) { PBar->setValue(v); };
    // The bar is hidden again when the reader or writer finishes.
    p.done = [this] { PBar->hide(); };
    return p;
}

bool FlowParDialog::pickWorkbook(const QString& title, TextTable& table)
{
    // Offers .xls and .xlsx files, with the title in the dialog's caption.
    const QString file =
        frmShowCdlg::ShowOpen(QStringLiteral("Excel文件 (*.xls;*.xlsx)|*.xls;*.xlsx|"), QString(), title);
    // Cancel returns an empty name. A named file that does not exist is treated the same.
    if (file.isEmpty() || !ExistFile(file))
        return false;
    const OfficeProgress p = progress();
    // This returns true even when reading failed. Callers test for an empty table and report it
    // themselves.
    table = ReadExcelToAry(file, &p, 1, 1);
    return true;
}

void FlowParDialog::reportBookError(const char* procedure, const QString& message)
{
    // The dialog is re-enabled and the bar hidden before the error is shown, so the operator can
    // use the dialog again after the message.
    setEnabled(true);
    PBar->hide();
    ShowErr(where(procedure), message, true, true);
}

} // namespace vt
