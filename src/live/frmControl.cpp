/*
 * The operator console of dual-screen mode. It builds its widgets from designed twip places, fills
 * lists of projection items, agenda items and attendees from the meeting database, and hosts the
 * live console (frmFlowScan) in its bottom strip. Its display buttons switch the screens among
 * background, sign-in, vote and projection, and it reports state to the backup push. The single
 * instance lives in self_; instance() builds it and runs Form_Load. Form_Load sets gbControlOpen
 * and fills the link structs, and Form_Unload, run once from an accepted close or the destructor,
 * closes the live console and then clears them.
 */
#include "live/frmControl.h"

#include "core/FormSwitch.h"
#include "core/MsgBox.h"
#include "core/SysPar.h"
#include "core/Twips.h"
#include "core/mdlFile.h"
#include "core/mdlGeneralSub.h"
#include "core/mdlMain.h"
#include "core/mdlShowPar.h"
#include "core/mdlSys.h"
#include "core/widgets/OpenBox.h"
#include "core/widgets/ScreenRegistry.h"
#include "core/widgets/frmShowCdlg.h"
#include "core/widgets/mdlCommonCtl6.h"
#include "core/widgets/SwitchForm.h"
#include "core/widgets/mdlForm.h"
#include "data/SqliteDb.h"
#include "data/mdlDb.h"
#include "data/mdlDbPrivate.h"
#include "data/mdlFlowEdit.h"
#include "data/mdlFlowPar.h"
#include "data/mdlItemExplain.h"
#include "data/mdlScanList.h"
#include "data/mdlVote.h"
#include "data/mdlVoteItem.h"
#include "links/ChairmanScreenLink.h"
#include "links/ScreenReceivers.h"
#include "links/frmSDK.h"
#include "links/net/SocketClient.h"
#include "live/BackupPush.h"
#include "shell/BackupLinks.h"
#include "live/LiveLinks.h"
#include "live/frmFlowScan.h"
#include "live/frmManualSign.h"
#include "live/frmShowScreen.h"
#include "live/frmVote.h"
#include "shell/AgendaLinks.h"
#include "shell/KeypadReplaceLinks.h"
#include "shell/ProjectionLinks.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCursor>
#include <QFileInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOption>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextDocument>
#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>

#include <cmath>

