/*
 * Runs a single download window that sends election or batch-vote tables to keypads and shows each
 * seat's progress on a seat map. instance builds the window once and runs Form_Load. Form_Load
 * lays out the controls, offers one kind based on miFlashDownType, and registers ShowFlashStatus
 * in gFlashReceiver; closeEvent and the destructor clear that registration. Choosing a table goes
 * through cboTable_Click, ChangMshEdit and FillTableRow, and choosing a row goes through
 * mshEdit_Click and ChangItem. The buttons call RunFlashCommand, which drives a FlashRun through
 * CommonStart, FlashNextTable and FlashMorePack. Per-seat states are painted on the map and
 * mirrored to frmFlashProcess when that dialog exists.
 */
#include "seating/devices/frmFlash.h"

#include "controls/utlSeatMap.h"
#include "core/FormSwitch.h"
#include "core/GeneralHelpers.h"
#include "core/MsgBox.h"
#include "core/SysPar.h"
#include "core/Twips.h"
#include "core/VbColor.h"
#include "core/mdlGeneralSub.h"
#include "core/mdlShowPar.h"
#include "core/mdlString.h"
#include "core/widgets/mdlForm.h"
#include "core/widgets/utlNumText.h"
#include "data/mdlDbPrivate.h"
#include "data/mdlFlashTable.h"
#include "data/mdlFlowEdit.h"
#include "data/mdlKeyTable.h"
#include "data/mdlMeetMap.h"
#include "links/ScreenReceivers.h"
#include "links/frmSDK.h"
#include "seating/devices/MapEditCommon.h"
#include "seating/devices/frmFlashProcess.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableWidget>

namespace vt {

namespace {

// The download type the next load of the screen takes.
int16_t gPendingDownType = 0;

// Sets the name and returns the same pointer, so a widget can be created and named in one
// expression.
template <class T> T* Named(T* w, const QString& name)
{
    w->setObjectName(name);
    return w;
}

QLabel* Label(QWidget* parent, const QString& text, const QString& name = QString())
{
    auto* l = new QLabel(text, parent);
    if (!name.isEmpty())
        l->setObjectName(name);
    return l;
}

// Creates the item on the first write with editing turned off. Later writes reuse that item, so
// cells filled by code stay read-only.
void SetCell(QTableWidget* grid, int row, int col, const QString& text)
{
    QTableWidgetItem* it = grid->item(row, col);
    if (!it) {
        it = new QTableWidgetItem();
        it->setFlags(it->flags() & ~Qt::ItemIsEditable);
        grid->setItem(row, col, it);
    }
    it->setText(text);
}

QString CellText(const QTableWidget* grid, int row, int col)
{
    const QTableWidgetItem* it = grid->item(row, col);
    return it ? it->text() : QString();
}

// Headers and column widths in units of the grid width over the column count
// (a width of 0 hides the column).
void SetColumns(QTableWidget* grid, const QStringList& headers, const QList<double>& units)
{
    grid->clear();
    grid->setColumnCount(int(headers.size()));
    grid->setHorizontalHeaderLabels(headers);
    // Example: a 300-pixel grid with a 1-pixel frame gives inner 294. With 9 headers, u is 32, so
    // a unit of 4.5 becomes 144 pixels. units.value returns 0 past the end of the list, so any
    // column without a unit is hidden.
    const int inner = grid->width() - 2 * grid->frameWidth() - 4;
    const int u = std::max(1, inner) / std::max<int>(1, int(headers.size()));
    for (int c = 0; c < headers.size(); ++c) {
        const double w = units.value(c);
        grid->setColumnHidden(c, w <= 0);
        if (w > 0)
            grid->setColumnWidth(c, int(w * u));
        if (QTableWidgetItem* h = grid->horizontalHeaderItem(c))
            h->setTextAlignment(Qt::AlignCenter);
    }
}

void Colour(QLabel* label, int32_t back, int32_t fore)
{
    // A label paints its Window colour only when auto-fill is on. Both colours are VB-style values
    // that FromVbColor converts.
    label->setAutoFillBackground(true);
    QPalette pal = label->palette();
    pal.setColor(QPalette::Window, FromVbColor(back));
    pal.setColor(QPalette::WindowText, FromVbColor(fore));
    label->setPalette(pal);
}

} // namespace

// Only the first call, or the first call after the deleted window leaves self_ null, builds the
// screen, registers it with FormLoaded and loads it. Every other call returns the same window.
frmFlash* frmFlash::instance()
{
    if (!self_) {
        self_ = new frmFlash();
        FormLoaded(self_);
        self_->Form_Load();
    }
    return self_;
}

// The constructor reads gPendingDownType, so a screen that is not yet built picks up this type. An
// existing screen gets it directly. Either way the screen ends up loaded but hidden.
void frmFlash::ShowFlash(int16_t eType)
{
    gPendingDownType = eType;
    if (exists())
        self_->miFlashDownType = eType;
    instance()->hide();
}

// Only a screen that does not exist yet resets the pending type to 0. A screen prepared by
// ShowFlash therefore keeps its type, while one opened here alone gets the non-batch kind.
QObject* frmFlash::ShowScreen()
{
    if (!exists())
        gPendingDownType = 0;
    frmFlash* f = instance();
    f->show();
    f->raise();
    return f;
}

// Because of WA_DeleteOnClose, close can delete the window; the QPointer shows whether it is gone.
// The result is false only when closeEvent refused the close and the window still exists.
bool frmFlash::Unload()
{
    if (!exists())
        return true;
    QPointer<frmFlash> f = self_;
    const bool closed = f->close();
    return closed || f.isNull();
}

frmFlash::frmFlash() : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmFlash"));
    setWindowTitle(QStringLiteral("数据下载"));
    // Deleting on close lets instance build a fresh screen the next time it is needed.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(TwipsToPx(15270), TwipsToPx(11040));
    miFlashDownType = gPendingDownType;
    BuildFrame();
}

