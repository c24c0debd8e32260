// Device maintenance: the seat table (edited in place, numbered
// automatically, exchanged with a workbook, confirmed into the seat array)
// and storing the seat map.
#include "controls/utlSeatMap.h"
#include "core/GeneralHelpers.h"
#include "core/MsgBox.h"
#include "core/SysPar.h"
#include "core/Twips.h"
#include "core/mdlFile.h"
#include "core/office/mdlMSExcel.h"
#include "core/widgets/frmShowCdlg.h"
#include "data/MeetingLimits.h"
#include "data/mdlDb.h"
#include "data/mdlDbPrivate.h"
#include "data/mdlMeetMap.h"
#include "data/mdlSeatMapStore.h"
#include "seating/devices/MapEditCommon.h"
#include "seating/devices/SeatAddressIndex.h"
#include "seating/devices/frmMapEdit.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <cmath>
#include <limits>

namespace vt {

namespace {

const QString kTitle = QStringLiteral("提示");
// Workbook in the template folder that export writes to. Import names it when the columns do not
// match.
const QString kBook = QStringLiteral("键盘布局表.xlsx");
// Table column indexes used below: 0 position label, 1 seat number, 2 zone, 3 row, 4 column, 5
// base, 6 key, 7 SN, 8 state.
constexpr int kCols = 9;

// Built once. Export takes entries 1..8, leaving out the position label.
const QStringList& Headers()
{
    static const QStringList h{
        QStringLiteral("行 列"),    QStringLiteral("座位编号"), QStringLiteral("分区"),
        QStringLiteral("行(排)"),   QStringLiteral("列(座)"),   QStringLiteral("基站编号"),
        QStringLiteral("键盘编号"), QStringLiteral("键盘SN"),   QStringLiteral("座位状态")};
    return h;
}

// The whole trimmed text must parse as a number, so "12abc" and empty text both fail.
bool IsNumeric(const QString& text)
{
    bool ok = false;
    text.trimmed().toDouble(&ok);
    return ok;
}

// The whole-number value of a cell text ("12abc" is 12), if it fits the range.
template <class T> std::optional<T> CellNumber(const QString& text)
{
    // trunc drops the fraction toward zero. A value outside T's range, such as 40000 for int16_t,
    // gives nullopt, and the caller refuses the row.
    const double v = std::trunc(LeadingNumber(text));
    if (v < double(std::numeric_limits<T>::min()) || v > double(std::numeric_limits<T>::max()))
        return std::nullopt;
    return T(v);
}

// Sets the wait cursor for its own lifetime. Qt stacks override cursors, so each instance restores
// exactly one level on any way out of its scope.
struct HourGlass {
    HourGlass() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~HourGlass() { QApplication::restoreOverrideCursor(); }
};

} // namespace

// The table itself cannot be edited. Double-clicking puts a borderless line edit over the cell,
// and its text is mirrored into the cell as it changes.
void frmMapEdit::BuildSeatTable()
{
    picSeatTable = new QFrame(this);
    picSeatTable->setObjectName(QStringLiteral("picSeatTable"));
    picSeatTable->setFrameShape(QFrame::Box);
    picSeatTable->setStyleSheet(QStringLiteral("QFrame#picSeatTable{background:white;}"));
    picSeatTable->resize(760, 500);
    mshSeatTable = new QTableWidget(picSeatTable);
    mshSeatTable->setObjectName(QStringLiteral("mshSeatTable"));
    mshSeatTable->setGeometry(8, 8, 744, 420);
    mshSeatTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    mshSeatTable->setSelectionMode(QAbstractItemView::SingleSelection);
    mshSeatTable->verticalHeader()->hide();
    // The editor is a child of the viewport, so visualItemRect, which is in viewport coordinates,
    // places it right over the cell.
    txtInputValue = new QLineEdit(mshSeatTable->viewport());
    txtInputValue->setObjectName(QStringLiteral("txtInputValue"));
    txtInputValue->setFrame(false);
    txtInputValue->setAlignment(Qt::AlignCenter);
    txtInputValue->setFont(QFont(QStringLiteral("黑体"), 12, QFont::Bold));
    txtInputValue->hide();
    txtInputValue->installEventFilter(this);
    connect(txtInputValue, &QLineEdit::textChanged, this, [this] { InputValueChanged(); });
    connect(mshSeatTable, &QTableWidget::cellDoubleClicked, this, [this](int r, int c) { EditCell(r, c); });
    // Any change of current cell or any scroll hides the editor, so it never sits over a cell
    // other than the one it writes to.
    connect(mshSeatTable, &QTableWidget::currentCellChanged, this, [this] { txtInputValue->hide(); });
    connect(mshSeatTable->verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this] { txtInputValue->hide(); });
    connect(mshSeatTable->horizontalScrollBar(), &QScrollBar::valueChanged, this,
            [this] { txtInputValue->hide(); });