namespace vt
{

namespace
{

// Tab pages start below the tab strip, which the designed places include.
constexpr int kTabStripTw = 360;

// Places a widget from designed twips. Negative widths and heights become zero, so a window
// smaller than the design never hands Qt a negative size.
void SetTw(QWidget* w, int32_t x, int32_t y, int32_t width, int32_t height)
{
    w->setGeometry(TwipsToPx(x), TwipsToPx(y), std::max(0, TwipsToPx(width)), std::max(0, TwipsToPx(height)));
}

QString Num(int v) { return QString::number(v); }

// A read-only grid with no headers or selection. Every cell is created up front, so later item(r,
// c)->setText calls never meet a null item.
QTableWidget* NewGrid(QWidget* parent, const char* name, int rows, int cols)
{
    auto* g = new QTableWidget(rows, cols, parent);
    g->setObjectName(QLatin1String(name));
    g->horizontalHeader()->hide();
    g->verticalHeader()->hide();
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setSelectionMode(QAbstractItemView::NoSelection);
    g->setFont(QFont(QStringLiteral("宋体"), 9));
    g->verticalHeader()->setDefaultSectionSize(TwipsToPx(300));
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            g->setItem(r, c, new QTableWidgetItem());
    return g;
}

// The height a text box needs to show the given number of lines without
// scrolling. With wholeLinesOnly it ends with the last of them, leaving no
// room below for part of a next line (the box scrolls by whole lines).
int TextBoxHeightFor(const QPlainTextEdit* box, int lines, bool wholeLinesOnly = false)
{
    // Laid out as the box lays out its own text: Chinese text takes a fallback font,
    // often taller than the box's own. The first of two lines is measured: the
    // last one also holds the document's bottom margin.
    QTextDocument sample;
    sample.setDefaultFont(box->font());
    sample.setDocumentLayout(new QPlainTextDocumentLayout(&sample));
    sample.setPlainText(QStringLiteral("表决方式:Ag\n表决方式:Ag"));
    const double perLine = std::max<double>(QFontMetricsF(box->font()).lineSpacing(),
                                            sample.documentLayout()->blockBoundingRect(sample.firstBlock()).height());
    // Worked example: 5 lines at 18 px with a 4 px margin and a 1 px frame give ceil(90 + 8) + 2 +
    // 2 = 102 px. With wholeLinesOnly only the top margin counts, which gives 98 px.
    const double margin = box->document()->documentMargin();
    // The box counts a line as shown when it ends a pixel above its bottom margin.
    if (wholeLinesOnly)
        return int(std::ceil(lines * perLine + margin)) + 2 * box->frameWidth() + 2;
    return int(std::ceil(lines * perLine + 2 * margin)) + 2 * box->frameWidth() + 2;
}

// The tab control, which tells where its pages lie before it is first shown.
class ConsoleTabs : public QTabWidget
{
public:
    using QTabWidget::QTabWidget;
    // The page rectangle comes from a freshly filled style option rather than from the page
    // widgets' geometry, which Qt sets only once the tab control is laid out.
    QRect pageRect() const
    {
        QStyleOptionTabWidgetFrame o;
        initStyleOption(&o);
        return style()->subElementRect(QStyle::SE_TabWidgetTabContents, &o, this);
    }
};

// A read-only text box whose vertical scroll bar is always present, so the room for text does not
// change with its length.
QPlainTextEdit* NewText(QWidget* parent, const char* name)
{
    auto* t = new QPlainTextEdit(parent);
    t->setObjectName(QLatin1String(name));
    t->setReadOnly(true);
    t->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    return t;
}

// The backup push is a main machine's only.
bool MainMachine() { return IsMainMachine(); }

} // namespace

// Creates the console on first use and runs Form_Load on it at once. Later calls return the same
// window until it is deleted after closing, when the guarded self_ becomes null.
frmControl* frmControl::instance()
{
    if (!self_) {
        self_ = new frmControl();
        self_->Form_Load();
    }
    return self_;
}

// close() runs closeEvent, which may refuse. The result is true when self_ is already gone or
// Form_Unload has run, and false when the window stays.
bool frmControl::Unload()
{
    if (!self_)
        return true;
    self_->close();
    return self_.isNull() || self_->unloaded_;
}

// A top-level window with no minimize or maximize button; WA_DeleteOnClose deletes it once a close
// is accepted.
frmControl::frmControl() : QWidget(nullptr, Qt::Window | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("frmControl"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlag(Qt::WindowMaximizeButtonHint, false);
    setWindowFlag(Qt::WindowMinimizeButtonHint, false);
    setWindowTitle(QStringLiteral("综合控制"));
    BuildUi();
    FormLoaded(this);
}

// Covers a window deleted without an accepted close; unloaded_ makes a second run after closeEvent
// do nothing.
frmControl::~frmControl()
{
    Form_Unload();
}

void frmControl::BuildUi()
{
    // The designed size in twips. Form_Load then sets the width from the screen, and Layout places
    // everything to fit.
    resize(TwipsToPx(15105), TwipsToPx(10635));

    fraGzt_ = new QGroupBox(this);
    fraGzt_->setObjectName(QStringLiteral("fraGzt"));
    SetTw(fraGzt_, 150, 60, 10215, 870);
    const char* optTexts[4] = {"背景界面", "签到界面", "表决界面", "投影界面"};
    const int32_t optX[4] = {195, 1840, 3485, 5130};
    // The four buttons are mutually exclusive, and their indexes serve directly as the display
    // mode: ShowControl and optNetState_Click index opt_ with nsSign, nsVote and the other modes.
    for (int i = 0; i < 4; ++i) {
        auto* b = new QPushButton(QString::fromUtf8(optTexts[i]), fraGzt_);
        b->setObjectName(QStringLiteral("optNetState%1").arg(i));
        b->setCheckable(true);
        b->setAutoExclusive(true);
        b->setStyleSheet(QStringLiteral("QPushButton{background:#C0FFC0}QPushButton:checked{background:#80E080}"));
        SetTw(b, optX[i], 270, 1500, 405);
        opt_[i] = b;
        connect(b, &QPushButton::clicked, this, [this, i] { optNetState_Click(i); });
    }
    // The background display starts checked without running its click handler.
    opt_[0]->setChecked(true);
    auto* chk = new QCheckBox(QStringLiteral("双屏切换"), fraGzt_);
    chk->setObjectName(QStringLiteral("chkMoveScreen"));
    SetTw(chk, 6750, 285, 1590, 435);
    chk->hide();
    chkMoveScreen_ = chk;
    // Development only: the current display screen over the operator's monitor and back.
    connect(chk, &QCheckBox::clicked, this, [this](bool on) {
        QWidget* screen = nullptr;
        if (eCurShow_ == nsSign)
            screen = frmSign::instance();
        else if (eCurShow_ == nsVote)
            screen = frmVote::instance();
        else if (eCurShow_ == nsProjection && gProjectionScreens.player)
            screen = gProjectionScreens.player();
        if (screen)
            ResizeFrm(screen, on ? 0 : 5);
    });
    cmdSet_ = new QPushButton(QStringLiteral("设置"), fraGzt_);
    cmdSet_->setObjectName(QStringLiteral("cmdSet"));
    SetTw(cmdSet_, 8565, 285, 1400, 405);
    connect(cmdSet_, &QPushButton::clicked, this, [this] { cmdSet_Click(); });

    fraItemPath_ = new QGroupBox(QStringLiteral("投影资料"), this);
    fraItemPath_->setObjectName(QStringLiteral("fraItemPath"));
    SetTw(fraItemPath_, 135, 1050, 10245, 3240);
    lvTV_ = new QTreeWidget(fraItemPath_);
    lvTV_->setObjectName(QStringLiteral("lvTV"));
    SetTw(lvTV_, 120, 285, 8370, 2880);
    picTVControl_ = new QWidget(fraItemPath_);
    picTVControl_->setObjectName(QStringLiteral("picTVControl"));
    SetTw(picTVControl_, 8565, 285, 1572, 2685);
    const char* tvTexts[3] = {"前翻", "后翻", "投影资料"};
    const int32_t tvPos[3][2] = {{60, 36}, {60, 600}, {90, 2085}};
    for (int i = 0; i < 3; ++i) {
        cmdTv_[i] = new QPushButton(QString::fromUtf8(tvTexts[i]), picTVControl_);
        cmdTv_[i]->setObjectName(QStringLiteral("cmdTv%1").arg(i));
        SetTw(cmdTv_[i], tvPos[i][0], tvPos[i][1], 1400, 500);
        connect(cmdTv_[i], &QPushButton::clicked, this, [this, i] { cmdTv_Click(i); });
    }

    picChairmanScreenBack_ = new QWidget(this);
    picChairmanScreenBack_->setObjectName(QStringLiteral("picChairmanScreenBack"));
    picChairmanScreenBack_->setAutoFillBackground(true);
    picChairmanScreenBack_->setStyleSheet(QStringLiteral("#picChairmanScreenBack{background:#FFC0C0}"));
    SetTw(picChairmanScreenBack_, 10530, 150, 4590, 4140);
    picChairmanScreen_ = new QLabel(picChairmanScreenBack_);
    picChairmanScreen_->setObjectName(QStringLiteral("picChairmanScreen"));
    picChairmanScreen_->setScaledContents(true);
    SetTw(picChairmanScreen_, -15, -15, 4140, 3675);
    picChairmanScreenState_ = new QWidget(picChairmanScreenBack_);
    picChairmanScreenState_->setObjectName(QStringLiteral("picChairmanScreenState"));
    picChairmanScreenState_->setStyleSheet(QStringLiteral("#picChairmanScreenState{background:#E0E0E0}"));
    SetTw(picChairmanScreenState_, -15, 3765, 4530, 330);
    lblConnState_ = new QLabel(QStringLiteral("主席屏"), picChairmanScreenState_);
    lblConnState_->setObjectName(QStringLiteral("lblConnState"));
    SetTw(lblConnState_, 60, 30, 1665, 225);
    lblSendState_ = new QLabel(QStringLiteral("发送中..."), picChairmanScreenState_);
    lblSendState_->setObjectName(QStringLiteral("lblSendState"));
    SetTw(lblSendState_, 1965, 30, 975, 225);

    tab_ = new ConsoleTabs(this);
    tab_->setObjectName(QStringLiteral("stabContorl"));
    SetTw(tab_, 135, 4485, 14925, 4875);
    // Eight spaces on each side widen the tab labels.
    const QString pad(8, QLatin1Char(' '));
    auto* page0 = new QWidget;
    auto* page1 = new QWidget;
    tab_->addTab(page0, pad + QStringLiteral("签到控制") + pad);
    tab_->addTab(page1, pad + QStringLiteral("表决控制") + pad);
    connect(tab_, &QTabWidget::currentChanged, this, [this](int) { stabContorl_Click(); });

    lvSign_ = new QTreeWidget(page0);
    lvSign_->setObjectName(QStringLiteral("lvSign"));
    // Designed places count from the tab control's top. Subtracting kTabStripTw puts them on the
    // page until Layout measures the real strip.
    SetTw(lvSign_, 120, 465 - kTabStripTw, 8355, 4155);
    picSign_ = new QWidget(page0);
    picSign_->setObjectName(QStringLiteral("picSign"));
    SetTw(picSign_, 8505, 900 - kTabStripTw, 2325, 3156);
    imgPhoto_ = new QLabel(picSign_);
    imgPhoto_->setObjectName(QStringLiteral("imgPhoto"));
    imgPhoto_->setScaledContents(true);
    imgPhoto_->setFrameShape(QFrame::Box);
    SetTw(imgPhoto_, 315, 0, 1470, 1845);
    mshSign_ = NewGrid(picSign_, "mshSign", 3, 2);
    SetTw(mshSign_, 15, 1980, 2055, 975);

    lvYA_ = new QTreeWidget(page1);
    lvYA_->setObjectName(QStringLiteral("lvYA"));
    SetTw(lvYA_, 135, 465 - kTabStripTw, 8265, 4275);
    txtTitle_ = NewText(page1, "txtTitle");
    SetTw(txtTitle_, 8580, 480 - kTabStripTw, 4560, 660);
    txtPar_ = NewText(page1, "txtPar");
    SetTw(txtPar_, 8565, 1236 - kTabStripTw, 6165, 996);
    cmdVote_ = new QPushButton(QStringLiteral("议案编辑"), page1);
    cmdVote_->setObjectName(QStringLiteral("cmdVote0"));
    SetTw(cmdVote_, 13296, 552 - kTabStripTw, 1400, 500);
    connect(cmdVote_, &QPushButton::clicked, this, [this] { cmdVote_Click(); });
    mshVote_ = NewGrid(page1, "mshVote", 5, 2);
    SetTw(mshVote_, 8568, 2304 - kTabStripTw, 2892, 2076);
    txtVoteResult_ = NewText(page1, "txtVoteResult");
    SetTw(txtVoteResult_, 11610, 2304 - kTabStripTw, 3105, 2070);

    picControl_ = new QWidget(this);
    picControl_->setObjectName(QStringLiteral("picControl"));
    picControl_->setStyleSheet(QStringLiteral("#picControl{background:#FFC080}"));
    picControl_->setAttribute(Qt::WA_StyledBackground);
    SetTw(picControl_, 0, 9705, 15240, 1305);

    cmdTest_ = new QPushButton(QStringLiteral("test"), this);
    cmdTest_->setObjectName(QStringLiteral("cmdTest"));
    SetTw(cmdTest_, 14235, 4155, 615, 450);
    cmdTest_->hide();
    // Each click sends the next result page to the result picture screen; testPage_ only grows.
    connect(cmdTest_, &QPushButton::clicked, this, [this] {
        if (frmFlowScan::exists())
            frmFlowScan::instance()->SendVoteResult(int16_t(++testPage_));
    });

    // A single-shot timer that DisplayChanged restarts, so a burst of display changes resizes the
    // screens once, 100 ms after the last one.
    trmDelayDisplayChanged_ = new QTimer(this);
    trmDelayDisplayChanged_->setObjectName(QStringLiteral("trmDelayDisplayChanged"));
    trmDelayDisplayChanged_->setInterval(100);
    trmDelayDisplayChanged_->setSingleShot(true);
    connect(trmDelayDisplayChanged_, &QTimer::timeout, this, [this] { trmDelayDisplayChanged_Timer(); });

    menuSet_ = new QMenu(QStringLiteral("设置"), this);
    menuSet_->setObjectName(QStringLiteral("menuSet"));
    menuSelPic_ = menuSet_->addAction(QStringLiteral("背景界面选择..."), this, [this] { menuSelPic_Click(); });
    menuSet_->addSeparator();
    menuSet_->addAction(QStringLiteral("键盘替换"), this, [this] { menuReplaceKeypad_Click(); });
    menuSet_->addSeparator();
    menuSet_->addAction(QStringLiteral("手动签到"), this, [this] { menuManualSign_Click(); });
    menuSet_->addAction(QStringLiteral("全部销报"), this, [this] { menuAllSignOut_Click(); });
}

// ---- frame -----------------------------------------------------------------

void frmControl::Form_Load()
{
    // The order matters. Lists are filled while bLoading_ is set, so list clicks only preview and
    // send nothing. gbControlOpen and the links are set only after that, followed by the
    // chairman-screen and backup connections.
    try {
        bLoading_ = true;
        bLayout_ = false;
        int32_t sw = 0, sh = 0;
        GetScreenSize(sw, sh);
        // The width is the screen's less 1000 twips; the height stays as designed.
        resize(TwipsToPx(sw - 1000), height());
        bLayout_ = true;
        // bLayout_ is set first so that any resize this causes may run Layout, which clears the
        // flag after its one run.
        ResizeFrm(this, 0);
        // a hidden window may get its resize event only when shown: lay out now
        Layout();
        IniLv();
        IniMsh();
        LoadTV(gProjectionScreens.currentItem ? gProjectionScreens.currentItem() : int16_t(0), false);
        LoadYA(gCurFlowIdx, false);
        DrawSign();
        // Every display screen starts hidden except the result picture screen, which is shown.
        frmVote::instance()->hide();
        frmSign::instance()->hide();
        if (gProjectionScreens.player)
            if (QWidget* p = gProjectionScreens.player())
                p->hide();
        frmVoteResult::instance()->show();
        chkMoveScreen_->setVisible(gbInIDE);
        cmdTest_->setVisible(gbInIDE);
        bLoading_ = false;
        bLayout_ = false;
        gbControlOpen = true;
        InstallLinks();
        ConnectState(0);
        SetSendChairmanScreenState(1);
        frmSDK::instance()->ConnChairmanScreen(IsUseChairmanScreen());
        ConnectBackupPush();
        // Without a backup, the push is told it is disconnected and the backup operation still
        // runs. With a backup, it runs unless OperateMode is 1.
        if (!gSysPar.BackupEnabled) {
            BackupPush::instance()->BackupConnectState(false, 0);
            frmSDK::instance()->RunBackupOperate();
        } else if (gSysPar.OperateMode != 1) {
            frmSDK::instance()->RunBackupOperate();
        }
        ShowMeetTitle();
    } catch (const std::exception& ex) {
        // If the throw came before gbControlOpen was set, the links stay unset and the live
        // console's calls to this window are dropped.
        bLoading_ = false;
        ShowErr(QStringLiteral("frmControl_Load"), QString::fromLocal8Bit(ex.what()), true, true);
    } catch (...) {
        bLoading_ = false;
        ShowErr(QStringLiteral("frmControl_Load"), QString(), true, true);
    }
}

void frmControl::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    // A minimized window has no size worth laying out by.
    if (!isMinimized())
        Layout();
}

void frmControl::Layout()
{
    if (!bLayout_)
        return;
    // One run per loading: the operator cannot resize the console.
    bLayout_ = false;
    ++layoutRuns_;
    try {
        const int32_t fw = PxToTwips(width());
        const int32_t fh = PxToTwips(height());
        // The control strip is 1305 twips high and ends 600 twips above the window's bottom.
        const int32_t ctlTop = fh - 1305 - 600;
        // Never left of the console's own edge, nor past its right one: the
        // window's borders leave less than the screen's width.
        const int32_t ctlLeft = std::max<int32_t>(0, (fw - 15240) / 2 - 100);
        // Example: a console 16000 twips wide gives ctlLeft = (16000 - 15240) / 2 - 100 = 280 and
        // width min(15240, 15720) = 15240.
        SetTw(picControl_, ctlLeft, ctlTop, std::min<int32_t>(15240, fw - ctlLeft), 1305);

        frmShowScreen* back = frmShowScreen::instance();
        const int32_t bw = PxToTwips(back->width());
        const int32_t bh = PxToTwips(back->height());
        const int32_t pcsH = 3675;
        // The preview keeps the background screen's proportions. For a 16:9 screen, 3675 * 16 / 9
        // gives 6533 twips wide; a screen with no height gives 4140.
        previewWidthTw_ = bh > 0 ? int32_t(int64_t(pcsH) * bw / bh) : 4140;
        // The panel is the preview width plus 10 (40 less the two -15 offsets), and it ends 300
        // twips from the window's right edge.
        const int32_t backW = 2 * -15 + previewWidthTw_ + 40;
        const int32_t backLeft = fw - backW - 300;
        const int32_t stateTop = -15 + pcsH - 15;
        const int32_t backH = 330 + stateTop + 10;
        SetTw(picChairmanScreen_, -15, -15, previewWidthTw_, pcsH);
        SetTw(picChairmanScreenState_, -15, stateTop, backW, 330);
        SetTw(picChairmanScreenBack_, backLeft, 150, backW, backH);

        // The frames left of the preview panel take its left edge less two 150-twip margins.
        const int32_t gztW = backLeft - 2 * 150;
        SetTw(fraGzt_, 150, 60, gztW, 870);
        SetTw(cmdSet_, gztW - 1400 - 220, 285, 1400, 405);
        // The projection frame ends at backH + 160, 10 twips below the preview panel's bottom (150
        // + backH), and the tabs start 100 twips under it.
        const int32_t ipH = backH - 1050 + 160;
        SetTw(fraItemPath_, 135, 1050, gztW, ipH);
        const int32_t tabTop = ipH + 1050 + 100;

        SetTw(picTVControl_, gztW - 1572 - 100, 285, 1572, ipH - 2 * 285);
        SetTw(lvTV_, 120, 285, gztW - 1572 - 2 * 120 - 100, ipH - 2 * 285);
        SetTw(cmdTv_[2], 90, (ipH - 2 * 285) - 500 - 100, 1400, 500);

        const int32_t tabW = fw - 2 * 135 - 100;
        const int32_t tabH = ctlTop - tabTop - 100;
        SetTw(tab_, 135, tabTop, tabW, tabH);

        // The designed places count from the tab control's top; its pages begin
        // below the tab strip as the style draws it.
        const QRect pages = static_cast<ConsoleTabs*>(tab_)->pageRect();
        // A strip not yet measured (top 0) falls back to the designed 360 twips.
        const int32_t strip = pages.top() > 0 ? PxToTwips(pages.top()) : kTabStripTw;

        // Lists start at the designed 465 twips or just under the measured strip, whichever lies
        // lower.
        const int32_t listTop = std::max<int32_t>(465, strip);
        int32_t lvSignH = PxToTwips(lvSign_->height());
        // The sign list fills the tab down to 100 twips above its bottom when that height is
        // positive; otherwise it keeps its current height. The agenda list below takes the same
        // height.
        if (tabH - listTop - 100 > 0)
            lvSignH = tabH - listTop - 100;
        int32_t lvSignW = PxToTwips(lvSign_->width());
        // The width leaves room for the photo panel and margins; a non-positive result keeps the
        // current width.
        if (tabW - 15 - 2055 - 600 > 0)
            lvSignW = tabW - 15 - 2055 - 600;
        SetTw(lvSign_, 120, listTop - strip, lvSignW, lvSignH);
        SetTw(picSign_, tabW - 2325 - 200, 900 - strip, 2325, 3156);

        SetTw(lvYA_, 135, listTop - strip, 8265, lvSignH);
        const int32_t parW = tabW - 8265 - 600;
        // The counts and the result text below the parameters end level with the
        // list. They show every row and a vote's whole result; the parameter
        // explanation (five lines for a vote) takes what they leave in whole
        // lines, so that no line shows cut, and scrolls on a low screen.
        const int32_t bottom = listTop + lvSignH;
        int gridPx = 2 * mshVote_->frameWidth();
        for (int r = 0; r < mshVote_->rowCount(); ++r)
            gridPx += mshVote_->rowHeight(r);
        // The counts block is as tall as the grid's rows or eight lines of result text, whichever
        // is taller. The parameter box is never given less room than its designed 996 twips.
        const int32_t countsH = PxToTwips(std::max(gridPx, TextBoxHeightFor(txtVoteResult_, 8)));
        const int32_t parRoom = std::max<int32_t>(996, bottom - 1236 - 72 - countsH);
        // A vote's whole text shows with nothing to scroll; a box lower than that
        // ends with its last whole line, showing no part of the next.
        int32_t parH = PxToTwips(TextBoxHeightFor(txtPar_, 5));
        // Lines are dropped one at a time from five down to one until the box fits parRoom. At one
        // line it can still be taller than parRoom and then scrolls.
        for (int parLines = 4; parH > parRoom && parLines >= 1; --parLines)
            parH = PxToTwips(TextBoxHeightFor(txtPar_, parLines, true));
        if (parW > 0)
            SetTw(txtPar_, 8565, 1236 - strip, parW, parH);
        SetTw(cmdVote_, tabW - 1400 - 400, 552 - strip, 1400, 500);
        if (parW - 1400 - 200 > 0)
            SetTw(txtTitle_, 8580, 480 - strip, parW - 1400 - 200, 660);
        // The grid and result text start 72 twips under the parameter box and end level with the
        // list. A non-positive height leaves them where they were.
        const int32_t gridTop = 1236 + parH + 72;
        const int32_t mshH = bottom - gridTop;
        if (mshH > 0)
            SetTw(mshVote_, 8568, gridTop - strip, 2892, mshH);
        if (parW - 2892 - 200 > 0 && mshH > 0)
            SetTw(txtVoteResult_, 11610, gridTop - strip, parW - 2892 - 200, mshH);
    } catch (...) {
        ShowErr(QStringLiteral("frmControl_Resize"), QString(), true, true);
    }
}

void frmControl::GetFrmFocus()
{
    try {
        // Only a shown and enabled window takes the focus; otherwise the call does nothing.
        if (isVisible() && isEnabled()) {
            activateWindow();
            setFocus();
        }
    } catch (...) {
    }
}

void frmControl::EnabledWatch(bool bShowWatch)
{
    // While the keypad status monitor shows, the picture menu item, the display buttons and the
    // tabs are disabled; false enables them all again.
    menuSelPic_->setEnabled(!bShowWatch);
    for (QAbstractButton* b : opt_)
        b->setEnabled(!bShowWatch);
    tab_->setEnabled(!bShowWatch);
}

void frmControl::ShowMeetTitle()
{
    const QFileInfo meet(gSysPar.meetfile);
    // Only the file name is shown, and nothing after the dash when the meeting file does not
    // exist.
    setWindowTitle(QStringLiteral("综合控制 -- ") + (meet.exists() ? meet.fileName() : QString()));
}

void frmControl::DisplayChanged()
{
    // A display change reaches the screens only in control mode.
    if (IsControlMode())
        trmDelayDisplayChanged_->start();
}

bool frmControl::displayTimerOn() const { return trmDelayDisplayChanged_->isActive(); }

void frmControl::trmDelayDisplayChanged_Timer()
{
    // Every display screen that exists and is not minimized is resized. The projection player is
    // included only when its link is set, and a null one is skipped.
    trmDelayDisplayChanged_->stop();
    QList<QWidget*> screens{frmSign::instance(), frmVote::instance()};
    if (gProjectionScreens.player)
        screens << gProjectionScreens.player();
    screens << frmShowScreen::instance();
    for (QWidget* w : screens)
        if (w && !w->isMinimized())
            ResizeFrm(w, 5);
}

void frmControl::closeEvent(QCloseEvent* e)
{
    // The close is refused while a scan runs, and while the live console keeps an unstored result.
    // Only an accepted close runs Form_Unload.
    if (gbKeyScanning) {
        MsgBox(QStringLiteral("正在签到或表决，如需退出请选停止"), vbInformation);
        e->ignore();
        return;
    }
    // A result or sign-ins the meeting file refused are stored or given up first; kept, the console stays.
    if (frmFlowScan::exists() && !frmFlowScan::instance()->SettleUnstoredResult()) {
        e->ignore();
        return;
    }
    e->accept();
    Form_Unload();
}

void frmControl::keyPressEvent(QKeyEvent* e)
{
    // Esc goes through close(), so it meets the same refusals as the window's close button.
    if (e->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(e);
}

void frmControl::Form_Unload()
{
    // unloaded_ makes every later run, from the destructor or a second close, return at once.
    if (unloaded_)
        return;
    unloaded_ = true;
    trmDelayDisplayChanged_->stop();
    // frmSDK::exists() keeps the unload from creating the SDK window just to close its backup
    // client.
    if (gSysPar.BackupEnabled && gSysPar.OperateMode == 0 && frmSDK::exists())
        frmSDK::instance()->CloseBackupClient();
    frmShowScreen::instance()->show();
    UnloadSpecifyFrom(QStringLiteral("frmSign,frmVote,frmTV,frmScanWatch,frmVoteResult"), true, false);
    // The live console closes while gbControlOpen is still set, so the calls it makes while
    // closing still reach this window; the flag and links are cleared only afterwards.
    if (frmFlowScan::exists()) {
        frmFlowScan* f = frmFlowScan::instance();
        f->close();
        DeleteWindow(f);
    }
    gbControlOpen = false;
    ClearLinks();
    SwitchForm(FormNo::Main);
}

// ---- links ------------------------------------------------------------------

void frmControl::InstallLinks()
{
    // Every member looks up self_ when called, so a call arriving after the window is gone is
    // dropped instead of reaching a deleted object.
    auto self = [] { return self_.data(); };
    gControlReceiver.ConnectState = [self](int32_t s) { if (self()) self()->ConnectState(s); };
    gControlReceiver.ShowChairmanPreview = [self](const QImage& p) { if (self()) self()->ShowChairmanPreview(p); };
    gControlReceiver.SetSendChairmanScreenState = [self](int32_t s) {
        if (self())
            self()->SetSendChairmanScreenState(s);
    };

    gControlForFlowScan.ShowFlow = [self](int16_t item, bool send) { if (self()) self()->ShowFlow(item, send); };
    gControlForFlowScan.GetFrmFocus = [self] { if (self()) self()->GetFrmFocus(); };
    gControlForFlowScan.DrawSign = [self] { if (self()) self()->DrawSign(); };
    gControlForFlowScan.ShowVoteInfoTxt = [self](int16_t k, const QString& t, int16_t c) {
        if (self())
            self()->ShowVoteInfoTxt(k, t, c);
    };
    // The live console's request goes through PushNowState, so it is held back while a display
    // switch runs.
    gControlForFlowScan.BkClientSendNowState = [self](bool bInit) { if (self()) self()->PushNowState(bInit); };
    gControlForFlowScan.SetVoteSign = [self](int16_t i, bool v) { if (self()) self()->SetVoteSign(i, v); };
    gControlForFlowScan.SetScanSign = [self](bool r) { if (self()) self()->SetScanSign(r); };
    gControlForFlowScan.SetScanVote = [self](bool r) { if (self()) self()->SetScanVote(r); };
    // The backup members need no window: they check only that this is a main machine and that the
    // backup link is set.
    gControlForFlowScan.SendBKVoteData = [](int16_t item) {
        if (MainMachine() && gBackupLinks.SendBKVoteData)
            gBackupLinks.SendBKVoteData(item);
    };
    // Close goes through Unload and so meets closeEvent's refusals.
    gControlForFlowScan.Close = [] { frmControl::Unload(); };

    gControlForProjection.GetFrmFocus = [self] { if (self()) self()->GetFrmFocus(); };
    gControlForProjection.ShowTV = [self](int16_t item, bool send) { if (self()) self()->ShowTV(item, send); };
    gControlForProjection.LoadTV = [self](int16_t item, bool edit) { if (self()) self()->LoadTV(item, edit); };
    gControlForAgenda.LoadYA = [self](int16_t item, bool edit) { if (self()) self()->LoadYA(item, edit); };
    gControlForReplace.UpdateBackupMeetDB = [] {
        if (MainMachine() && gBackupLinks.UpdateBackupMeetDB)
            gBackupLinks.UpdateBackupMeetDB();
    };
}

void frmControl::ConnectBackupPush()
{
    // The push reads the console's state through these members. Once self_ is gone they answer 0
    // and false, and captions are dropped.
    BackupPushConsole& c = BackupPush::instance()->console;
    c.SetGztCaption = [](const QString& caption, const QColor& colour) {
        if (self_)
            self_->setBackupCaption(caption, colour);
    };
    c.CurShow = [] { return self_ ? int(self_->CurrentShow()) : 0; };
    c.Switching = [] { return self_ && self_->switching(); };
    c.CurTVNo = [] { return gProjectionScreens.currentItem ? gProjectionScreens.currentItem() : int16_t(0); };
}

void frmControl::ClearLinks()
{
    BackupPush::instance()->DetachConsole();
    // The backup events stay with the push, which installed them.
    gControlReceiver.ConnectState = {};
    gControlReceiver.ShowChairmanPreview = {};
    gControlReceiver.SetSendChairmanScreenState = {};
    // Whole structs are reset, dropping every member the live console, projection, agenda and
    // keypad replacement screens would call here.
    gControlForFlowScan = {};
    gControlForProjection = {};
    gControlForAgenda = {};
    gControlForReplace = {};
}

void frmControl::PushNowState(bool bInit)
{
    // A switch to the vote or projection display sends its state once, at its end.
    if (MainMachine() && !bSwitching_ && gBackupLinks.BkClientSendNowState)
        gBackupLinks.BkClientSendNowState(bInit);
}

QString frmControl::backupCaption() const { return fraGzt_->title(); }
void frmControl::setBackupCaption(const QString& text, const QColor& colour)
{
    fraGzt_->setTitle(text);
    QPalette pal = fraGzt_->palette();
    // An invalid colour falls back to black.
    pal.setColor(QPalette::WindowText, colour.isValid() ? colour : QColor(Qt::black));
    fraGzt_->setPalette(pal);
}

// ---- chairman screen ------------------------------------------------------

void frmControl::ConnectState(int32_t ConnState)
{
    QString text = QStringLiteral("未启用");
    QColor colour(Qt::black);
    // Without the chairman screen the label shows it as not enabled, in black, whatever the state.
    // With it, every state other than 1 is shown in red.
    if (IsUseChairmanScreen()) {
        // The log names the key file of a refused key.
        text = ConnState == 1                     ? QStringLiteral("已连接")
               : ConnState == kChairmanKeyRefused ? QStringLiteral("密钥不一致")
                                                  : QStringLiteral("未连接");
        if (ConnState != 1)
            colour = QColor(255, 0, 0);
    }
    const QString caption = QStringLiteral("主席屏 - ") + text;
    // Text and palette are set only when they differ, so repeated reports of the same state change
    // nothing.
    if (lblConnState_->text() != caption)
        lblConnState_->setText(caption);
    QPalette pal = lblConnState_->palette();
    if (pal.color(QPalette::WindowText) != colour) {
        pal.setColor(QPalette::WindowText, colour);
        lblConnState_->setPalette(pal);
    }
    if (ConnState == 1 && IsUseChairmanScreen() && frmSDK::exists())
        frmSDK::instance()->SendChairmanScreen(QString());
}

void frmControl::SetSendChairmanScreenState(int32_t SendState)
{
    // Any nonzero state clears the label, and 0 shows it as sending; Form_Load's call with 1
    // starts it cleared.
    lblSendState_->setText(SendState != 0 ? QString() : QStringLiteral("发送中..."));
}

void frmControl::ShowChairmanPreview(const QImage& picture)
{
    if (picture.isNull())
        return;
    // expandedTo keeps the target at least 1x1, so a label that has not been laid out yet still
    // gets an image.
    preview_ = picture.scaled(picChairmanScreen_->size().expandedTo(QSize(1, 1)), Qt::IgnoreAspectRatio,
                              Qt::SmoothTransformation);
    picChairmanScreen_->setPixmap(QPixmap::fromImage(preview_));
}

// ---- display modes ----------------------------------------------------------

void frmControl::ShowControl(int32_t eNetShow)
{
    // bShowing_ holds through the call, so the switch below pushes no state on its own.
    bShowing_ = true;
    // Projection and agenda current items of 0 are raised to 1, so each list has a row to show.
    if (gProjectionScreens.currentItem && gProjectionScreens.currentItem() == 0 && gProjectionScreens.setCurrentItem)
        gProjectionScreens.setCurrentItem(1);
    if (gCurFlowIdx == 0)
        gCurFlowIdx = 1;
    eCurShow_ = eNetShow;
    int tab = 0;
    if (eNetShow == nsSign)
        tab = 0;
    else if (eNetShow == nsVote)
        tab = 1;
    else
        GetScanManCount(0);
    try {
        frmFlowScan::instance()->ShowParent(picControl_);
    } catch (...) {
    }
    // The button's click runs only when it is not already checked, so showing the same display
    // again does not switch the screens a second time.
    if (eNetShow >= 0 && eNetShow < 4 && !opt_[eNetShow]->isChecked()) {
        opt_[eNetShow]->setChecked(true);
        optNetState_Click(eNetShow);
    }
    SelectTab(tab);
    show();
    bShowing_ = false;
}

void frmControl::SelectTab(int tab)
{
    // Selecting the tab that is already current emits no currentChanged, so its handler is run
    // directly.
    if (tab_->currentIndex() == tab)
        stabContorl_Click();
    else
        tab_->setCurrentIndex(tab);
}

void frmControl::stabContorl_Click()
{
    picSign_->setVisible(tab_->currentIndex() == 0);
}

void frmControl::optNetState_Click(int n)
{
    // Each step swallows its own exceptions, so a failing screen neither stops the later steps nor
    // leaves bSwitching_ set.
    auto step = [](auto&& fn) {
        try {
            fn();
        } catch (...) {
        }
    };
    // The projection show stops whenever projection was the display, even when it is chosen again.
    if (eCurShow_ == nsProjection && gProjectionScreens.StopShow)
        step([] { gProjectionScreens.StopShow(); });
    eCurShow_ = n;
    frmFlowScan* f = frmFlowScan::instance();
    QString hide;
    switch (n) {
    case nsSign:
        step([&] {
            // While a scan runs, only the toolbar layout changes; the sign-in screen is not
            // reloaded under the running scan.
            if (gbKeyScanning)
                f->IniToolBarStyle(4);
            else
                f->ShowSign();
        });
        SelectTab(0);
        lvYA_->setEnabled(false);
        RequestChairmanScreen(kChairmanSignScreen, false);
        hide = QStringLiteral("frmVote,frmTV,frmShowScreen");
        break;
    case nsVote:
        // bSwitching_ holds back the state pushes made during the switch; the single push comes at
        // the end.
        bSwitching_ = true;
        step([&] {
            if (gbKeyScanning)
                f->IniToolBarStyle(4);
            else
                ShowFlow(gCurFlowIdx, true);
        });
        SelectTab(1);
        if (!gbKeyScanning)
            lvYA_->setEnabled(true);
        hide = QStringLiteral("frmSign,frmTV,frmShowScreen");
        break;
    case nsProjection:
        bSwitching_ = true;
        step([&] { f->ShowNotScan(); });
        gPrevFormIdx = FormNo::Control;
        step([&] {
            int16_t cur = gProjectionScreens.currentItem ? gProjectionScreens.currentItem() : int16_t(0);
            // A projection item of 0 or below becomes 1 before it is shown.
            if (cur <= 0) {
                cur = 1;
                if (gProjectionScreens.setCurrentItem)
                    gProjectionScreens.setCurrentItem(cur);
            }
            ShowTV(cur, true);
        });
        break;
    default:
        step([&] { f->ShowNotScan(); });
        step([] {
            frmShowScreen* s = frmShowScreen::instance();
            s->ShowBackPic(gSysPar.screen2pic);
            s->show();
            s->raise();
        });
        RequestChairmanScreen(kChairmanBackgroundScreen, false);
        hide = QStringLiteral("frmTV");
        break;
    }
    // Screens the new display does not use are unloaded; projection unloads none.
    if (!hide.isEmpty())
        step([&] { UnloadSpecifyFrom(hide, true, true); });
    GetFrmFocus();
    bSwitching_ = false;
    // ShowControl's switch pushes nothing here, since bShowing_ is still set.
    if (!bShowing_)
        PushNowState(false);
}

// ---- lists ------------------------------------------------------------------

void frmControl::IniLv()
{
    try {
        auto setup = [](QTreeWidget* lv) {
            lv->clear();
            SetupListView(lv);
            lv->setHeaderHidden(false);
        };
        setup(lvYA_);
        {
            // Columns are sized in thirds of the list's width, 0.2 and 2.3 of a third, and the
            // vote column takes what is left.
            const double w = std::round(lvYA_->width() / 3.0);
            lvYA_->setColumnCount(3);
            lvYA_->setHeaderLabels({QStringLiteral("序号"), QStringLiteral("议案名称"), QStringLiteral("投票")});
            lvYA_->setColumnWidth(0, int(0.2 * w));
            lvYA_->setColumnWidth(1, int(2.3 * w));
            // the last column takes the rest: leave its own default width out of the measure
            lvYA_->setColumnWidth(2, 0);
            lvYA_->setColumnWidth(2, int(GetLVLastColWidth(lvYA_, lvScalePixels)));
        }
        setup(lvSign_);
        {
            const double w = std::round(lvSign_->width() / 7.0);
            const bool ic = gtMeetInfo.hy_icvote == 1;
            QStringList heads{QStringLiteral("代表编号"), QStringLiteral("代表姓名"), QStringLiteral("代表团"),
                              QStringLiteral("单位"),     QStringLiteral("IC卡号"),   QStringLiteral("座位编号")};
            // The IC card column shows only with IC voting and the seat column only without it; a
            // width of 0 hides the column in the loop below.
            QList<double> widths{0.6 * w, w, 1.2 * w, 1.8 * w, ic ? 0.6 * w : 0.0, ic ? 0.0 : 0.6 * w};
            // Keyboard type 0 adds a microphone column. The sign-in time is always the last
            // column, and iSignTimeCol_ records its index.
            if (gSysPar.keyboardtype == 0) {
                heads << QStringLiteral("话筒分类");
                widths << 0.8 * w;
            }
            heads << QStringLiteral("签到时间");
            lvSign_->setColumnCount(int(heads.size()));
            lvSign_->setHeaderLabels(heads);
            for (int c = 0; c < widths.size(); ++c) {
                lvSign_->setColumnWidth(c, int(widths[c]));
                lvSign_->setColumnHidden(c, widths[c] <= 0);
            }
            iSignTimeCol_ = int(heads.size()) - 1;
            lvSign_->setColumnWidth(iSignTimeCol_, 0);
            lvSign_->setColumnWidth(iSignTimeCol_, int(GetLVLastColWidth(lvSign_, lvScalePixels)));
            // Rows follow gtVoteMan from index 1, so row n is attendee n, which DrawSign and
            // ShowManPhoto rely on; the tag holds ry_id.
            for (int i = 1; i <= giVoteManCount; ++i) {
                const VoteManType& m = gtVoteMan[size_t(i)];
                QStringList cells{m.ry_no, m.ry_name, m.ry_group, m.ry_unit, Num(m.ry_ic), Num(m.ry_seat)};
                if (gSysPar.keyboardtype == 0)
                    cells << Num(m.ry_mike);
                cells << m.ry_signTime;
                auto* item = new QTreeWidgetItem(lvSign_, cells);
                SetLVTag(item, Num(m.ry_id));
            }
            FitSignColumns(w);
            // The first attendee's photo is shown at once.
            if (giVoteManCount > 0)
                lvSign_Click(1);
        }
        setup(lvTV_);
        {
            const double w = std::round(lvTV_->width() / 4.0);
            lvTV_->setColumnCount(4);
            lvTV_->setHeaderLabels(
                {QStringLiteral("序号"), QStringLiteral("名称"), QStringLiteral("类别"), QStringLiteral("路径")});
            lvTV_->setColumnWidth(0, int(0.3 * w));
            lvTV_->setColumnWidth(1, int(1.8 * w));
            lvTV_->setColumnWidth(2, int(0.5 * w));
            lvTV_->setColumnWidth(3, 0);
            lvTV_->setColumnWidth(3, int(GetLVLastColWidth(lvTV_, lvScalePixels)));
        }
    } catch (...) {
        ShowErr(QStringLiteral("frmControl_IniLv"), QString(), true, true);
    }
    // Clicked items are passed on as 1-based rows, as the list helpers take them.
    connect(lvTV_, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* it) { lvTV_Click(lvTV_->indexOfTopLevelItem(it) + 1); });
    connect(lvYA_, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* it) { lvYA_Click(lvYA_->indexOfTopLevelItem(it) + 1); });
    connect(lvSign_, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* it) { lvSign_Click(lvSign_->indexOfTopLevelItem(it) + 1); });
}

