/*
 * Runs the status monitor window for sign-in and voting: a colour legend, a list of delegates who
 * have not answered yet, a seat map coloured by each keypad's state, and a correction panel for
 * signing in or withdrawing one seat or every seat by hand. instance() creates the window once and
 * loads it, which sizes a per-seat colour cache and hooks keypad replacement into
 * gScanWatchForReplace. ShowWatchScan sets the mode and caption, fills the panel, paints rights
 * and keypad states, and then runs the window modally. DrawSeat finds each keypad's seat through
 * the key-tag index, paints only colours that changed, and refreshes the list. Closing runs
 * Form_Unload once, which clears the hook and flags and may push the changed sign-ins to the
 * backup.
 */
#include "live/frmScanWatch.h"

#include "controls/utlSeatMap.h"
#include "core/FormSwitch.h"
#include "core/MsgBox.h"
#include "core/SysPar.h"
#include "core/Twips.h"
#include "core/mdlGeneralSub.h"
#include "core/mdlMain.h"
#include "core/mdlSys.h"
#include "links/ScreenReceivers.h"
#include "core/widgets/mdlCommonCtl6.h"
#include "core/widgets/mdlForm.h"
#include "core/widgets/OpenBox.h"
#include "core/widgets/utlNumText.h"
#include "data/mdlDb.h"
#include "data/mdlDbPrivate.h"
#include "data/mdlFlowEdit.h"
#include "data/mdlKeyTable.h"
#include "data/mdlMeetMap.h"
#include "data/mdlScanKey.h"
#include "links/frmSDK.h"
#include "shell/BackupLinks.h"
#include "live/LiveLinks.h"
#include "live/frmControl.h"
#include "live/frmFlowScan.h"
#include "shell/KeypadReplaceLinks.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>

namespace vt
{

namespace
{

// A value in the colour cache that means "nothing painted yet", so the next Paint draws any
// colour. DrawSeatRigth also uses it to mean "leave this seat as it is".
constexpr int32_t kForceRepaint = int32_t(0x80000000);

// Converts twips to pixels and clamps width and height at 0. Layout can work out a negative height
// for a small window, and the clamp keeps such a size from reaching setGeometry.
void SetTw(QWidget* w, int32_t x, int32_t y, int32_t width, int32_t height)
{
    w->setGeometry(TwipsToPx(x), TwipsToPx(y), std::max(0, TwipsToPx(width)), std::max(0, TwipsToPx(height)));
}

// A legend swatch 270 twips wide. The colour has red in its low byte and blue in its high byte, as
// the QColor call unpacks it. The colour is also stored as "backColor", so Legend reads back the
// exact value that DrawSeat and DrawSeatRigth paint seats with.
QWidget* ColourBox(QWidget* parent, int32_t colour, int32_t x, int32_t y, int32_t h = 270)
{
    auto* b = new QWidget(parent);
    b->setProperty("backColor", colour);
    b->setAutoFillBackground(true);
    QPalette p = b->palette();
    p.setColor(QPalette::Window, QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF));
    b->setPalette(p);
    SetTw(b, x, y, 270, h);
    return b;
}

// Places the label at a position in twips and sizes it to its text in the given point size.
QLabel* Label(QWidget* parent, const QString& text, int32_t x, int32_t y, int pt = 9, bool bold = false)
{
    auto* l = new QLabel(text, parent);
    QFont f(QStringLiteral("宋体"), pt);
    f.setBold(bold);
    l->setFont(f);
    l->move(TwipsToPx(x), TwipsToPx(y));
    l->adjustSize();
    return l;
}

// An empty font name falls back to 宋体, and a size of zero or less falls back to 9 points.
QFont FontOf(const FontParType& p)
{
    QFont f(p.Name.isEmpty() ? QStringLiteral("宋体") : p.Name, p.Size > 0 ? p.Size : 9);
    f.setBold(p.Bold);
    f.setItalic(p.Italic);
    return f;
}

// Moves `moved` to 100 twips right of `left`'s right edge and keeps its y. This lets the set
// button follow whichever value field the current mode shows.
void RightEdgePlus(QWidget* moved, const QWidget* left)
{
    moved->move(left->x() + left->width() + TwipsToPx(100), moved->y());
}

} // namespace

// The window is created and loaded only when self_ holds none, so Form_Load runs once per window.
frmScanWatch* frmScanWatch::instance()
{
    if (!self_) {
        self_ = new frmScanWatch();
        self_->Form_Load();
    }
    return self_;
}

// close() runs closeEvent and so Form_Unload before the window is handed to DeleteWindow.
void frmScanWatch::Unload()
{
    if (self_) {
        frmScanWatch* w = self_;
        w->close();
        DeleteWindow(w);
    }
}

frmScanWatch::frmScanWatch() : QDialog(nullptr, Qt::Window | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmScanWatch"));
    setWindowTitle(QStringLiteral("状态监视"));
    setFont(QFont(QStringLiteral("宋体"), 10));
    BuildUi();
    FormLoaded(this);
}

// The destructor calls Form_Unload as well. The unloaded_ guard makes this call do nothing when
// close() has already unloaded the window.
frmScanWatch::~frmScanWatch() { Form_Unload(); }

