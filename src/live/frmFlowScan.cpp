/*
 * The live console of voting and sign-in is a frameless window with a yellow preview area above a
 * control strip of previous and next buttons, the item position, a key counter, scan buttons, a
 * result switch and menu buttons. It keeps its own copy of the agenda with slot 0 left empty.
 * PreviewFlow makes an item current by copying it into gtFVYA, reading its parameters, and
 * preparing the keypads and the remote displays; ShowSign switches to sign-in instead. Most
 * drawing, keys and menu commands go through the hooks of gFlowScanDisplay and
 * gControlForFlowScan. While it is open, it registers in gFlowScanReceiver and
 * gFlowScanForProjection, and Form_Unload clears both.
 */
#include "live/frmFlowScan.h"

#include "core/FormSwitch.h"
#include "core/GeneralHelpers.h"
#include "core/MsgBox.h"
#include "core/SysPar.h"
#include "core/Twips.h"
#include "core/mdlGeneralSub.h"
#include "core/mdlMain.h"
#include "core/mdlSys.h"
#include "core/widgets/SwitchForm.h"
#include "core/widgets/mdlForm.h"
#include "data/mdlDb.h"
#include "data/mdlDbPrivate.h"
#include "data/mdlFlowEdit.h"
#include "data/mdlKeyTable.h"
#include "data/mdlMeetMap.h"
#include "data/mdlRemoteCmd.h"
#include "data/mdlResultPage.h"
#include "data/mdlScanKey.h"
#include "data/mdlScanList.h"
#include "data/mdlSysDB.h"
#include "data/mdlVote.h"
#include "data/mdlVoteItem.h"
#include "links/ScreenReceivers.h"
#include "links/frmSDK.h"
#include "live/FlowScanParts.h"
#include "live/LiveLinks.h"
#include "shell/ProjectionLinks.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QTimer>

#include <algorithm>

namespace vt
{

using namespace flowscan;

namespace
{

// Control placed in twips, as designed.
void Place(QWidget* w, int left, int top, int width, int height)
{
    // Each coordinate is given in twips and converted to pixels.
    w->setGeometry(TwipsToPx(left), TwipsToPx(top), TwipsToPx(width), TwipsToPx(height));
}

// All buttons sit in one row, 60 twips from the strip's top and 630 twips high; with NoFocus a
// click leaves keyboard focus where it was.
QPushButton* Button(QWidget* parent, const QString& name, const QString& caption, int left, int width = 1275)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setFocusPolicy(Qt::NoFocus);
    Place(b, left, 60, width, 630);
    return b;
}

QLabel* Label(QWidget* parent, const QString& name, const QString& caption)
{
    auto* l = new QLabel(caption, parent);
    l->setObjectName(name);
    return l;
}

// A panel over part of the strip that hides the controls under it and still
// looks like the strip: at every paint it shows the strip's own background
// under it (its picture, or the colour it takes from the operator console),
// never a fill of its own.
class StripBackdrop : public QObject
{
public:
    // The filter is parented to the panel, so it is deleted with it; autofill is switched off so
    // the panel paints no fill of its own.
    explicit StripBackdrop(QWidget* panel) : QObject(panel)
    {
        panel->setAutoFillBackground(false);
        panel->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        // It acts only on its own panel's paint events and returns false, so the panel's normal
        // paint still runs after the backdrop is drawn.
        if (e->type() != QEvent::Paint || watched != parent())
            return false;
        auto* panel = static_cast<QWidget*>(watched);
        QWidget* strip = panel->parentWidget();
        if (!strip)
            return false;
        // The pixmap is first filled with the strip's window colour, then the strip renders only
        // its window background, inside the panel's rectangle, on top. No child widgets are drawn,
        // so the strip's controls under the panel stay hidden.
        QPixmap under(panel->size());
        under.fill(strip->palette().color(QPalette::Window));
        strip->render(&under, QPoint(), QRegion(panel->geometry()), QWidget::DrawWindowBackground);
        QPainter(panel).drawPixmap(0, 0, under);
        return false;
    }
};

// The result switch as a graphical check box: a button that stays down while
// on, drawn on a button face of its own like the buttons beside it, so that
// its caption reads on any strip, enabled or not.
class GraphicalCheckBox : public QCheckBox
{
public:
    using QCheckBox::QCheckBox;

protected:
    // The whole button face takes clicks, not just an indicator.
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
    void paintEvent(QPaintEvent*) override
    {
        QStylePainter p(this);
        QStyleOptionButton o;
        o.initFrom(this);
        o.text = text();
        // Sunken while pressed or checked and raised otherwise, with State_On added when checked,
        // so an on switch looks like a held-down button.
        o.state |= isDown() || isChecked() ? QStyle::State_Sunken : QStyle::State_Raised;
        if (isChecked())
            o.state |= QStyle::State_On;
        p.drawControl(QStyle::CE_PushButton, o);
    }
};
} // namespace

frmFlowScan* frmFlowScan::instance()
{
    if (!self_) {
        self_ = new frmFlowScan();
        FormLoaded(self_);
        self_->Form_Load();
    }
    return self_;
}

// True when there is no console; otherwise the result of close(), which is false when QueryUnload
// refuses.
bool frmFlowScan::Unload()
{
    return !self_ || self_->close();
}