    const auto button = [this](const QString& name, const QString& text, int x, int w) {
        auto* b = new QPushButton(text, picSeatTable);
        b->setObjectName(name);
        b->setGeometry(x, 440, w, 28);
        // pressed fires before clicked, so the editor is already hidden when each button's action
        // runs.
        connect(b, &QPushButton::pressed, this, [this] { txtInputValue->hide(); });
        return b;
    };
    cmdAutoSet[0] = button(QStringLiteral("cmdAutoSet0"), QStringLiteral("座位编号自动递增"), 8, 120);
    cmdAutoSet[1] = button(QStringLiteral("cmdAutoSet1"), QStringLiteral("基站键盘自动设置"), 132, 120);
    cmdEdit[0] = button(QStringLiteral("cmdEdit0"), QStringLiteral("导入Excel"), 256, 80);
    cmdEdit[1] = button(QStringLiteral("cmdEdit1"), QStringLiteral("导出Excel"), 340, 80);
    cmdSeatSave = button(QStringLiteral("cmdSeatSave"), QStringLiteral("确 定"), 540, 80);
    cmdSeatExit = button(QStringLiteral("cmdSeatExit"), QStringLiteral("取 消"), 624, 80);
    auto* legend = new QLabel(QStringLiteral("座位状态\n座位 0  空位 1  "), picSeatTable);
    legend->setObjectName(QStringLiteral("slabSeatState"));
    legend->setGeometry(428, 434, 108, 40);
    for (int i = 0; i < 2; ++i) {
        // Index 0 of each pair is seat numbering or import. Index 1 is base/key addressing or
        // export.
        connect(cmdAutoSet[i], &QPushButton::clicked, this, [this, i] { AutoSetSeat(i, true); });
        connect(cmdEdit[i], &QPushButton::clicked, this, [this, i] {
            txtInputValue->hide();
            SeatTableSheet(i == 0);
        });
    }
    connect(cmdSeatSave, &QPushButton::clicked, this, [this] { SeatTableSave(); });
    connect(cmdSeatExit, &QPushButton::clicked, this, [this] { SeatTableExit(); });
}

void frmMapEdit::FlashSeatTable(bool show)
{
    txtInputValue->hide();
    // clear drops the items and the header labels as well, so both are set again.
    mshSeatTable->clear();
    mshSeatTable->setColumnCount(kCols);
    mshSeatTable->setHorizontalHeaderLabels(Headers());
    // Column 7 (SN) gets a fixed 1800 twips. Each other column gets what is left after that and
    // 100 more twips, divided by 9 less one, and never under 40 px. A viewport of 11160 twips
    // gives (11160-1900)/9-1, about 1027 twips.
    const int w = TwipsToPx((PxToTwips(mshSeatTable->viewport()->width()) - 1800 - 100) / 9 - 1);
    for (int c = 0; c < kCols; ++c)
        mshSeatTable->setColumnWidth(c, c == 7 ? TwipsToPx(1800) : std::max(w, 40));
    const int rows = gtSeatMap.rows(), cols = gtSeatMap.cols();
    // There is one table row per cell, aisles included, in row-major order: row t = (r-1)*cols +
    // c-1. SaveSeatTable and ReportConflict rely on this order.
    mshSeatTable->setRowCount(rows * cols);
    int t = 0;
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= cols; ++c, ++t) {
            const SeatType& s = gtSeatMap(r, c);
            const QString texts[kCols] = {QString::number(r) + QStringLiteral("行 ") + QString::number(c) +
                                              QStringLiteral("列"),
                                          QString::number(s.iSeatNo),
                                          QString::number(s.iZoneNo),
                                          QString::number(s.iRowNo),
                                          QString::number(s.iColNo),
                                          QString::number(s.iBaseNo),
                                          QString::number(s.iKeyNo),
                                          s.sKeySN,
                                          QString::number(s.lSeatState)};
            for (int k = 0; k < kCols; ++k)
                mshSeatTable->setItem(t, k, new QTableWidgetItem(texts[k]));
        }
    picSeatTable->setVisible(show);
}