// When self_ already points at another instance, the receiver stays as it is, so that screen's
// callback is not cleared by an older one being destroyed.
frmFlash::~frmFlash()
{
    // However the screen went, the host must not call into it any more.
    if (self_ == this || self_.isNull())
        gFlashReceiver = {};
}

// Creates every child widget with fixed positions inside its frame. The frames, the grids and the
// map get their sizes later, in resizeEvent.
void frmFlash::BuildFrame()
{
    fraBack0 = Named(new QGroupBox(this), QStringLiteral("fraBack0"));
    labTitle[0] = Label(fraBack0, QStringLiteral("下载类型"), QStringLiteral("labTitle0"));
    labTitle[0]->setGeometry(10, 22, 60, 22);
    cboFlashType = Named(new QComboBox(fraBack0), QStringLiteral("cboFlashType"));
    cboFlashType->setGeometry(74, 20, 180, 24);

    fraEdit = Named(new QGroupBox(this), QStringLiteral("fraEdit"));
    mshEdit = Named(new QTableWidget(fraEdit), QStringLiteral("mshEdit"));
    mshEdit->setSelectionBehavior(QAbstractItemView::SelectRows);
    mshEdit->setSelectionMode(QAbstractItemView::SingleSelection);
    mshEdit->verticalHeader()->setVisible(false);
    labCntItem = Label(fraEdit, QString(), QStringLiteral("labCntItem"));
    untCntEdit = Named(new utlNumText(fraEdit), QStringLiteral("untCntEdit"));
    labTable = Label(fraEdit, QString(), QStringLiteral("labTable"));
    cboTable = Named(new QComboBox(fraEdit), QStringLiteral("cboTable"));

    fraItem = Named(new QGroupBox(QStringLiteral("下载信息"), this), QStringLiteral("fraItem"));
    mshItem = Named(new QTableWidget(fraItem), QStringLiteral("mshItem"));
    mshItem->verticalHeader()->setVisible(false);
    labItems = Label(fraItem, QStringLiteral("项目个数:"), QStringLiteral("labItems"));
    untItems = Named(new utlNumText(fraItem), QStringLiteral("untItems"));

    seatMap = Named(new utlSeatMap(this), QStringLiteral("utlSeatMap"));
    seatMap->setEditMode(false);

    labTitle[1] = Label(this, QStringLiteral("下载类型:"), QStringLiteral("labTitle1"));
    labFlashTitle = Label(this, QString(), QStringLiteral("labFlashTitle"));
    labTitle[2] = Label(this, QStringLiteral("上次下载记录:"), QStringLiteral("labTitle2"));
    labRecordMsg = Label(this, QString(), QStringLiteral("labRecordMsg"));
    const QStringList legend{QStringLiteral("扫描初始化"), QStringLiteral("下载超时"),
                             QStringLiteral("检测到回应"), QStringLiteral("下载成功")};
    for (int i = 0; i < 4; ++i) {
        labState[i] = Label(this, legend[i], QStringLiteral("labState%1").arg(i));
        labState[i]->setAlignment(Qt::AlignCenter);
    }
    // The scan-init legend entry is created and coloured in Form_Load like the others, but it is
    // never shown.
    labState[0]->hide();

    fraControl = Named(new QFrame(this), QStringLiteral("fraControl"));
    // compact enough to sit right of the table frames on a 1024-pixel monitor
    fraControl->resize(690, 76);
    labFlashTable = Label(fraControl, QString(), QStringLiteral("labFlashTable"));
    labFlashTable->setGeometry(0, 0, 560, 24);
    labMulPage = Label(fraControl, QString(), QStringLiteral("labMulPage"));
    labMulPage->setGeometry(570, 0, 20, 24);
    labMulPage->installEventFilter(this);
    Label1 = Label(fraControl, QStringLiteral("键盘(空全部下载)"), QStringLiteral("Label1"));
    Label1->setGeometry(0, 40, 120, 28);
    txtFlashKeyTag = Named(new QLineEdit(fraControl), QStringLiteral("txtFlashKeyTag"));
    txtFlashKeyTag->setGeometry(122, 40, 110, 28);
    // Order on the bar: start, stop, unsuccessful, save (hidden), return.
    const struct {
        // index is both the cmdMenu slot and the argument passed to cmdMenu_Click. Save and return
        // share x 585 because save stays hidden.
        int index;
        const char* text;
        int x;
    } buttons[] = {{3, "开始下载", 240},
                   {2, "停止下载", 345},
                   {4, "下载未成功的键盘", 450},
                   {1, "保存设置", 585},
                   {0, "返回", 585}};
    for (const auto& b : buttons) {
        cmdMenu[b.index] = Named(new QPushButton(QString::fromUtf8(b.text), fraControl),
                                 QStringLiteral("cmdMenu%1").arg(b.index));
        cmdMenu[b.index]->setGeometry(b.x, 38, b.index == 4 ? 130 : 100, 32);
        // The slot index is captured by value, so each button reports its own index.
        connect(cmdMenu[b.index], &QPushButton::clicked, this, [this, i = b.index] { cmdMenu_Click(i); });
    }
    cmdMenu[1]->hide();

    connect(cboFlashType, &QComboBox::activated, this,
            [this](int i) { IniFlashType(mOfferedKinds.value(i)); });
    connect(cboTable, &QComboBox::activated, this, [this] { cboTable_Click(); });
    connect(mshEdit, &QTableWidget::currentCellChanged, this, [this] { mshEdit_Click(); });
    connect(mshEdit, &QTableWidget::cellClicked, this, [this] { mshEdit_Click(); });
    connect(untCntEdit, &utlNumText::Change, this, [this] {
        // While code sets the value with mbChangeEvents false, the Change signal does not call
        // back into ChangMshEdit.
        if (mbChangeEvents)
            ChangMshEdit(int(untCntEdit->Value()), false);
    });
    connect(untItems, &utlNumText::Change, this, [this] {
        if (mbChangeEvents)
            ChangItem(int(untItems->Value()), false);
    });
    // The map moves its cursor only while dragging: take the pressed cell here.
    connect(seatMap, &utlSeatMap::MouseDown, this, [this](int&, int&, float& x, float& y) {
        const QPoint hit = seatMap->HitTestCell(x, y);
        // HitTestCell returns the column as x and the row as y, with values of 0 or less outside
        // any cell. utlSeatMap_Click reads mbPressOnSeat to choose between filling the key tag and
        // clearing it.
        mbPressOnSeat = hit.x() > 0 && hit.y() > 0;
        if (mbPressOnSeat) {
            seatMap->setRow(int16_t(hit.y()));
            seatMap->setCol(int16_t(hit.x()));
        }
    });
    connect(seatMap, &utlSeatMap::Click, this, [this] { utlSeatMap_Click(); });
}