// All positions are in twips. The layout has the legend at top left, the no-answer list below it,
// the seat map to the right, and a control bar at the bottom that holds the hidden correction
// panel. Layout later replaces the geometry of the list, the bar and the map.
void frmScanWatch::BuildUi()
{
    resize(TwipsToPx(15360), TwipsToPx(11520));
    picTest_[0] = new QWidget(this);
    picTest_[0]->setObjectName(QStringLiteral("picTest0"));
    SetTw(picTest_[0], 135, 150, 3135, 1365);
    QWidget* lg = picTest_[0];
    Label(lg, QStringLiteral("状态指示"), 360, 120);
    // The no-sign-in swatch and its label are shown only outside sign-in mode (see ShowWatchScan).
    picNoSign_ = ColourBox(lg, kNoSign, 1695, 90);
    slabNoSign_ = Label(lg, QStringLiteral("未签到"), 2100, 105);
    // DrawSeat reads picSign_ indexes 0 to 2 for its seat colours. The index 3 box below has a
    // literal colour and serves only as a legend here.
    picSign_[0] = ColourBox(lg, kNotScanned, 330, 510);
    Label(lg, QStringLiteral("未扫描"), 690, 540);
    picSign_[1] = ColourBox(lg, kScanned, 1695, 510);
    Label(lg, QStringLiteral("已扫描"), 2100, 540);
    picSign_[3] = ColourBox(lg, 0xC0FFFF, 330, 915, 285);
    Label(lg, QStringLiteral("有插卡"), 690, 975);
    picSign_[2] = ColourBox(lg, kAnswered, 1695, 930);
    slabSign2_ = Label(lg, QStringLiteral("有按键"), 2100, 975);
    // This swatch stays hidden, but DrawSeatRigth still takes the no-right colour from it.
    picNoRight_ = ColourBox(lg, kNoRight, 15, 1245);
    picNoRight_->hide();
    QLabel* labNoRight = Label(lg, QStringLiteral("无权限"), 420, 1260);
    labNoRight->setObjectName(QStringLiteral("labNoRight"));
    labNoRight->hide();

    picTest_[1] = new QWidget(this);
    picTest_[1]->setObjectName(QStringLiteral("picTest1"));
    SetTw(picTest_[1], 135, 1575, 3135, 8160);
    // ShowWatchScan rewrites this title for each mode. Layout keeps the list's top below this
    // label's bottom.
    labNoKeyTitle_ = Label(picTest_[1], QStringLiteral("未按键人数:"), 150, 150, 15, true);
    labNoKeyTitle_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Shows the row count of the no-answer list; cmdNoVote_Click and RefreshNoVote set it.
    labNoKey_ = Label(picTest_[1], QStringLiteral("0"), 2010, 150, 15, true);
    labNoKey_->setMinimumWidth(TwipsToPx(900));
    lvNoVote_ = new QTreeWidget(picTest_[1]);
    lvNoVote_->setObjectName(QStringLiteral("lvNoVote"));
    SetTw(lvNoVote_, 75, 555, 2940, 7455);

    // a spare list over the seat map, never shown
    auto* lstTestKey = new QListWidget(this);
    lstTestKey->setObjectName(QStringLiteral("lstTestKey"));
    SetTw(lstTestKey, 11670, 2295, 9000, 5100);
    lstTestKey->hide();

    utlSeatMap_ = new utlSeatMap(this);
    utlSeatMap_->setObjectName(QStringLiteral("utlSeatMap"));
    SetTw(utlSeatMap_, 3345, 135, 11925, 9630);
    utlSeatMap_->setColorNote(0xFFFFFF);
    utlSeatMap_->setEditMode(false);
    // Seats change colour with every answer and halls reach thousands of seats.
    utlSeatMap_->setFitCaptions(true);
    utlSeatMap_->setFillSurface(true);
    // A click passes the map's current row and column, so the seat number box follows the clicked
    // seat.
    connect(utlSeatMap_, &utlSeatMap::Click, this,
            [this] { utlSeatMap_MouseDown(utlSeatMap_->Row(), utlSeatMap_->Col()); });

    picControl_ = new QWidget(this);
    picControl_->setObjectName(QStringLiteral("picControl"));
    SetTw(picControl_, 45, 10000, 15165, 1080);
    labControl_ = Label(picControl_, QStringLiteral("状态指示"), 150, 75);
    labControl_->setMinimumWidth(TwipsToPx(6000));
    cmdScreen2_ = new QPushButton(QStringLiteral("大屏切换"), picControl_);
    SetTw(cmdScreen2_, 12420, 360, 1215, 405);
    cmdScreen2_->hide();
    // This button closes the window. Escape does the same only while this button is enabled.
    cmdMenu0_ = new QPushButton(QStringLiteral("返回"), picControl_);
    cmdMenu0_->setObjectName(QStringLiteral("cmdMenu0"));
    SetTw(cmdMenu0_, 13815, 360, 1215, 405);
    connect(cmdMenu0_, &QPushButton::clicked, this, [this] { close(); });

    // The check box only shows or hides the correction panel. cmdSetValue_Click also refuses to
    // act unless the box is checked.
    chkSetValue_ = new QCheckBox(QStringLiteral("手动设置"), picControl_);
    chkSetValue_->setObjectName(QStringLiteral("chkSetValue"));
    SetTw(chkSetValue_, 225, 450, 1170, 210);
    connect(chkSetValue_, &QCheckBox::clicked, this, [this] { chkSetValue_Click(); });
    labSeatNo_ = Label(picControl_, QStringLiteral("座位编号:"), 1635, 465);
    untSeatNo_ = new utlNumText(picControl_);
    untSeatNo_->setObjectName(QStringLiteral("untSeatNo"));
    SetTw(untSeatNo_, 2520, 390, 930, 315);
    // The correction panel stays hidden until the check box is ticked. PreparePanel fills its
    // fields for each mode.
    picSetKey_ = new QWidget(picControl_);
    picSetKey_->setObjectName(QStringLiteral("picSetKey"));
    SetTw(picSetKey_, 3795, 165, 7890, 840);
    picSetKey_->hide();
    slabItem_ = Label(picSetKey_, QStringLiteral("签到情况:"), 180, 285);
    cboItem_ = new QComboBox(picSetKey_);
    cboItem_->setObjectName(QStringLiteral("cboItem"));
    SetTw(cboItem_, 1095, 240, 1500, 300);
    slabValue_ = Label(picSetKey_, QStringLiteral("键号:"), 2910, 285);
    slabValue_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    cboValue_ = new QComboBox(picSetKey_);
    cboValue_->setObjectName(QStringLiteral("cboValue"));
    SetTw(cboValue_, 3450, 225, 1500, 300);
    // The number field sits where the value combo box sits. PreparePanel shows one or the other,
    // or neither.
    untValue_ = new utlNumText(picSetKey_);
    untValue_->setObjectName(QStringLiteral("untValue"));
    SetTw(untValue_, 3750, 225, 930, 315);
    cmdSetValue_ = new QPushButton(QStringLiteral("设置"), picSetKey_);
    cmdSetValue_->setObjectName(QStringLiteral("cmdSetValue"));
    SetTw(cmdSetValue_, 5145, 210, 1215, 405);
    // The set-all button is shown only in sign-in mode (PreparePanel).
    cmdAutoSign_ = new QPushButton(QStringLiteral("设置全部"), picSetKey_);
    cmdAutoSign_->setObjectName(QStringLiteral("cmdAutoSign"));
    SetTw(cmdAutoSign_, 6465, 210, 1215, 405);
    connect(cmdSetValue_, &QPushButton::clicked, this, [this] { cmdSetValue_Click(); });
    connect(cmdAutoSign_, &QPushButton::clicked, this, [this] { cmdAutoSign_Click(); });
    connect(untSeatNo_, &utlNumText::Change, this, [this] { untSeatNo_Change(); });
}

// ---- loading, layout, closing --------------------------------------------------

