// The live console's scans: starting and stopping sign-in and item scans,
// the keypad SDK start by item type, storing results, the keypad answers and
// the 250 ms tick with the countdown and the keypad result display.
#include "core/Clock.h"
#include "core/GeneralHelpers.h"
#include "core/MsgBox.h"
#include "core/NoticeBox.h"
#include "core/SysPar.h"
#include "core/mdlDirectSound.h"
#include "core/mdlGeneralSub.h"
#include "core/mdlMain.h"
#include "core/mdlString.h"
#include "core/mdlSys.h"
#include "data/mdlAgendaItem.h"
#include "data/mdlDb.h"
#include "data/mdlDbPrivate.h"
#include "data/mdlFlashTable.h"
#include "data/mdlFlowEdit.h"
#include "data/mdlKeyTable.h"
#include "data/mdlMeetMap.h"
#include "data/mdlRemoteCmd.h"
#include "data/mdlResultPage.h"
#include "data/mdlScanKey.h"
#include "data/mdlScanList.h"
#include "data/mdlVote.h"
#include "data/mdlVoteItem.h"
#include "data/mdlVoteKey.h"
#include "links/frmSDK.h"
#include "links/sdk/BaseConnection.h"
#include "links/sdk/SdkObjects.h"
#include "live/FlowScanParts.h"
#include "live/KeptOnBackup.h"
#include "live/LiveLinks.h"
#include "live/frmFlowScan.h"
#include "shell/BackupLinks.h"
#include "shell/mdlMeetFile.h"

#include <QCheckBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <optional>
#include <stdexcept>

