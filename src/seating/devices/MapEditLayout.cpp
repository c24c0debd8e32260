// Device maintenance: laying out the seat map (sizes, seats and aisles, seat
// numbers, keypad addresses) and the rules that keep them unique.
#include "controls/utlSeatMap.h"
#include "core/GeneralHelpers.h"
#include "core/MsgBox.h"
#include "core/widgets/utlNumText.h"
#include "data/mdlMeetMap.h"
#include "data/mdlScanList.h"
#include "data/mdlSeatMapStore.h"
#include "seating/devices/MapEditCommon.h"
#include "seating/devices/SeatAddressIndex.h"
#include "seating/devices/frmMapEdit.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QTableWidget>

namespace vt {

namespace {
// Caption shared by the message boxes in this file.
const QString kTitle = QStringLiteral("提示");
}

// Shows only the panel for the chosen mode. The mode is kept in miSeatSetMode, which ApplySeatSet
// switches on. Only mode 1 puts the map control into edit mode. Any other mode redraws the map
// once the form is ready.
void frmMapEdit::SeatSetClick(int index)
{
    // Indexes outside 0..3 leave the mode, the panels and the map as they were.
    if (index < 0 || index > 3)
        return;
    miSeatSetMode = index;
    for (int i = 0; i < 4; ++i)
        picSeatSet[i]->setVisible(i == index);
    seatMap->setEditMode(index == 1);
    if (mbFormReady && index != 1)
        seatMap->DrawMap();
}

// Returns true, after warning the user, once mbMeetVoted is set. Every caller must stop without
// changing the map when it gets true.
bool frmMapEdit::JudgeMapLocked()
{
    if (!mbMeetVoted)
        return false;
    MsgBox(QStringLiteral("已有议案表决，不能修改座席图"), vbOKOnly, kTitle);
    return true;
}

// Row or column 0 of the control is treated as outside the seats, as is any cell beyond
// gtSeatMap's size. Such a click redraws the map and clears the selection. miSelRow/miSelCol of 0
// means no seat is highlighted.
void frmMapEdit::SeatMapClick()
{
    GuardedRun(QStringLiteral("frmMapEdit_utlSeatMap_Click"), [&] {
        const int row = seatMap->Row(), col = seatMap->Col();
        if (row == 0 || col == 0 || row > gtSeatMap.rows() || col > gtSeatMap.cols()) {
            seatMap->DrawMap();
            miSelRow = miSelCol = 0;
            return;
        }
        // The editing fields always show the clicked seat, whatever the mode. This is so
        // ApplySeatSet can start from the seat's current values.
        const SeatType& s = gtSeatMap(row, col);
        utlSeatNumber->setValue(s.iSeatNo);
        utlSeatKeyNo->setValue(s.iKeyNo);
        txtKeySN->setText(s.sKeySN);
        untID0->setValue(s.iKeyNo);
        // In edit mode the single-seat highlight below is skipped, so the control's own cell
        // selections, which ApplySeatSet reads, are left as they are.
        if (seatMap->EditMode())
            return;
        // The previously highlighted seat goes back to the plain seat colour and is deselected, so
        // at most one seat carries the selected colour.
        if (miSelRow > 0 && miSelCol > 0) {
            seatMap->SetAvileSeatShow(int16_t(miSelRow), int16_t(miSelCol), seatMap->ColorSeat());
            seatMap->setCellSelect(int16_t(miSelRow), int16_t(miSelCol), false);
        }
        miSelRow = row;
        miSelCol = col;
        seatMap->SetAvileSeatShow(int16_t(row), int16_t(col), seatMap->ColorSelSeat());
        seatMap->setCellSelect(int16_t(row), int16_t(col), true);
    });
}

void frmMapEdit::ApplySeatSet()
{
    GuardedRun(QStringLiteral("frmMapEdit_cmdSeatSet_Click"), [&] {
        if (JudgeMapLocked())
            return;
        const int rows = gtSeatMap.rows(), cols = gtSeatMap.cols();
        // A cell beyond the control's current row or column count counts as unselected. This way
        // the loops over gtSeatMap never ask the control about cells it does not have.
        const auto selected = [&](int r, int c) {
            return r <= seatMap->Rows() && c <= seatMap->Cols() &&
                   seatMap->CellSelect(int16_t(r), int16_t(c));
        };
        switch (miSeatSetMode) {
        case 0:
            // Mode 0 resizes the map. With reinit, FlashSeatMap rebuilds the seat array at the new
            // size and renumbers and readdresses it.
            FlashSeatMap(int(untRows->Value()), int(untCols->Value()), true);
            return;
        case 1: {
            // Mode 1 gives every selected cell the same state. A cell turned into an aisle loses
            // its seat number, base, key and SN, and shows 0 in its text and both footnotes. A
            // cell turned into a seat keeps whatever values it had.
            const int32_t state = optSeatState[1]->isChecked() ? ssAisle : ssSeat;
            for (int r = 1; r <= rows; ++r)
                for (int c = 1; c <= cols; ++c) {
                    if (!selected(r, c))
                        continue;
                    SeatType& s = gtSeatMap(r, c);
                    s.lSeatState = state;
                    // setRow/setCol choose the control cell that the following setSeat* calls
                    // write to, so they must come first.
                    seatMap->setRow(int16_t(r));
                    seatMap->setCol(int16_t(c));
                    if (state == ssAisle) {
                        s.iSeatNo = s.iBaseNo = s.iKeyNo = 0;
                        s.sKeySN.clear();
                        seatMap->setSeatText(QStringLiteral("0"));
                        seatMap->setSeatLeftFootnote(QStringLiteral("0"));
                        seatMap->setSeatRightFootnote(QStringLiteral("0"));
                    }
                    seatMap->setSeatState(state);
                }
            seatMap->DrawMap();
            // The tag index holds seats only, so it is rebuilt after any change of state.
            RebuildTagIndex();
            return;
        }
        case 2: {
            // With automatic numbering, all seats are numbered in row-major order and the control
            // is refilled from the array.
            if (chkSeatNumber->isChecked()) {
                AutoSetSeat(0, false);
                FlashSeatMap(0, 0, false);
                return;
            }
            // Seat numbers must be unique. Only the first selected seat in row-major order takes
            // the typed number, and the loop returns after it. For example, with three seats
            // selected and the number 5, only the top-left one becomes 5.
            for (int r = 1; r <= rows; ++r)
                for (int c = 1; c <= cols; ++c) {
                    if (!selected(r, c) || gtSeatMap(r, c).lSeatState != ssSeat)
                        continue;
                    const auto no = int16_t(utlSeatNumber->Value());
                    // The check runs against the live gtSeatMap (onTable false). On a refusal the
                    // seat keeps its old number.
                    if (!JudgeSeatSet(r, c, no, 0, 0, QString(), false))
                        return;
                    gtSeatMap(r, c).iSeatNo = no;
                    seatMap->setRow(int16_t(r));
                    seatMap->setCol(int16_t(c));
                    seatMap->setSeatText(QString::number(no));
                    seatMap->DrawMap();
                    return;
                }
            return;
        }
        case 3: {
            if (chkAutoBoxKeyNo->isChecked()) {
                AutoSetSeat(1, false);
                FlashSeatMap(0, 0, false);
                return;
            }
            // The SN is trimmed and written back, so the field shows exactly what will be stored.
            // It must be empty or exactly 12 characters long.
            const QString sn = txtKeySN->text().trimmed();
            txtKeySN->setText(sn);
            if (!sn.isEmpty() && sn.size() != 12) {
                MsgBox(QStringLiteral("键盘SN长度须为12或不填！"), vbInformation, QStringLiteral("键盘SN"));
                return;
            }
            if (!CheckKeySNStorable(sn, QStringLiteral("所选座位")))
                return;
            const auto key = int16_t(utlSeatKeyNo->Value());
            // The index is built once and updated after each change. That way a later selected
            // seat is checked against the addresses just given to earlier ones in the same pass.
            SeatAddressIndex index(gtSeatMap);
            // The lambda lets a conflict leave both loops at once while the redraw below still
            // runs. Seats changed before the conflict keep their new address.
            [&] {
                for (int r = 1; r <= rows; ++r)
                    for (int c = 1; c <= cols; ++c) {
                        if (!selected(r, c) || gtSeatMap(r, c).lSeatState != ssSeat)
                            continue;
                        SeatType& s = gtSeatMap(r, c);
                        if (!ReportConflict(index.check(r, c, 0, s.iBaseNo, key, sn), r, c, 0, s.iBaseNo, key,
                                            sn, false))
                            return;
                        // update is given the seat as it was and as it is now, so the index
                        // follows the changed key and SN.
                        const SeatType before = s;
                        s.iKeyNo = key;
                        s.sKeySN = sn;
                        index.update(r, c, before, s);
                        seatMap->setRow(int16_t(r));
                        seatMap->setCol(int16_t(c));
                        seatMap->setSeatRightFootnote(GetSeatKeyTag(int16_t(r), int16_t(c)));
                    }
            }();
            seatMap->DrawMap();
            // Key addresses have changed, so the scan keys and the tag-to-cell index are set up
            // again from the map.
            IniScanKey(0, 0);
            RebuildTagIndex();
            return;
        }
        default:
            return;
        }
    });
}

// Returns true only when the check found no conflict. A seat-number conflict names the seat
// number. An address conflict names the key number and SN for the map, or base-key for the table.
bool frmMapEdit::ReportConflict(const SeatConflict& c, int row, int col, int16_t seatNo, int16_t baseNo,
                                int16_t keyNo, const QString& sn, bool onTable)
{
    if (c.kind == SeatConflict::None)
        return true;
    if (c.kind == SeatConflict::SeatNo) {
        MsgBox(QStringLiteral("座位编号") + QString::number(seatNo) + QStringLiteral("不唯一"), vbInformation,
               kTitle);
    } else if (!onTable) {
        MsgBox(QStringLiteral("座位地址不唯一\n键盘编号=") + QString::number(keyNo) +
                   QStringLiteral("\n键盘SN=") + sn,
               vbInformation, kTitle);
    } else {
        MsgBox(QStringLiteral("座位") + QString::number(baseNo) + QStringLiteral("-") +
                   QString::number(keyNo) + QStringLiteral("地址不唯一"),
               vbInformation, kTitle);
    }
    if (onTable) {
        // The cursor goes to the refused row, whichever rule refused it.
        mshSeatTable->setCurrentCell((row - 1) * gtSeatMap.cols() + col - 1, 1);
        mshSeatTable->setFocus();
    }
    return false;
}

bool frmMapEdit::JudgeSeatSet(int row, int col, int16_t seatNo, int16_t baseNo, int16_t keyNo,
                              const QString& sn, bool onTable)
{
    // A fresh index over the whole array is built on every call, either the table's staging copy
    // or the live map.
    const SeatAddressIndex index(onTable ? mtTableSeat : gtSeatMap);
    return ReportConflict(index.check(row, col, seatNo, baseNo, keyNo, sn), row, col, seatNo, baseNo, keyNo,
                          sn, onTable);
}

// Kind 0 numbers the seats 1, 2, 3… in row-major order. Kind 1 gives each seat the base and key
// that AutoSeatAddress derives from its running count and miMaxKeyNo. Aisles are skipped and do
// not advance the count, so states seat, aisle, seat get numbers 1, –, 2.
void frmMapEdit::AutoSetSeat(int kind, bool onTable)
{
    if (kind != 0 && kind != 1)
        return;
    int n = 0;
    if (onTable) {
        // Any open cell editor is hidden, so it does not go on showing a value older than the
        // cells rewritten below.
        txtInputValue->hide();
        for (int r = 0; r < mshSeatTable->rowCount(); ++r) {
            QTableWidgetItem* state = mshSeatTable->item(r, 8);
            // In the table a state text whose leading number is 0 marks a seat, as the table's
            // legend shows. Rows with no state cell are skipped.
            if (!state || LeadingNumber(state->text()) != 0)
                continue;
            ++n;
            if (kind == 0) {
                mshSeatTable->item(r, 1)->setText(QString::number(n));
            } else {
                const auto [b, k] = AutoSeatAddress(n, miMaxKeyNo);
                mshSeatTable->item(r, 5)->setText(QString::number(b));
                mshSeatTable->item(r, 6)->setText(QString::number(k));
            }
        }
        return;
    }
    // The map variant writes to gtSeatMap only. Callers follow it with FlashSeatMap to show the
    // result.
    for (int r = 1; r <= gtSeatMap.rows(); ++r)
        for (int c = 1; c <= gtSeatMap.cols(); ++c) {
            SeatType& s = gtSeatMap(r, c);
            if (s.lSeatState != ssSeat)
                continue;
            ++n;
            if (kind == 0) {
                s.iSeatNo = int16_t(n);
            } else {
                const auto [b, k] = AutoSeatAddress(n, miMaxKeyNo);
                s.iBaseNo = b;
                s.iKeyNo = k;
            }
        }
}

void frmMapEdit::FlashSeatMap(int rows, int cols, bool reinit)
{
    GuardedRun(QStringLiteral("frmMapEdit_FlashSeatMap"), [&] {
        // A size of zero or less falls back to the control's current row and column count.
        if (rows <= 0)
            rows = seatMap->Rows();
        if (cols <= 0)
            cols = seatMap->Cols();
        if (reinit) {
            // After a rebuild the new array goes through the hidden table, which is numbered and
            // addressed there. SaveSeatTable then confirms it into gtSeatMap, so the same
            // uniqueness checks apply.
            IniArySeatMap(int16_t(rows), int16_t(cols));
            FlashSeatTable(false);
            AutoSetSeat(0, true);
            AutoSetSeat(1, true);
            SaveSeatTable();
            return; // the confirm has drawn the map
        }
        FillMapControl();
        IniScanKey(0, 0);
        RebuildTagIndex();
    });
}

void frmMapEdit::FillMapControl()
{
    // An empty array leaves the control at its previous size, and the loops below then do nothing.
    const int rows = gtSeatMap.rows(), cols = gtSeatMap.cols();
    if (rows > 0 && cols > 0) {
        seatMap->setRows(int16_t(rows));
        seatMap->setCols(int16_t(cols));
    }
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= cols; ++c) {
            const SeatType& s = gtSeatMap(r, c);
            seatMap->setRow(int16_t(r));
            seatMap->setCol(int16_t(c));
            seatMap->setSeatState(s.lSeatState);
            seatMap->setSeatText(QString::number(s.iSeatNo));
            seatMap->setSeatRightFootnote(GetSeatKeyTag(int16_t(r), int16_t(c)));
        }
    seatMap->DrawMap();
    miSelRow = miSelCol = 0;
    // A redraw after the screen is up keeps the colours of the test answers.
    if (!mbFormReady)
        return;
    // TestColour sets colour only when it returns true, and only those seats are recoloured.
    int32_t colour = 0;
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= cols; ++c) {
            const SeatType& s = gtSeatMap(r, c);
            if (s.lSeatState == ssSeat && !s.sTestValue.isEmpty() && TestColour(s.sTestValue, colour))
                seatMap->SetAvileSeatShow(int16_t(r), int16_t(c), colour);
        }
}

// Maps each seat's key tag to its 1-based cell number (r-1)*cols+c. For example, with 10 columns,
// row 2 column 3 gives 13. Aisles are left out.
void frmMapEdit::RebuildTagIndex()
{
    mTagIndex.clear();
    const int cols = gtSeatMap.cols();
    mTagIndex.reserve(gtSeatMap.rows() * cols);
    for (int r = 1; r <= gtSeatMap.rows(); ++r)
        for (int c = 1; c <= cols; ++c)
            if (gtSeatMap(r, c).lSeatState == ssSeat) {
                // The first seat in map order answers for a shared tag.
                const QString tag = GetSeatKeyTag(int16_t(r), int16_t(c));
                if (!mTagIndex.contains(tag))
                    mTagIndex.insert(tag, (r - 1) * cols + c);
            }
}

} // namespace vt