void frmControl::FitSignColumns(double unit)
{
    // The delegation and the sign-in time are never cut or wrapped: their
    // columns are at least as wide as their texts (a time that is still empty
    // takes the width of a full one); the unit column gives up what it can spare.
    constexpr int kGroupCol = 2;
    constexpr int kUnitCol = 3;
    const int margin = 2 * lvSign_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, lvSign_) + 12;
    // The width of a full date and time sets the least width, even while every time is still
    // empty.
    const int timeWidth =
        lvSign_->fontMetrics().horizontalAdvance(QStringLiteral("0000-00-00  00:00:00")) + margin;
    auto fit = [&](int c, int least) {
        const int designed = lvSign_->columnWidth(c);
        lvSign_->resizeColumnToContents(c);
        // A column never shrinks below its designed width.
        lvSign_->setColumnWidth(c, std::max({designed, least, lvSign_->columnWidth(c)}));
    };
    fit(kGroupCol, 0);
    fit(iSignTimeCol_, timeWidth);
    int total = 0;
    for (int c = 0; c < lvSign_->columnCount(); ++c)
        if (!lvSign_->isColumnHidden(c))
            total += lvSign_->columnWidth(c);
    // The room the list's columns share, as the last column was sized by.
    const int over = total - (lvSign_->width() - 20);
    if (over > 0) {
        const int unitNow = lvSign_->columnWidth(kUnitCol);
        lvSign_->resizeColumnToContents(kUnitCol);
        const int least = std::max(lvSign_->columnWidth(kUnitCol), int(0.6 * unit));
        // Example: columns totalling 900 px in an 820 px list give over = 900 - 800 = 100, so a
        // 300 px unit column drops to 200 unless its text or 0.6 of the unit needs more.
        lvSign_->setColumnWidth(kUnitCol, std::max(least, unitNow - over));
    }
}