void frmScanWatch::Form_Load()
{
    try {
        mbScreen2 = false;
        // The window is sized before Layout so the list's column width below comes from the final
        // list width.
        ResizeFrm(this, 0);
        // A hidden window gets its resize event only when shown, and a seat map resized
        // then would lose the seats filled below: lay out now.
        Layout();
        // Column 0 holds the key tag or IC number and is hidden; RefreshNoVote matches rows on it.
        // Column 1 shows the name. Column 2 holds the status and is hidden.
        SetupListView(lvNoVote_);
        lvNoVote_->setSelectionMode(QAbstractItemView::ExtendedSelection);
        lvNoVote_->setHeaderHidden(true);
        lvNoVote_->setColumnCount(3);
        lvNoVote_->setColumnWidth(0, 0);
        lvNoVote_->setColumnHidden(0, true);
        // The name column takes the list width less 350 twips, but never less than 30 pixels.
        lvNoVote_->setColumnWidth(1, std::max(30, lvNoVote_->width() - TwipsToPx(350)));
        lvNoVote_->setColumnHidden(2, true);
        untSeatNo_->setMin(0);
        untSeatNo_->setMax(10000);
        // The cache has (rows+1)×(cols+1) cells, so 1-based rows and columns index it as
        // row×(cols+1)+col. For 10 rows and 20 columns that is 231 cells, and seat (3,5) sits at
        // 3×21+5 = 68. Every cell starts as kForceRepaint so the first DrawSeat paints every seat.
        mapCols_ = gtSeatMap.cols();
        mlSeatColor_.assign(size_t(gtSeatMap.rows() + 1) * size_t(mapCols_ + 1), kForceRepaint);
        gbScanWatchOpen = true;
        // Keypad replacement reaches this window only through this hook. The check on self_ lets a
        // call that arrives after the window is gone do nothing. Form_Unload clears the hook.
        gScanWatchForReplace.SetSeatKeyTag = [](int16_t r, int16_t c, const QString& tag) {
            if (self_)
                self_->SetSeatKeyTag(r, c, tag);
        };
        IniWatchSeatMap(gtSeatMap.rows(), gtSeatMap.cols());
        cmdScreen2_->hide();
        // Form_Unload turns this control-mode watch flag off again.
        if (IsControlMode() && frmControl::exists())
            frmControl::instance()->EnabledWatch(true);
    } catch (...) {
        // A failed load is reported, not rethrown, and the window stays as far as it was built.
        ShowErr(QStringLiteral("frmScanWatch_Form_Load"), QString(), true, true);
    }
}

void frmScanWatch::resizeEvent(QResizeEvent* e)
{
    QDialog::resizeEvent(e);
    // Layout is skipped while the window is minimized, so sizes are never worked out from a
    // collapsed window.
    if (!isMinimized())
        Layout();
}

// Works in twips from the window size. For a height of 11520: the list panel is
// 11520−1575−1080−600 = 8265, the list is 8265−690 = 7575, the bar's top is 1575+8265−1080+1200 =
// 9960, and the map's height is 9960−270 = 9690. The bar is aligned to the right edge.
void frmScanWatch::Layout()
{
    const int32_t fw = PxToTwips(width());
    const int32_t fh = PxToTwips(height());
    const int32_t ctlH = 1080;
    const int32_t t1H = fh - 1575 - ctlH - 600;
    SetTw(picTest_[1], 135, 1575, 3135, t1H);
    SetTw(lvNoVote_, 75, 555, 2940, t1H - 555 - 135);
    // A font whose line is taller than designed pushes the list's top, not its bottom, down.
    if (const int below = labNoKeyTitle_->geometry().bottom() + 2; below > lvNoVote_->y())
        lvNoVote_->setGeometry(lvNoVote_->geometry().adjusted(0, below - lvNoVote_->y(), 0, 0));
    const int32_t ctlTop = 1575 + t1H - ctlH + 1200;
    SetTw(picControl_, fw - 2 * 135 - 15165, ctlTop, 15165, ctlH);
    SetTw(utlSeatMap_, 3345, 135, fw - 3345 - 200, ctlTop - 2 * 135);
}

void frmScanWatch::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Escape) {
        if (cmdMenu0_->isEnabled())
            close();
        return;
    }
    // Only Escape is handled here, and it is consumed even when the return button is disabled.
    // Other keys are ignored and left for default handling.
    e->ignore();
}

void frmScanWatch::closeEvent(QCloseEvent* e)
{
    Form_Unload();
    QDialog::closeEvent(e);
}

// The guard runs the body once, whether close() or the destructor comes first. The steps: bring
// the flow-scan window back to the top, clear the open flag and the replacement hook, turn the
// control watch off, and push the vote data to the backup only when a manual correction was made
// and this machine is the main one with control open.
void frmScanWatch::Form_Unload()
{
    if (unloaded_)
        return;
    unloaded_ = true;
    try {
        if (frmFlowScan::exists())
            frmFlowScan::instance()->ShowFrmTop(true);
        gbScanWatchOpen = false;
        gScanWatchForReplace = {};
        if (IsControlMode()) {
            if (frmControl::exists())
                frmControl::instance()->EnabledWatch(false);
            if (mbSetChanged && gbControlOpen && IsMainMachine() && gBackupLinks.SendBKVoteData)
                gBackupLinks.SendBKVoteData(0);
        }
        mlWatchMode = 98;
    } catch (...) {
        ShowErr(QStringLiteral("frmScanWatch_Form_Unload"), QString(), true, true);
    }
}

// ---- the map ------------------------------------------------------------------

void frmScanWatch::SetSeatFont(int iKind)
{
    try {
        // Kind 0 sets the seat text font and colour, and kind 1 sets the note font and colour. Any
        // other kind changes nothing.
        if (iKind == 0) {
            utlSeatMap_->setFontText(FontOf(gSysPar.seattxtfont));
            utlSeatMap_->setColorSeatText(gSysPar.seattxtfont.ForeColor);
        } else if (iKind == 1) {
            utlSeatMap_->setFontNote(FontOf(gSysPar.seatnotefont));
            utlSeatMap_->setColorNote(gSysPar.seatnotefont.ForeColor);
        }
    } catch (...) {
        ShowErr(QStringLiteral("frmScanWatch_SetSeatFont"), QString(), true, true);
    }
}