frmFlowScan::frmFlowScan() : QWidget(nullptr, Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmFlowScan"));
    // Deleted on close; the destructor's call to Form_Unload then does nothing, because of the
    // unloaded_ guard.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("综合控制"));
    BuildUi();
}

frmFlowScan::~frmFlowScan()
{
    Form_Unload();
}

void frmFlowScan::BuildUi()
{
    resize(TwipsToPx(kDesignWidthTwips), TwipsToPx(kDesignHeightTwips));
    picVoteShow_ = new QWidget(this);
    picVoteShow_->setObjectName(QStringLiteral("picVoteShow"));
    picVoteShow_->setAutoFillBackground(true);
    QPalette pal = picVoteShow_->palette();
    pal.setColor(QPalette::Window, Qt::yellow);
    picVoteShow_->setPalette(pal);
    Place(picVoteShow_, 0, 0, kDesignWidthTwips, kDesignHeightTwips);

    picControl_ = new QWidget(this);
    picControl_->setObjectName(QStringLiteral("picControl"));
    picControl_->setAutoFillBackground(true);
    picControl_->setMouseTracking(true);
    // The control strip is 750 twips high at top 10650; the preview spans the whole design size
    // until PlacePreview trims it.
    Place(picControl_, 0, 10650, kDesignWidthTwips, 750);
    QWidget* p = picControl_;

    cmdMenu_[0] = Button(p, QStringLiteral("cmdMenu_0"), QStringLiteral("上一条&F11"), 90);
    cmdMenu_[1] = Button(p, QStringLiteral("cmdMenu_1"), QStringLiteral("下一条&F12"), 1380);
    auto* fra0 = new QWidget(p);
    fra0->setObjectName(QStringLiteral("fraBack_0"));
    Place(fra0, 2670, 60, 1500, 630);
    labPageTitle_ = Label(fra0, QStringLiteral("labPageTitle"), QStringLiteral("议题"));
    Place(labPageTitle_, 0, 0, 1500, 270);
    labPageTitle_->setAlignment(Qt::AlignCenter);
    // The 888/888 texts are placeholders until ShowPosition and DrawSeat write real counts.
    txtVotes_ = new QLineEdit(QStringLiteral("888/888"), fra0);
    txtVotes_->setObjectName(QStringLiteral("txtVotes"));
    txtVotes_->setReadOnly(true);
    txtVotes_->setAlignment(Qt::AlignCenter);
    txtVotes_->setFocusPolicy(Qt::NoFocus);
    txtVotes_->setFont(QFont(QStringLiteral("黑体"), 9));
    Place(txtVotes_, 0, 285, 1500, 330);
    cmdScan_[0] = Button(p, QStringLiteral("cmdScan_0"), QStringLiteral("停止表决&E"), 4275);
    cmdScan_[1] = Button(p, QStringLiteral("cmdScan_1"), QStringLiteral("开始表决&B"), 5745);
    cmdScan_[2] = Button(p, QStringLiteral("cmdScan_2"), QStringLiteral("继续表决&C"), 7230);
    // Continue starts hidden, and its left position is not among those recorded in Form_Load.
    cmdScan_[2]->hide();
    auto* fra1 = new QWidget(p);
    fra1->setObjectName(QStringLiteral("fraBack_1"));
    Place(fra1, 7215, 60, 1500, 630);
    Place(Label(fra1, QStringLiteral("labTitle_2"), QStringLiteral("按键")), 0, 0, 1500, 270);
    labRevKey_ = Label(fra1, QStringLiteral("labRevKey"), QStringLiteral("888/888"));
    labRevKey_->setAlignment(Qt::AlignCenter);
    labRevKey_->setFrameShape(QFrame::Box);
    labRevKey_->setAutoFillBackground(true);
    Place(labRevKey_, 0, 285, 1500, 330);
    chkResult_ = new GraphicalCheckBox(QStringLiteral("显示结果&R"), p);
    chkResult_->setObjectName(QStringLiteral("chkResult"));
    chkResult_->setFocusPolicy(Qt::NoFocus);
    Place(chkResult_, 8790, 60, 1275, 630);
    cmdMenu_[3] = Button(p, QStringLiteral("cmdMenu_3"), QStringLiteral("表决状态&S"), 10340);
    cmdMenu_[2] = Button(p, QStringLiteral("cmdMenu_2"), QStringLiteral("投影资料&P"), 11890);
    cmdMenu_[4] = Button(p, QStringLiteral("cmdMenu_4"), QStringLiteral("返回&Esc"), 13425);

    // The sign-in panel covers the strip's left 7000 twips; its backdrop hides the voting controls
    // under it while it is shown.
    picSign_ = new QWidget(p);
    picSign_->setObjectName(QStringLiteral("picSign"));
    picSign_->setFont(QFont(QStringLiteral("宋体"), 10));
    Place(picSign_, 0, 0, 7000, 750);
    new StripBackdrop(picSign_);
    labSignMan_ = Label(picSign_, QStringLiteral("labSignMan"), QString());
    Place(labSignMan_, 90, 30, 3900, 690);
    labSignRate_ = Label(picSign_, QStringLiteral("labSignRate"), QString());
    labSignRate_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Place(labSignRate_, 4000, 30, 2900, 690);
    picSign_->hide();
    // The mask's size is set in Form_Load, which stretches it up to the back button.
    picMask_ = new QWidget(p);
    picMask_->setObjectName(QStringLiteral("picMask"));
    new StripBackdrop(picMask_);
    picMask_->hide();

    picWindow_ = new QWidget(p);
    picWindow_->setObjectName(QStringLiteral("picWindow"));
    Place(picWindow_, kDesignWidthTwips - 480, 0, 480, 750);
    auto* tool = new QWidget(picWindow_);
    tool->setObjectName(QStringLiteral("picWinTool"));
    Place(tool, 0, 0, 120, 750);
    auto* img0 = new QPushButton(picWindow_);
    img0->setObjectName(QStringLiteral("ImgWindow_0"));
    img0->setFocusPolicy(Qt::NoFocus);
    Place(img0, 150, 30, 300, 300);
    auto* img1 = new QPushButton(picWindow_);
    img1->setObjectName(QStringLiteral("ImgWindow_1"));
    img1->setFocusPolicy(Qt::NoFocus);
    Place(img1, 150, 390, 300, 300);

    txtScanID_ = new QLineEdit(p);
    txtScanID_->setObjectName(QStringLiteral("txtScanID"));
    txtScanID_->setEnabled(false);
    txtScanID_->hide();
    auto* help = Label(p, QStringLiteral("labHelp"), QStringLiteral("F9议案目录"));
    help->hide();
    Label(p, QStringLiteral("labTitle_1"), QStringLiteral("扫描"))->hide();
    Label(p, QStringLiteral("labVoteState"), QStringLiteral("0/0"))->hide();
    shpScanState_ = Label(p, QStringLiteral("shpScanState"), QString());
    shpScanState_->hide();

    // The flash timer runs tick every 250 ms and the delayed send runs once a second; neither is
    // started here, and Form_Unload stops both.
    tmrFlash_ = new QTimer(this);
    tmrFlash_->setObjectName(QStringLiteral("tmrFlash"));
    tmrFlash_->setInterval(250);
    connect(tmrFlash_, &QTimer::timeout, this, &frmFlowScan::tick);
    tmrDelaySend_ = new QTimer(this);
    tmrDelaySend_->setObjectName(QStringLiteral("tmrDelaySend"));
    tmrDelaySend_->setInterval(1000);
    connect(tmrDelaySend_, &QTimer::timeout, this, &frmFlowScan::tmrDelaySend_Timer);

    for (int i = 0; i < 3; ++i)
        connect(cmdScan_[i], &QPushButton::clicked, this, [this, i] { cmdScan_Click(i); });
    // Each menu button passes its index to the cmdMenu_Click hook, and does nothing while the hook
    // is unset.
    for (int i = 0; i < 5; ++i)
        connect(cmdMenu_[i], &QPushButton::clicked, this, [i] {
            if (gFlowScanDisplay.cmdMenu_Click)
                gFlowScanDisplay.cmdMenu_Click(i);
        });
    connect(chkResult_, &QCheckBox::clicked, this, [this] { chkResult_Click(); });
}