void frmFlash::Form_Load()
{
    GuardedRun(QStringLiteral("frmFlash_Form_Load"), [&] {
        gCurFormIdx = FormNo::Flash;
        // mRun must exist before IniFlashType, which calls ClearFlashStates and, through
        // RecordFlash, LoadRecord.
        mRun = std::make_unique<FlashRun>();
        ResizeFrm(this, 0);
        // Lay the controls out now: the hidden screen gets its resize only when shown.
        resizeEvent(nullptr);
        IniSeatMap();
        untItems->setMin(1);
        untItems->setMax(255);
        // Only one kind is ever offered: batch vote when the download type is 1, election
        // otherwise.
        mOfferedKinds = {miFlashDownType == 1 ? int32_t(ftBatchVote) : int32_t(ftElection)};
        cboFlashType->clear();
        for (int32_t k : mOfferedKinds)
            cboFlashType->addItem(GetFlashTableName(int16_t(k)));
        cboFlashType->setEnabled(!mOfferedKinds.isEmpty());
        if (!mOfferedKinds.isEmpty()) {
            cboFlashType->setCurrentIndex(0);
            IniFlashType(mOfferedKinds.first());
        }
        for (int i = 0; i < 4; ++i)
            Colour(labState[i], int32_t(GetScanStateColor(int16_t(i)).value_or(0)),
                   gSysPar.seattxtfont.ForeColor);
        mbNotifyProgress = true;
        // The callback captures this. closeEvent and the destructor reset gFlashReceiver, so it is
        // not called after the window has gone.
        gFlashReceiver.ShowFlashStatus = [this](const QString& tag, const QString& status, bool over,
                                                bool readState) {
            ShowFlashStatus(tag, status, over, readState);
        };
        // Set last, so resizeEvent does not redraw the map while loading is still in progress.
        mbLoaded = true;
    });
}

void frmFlash::IniSeatMap()
{
    // Leaves the map untouched when the grid holds no seat. Rows and columns are set before the
    // display-mode check, so an out-of-range seatshowtxt leaves a sized map that is never filled.
    GuardedRun(QStringLiteral("frmFlash_IniSeatMap"), [&] {
        bool anySeat = false;
        for (int r = 1; r <= gtSeatMap.rows() && !anySeat; ++r)
            for (int c = 1; c <= gtSeatMap.cols() && !anySeat; ++c)
                anySeat = gtSeatMap(r, c).lSeatState == ssSeat;
        if (!anySeat)
            return;
        ApplySeatFont(*seatMap, 0);
        ApplySeatFont(*seatMap, 1);
        seatMap->setRows(int16_t(gtSeatMap.rows()));
        seatMap->setCols(int16_t(gtSeatMap.cols()));
        static const int modes[3] = {0, 4, 14};
        if (gSysPar.seatshowtxt < 0 || gSysPar.seatshowtxt > 2)
            return;
        seatMap->setVisibleSeatTxt(modes[gSysPar.seatshowtxt]);
        for (int r = 1; r <= gtSeatMap.rows(); ++r)
            for (int c = 1; c <= gtSeatMap.cols(); ++c) {
                const SeatType& s = gtSeatMap(r, c);
                // The setters act on the control's current cell, so the cursor is moved before
                // each cell is written.
                seatMap->setRow(int16_t(r));
                seatMap->setCol(int16_t(c));
                seatMap->setSeatState(s.lSeatState);
                if (s.lSeatState != ssSeat)
                    continue;
                const int16_t man = FindVoteMan(0, s.iSeatNo);
                // A seat with no delegate found is drawn with a diagonal cross and its seat
                // number; a delegate with no name also falls back to the seat number.
                if (man <= 0) {
                    seatMap->setSeatState(smDiagonalCross);
                    seatMap->setSeatText(QString::number(s.iSeatNo));
                } else {
                    const QString& name = gtVoteMan[size_t(man)].ry_name;
                    seatMap->setSeatText(name.isEmpty() ? QString::number(s.iSeatNo) : name);
                }
                seatMap->setSeatRightFootnote(GetSeatKeyTag(int16_t(r), int16_t(c)));
            }
        seatMap->DrawMap();
    });
}