// A row or column count of zero or less keeps the map's current size. The key-tag index is built
// before the seatshowtxt switch, so it exists even when that switch returns early.
void frmScanWatch::IniWatchSeatMap(int iRows, int iCols)
{
    if (iRows <= 0)
        iRows = utlSeatMap_->Rows();
    if (iCols <= 0)
        iCols = utlSeatMap_->Cols();
    SetSeatFont(0);
    SetSeatFont(1);
    utlSeatMap_->setRows(int16_t(iRows));
    utlSeatMap_->setCols(int16_t(iCols));
    utlSeatMap_->setEditMode(false);
    IndexSeats();
    int32_t visible = 0;
    switch (gSysPar.seatshowtxt) {
    case 0: visible = 0; break;
    case 1: visible = 4; break;
    case 2: visible = 14; break;
    // Any seatshowtxt other than 0, 1 or 2 returns before seat texts are set and before DrawMap.
    default: return; // no seat texts and no drawing
    }
    utlSeatMap_->setVisibleSeatTxt(visible);
    // Cells that gtSeatMap does not contain are skipped. Each other cell gets its state, then a
    // text (the person's name when keyshowstate is 1, otherwise the seat number), then its key tag
    // as the right footnote.
    for (int r = 1; r <= iRows; ++r) {
        for (int c = 1; c <= iCols; ++c) {
            if (!gtSeatMap.contains(r, c))
                continue;
            const SeatType& s = gtSeatMap(r, c);
            utlSeatMap_->setRow(int16_t(r));
            utlSeatMap_->setCol(int16_t(c));
            utlSeatMap_->setSeatState(s.lShowState);
            utlSeatMap_->setSeatText(gSysPar.keyshowstate == 1 ? GetManNameBySeat(s.iSeatNo)
                                                               : QString::number(s.iSeatNo));
            utlSeatMap_->setSeatRightFootnote(GetSeatKeyTag(int16_t(r), int16_t(c)));
        }
    }
    utlSeatMap_->DrawMap();
}

// Maps each key tag to its seat as a QPoint with x = column and y = row. Only cells in the seat
// state are indexed. When two seats carry the same tag, the first one in row-major order keeps it.
void frmScanWatch::IndexSeats()
{
    seatOfKey_.clear();
    for (int r = 1; r <= gtSeatMap.rows(); ++r)
        for (int c = 1; c <= gtSeatMap.cols(); ++c)
            if (gtSeatMap(r, c).lSeatState == ssSeat) {
                const QString tag = GetSeatKeyTag(int16_t(r), int16_t(c));
                if (!seatOfKey_.contains(tag))
                    seatOfKey_.insert(tag, QPoint(c, r));
            }
}

int32_t frmScanWatch::Legend(QWidget* box) const { return box->property("backColor").toInt(); }

// Returns the cached colour, or kForceRepaint for a cell outside the cache.
int32_t frmScanWatch::seatColor(int row, int col) const
{
    const size_t i = size_t(row) * size_t(mapCols_ + 1) + size_t(col);
    return row >= 0 && col >= 0 && col <= mapCols_ && i < mlSeatColor_.size() ? mlSeatColor_[i] : kForceRepaint;
}

// Draws only when the colour differs from the cached one. The map is redrawn after every answer,
// and this way only seats whose colour changed are touched. A row that is negative or too large
// gives an index past the cache and is ignored. paints_ counts the actual draws.
void frmScanWatch::Paint(int16_t row, int16_t col, int32_t colour)
{
    const size_t i = size_t(row) * size_t(mapCols_ + 1) + size_t(col);
    if (col > mapCols_ || i >= mlSeatColor_.size() || mlSeatColor_[i] == colour)
        return;
    utlSeatMap_->SetAvileSeatShow(row, col, colour);
    mlSeatColor_[i] = colour;
    ++paints_;
}

// Clears the cache, so the next DrawSeat repaints every keypad seat whatever DrawSeatRigth or an
// earlier pass drew there.
void frmScanWatch::ResetSeatColors()
{
    std::fill(mlSeatColor_.begin(), mlSeatColor_.end(), kForceRepaint);
}

// Runs over keypads 1 to giKeyCount. In sign-in mode, bytState 0 gives the first legend colour, 1
// gives the answered colour and any other value the scanned colour. In other modes, when the
// meeting requires sign-in (hy_signvote 1) a keypad not in state 1 gets the no-sign colour.
// Otherwise GetKeyState 2 gives answered, 1 gives scanned and any other value not scanned.
void frmScanWatch::DrawSeat()
{
    try {
        const int32_t signColour[3] = {Legend(picSign_[0]), Legend(picSign_[1]), Legend(picSign_[2])};
        const int32_t noSign = Legend(picNoSign_);
        const bool signOnly = gtMeetInfo.hy_signvote == 1;
        for (int k = 1; k <= giKeyCount; ++k) {
            const KeyType& key = gtKey[size_t(k)];
            const auto at = seatOfKey_.constFind(key.sKeyTag);
            // A keypad that no seat carries is skipped; the others still get their colour.
            if (at == seatOfKey_.constEnd())
                continue;
            int32_t colour = 0;
            if (mlWatchMode == 1) {
                colour = key.bytState == 0 ? signColour[0] : key.bytState == 1 ? signColour[2] : signColour[1];
            } else if (signOnly && key.bytState != 1) {
                colour = noSign;
            } else {
                const int16_t st = GetKeyState(k);
                colour = st == 2 ? signColour[2] : st == 1 ? signColour[1] : signColour[0];
            }
            Paint(int16_t(at->y()), int16_t(at->x()), colour);
        }
    } catch (...) {
        ShowErr(QStringLiteral("frmScanWatch_DrawSeat"), QString(), true, true);
    }
    // The list is refreshed even after an error in the painting loop, because this call sits
    // outside the try.
    cmdNoVote_Click();
}

// Kind 0 marks delegates without the right to sign in. Kind 1 marks those without the right to
// vote, and in meetings that require sign-in, not having signed in overrides that. Any other kind
// stops at the first delegate with a seat. Seats that need no mark keep their current colour.
void frmScanWatch::DrawSeatRigth(int iKind)
{
    try {
        const int32_t noRight = Legend(picNoRight_);
        const int32_t noSign = Legend(picNoSign_);
        for (int i = 1; i <= giVoteManCount; ++i) {
            const VoteManType& m = gtVoteMan[size_t(i)];
            const auto at = seatOfKey_.constFind(m.KeyTag);
            if (m.KeyTag.isEmpty() || at == seatOfKey_.constEnd())
                continue;
            int32_t colour = kForceRepaint;
            if (iKind == 0) {
                if (!m.iSignRight)
                    colour = noRight;
            } else if (iKind == 1) {
                if (!m.iVoteRight)
                    colour = noRight;
                if (gtMeetInfo.hy_signvote == 1 && m.ry_signTime.isEmpty())
                    colour = noSign;
            } else {
                break;
            }
            if (colour != kForceRepaint)
                Paint(int16_t(at->y()), int16_t(at->x()), colour);
        }
    } catch (...) {
        ShowErr(QStringLiteral("frmScanWatch_DrawSeatRigth"), QString(), true, true);
    }
}