bool frmFlowScan::flashTimerOn() const { return tmrFlash_->isActive(); }
bool frmFlowScan::delaySendOn() const { return tmrDelaySend_->isActive(); }


void frmFlowScan::Form_Load()
{
    try {
        // creating_ is set for the duration of loading and is cleared again on both the normal
        // path and the error path.
        creating_ = true;
        gCurFormIdx = FormNo::FlowScan;
        // The panel and the mask fill the strip's height; the mask runs from the left edge up to
        // the back button's x, so only the back button stays uncovered when it shows.
        picSign_->setGeometry(0, 0, picSign_->width(), picControl_->height());
        picSign_->raise();
        picMask_->setGeometry(0, 0, cmdMenu_[4]->x(), picControl_->height());
        picMask_->raise();
        // These are the designed lefts of stop, start, the key frame, the result switch, the
        // status button and the projection button, in that order.
        const int32_t lefts[6] = {4275, 5745, 7215, 8790, 10340, 11890};
        std::copy(std::begin(lefts), std::end(lefts), savedLeft_);
        // Outside control mode the strip takes system picture 1 and the form is resized; in
        // control mode the strip keeps its palette.
        if (!IsControlMode()) {
            LoadSysPicture(1, picControl_, false);
            ResizeFrm(this, 0);
        }
        SetCountWidth();
        // In control mode the agenda is always loaded and the preview and projection button are
        // hidden; otherwise the agenda is loaded here only when mode_ is already fsmAgenda.
        if (IsControlMode()) {
            picVoteShow_->hide();
            cmdMenu_[2]->hide();
            LoadYA();
        } else {
            cmdMenu_[2]->show();
            picVoteShow_->show();
            if (mode_ == fsmAgenda)
                LoadYA();
            Call(gFlowScanDisplay.IniWindowButtons);
        }
        PlacePreview();
        picVoteShow_->lower();
        labSignRate_->clear();
        labSignRate_->setProperty("tag", QString());
        redrawPending_ = false;
        creating_ = false;
        // Whatever mode was set during loading, the console leaves Form_Load in sign-in mode.
        mode_ = fsmSignIn;
        gbFlowScanOpen = true;
        // Each receiver checks self_, so a press arriving after the console was deleted is dropped
        // rather than passed to a dead window.
        gFlowScanReceiver.ShowPress = [](const QString& tag, const QString& key) {
            if (self_)
                self_->ShowPress(tag, key);
        };
        gFlowScanReceiver.ShowElector = [](int16_t id, int32_t nameId, const QString& name) {
            if (self_)
                self_->ShowElector(id, nameId, name);
        };
        gFlowScanReceiver.BaseOnline = [](int16_t id, int16_t state) {
            if (self_)
                self_->BaseOnline(id, state);
        };
        gFlowScanForProjection.ShowFrmTop = [](bool top) {
            if (self_)
                self_->ShowFrmTop(top);
        };
        // Colours the key counter from the base station state held now, since gbFlowScanOpen has
        // just become true.
        BaseOnline(int16_t(gBaseID), int16_t(gBaseState));
    } catch (...) {
        creating_ = false;
        ShowErr(QStringLiteral("frmFlowScan_Load"), QString(), true, true);
    }
}