namespace vt
{

using namespace flowscan;

namespace
{
const QString kSignLocation = QStringLiteral("frmFlowScan_ScanSignBoxKey");
const QString kItemLocation = QStringLiteral("frmFlowScan_ScanBoxKey");
const QString kStoreLocation = QStringLiteral("frmFlowScan_SaveVoteResult");
// How long a card read waits for another program's lock right after one was
// refused for it: long enough for a short lock, short enough that a run of
// refused reads keeps the console answering. The first read of a run waits
// the usual time. After a read that waited, the console is left free at
// least this long before another waits.
constexpr int kCardWaitMs = 500;
// Reads this far apart are no run.
constexpr uint32_t kCardRunMs = 10000;

QString Now9() { return FormatDateStyle(Clock::now(), 9); }

// An item as the log names it: its number in the console's list, its title and its id.
QString ItemNamed(int idx, const YaType& y)
{
    return QStringLiteral("议程%1-%2 (ya_id %3)").arg(idx).arg(ShownText(y.ya_name)).arg(y.ya_id);
}

// What changed in an item since a count was made under it; empty while it is
// the same question with the same parameters (its display may differ).
QString ChangedSinceCount(const YaType& was, const YaType& now, const QString& action)
{
    QStringList what;
    if (was.ya_name != now.ya_name)
        what << QStringLiteral("标题");
    if (was.ya_memo != now.ya_memo)
        what << QStringLiteral("说明");
    if (was.ya_style != now.ya_style)
        what << QStringLiteral("类型");
    if (was.ya_rule != now.ya_rule)
        what << (now.ya_rule == 1 ? QStringLiteral("改为记名") : QStringLiteral("改为不记名"));
    if (was.ya_type2 != now.ya_type2 || was.ya_availkey != now.ya_availkey || was.ya_par != now.ya_par ||
        was.ya_nokey != now.ya_nokey)
        what << QStringLiteral("参数");
    if (was.ya_flash != now.ya_flash)
        what << QStringLiteral("名单");
    if (what.isEmpty())
        return {};
    return QStringLiteral("此议案在") + action + QStringLiteral("之后已修改（") +
           what.join(QStringLiteral("、")) + QStringLiteral("），计出的结果不能存入修改后的议案");
}

bool BaseLinkClosed()
{
    return !frmSDK::exists() || !frmSDK::instance()->baseConnection() ||
           !frmSDK::instance()->baseConnection()->IsOpen();
}

// No key press can reach us: the link is closed, or a TCP link has not proved itself (yet or again).
bool BaseLinkDown()
{
    if (BaseLinkClosed())
        return true;
    const BaseConnection* c = frmSDK::instance()->baseConnection();
    return c->ConnectType() == BaseConnection::Tcp && !c->LinkUp();
}

// The link is up but the base says it is off line: it takes no start.
bool BaseReportsOffline()
{
    return !BaseLinkDown() && frmSDK::instance()->baseConnection()->BaseOffline();
}

QString BaseLinkAdvice()
{
    return QStringLiteral("请检查基站连接：系统设置 → 基站连接 中的连接方式、基站编号和基站IP地址，"
                          "Vote.ini [Connect] BasePort，以及连接密钥文件 BaseLink.key。");
}
} // namespace

bool frmFlowScan::WarnBaseDown(bool started)
{
    const bool offline = !started && BaseReportsOffline();
    if (!offline && !BaseLinkDown())
        return false;
    // The count label shows the base offline, as it does when the link goes during a scan.
    BaseOnline(int16_t(gBaseID), 0);
    const bool sign = IsSignInScan();
    const QString what = sign ? QStringLiteral("签到") : actionName_;
    if (offline) {
        ShowErr(sign ? kSignLocation : kItemLocation, QStringLiteral("基站离线，") + what + QStringLiteral("未开始"),
                false, true);
        MsgBox(QStringLiteral("基站离线（已连接，但基站报告不在线），未开始") + what + QStringLiteral("。\n\n") +
                   BaseOfflineAdvice(),
               vbExclamation, kHint);
        return true;
    }
    ShowErr(sign ? kSignLocation : kItemLocation,
            QStringLiteral("基站未连接，") + what +
                (started ? QStringLiteral("已开始") : QStringLiteral("未开始")),
            false, true);
    MsgBox(started ? QStringLiteral("基站未连接（离线）：按键暂时无法送达。\n") + what +
                         QStringLiteral("已开始，基站连接恢复后继续接收按键。\n\n") + BaseLinkAdvice()
                   : QStringLiteral("基站未连接（离线），未开始") + what + QStringLiteral("。\n\n") +
                         BaseLinkAdvice(),
           vbExclamation, kHint);
    return true;
}

void frmFlowScan::PlayCue(int32_t slot)
{
    if (playCue)
        playCue(slot);
    else
        PlaySound(slot, false, true);
}

void frmFlowScan::cmdScan_Click(int index)
{
    // A running sign-in is stopped as a sign-in whatever item was made current meanwhile.
    const bool sign = IsSignInScan();
    bool push = true;
    if (sign) {
        push = ScanSignBoxKey(index, false) && !signInsKept_;
        RequestChairmanScreen(2, false);
        // Kept sign-ins go to the backup once stored; a stop asks again.
        if (index == 0 && signInsKept_)
            AskSignInsSoon();
    } else {
        ScanBoxKey(index);
        RequestChairmanScreen(3, false);
        // A result the file refused goes to the backup once it is stored or given up.
        push = !unstored_;
        // Asked once the stop is over and the hall's picture taken: never
        // inside a keypad's handler, a tick or that picture's capture.
        if (index == 0 && unstored_)
            AskUnstoredSoon(true);
    }
    ExitScanWatchScreen2();
    if (index == 0 && push && IsMainMachine())
        Control(gControlForFlowScan.SendBKVoteData, sign ? int16_t(0) : gCurFlowIdx);
}

// ---- sign-in ---------------------------------------------------------------

bool frmFlowScan::ScanSignBoxKey(int iIndex, bool bManual)
{
    if (iIndex != 0 && iIndex != 1)
        return true;
    bool stored = true;
    WindowLock lock(this);
    try {
        frmSDK* host = frmSDK::instance();
        if (iIndex == 1) {
            // A result or sign-ins kept from the last stop are stored or given up before anything starts.
            if (unstored_) {
                ResolveUnstoredResult(false);
                if (unstored_)
                    return true;
            }
            if (!SettleUnstoredSignIns())
                return true;
            if (giKeyCount < 1) {
                MsgBox(gtMeetInfo.hy_icvote == 1 ? QStringLiteral("请先设置与会代表的IC卡号!")
                                                 : QStringLiteral("请先设置与会代表的座位编号!"),
                       vbInformation, kHint);
                return true;
            }
            // A closed link or a base off line hears nothing: nobody is signed
            // out for a sign-in that cannot run.
            if (BaseLinkClosed() || BaseReportsOffline()) {
                WarnBaseDown(false);
                return true;
            }
            tickCount_ = 0;
            const bool hadSignIns = gtMeetInfo.iPresentCount > 0;
            if (gtMeetInfo.iPresentCount > 0 &&
                MsgBox(QStringLiteral("此操作会清空已签到数据，是否继续"), vbYesNo | vbQuestion | vbDefaultButton2,
                       kHint) != vbYes)
                return true;
            const int32_t scanTypeBefore = gScanType;
            const int16_t scanParBefore = giScanPar;
            gScanType = skSignIn;
            giScanPar = 1;
            SetSingleScanMode(skSignIn);
            Signin* s = host->signin();
            s->SetSignMode(0);
            s->SetNewSignin(1);
            s->SetReportOnce(0);
            // The sign-in data are cleared only once the base has taken the
            // start: a start that fails leaves the file and the screen as they were.
            QString failure = s->Start();
            if (failure.isEmpty() && !CleanSignData()) {
                s->Stop();
                failure = QStringLiteral("无法清空已签到数据");
            }
            if (!failure.isEmpty()) {
                gScanType = scanTypeBefore;
                giScanPar = scanParBefore;
                if (!WarnBaseDown(false))
                    MsgBox(QStringLiteral("无法开始签到：") + failure + QStringLiteral("，未开始签到。"),
                           vbExclamation, kHint);
                return true;
            }
            // As for an item run again: the cleared sign-in goes to the backup at once.
            if (hadSignIns && IsMainMachine())
                Control(gBackupLinks.SendCleared, int16_t(0));
            droppedLogged_.clear();
            cardRefusalShown_ = false;
            refusedReads_ = 0;
            refusedSeats_.clear();
            cardRefusing_ = false;
            ShowSignWarning();
            gsActionState = QStringLiteral("请签到...");
            PlayCue(SoundSignStart);
            cmdScan_[1]->setEnabled(false);
            cmdScan_[2]->setEnabled(false);
            DrawSign(0, true);
            gbKeyScanning = true;
            RefreshSignRate();
            tmrFlash_->start();
            running_ = true;
            signScan_ = true;
            PlayScanSound(true);
            WarnBaseDown(true);
        } else {
            TakePressesReceived();
            tmrFlash_->stop();
            // The stop takes the presses that came meanwhile: the scan still takes them.
            host->signin()->Stop();
            gbKeyScanning = false;
            gsActionState = QStringLiteral("签到结束");
            if (running_) {
                if (!bManual)
                    DrawSign(0, true);
                running_ = false;
                MeetFileInPlace(QStringLiteral("本次签到的结果"));
                stored = StoreSignIns();
                gsActionState = QStringLiteral("签到结束");
                // Kept for a question that waits: the hall says they are not stored.
                if (signInsKept_)
                    gsActionState += UnstoredResultMark();
                PlayCue(SoundSignEnd);
            }
            cmdScan_[1]->setEnabled(true);
            cmdScan_[2]->setEnabled(true);
            ShowSigner(0, true);
            WaitSeconds(0.5f);
            ShowKeypadResult(99, true);
        }
        SignEnd();
    } catch (...) {
        ShowErr(kSignLocation, QString(), true, true);
    }
    return stored;
}

bool frmFlowScan::StoreSignIns()
{
    signInsKept_ = true;
    signInsAtStop_.reset();
    signInsUnstorable_.clear();
    if (StoreKeptSignIns()) {
        signInsKept_ = false;
        stopStored_ = true;
        CheckpointMeetingSoon();
        return true;
    }
    // What the file holds as the stop found it: kept, they go into no other sign-ins.
    {
        NoModalBoxes quiet(NoModalBoxes::Log);
        signInsAtStop_ = ReadSignInMark();
    }
    // Every sign-in time is in the log at once: a process killed while they
    // are kept leaves them there, as an end that loses them would.
    LogKeptSignIns(QString(), QStringLiteral("保留在本机等待重试"), signInsWhy_);
    // The sign-ins go to the backup as a stop's do, so that they outlive this
    // machine should the file never take them.
    if (IsMainMachine())
        Control(gBackupLinks.SendKept, 0, QString());
    return AskKeptSignIns();
}

bool frmFlowScan::StoreKeptSignIns()
{
    if (!signInsUnstorable_.isEmpty())
        return false;
    bool stored = false;
    QString changed;
    {
        // The file's refusal goes to the log here; the question says why.
        NoModalBoxes quiet(NoModalBoxes::Log);
        // An end cut into its commit stores the sign-ins itself, or logs them.
        const SqliteDb::Holding holding(
            MeetDb(), [] { return QStringLiteral("签到的结果，已签到%1人").arg(GetSignedCount()); },
            SqliteDb::Holding::ByTheEnd{});
        if (!signInsAtStop_) {
            stored = SaveSignResult();
        } else {
            // The sign-ins are read in the transaction that stores: kept ones
            // go only over the sign-ins the refused stop found, never over
            // those another program stored since.
            SqliteDb::Transaction tx(MeetDb());
            bool failed = false;
            if (tx.started())
                changed = SignInsChangedSinceStop(&failed);
            stored = tx.started() && !failed && changed.isEmpty() && SaveSignResult() && tx.commit();
        }
    }
    if (!changed.isEmpty()) {
        signInsUnstorable_ = changed;
        ShowErr(kSignLocation, QStringLiteral("保留的签到结果不能存入会议文件：") + changed, false, true);
        return false;
    }
    signInsWhy_ = stored ? QString() : MeetFileRefusal();
    return stored;
}

QString frmFlowScan::SignInsChangedSinceStop(bool* failed) const
{
    *failed = false;
    if (!signInsAtStop_)
        return QString();
    const std::optional<SignInMark> now = ReadSignInMark();
    if (!now) {
        *failed = true;
        return QString();
    }
    if (*now == *signInsAtStop_)
        return QString();
    return QStringLiteral(
               "会议文件中的签到数据在本次签到停止之后已由其他程序改变（停止时已签到%1人，现在%2人），"
               "保留的签到结果不能覆盖它们")
        .arg(signInsAtStop_->count)
        .arg(now->count);
}

void frmFlowScan::CheckKeptSignIns()
{
    if (!signInsKept_ || !signInsUnstorable_.isEmpty() || !gAdoConn || !gAdoConn->isOpen())
        return;
    bool failed = false;
    QString changed;
    {
        NoModalBoxes quiet(NoModalBoxes::Log);
        changed = SignInsChangedSinceStop(&failed);
    }
    if (failed || changed.isEmpty())
        return;
    signInsUnstorable_ = changed;
    ShowErr(kSignLocation, QStringLiteral("保留的签到结果不能存入会议文件：") + changed, false, true);
}

void frmFlowScan::AskSignInsSoon()
{
    if (std::exchange(signInsQueued_, true))
        return;
    QTimer::singleShot(0, this, [this] {
        if (std::exchange(signInsQueued_, false))
            SettleUnstoredSignIns();
    });
}

bool frmFlowScan::AskKeptSignIns()
{
    // One question at a time: a call while it stands (or asked since) has its answer.
    signInsQueued_ = false;
    if (!signInsKept_ || askingSignIns_)
        return false;
    // Nobody can be asked (a link's handler, an open transaction): asked once the event loop is back.
    if (!QuestionsAsked()) {
        AskSignInsSoon();
        return false;
    }
    const QPointer<frmFlowScan> alive(this);
    askingSignIns_ = true;
    bool stored = false;
    while (!stored) {
        // While it is asked, the hall says the sign-in has ended and is not stored.
        gsActionState = QStringLiteral("签到结束") + UnstoredResultMark();
        SignEnd();
        RequestChairmanScreen(2, false);
        CheckKeptSignIns();
        bool giveUp = false;
        if (!signInsUnstorable_.isEmpty()) {
            // Another program's sign-ins are in the file now: these can only be given up.
            giveUp = MsgBox(
                         [unstorable = signInsUnstorable_] {
                             return QStringLiteral("本次签到的结果无法存入会议文件：") + unstorable +
                                    QStringLiteral(
                                        "。\n\n本次签到的结果保留在本机，不会覆盖会议文件中的签到数据。\n\n"
                                        "是：放弃本次签到的结果") +
                                    KeptOnBackup(0, QStringLiteral("这些签到")) +
                                    QStringLiteral(
                                        "，每位代表的签到时间全部记入日志（System.elg）；本机的签到数据"
                                        "恢复为会议文件中的签到数据。\n否（Esc）：保留，此框会再次出现。");
                         },
                         vbYesNo | vbQuestion | vbDefaultButton2, kHint) == vbYes;
        } else {
            const int answer = MsgBox(
                [why = signInsWhy_] {
                    const QString sent = KeptSent(0, QStringLiteral("本次签到的结果"));
                    return QStringLiteral(
                               "本次签到的结果未能存入会议文件，会议文件中的签到数据没有改变。\n\n") +
                           (why.isEmpty() ? QString() : why + QStringLiteral("\n\n")) +
                           (sent.isEmpty() ? QString() : sent + QStringLiteral("。\n\n")) +
                           QStringLiteral("重试：排除上面所说的原因后再存一次。\n取消：不再存入") +
                           KeptOnBackup(0, QStringLiteral("这些签到")) +
                           QStringLiteral(
                               "；本机的签到数据恢复为会议文件中已存的签到数据（放弃前再确认一次）。\n"
                               "按Esc或关闭此框不会放弃本次签到的结果，此框会再次出现。");
                },
                vbRetryCancel | vbExclamation | vbCloseKeeps, kHint);
            // Nothing is stored into a file gone from its name unsaid: 另存 is offered first.
            const bool gone = alive && answer == vbRetry && !MeetFileInPlace(QString());
            if (!alive)
                return false;
            if (!signInsKept_) {
                stored = true; // stored meanwhile, at an end signal
                break;
            }
            if (gone) {
                signInsWhy_ = MeetFileGoneText();
                continue;
            }
            if (answer == vbRetry) {
                stored = StoreKeptSignIns();
                if (stored)
                    ShowErr(kSignLocation,
                            QStringLiteral("保留的签到结果已存入会议文件，已签到%1人").arg(GetSignedCount()),
                            false, true);
                continue;
            }
            // Esc or the close button keep them: asked again.
            if (answer != vbCancel)
                continue;
            giveUp = MsgBox(
                         [] {
                             return QStringLiteral("确定放弃本次签到的结果吗？\n\n放弃后不再存入") +
                                    KeptOnBackup(0, QStringLiteral("这些签到")) +
                                    QStringLiteral("；本机的签到数据恢复为会议文件中已存的签到数据，"
                                                   "本次签到的结果不能恢复。\n\n"
                                                   "是：放弃本次签到的结果。\n否：保留，回到重试/取消。");
                         },
                         vbYesNo | vbQuestion | vbDefaultButton2, kHint) == vbYes;
        }
        if (!alive)
            return false;
        if (!signInsKept_) {
            stored = true;
            break;
        }
        if (!giveUp)
            continue;
        // Every sign-in time given up is in the log, so that a mistaken give-up can be entered again.
        LogKeptSignIns(QString(), QStringLiteral("已按操作员的选择放弃"), signInsWhy_);
        signInsKept_ = false;
        askingSignIns_ = false;
        RestoreSignIns();
        // The backup, which held them, takes the sign-ins the file holds.
        Control(gBackupLinks.ForgetKept, 0);
        if (IsMainMachine())
            Control(gControlForFlowScan.SendBKVoteData, int16_t(0));
        return false;
    }
    askingSignIns_ = false;
    if (signInsKept_) {
        signInsKept_ = false;
        CheckpointMeetingSoon();
    }
    // Stored: the caller sends them as the stop's.
    Control(gBackupLinks.ForgetKept, 0);
    return true;
}

bool frmFlowScan::SettleUnstoredSignIns()
{
    if (!signInsKept_)
        return true;
    const bool stored = AskKeptSignIns();
    if (signInsKept_)
        return false;
    // Asked after its stop: the hall no longer says the sign-in is not stored,
    // and stored sign-ins go to the backup as a stop's do.
    if (gsActionState.endsWith(UnstoredResultMark())) {
        gsActionState.chop(UnstoredResultMark().size());
        SignEnd();
    }
    if (stored && IsMainMachine())
        Control(gControlForFlowScan.SendBKVoteData, int16_t(0));
    return true;
}

void frmFlowScan::LogKeptSignIns(const QString& lead, const QString& fate, const QString& why) const
{
    QStringList times;
    for (int m = 1; m <= giVoteManCount && m < int(gtVoteMan.size()); ++m)
        if (!gtVoteMan[size_t(m)].ry_signTime.isEmpty())
            times << QString::number(gtVoteMan[size_t(m)].ry_id) + QLatin1Char('=') +
                         gtVoteMan[size_t(m)].ry_signTime;
    ShowErr(kSignLocation,
            lead + QStringLiteral("本次签到的结果未能存入会议文件，") + fate + QStringLiteral("，") +
                (signInsUnstorable_.isEmpty()
                     ? QStringLiteral("会议文件中的签到数据仍是停止前已存入的（如签到时逐次存入的刷卡）")
                     : signInsUnstorable_) +
                QStringLiteral("。已签到%1人（代表ry_id=签到时间）：").arg(times.size()) +
                times.join(QStringLiteral("；")) + QStringLiteral("；原因：") + why,
            false, true);
}

void frmFlowScan::RestoreSignIns()
{
    if (!ReloadSignTimes()) {
        MsgBox(QStringLiteral("会议文件无法读取：本机显示的签到数据没有存入会议文件。"), vbExclamation,
               kHint);
        return;
    }
    // A keypad whose delegate the file does not hold as signed in is one
    // that pressed without a valid sign-in.
    QSet<QString> signedTags;
    for (size_t m = 1; m < gtVoteMan.size() && m <= size_t(std::max<int>(giVoteManCount, 0)); ++m)
        if (!gtVoteMan[m].ry_signTime.isEmpty() && !gtVoteMan[m].KeyTag.isEmpty())
            signedTags.insert(gtVoteMan[m].KeyTag);
    for (size_t k = 1; k < gtKey.size() && k <= size_t(std::max<int>(giKeyCount, 0)); ++k)
        if (gtKey[k].bytState == ksSigned && !signedTags.contains(gtKey[k].sKeyTag))
            gtKey[k].bytState = ksPressedUnsigned;
    DrawSign(0, true);
}

void frmFlowScan::SignEnd()
{
    ShowVoteInfoTxt(-1, QString());
    blinkTag_ = QStringLiteral("1");
    SendRemoteCmd(rkSign, rcStartStop);
    if (IsControlMode())
        Control(gControlForFlowScan.SetScanSign, running_);
}

bool frmFlowScan::CleanSignData()
{
    // The screen is cleared only with the file, so that both show the same.
    if (!CleanDBSign())
        return false;
    ClearKeySignState();
    gtMeetInfo.iPresentCount = 0;
    SignInsChangedHere();
    return true;
}

void frmFlowScan::SignInsChangedHere()
{
    // Only a running vote's: a kept result is asked about before the sign-ins change here.
    if (running_ && !signScan_) {
        NoModalBoxes quiet(NoModalBoxes::Log);
        runSignIns_ = ReadSignInMark();
    }
}

// ---- item scans ------------------------------------------------------------

void frmFlowScan::ScanBoxKey(int index)
{
    if ((index != 0 && index != 1) || gCurFlowIdx < 1 || gCurFlowIdx > yaCount_)
        return;
    WindowLock lock(this);
    try {
        if (index == 1)
            StartItem();
        else
            StopItem();
    } catch (const std::exception& e) {
        ShowErr(kItemLocation, QString::fromUtf8(e.what()), true, true);
    } catch (...) {
        ShowErr(kItemLocation, QString(), true, true);
    }
}

void frmFlowScan::StartItem()
{
    // A result or sign-ins kept from the last stop are stored or given up before anything starts.
    if (unstored_) {
        ResolveUnstoredResult();
        if (unstored_)
            return;
    }
    if (!SettleUnstoredSignIns())
        return;
    if (gbSignChanged) {
        gbSignChanged = false;
        GetScanManCount(1);
        PreviewFlow(gCurFlowIdx, false);
    }
    if (!itemReady_) {
        MsgBox(UnreadableItemText() + QStringLiteral("。\n\n") + UnreadableItemHelp(gtFVYA.ya_style),
               vbExclamation, kHint);
        return;
    }
    const MeetInfoType& m = gtMeetInfo;
    if (m.hy_signvote != 0 && m.iPresentCount < 1) {
        MsgBox(QStringLiteral("请先签到"), vbInformation, kHint);
        return;
    }
    if (m.hy_signvote == 0 && m.hy_manproper < 1) {
        MsgBox(QStringLiteral("请先设置好与会人员"), vbInformation, kHint);
        return;
    }
    if (gtFVYA.ya_style == isEvaluation && gtFlowPar.EvalPar.iVoteBase == 0 && GetReadyKeyCount() == 0) {
        MsgBox(QStringLiteral("该议案启用按签到人数计算百分比，请先签到"), vbInformation, kHint);
        return;
    }
    // A base off line takes no start; over TCP its refusal would not even reach us.
    if (BaseReportsOffline()) {
        WarnBaseDown(false);
        return;
    }
    if (gVoteResult.iPressed > 0 &&
        MsgBox(QStringLiteral("此议案已") + actionName_ + QStringLiteral(",是否重新") + actionName_,
               vbYesNo | vbQuestion | vbDefaultButton2, kHint) != vbYes)
        return;

    const int16_t idx = gCurFlowIdx;
    const YaType before = ya_[size_t(idx)];
    const bool clearsResult = before.ya_state != 0 || gVoteResult.iPressed > 0;
    // The stored result and named answers are cleared together, in a
    // transaction that commits only once the keypads have started: a start
    // that fails leaves both as they were.
    std::optional<SqliteDb::Transaction> clearing;
    if (gAdoConn && gAdoConn->isOpen())
        clearing.emplace(MeetDb());
    const QString cleared = JoinVoteResult(QString(), QString(), QString());
    bool clearedInFile = false;
    {
        // No box while the transaction is open (a link's event run in its
        // loop could copy the uncommitted state): the refusal is logged here
        // and told once the transaction has rolled back.
        NoModalBoxes quiet(NoModalBoxes::Log);
        clearedInFile = clearing && clearing->started() && SaveVoteKey(before.ya_id, -1) &&
                        SaveVoteState(before.ya_id, 0, cleared, QString());
        // The sign-ins the count starts under, as the same transaction sees
        // them: a result kept from its stop goes in later only over these.
        runSignIns_ = clearedInFile ? ReadSignInMark() : std::nullopt;
    }
    if (!clearedInFile) {
        const QString why = MeetFileRefusal();
        clearing.reset();
        SplitVoteResult(before.ya_result);
        MsgBox(QStringLiteral("无法清除此议案原有的结果，未开始") + actionName_ + QStringLiteral("。") +
                   (why.isEmpty() ? QString() : QStringLiteral("\n\n") + why),
               vbInformation, kHint);
        return;
    }
    SetStoredResult(0, cleared, QString());
    gbResultUnstored = false;
    runClearedResult_ = clearsResult;
    ResetKeyTable(false);
    CleanRecvKey();
    droppedLogged_.clear();
    if (IsControlMode())
        Control(gControlForFlowScan.SetVoteSign, idx, false);
    GetVoteTime(ya_[size_t(idx)].ya_time, true);
    tmrFlash_->start();
    gsActionState = GetActionStateText(1);
    for (QWidget* w : {static_cast<QWidget*>(cmdScan_[1]), static_cast<QWidget*>(cmdScan_[2]),
                       static_cast<QWidget*>(cmdMenu_[0]), static_cast<QWidget*>(cmdMenu_[1]),
                       static_cast<QWidget*>(chkResult_)})
        w->setEnabled(false);
    PlayScanSound(true);
    running_ = true;
    signScan_ = false;
    QString failure = StartKeypadScan(true);
    if (failure.isEmpty() && !clearing->commit()) {
        failure = QStringLiteral("无法清除此议案原有的结果：") + MeetDb().error();
        frmSDK::instance()->StopScan(true);
    }
    clearing.reset();
    if (!failure.isEmpty()) {
        tmrFlash_->stop();
        running_ = false;
        gbKeyScanning = false;
        for (QWidget* w : {static_cast<QWidget*>(cmdScan_[1]), static_cast<QWidget*>(cmdScan_[2]),
                           static_cast<QWidget*>(cmdMenu_[0]), static_cast<QWidget*>(cmdMenu_[1]),
                           static_cast<QWidget*>(chkResult_)})
            w->setEnabled(true);
        ya_[size_t(idx)] = before;
        if (IsControlMode())
            Control(gControlForFlowScan.SetVoteSign, idx, before.ya_state > 0);
        PreviewFlow(idx, false);
        ItemEnd();
        if (WarnBaseDown(false))
            return;
        throw std::runtime_error(failure.toStdString());
    }
    // The backup drops the replaced result at once: a meeting file pushed
    // while this runs then holds no result that only the backup has.
    if (clearsResult && IsMainMachine())
        Control(gBackupLinks.SendCleared, idx);
    DrawSeat(true);
    ItemEnd();
    WarnBaseDown(true);
}

void frmFlowScan::TakePressesReceived()
{
    if (frmSDK::exists())
        if (BaseConnection* c = frmSDK::instance()->baseConnection())
            c->TakeReceived();
}

void frmFlowScan::StopItem()
{
    TakePressesReceived();
    redrawPending_ = false;
    tmrFlash_->stop();
    for (QWidget* w : {static_cast<QWidget*>(cmdScan_[1]), static_cast<QWidget*>(cmdScan_[2]),
                       static_cast<QWidget*>(cmdMenu_[0]), static_cast<QWidget*>(cmdMenu_[1]),
                       static_cast<QWidget*>(chkResult_)})
        w->setEnabled(true);
    frmSDK::instance()->StopScan(true);
    DrawSeat(true);
    gsActionState = GetActionStateText(0);
    if (running_) {
        MeetFileInPlace(QStringLiteral("本次") + actionName_ + QStringLiteral("的结果"));
        SetVoteResult(true);
        if (gtMeetInfo.hy_resultshow == 1) {
            chkResult_->setChecked(true);
            chkResult_Click();
        } else {
            tmrDelaySend_->start();
        }
        running_ = false;
        PlayScanSound(false);
        // Marked voted only when the result was stored.
        if (IsControlMode())
            Control(gControlForFlowScan.SetVoteSign, gCurFlowIdx, gtFVYA.ya_state > 0);
        // The hall says the vote has ended with its result not stored, while that is so.
        if (unstored_)
            gsActionState += UnstoredResultMark();
    }
    ItemEnd();
}

void frmFlowScan::ItemEnd()
{
    ShowVoteInfoTxt(-1, QString());
    blinkTag_ = QStringLiteral("1");
    SendRemoteCmd(rkVote, rcStartStop);
    if (IsControlMode())
        Control(gControlForFlowScan.SetScanVote, running_);
}

QString frmFlowScan::StartKeypadScan(bool bNew)
{
    frmSDK* host = frmSDK::instance();
    const YaType& ya = gtFVYA;
    const int fresh = bNew ? 1 : 0;
    const int k = ya.ya_type2;
    QString failure;
    switch (ya.ya_style) {
    case isVote: {
        Vote* v = host->vote();
        if (gSysPar.keyboardtype == 1) {
            v->SetKeyMode(2);
            v->SetOptionCount(k + 1);
        } else {
            v->SetKeyMode(1 - k);
        }
        const VoteParType& vp = gtFlowPar.VotePar;
        if (vp.iShowTitle != 0) {
            v->SetKeyMode(2);
            v->SetOptionCount(k + 1);
            v->SetKeypadTitle(vp.sKeyTitle);
        } else {
            v->SetKeyMode(1 - k);
        }
        v->SetAnonymous(1 - ya.ya_rule);
        v->SetLastPress(1 - ya.ya_availkey);
        v->SetNewVote(fresh);
        failure = v->Start();
        break;
    }
    case isEvaluation: {
        Vote* v = host->vote();
        v->SetKeyMode(2);
        v->SetOptionCount(k + 4);
        v->SetAnonymous(1 - ya.ya_rule);
        v->SetLastPress(1 - ya.ya_availkey);
        v->SetKeypadTitle(QString());
        v->SetNewVote(fresh);
        failure = v->Start();
        break;
    }
    case isListElection: {
        Election* e = host->election();
        const ElectParType& ep = gtFlowPar.ElectPar;
        int table = 0;
        if (gSysPar.keyboardtype == 1) {
            QStringList flash;
            SplitEsc(flash, ya.ya_flash, QLatin1Char('|'));
            const int toElect = flash.isEmpty() ? 0 : int(LeadingNumber(flash[0]));
            e->SetListMode(1);
            e->SetFileElectCount(toElect);
            e->SetFileSelectMax(toElect);
            // The keypads hold every election of the table file: name the
            // section of this one, so they present its candidates only.
            QStringList names;
            if (flash.size() > 1)
                SplitEsc(names, flash[1], QLatin1Char('/'));
            table = FindElectionTable(ya.ya_name, toElect, int(names.size()));
        } else {
            e->SetListMode(0);
        }
        e->SetTableIndex(table);
        e->SetElectCount(ep.iToElect);
        e->SetWriteIn(ep.iOtherName);
        e->SetMustFull(1 - ep.iLessSel);
        e->SetNewVote(fresh);
        e->SetAnonymous(1 - ya.ya_rule);
        e->SetLastPress(1 - ya.ya_availkey);
        failure = e->Start();
        break;
    }
    case isBatchVote: {
        BatchVote* b = host->batchVote();
        const BatchParType& bp = gtFlowPar.BatchPar;
        b->SetBatchMode(1);
        b->SetItemCount(bp.iItemCount);
        b->SetTableIndex(0);
        b->SetMustFull(1 - bp.iLessSel);
        b->SetAnonymous(1 - ya.ya_rule);
        b->SetLastPress(1 - ya.ya_availkey);
        b->SetNewVote(fresh);
        failure = b->Start();
        break;
    }
    default:
        break;
    }
    if (failure.isEmpty())
        gbKeyScanning = true;
    return failure;
}

void frmFlowScan::SetVoteResult(bool bSave)
{
    try {
        QString otherNames;
        if (gtFVYA.ya_style == isListElection) {
            // Prepared again with the write-in names the keypads gave, not
            // those of an earlier stored result. The scan has ended: the
            // action state stays the end text that goes to the display.
            const QString endText = gsActionState;
            gVoteResult.sOtherName.clear();
            IniCurFlowItem();
            gsActionState = endText;
        }
        int16_t state = 0;
        QString text, tallies;
        StatVoteResult(true, state, text, tallies);
        if (gtFVYA.ya_style == isListElection)
            otherNames = gVoteResult.sOtherName;
        if (!bSave)
            return;
        SaveVoteResult(state, Now9(), tallies, text, otherNames);
    } catch (...) {
    }
}

void frmFlowScan::SaveVoteResult(int16_t state, const QString& date, const QString& tallies,
                                 const QString& resultText, const QString& otherNames)
{
    if (gCurFlowIdx <= 0)
        return;
    try {
        const QString result = JoinVoteResult(resultText, tallies, otherNames);
        const bool named = gtFVYA.ya_rule == 1;
        std::vector<NamedAnswer> answers = named ? NamedAnswersNow() : std::vector<NamedAnswer>{};
        bool stored = false;
        {
            // The file's refusal is logged here; the operator reads why in the question that follows.
            NoModalBoxes quiet(NoModalBoxes::Log);
            // An end cut into its commit stores the count itself, as the stop's.
            const SqliteDb::Holding holding(
                MeetDb(),
                [&] {
                    return ItemNamed(gCurFlowIdx, gtFVYA) + QStringLiteral("的") + actionName_ +
                           QStringLiteral("结果") +
                           (named ? QStringLiteral("和记名数据%1条").arg(answers.size()) : QString());
                },
                SqliteDb::Holding::ByTheEnd{});
            // The result and the named answers are stored whole or not at all.
            stored = SaveYaResult(gtFVYA.ya_id, state, result, date, named ? &answers : nullptr, kStoreLocation);
        }
        if (stored) {
            stopStored_ = true;
            SetStoredResult(state, result, date);
            gbResultUnstored = false;
            CheckpointMeetingSoon();
            return;
        }
        // Kept as counted, with the answers it was counted from, for 重试; the
        // file and memory hold the item as its start left it.
        unstored_ = UnstoredResult{gCurFlowIdx,
                                   gtFVYA.ya_id,
                                   state,
                                   result,
                                   date,
                                   named,
                                   std::move(answers),
                                   actionName_,
                                   MeetFileRefusal(),
                                   gtFVYA,
                                   runClearedResult_,
                                   QString(),
                                   runSignIns_};
        gbResultUnstored = true;
        // The log has all of it at once, named answers too: a process killed
        // while it is kept leaves it there, as an end that loses it would.
        LogKeptResult(*unstored_, QString(), QStringLiteral("保留在本机等待重试"));
        // What was counted goes to the backup as a stop's result does, so that
        // it outlives this machine should the file never take it.
        if (IsMainMachine())
            Control(gBackupLinks.SendKept, gtFVYA.ya_id,
                    BuildBackupVoteData(QString::number(gtFVYA.ya_id), QString::number(state), result, date));
    } catch (...) {
        ShowErr(kStoreLocation, QString(), true, true);
    }
}

bool frmFlowScan::StoreUnstoredResult()
{
    UnstoredResult& u = *unstored_;
    if (!u.unstorable.isEmpty())
        return false;
    bool stored = false;
    QString changed;
    {
        NoModalBoxes quiet(NoModalBoxes::Log);
        // An end cut into its commit stores the kept result itself, or logs it.
        const SqliteDb::Holding holding(
            MeetDb(), [&u] { return KeptItemName(u) + QStringLiteral("保留的") + u.action + QStringLiteral("结果"); },
            SqliteDb::Holding::ByTheEnd{});
        // The item and the sign-ins are read in the transaction that stores:
        // the count goes only into the item it was counted for, as its start
        // left it, never under another question nor over what another
        // program stored meanwhile.
        std::optional<SqliteDb::Transaction> tx;
        if (gAdoConn && gAdoConn->isOpen())
            tx.emplace(MeetDb());
        if (tx && tx->started()) {
            bool failed = false;
            changed = KeptItemChange(u, &failed);
            stored = !failed && changed.isEmpty() &&
                     SaveYaResult(u.yaId, u.state, u.result, u.date, u.named ? &u.answers : nullptr,
                                  kStoreLocation) &&
                     tx->commit();
        }
    }
    // Settled meanwhile: an end that ran inside this store (an exit() in its
    // commit) stored it in a transaction of its own, or logged it.
    if (!unstored_)
        return false;
    if (!changed.isEmpty()) {
        NoteKeptItemChange(changed);
        return false;
    }
    if (!stored) {
        u.why = MeetFileRefusal();
        return false;
    }
    const UnstoredResult done = std::move(u);
    unstored_.reset();
    Control(gBackupLinks.ForgetKept, done.yaId);
    CheckpointMeetingSoon();
    if (done.idx >= 1 && done.idx <= yaCount_ && ya_[size_t(done.idx)].ya_id == done.yaId) {
        YaType& y = ya_[size_t(done.idx)];
        y.ya_state = done.state;
        y.ya_result = done.result;
        y.ya_date = done.date;
    }
    const bool current = gtFVYA.ya_id == done.yaId && gtFVYA.ya_style != 99;
    if (current) {
        gtFVYA.ya_state = done.state;
        gtFVYA.ya_result = done.result;
        gtFVYA.ya_date = done.date;
        // The hall showing the count now shows it as the stored result.
        if (gbResultUnstored) {
            gbResultUnstored = false;
            if (chkResult_->isChecked() && GetShowItemResult(giCurPage))
                SendRemoteCmd(rkVote, rcResult);
            if (gtMeetInfo.hy_resultshow != 1 && !tmrDelaySend_->isActive())
                SendVoteResult(1);
        }
        // Nor does its state line any more.
        if (gsActionState.endsWith(UnstoredResultMark())) {
            gsActionState.chop(UnstoredResultMark().size());
            SendRemoteCmd(rkVote, rcStartStop);
        }
    }
    if (IsControlMode())
        Control(gControlForFlowScan.SetVoteSign, done.idx, done.state > 0);
    if (current && IsMainMachine())
        Control(gControlForFlowScan.SendBKVoteData, done.idx);
    // Stored once another item is current: the backup gets it all the same, and the file after it.
    else if (IsMainMachine())
        Control(gBackupLinks.SendItemState, done.yaId, true);
    return true;
}

void frmFlowScan::AskUnstoredSoon(bool showAgain)
{
    askShowAgain_ = showAgain;
    if (std::exchange(askQueued_, true))
        return;
    QTimer::singleShot(0, this, [this] {
        if (std::exchange(askQueued_, false))
            ResolveUnstoredResult(askShowAgain_);
    });
}

void frmFlowScan::ResolveUnstoredResult(bool showAgain)
{
    // One question at a time: a call while it stands (or asked since) has its answer.
    askQueued_ = false;
    if (!unstored_ || askingUnstored_)
        return;
    // Never asked inside a link's handler or a transaction: it waits for the event loop.
    if (!QuestionsAsked()) {
        AskUnstoredSoon(showAgain);
        return;
    }
    const QPointer<frmFlowScan> alive(this);
    askingUnstored_ = true;
    bool giveUp = false;
    while (!giveUp && unstored_) {
        // What another program stored since is said, never that the item is as before.
        CheckKeptItem();
        const UnstoredResult& u = *unstored_;
        const QString answers = u.named ? QStringLiteral("和记名数据") : QString();
        const QString asksAgain =
            QStringLiteral("结果仍保留在本机，开始下一项、开始签到、议案编辑或返回时再询问。");
        if (!u.unstorable.isEmpty()) {
            // The item it was counted for is gone or another question now:
            // it can only be given up, or kept.
            giveUp = MsgBox(
                         [action = u.action, unstorable = u.unstorable, yaId = u.yaId, answers, asksAgain] {
                             return QStringLiteral("本次") + action + QStringLiteral("的结果") + answers +
                                    QStringLiteral("无法存入会议文件：") + unstorable +
                                    QStringLiteral("。\n\n计出的结果") + answers +
                                    QStringLiteral("保留在本机，不会存入其他议案或修改后的议案，"
                                                   "也不会覆盖其他程序存入的数据。\n\n是：放弃本次") +
                                    action + QStringLiteral("的结果") + answers +
                                    KeptOnBackup(yaId, QStringLiteral("这一结果")) +
                                    QStringLiteral("，它们全部记入日志（System.elg）；需要时请重新") +
                                    action + QStringLiteral("。\n否（Esc）：") + asksAgain;
                         },
                         vbYesNo | vbQuestion | vbDefaultButton2, kHint) == vbYes;
            if (!alive)
                return;
            if (!unstored_ || !giveUp)
                break;
            continue;
        }
        const int answer = MsgBox(
            [action = u.action, why = u.why, state = KeptItemState(u), yaId = u.yaId, answers, asksAgain] {
                const QString sent = KeptSent(yaId, QStringLiteral("结果"));
                return QStringLiteral("本次") + action + QStringLiteral("的结果未能存入会议文件。\n\n") +
                       (why.isEmpty() ? QString() : why + QStringLiteral("\n\n")) + state +
                       QStringLiteral("；计出的结果") + answers + QStringLiteral("保留在本机，尚未存入") +
                       (sent.isEmpty() ? QString() : QStringLiteral("；") + sent) +
                       QStringLiteral("。\n\n重试：排除上面所说的原因后再存一次。\n取消：放弃本次") + action +
                       QStringLiteral("的结果") + answers + KeptOnBackup(yaId, QStringLiteral("这一结果")) +
                       QStringLiteral("（放弃前再确认一次）；需要时请重新") + action +
                       QStringLiteral("。\n按Esc或关闭此框：") + asksAgain;
            },
            vbRetryCancel | vbExclamation | vbCloseKeeps, kHint);
        // Nothing is stored into a file gone from its name unsaid: 另存 is offered first.
        const bool gone = alive && unstored_ && answer == vbRetry && !MeetFileInPlace(QString());
        if (!alive)
            return;
        if (!unstored_)
            break; // settled meanwhile
        if (gone) {
            unstored_->why = MeetFileGoneText();
            continue;
        }
        if (answer == vbRetry) {
            const QString stored =
                KeptItemName(u) + QStringLiteral("保留的") + u.action + QStringLiteral("结果已存入会议文件");
            if (StoreUnstoredResult()) {
                ShowErr(kStoreLocation, stored, false, true);
                break;
            }
            // Refused again, or the item is no longer the one counted: asked as it now stands.
            continue;
        }
        // Esc or the close button: kept, as while the question stood.
        if (answer != vbCancel)
            break;
        const UnstoredResult& k = *unstored_;
        giveUp = MsgBox(
                     [action = k.action, state = KeptItemState(k), yaId = k.yaId, answers] {
                         return QStringLiteral("确定放弃本次") + action + QStringLiteral("的结果") + answers +
                                QStringLiteral("吗？\n\n放弃后不再存入") +
                                KeptOnBackup(yaId, QStringLiteral("这一结果")) + QStringLiteral("；") +
                                state + QStringLiteral("，计出的结果不能恢复，需要时请重新") + action +
                                QStringLiteral("。\n\n是：放弃本次") + action + QStringLiteral("的结果") +
                                answers + QStringLiteral("。\n否：保留，回到重试/取消。");
                     },
                     vbYesNo | vbQuestion | vbDefaultButton2, kHint) == vbYes;
        if (!alive)
            return;
        if (!unstored_)
            break;
    }
    askingUnstored_ = false;
    if (!giveUp || !unstored_)
        return;
    // Given up: memory, the counters and the hall take the item as the file
    // holds it; the log keeps what was counted, so that it can be entered again.
    const UnstoredResult u = std::move(*unstored_);
    unstored_.reset();
    LogKeptResult(u, QString(), QStringLiteral("已按操作员的选择放弃"));
    if (gtFVYA.ya_id == u.yaId && gtFVYA.ya_style != 99 && gCurFlowIdx == u.idx) {
        gbResultUnstored = false;
        if (showAgain)
            PreviewFlow(u.idx, false);
    }
    // The backup, which held the count, takes the item as the file holds it.
    Control(gBackupLinks.ForgetKept, u.yaId);
    if (IsMainMachine())
        Control(gBackupLinks.SendItemState, u.yaId, false);
    MsgBox(QStringLiteral("本次") + u.action + QStringLiteral("的结果") +
               (u.named ? QStringLiteral("和记名数据") : QString()) +
               QStringLiteral("已放弃，没有存入会议文件。") + KeptItemState(u) + QStringLiteral("。"),
           vbInformation, kHint);
}

bool frmFlowScan::SettleUnstoredResult(bool showAgain)
{
    if (unstored_)
        ResolveUnstoredResult(showAgain);
    return !unstored_ && SettleUnstoredSignIns();
}

QString frmFlowScan::KeptItemState(const UnstoredResult& u)
{
    if (!u.unstorable.isEmpty())
        return u.unstorable;
    if (u.revote)
        return QStringLiteral("此议案原有的结果已在重新") + u.action +
               QStringLiteral("开始时清除，会议文件中此议案没有任何结果");
    return QStringLiteral("会议文件中此议案仍是") + u.action + QStringLiteral("开始前的状态");
}

QString frmFlowScan::KeptItemChange(const UnstoredResult& u, bool* failed)
{
    *failed = false;
    bool unread = false;
    const std::optional<YaType> now = LoadYaItem(u.yaId, &unread);
    if (unread) {
        *failed = true;
        return QString();
    }
    if (!now)
        return QStringLiteral("此议案在") + u.action + QStringLiteral("之后已从会议文件中删除");
    if (QString changed = ChangedSinceCount(u.countedUnder, *now, u.action); !changed.isEmpty())
        return changed;
    // The start left the item without a result (no state, no date) and without named answers.
    const std::optional<int> answers = NamedAnswerCount(u.yaId);
    if (!answers) {
        *failed = true;
        return QString();
    }
    QStringList stored;
    if (now->ya_state != 0 || !now->ya_date.isEmpty())
        stored << QStringLiteral("结果（状态%1，%2）").arg(now->ya_state).arg(now->ya_date);
    if (*answers > 0)
        stored << QStringLiteral("记名数据%1条").arg(*answers);
    if (!stored.isEmpty())
        return QStringLiteral("此议案在") + u.action + QStringLiteral("开始之后已由其他程序存入") +
               stored.join(QStringLiteral("和")) + QStringLiteral("，计出的结果不能覆盖它们");
    // The count was made under the sign-ins of its start.
    if (!u.signInsAtStart)
        return QString();
    const std::optional<SignInMark> signIns = ReadSignInMark();
    if (!signIns) {
        *failed = true;
        return QString();
    }
    if (*signIns == *u.signInsAtStart)
        return QString();
    return QStringLiteral("会议文件中的签到数据在") + u.action +
           QStringLiteral("开始之后已由其他程序改变（开始时已签到%1人，现在%2人），计出的结果不能存入")
               .arg(u.signInsAtStart->count)
               .arg(signIns->count);
}

void frmFlowScan::NoteKeptItemChange(const QString& change)
{
    UnstoredResult& u = *unstored_;
    u.unstorable = change;
    ShowErr(kStoreLocation,
            KeptItemName(u) + QStringLiteral("保留的") + u.action + QStringLiteral("结果不能存入会议文件：") +
                change,
            false, true);
}

void frmFlowScan::CheckKeptItem()
{
    if (!unstored_ || !unstored_->unstorable.isEmpty() || !gAdoConn || !gAdoConn->isOpen())
        return;
    bool failed = false;
    QString changed;
    {
        NoModalBoxes quiet(NoModalBoxes::Log);
        changed = KeptItemChange(*unstored_, &failed);
    }
    if (!failed && !changed.isEmpty())
        NoteKeptItemChange(changed);
}

QString frmFlowScan::KeptItemName(const UnstoredResult& u) { return ItemNamed(u.idx, u.countedUnder); }

void frmFlowScan::LogKeptResult(const UnstoredResult& u, const QString& lead, const QString& fate)
{
    QStringList named;
    named.reserve(qsizetype(u.answers.size()));
    for (const NamedAnswer& a : u.answers)
        named << QString::number(a.ryId) + QLatin1Char('=') + a.key;
    // Everything it held, so that the result can be entered again by hand.
    ShowErr(kStoreLocation,
            lead + KeptItemName(u) + QStringLiteral("的") + u.action +
                QStringLiteral("结果未能存入会议文件，") + fate + QStringLiteral("，") + KeptItemState(u) +
                QStringLiteral("。计出的结果（状态") + QString::number(u.state) + QStringLiteral("，") +
                u.date + QStringLiteral("）：") + u.result +
                (u.named ? QStringLiteral("；记名数据%1条（代表ry_id=按键）：").arg(named.size()) +
                               named.join(QStringLiteral("；"))
                         : QString()) +
                (u.why.isEmpty() ? QString() : QStringLiteral("；原因：") + u.why),
            false, true);
}

void frmFlowScan::LogLostResult(const QString& when)
{
    LogKeptResult(*unstored_, when + QStringLiteral("："), QStringLiteral("已丢失"));
}

void frmFlowScan::StopForEndSignal(const QString& said)
{
    const bool signRan = running_ && signScan_;
    const bool itemRan = running_ && !signScan_;
    if (running_) {
        const int16_t idx = gCurFlowIdx;
        const QString what =
            signRan ? QStringLiteral("签到") : ItemNamed(idx, gtFVYA) + QStringLiteral("的") + actionName_;
        ShowErr(signRan ? kSignLocation : kItemLocation,
                said + QStringLiteral("：正在进行的") + what + QStringLiteral("按停止的步骤结束并存入"),
                false, true);
        stopStored_ = false;
        cmdScan_Click(0);
        // Said stored only once its commit succeeded; one kept is stored or logged below.
        if (stopStored_)
            ShowErr(signRan ? kSignLocation : kStoreLocation,
                    signRan
                        ? said +
                              QStringLiteral("：签到的结果已存入会议文件，已签到%1人").arg(GetSignedCount())
                        : said + QStringLiteral("：") + what + QStringLiteral("结果已存入会议文件"),
                    false, true);
        else if ((signRan && !signInsKept_) || (itemRan && !unstored_))
            ShowErr(signRan ? kSignLocation : kStoreLocation,
                    said + QStringLiteral("：") + what +
                        QStringLiteral("没有按停止的步骤完成，结果未能存入会议文件"),
                    false, true);
    }
    // A result refused before the signal has one more try; one refused just now does not wait again.
    if (unstored_) {
        const QString name = KeptItemName(*unstored_);
        const QString action = unstored_->action;
        if (!itemRan && StoreUnstoredResult()) {
            ShowErr(kStoreLocation,
                    said + QStringLiteral("：") + name + QStringLiteral("保留的") + action +
                        QStringLiteral("结果已存入会议文件"),
                    false, true);
        } else {
            LogLostResult(said);
            unstored_.reset();
            gbResultUnstored = false;
        }
    }
    if (signInsKept_) {
        // Stored only over the sign-ins the refused stop found, as 重试 stores them.
        const bool stored = !signRan && StoreKeptSignIns();
        if (stored)
            ShowErr(kSignLocation,
                    said + QStringLiteral("：保留的签到结果已存入会议文件，已签到%1人").arg(GetSignedCount()),
                    false, true);
        else
            LogKeptSignIns(said + QStringLiteral("："), QStringLiteral("已丢失"),
                           signInsWhy_.isEmpty() ? MeetFileRefusal() : signInsWhy_);
        signInsKept_ = false;
    }
}

void frmFlowScan::SetStoredResult(int16_t state, const QString& result, const QString& date)
{
    for (YaType* y : {&gtFVYA, &ya_[size_t(std::min<int>(gCurFlowIdx, yaCount_))]}) {
        y->ya_state = state;
        y->ya_result = result;
        y->ya_date = date;
    }
}

void frmFlowScan::PlayScanSound(bool bStart)
{
    int32_t slot = -1;
    switch (gtFVYA.ya_style) {
    case 99:
        slot = bStart ? SoundSignStart : SoundSignEnd;
        break;
    case isVote:
        slot = bStart ? SoundVoteStart : SoundVoteEnd;
        break;
    case isEvaluation:
        slot = bStart ? SoundDiscussStart : SoundDiscussEnd;
        break;
    case isElection:
    case isListElection:
        slot = bStart ? SoundElectStart : SoundElectEnd;
        break;
    default:
        return;
    }
    PlayCue(slot);
}

// ---- keypad answers ----------------------------------------------------------

void frmFlowScan::ShowPress(const QString& sKeyTag, const QString& sKey)
{
    // A stopped scan takes no more answers: late events must not change a
    // stored count.
    if (!gbKeyScanning)
        return;
    try {
        const int i = FindKeyIndex(sKeyTag);
        if (i < 1)
            return;
        const QString fault = KeyTextFault(sKey);
        if (!fault.isEmpty()) {
            LogDroppedKey(sKeyTag, fault, sKey);
            return;
        }
        const OptionRowFn optionRow = [](int code) { return int(GetVoteItemIndex(int16_t(code))); };
        // What a sign-in press changes, kept until the sign-in is recorded.
        const bool signIn = gScanType == skSignIn;
        const std::optional<KeyType> keyBefore =
            signIn ? std::optional<KeyType>(gtKey[size_t(i)]) : std::nullopt;
        const bool validCell =
            signIn && gsValidKey.dims() == 2 && i <= gsValidKey.ubound(1) && gsValidKey.ubound(2) >= 1;
        const QString validBefore = validCell ? gsValidKey.at(i, 1) : QString();
        const KeyPress r = ApplyKeyPress(sKeyTag, sKey, optionRow);
        if (r == KeyPress::Ignored)
            return;
        if (r == KeyPress::TooMany) {
            LogTooManyChoices(sKeyTag);
            return;
        }
        const QList<int> skipped = UnlistedCodes(sKey, optionRow);
        if (!skipped.isEmpty())
            LogSkippedCodes(sKeyTag, skipped);
        if (gScanType == skSignIn) {
            if (r != KeyPress::SignedIn)
                return;
            if (!RecordSignIn(i, sKeyTag, sKey.split(QLatin1Char(',')))) {
                // The file refused it: the keypad is as it was before the card,
                // before anything is shown.
                gtKey[size_t(i)] = *keyBefore;
                if (validCell)
                    gsValidKey.at(i, 1) = validBefore;
                // Told without holding the console: the cards after it are
                // taken while the notice stands.
                if (const QString text = std::exchange(cardRefusalText_, QString()); !text.isEmpty())
                    NoticeBox(text, vbExclamation, kHint);
                return;
            }
            lastSignSeat_ = GetSeatNoByKeyTag(sKeyTag);
        }
        redrawPending_ = true;
    } catch (...) {
    }
}

void frmFlowScan::LogDroppedKey(const QString& keyTag, const QString& fault, const QString& keyText)
{
    // Once per keypad and fault in a scan: a keypad sending junk must not fill the log.
    if (droppedLogged_.contains(keyTag + QLatin1Char('\n') + fault))
        return;
    droppedLogged_.insert(keyTag + QLatin1Char('\n') + fault);
    QString shown;
    for (const QChar c : keyText.left(24))
        shown += IsKeyControlChar(c)
                     ? QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'))
                     : QString(c);
    if (keyText.size() > 24)
        shown += QStringLiteral("…");
    ShowErr(QStringLiteral("frmFlowScan_ShowPress"),
            QStringLiteral("键盘%1的按键值%2，已丢弃：\"%3\"（%4个字符）")
                .arg(keyTag, fault, shown)
                .arg(keyText.size()),
            false, true);
}

void frmFlowScan::LogSkippedCodes(const QString& keyTag, const QList<int>& codes)
{
    // Once per keypad in a scan: its keypad presents these names in every answer.
    const QString seen = keyTag + QStringLiteral("\nskipped");
    if (droppedLogged_.contains(seen))
        return;
    droppedLogged_.insert(seen);
    QStringList shown;
    for (int c : codes.mid(0, 10))
        shown << QString::number(c);
    if (codes.size() > 10)
        shown << QStringLiteral("…");
    const QString what =
        gScanType == skBatchVote ? QStringLiteral("本项的子项") : QStringLiteral("本项在选的候选人");
    ShowErr(QStringLiteral("frmFlowScan_ShowPress"),
            QStringLiteral("键盘%1的答案中代码%2不是%3，这些选择已跳过，其余照计")
                .arg(keyTag, shown.join(QStringLiteral("、")), what),
            false, true);
}

void frmFlowScan::LogTooManyChoices(const QString& keyTag)
{
    // Once per keypad in a scan: a keypad that piles its answers up sends such answers again and again.
    const QString seen = keyTag + QStringLiteral("\ntoomany");
    if (droppedLogged_.contains(seen))
        return;
    droppedLogged_.insert(seen);
    ShowErr(QStringLiteral("frmFlowScan_ShowPress"),
            QStringLiteral("键盘%1的答案选中的人数多于本项应选的%2人，这个答案未采用，该键盘仍按原来的选择计")
                .arg(keyTag)
                .arg(ChoiceLimit()),
            false, true);
}

bool frmFlowScan::RecordSignIn(int, const QString& keyTag, const QStringList& fields)
{
    const int16_t seat = GetSeatNoByKeyTag(keyTag);
    if (gtMeetInfo.hy_icvote == 1) {
        const int16_t ic = int16_t(LeadingNumber(fields.value(1)));
        CardSeat put = CardSeat::Refused;
        // In a run of refused card reads one now and then waits, briefly, for
        // the lock: only once the console has been back in its event loop and
        // free for that long since the last read that waited, so that it
        // answers the operator in between. The others are tried at once.
        const uint32_t now = Clock::tickCount();
        const bool inRun = cardRefusing_ && uint32_t(now - cardRefusedTick_) < kCardRunMs;
        const bool mayWait = !inRun || (!cardWaitSpent_ && uint32_t(now - cardWaitEndTick_) >= kCardWaitMs);
        {
            std::optional<SqliteDb::BriefWait> brief;
            if (inRun && gAdoConn && gAdoConn->isOpen())
                brief.emplace(MeetDb(), mayWait ? kCardWaitMs : 0);
            // The file's refusal goes to the log here; the operator is told by
            // the caller, once the keypad is as it was.
            put = SetManSeatByIC(ic, seat, false);
        }
        if (put != CardSeat::Refused) {
            cardRefusing_ = false;
            return true;
        }
        cardRefusing_ = true;
        cardRefusedTick_ = Clock::tickCount();
        if (mayWait) {
            cardWaitEndTick_ = cardRefusedTick_;
            cardWaitSpent_ = true;
            QMetaObject::invokeMethod(this, [this] { cardWaitSpent_ = false; }, Qt::QueuedConnection);
        }
        ShowErr(kSignLocation,
                QStringLiteral("座位%1的IC卡%2签到未能存入会议文件，没有计入").arg(seat).arg(ic), false,
                true);
        // Every refused read shows in the counters; the first of a sign-in also in a notice.
        ++refusedReads_;
        if (!refusedSeats_.contains(seat))
            refusedSeats_ << seat;
        ShowSignWarning();
        if (!cardRefusalShown_) {
            cardRefusalShown_ = true;
            const QString why = MeetFileRefusal();
            cardRefusalText_ =
                (why.isEmpty() ? QString() : why + QStringLiteral("\n\n")) +
                QStringLiteral(
                    "座位%1的IC卡（卡号%2）签到未能存入会议文件，这次刷卡没有计入，签到数据没有改变。"
                    "\n\n排除上面所说的原因后，请该代表重新刷卡。本次签到中再有未能存入的刷卡，"
                    "不再逐一提示：它们的次数和座位显示在签到计数左边，并记入日志。")
                    .arg(seat)
                    .arg(ic);
        }
        return false;
    }
    // By the key tag as text, so keypads known by their SN find their delegate too.
    int man = 0;
    for (int m = 1; m <= giVoteManCount && !man; ++m)
        if (!gtVoteMan[size_t(m)].KeyTag.isEmpty() && gtVoteMan[size_t(m)].KeyTag == keyTag)
            man = m;
    if (!man)
        man = FindVoteMan(0, seat);
    if (man > 0)
        gtVoteMan[size_t(man)].ry_signTime = Now9();
    return true;
}

void frmFlowScan::ShowElector(int16_t iID, int32_t NameID, const QString& sOtherName)
{
    if (!gbKeyScanning)
        return;
    try {
        QString tag = QString::number(iID);
        int i = FindKeyIndex(tag);
        if (i < 1) {
            // A base matching keypads by SN still names the keypad by number here.
            tag = GetKeyTagByKeyNo(iID);
            i = tag.isEmpty() ? 0 : FindKeyIndex(tag);
        }
        if (i < 1 || !CanVote(i) || gsRecvKey.dims() != 2 || i > gsRecvKey.ubound(1))
            return;
        QString& list = gsRecvKey.at(i, 0);
        if (NameID > 0) {
            KeyType& key = gtKey[size_t(i)];
            const QString name = sOtherName.mid(2);
            QStringList names = key.bNewList ? QStringList() : SplitWriteIns(list);
            if (names.contains(name))
                return;
            // A name counts as a choice: it is not taken when the keypad, by the
            // answer it is giving or by the one that counts, would then choose
            // more than the item elects.
            const int limit = gScanType == skListElection ? ChoiceLimit() : 0;
            const QStringList after = names + QStringList{name};
            if (limit > 0 && (ListChoices(i, true, after) > limit ||
                              (key.bPressed && ListChoices(i, false, after) > limit))) {
                LogTooManyChoices(tag);
                return;
            }
            if (key.bNewList) {
                list.clear();
                // The old list no longer counts with the choice the name makes below.
                gsValidKey.at(i, 0).clear();
                key.bNewList = false;
            }
            // A name that is a candidate's chooses that candidate by its code.
            // It stays in the list too, which the count takes as that
            // candidate's vote, so the choice is not lost to a commit that came
            // before it or that names the candidate with 0.
            const int j = CandidateByName(name);
            if (j >= 0 && j <= giVoteItemCount) {
                ShowPress(tag, QStringLiteral("0,") + QString::number(gtVoteItem[size_t(j)].iCode) +
                                   QStringLiteral("=1"));
            }
            names << name;
            list = JoinWriteIns(names);
        } else {
            list.clear();
        }
        gsValidKey.at(i, 0) = list;
        gtKey[size_t(i)].sKeyTime.clear();
        redrawPending_ = true;
    } catch (...) {
    }
}

void frmFlowScan::ManualVote(int iKey)
{
    if (gSysPar.manualkey == 0 || iKey < 1 || iKey > manualKeyCount_)
        return;
    try {
        for (int i = 1; i <= giKeyCount && i < int(gtKey.size()); ++i) {
            if (!gtKey[size_t(i)].bPressed) {
                ShowPress(gtKey[size_t(i)].sKeyTag, QStringLiteral("1,") + QString::number(iKey));
                return;
            }
        }
    } catch (...) {
    }
}

void frmFlowScan::IniManualKeyCount()
{
    if (gSysPar.manualkey == 0)
        return;
    QStringList names;
    const int16_t set = int16_t(LeadingNumber(gtFVYA.ya_flash));
    switch (gtFVYA.ya_style) {
    case 99:
        manualKeyCount_ = 1;
        break;
    case isVote:
        manualKeyCount_ = std::max<int16_t>(GetVoteKeySet(names, set, true), 0);
        break;
    case isEvaluation:
        manualKeyCount_ = std::max<int16_t>(GetEvalKeySet(names, set, true), 0);
        break;
    default:
        manualKeyCount_ = 0;
        break;
    }
}

// ---- the tick ------------------------------------------------------------------

void frmFlowScan::tick()
{
    try {
        bool whole = false;
        if (++tickCount_ >= 4) {
            tickCount_ = 0;
            whole = true;
        }
        blinkTag_ = blinkTag_ == QLatin1String("1") ? QStringLiteral("0") : QStringLiteral("1");
        const bool on = blinkTag_ == QLatin1String("1");
        // The running sign-in is drawn whatever item may have been made current.
        if (IsSignInScan()) {
            Call(gFlowScanDisplay.SignShowScanState, on);
            if (whole && redrawPending_) {
                DrawSign(lastSignSeat_, true);
                redrawPending_ = false;
            }
            return;
        }
        VoteResultType& r = gVoteResult;
        bool lowered = false;
        if (r.lTimeLeft <= 0) {
            if (gtFVYA.ya_time > 0 && gbKeyScanning)
                cmdScan_Click(0);
        } else {
            if (whole) {
                --r.lTimeLeft;
                r.sVoteTime = SecToMinSec(r.lTimeLeft);
                lowered = true;
            }
            if (gbTimeTip)
                ShowCountdownTip(whole);
        }
        Call(gFlowScanDisplay.VoteShowScanState, on);
        if (lowered) {
            Call(gFlowScanDisplay.VoteShowVoteTime, r.sVoteTime);
            if (IsControlMode())
                ShowVoteInfoTxt(4, r.sVoteTime);
        }
        if (whole) {
            if (redrawPending_) {
                DrawSeat(true);
                redrawPending_ = false;
            }
            RequestChairmanScreen(3, false);
        }
    } catch (...) {
        ShowErr(QStringLiteral("frmFlowScan_tmrFlash_Timer"), QString(), true, true);
    }
}

void frmFlowScan::ShowCountdownTip(bool bWholeSecond)
{
    const int32_t left = gVoteResult.lTimeLeft;
    if (left > gSysPar.tiptime)
        return;
    Call(gFlowScanDisplay.VoteShowTimeTip, actionName_ + gSysPar.timetip, blinkTag_ == QLatin1String("1"));
    if (bWholeSecond)
        PlayCue(left > 0 ? SoundAlarm : SoundTimeUp);
}

void frmFlowScan::tmrDelaySend_Timer()
{
    tmrDelaySend_->stop();
    SendVoteResult(1);
}

void frmFlowScan::ShowKeypadResult(int16_t kind, bool bShow)
{
    if (gtMeetInfo.hy_keyshowresult != 1)
        return;
    try {
        WaitSeconds(0.5f);
        frmSDK* host = frmSDK::instance();
        if (!bShow) {
            host->StopScan(true);
            return;
        }
        const MeetInfoType& m = gtMeetInfo;
        if (kind == 99) {
            host->signin()->ShowResult(0, m.hy_manproper - m.iPresentCount, m.hy_manproper, m.iPresentCount);
            return;
        }
        if (kind != isVote)
            return;
        // The counts of the result page: the tallies are stored joined by "/",
        // row 0 the keypads that pressed nothing, then one row per option.
        QStringList t;
        if (!gVoteResult.sKeyCount.isEmpty())
            t = gVoteResult.sKeyCount.split(QLatin1Char('/'));
        const int options = int(t.size()) - 1;
        if (options != 2 && options != 3)
            return;
        auto c = [&t](int i) { return int(LeadingNumber(t.value(i))); };
        const int pass = gtFVYA.ya_state == 2 ? 1 : (gtFlowPar.VotePar.iShowPass == 1 ? 2 : -1);
        // With a no-key option the keypads that pressed nothing are counted in it.
        const int notPressed = gtFVYA.ya_nokey >= 1 ? -1 : c(0);
        host->vote()->ShowResult(0, pass, notPressed, c(1), c(2), options == 3 ? c(3) : -1);
    } catch (...) {
    }
}

} // namespace vt