// Each row is {key tag or IC number, name, status}. In sign-in mode with cards, delegates without
// a seat are listed by IC number. Without cards, keypads not in state 1 are listed, with bytState
// 0 shown as 未扫描 and other states as 未按键. Other modes without cards list keypads that can vote and
// whose state is not 2.
std::vector<QStringList> frmScanWatch::NoVoteRows() const
{
    std::vector<QStringList> rows;
    const bool card = gtMeetInfo.hy_icvote == 1;
    for (int i = 1; i <= giVoteManCount; ++i) {
        const VoteManType& m = gtVoteMan[size_t(i)];
        const int16_t k = m.KeyTag.isEmpty() ? int16_t(0) : FindKeyIndex(m.KeyTag);
        if (mlWatchMode == 1) {
            if (card) {
                if (m.ry_seat == 0)
                    rows.push_back(
                        {QString::number(m.ry_ic), GetManShowName(1, m.ry_ic), QStringLiteral("未签到")});
            } else if (k > 0 && gtKey[size_t(k)].bytState != 1) {
                rows.push_back(
                    {m.KeyTag, GetManShowName(0, m.ry_seat),
                     gtKey[size_t(k)].bytState == 0 ? QStringLiteral("未扫描") : QStringLiteral("未按键")});
            }
        } else if (card) {
            // With cards, every keypad that can vote is listed. The status comes from the first
            // '|' field of its value: an empty value gives 未扫描, a field of 0 gives 未按键, 15 gives
            // 未插卡, and anything else gives the name of the delegate on that seat. For example,
            // "0|…" shows 未按键.
            if (k > 0 && CanVote(k)) {
                const int16_t on = GetManIndexBySeat(m.ry_seat);
                const QString name = on > 0 ? GetManShowName(1, gtVoteMan[size_t(on)].ry_ic) : QString();
                const QString value = gtKey[size_t(k)].sKeyValue;
                QString status = name;
                if (value.isEmpty())
                    status = QStringLiteral("未扫描");
                else if (value.section(QLatin1Char('|'), 0, 0).toInt() == 0)
                    status = QStringLiteral("未按键");
                else if (value.section(QLatin1Char('|'), 0, 0).toInt() == 15)
                    status = QStringLiteral("未插卡");
                rows.push_back({m.KeyTag, name, status});
            }
        } else if (k > 0 && CanVote(k) && GetKeyState(k) != 2) {
            rows.push_back({m.KeyTag, GetManShowName(0, m.ry_seat),
                            GetKeyState(k) == 1 ? QStringLiteral("未按键") : QStringLiteral("未扫描")});
        }
    }
    return rows;
}

// The rows are always worked out again, but the widget is cleared and refilled only on first use
// or when they differ from listRows_. The count label is updated every time.
void frmScanWatch::cmdNoVote_Click()
{
    try {
        std::vector<QStringList> rows = NoVoteRows();
        // The list is rebuilt only when its rows changed: DrawSeat runs after every answer.
        if (!listFilled_ || rows != listRows_) {
            lvNoVote_->clear();
            QList<QTreeWidgetItem*> items;
            items.reserve(qsizetype(rows.size()));
            for (const QStringList& r : rows)
                items << new QTreeWidgetItem(r);
            lvNoVote_->addTopLevelItems(items);
            listRows_ = std::move(rows);
            listFilled_ = true;
        }
        labNoKey_->setText(QString::number(listRows_.size()));
    } catch (...) {
        ShowErr(QStringLiteral("frmScanWatch_cmdNoVote_Click"), QString(), true, true);
    }
}

// Uses mark and sweep. Every item is marked "0", each current row marks its item "1", and items
// still marked "0" are deleted from the bottom up so indexes stay valid. Rows are matched in place
// only in sign-in mode without cards. In other modes every row is added again as a new item and
// the old items are swept away.
void frmScanWatch::RefreshNoVote()
{
    constexpr int kTag = Qt::UserRole;
    for (int i = 0; i < lvNoVote_->topLevelItemCount(); ++i)
        lvNoVote_->topLevelItem(i)->setData(0, kTag, QStringLiteral("0"));
    const std::vector<QStringList> rows = NoVoteRows();
    const bool inPlace = mlWatchMode == 1 && gtMeetInfo.hy_icvote != 1;
    for (const QStringList& r : rows) {
        QTreeWidgetItem* item = nullptr;
        if (inPlace) {
            // a delegate already listed keeps its row; only its status follows
            for (int i = 0; i < lvNoVote_->topLevelItemCount() && !item; ++i)
                if (lvNoVote_->topLevelItem(i)->text(0) == r[0])
                    item = lvNoVote_->topLevelItem(i);
        }
        if (!item) {
            item = new QTreeWidgetItem(r);
            lvNoVote_->addTopLevelItem(item);
        } else if (item->text(2) != r[2]) {
            item->setText(2, r[2]);
        }
        item->setData(0, kTag, QStringLiteral("1"));
    }
    labNoKey_->setText(QString::number(rows.size()));
    for (int i = lvNoVote_->topLevelItemCount() - 1; i >= 0; --i)
        if (lvNoVote_->topLevelItem(i)->data(0, kTag).toString() == QLatin1String("0"))
            delete lvNoVote_->takeTopLevelItem(i);
    // the next full refresh rebuilds the list in delegate order
    listFilled_ = false;
}

// ---- showing --------------------------------------------------------------------