bool frmFlowScan::QueryUnload()
{
    // Only outside control mode and only while keys are scanning: No keeps the console open, and
    // Yes stops the sign-in scan or the vote scan by the current mode.
    if (!IsControlMode() && gbKeyScanning) {
        if (MsgBox(QStringLiteral("正在按键，是否停止退出"), vbYesNo | vbQuestion, kHint) != vbYes)
            return false;
        if (mode_ == fsmSignIn)
            ScanSignBoxKey(0, false);
        else
            ScanBoxKey(0);
    }
    // A result or sign-ins the file refused are asked about here, once; kept, the console stays with them.
    return SettleUnstoredResult();
}

void frmFlowScan::closeEvent(QCloseEvent* e)
{
    if (!QueryUnload()) {
        e->ignore();
        return;
    }
    e->accept();
    Form_Unload();
}

void frmFlowScan::Form_Unload()
{
    if (unloaded_)
        return;
    // A result kept from the last stop is not left behind with the console
    // unsaid: stored, given up, or logged with what it held.
    if (unstored_) {
        // Without QuestionsAsked the result is stored silently; otherwise it is resolved with
        // false. Whatever is still held afterwards is logged as lost and dropped.
        if (!QuestionsAsked())
            StoreUnstoredResult();
        else
            ResolveUnstoredResult(false);
    }
    if (unstored_)
        LogLostResult(QStringLiteral("关闭综合控制"));
    unstored_.reset();
    gbResultUnstored = false;
    // Kept sign-ins alike.
    if (signInsKept_) {
        // Sign-ins kept from a refused store follow the same rule, and those still kept are logged
        // with signInsWhy_.
        if (!QuestionsAsked()) {
            if (StoreKeptSignIns())
                signInsKept_ = false;
        } else {
            SettleUnstoredSignIns();
        }
    }
    if (signInsKept_)
        LogKeptSignIns(QStringLiteral("关闭综合控制："), QStringLiteral("已丢失"), signInsWhy_);
    signInsKept_ = false;
    // Set before the teardown, so that a later call from the destructor returns at once.
    unloaded_ = true;
    try {
        tmrFlash_->stop();
        tmrDelaySend_->stop();
        running_ = false;
        redrawPending_ = false;
        gbFlowScanOpen = false;
        // Resetting the receiver hooks stops presses, electors and base-station states from
        // reaching the console.
        gFlowScanReceiver = {};
        gFlowScanForProjection.ShowFrmTop = {};
        // In control mode there is no display to close and no form switch; gbFlowScanClosing was
        // never set on this path.
        if (IsControlMode())
            return;
        gbFlowScanClosing = true;
        Call(gFlowScanDisplay.UnloadDisplay,
             gtFVYA.ya_style == 99 ? QStringLiteral("frmSign") : QStringLiteral("frmVote"));
        SwitchForm(FormNo::Main);
    } catch (...) {
    }
    gbFlowScanClosing = false;
}

// ---- entry points ---------------------------------------------------------

void frmFlowScan::LoadYA()
{
    try {
        // When the query fails, ya_ and yaCount_ keep the agenda loaded before.
        if (!OpenAdoRst(QStringLiteral("Select * From T_YA Order by ya_no")))
            return;
        // The recordset is moved out of the shared gAdoRst before it is closed, so the rows stay
        // readable after CloseAdoRst.
        const Recordset rst = std::move(gAdoRst);
        CloseAdoRst();
        // Slot 0 stays blank so that ya_[n] is the n-th item. Five rows give six slots and a
        // yaCount_ of 5. The vector is built aside and swapped in only when all rows were read, so
        // an error keeps the old agenda.
        std::vector<YaType> copy{YaType{}};
        for (int r = 0; r < rst.count(); ++r) {
            YaType y;
            auto n16 = [&](const char* f) { return int16_t(rst.number(r, QString::fromLatin1(f))); };
            auto txt = [&](const char* f) { return rst.text(r, QString::fromLatin1(f)); };
            y.ya_id = int32_t(rst.number(r, QStringLiteral("ya_id")));
            y.ya_no = n16("ya_no");
            y.ya_name = txt("ya_name");
            y.ya_par = txt("ya_par");
            y.ya_memo = txt("ya_memo");
            y.ya_style = n16("ya_style");
            y.ya_type2 = n16("ya_type2");
            y.ya_rule = n16("ya_rule");
            y.ya_availkey = n16("ya_availkey");
            y.ya_nokey = n16("ya_nokey");
            y.ya_time = int32_t(rst.number(r, QStringLiteral("ya_time")));
            y.ya_state = n16("ya_state");
            y.ya_result = txt("ya_result");
            y.ya_flash = txt("ya_flash");
            y.ya_layoutpar = txt("ya_layoutpar");
            y.ya_showpar = txt("ya_showpar");
            y.ya_layoutstyle = txt("ya_layoutstyle");
            copy.push_back(y);
        }
        ya_ = std::move(copy);
        yaCount_ = int16_t(ya_.size() - 1);
    } catch (...) {
        ShowErr(QStringLiteral("frmFlowScan_LoadYA"), QString(), true, true);
    }
}