// miFlashType is set even for a kind outside the range, which only clears the labels. For a valid
// kind, mFlashKinds gets the one kind that FlashNextTable walks through.
void frmFlash::IniFlashType(int32_t kind)
{
    GuardedRun(QStringLiteral("frmFlash_IniFlashType"), [&] {
        miFlashType = kind;
        labFlashTable->clear();
        labMulPage->clear();
        if (kind < ftElection || kind > ftBatchVote)
            return;
        QString title = cboFlashType->currentText();
        LayoutGrids(kind);
        if (kind == ftElection || kind == ftBatchVote) {
            mFlashKinds = {miFlashDownType == 1 ? int32_t(ftBatchVote) : int32_t(ftElection)};
            title = miFlashDownType == 1 ? QStringLiteral("批次表决") : QStringLiteral("选举");
        }
        labFlashTitle->setText(title);
        fraEdit->setTitle(QString());

        // Change events stay off while the limits and the table list are rebuilt. They come back
        // on only when there is a table, before it is selected.
        mbChangeEvents = false;
        untCntEdit->setMin(1);
        untCntEdit->setMax(kMaxFlashTables);
        cboTable->clear();
        for (int n = 1; n <= gsFlashTable.ubound(1); ++n)
            cboTable->addItem(QString::number(n) + QStringLiteral("表"));
        if (cboTable->count() > 0) {
            mbChangeEvents = true;
            cboTable->setCurrentIndex(0);
            cboTable_Click();
            // Selects the first record row, since row 0 is hidden, so the item grid is filled for
            // it.
            mshEdit->setCurrentCell(1, 0);
            mshEdit_Click();
        }
        // LayoutGrids changed mEditLayout, so the frames are laid out again.
        resizeEvent(nullptr);

        // An empty tag is passed to ClearFlashStates here. The map is then redrawn, and the last
        // saved record paints the seats that were already flashed.
        mRun->ClearFlashStates(QString());
        IniSeatMap();
        RecordFlash(false);
    });
}

void frmFlash::LayoutGrids(int32_t kind)
{
    // Row 0 stands for the grid's fixed header row: the headers show above it.
    mshEdit->setRowCount(2);
    mshEdit->setRowHidden(0, true);
    mshItem->setRowCount(2);
    mshItem->setRowHidden(0, true);
    const QString nameTip = QStringLiteral("姓名") + GetMaxCharsTip(false);
    // mEditLayout holds, in twips, the entry frame height, how much shorter than it the grid is,
    // and the gap above the item frame, plus whether the item frame is shown. resizeEvent reads
    // it.
    mEditLayout = {4200, 400, 100, true};
    switch (kind) {
    case ftEvaluatRule:
        SetColumns(mshEdit,
                   {QStringLiteral("名称"), QStringLiteral("项数"), QStringLiteral("默认值"),
                    QStringLiteral("各项内容")},
                   {2.5, 1, 0, 0});
        SetColumns(mshItem, {QStringLiteral("序号"), nameTip}, {0.3, 1.5});
        mEditLayout = {4800, 600, 300, true};
        break;
    case ftGradeRule: {
        // grading: the unit is the width over 3, whatever the column count
        const double k = 7.0 / 3.0;
        SetColumns(mshEdit,
                   {QStringLiteral("序号"), QStringLiteral("评分单位"), QStringLiteral("整数位"),
                    QStringLiteral("小数位"), QStringLiteral("默认分值"), QStringLiteral("下限分值"),
                    QStringLiteral("上限分值")},
                   {0.5 * k, 1 * k, 0.8 * k, 0.8 * k, 1.2 * k, 1.2 * k, 1.2 * k});
        // Grading has no item list: the grid is emptied, and itemShown false hides its frame.
        mshItem->clear();
        mshItem->setColumnCount(0);
        mEditLayout = {8800, 800, 100, false};
        break;
    }
    case ftVoidItem:
        SetColumns(mshEdit, {QStringLiteral("表号"), QStringLiteral("项数"), QStringLiteral("屏蔽项")},
                   {0.3, 0.3, 2.2});
        SetColumns(mshItem, {QStringLiteral("序号"), QStringLiteral("有效")}, {0.2, 0.2});
        // The void-item grid has a fixed row count; ChangItem marks every row instead of resizing
        // it.
        mshItem->setRowCount(kVoidItemRows);
        mshItem->setRowHidden(0, true);
        mEditLayout = {4800, 600, 300, true};
        break;
    default:
        // Only two units are given for nine columns, so just the table number and item count show,
        // at 4.5 and 2 ninths of the width.
        SetColumns(mshEdit,
                   {QStringLiteral("表号+类型"), QStringLiteral("项数"), QStringLiteral("大分值"),
                    QStringLiteral("屏蔽表"), QStringLiteral("缺选"), QStringLiteral("缺省值"),
                    QStringLiteral("操作模式"), QStringLiteral("显示编号"), QStringLiteral("各项内容")},
                   {4.5, 2});
        SetColumns(mshItem,
                   {QStringLiteral("序号"), QStringLiteral("分类"), QStringLiteral("规则"), nameTip,
                    QStringLiteral("测评")},
                   {0.8, 0, 0, 2.8, 0});
        break;
    }
    labCntItem->setText(QStringLiteral("表数"));
    labCntItem->show();
    labTable->clear();
    labTable->hide();
    cboTable->hide();
    fraItem->setVisible(mEditLayout.itemShown);
}