void frmControl::IniMsh()
{
    try {
        // The sign grid's value column is 0.6 of half the grid's width.
        const int c = mshSign_->width() / 2;
        mshSign_->setColumnWidth(0, c);
        mshSign_->setColumnWidth(1, int(std::lround(0.6 * c)));
        for (int r = 0; r < 3; ++r)
            mshSign_->item(r, 0)->setText(GetShowLabel(int16_t(r)));
        mshSign_->item(0, 1)->setText(Num(gtMeetInfo.hy_manproper));
        const int g = mshVote_->width() / 2;
        mshVote_->setColumnWidth(0, int(std::lround(0.6 * g)));
        mshVote_->setColumnWidth(1, int(std::lround(0.6 * g)));
        // Vote grid rows 0 to 3 take labels 0, 1, 3 and 4, skipping 2; row 4 is the vote timer.
        const int16_t labels[4] = {0, 1, 3, 4};
        for (int r = 0; r < 4; ++r)
            mshVote_->item(r, 0)->setText(GetShowLabel(labels[r]));
        mshVote_->item(4, 0)->setText(QStringLiteral("表决计时:"));
        for (int r = 0; r < 5; ++r)
            mshVote_->item(r, 1)->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        // The labels are never cut: a label column narrower than its texts is widened.
        for (QTableWidget* g : {mshSign_, mshVote_}) {
            const int designed = g->columnWidth(0);
            g->resizeColumnToContents(0);
            g->setColumnWidth(0, std::max(designed, g->columnWidth(0)));
        }
    } catch (...) {
    }
}