void frmFlowScan::ShowSign()
{
    // A running scan keeps its own mode, keypads and item until it stops.
    if (running_)
        return;
    gCurFormIdx = FormNo::FlowScan;
    mode_ = fsmSignIn;
    GetScanManCount(0);
    gtFVYA.ya_style = 99;
    const int16_t present = gtMeetInfo.iPresentCount;
    const int16_t expected = gtMeetInfo.hy_manproper;
    // The state reads finished when anyone is present, and prepare otherwise.
    gsActionState = present > 0 ? QStringLiteral("签到结束") : QStringLiteral("准备签到");
    rateLabel_ = GetShowLabel(5);
    // The warning is empty when the expected count equals the number of keypads. Otherwise it has
    // two lines giving each number, for example 50 expected against 48 seats.
    signWarning_ = expected == giKeyCount ? QString()
                                          : QStringLiteral("警告:会议参数-应到人数") + Num(expected) +
                                                QLatin1Char('\n') + QStringLiteral("      代表资料-座位个数") +
                                                Num(giKeyCount);
    // Seats signed in since their reads were refused are dropped before the warning is drawn.
    ForgetSignedInSeats();
    ShowSignWarning();
    setWindowTitle(QStringLiteral("会议签到"));
    ShowVoteInfoTxt(-1, QString());
    labRevKey_->setText(Num(present) + QLatin1Char('/') + Num(expected));
    RefreshSignRate();
    if (IsControlMode())
        IniToolBarStyle(5);
    else
        Call(gFlowScanDisplay.SignEditShow, picVoteShow_);
    // The sign-in template is loaded on the remote display only when GetFVMB(99, 0) is true, while
    // prepare is always sent.
    if (GetFVMB(99, 0))
        SendRemoteCmd(rkSign, rcLoadTemplet);
    SendRemoteCmd(rkSign, rcPrepare);
    ReDimRecvKey(1);
    IniManualKeyCount();
    IniToolBarStyle(1);
    for (QPushButton* b : cmdScan_)
        b->setEnabled(true);
    if (isHidden())
        show();
}

void frmFlowScan::ShowFlow(int16_t iVoteNo, bool bCmdControl)
{
    if (running_)
        return;
    try {
        gCurFormIdx = FormNo::FlowScan;
        // Already in agenda mode and driven from the control console, only the item changes:
        // toolbar and display setup are skipped.
        if (bCmdControl && mode_ == fsmAgenda) {
            GetScanManCount(1);
            PreviewFlow(iVoteNo, true);
            return;
        }
        mode_ = fsmAgenda;
        setWindowTitle(QStringLiteral("议程控制"));
        GetScanManCount(1);
        // Every entry of single-screen mode works on a fresh copy of the agenda.
        if (!IsControlMode())
            LoadYA();
        // With no items, previous, next, projection and status are disabled along with the scan
        // buttons and the result switch; the back button cmdMenu_[4] stays usable.
        if (yaCount_ >= 1) {
            for (QPushButton* b : cmdScan_)
                b->setEnabled(true);
            cmdMenu_[3]->setEnabled(true);
            chkResult_->setEnabled(true);
            if (IsControlMode()) {
                IniToolBarStyle(5);
            } else {
                IniToolBarStyle(2);
                Call(gFlowScanDisplay.VoteEditShow, picVoteShow_);
            }
            resultView_ = false;
            // Item number 0 means the first item.
            PreviewFlow(iVoteNo == 0 ? int16_t(1) : iVoteNo, bCmdControl);
        } else {
            for (int i = 0; i < 4; ++i)
                cmdMenu_[i]->setEnabled(false);
            for (QPushButton* b : cmdScan_)
                b->setEnabled(false);
            chkResult_->setEnabled(false);
            if (isHidden())
                show();
            MsgBox(QStringLiteral("请先建立议案！"), vbInformation, kHint);
        }
    } catch (...) {
        picMask_->hide();
        ShowErr(QStringLiteral("frmFlowScan_ShowFlow"), QString(), true, true);
    }
}