void frmScanWatch::ShowWatchScan(int32_t iMode, bool bScan, const QString& sPar)
{
    // sPar is split on '|' and given to PreparePanel. An empty sPar gives an empty list, not one
    // empty item.
    try {
        mlWatchMode = iMode;
        cmdAutoSign_->hide();
        const QStringList par = sPar.isEmpty() ? QStringList() : sPar.split(QLatin1Char('|'));
        if (fillProbe)
            fillProbe();
        // Modes 1, 2, 3, 4, 21, 34 and 35 are known. For any other mode the caption stays empty
        // and the panel and map are not prepared, but rights, the list and the seats are still
        // drawn.
        QString caption;
        bool known = true;
        const QString e = GetItemKeyName(1);
        switch (iMode) {
        case 1:
            caption = QStringLiteral("人员签到(") + sPar + QStringLiteral(")");
            labNoKeyTitle_->setText(QStringLiteral("未签到人数:"));
            break;
        case 2:
            caption = QStringLiteral("议案表决(") + (bScan ? QStringLiteral("正在表决...") : QStringLiteral("停止表决")) +
                      QStringLiteral(")");
            labNoKeyTitle_->setText(QStringLiteral("未表决人数:"));
            break;
        case 3:
            caption = QStringLiteral("民主") + e + QStringLiteral("(") +
                      (bScan ? QStringLiteral("正在") + e + QStringLiteral("...") : QStringLiteral("停止") + e) +
                      QStringLiteral(")");
            labNoKeyTitle_->setText(QStringLiteral("未") + e + QStringLiteral("人数:"));
            break;
        case 4:
            caption = QStringLiteral("投票选举(") + (bScan ? QStringLiteral("正在选举...") : QStringLiteral("停止选举")) +
                      QStringLiteral(")");
            labNoKeyTitle_->setText(QStringLiteral("未选举人数:"));
            break;
        case 21:
        case 35:
            caption = QStringLiteral("数字评分(") + (bScan ? QStringLiteral("正在评分...") : QStringLiteral("停止评分")) +
                      QStringLiteral(")");
            labNoKeyTitle_->setText(QStringLiteral("未评分人数:"));
            break;
        case 34:
            caption = QStringLiteral("多项评测(") + (bScan ? QStringLiteral("正在评测...") : QStringLiteral("停止评测")) +
                      QStringLiteral(")");
            labNoKeyTitle_->setText(QStringLiteral("未评测人数:"));
            break;
        default:
            known = false;
            break;
        }
        if (known) {
            PreparePanel(iMode, par);
            utlSeatMap_->DrawMap();
        }
        labControl_->setText(caption);
        // The order matters. Rights are painted first, then the cache is reset, so DrawSeat
        // repaints every keypad seat with its state colour. untSeatNo_Change runs after the
        // sign-in-only fields are set, so the panel's enabled state matches the current seat box.
        DrawSeatRigth(iMode == 1 ? 0 : 1);
        cmdNoVote_Click();
        ResetSeatColors();
        const bool sign = iMode == 1;
        slabSign2_->setText(sign ? QStringLiteral("已签到") : QStringLiteral("已表决"));
        slabNoSign_->setVisible(!sign);
        picNoSign_->setVisible(!sign);
        untSeatNo_->setVisible(sign);
        labSeatNo_->setVisible(sign);
        untSeatNo_Change();
        DrawSeat();
        chkSetValue_->setVisible(sign);
    } catch (const std::exception& ex) {
        // A monitor that could not be filled is unloaded, so the console is never left locked.
        ShowErr(QStringLiteral("frmScanWatch_ShowWatchScan"), QString::fromLocal8Bit(ex.what()), true, true);
        Unload();
        return;
    } catch (...) {
        ShowErr(QStringLiteral("frmScanWatch_ShowWatchScan"), QString(), true, true);
        Unload();
        return;
    }
    // The modal run happens after the try, so it starts only when filling succeeded. Errors raised
    // during the modal run are not caught here.
    if (frmControl::runModal)
        frmControl::runModal(this);
    else
        ExecBox(this);
}

// Rows and columns are 1-based, and anything outside the map is ignored. The index is rebuilt
// because the tag moved, and then rights and every keypad seat are repainted.
void frmScanWatch::SetSeatKeyTag(int16_t iRow, int16_t iCol, const QString& sSeatKeyTag)
{
    if (iRow < 1 || iRow > utlSeatMap_->Rows() || iCol < 1 || iCol > utlSeatMap_->Cols())
        return;
    utlSeatMap_->setRow(iRow);
    utlSeatMap_->setCol(iCol);
    utlSeatMap_->setSeatRightFootnote(sSeatKeyTag);
    utlSeatMap_->DrawMap();
    IndexSeats();
    DrawSeatRigth(mlWatchMode == 1 ? 0 : 1);
    ResetSeatColors();
    DrawSeat();
}

// ---- correction panel -------------------------------------------------------------

void frmScanWatch::PreparePanel(int32_t iMode, const QStringList& par)
{
    // `fill` replaces a combo box's items and selects the first one when there is any. `n0` reads
    // par[0] as a number, giving 0 when par is empty or par[0] is not numeric.
    const bool card = gtMeetInfo.hy_icvote == 1;
    auto fill = [](QComboBox* box, const QStringList& items) {
        box->clear();
        box->addItems(items);
        if (box->count() > 0)
            box->setCurrentIndex(0);
    };
    auto n0 = [&] { return par.isEmpty() ? 0 : par.at(0).toInt(); };
    cmdAutoSign_->setVisible(iMode == 1);
    switch (iMode) {
    // Sign-in mode offers 销报 at index 0 and 补签 at index 1, with 补签 preselected. The IC number
    // field (0 to 32767) appears only in card meetings.
    case 1:
        slabItem_->setText(QStringLiteral("签到情况:"));
        cboItem_->clear();
        cboItem_->addItems({QStringLiteral("销报"), QStringLiteral("补签")});
        cboItem_->setCurrentIndex(1);
        slabValue_->setText(QStringLiteral("IC卡号:"));
        slabValue_->setVisible(card);
        cboValue_->hide();
        untValue_->setVisible(card);
        if (card) {
            untValue_->setMin(0);
            untValue_->setMax(32767);
        }
        break;
    case 2:
    case 21:
    case 3:
        slabItem_->setText(iMode == 3 ? GetItemKeyName(1) + QStringLiteral("选项:") : QStringLiteral("表决情况:"));
        // For these modes every par field becomes an option, and the set button moves next to the
        // option box.
        fill(cboItem_, par);
        slabValue_->hide();
        cboValue_->hide();
        untValue_->hide();
        RightEdgePlus(cmdSetValue_, cboItem_);
        break;
    // par[0] is the number of votes, and the rest are candidates after a blank first entry. For
    // example, "2|A|B" gives 第1票 and 第2票, and candidates "", A and B.
    case 4: {
        slabItem_->setText(QStringLiteral("选举次数:"));
        if (!par.isEmpty()) {
            QStringList votes;
            for (int k = 1; k <= n0(); ++k)
                votes << QStringLiteral("第%1票").arg(k);
            fill(cboItem_, votes);
            fill(cboValue_, QStringList{QString()} + par.mid(1));
        }
        slabValue_->setText(QStringLiteral("候选人:"));
        slabValue_->show();
        cboValue_->show();
        untValue_->hide();
        RightEdgePlus(cmdSetValue_, cboValue_);
        break;
    }
    // par[0] = n gives the next n fields as items and the fields after them as levels after a
    // blank. For example, "2|x|y|p|q" gives items x and y, and levels "", p and q.
    case 34: {
        slabItem_->setText(QStringLiteral("评测项:"));
        const int n = n0();
        if (!par.isEmpty())
            fill(cboItem_, par.mid(1, n));
        fill(cboValue_, QStringList{QString()} + (par.isEmpty() ? QStringList() : par.mid(n + 1)));
        slabValue_->setText(QStringLiteral("评测级:"));
        slabValue_->show();
        cboValue_->show();
        untValue_->hide();
        RightEdgePlus(cmdSetValue_, cboValue_);
        break;
    }
    // Items are par[1…], and the score field runs from 0 up to par[0].
    case 35:
        slabItem_->setText(QStringLiteral("评分项:"));
        if (!par.isEmpty()) {
            fill(cboItem_, par.mid(1));
            untValue_->setMin(0);
            untValue_->setMax(n0());
            untValue_->show();
        }
        slabValue_->setText(QStringLiteral("分值:"));
        slabValue_->show();
        cboValue_->hide();
        RightEdgePlus(cmdSetValue_, untValue_);
        break;
    default:
        break;
    }
}