void frmControl::LoadTV(int16_t iShowItem, bool bTvEdit)
{
    try {
        lvTV_->clear();
        // Only items marked for play are listed, in order of their number.
        SqlStatement st = MeetDb().prepare(QStringLiteral(
            "Select ty_no, ty_name, ty_Type, ty_path, ty_id From T_TY Where ty_play <> 0 Order By ty_no"));
        while (st.next()) {
            const int type = st.text(2).toInt();
            static const char* names[3] = {"文  本", "图  片", "多媒体"};
            // An unknown type shows no type name, and text items (type 0) show no path.
            const QString typeName = type >= 0 && type < 3 ? QString::fromUtf8(names[type]) : QString();
            auto* item = new QTreeWidgetItem(
                lvTV_, {st.text(0), st.text(1), typeName, type == 0 ? QString() : st.text(3)});
            SetLVTag(item, st.text(4));
        }
        // On return from the editor the projection screens reload first; then the item is
        // reselected and the window shown again.
        if (bTvEdit) {
            if (gProjectionScreens.LoadTV)
                gProjectionScreens.LoadTV();
            gCurFormIdx = FormNo::FlowScan;
        }
        const int n = lvTV_->topLevelItemCount();
        if (n > 0)
            lvTV_Click(iShowItem <= 0 || iShowItem > n ? 1 : iShowItem);
        if (bTvEdit)
            show();
    } catch (...) {
        ShowErr(QStringLiteral("frmControl_LoadTV"), QString(), true, true);
    }
}