void frmFlowScan::PreviewFlow(int16_t iVoteNo, bool bCmdControl)
{
    try {
        // While a scan runs no other item becomes current: the running
        // sign-in or item keeps its rules, counters and stop.
        if (iVoteNo < 1 || iVoteNo > yaCount_ || running_)
            return;
        gCurFlowIdx = iVoteNo;
        ShowPosition();
        tickCount_ = 0;
        gtFVYA = ya_[size_t(iVoteNo)];
        // The item is shown as the file holds it.
        gbResultUnstored = false;
        // itemReady_ and itemUnreadable_ are always set as opposites from the outcome of reading
        // the parameters.
        gbFlowParOK = GetDBFlowPar(gtFVYA.ya_style, gtFVYA.ya_par);
        itemReady_ = gbFlowParOK;
        itemUnreadable_ = !itemReady_;
        // The wait cursor is restored at the end; the error path pops every override cursor,
        // however many remain stacked.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        ShowVoteInfoTxt(0, Num(gtMeetInfo.hy_manproper));
        if (itemReady_) {
            IniRecvKey();
            IniCurFlowItem();
            IniManualKeyCount();
            actionName_ = gsActionName;
            int16_t state = 0;
            QString text, tallies;
            StatVoteResult(false, state, text, tallies);
        } else {
            // The item is shown as itself, with its own title and stored counts
            // and "参数无法读取" as its state, but none of the options or result
            // pages left from the item before; the start refuses it, since its
            // scan would take the presses by rules prepared for another item.
            SetUnreadableFlowItem();
            actionName_ = gsActionName;
            ShowErr(QStringLiteral("frmFlowScan_PreviewFlow"), UnreadableItemText(), false, true);
        }
        // The result switch is usable only for an item whose parameters were read.
        chkResult_->setEnabled(itemReady_ && !running_);
        SendRemoteCmd(rkVote, rcLoadTemplet);
        SendRemoteCmd(rkVote, rcPrepare);
        ShowVoteInfoTxt(-1, QString());
        if (isHidden())
            show();
        // When driven from the control console, focus goes back to it; otherwise, in control mode,
        // the console is told which item is current.
        if (bCmdControl)
            Control(gControlForFlowScan.GetFrmFocus);
        else if (IsControlMode())
            Control(gControlForFlowScan.ShowFlow, gCurFlowIdx, false);
        DrawSeat(false);
        // A result view left on from the previous item is switched off, and its handler is run so
        // that the display leaves it too.
        if (chkResult_->isChecked()) {
            chkResult_->setChecked(false);
            chkResult_Click();
        }
        IniToolBarStyle(2);
        RequestChairmanScreen(3, false);
        if (IsMainMachine())
            Control(gControlForFlowScan.BkClientSendNowState, false);
        QApplication::restoreOverrideCursor();
    } catch (...) {
        picMask_->hide();
        while (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
        ShowErr(QStringLiteral("frmFlowScan_PreviewFlow"), QString(), true, true);
    }
}

void frmFlowScan::ShowParent(QWidget* objPic)
{
    // A null container is ignored; otherwise the console becomes a child widget filling the
    // container and is shown.
    if (!objPic)
        return;
    setParent(objPic, Qt::Widget);
    setGeometry(0, 0, objPic->width(), objPic->height());
    show();
}

void frmFlowScan::PlacePreview()
{
    // The strip counts as at the bottom when it starts below the top and reaches the form's bottom
    // edge. Form 760 px high, strip at 710 and 50 high: the preview is 710 high. Otherwise the
    // preview takes the full height.
    const bool stripAtBottom = picControl_->y() > 0 && picControl_->y() + picControl_->height() >= height();
    picVoteShow_->setGeometry(0, 0, width(), stripAtBottom ? picControl_->y() : height());
}

void frmFlowScan::ShowFrmTop(bool bTop)
{
    // Only true brings the console forward; false does nothing.
    if (!bTop)
        return;
    show();
    raise();
    gCurFormIdx = FormNo::FlowScan;
}

void frmFlowScan::ShowNotScan()
{
    IniToolBarStyle(3);
    if (isHidden())
        show();
}

void frmFlowScan::IniToolBarStyle(int16_t iStyle) { Call(gFlowScanDisplay.IniToolBarStyle, iStyle); }

bool frmFlowScan::KeyDown(int keyCode, int shift)
{
    // Keys are not taken while the console is disabled or the hook is unset; otherwise the hook
    // decides.
    if (!isEnabled() || !gFlowScanDisplay.KeyDown)
        return false;
    return gFlowScanDisplay.KeyDown(keyCode, shift);
}

void frmFlowScan::keyPressEvent(QKeyEvent* e)
{
    if (!KeyDown(e->key(), flowscan::ShiftOf(e->modifiers())))
        QWidget::keyPressEvent(e);
}

void frmFlowScan::mouseMoveEvent(QMouseEvent* e) { QWidget::mouseMoveEvent(e); }

void frmFlowScan::ChangFrmShow(double fY) { Call(gFlowScanDisplay.ChangFrmShow, fY); }

void frmFlowScan::BaseOnline(int16_t BaseID, int16_t BaseState)
{
    // Ignored until Form_Load has set gbFlowScanOpen; state 1 turns the counter green with the
    // station number in its tip, and any other state turns it red.
    if (!gbFlowScanOpen)
        return;
    QPalette pal = labRevKey_->palette();
    pal.setColor(QPalette::Window, BaseState == 1 ? QColor(0, 255, 0) : QColor(255, 0, 0));
    labRevKey_->setPalette(pal);
    labRevKey_->setToolTip(BaseState == 1 ? QStringLiteral("基站 ") + Num(BaseID) + QStringLiteral(" 连接成功")
                                          : QStringLiteral("基站连接失败"));
}

void frmFlowScan::ShowScanID(const QString& sID) { txtScanID_->setText(sID); }

int16_t frmFlowScan::GetYaNo(int32_t lYaID) const
{
    // Linear search over slots 1 to yaCount_; 0 when no item has that id.
    for (int i = 1; i <= yaCount_; ++i)
        if (ya_[size_t(i)].ya_id == lYaID)
            return ya_[size_t(i)].ya_no;
    return 0;
}

QString frmFlowScan::UnreadableItemText() const
{
    return vt::UnreadableItemText(gCurFlowIdx, gtFVYA.ya_name, gtFVYA.ya_style);
}

void frmFlowScan::ShowPosition()
{
    // Item 3 of 12 reads 3/12.
    txtVotes_->setText(Num(gCurFlowIdx) + QLatin1Char('/') + Num(yaCount_));
}

void frmFlowScan::SendRemoteCmd(int16_t kind, int16_t code) { Call(gFlowScanDisplay.SendRemoteCmd, kind, code); }

void frmFlowScan::SendVoteResult(int16_t iPage) { Call(gFlowScanDisplay.SendVoteResult, iPage); }

void frmFlowScan::chkResult_Click() { Call(gFlowScanDisplay.ShowResultView, chkResult_->isChecked()); }

// ---- counters --------------------------------------------------------------

void frmFlowScan::ShowVoteInfoTxt(int16_t kind, const QString& text)
{
    try {
        // Kind -2 writes the key counter and -1 colours the scan-state shape from gbKeyScanning.
        // Kinds 0 to 4 go to the control console, and only in control mode; any other kind changes
        // nothing.
        if (kind == -2) {
            labRevKey_->setText(text);
        } else if (kind == -1) {
            shpScanState_->setProperty("fillColor", gbKeyScanning ? 0x0000FF00 : 0);
        } else if (kind >= 0 && kind <= 4 && IsControlMode()) {
            Control(gControlForFlowScan.ShowVoteInfoTxt, kind, text, int16_t(1));
        }
    } catch (...) {
        ShowErr(QStringLiteral("frmFlowScan_ShowVoteInfoTxt"), QString(), true, true);
    }
}

void frmFlowScan::DrawSeat(bool bSend)
{
    try {
        VoteResultType& r = gVoteResult;
        // With bSend the counts are taken again: 50 present and 42 pressed give 8 not pressed.
        // Without it, the stored counts are redrawn.
        if (bSend) {
            r.iPresent = gtMeetInfo.iPresentCount;
            r.iPressed = GetShowVotes(0, false);
            r.iNoPress = int16_t(r.iPresent - r.iPressed);
        }
        ShowVoteInfoTxt(1, Num(r.iPresent));
        ShowVoteInfoTxt(2, Num(r.iPressed));
        ShowVoteInfoTxt(3, Num(r.iNoPress));
        ShowVoteInfoTxt(4, r.sVoteTime);
        if (gbScanWatchOpen)
            Call(gScanWatchForFlowScan.DrawSeat);
        if (bSend)
            SendRemoteCmd(rkVote, rcLiveCounts);
        // The key counter shows presses over present.
        labRevKey_->setText(Num(r.iPressed) + QLatin1Char('/') + Num(gtMeetInfo.iPresentCount));
    } catch (...) {
        ShowErr(QStringLiteral("frmFlowScan_DrawSeat"), QString(), true, true);
    }
}

void frmFlowScan::DrawSign(int16_t iSeatNo, bool bSign)
{
    try {
        // The present count is taken from the ready keys before the rate is drawn from it.
        gtMeetInfo.iPresentCount = GetReadyKeyCount();
        RefreshSignRate();
        // The warning is redrawn only when a refused seat has left the list.
        if (ForgetSignedInSeats())
            ShowSignWarning();
        ShowSigner(iSeatNo, bSign);
        SendRemoteCmd(rkSign, rcResult);
        if (gbScanWatchOpen)
            Call(gScanWatchForFlowScan.DrawSeat);
        if (IsControlMode())
            Control(gControlForFlowScan.DrawSign);
        labRevKey_->setText(Num(gtMeetInfo.iPresentCount) + QLatin1Char('/') + Num(gtMeetInfo.hy_manproper));
    } catch (...) {
        ShowErr(QStringLiteral("frmFlowScan_DrawSign"), QString(), true, true);
    }
}

bool frmFlowScan::ForgetSignedInSeats()
{
    // An empty list returns false at once, without walking the seat map.
    if (refusedSeats_.isEmpty())
        return false;
    // Read again since, or signed in another way (by hand, by the status
    // monitor): its delegate need not read the card again.
    const QSet<int16_t> refused(refusedSeats_.cbegin(), refusedSeats_.cend());
    QSet<int16_t> signedIn;
    // Walks the 1-based seat map; a refused seat counts as signed in only when its key is found
    // and that key's state is ksSigned.
    for (int r = 1; r <= gtSeatMap.rows(); ++r)
        for (int c = 1; c <= gtSeatMap.cols(); ++c) {
            const int16_t seat = gtSeatMap(r, c).iSeatNo;
            if (seat < 1 || !refused.contains(seat))
                continue;
            const int16_t k = FindKeyIndex(GetSeatKeyTag(int16_t(r), int16_t(c)));
            if (k > 0 && gtKey[size_t(k)].bytState == ksSigned)
                signedIn.insert(seat);
        }
    // True when at least one seat was removed, which tells DrawSign to redraw the warning.
    return refusedSeats_.removeIf([&](int16_t seat) { return signedIn.contains(seat); }) > 0;
}

void frmFlowScan::ShowSignWarning()
{
    QString text = signWarning_;
    QString tip;
    if (refusedReads_ > 0) {
        // Two short lines in the strip: the count, then the first seats still
        // not signed in, in the order their reads were refused, and how many
        // there are; all of them in the tip.
        constexpr int kSeatsShown = 4;
        QStringList seats;
        for (const int16_t seat : refusedSeats_)
            seats << Num(seat);
        QString line;
        if (!seats.isEmpty()) {
            line = QStringLiteral("\n座位") + seats.mid(0, kSeatsShown).join(QStringLiteral("、"));
            if (seats.size() > kSeatsShown)
                line += QStringLiteral("等%1个").arg(seats.size());
        }
        text = QStringLiteral("未存入的刷卡%1次").arg(refusedReads_) + line +
               (text.isEmpty() ? QString() : QLatin1Char('\n') + text);
        // When reads were refused but every such seat has since signed in, the tip says so instead
        // of listing seats.
        tip = seats.isEmpty()
                  ? QStringLiteral("本次签到中未能存入会议文件的刷卡没有计入签到；这些座位现在都已签到。")
                  : QStringLiteral("本次签到中未能存入会议文件的刷卡没有计入签到，这些座位的代表需要重新刷卡：座位") +
                        seats.join(QStringLiteral("、"));
    }
    // With no refused reads the strip shows only the count warning, and the tip is cleared.
    labSignMan_->setText(text);
    labSignMan_->setToolTip(tip);
}

// The verdict under the rate is a setting of any length: the right-aligned
// label grows to the left over the signer's text rather than cut its start.
void frmFlowScan::FitSignRate()
{
    const QFontMetrics fm(labSignRate_->font());
    int need = 0;
    for (const QString& line : labSignRate_->text().split(QLatin1Char('\n')))
        need = std::max(need, fm.horizontalAdvance(line));
    const QMargins m = labSignRate_->contentsMargins();
    // Two pixels are added beyond the widest line and the margins.
    need += m.left() + m.right() + 2 * labSignRate_->margin() + 2;
    if (need <= labSignRate_->width())
        return;
    const QRect g = labSignRate_->geometry();
    // The right edge stays put and the left moves out, but never past one pixel right of the
    // signer label's x. Right edge at 600 px with 260 px needed: the new left is 341 and the
    // signer label ends there. The label is never narrowed again here.
    const int left = std::max(labSignMan_->x() + 1, g.right() + 1 - need);
    labSignRate_->setGeometry(left, g.y(), g.right() + 1 - left, g.height());
    labSignMan_->resize(std::max(0, left - labSignMan_->x()), labSignMan_->height());
}

void frmFlowScan::RefreshSignRate()
{
    try {
        const MeetInfoType& m = gtMeetInfo;
        percentText_ = GetPercentStr(m.iPresentCount, m.hy_manproper, gSysPar.SignPercentDigits);
        // A nonzero hy_ratetype compares the present count with hy_passman; otherwise the leading
        // number of the percent text is compared with hy_passrate.
        const bool byCount = m.hy_ratetype != 0;
        const double value = byCount ? double(m.iPresentCount) : LeadingNumber(percentText_);
        const double threshold = byCount ? double(m.hy_passman) : double(m.hy_passrate);
        QString title;
        // A pass result of 2 takes label 8; otherwise label 9 shows once anyone is present or keys
        // are scanning, and before that the verdict line is empty.
        if (GetVotePass(value, threshold, m.hy_countpass) == 2)
            title = GetShowLabel(8);
        else if (m.iPresentCount > 0 || gbKeyScanning)
            title = GetShowLabel(9);
        labSignRate_->setText(rateLabel_ + percentText_ + QLatin1Char('\n') + title);
        // The verdict alone is kept in the tag property, apart from the rate line.
        labSignRate_->setProperty("tag", title);
        FitSignRate();
    } catch (...) {
        ShowErr(QStringLiteral("frmFlowScan_RefreshSignRate"), QString(), true, true);
    }
}

void frmFlowScan::ShowSigner(int16_t iSeatNo, bool bSign)
{
    try {
        const int16_t i = GetManIndexBySeat(iSeatNo);
        // A seat with no delegate clears the signer's text, photo and name.
        if (i < 1 || i > giVoteManCount) {
            signerText_.clear();
            signerPhoto_.clear();
            signerName_.clear();
            return;
        }
        const VoteManType& man = gtVoteMan[size_t(i)];
        signerPhoto_ = man.ry_photo;
        // A delegate without a name is shown by seat number.
        signerName_ = man.ry_name.isEmpty() ? Num(iSeatNo) : man.ry_name;
        signerText_ = signerName_ + (bSign ? QStringLiteral(" 签到") : QStringLiteral(" 销报"));
    } catch (...) {
        ShowErr(QStringLiteral("frmFlowScan_ShowSigner"), QString(), true, true);
    }
}

void frmFlowScan::TestPress()
{
    // Sends press 1,1 from keys 1 to 99 and press 1,2 from key 100 through the same path as real
    // presses.
    for (int k = 1; k <= 99; ++k)
        ShowPress(QString::number(k), QStringLiteral("1,1"));
    ShowPress(QStringLiteral("100"), QStringLiteral("1,2"));
}

} // namespace vt