// Rows are numbered across three ranges. For example, with giVoteKeySets 3 and giAllKeySets 5, row
// 2 is built-in vote 2, row 4 is built-in 1 and row 6 is custom 1.
QString frmFlash::EvalRuleName(int row)
{
    const QString e = GetItemKeyName(1);
    if (row <= giVoteKeySets)
        return QStringLiteral("内置表决") + QString::number(row);
    if (row <= giAllKeySets)
        return QStringLiteral("内置") + e + QString::number(row - giVoteKeySets);
    return QStringLiteral("自定义") + e + QString::number(row - giAllKeySets);
}

void frmFlash::FillTableRow(int row, const QString& record)
{
    QStringList f;
    // SplitEsc returns the upper index, as ChangItem's c <= ub shows, so adding 1 gives the field
    // count. A record with too few fields leaves the row as it was.
    const int fields = SplitEsc(f, record, QLatin1Char('|')) + 1;
    switch (miFlashType) {
    case ftElection:
    case ftBatchVote:
        if (fields < 9)
            return;
        // Election and batch vote map the nine fields to the nine columns, adding the kind's name
        // after the table number in column 0.
        for (int c = 0; c < 9; ++c)
            SetCell(mshEdit, row, c,
                    c == 0 ? f[0] + QLatin1Char(' ') +
                                 (miFlashType == ftElection ? QStringLiteral("名单式选举")
                                                            : QStringLiteral("批次表决"))
                           : f[c]);
        break;
    case ftEvaluatRule:
        if (fields < 3)
            return;
        SetCell(mshEdit, row, 0, EvalRuleName(row));
        for (int c = 0; c < 3; ++c)
            SetCell(mshEdit, row, c + 1, f[c]);
        break;
    case ftGradeRule:
        if (fields < 6)
            return;
        SetCell(mshEdit, row, 0, QString::number(row));
        SetCell(mshEdit, row, 1, f[0]);
        // Fields 1 to 5 become columns 2 to 6, each reduced to its leading number.
        for (int c = 1; c < 6; ++c)
            SetCell(mshEdit, row, c + 1, NumToStrNonNeg(LeadingNumber(f[c])));
        break;
    case ftVoidItem: {
        if (fields < 2)
            return;
        // The count leaves out empty entries, so a trailing comma does not add an item. The raw
        // list goes in the last column, which mshEdit_Click reads.
        QStringList shielded;
        SplitEsc(shielded, f[1], QLatin1Char(','));
        shielded.removeAll(QString());
        SetCell(mshEdit, row, 0, f[0]);
        SetCell(mshEdit, row, 1, QString::number(shielded.size()));
        SetCell(mshEdit, row, 2, f[1]);
        break;
    }
    default:
        break;
    }
}

void frmFlash::cboTable_Click()
{
    // miSelTable is 1-based. Column 0 of the table's record row holds its record count. An invalid
    // selection passes 0, which turns off start and stop.
    miSelTable = cboTable->currentIndex() + 1;
    const bool has = miSelTable >= 1 && miSelTable <= gsFlashTable.ubound(1) && gsFlashTable.ubound(2) >= 0;
    ChangMshEdit(has ? int(LeadingNumber(gsFlashTable.at(miSelTable, 0))) : 0, true);
}

void frmFlash::ChangMshEdit(int count, bool initial)
{
    GuardedRun(QStringLiteral("frmFlash_ChangMshEdit"), [&] {
        cmdMenu[3]->setEnabled(count > 0);
        cmdMenu[2]->setEnabled(count > 0);
        if (count <= 0)
            return;
        // If the size is unchanged, nothing is refilled except on an initial call.
        count = std::clamp(count, 1, kMaxFlashTables);
        if (mshEdit->rowCount() == count + 1 && !initial)
            return;
        // A non-initial change refills from the old last row. Example: with 4 rows (3 records) and
        // a count of 5, rows 3 to 5 are filled. When shrinking, first is past count, so rows are
        // only cut.
        const int first = initial ? 1 : std::max(1, mshEdit->rowCount() - 1);
        mshEdit->setRowCount(count + 1);
        mshEdit->setRowHidden(0, true);
        const bool inTable = miSelTable >= 1 && miSelTable <= gsFlashTable.ubound(1);
        for (int r = first; r <= count; ++r)
            FillTableRow(r,
                         inTable && r <= gsFlashTable.ubound(2) ? gsFlashTable.at(miSelTable, r) : QString());
        if (int(untCntEdit->Value()) != count) {
            const bool was = mbChangeEvents;
            mbChangeEvents = false;
            untCntEdit->setValue(count);
            mbChangeEvents = was;
        }
        // Writes the count back, so the table's stored record count follows the number box.
        if (inTable && gsFlashTable.ubound(2) >= 0)
            gsFlashTable.at(miSelTable, 0) = QString::number(count);
    });
}