void frmScanWatch::chkSetValue_Click() { picSetKey_->setVisible(chkSetValue_->isChecked()); }

// A click on a cell that is not a seat sets the seat box to 0, which disables the panel. The
// change handler is run directly so the panel follows.
void frmScanWatch::utlSeatMap_MouseDown(int16_t row, int16_t col)
{
    try {
        int16_t seat = 0;
        if (gtSeatMap.contains(row, col) && gtSeatMap(row, col).lSeatState == ssSeat)
            seat = GetSeatNoByRowCol(row, col);
        untSeatNo_->setValue(std::max<int16_t>(0, seat));
        untSeatNo_Change();
    } catch (...) {
        ShowErr(QStringLiteral("frmScanWatch_utlSeatMap_MouseDown"), QString(), true, true);
    }
}

// Seat numbers of 1 or more enable the panel. In card meetings the IC field shows the IC of the
// delegate on that seat (0 when none), and it can be edited only when 补签 is selected.
void frmScanWatch::untSeatNo_Change()
{
    try {
        const int seat = int(untSeatNo_->Value());
        const bool on = seat >= 1;
        cboItem_->setEnabled(on);
        untValue_->setEnabled(on);
        cboValue_->setEnabled(on);
        cmdSetValue_->setEnabled(on);
        if (on && gtMeetInfo.hy_icvote == 1) {
            const int16_t man = GetManIndexBySeat(int16_t(seat));
            untValue_->setValue(man > 0 ? gtVoteMan[size_t(man)].ry_ic : 0);
            untValue_->setEnabled(cboItem_->currentIndex() == 1);
        }
    } catch (...) {
        ShowErr(QStringLiteral("frmScanWatch_untSeatNo_Change"), QString(), true, true);
    }
}

// Acts only in sign-in mode, with the box checked and a non-zero seat. Index 1 signs the seat in
// (补签), and index 0 withdraws it (销报). In each case the meeting file is written before memory and
// the keypad change, so a refused write leaves both unchanged.
void frmScanWatch::cmdSetValue_Click()
{
    try {
        const int16_t seat = int16_t(untSeatNo_->Value());
        if (!chkSetValue_->isChecked() || seat == 0 || mlWatchMode != 1)
            return;
        // A result or sign-ins kept from a refused stop are stored or given up first, as before 全部销报.
        if (frmFlowScan::exists() && !frmFlowScan::instance()->SettleUnstoredResult(true))
            return;
        const bool card = gtMeetInfo.hy_icvote == 1;
        if (cboItem_->currentIndex() == 1) {
            int16_t key = 0;
            bool placed = false;
            // The IC must belong to a delegate who may sign in. A refused seat change stops here.
            // Only a Placed result marks the keypad signed. A seat with no keypad returns without
            // setting mbSetChanged.
            if (card) {
                const int16_t ic = int16_t(untValue_->Value());
                const int16_t man = FindVoteMan(1, ic);
                if (man <= 0) {
                    MsgBox(QStringLiteral("请输入有效IC卡号"), vbInformation, QStringLiteral("提示"));
                    return;
                }
                if (!gtVoteMan[size_t(man)].iSignRight) {
                    MsgBox(QStringLiteral("该代表无签到权"), vbInformation, QStringLiteral("提示"));
                    return;
                }
                const CardSeat put = SetManSeatByIC(ic, seat);
                if (put == CardSeat::Refused) {
                    NotDone(seat, true);
                    return;
                }
                placed = put == CardSeat::Placed;
                key = FindKeyIndex(GetKeyTagBySeatNo(seat));
            } else {
                const int16_t man = FindVoteMan(0, seat);
                if (man <= 0) {
                    MsgBox(QStringLiteral("请输入有效座位编号"), vbInformation, QStringLiteral("提示"));
                    return;
                }
                if (!gtVoteMan[size_t(man)].iSignRight) {
                    MsgBox(QStringLiteral("该代表无签到权"), vbInformation, QStringLiteral("提示"));
                    return;
                }
                // A refused write (reported) leaves the seat as the file has it.
                if (!SaveSingInTime(seat, true, 0)) {
                    NotDone(seat, true);
                    return;
                }
                const QString tag = gtVoteMan[size_t(man)].KeyTag;
                key = tag.isEmpty() ? int16_t(0) : FindKeyIndex(tag);
                placed = true;
            }
            if (key <= 0)
                return;
            if (placed) {
                gtKey[size_t(key)].bytState = ksSigned;
                frmFlowScan::instance()->DrawSign(seat, true);
            }
            mbSetChanged = true;
        } else {
            const int16_t man = FindVoteMan(0, seat);
            if (man <= 0)
                return;
            const QString tag = gtVoteMan[size_t(man)].KeyTag;
            const int16_t key = tag.isEmpty() ? int16_t(0) : FindKeyIndex(tag);
            if (key <= 0)
                return;
            // With cards, the keypad state is changed before the file call and put back if the
            // file refuses, with the file's own reason shown first.
            if (card) {
                const uint8_t before = gtKey[size_t(key)].bytState;
                gtKey[size_t(key)].bytState = ksPressedUnsigned;
                // No box before the keypad is as it was: card reads handled
                // while it stood would be undone with it.
                if (SetManSeatByIC(0, seat, false) == CardSeat::Refused) {
                    gtKey[size_t(key)].bytState = before;
                    // The file's reason, as its own box would have said it.
                    MsgBox(MeetFileRefusal(), vbInformation, QStringLiteral("提示"));
                    NotDone(seat, false);
                    return;
                }
            } else {
                if (!SaveSingInTime(seat, false, 0)) {
                    NotDone(seat, false);
                    return;
                }
                gtKey[size_t(key)].bytState = ksPressedUnsigned;
            }
            frmFlowScan::instance()->DrawSign(seat, false);
            mbSetChanged = true;
        }
    } catch (...) {
        ShowErr(QStringLiteral("frmScanWatch_cmdSetValue_Click"), QString(), true, true);
    }
}

// A box that tells the operator the seat's 补签 or 销报 was not done and no sign-in data changed.
void frmScanWatch::NotDone(int16_t seat, bool sign)
{
    // The file's own box has said why; this one says what it means.
    MsgBox(QStringLiteral("座位编号为") + QString::number(seat) + QLatin1Char(',') +
               (sign ? QStringLiteral("补签") : QStringLiteral("销报")) +
               QStringLiteral("未完成，签到数据没有改变。"),
           vbExclamation, QStringLiteral("提示"));
}