void frmControl::LoadYA(int16_t iShowItem, bool bEdit)
{
    try {
        lvYA_->clear();
        SqlStatement st = MeetDb().prepare(
            QStringLiteral("Select ya_id,ya_name,ya_style,ya_state From T_YA Order by ya_no"));
        int no = 0;
        while (st.next()) {
            auto* item = new QTreeWidgetItem(
                lvYA_, {Num(++no), st.text(1), st.text(3).toInt() > 0 ? QStringLiteral("√") : QString()});
            SetLVTag(item, Num(st.text(0).toInt()));
        }
        // On return from the editor the live console reloads its agenda before the item is
        // reselected. The backup's meeting database is updated at the end.
        if (bEdit) {
            frmFlowScan::instance()->LoadYA();
            gCurFormIdx = FormNo::FlowScan;
            bShowing_ = true;
        }
        const int n = lvYA_->topLevelItemCount();
        if (n > 0)
            lvYA_Click(iShowItem <= 0 || iShowItem > n ? 1 : iShowItem);
        if (bEdit) {
            show();
            bShowing_ = false;
            if (MainMachine() && gBackupLinks.UpdateBackupMeetDB)
                gBackupLinks.UpdateBackupMeetDB();
        }
    } catch (...) {
        // bShowing_ is cleared on failure too, so later switches can still push state.
        bShowing_ = false;
        ShowErr(QStringLiteral("frmControl_LoadYA"), QString(), true, true);
    }
}