void frmFlash::mshEdit_Click()
{
    // Grade rules have no item list, so they do nothing here.
    if (miFlashType != ftElection && miFlashType != ftEvaluatRule && miFlashType != ftVoidItem &&
        miFlashType != ftBatchVote)
        return;
    const int row = mshEdit->currentRow();
    if (row <= 0)
        return;
    mItems.clear();
    SplitEsc(mItems, CellText(mshEdit, row, mshEdit->columnCount() - 1),
             miFlashType == ftVoidItem ? QLatin1Char(',') : QLatin1Char('/'));
    ChangItem(int(LeadingNumber(CellText(mshEdit, row, 1))), true);
}

void frmFlash::ChangItem(int count, bool initial)
{
    GuardedRun(QStringLiteral("frmFlash_ChangItem"), [&] {
        if (miFlashType == ftVoidItem) {
            // the shield list: every item of the keypad, a mark on those not shielded
            for (int r = 1; r < mshItem->rowCount(); ++r) {
                SetCell(mshItem, r, 0, QString::number(r));
                // Example: mItems {"2","5"} leaves rows 2 and 5 unmarked and ticks every other
                // row.
                SetCell(mshItem, r, 1, mItems.contains(QString::number(r)) ? QString() : QStringLiteral("√"));
            }
            return;
        }
        // The same partial refill as in ChangMshEdit applies, with counts clamped to 1 to 255.
        count = std::clamp(count, 1, 255);
        if (mshItem->rowCount() == count + 1 && !initial)
            return;
        const int first = initial ? 1 : std::max(1, mshItem->rowCount() - 1);
        mshItem->setRowCount(count + 1);
        mshItem->setRowHidden(0, true);
        for (int r = first; r <= count; ++r) {
            SetCell(mshItem, r, 0, QString::number(r));
            if (r > mItems.size())
                continue;
            QStringList fields;
            // Up to three '<'-separated parts fill columns 1 to 3, as far as the grid has columns.
            const int ub = SplitEsc(fields, mItems[r - 1], QLatin1Char('<'));
            for (int c = 0; c <= ub && c < 3 && c + 1 < mshItem->columnCount(); ++c)
                SetCell(mshItem, r, c + 1, fields[c]);
            if (miFlashType == ftElection)
                SetCell(mshItem, r, std::min(ub, 2) + 2, QStringLiteral("√"));
        }
        if (int(untItems->Value()) != count) {
            const bool was = mbChangeEvents;
            mbChangeEvents = false;
            untItems->setValue(count);
            mbChangeEvents = was;
        }
    });
}

void frmFlash::utlSeatMap_Click()
{
    const int r = seatMap->Row(), c = seatMap->Col();
    // Only a press that started on a cell inside the grid fills the tag. Any other click clears
    // it. The tag is what ClearFlashStates and BuildKeyList receive.
    if (mbPressOnSeat && r >= 1 && c >= 1 && r <= gtSeatMap.rows() && c <= gtSeatMap.cols())
        txtFlashKeyTag->setText(GetSeatKeyTag(int16_t(r), int16_t(c)));
    else
        txtFlashKeyTag->clear();
}

void frmFlash::cmdMenu_Click(int index)
{
    // Slot 2 (stop) runs command 0, slot 3 (start) runs command 1 and slot 4 runs command 3. Slot
    // 1, the hidden save button, does nothing.
    switch (index) {
    case 0:
        hide();
        // Returning hides this screen and brings the progress dialog forward when it is still
        // open.
        if (frmFlashProcess::exists()) {
            frmFlashProcess::instance()->show();
            frmFlashProcess::instance()->raise();
        } else {
            // The dialog was closed while the run went on: leaving here unloads the screen.
            close();
        }
        break;
    case 2:
        RunFlashCommand(0);
        break;
    case 3:
        RunFlashCommand(1);
        break;
    case 4:
        RunFlashCommand(3);
        break;
    default:
        break;
    }
}

// ---- The run ------------------------------------------------------------------

void frmFlash::EnableFlashControls(bool enabled)
{
    // Stop (2) and return (0) are left out, so they stay usable during a run.
    for (int i : {1, 3, 4})
        cmdMenu[i]->setEnabled(enabled);
    txtFlashKeyTag->setEnabled(enabled);
    untCntEdit->setEnabled(enabled);
    mshEdit->setEnabled(enabled);
    cboFlashType->setEnabled(enabled);
}

void frmFlash::RunFlashCommand(int16_t iCmd)
{
    try {
        switch (iCmd) {
        case 0:
            // Stops the device, saves the record of the run, and tells the progress dialog that
            // the run has stopped.
            EnableFlashControls(true);
            frmSDK::instance()->StopFlash();
            RecordFlash(true);
            SetScanFlash(true, false);
            break;
        case 1: {
            const QString tag = txtFlashKeyTag->text();
            // When the tag names a seat, only that seat's state is cleared and repainted. An empty
            // tag redraws the whole map.
            if (std::optional<QPoint> cell = mRun->ClearFlashStates(tag))
                PaintSeatState(*cell, fsCleared);
            else if (tag.isEmpty())
                IniSeatMap();
            mbUnflashedOnly = false;
            CommonStart();
            break;
        }
        case 2:
            mbUnflashedOnly = false;
            CommonStart();
            break;
        case 3:
            // Only seats not yet flashed are sent. When none are left, a message is shown and
            // nothing starts.
            mbUnflashedOnly = true;
            mRun->ResetUnflashedStates();
            if (mRun->GetFirstUnflashedKeyTag().isEmpty()) {
                MsgBox(QStringLiteral("所有键盘都已下载成功"), vbInformation,
                       QStringLiteral("提示:如需重新下载请点击开始下载"));
                return;
            }
            CommonStart();
            break;
        default:
            break;
        }
    } catch (...) {
        // The commands carry on whatever failed inside them.
    }
}