void frmMapEdit::EditCell(int row, int col)
{
    // Column 0, the position label, cannot be edited. An invalid row only hides the editor.
    if (row < 0 || row >= mshSeatTable->rowCount() || col < 1) {
        txtInputValue->hide();
        return;
    }
    // setCurrentCell fires currentCellChanged, which hides the editor, so the editor is shown only
    // after it.
    mshSeatTable->setCurrentCell(row, col);
    const QRect cell = mshSeatTable->visualItemRect(mshSeatTable->item(row, col));
    txtInputValue->setGeometry(cell.adjusted(0, 0, -1, -1));
    txtInputValue->setText(mshSeatTable->item(row, col)->text());
    txtInputValue->selectAll();
    txtInputValue->show();
    txtInputValue->setFocus();
}

void frmMapEdit::InputValueChanged()
{
    // mbInputBusy stops the setText calls below from running this method again through
    // textChanged.
    if (mbInputBusy || !txtInputValue->isVisible())
        return;
    const int row = mshSeatTable->currentRow(), col = mshSeatTable->currentColumn();
    QTableWidgetItem* item = mshSeatTable->item(row, col);
    if (!item)
        return;
    mbInputBusy = true;
    QString t = txtInputValue->text();
    // Column 7 (SN) is taken as typed. The numeric columns are filtered first.
    if (col != 7) {
        const double v = LeadingNumber(t);
        if (v < 0) {
            t = QStringLiteral("0");
        } else if (!t.isEmpty() && !IsNumeric(t)) {
            // Only the character just typed goes again.
            const int at = txtInputValue->cursorPosition();
            if (at > 0)
                t.remove(at - 1, 1);
            txtInputValue->setText(t);
            txtInputValue->setCursorPosition(std::max(at - 1, 0));
        }
        const double n = LeadingNumber(t);
        if (n > 32767) {
            ReportOverflow(QStringLiteral("frmMapEdit_txtInputValue_Change"));
            // The cell's own text is put back into the editor, so the cell stays as it was.
            txtInputValue->setText(item->text());
            mbInputBusy = false;
            return;
        }
        // Key numbers are capped at miMaxKeyNo. In the state column, 1 stays 1 and any other value
        // becomes 0.
        if (col == 6 && n > miMaxKeyNo)
            t = QString::number(miMaxKeyNo);
        if (col == 8)
            t = n == 1 ? QStringLiteral("1") : QStringLiteral("0");
        if (t != txtInputValue->text())
            txtInputValue->setText(t);
    }
    if (item->text() != t)
        item->setText(t);
    mbInputBusy = false;
}

void frmMapEdit::InputKey(int key)
{
    const int row = mshSeatTable->currentRow(), col = mshSeatTable->currentColumn();
    const int last = mshSeatTable->rowCount() - 1;
    // Enter moves down but stays on the last row. Up and Down move only when there is a row to
    // move to. Each move reopens the editor on the new cell.
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        EditCell(row < last ? row + 1 : row, col);
    else if (key == Qt::Key_Down && row < last)
        EditCell(row + 1, col);
    else if (key == Qt::Key_Up && row > 0)
        EditCell(row - 1, col);
}

bool frmMapEdit::eventFilter(QObject* o, QEvent* e)
{
    if (o == txtInputValue && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        // These four keys are consumed, so the line edit never acts on them itself. All other keys
        // pass on.
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Down || key == Qt::Key_Up) {
            InputKey(key);
            return true;
        }
    }
    return QWidget::eventFilter(o, e);
}

void frmMapEdit::SeatTableSave()
{
    HourGlass hg;
    txtInputValue->hide();
    // The panel closes only when the table was accepted. On a refusal it stays open with the
    // cursor on the refused row.
    if (SaveSeatTable())
        picSeatTable->hide();
}

void frmMapEdit::SeatTableExit()
{
    txtInputValue->hide();
    picSeatTable->hide();
}