// Sets all seats signed in (补签 selected) or all withdrawn. An unstored result is settled before
// anything else. With cards the operator must confirm, and the result is settled again after the
// question. Scanning stops before the seats are worked out.
void frmScanWatch::cmdAutoSign_Click()
{
    // A result or sign-ins kept from a refused stop are stored or given up first, as before 全部销报.
    if (frmFlowScan::exists() && !frmFlowScan::instance()->SettleUnstoredResult(true))
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        const bool card = gtMeetInfo.hy_icvote == 1;
        const uint8_t a = uint8_t(cboItem_->currentIndex() == 1 ? 1 : 0);
        if (card && MsgBox(QStringLiteral("此操作将会自动重设IC卡对应的键盘，\r以后将无法确定投票的人员资料"),
                           vbYesNo | vbInformation, QStringLiteral("警告")) != vbYes) {
            QApplication::restoreOverrideCursor();
            return;
        }
        // A stop refused while the question stood keeps its count too: asked
        // about again, no sign-in changes while it stays.
        if (card && frmFlowScan::exists() && !frmFlowScan::instance()->SettleUnstoredResult(true)) {
            QApplication::restoreOverrideCursor();
            return;
        }
        if (frmSDK::exists())
            frmSDK::instance()->StopScan(false);
        // Every seat is worked out first and written in one transaction; the
        // keypads and memory take them with its commit, and keep them only
        // when the file took them all.
        struct Step {
            int16_t man;
            int16_t seat; // the seat in memory
            int16_t key;  // 0 when its keypad is not in the scan
        };
        std::vector<Step> steps;
        std::vector<SignRecord> rows;
        const QString time = SignTimeText(a == 1);
        int n = 0;
        // With cards, the n-th seat in row-major order takes the n-th delegate until delegates run
        // out, whatever its current state. For example, 3 delegates and 5 seats give steps for the
        // first three seats only. Without cards, only seats whose delegate's keypad state differs
        // from the target are included.
        for (int r = 1; r <= gtSeatMap.rows(); ++r) {
            for (int c = 1; c <= gtSeatMap.cols(); ++c) {
                const SeatType& s = gtSeatMap(r, c);
                if (s.lSeatState != ssSeat)
                    continue;
                if (card) {
                    ++n;
                    if (n > giVoteManCount)
                        continue;
                    // The n-th delegate goes to the n-th seat; in the file the
                    // seat goes with the sign-in, and is cleared with it.
                    const QString tag = GetKeyTagBySeatNo(s.iSeatNo);
                    const int16_t key = tag.isEmpty() ? int16_t(0) : FindKeyIndex(tag);
                    steps.push_back({int16_t(n), s.iSeatNo, std::max<int16_t>(key, 0)});
                    // With cards the record carries the seat only when signing in; a withdrawal
                    // records seat 0.
                    rows.push_back({gtVoteMan[size_t(n)].ry_id, time, a == 1 ? s.iSeatNo : int16_t(0)});
                } else if (s.iSeatNo > 0) {
                    const int16_t man = GetManIndexBySeat(s.iSeatNo);
                    if (man <= 0)
                        continue;
                    const QString tag = gtVoteMan[size_t(man)].KeyTag;
                    const int16_t key = tag.isEmpty() ? int16_t(0) : FindKeyIndex(tag);
                    if (key > 0 && gtKey[size_t(key)].bytState != a) {
                        steps.push_back({man, s.iSeatNo, key});
                        rows.push_back({gtVoteMan[size_t(man)].ry_id, time, s.iSeatNo});
                    }
                }
            }
        }
        std::vector<int> men, keys;
        for (const Step& st : steps) {
            men.push_back(st.man);
            if (st.key > 0)
                keys.push_back(st.key);
        }
        // The memory changes are only described here and run through TakenWithCommit, so seats,
        // keypad states and sign-in times change together with the file's commit.
        TakenWithCommit memory(std::move(men), std::move(keys), [&] {
            for (const Step& st : steps) {
                // Memory as the file has it: a card sign-in cleared takes its seat with it.
                if (card)
                    SetManSeat(st.man, a == 1 ? st.seat : int16_t(0));
                if (st.key > 0)
                    gtKey[size_t(st.key)].bytState = a;
                gtVoteMan[size_t(st.man)].ry_signTime = time;
            }
        });
        bool stored = false;
        {
            // An end cut into its commit stores it again (memory keeps it, or
            // has it back when the file refuses it again) before it stores a
            // running sign-in.
            const SqliteDb::Holding holding(
                MeetDb(),
                [&] {
                    return (a == 1 ? QStringLiteral("全部签到：%1位代表，签到时间%2")
                                   : QStringLiteral("全部销报：%1位代表"))
                        .arg(rows.size())
                        .arg(time);
                },
                [&] { return SaveSignRecords(rows, card, false, &memory); });
            // When the store fails but the holding stored the sign-ins again, this is treated as
            // done: the flow display is redrawn and the change is flagged.
            stored = SaveSignRecords(rows, card, true, &memory);
            if (!stored && holding.storedAgain()) {
                frmFlowScan::instance()->DrawSign(0, true);
                mbSetChanged = true;
                QApplication::restoreOverrideCursor();
                return;
            }
        }
        if (!stored) {
            QApplication::restoreOverrideCursor();
            MsgBox(QStringLiteral("设置全部未完成，签到数据没有改变。"), vbExclamation,
                   QStringLiteral("提示"));
            return;
        }
        frmFlowScan::instance()->DrawSign(0, true);
        mbSetChanged = true;
    } catch (...) {
        ShowErr(QStringLiteral("frmScanWatch_cmdAutoSign_Click"), QString(), true, true);
    }
    // The cursor is restored here after a normal run or an exception. Each early return above
    // restores it itself.
    QApplication::restoreOverrideCursor();
}

// Works on the string FormatBitStr makes from bits. If it has at least M '1's, the M-th '1' from
// the left becomes '0'. Then the 1-based position pos is set to '1'. For example, with "1010…", M
// = 2 and pos "4", the second '1' at index 2 is cleared and index 3 is set, giving "1001…".
QString frmScanWatch::SetAppointValue(const QString& bits, int M, const QString& pos)
{
    try {
        QString s = FormatBitStr(32, bits);
        int seen = 0;
        if (s.count(QLatin1Char('1')) >= M) {
            for (int i = 0; i < s.size(); ++i)
                if (s.at(i) == QLatin1Char('1') && ++seen == M) {
                    s[i] = QLatin1Char('0');
                    break;
                }
        }
        const int p = pos.toInt();
        // A pos of zero, a negative pos or a non-numeric pos sets nothing. A pos above 32 throws,
        // and the catch reports the error and returns an empty string.
        if (p > 0) {
            if (p > 32)
                throw std::out_of_range("position");
            s[p - 1] = QLatin1Char('1');
        }
        return s;
    } catch (...) {
        ShowErr(QStringLiteral("frmScanWatch_SetAppointValue"), QString(), true, true);
        return QString();
    }
}

} // namespace vt
