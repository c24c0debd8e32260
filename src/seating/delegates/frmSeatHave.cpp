/*
 * A modal seat chooser opened from the delegates screen. It lists every free and taken seat from
 * the shared seat sets, with its holder and hall position, and lets the operator pick a seat for
 * the form, release one holder's seat or release all seats. Each release updates T_RY first, then
 * the seat sets, the chooser's rows and the owner's list and seat box, in that order. current_
 * points at the open chooser and is cleared when that chooser is destroyed. Picking a seat closes
 * the chooser before the owner's seat box is set.
 */
#include "seating/delegates/frmSeatHave.h"

#include "core/GeneralHelpers.h"
#include "core/MsgBox.h"
#include "core/mdlGeneralSub.h"
#include "core/widgets/ModalScreen.h"
#include "core/widgets/mdlCommonCtl6.h"
#include "core/widgets/mdlForm.h"
#include "data/mdlDb.h"
#include "data/mdlMeetMap.h"
#include "seating/delegates/frmMeetMan.h"

#include <QHBoxLayout>
#include <QHash>
#include <QPoint>
#include <algorithm>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace vt
{

namespace
{
const QString kTitle = QStringLiteral("提示");

// Numbers in numeric order (2 before 10), empty texts first, other texts after
// the numbers in text order.
bool NumberTextLess(const QString& a, const QString& b)
{
    // If either text is empty, a is less only when a alone is empty, so two empty texts compare
    // equal.
    if (a.isEmpty() || b.isEmpty())
        return a.isEmpty() && !b.isEmpty();
    bool na = false, nb = false;
    const qlonglong x = a.toLongLong(&na), y = b.toLongLong(&nb);
    if (na && nb)
        return x < y;
    // When exactly one text is a number, the number sorts first: "7" comes before "A3".
    if (na != nb)
        return na;
    return a < b;
}

// The grid row and column of the seat that holds each seat number, the first one
// walked winning as in the seat sets; a seat without a hall label shows these.
QHash<int16_t, QPoint> SeatPlaces()
{
    QHash<int16_t, QPoint> at;
    for (int r = 1; r <= gtSeatMap.rows(); ++r)
        for (int c = 1; c <= gtSeatMap.cols(); ++c) {
            const SeatType& s = gtSeatMap(r, c);
            // Only cells in seat state count. A repeated seat number keeps the first position met,
            // walking rows and then columns.
            if (s.lSeatState == ssSeat && !at.contains(s.iSeatNo))
                at.insert(s.iSeatNo, QPoint(c, r));
        }
    return at;
}
} // namespace

void frmSeatHave::ShowSeatNumber(int16_t seat, frmMeetMan* owner)
{
    auto* f = new frmSeatHave(seat, owner);
    // WA_DeleteOnClose makes Qt delete the chooser once it is closed.
    f->setAttribute(Qt::WA_DeleteOnClose);
    ShowModal(f, owner);
}

frmSeatHave::frmSeatHave(int16_t seat, frmMeetMan* owner) : QDialog(owner), mSeat(seat), owner_(owner)
{
    // current_ tracks the open chooser, and the destructor clears it only while it still points
    // here.
    current_ = this;
    setObjectName(QStringLiteral("frmSeatHave"));
    setWindowTitle(QStringLiteral("座席选择"));
    setFixedSize(InsideOfDesign(7500, 5910));
    lvRecord = new QTreeWidget;
    lvRecord->setObjectName(QStringLiteral("lvRecord"));
    SetupListView(lvRecord);
    lvRecord->setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto* row = new QHBoxLayout;
    static const char* const kCaptions[] = {"选择", "解除", "全部解除", "返回"};
    for (int i = 0; i < 4; ++i) {
        cmdEdit[i] = new QPushButton(QString::fromUtf8(kCaptions[i]));
        cmdEdit[i]->setObjectName(QStringLiteral("cmdEdit%1").arg(i));
        connect(cmdEdit[i], &QPushButton::clicked, this, [this, i] { EditClick(i); });
        row->addWidget(cmdEdit[i]);
    }
    auto* all = new QVBoxLayout(this);
    all->addWidget(lvRecord, 1);
    all->addLayout(row);
    // A click updates the buttons. A double click acts as Select when that button is enabled.
    connect(lvRecord, &QTreeWidget::itemClicked, this, [this] { ItemClick(); });
    connect(lvRecord, &QTreeWidget::itemDoubleClicked, this, [this] {
        if (cmdEdit[0]->isEnabled())
            EditClick(0);
    });
    Form_Load();
}

frmSeatHave::~frmSeatHave()
{
    if (current_ == this)
        current_ = nullptr;
}

// Builds one row per seat number from the two seat sets: free seats with an empty holder, taken
// seats with the holder's number. Each set value is a comma list of at least nine fields. The row
// shows field 8 as holder, 4 as seat number, 2 as zone, 0 and 1 as row and column, and 5 and 6 as
// base address and keypad.
void frmSeatHave::Form_Load()
{
    try {
        ResizeFrm(this, 1);
        // Column widths are shares of a seventh of the list width. A 700-pixel list gives a unit
        // of 100, so the first column gets 120.
        const double w = RoundHalfEven(lvRecord->width() / 7.0);
        lvRecord->setColumnCount(7);
        lvRecord->setHeaderLabels({QStringLiteral("代表编号"), QStringLiteral("座位编号"), QStringLiteral("区号"),
                                   QStringLiteral("行号"), QStringLiteral("列号"), QStringLiteral("基站地址"),
                                   QStringLiteral("键盘编号")});
        const double widths[] = {1.2, 1, 0.8, 0.8, 0.8, 1, 1};
        for (int i = 0; i < 7; ++i)
            lvRecord->setColumnWidth(i, static_cast<int>(w * widths[i]));
        std::vector<QStringList> rows;
        const QHash<int16_t, QPoint> places = SeatPlaces();
        auto addFrom = [&rows, &places](const SeatNumSet& set, bool holder) {
            for (int16_t k : set.keys()) {
                const QStringList f = set.value(k).split(QLatin1Char(','));
                // Records with fewer than nine fields are skipped.
                if (f.size() < 9)
                    continue;
                const QPoint at = places.value(k);
                // A row or column of 0 is replaced by the seat's grid position when the map has
                // one. For example, "0" for a seat at grid row 3 shows as 3.
                const QString row = f[0] == QLatin1String("0") && at.y() > 0 ? QString::number(at.y()) : f[0];
                const QString col = f[1] == QLatin1String("0") && at.x() > 0 ? QString::number(at.x()) : f[1];
                rows.push_back({holder ? f[8] : QString(), f[4], f[2], row, col, f[5], f[6]});
            }
        };
        addFrom(gdSeatFree, false);
        addFrom(gdSeatTaken, true);
        // With no seats, only the Return button stays enabled.
        if (rows.empty()) {
            for (int i = 0; i < 3; ++i)
                cmdEdit[i]->setEnabled(false);
            return;
        }
        // By seat number, then by holder, so the free seats come first; numbers in numeric order.
        std::stable_sort(rows.begin(), rows.end(),
                         [](const QStringList& a, const QStringList& b) { return NumberTextLess(a[1], b[1]); });
        // The second sort is stable, so rows with equal holders keep the seat order from the first
        // sort. The order becomes free seats 2 and 10, then each holder's seat in holder order.
        std::stable_sort(rows.begin(), rows.end(),
                         [](const QStringList& a, const QStringList& b) { return NumberTextLess(a[0], b[0]); });
        for (const QStringList& r : rows)
            new QTreeWidgetItem(lvRecord, r);
        // Selects the row of the form's own seat when it has one, else the first row.
        int pick = 1;
        if (mSeat > 0)
            for (int i = 1; i <= lvRecord->topLevelItemCount(); ++i)
                if (LeadingNumber(LVRow(lvRecord, i)->text(1)) == mSeat) {
                    pick = i;
                    break;
                }
        SelectLVItem(lvRecord, pick);
        ItemClick();
    } catch (const std::exception& e) {
        ShowErr(QStringLiteral("frmSeatHave_Form_Load"), QString::fromUtf8(e.what()));
    }
}

// Select is enabled once a row is current. Release is enabled only for rows whose holder number is
// positive.
void frmSeatHave::ItemClick()
{
    QTreeWidgetItem* it = lvRecord->currentItem();
    if (!it)
        return;
    cmdEdit[0]->setEnabled(true);
    cmdEdit[1]->setEnabled(!it->text(0).isEmpty() && LeadingNumber(it->text(0)) > 0);
}

// Writes the seat of one delegate by number and is true only when a row changed. A database error
// is shown here; a number that matches no row returns false with no message.
bool frmSeatHave::SetSeatNum(const QString& manNo, int16_t seat)
{
    if (manNo.isEmpty())
        return false;
    const int n = AdoConnExecute(QStringLiteral("Update T_RY Set ry_seat=? Where ry_no=?"), {seat, manNo});
    if (n < 0)
        ShowErr(QStringLiteral("frmSeatHave_SetSeatNum"), QString());
    return n > 0;
}

// Clears the seat of every holder shown in the chooser with one update. Returns the number of rows
// changed, or 0 on error or when no row has a holder.
int32_t frmSeatHave::ReSetSeatNumHave()
{
    QVariantList holders;
    QStringList marks;
    for (int i = 1; i <= lvRecord->topLevelItemCount(); ++i)
        if (!LVRow(lvRecord, i)->text(0).isEmpty()) {
            holders << LVRow(lvRecord, i)->text(0);
            marks << QStringLiteral("?");
        }
    if (holders.isEmpty())
        return 0;
    const int n = AdoConnExecute(QStringLiteral("Update T_RY Set ry_seat=0 Where ry_no In(") + marks.join(',') +
                                     QStringLiteral(")"),
                                 holders);
    if (n < 0) {
        ShowErr(QStringLiteral("frmSeatHave_ReSetSeatNumHave"), QString());
        return 0;
    }
    return n;
}

// The index follows the button order: 0 selects, 1 releases the current row's holder, 2 releases
// all seats, 3 closes.
void frmSeatHave::EditClick(int index)
{
    try {
        if (index == 3) {
            close();
            return;
        }
        QTreeWidgetItem* it = lvRecord->currentItem();
        if (!it)
            return;
        const int16_t seat = static_cast<int16_t>(LeadingNumber(it->text(1)));
        const QString holder = it->text(0);
        if (index == 0) {
            // Taking a seat held by another delegate first releases it from that holder, after
            // asking. The form's own seat needs no release.
            if (seat != mSeat && !holder.isEmpty()) {
                if (MsgBox(QStringLiteral("该座位编号已经被代表编号[") + holder + QStringLiteral("]所使用。\r\n确定要使用该座位编号并解除代表编号[") +
                               holder + QStringLiteral("]的座位吗？"),
                           vbInformation | vbYesNo | vbDefaultButton1, kTitle) != vbYes)
                    return;
                if (!SetSeatNum(holder, 0)) {
                    // The seat is still held: the field keeps the delegate's own seat.
                    MsgBox(QStringLiteral("未能解除代表编号[") + holder +
                               QStringLiteral("]的座位，座位编号未改变。"),
                           vbInformation, kTitle);
                    close();
                    return;
                }
                SetSeatNumHave(seat, true, QString());
                it->setText(0, QString());
                owner_->SetSeatColumnOfHolder(holder, QStringLiteral("0"));
                owner_->FlashCboSeatNumberList(mSeat);
            }
            // owner_ is copied to a local before close(), so the call after it reads no member of
            // the chooser.
            frmMeetMan* owner = owner_;
            close();
            owner->SelSeatNumber(seat);
        } else if (index == 1) {
            if (holder.isEmpty())
                return;
            if (MsgBox(QStringLiteral("确定要解除代表编号[") + holder + QStringLiteral("]的座位吗？"),
                       vbInformation | vbYesNo | vbDefaultButton1, kTitle) != vbYes)
                return;
            if (!SetSeatNum(holder, 0))
                return;
            SetSeatNumHave(seat, true, QString());
            it->setText(0, QString());
            owner_->SetSeatColumnOfHolder(holder, QStringLiteral("0"));
            // The owner's seat box is rebuilt with the form's own seat kept in it.
            owner_->FlashCboSeatNumberList(mSeat);
            // Only the seat in the field itself leaves it; another delegate's
            // seat going free changes nothing for the current one.
            if (seat == mSeat)
                owner_->SetSeatNumNull();
            ItemClick();
        } else if (index == 2) {
            if (MsgBox(QStringLiteral("确定要解除所有代表的座位吗？"), vbInformation | vbYesNo | vbDefaultButton1,
                       kTitle) != vbYes)
                return;
            // Nothing changes in memory unless the database update cleared at least one seat.
            if (ReSetSeatNumHave() <= 0)
                return;
            // InitSeatNumHave resets the seat sets, the same step RefreshFormData takes before it
            // marks any seat taken.
            InitSeatNumHave();
            owner_->SetAllSeatColumns(QStringLiteral("0"));
            for (int i = 1; i <= lvRecord->topLevelItemCount(); ++i)
                LVRow(lvRecord, i)->setText(0, QString());
            owner_->FlashCboSeatNumberList(mSeat);
            ItemClick();
        }
    } catch (const std::exception& e) {
        ShowErr(QStringLiteral("frmSeatHave_cmdEdit_Click"), QString::fromUtf8(e.what()));
    }
}

void frmSeatHave::keyPressEvent(QKeyEvent* e)
{
    // Escape closes the chooser; other keys get the dialog's default handling.
    if (e->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QDialog::keyPressEvent(e);
}

} // namespace vt