bool frmMapEdit::SaveSeatTable()
{
    bool taken = false;
    GuardedRun(QStringLiteral("frmMapEdit_SaveSeatTable"), [&] {
        const int rows = gtSeatMap.rows(), cols = gtSeatMap.cols();
        // A table not built from the current array size is not taken, and false is returned
        // without a message.
        if (mshSeatTable->rowCount() != rows * cols)
            return;
        const auto text = [&](int t, int c) {
            const QTableWidgetItem* it = mshSeatTable->item(t, c);
            return it ? it->text() : QString();
        };
        const auto refuse = [&](int t) {
            mshSeatTable->setCurrentCell(t, 1);
            mshSeatTable->setFocus();
        };
        // Every row is converted and checked before any seat takes a value.
        mtTableSeat.reset(rows, cols);
        int t = 0;
        for (int r = 1; r <= rows; ++r)
            for (int c = 1; c <= cols; ++c, ++t) {
                SeatType& s = mtTableSeat(r, c);
                // Each staging seat starts as a copy of the live one, so fields the table has no
                // column for carry over.
                s = gtSeatMap(r, c);
                // n[0] is unused, so n[k] matches table column k.
                std::optional<int16_t> n[7];
                for (int k = 1; k <= 6; ++k)
                    n[k] = CellNumber<int16_t>(text(t, k));
                const auto state = CellNumber<int32_t>(text(t, 8));
                // Any value outside int16_t (columns 1 to 6) or int32_t (state) refuses the row.
                // The cursor goes to it and nothing is copied to the map.
                if (!n[1] || !n[2] || !n[3] || !n[4] || !n[5] || !n[6] || !state) {
                    refuse(t);
                    ReportOverflow(QStringLiteral("frmMapEdit_SaveSeatTable"));
                    return;
                }
                s.iSeatNo = *n[1];
                s.iZoneNo = *n[2];
                s.iRowNo = *n[3];
                s.iColNo = *n[4];
                s.iBaseNo = *n[5];
                s.iKeyNo = *n[6];
                s.sKeySN = text(t, 7);
                s.lSeatState = *state;
                if (!IsKeySNStorable(s.sKeySN)) {
                    refuse(t);
                    CheckKeySNStorable(s.sKeySN, QStringLiteral("第%1行").arg(t + 1));
                    return;
                }
            }
        // Uniqueness is checked over the whole staging array. The first conflict in row-major
        // order stops the save.
        const SeatAddressIndex index(mtTableSeat);
        for (int r = 1; r <= rows; ++r)
            for (int c = 1; c <= cols; ++c) {
                const SeatType& s = mtTableSeat(r, c);
                if (!ReportConflict(index.check(r, c, s.iSeatNo, s.iBaseNo, s.iKeyNo, s.sKeySN), r, c,
                                    s.iSeatNo, s.iBaseNo, s.iKeyNo, s.sKeySN, true))
                    return;
            }
        int seats = 0;
        for (int r = 1; r <= rows; ++r)
            for (int c = 1; c <= cols; ++c) {
                SeatType& s = gtSeatMap(r, c);
                const QString test = s.sTestValue;
                s = mtTableSeat(r, c);
                // The live seat's test value survives the copy from the staging array.
                s.sTestValue = test;
                seats += s.lSeatState == ssSeat;
            }
        giSeatCount = int16_t(std::min(seats, kMaxMeetingRows)); // more are refused when the map is saved
        FlashSeatMap(rows, cols, false);
        taken = true;
    });
    return taken;
}

