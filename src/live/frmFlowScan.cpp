#include "live/frmFlowScan.h"

#include "core/FormSwitch.h"
#include "core/MsgBox.h"
#include "core/SysPar.h"
#include "core/Twips.h"
#include "core/mdlGeneralSub.h"
#include "core/mdlMain.h"
#include "core/widgets/mdlForm.h"
#include "links/ScreenReceivers.h"
#include "links/frmSDK.h"
#include "live/LiveLinks.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace vt
{

namespace
{
const QString kHint = QStringLiteral("提示");

// Control placed in twips, as designed.
void Place(QWidget* w, int left, int top, int width, int height)
{
    w->setGeometry(TwipsToPx(left), TwipsToPx(top), TwipsToPx(width), TwipsToPx(height));
}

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

void frmFlowScan::Unload()
{
    if (self_)
        self_->close();
}

frmFlowScan::frmFlowScan() : QWidget(nullptr, Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmFlowScan"));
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
    chkResult_ = new QCheckBox(QStringLiteral("显示结果&R"), p);
    chkResult_->setObjectName(QStringLiteral("chkResult"));
    chkResult_->setFocusPolicy(Qt::NoFocus);
    Place(chkResult_, 8790, 60, 1275, 630);
    cmdMenu_[3] = Button(p, QStringLiteral("cmdMenu_3"), QStringLiteral("表决状态&S"), 10340);
    cmdMenu_[2] = Button(p, QStringLiteral("cmdMenu_2"), QStringLiteral("投影资料&P"), 11890);
    cmdMenu_[4] = Button(p, QStringLiteral("cmdMenu_4"), QStringLiteral("返回&Esc"), 13425);

    picSign_ = new QWidget(p);
    picSign_->setObjectName(QStringLiteral("picSign"));
    picSign_->setFont(QFont(QStringLiteral("宋体"), 10));
    Place(picSign_, 0, 0, 7000, 750);
    labSignMan_ = Label(picSign_, QStringLiteral("labSignMan"), QString());
    Place(labSignMan_, 90, 30, 3900, 690);
    labSignRate_ = Label(picSign_, QStringLiteral("labSignRate"), QString());
    labSignRate_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Place(labSignRate_, 4000, 30, 2900, 690);
    picSign_->hide();
    picMask_ = new QWidget(p);
    picMask_->setObjectName(QStringLiteral("picMask"));
    picMask_->setAutoFillBackground(true);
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
    for (int i = 0; i < 5; ++i)
        connect(cmdMenu_[i], &QPushButton::clicked, this, [i] {
            if (gFlowScanDisplay.cmdMenu_Click)
                gFlowScanDisplay.cmdMenu_Click(i);
        });
    connect(chkResult_, &QCheckBox::clicked, this, [this] { chkResult_Click(); });
}

bool frmFlowScan::flashTimerOn() const { return tmrFlash_->isActive(); }
bool frmFlowScan::delaySendOn() const { return tmrDelaySend_->isActive(); }

void frmFlowScan::Form_Load() {}
void frmFlowScan::Form_Unload() {}
bool frmFlowScan::QueryUnload() { return true; }
void frmFlowScan::ShowSign() {}
void frmFlowScan::ShowFlow(int16_t, bool) {}
void frmFlowScan::PreviewFlow(int16_t, bool) {}
void frmFlowScan::LoadYA() {}
void frmFlowScan::ShowParent(QWidget*) {}
void frmFlowScan::ShowFrmTop(bool) {}
void frmFlowScan::ShowNotScan() {}
void frmFlowScan::IniToolBarStyle(int16_t) {}
bool frmFlowScan::KeyDown(int, int) { return false; }
void frmFlowScan::ChangFrmShow(double) {}
void frmFlowScan::BaseOnline(int16_t, int16_t) {}
void frmFlowScan::ShowScanID(const QString&) {}
int16_t frmFlowScan::GetYaNo(int32_t) const { return 0; }
void frmFlowScan::DrawSeat(bool) {}
void frmFlowScan::DrawSign(int16_t, bool) {}
void frmFlowScan::RefreshSignRate() {}
void frmFlowScan::ShowSigner(int16_t, bool) {}
void frmFlowScan::ShowVoteInfoTxt(int16_t, const QString&) {}
void frmFlowScan::cmdScan_Click(int) {}
void frmFlowScan::ScanSignBoxKey(int, bool) {}
void frmFlowScan::ScanBoxKey(int) {}
void frmFlowScan::SetVoteResult(bool) {}
void frmFlowScan::CleanSignData() {}
void frmFlowScan::SendVoteResult(int16_t) {}
void frmFlowScan::chkResult_Click() {}
void frmFlowScan::ShowPress(const QString&, const QString&) {}
void frmFlowScan::ShowElector(int16_t, int32_t, const QString&) {}
void frmFlowScan::ManualVote(int) {}
void frmFlowScan::tick() {}
void frmFlowScan::tmrDelaySend_Timer() {}
void frmFlowScan::keyPressEvent(QKeyEvent* e) { QWidget::keyPressEvent(e); }
void frmFlowScan::closeEvent(QCloseEvent* e) { QWidget::closeEvent(e); }
void frmFlowScan::mouseMoveEvent(QMouseEvent* e) { QWidget::mouseMoveEvent(e); }
void frmFlowScan::SendRemoteCmd(int16_t, int16_t) {}
void frmFlowScan::ShowPosition() {}
void frmFlowScan::IniManualKeyCount() {}
bool frmFlowScan::StartKeypadScan(bool) { return true; }
void frmFlowScan::SaveVoteResult(int16_t, const QString&, const QString&, const QString&, const QString&) {}
void frmFlowScan::PlayScanSound(bool) {}
void frmFlowScan::ShowCountdownTip(bool) {}
void frmFlowScan::ShowKeypadResult(int16_t, bool) {}
void frmFlowScan::SignEnd() {}
void frmFlowScan::ItemEnd() {}
void frmFlowScan::RecordSignIn(int, const QString&, const QStringList&) {}

} // namespace vt