void frmFlash::CommonStart()
{
    // Controls are turned off before sending. SetScanFlash then sets mbFlashing and tells the
    // dialog.
    EnableFlashControls(false);
    FlashNextTable(true);
    labFlashTable->clear();
    labMulPage->clear();
    SetScanFlash(true, true);
}

void frmFlash::FlashNextTable(bool first)
{
    if (mFlashKinds.isEmpty())
        return;
    // The first call starts at 0 and each later call moves one step. Past the last kind it returns
    // without sending, so with a single kind only the first call sends.
    if (first) {
        miFlashPos = 0;
    } else if (miFlashPos + 1 < mFlashKinds.size()) {
        ++miFlashPos;
    } else {
        return;
    }
    FlashMorePack(mFlashKinds[miFlashPos]);
}

void frmFlash::FlashMorePack(int32_t eType)
{
    GuardedRun(QStringLiteral("frmFlash_FlashMorePack"), [&] {
        // Only election and batch-vote tables are sent; any other kind quietly sends nothing.
        if (eType != ftElection && eType != ftBatchVote)
            return;
        const QString list = mRun->BuildKeyList(mbUnflashedOnly, txtFlashKeyTag->text());
        mRun->Send(eType, list);
    });
}

void frmFlash::MarkSeatFlashFailed(const QString& keyTag)
{
    // A cell is returned only when FlashRun finds the tag; state -1 takes that state's colour.
    if (const std::optional<QPoint> cell = mRun->MarkSeatFlashFailed(keyTag))
        PaintSeatState(*cell, -1);
}

void frmFlash::PaintSeatState(const QPoint& cell, int32_t state)
{
    // A seat without a delegate keeps its hatching: the control paints plain seats only.
    seatMap->SetAvileSeatShow(int16_t(cell.y()), int16_t(cell.x()),
                              int32_t(GetScanStateColor(int16_t(state)).value_or(0)));
}

void frmFlash::ShowFlashStatus(const QString& sKeyTag, const QString& sStatus, bool bOver, bool bReadState)
{
    // Reports that are not state reads mark the seat flashed when over, and answered otherwise.
    if (!bReadState) {
        const int32_t state = bOver ? fsFlashed : fsAnswered;
        if (std::optional<QPoint> cell = mRun->SetSeatFlashState(sKeyTag, state))
            PaintSeatState(*cell, state);
    }
    ShowStatus(FlashRun::StatusText(sKeyTag, sStatus));
    // When a seat is done, the dialog's progress shows the success count out of giKeyCount. A
    // report that is not over, with tag "0", runs the stop command instead.
    if (bOver) {
        if (frmFlashProcess::exists())
            frmFlashProcess::instance()->ShowFlashProgress(1, GetSuccCount(), giKeyCount);
    } else if (sKeyTag == QLatin1String("0")) {
        RunFlashCommand(0);
    }
}

void frmFlash::ShowStatus(const QString& text)
{
    labFlashTable->setText(text);
    if (frmFlashProcess::exists())
        frmFlashProcess::instance()->ShowFlashMsg(text);
}

void frmFlash::SetScanFlash(bool bSelf, bool bFlash)
{
    try {
        // A request from outside runs the command with mbNotifyProgress off. The
        // SetScanFlash(true, …) reached through that command then does not echo back to the
        // dialog.
        if (!bSelf) {
            mbNotifyProgress = false;
            if (bFlash) {
                txtFlashKeyTag->clear();
                RunFlashCommand(1);
            } else {
                RunFlashCommand(0);
            }
            mbNotifyProgress = true;
            mbFlashing = bFlash;
        } else {
            // Set first: a stop reached from within the dialog's update must stay a stop.
            mbFlashing = bFlash;
            if (mbNotifyProgress && frmFlashProcess::exists())
                frmFlashProcess::instance()->SetScanFlash(bFlash);
        }
    } catch (...) {
        mbNotifyProgress = true;
    }
}

// Both return 0 until Form_Load has created mRun.
int16_t frmFlash::GetSuccCount() const { return mRun ? mRun->GetSuccCount() : 0; }

int32_t frmFlash::flashState(int row, int col) const { return mRun ? mRun->state(row, col) : 0; }

void frmFlash::ShowRecordMsg(const QString& time, const QString& key)
{
    labRecordMsg->setText(time + QStringLiteral("  下载个数") + key);
    if (frmFlashProcess::exists())
        frmFlashProcess::instance()->ShowFlashRecord(time, key);
}