void frmControl::lvTV_Click(int row)
{
    if (!LVRow(lvTV_, row))
        return;
    try {
        SelectLVItem(lvTV_, row);
        // During loading a row is only previewed, and not at all when projection is the display.
        // Afterwards it is sent to the screens only when projection is the display.
        if (bLoading_) {
            if (eCurShow_ != nsProjection)
                ShowTV(int16_t(row), false);
        } else {
            ShowTV(int16_t(row), eCurShow_ == nsProjection);
        }
    } catch (...) {
    }
}

void frmControl::lvYA_Click(int row)
{
    // Ignored while a scan runs, so the running item cannot change.
    if (!LVRow(lvYA_, row) || frmFlowScan::scanRunning())
        return;
    try {
        SelectLVItem(lvYA_, row);
        gCurFlowIdx = int16_t(row);
        if (bLoading_) {
            if (eCurShow_ != nsVote)
                ShowFlow(int16_t(row), false);
        } else {
            ShowFlow(int16_t(row), eCurShow_ == nsVote);
        }
    } catch (...) {
    }
}

void frmControl::lvSign_Click(int row)
{
    if (!LVRow(lvSign_, row))
        return;
    SelectLVItem(lvSign_, row);
    // The row number is passed as text and read back as the attendee's index.
    ShowManPhoto(Num(row));
}

void frmControl::ShowManPhoto(const QString& index)
{
    try {
        bool ok = false;
        const int i = index.toInt(&ok);
        if (ok && i >= 1 && i <= giVoteManCount) {
            const QString file = PhotoFilePath(gtVoteMan[size_t(i)].ry_photo);
            QPixmap pic;
            if (!file.isEmpty() && QFileInfo(file).isFile() && pic.load(file)) {
                imgPhoto_->setPixmap(pic);
                return;
            }
        }
    } catch (...) {
    }
    // An index out of range, a missing or unloadable file, or any exception clears the photo.
    imgPhoto_->clear();
}

void frmControl::ShowTV(int16_t iNo, bool bSend)
{
    try {
        SelectLVItem(lvTV_, iNo);
        if (iNo < 1 || iNo > lvTV_->topLevelItemCount())
            return;
        // Sending shows the item on the projection screen, refreshes the chairman screen and
        // pushes state. Otherwise only the projection's current item moves.
        if (bSend) {
            if (gProjectionScreens.ShowList)
                gProjectionScreens.ShowList(iNo, true);
            RequestChairmanScreen(kChairmanTvScreen, false);
            PushNowState(false);
        } else if (gProjectionScreens.setCurrentItem) {
            gProjectionScreens.setCurrentItem(iNo);
        }
    } catch (...) {
    }
}

void frmControl::ShowFlow(int16_t iNo, bool bSend)
{
    // The running sign-in or item stays the current item until it stops.
    if (frmFlowScan::scanRunning())
        return;
    try {
        // A row that does not exist sets ya_id to 0, so ShowFlowInfo below shows nothing.
        if (!SelectLVItem(lvYA_, iNo)) {
            gtFVYA.ya_id = 0;
            if (bSend)
                frmFlowScan::instance()->ShowNotScan();
        } else if (bSend) {
            // Sending leaves loading the item to the live console. A preview reads it here by the
            // row's ya_id, and ShowFlowInfo then rereads its parameters, since bSend is false.
            frmFlowScan::instance()->ShowFlow(iNo, true);
        } else {
            GetgtFVYA(LVTag(LVRow(lvYA_, iNo)).toInt());
        }
        ShowFlowInfo(!bSend);
    } catch (...) {
    }
}

void frmControl::ShowFlowInfo(bool bReload)
{
    if (gtFVYA.ya_id <= 0)
        return;
    if (bReload) {
        // Parameters are reread only on request; otherwise the explanation uses the flag and
        // values already current.
        gbFlowParOK = GetDBFlowPar(gtFVYA.ya_style, gtFVYA.ya_par);
        if (gbFlowParOK)
            IniCurFlowItem();
        else
            SetUnreadableFlowItem();
    }
    // An item whose parameters cannot be read says so where they would be
    // explained, rather than keep the explanation of the item shown before.
    txtPar_->setPlainText(gbFlowParOK ? GetFlowParExplain()
                                      : UnreadableItemText(gCurFlowIdx, gtFVYA.ya_name, gtFVYA.ya_style) +
                                            QStringLiteral("。\r\n") + UnreadableItemHelp(gtFVYA.ya_style));
    const VoteResultType& r = gVoteResult;
    mshVote_->item(0, 1)->setText(Num(r.iExpect));
    mshVote_->item(1, 1)->setText(Num(r.iPresent));
    mshVote_->item(2, 1)->setText(Num(r.iPressed));
    mshVote_->item(3, 1)->setText(Num(r.iNoPress));
    mshVote_->item(4, 1)->setText(r.sVoteTime);
    txtTitle_->setPlainText(gtFVYA.ya_name);
    QString result = r.sResult;
    // Line ends are made uniform: CRLF becomes CR, then every CR becomes CRLF. For example
    // "a\r\nb\rc" becomes "a\r\nb\r\nc".
    result.replace(QStringLiteral("\r\n"), QStringLiteral("\r")).replace(QLatin1Char('\r'), QStringLiteral("\r\n"));
    txtVoteResult_->setPlainText(result);
}

