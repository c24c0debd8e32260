/*
 * Runs the small download progress dialog that sits in front of the keypad download screen.
 * ShowFlash creates the dialog once, stores the download type and has frmFlash load hidden. The
 * start and stop buttons go through RunFlash, which switches the dialog between its idle look
 * (record panel, back and details enabled) and its running look (progress bar), and can pass the
 * start or stop on to frmFlash. frmFlash reports back through SetScanFlash, ShowFlashProgress,
 * ShowFlashMsg and ShowFlashRecord. Closing the dialog first tries to unload frmFlash and then
 * enables the agenda editor again.
 */
#include "seating/devices/frmFlashProcess.h"

#include "core/GeneralHelpers.h"
#include "core/Twips.h"
#include "core/mdlGeneralSub.h"
#include "core/widgets/mdlForm.h"
#include "core/widgets/mdlGeneralCtl.h"
#include "seating/devices/MapEditCommon.h"
#include "seating/devices/frmFlash.h"
#include "shell/AgendaLinks.h"

#include <QCloseEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>

namespace vt {

// The window deletes itself on close, so self_ turns null and the next call builds and loads a
// fresh dialog; Form_Load runs once per dialog.
frmFlashProcess* frmFlashProcess::instance()
{
    if (!self_) {
        self_ = new frmFlashProcess();
        FormLoaded(self_);
        self_->Form_Load();
    }
    return self_;
}

void frmFlashProcess::ShowFlash(int16_t eType, const QString& sTip)
{
    frmFlashProcess* f = instance();
    f->miFlashDownType = eType;
    frmFlash::ShowFlash(eType);
    // exists() here is this dialog's own: if the download screen's load made this dialog go away,
    // f must not be touched.
    if (!exists())
        return;
    f->setWindowTitle(QStringLiteral("数据下载 - ") + sTip);
    f->show();
    f->raise();
    f->activateWindow();
}

frmFlashProcess::frmFlashProcess()
    : QWidget(nullptr, Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint |
                           Qt::WindowTitleHint | Qt::CustomizeWindowHint)
{
    setObjectName(QStringLiteral("frmFlashProcess"));
    setWindowTitle(QStringLiteral("数据下载"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(InsideOfDesign(7110, 3930));
    const int W = width();

    labFlash[0] = new QLabel(QStringLiteral("下载数据进度"), this);
    labFlash[0]->setObjectName(QStringLiteral("labFlash0"));
    ProBar[0] = new QProgressBar(this);
    ProBar[0]->setObjectName(QStringLiteral("ProBar0"));
    labCntFlash[0] = new QLabel(QStringLiteral("0/0"), this);
    labCntFlash[0]->setObjectName(QStringLiteral("labCntFlash0"));
    for (QWidget* w : {static_cast<QWidget*>(labFlash[0]), static_cast<QWidget*>(ProBar[0]),
                       static_cast<QWidget*>(labCntFlash[0])})
        w->hide(); // a second progress line nothing shows

    labFlash[1] = new QLabel(QStringLiteral("键盘下载数据进度"), this);
    labFlash[1]->setObjectName(QStringLiteral("labFlash1"));
    labFlash[1]->setGeometry(16, 24, 140, 22);
    ProBar[1] = new QProgressBar(this);
    ProBar[1]->setObjectName(QStringLiteral("ProBar1"));
    ProBar[1]->setGeometry(16, 50, W - 110, 22);
    ProBar[1]->setTextVisible(false);
    ProBar[1]->hide();
    labCntFlash[1] = new QLabel(QStringLiteral("0/0"), this);
    labCntFlash[1]->setObjectName(QStringLiteral("labCntFlash1"));
    labCntFlash[1]->setGeometry(W - 88, 50, 80, 22);

    labFlashMsg = new QLabel(this);
    labFlashMsg->setObjectName(QStringLiteral("labFlashMsg"));
    labFlashMsg->setGeometry(16, 110, W - 32, 22);

    // The record panel lies over the progress line while no download runs.
    fraRecord = new QFrame(this);
    fraRecord->setObjectName(QStringLiteral("fraRecord"));
    fraRecord->setAutoFillBackground(true);
    fraRecord->resize(W - 26, 80);
    auto* title = new QLabel(QStringLiteral("上次下载记录:"), fraRecord);
    title->setObjectName(QStringLiteral("labTitle0"));
    title->setGeometry(0, 4, 120, 22);
    labRecordMsg = new QLabel(fraRecord);
    labRecordMsg->setObjectName(QStringLiteral("labRecordMsg"));
    labRecordMsg->setGeometry(0, 28, W - 30, 22);
    labFlashResult = new QLabel(QStringLiteral("下载结束"), fraRecord);
    labFlashResult->setObjectName(QStringLiteral("labFlashResult"));
    labFlashResult->setGeometry(0, 52, W - 30, 22);
    labFlashResult->hide();

    const struct {
        int index;
        const char* text;
    } buttons[] = {{2, "开始下载"}, {1, "停止下载"}, {3, "详细信息"}, {0, "返回"}};
    int x = 16;
    // The width less two 16-pixel margins and three 12-pixel gaps, shared by four buttons; at W =
    // 480 that gives (480 - 68) / 4 = 103.
    const int bw = (W - 32 - 3 * 12) / 4;
    // Laid out left to right as start, stop, details, back, while each button keeps its index for
    // cmdMenu_Click.
    for (const auto& b : buttons) {
        cmdMenu[b.index] = new QPushButton(QString::fromUtf8(b.text), this);
        cmdMenu[b.index]->setObjectName(QStringLiteral("cmdMenu%1").arg(b.index));
        cmdMenu[b.index]->setGeometry(x, height() - 52, bw, 34);
        connect(cmdMenu[b.index], &QPushButton::clicked, this, [this, i = b.index] { cmdMenu_Click(i); });
        x += bw + 12;
    }
}

frmFlashProcess::~frmFlashProcess() = default;

void frmFlashProcess::Form_Load()
{
    fraRecord->move(TwipsToPx(195), TwipsToPx(315));
    // An empty key splits into a single part, so a fresh dialog shows "无下载记录".
    ShowFlashRecord(QString(), QString());
    if (const QScreen* s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
}

void frmFlashProcess::RunFlash(bool bNotify, bool bStart)
{
    fraRecord->setVisible(!bStart);
    // Back and details are off during a run, which also keeps Escape from closing the dialog then.
    cmdMenu[0]->setEnabled(!bStart);
    cmdMenu[2]->setEnabled(!bStart);
    ProBar[1]->setVisible(bStart);
    // No yield here: the download events it would let in belong after the run's start.
    if (bStart)
        SetProgress(ProBar[1], 0, 0, false);
    // Without notify, as when SetScanFlash calls this, nothing is sent to frmFlash, so a notice
    // coming from it is not sent back.
    if (bNotify && frmFlash::exists())
        frmFlash::instance()->SetScanFlash(false, bStart);
}

void frmFlashProcess::ShowFlashMsg(const QString& AMsg) { labFlashMsg->setText(AMsg); }

void frmFlashProcess::ShowFlashRecord(const QString& sTime, const QString& sKey)
{
    GuardedRun(QStringLiteral("frmFlashProcess_ShowFlashrecord"), [&] {
        labRecordMsg->setText(sTime + QStringLiteral("  下载个数") + sKey);
        const QStringList parts = sKey.split(QLatin1Char('/'));
        // sKey is read as "done/seats": "12/15" gives done 12 and seats 15, so the hint to
        // download the rest; "15/15" gives 下载完成; anything without exactly one slash counts as no
        // record.
        if (parts.size() == 2) {
            const double done = LeadingNumber(parts[0]);
            const double seats = LeadingNumber(parts[1]);
            labFlashResult->setText(seats > done
                                        ? QStringLiteral("还有键盘未下载成功,点击详细信息可进行单独下载.")
                                        : QStringLiteral("下载完成"));
        } else {
            labFlashResult->setText(QStringLiteral("无下载记录"));
        }
        labFlashResult->show();
    });
}

void frmFlashProcess::ShowFlashProgress(int16_t iIndex, int32_t iValue, int32_t iMax)
{
    // Only the two progress lines exist; any other index is ignored.
    if (iIndex < 0 || iIndex > 1)
        return;
    SetProgress(ProBar[iIndex], iValue, iMax, false);
    labCntFlash[iIndex]->setText(QString::number(iValue) + QLatin1Char('/') + QString::number(iMax));
}

void frmFlashProcess::SetScanFlash(bool bStart)
{
    RunFlash(false, bStart);
    // The result line is hidden during a run and shown again once it stops.
    labFlashResult->setVisible(!bStart);
}

void frmFlashProcess::cmdMenu_Click(int index)
{
    switch (index) {
    case 0:
        close();
        break;
    case 1:
        RunFlash(true, false);
        break;
    case 2:
        RunFlash(true, true);
        break;
    case 3:
        if (frmFlash::exists()) {
            frmFlash* f = frmFlash::instance();
            f->show();
            f->raise();
            f->activateWindow();
        }
        break;
    default:
        break;
    }
}

void frmFlashProcess::closeEvent(QCloseEvent* e)
{
    // Guards re-entry: a close that arrives while this one is unloading the download screen is
    // accepted at once.
    if (mbUnloading) {
        e->accept();
        return;
    }
    mbUnloading = true;
    // A No to stopping keeps the download screen with its run; show it so the
    // run stays within the operator's reach.
    if (!frmFlash::Unload() && frmFlash::exists()) {
        frmFlash* f = frmFlash::instance();
        f->show();
        f->raise();
    }
    // The agenda editor comes back whether or not the download screen went away, and this dialog
    // closes either way.
    if (gAgendaEditor.EnabledForm)
        gAgendaEditor.EnabledForm(true);
    e->accept();
}

void frmFlashProcess::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Escape) {
        // Escape closes only while back is enabled, that is, outside a run, and it is never passed
        // on.
        if (cmdMenu[0]->isEnabled())
            cmdMenu_Click(0);
        return;
    }
    QWidget::keyPressEvent(e);
}

} // namespace vt