bool frmFlash::RecordFlash(bool bSave)
{
    // The record line is cleared first, so a missing or failed record leaves it empty.
    ShowRecordMsg(QString(), QString());
    // Uses the kind of the current run, or miFlashType when miFlashPos is outside mFlashKinds.
    const int32_t kind = mFlashKinds.value(miFlashPos, miFlashType);
    QString time, key;
    try {
        if (bSave) {
            mRun->SaveRecord(kind, time, key);
        } else {
            std::vector<QPoint> flashed;
            // No stored record returns true with the line empty; otherwise the seats it lists are
            // painted as flashed.
            if (!mRun->LoadRecord(kind, time, key, flashed))
                return true;
            for (const QPoint& cell : flashed)
                PaintSeatState(cell, fsFlashed);
        }
    } catch (const std::exception& e) {
        MsgBox(QString::fromStdString(e.what()), vbInformation, QStringLiteral("frmFlash_RecordFlash"));
        return false;
    }
    ShowRecordMsg(time, key);
    return true;
}

// ---- Window -------------------------------------------------------------------

void frmFlash::closeEvent(QCloseEvent* e)
{
    // During a download the user is asked first. Answering no keeps the window open; answering yes
    // stops the run before closing.
    if (mbFlashing) {
        if (MsgBox(QStringLiteral("正在下载数据，是否停止退出"), vbYesNo | vbQuestion,
                   QStringLiteral("提示")) != vbYes) {
            e->ignore();
            return;
        }
        RunFlashCommand(0);
    }
    // Cleared before the window goes, so the receiver no longer calls this screen.
    gFlashReceiver = {};
    e->accept();
}

bool frmFlash::eventFilter(QObject* o, QEvent* e)
{
    // Ctrl and a press on the download hint shows the hidden device host.
    if (o == labMulPage && e->type() == QEvent::MouseButtonPress &&
        (static_cast<QMouseEvent*>(e)->modifiers() & Qt::ControlModifier))
        frmSDK::instance()->show();
    return QWidget::eventFilter(o, e);
}

void frmFlash::keyPressEvent(QKeyEvent* e)
{
    // Escape acts as the return button only while that button is enabled.
    if (e->key() == Qt::Key_Escape && cmdMenu[0]->isEnabled()) {
        cmdMenu_Click(0);
        return;
    }
    QWidget::keyPressEvent(e);
}

void frmFlash::resizeEvent(QResizeEvent*)
{
    // Form_Load and IniFlashType also call this with nullptr, which is why the event is never
    // read.
    if (isMinimized())
        return;
    const int W = width(), H = height();
    const int left = 8;
    fraBack0->setGeometry(left, 8, 300, 56);
    // A table frame over an entry frame, sized by the kind shown.
    const int editH = TwipsToPx(mEditLayout.editH);
    fraEdit->setGeometry(left, 70, 300, editH);
    mshEdit->setGeometry(8, 20, 284, editH - TwipsToPx(mEditLayout.gridLess) - 20);
    labCntItem->setGeometry(8, editH - 28, 40, 22);
    untCntEdit->setGeometry(50, editH - 30, 80, 24);
    labTable->setGeometry(140, editH - 28, 40, 22);
    cboTable->setGeometry(180, editH - 30, 100, 24);
    const int itemTop = fraEdit->geometry().bottom() + 1 + TwipsToPx(mEditLayout.itemGap);
    // The item frame fills the height down to 600 twips above the bottom, but is never shorter
    // than 120 pixels.
    const int itemH = std::max(120, H - itemTop - TwipsToPx(600));
    fraItem->setGeometry(left, itemTop, 300, itemH);
    mshItem->setGeometry(8, 20, 284, std::max(40, itemH - 60));
    labItems->setGeometry(8, itemH - 32, 70, 22);
    untItems->setGeometry(80, itemH - 34, 80, 24);

    // Over the map: the kind and the legend, then the record of the last
    // download on a line of its own, so the whole record shows.
    const int mapLeft = fraBack0->geometry().right() + 12;
    labTitle[1]->setGeometry(mapLeft, 12, 70, 22);
    labFlashTitle->setGeometry(mapLeft + 72, 12, 120, 22);
    int x = W - 8;
    for (int i = 3; i >= 0; --i) {
        x -= 90;
        labState[i]->setGeometry(x, 12, 84, 22);
    }
    labTitle[2]->setGeometry(mapLeft, 38, 100, 22);
    labRecordMsg->setGeometry(mapLeft + 102, 38, std::max(0, W - 16 - (mapLeft + 102)), 22);
    // The button bar is right-aligned, never left of the map, with its bottom level with the item
    // frame's bottom.
    fraControl->move(std::max(mapLeft, W - fraControl->width() - 16), itemTop + itemH - fraControl->height());
    const QSize before = seatMap->size();
    const int mapTop = 68;
    // The map fills the space from y 68 down to 8 pixels above the button bar, at least 50 pixels
    // each way.
    seatMap->setGeometry(mapLeft, mapTop, std::max(50, W - mapLeft - 16),
                         std::max(50, fraControl->y() - mapTop - 8));
    // A new map size empties the control's cells; draw them again with their states.
    if (mbLoaded && seatMap->size() != before && isVisible()) {
        IniSeatMap();
        for (int r = 1; r <= gtSeatMap.rows(); ++r)
            for (int c = 1; c <= gtSeatMap.cols(); ++c)
                if (const int32_t s = flashState(r, c); s == fsAnswered || s == fsFlashed)
                    PaintSeatState(QPoint(c, r), s);
    }
}

} // namespace vt