// Returns 0 when nothing was stored: on cancel, on too many seats, or when storing fails. Returns
// 1 when the map was stored in both databases. Returns 2 when no store was needed, either because
// the text is unchanged or because the user declined and the map was reloaded.
int frmMapEdit::SaveSeatMap(bool ask)
{
    int result = 0;
    GuardedRun(QStringLiteral("frmMapEdit_SaveSeatMap"), [&] {
        HourGlass hg;
        // A map the meeting could not be opened with again is not stored.
        if (const int seats = CountMapSeats(); seats > kMaxMeetingRows) {
            // The wait cursor is lifted for the message and then set again, so HourGlass's restore
            // still balances it.
            QApplication::restoreOverrideCursor();
            MsgBox(TooManySeatsText(seats) + QStringLiteral("，不能保存。"),
                   vbInformation, QStringLiteral("提示"));
            QApplication::setOverrideCursor(Qt::WaitCursor);
            return;
        }
        const QString text = LetSeatMap();
        if (ask) {
            // What the meeting holds; the last text read or saved when it cannot be read.
            QString stored = gsSeatMapPar;
            if (gAdoConn && gAdoConn->isOpen() &&
                OpenAdoRst(QStringLiteral("Select zx_par From T_ZX Limit 1")))
                stored = gAdoRst.count() > 0 ? gAdoRst.text(0, QStringLiteral("zx_par")) : QString();
            CloseAdoRst();
            if (text == stored) {
                result = 2;
                return;
            }
            QApplication::restoreOverrideCursor();
            const int answer = MsgBox(QStringLiteral("是否保存座位设置?"), vbYesNoCancel | vbDefaultButton1,
                                      QStringLiteral("提示:"));
            QApplication::setOverrideCursor(Qt::WaitCursor);
            if (answer == vbCancel) {
                result = 0;
                return;
            }
            if (answer == vbNo) {
                // Declining reloads the map from gsSeatMapPar, which throws away the unsaved
                // edits.
                GetSeatMap(gsSeatMapPar);
                if (mbFormReady && isVisible())
                    FlashSeatMap(gtSeatMap.rows(), gtSeatMap.cols(), false);
                result = 2;
                return;
            }
        }
        // A failed store leaves result at 0 and mbMapSaved unchanged.
        if (!SaveSeatMapToBothDbs(text, QStringLiteral("frmMapEdit_SaveSeatMap")))
            return;
        mbMapSaved = true;
        result = 1;
    });
    return result;
}

bool frmMapEdit::SeatTableSheet(bool import)
{
    bool done = false;
    const int dataRows = mshSeatTable->rowCount();
    const QString book = gSysPath.Templet + kBook;
    // The destructor enables the form again on every way out of the scope where it is declared,
    // early returns included.
    struct Enable {
        QWidget* w;
        ~Enable() { w->setEnabled(true); }
    };
    GuardedRun(QStringLiteral("frmMapEdit_SeatTableSheet"), [&] {
        if (!import) {
            HourGlass hg;
            setEnabled(false);
            Enable enable{this};
            // Export writes a header row plus one row per seat, made of table columns 1 to 8.
            TextTable t(dataRows + 1, 8);
            for (int c = 0; c < 8; ++c)
                t.at(0, c) = Headers().at(c + 1);
            for (int r = 0; r < dataRows; ++r)
                for (int c = 0; c < 8; ++c)
                    if (const QTableWidgetItem* it = mshSeatTable->item(r, c + 1))
                        t.at(r + 1, c) = it->text();
            done = SetExcelTableData(book, t, nullptr, 1, 1, true);
            return;
        }
        const QString file = frmShowCdlg::ShowOpen(QStringLiteral("Excel文件 (*.xls;*.xlsx)|*.xls;*.xlsx|"),
                                                   QString(), QStringLiteral("座位名单"));
        if (file.isEmpty() || !ExistFile(file))
            return;
        const TextTable t = ReadExcelToAry(file, nullptr, 1, 1);
        if (t.isEmpty())
            return; // the reader has said why
        // The sheet's last row index n must be dataRows+1. Row 1 is skipped as the header, and
        // rows 2 to n fill table rows 0 to dataRows-1. For example, 20 seats need n = 21.
        const int n = t.rows() - 1, m = t.cols() - 1;
        if (n != dataRows + 1) {
            MsgBox(QStringLiteral("导入的座位个数[") + QString::number(n - 1) +
                       QStringLiteral("]与设置的座位个数[") + QString::number(dataRows) +
                       QStringLiteral("]不一致！"),
                   vbInformation, kTitle);
            return;
        }
        if (m < 8) {
            MsgBox(QStringLiteral("座位名单的列数与所需的不一致，可先导出填写后再导入！\n") + book,
                   vbInformation, kTitle);
            return;
        }
        HourGlass hg;
        setEnabled(false);
        Enable enable{this};
        // A wider sheet gives its first eight columns.
        for (int r = 1; r <= dataRows; ++r)
            for (int c = 1; c <= 8; ++c)
                mshSeatTable->item(r - 1, c)->setText(t.at(r + 1, c));
        done = true;
    });
    return done;
}

} // namespace vt