void frmControl::ShowVoteInfoTxt(int16_t iIndex, const QString& sTitle, int16_t iCol)
{
    try {
        if (iIndex < 0 || iIndex >= mshVote_->rowCount() || iCol < 0 || iCol >= mshVote_->columnCount())
            return;
        // The timer row's label is fixed; only its value can be set.
        if (iIndex == 4 && iCol == 0)
            return;
        mshVote_->item(iIndex, iCol)->setText(sTitle);
    } catch (...) {
        ShowErr(QStringLiteral("frmControl_ShowVoteInfoTxt"), QString(), true, true);
    }
}

void frmControl::SetVoteSign(int16_t iNo, bool bSign)
{
    if (!SelectLVItem(lvYA_, iNo))
        return;
    LVRow(lvYA_, iNo)->setText(2, bSign ? QStringLiteral("√") : QString());
    // A newly voted item redraws its counts and result without rereading its parameters.
    if (bSign)
        ShowFlowInfo(false);
}

void frmControl::SetScanSign(bool bScan)
{
    // A sign-in scan locks the vote display and agenda editing; SetScanVote does the same for the
    // sign-in display.
    opt_[nsVote]->setEnabled(!bScan);
    cmdVote_->setEnabled(!bScan);
}

void frmControl::SetScanVote(bool bScan)
{
    opt_[nsSign]->setEnabled(!bScan);
    cmdVote_->setEnabled(!bScan);
    if (bScan)
        txtVoteResult_->clear();
    // The agenda list follows the sign-in button, so it unlocks when the vote scan stops.
    lvYA_->setEnabled(opt_[nsSign]->isEnabled());
}

void frmControl::DrawSign()
{
    // Counts attendees with a non-empty sign-in time. Row 2 gets the expected number less that
    // count, never below 0.
    int count = 0;
    for (int i = 1; i <= giVoteManCount; ++i) {
        const QString& t = gtVoteMan[size_t(i)].ry_signTime;
        // A cell is written only when its time differs.
        if (QTreeWidgetItem* item = LVRow(lvSign_, i))
            if (item->text(iSignTimeCol_) != t)
                item->setText(iSignTimeCol_, t);
        if (!t.isEmpty())
            ++count;
    }
    mshSign_->item(1, 1)->setText(Num(count));
    mshSign_->item(2, 1)->setText(Num(std::max(0, gtMeetInfo.hy_manproper - count)));
    RequestChairmanScreen(kChairmanSignScreen, false);
}

// ---- commands ---------------------------------------------------------------

void frmControl::cmdSet_Click() { menuSet_->popup(QCursor::pos()); }

void frmControl::menuSelPic_Click()
{
    // An installed choosePicture replaces the file dialog.
    const QString file = choosePicture
                             ? choosePicture()
                             : frmShowCdlg::ShowOpen(QStringLiteral("图像 (*.jpg;*.bmp)|*.jpg;*.bmp"), gSysPath.SysPic,
                                                     QStringLiteral("加载"));
    if (file.isEmpty() || !QFileInfo(file).isFile())
        return;
    SaveScreen2Pic(file);
    // A main machine sends the new picture to the backup when the push accepts it.
    if (MainMachine() && BackupPush::instance()->InitSendFile(1))
        BackupPush::instance()->SendNextFile(1);
    // The new picture is shown at once only when the background is the display.
    if (eCurShow_ == nsBackground) {
        frmShowScreen::instance()->ShowBackPic(gSysPar.screen2pic);
        RequestChairmanScreen(kChairmanBackgroundScreen, false);
    }
}

void frmControl::menuReplaceKeypad_Click() { OpenScreen(QStringLiteral("frmReplaceKeypad"), this); }

QPoint frmControl::manualSignPoint() const
{
    // Just below the Set button's left corner, in screen coordinates.
    return fraGzt_->mapToGlobal(cmdSet_->geometry().bottomLeft() + QPoint(0, 1));
}

void frmControl::menuManualSign_Click() { frmManualSign::ShowFrom(manualSignPoint()); }

void frmControl::menuAllSignOut_Click()
{
    // A result or sign-ins kept from a refused stop are stored or given up
    // before all are cleared, as before a sign-in starts: the kept result was
    // counted under the sign-ins, and the console would show its item counted
    // anew under none.
    if (frmFlowScan::exists() && !frmFlowScan::instance()->SettleUnstoredResult(true))
        return;
    if (MsgBox(QStringLiteral("此操作会清空已签到数据，是否继续"), vbYesNo | vbQuestion | vbDefaultButton2,
               QStringLiteral("提示")) != vbYes)
        return;
    // A stop refused while the question stood (a countdown ended under it)
    // keeps its count too: asked about again, nothing is cleared while it stays.
    if (frmFlowScan::exists() && !frmFlowScan::instance()->SettleUnstoredResult(true))
        return;
    frmFlowScan* f = frmFlowScan::instance();
    // A file that refuses the clearing (its box has said why) keeps every
    // sign-in, in the file and on the screens: nothing to redraw, to report
    // as done or to push to the backup.
    if (!f->CleanSignData()) {
        MsgBox(QStringLiteral("无法全部销报：无法清空已签到数据，签到数据没有改变。"), vbExclamation,
               QStringLiteral("提示"));
        return;
    }
    switch (eCurShow_) {
    case nsSign:
        f->DrawSign(0, true);
        break;
    case nsVote:
        // In the vote display, a running scan or an item already voted keeps its counts and the
        // change is only marked. Otherwise the counts and seats are redrawn now.
        if (gbKeyScanning || gtFVYA.ya_state != 0) {
            gbSignChanged = true;
        } else {
            GetScanManCount(1);
            f->PreviewFlow(gCurFlowIdx, false);
            f->DrawSeat(true);
        }
        DrawSign();
        break;
    default:
        DrawSign();
        gbSignChanged = true;
        break;
    }
    MsgBox(QStringLiteral("全部销报成功!"), vbOKOnly, AppTitle());
    // The backup's database is updated only after the clearing succeeds.
    if (MainMachine() && gBackupLinks.UpdateBackupMeetDB)
        gBackupLinks.UpdateBackupMeetDB();
}

void frmControl::PlayPageUpDown(bool bNext)
{
    try {
        const int n = lvTV_->topLevelItemCount();
        const int cur = SelectedLVRow(lvTV_);
        // Paging needs at least two items and a selected row.
        if (n < 2 || cur < 1)
            return;
        int next = 0;
        // Paging wraps around. With 5 items, next from 5 gives 1 and previous from 1 gives 5.
        if (bNext)
            next = cur >= n ? 1 : cur + 1;
        else
            next = cur <= 1 ? n : cur - 1;
        lvTV_->clearSelection();
        SelectLVItem(lvTV_, next);
        lvTV_Click(next);
    } catch (const std::exception& ex) {
        MsgBox(QString::fromLocal8Bit(ex.what()), vbInformation, QStringLiteral("PlayPageUpDown"));
    }
}

void frmControl::cmdTv_Click(int index)
{
    if (index == 0 || index == 1) {
        PlayPageUpDown(index == 1);
    } else if (index == 2 && gProjectionScreens.showEditor) {
        // The editor opens on the projection's current item, and this window hides meanwhile;
        // LoadTV with editing set shows it again.
        gProjectionScreens.showEditor(FormNo::Control,
                                      gProjectionScreens.currentItem ? gProjectionScreens.currentItem() : int16_t(0));
        hide();
    }
}

void frmControl::cmdVote_Click()
{
    // Until the agenda editor is installed the button does nothing.
    if (!gAgendaEditor.ShowForm)
        return;
    // The editor can change or delete the item a kept result was counted for:
    // that result is stored or given up first; kept, the editor does not open.
    if (frmFlowScan::exists() && !frmFlowScan::instance()->SettleUnstoredResult(true))
        return;
    gAgendaEditor.ShowForm(FormNo::Control, gCurFlowIdx);
    // The console hides while the agenda editor is open; LoadYA with editing set shows it again.
    hide();
}

} // namespace vt
