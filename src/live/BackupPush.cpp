#include "live/BackupPush.h"

#include "core/Clock.h"
#include "core/MsgBox.h"
#include "core/NoticeBox.h"
#include "core/SysPar.h"
#include "core/mdlFile.h"
#include "core/mdlGeneralSub.h"
#include "core/mdlString.h"
#include "core/mdlSys.h"
#include "data/mdlDb.h"
#include "data/mdlDbPrivate.h"
#include "data/mdlFlowPar.h"
#include "data/mdlSysDB.h"
#include "data/mdlVote.h"
#include "links/BackupMessages.h"
#include "links/ScreenReceivers.h"
#include "links/frmSDK.h"
#include "links/net/SocketClient.h"
#include "live/BackupReceive.h"
#include "live/LiveLinks.h"
#include "shell/BackupLinks.h"
#include "shell/mdlMeetFile.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPalette>
#include <QTimer>

#include <algorithm>

namespace vt
{

namespace
{
QPointer<BackupPush> gPush;
const QString kCopyWhere = QStringLiteral("frmControl_BackupPush");

QColor ButtonText()
{
    return QApplication::palette().color(QPalette::ButtonText);
}

bool HasExtension(const QString& path, const char* ext)
{
    return QFileInfo(path).suffix().compare(QLatin1String(ext), Qt::CaseInsensitive) == 0;
}

QString ConnectedCaption()
{
    return QStringLiteral("双机备份 - 主控机 (备份机已连接) ");
}

bool BackupConnected()
{
    return frmSDK::exists() && frmSDK::instance()->sckBackupClient()->Connected();
}

// On leaving the scope: a standing question about a kept count says anew how
// far it has reached the backup machine.
struct KeptTextsRenewed {
    KeptTextsRenewed() = default;
    ~KeptTextsRenewed() { RenewBoxTexts(); }
    KeptTextsRenewed(const KeptTextsRenewed&) = delete;
    KeptTextsRenewed& operator=(const KeptTextsRenewed&) = delete;
};

// The sign-in times in memory, as they go to the backup machine.
QString SignDataNow()
{
    QStringList times;
    for (int i = 1; i <= giVoteManCount && i < int(gtVoteMan.size()); ++i)
        times << gtVoteMan[size_t(i)].ry_signTime;
    return BuildBackupSignData(times);
}

// What the caption says of a file the backup did not store is said under this
// key until it is stored: a database under its name, whichever copy it was.
QString NotStoredFileKey(const QString& path)
{
    if (path.startsWith(BackupPush::CopyFolder()))
        return QStringLiteral("notstored:copy:") + QFileInfo(path).fileName();
    return QStringLiteral("notstored:file:") + path;
}

// The numbers (ya_no) of the open meeting's items.
QList<int> MeetingItemNumbers()
{
    QList<int> out;
    if (!gAdoConn || !gAdoConn->isOpen())
        return out;
    SqlStatement st = MeetDb().prepare(QStringLiteral("Select ya_no From T_YA"));
    while (st.isValid() && st.next())
        out << int(st.int64(0));
    return out;
}

// The play list as the meeting database holds it, for a console that gives none.
std::vector<std::pair<int16_t, QString>> StoredPlayList()
{
    std::vector<std::pair<int16_t, QString>> out;
    if (!gAdoConn || !gAdoConn->isOpen())
        return out;
    SqlStatement st =
        MeetDb().prepare(QStringLiteral("Select ty_no, ty_path From T_TY Where ty_play<>0 Order By ty_no"));
    while (st.isValid() && st.next())
        out.emplace_back(int16_t(st.int64(0)), st.text(1));
    return out;
}
} // namespace

BackupPush* BackupPush::instance()
{
    if (!gPush) {
        gPush = new BackupPush();
        gPush->retryCopy_ = new QTimer(gPush);
        gPush->retryCopy_->setObjectName(QStringLiteral("tmrRetryBackupCopy"));
        gPush->retryCopy_->setSingleShot(true);
        connect(gPush->retryCopy_, &QTimer::timeout, gPush, &BackupPush::tmrRetryCopy_Timer);
    }
    return gPush;
}

void BackupPush::forgetToldFiles()
{
    untoldFiles_.flush();
    toldFiles_.clear();
}

void BackupPush::DetachConsole()
{
    ignoredNotices_.flush();
    forgetToldFiles();
    // The next console tells the next kept file afresh.
    keptBoxFrom_.clear();
    console = {};
    caption_.clear();
    colour_ = QColor();
    red_.clear();
    retryCopy_->stop();
}

int BackupPush::curShow() const
{
    return console.CurShow ? console.CurShow() : 0;
}

void BackupPush::setCaption(const QString& caption, const QColor& colour)
{
    if (caption == caption_ && colour == colour_)
        return;
    caption_ = caption;
    colour_ = colour;
    if (console.SetGztCaption)
        console.SetGztCaption(caption, colour);
}

void BackupPush::tell(const QString& key, const QString& caption)
{
    std::erase_if(red_, [&](const auto& r) { return r.first == key; });
    // A backup refusing file after file keeps the newest ones.
    if (red_.size() >= kMaxToldFiles)
        red_.erase(red_.begin());
    red_.emplace_back(key, caption);
    showState();
}

void BackupPush::settle(const QString& key)
{
    if (std::erase_if(red_, [&](const auto& r) { return r.first == key; }) > 0)
        showState();
}

void BackupPush::showState()
{
    if (!red_.empty())
        setCaption(red_.back().second, QColor(255, 0, 0));
    else if (gSysPar.BackupEnabled && gSysPar.OperateMode == 0 && BackupConnected())
        setCaption(ConnectedCaption(), ButtonText());
}

void BackupPush::BackupConnectState(bool bClient, int32_t ConnState)
{
    // A question about a kept count says anew where it is.
    const KeptTextsRenewed renewed;
    if (!gSysPar.BackupEnabled) {
        setCaption(QString(), ButtonText());
        return;
    }
    // An event of the other role changes nothing.
    if ((gSysPar.OperateMode == 0 && !bClient) || (gSysPar.OperateMode == 1 && bClient))
        return;
    if (bClient) {
        ignoredNotices_.flush();
        // A new connection gets the whole meeting; a lost one nothing more.
        meetAgain_ = false;
        sysAgain_ = false;
        retryCopy_->stop();
        retryDelay_ = kCopyRetryMs;
        // What the caption said belonged to the link that went, as does what it carried.
        red_.clear();
        sentOnLink_.clear();
        refusedUpTo_.clear();
        // The backup machine's word is given anew on each connection.
        word_.reset();
        dataSent_.clear();
        // What the backup held was said on the link that went: the copy of
        // the new one, which carries the kept counts, says it again.
        keptHeld_.clear();
        keptSent_.clear();
        keptRefused_.clear();
        heldSaid_.clear();
        earlierTold_ = 0;
        // No offer outlives its link: the copies made for it go.
        if (ConnState != 1)
            dropCopies([](const Copy&) { return true; });
    }
    const QString own = gSysPar.OperateMode == 1 ? QStringLiteral("备份机") : QStringLiteral("主控机");
    const QString peer = bClient ? QStringLiteral("备份机") : QStringLiteral("主控机");
    setCaption(QStringLiteral("双机备份 - ") + own + QStringLiteral(" (") + peer +
                   (ConnState == 1 ? QStringLiteral("已连接") : QStringLiteral("未连接")) + QStringLiteral(") "),
               ConnState == 1 ? ButtonText() : QColor(255, 0, 0));
    // Files not stored are told afresh on each connection.
    if (bClient)
        forgetToldFiles();
    if (bClient && ConnState == 1) {
        // A new connection always gets the whole meeting.
        listMode_ = 0;
        StartBackupPush();
    }
}

void BackupPush::BackupUnanswered(const QString& what)
{
    // The backup machine is out of step: never shown as if it were in step.
    tell(QStringLiteral("unanswered"), QStringLiteral("双机备份 - 主控机 (备份机未应答: ") + what + QStringLiteral(") "));
    // Whatever was sent may not have reached it: it goes again ahead of the next copy.
    sentOnLink_.clear();
    // A meeting copy given up on no longer holds back the fresher one.
    sendMeetAgain();
}

void BackupPush::BackupAnsweredLate()
{
    settle(QStringLiteral("unanswered"));
}

void BackupPush::BackupRefused(const QString& why)
{
    red_.clear();
    setCaption(QStringLiteral("双机备份 - 主控机 (") + why + QStringLiteral(") "), QColor(255, 0, 0));
}

void BackupPush::StartBackupPush()
{
    frmSDK::instance()->BackupClientSendSysSet();
}

void BackupPush::SckBackupClient_ReceiveCmd(int32_t CmdMode, int32_t CmdType, int32_t CmdState,
                                            const QString& CmdContent)
{
    // Whatever the backup answered, a question about a kept count says anew where it is.
    const KeptTextsRenewed renewed;
    // What the backup did not store is said until that same push is stored.
    if (CmdMode == CmdModeNetCmd && CmdState == 2)
        settle(QStringLiteral("notstored:msg:%1").arg(CmdType));
    if (CmdMode == CmdModeNetCmd && (CmdState == 2 || CmdState == CmdStateNotStored))
        dataAnswered(CmdType, CmdState == 2, CmdContent);
    if (CmdMode == CmdModeSysSet && CmdType == 0) {
        settle(QStringLiteral("notstored:settings"));
        UploadBackupDB(true);
        return;
    }
    if (CmdMode == CmdModeFile && CmdState == FileStateKept) {
        TellKeptOnBackup(CmdContent);
        return;
    }
    if (CmdMode == CmdModeFile && CmdState == FileStateKeptHolds) {
        NoteKeptHoldings(CmdContent);
        return;
    }
    if (CmdMode == CmdModeFile && CmdState == FileStateKeptEarlier) {
        TellKeptEarlier(CmdContent);
        return;
    }
    if (CmdMode == CmdModeFile && CmdState == FileStateHeldToken) {
        TakeHeldToken(CmdContent);
        return;
    }
    if (CmdState == CmdStateNotStored) {
        TellNotStored(CmdMode, CmdType, CmdContent);
        // Said until a meeting copy made from now on is stored there.
        if (CmdMode == CmdModeNetCmd)
            refusedUpTo_[CmdType] = changeNo_;
        // What it refused goes again ahead of the next meeting copy.
        if (CmdMode == CmdModeNetCmd && CmdType == 1)
            sentOnLink_.remove(0);
        else if (CmdMode == CmdModeNetCmd)
            for (auto it = sentOnLink_.begin(); it != sentOnLink_.end();)
                it = it.key() != 0 ? sentOnLink_.erase(it) : std::next(it);
        // The push goes on past what was not stored, except past a meeting
        // file: what would follow it belongs to a meeting the backup lacks.
        const auto f = ParseFileNotStored(CmdContent);
        // The kept counts a meeting copy carried are not on the backup by it.
        if (const Copy* copy = CmdMode == CmdModeFile && f ? copyAt(f->first) : nullptr)
            for (const auto& [key, content] : copy->kept)
                noteKeptRefused(key, content, f->second);
        if (CmdMode == CmdModeFile && f)
            copyAnswered(f->first);
        if (CmdMode == CmdModeSysSet && CmdType == 0) {
            UploadBackupDB(true);
        } else if (CmdMode == CmdModeFile && f && HasExtension(f->first, "MDB")) {
            gbSendSysDB_ = false;
            UploadBackupDB(false);
        } else if (CmdMode == CmdModeFile && f && HasExtension(f->first, "QMF")) {
            // A fresher copy asked for while the refused one went out still goes.
            sendMeetAgain();
        } else if (CmdMode == CmdModeFile && f && !sentPath_.isEmpty() && f->first == sentPath_ &&
                   !HasExtension(f->first, "QMF") && listMode_ != 1) {
            SendNextFile(sentIndex_ + 1);
        }
        return;
    }
    if (CmdMode != CmdModeFile || (CmdState != FileStateStored && CmdState != FileStateSame))
        return;
    settle(NotStoredFileKey(CmdContent));
    if (HasExtension(CmdContent, "MDB")) {
        copyAnswered(CmdContent);
        gbSendSysDB_ = CmdState == FileStateStored;
        UploadBackupDB(false);
    } else if (HasExtension(CmdContent, "QMF")) {
        // The backup holds this copy and has it open: the meeting it was made
        // of, with the changes it holds. A file this program did not copy, or
        // a copy of a meeting opened before, tells nothing of the meeting open now.
        const Copy* copy = copyAt(CmdContent);
        if (copy && OfThisOpening(copy->of, copy->opened))
            takeWord();
        const quint64 holds = copy ? copy->holds : 0;
        // A kept count is not in the meeting file: it stays to be said ahead of the next copy.
        std::erase_if(changedItems_,
                      [&](const auto& c) { return c.second <= holds && !kept_.contains(c.first); });
        // The backup's file is one made after the counts given up: they are nowhere there any more.
        if (copy && OfThisOpening(copy->of, copy->opened) && givenUpAt_ > 0 && givenUpAt_ <= holds) {
            givenUp_ = {};
            givenUpAt_ = 0;
        }
        if (changedSigns_ <= holds && !kept_.contains(0))
            changedSigns_ = 0;
        // The kept counts it carried are in the backup's file now.
        if (copy)
            for (const auto& [key, content] : copy->kept)
                noteKeptHeld(key, content);
        sayKept();
        for (auto it = refusedUpTo_.begin(); it != refusedUpTo_.end();) {
            if (copy && it->second <= holds) {
                settle(QStringLiteral("notstored:msg:%1").arg(it->first));
                it = refusedUpTo_.erase(it);
            } else {
                ++it;
            }
        }
        copyAnswered(CmdContent);
        // A copy stored before a fresher one was asked for still has its files to follow.
        gbSendMeetDB_ = gbSendMeetDB_ || CmdState == FileStateStored;
        if (sendMeetAgain())
            return;
        SendFileList(listMode_ == 2 ? 2 : 0);
    } else if (!sentPath_.isEmpty() && CmdContent == sentPath_) {
        if (listMode_ != 1)
            SendNextFile(sentIndex_ + 1);
        else if (curShow() == 0)
            BkClientSendNowState(false);
    }
}

namespace
{
// Read, and nothing in it that the other file lacks.
bool HoldsNothing(const KeptHoldings& h)
{
    return !h.unreadable && h.results <= 0 && h.signIns <= 0 && h.answers <= 0;
}
} // namespace

QString BackupPush::KeptNotice(const QString& name, const std::optional<KeptHoldings>& holds, bool earlier)
{
    // Kept although it holds nothing the pushed file lacks (a file put in the
    // place of the one received, a copy of the open one's content kept when
    // the received file could not take its place), or kept unread: said as it
    // is, and no result is claimed.
    const QString kept =
        earlier ? QStringLiteral("备份机早先收到会议文件时，原会议文件已保留为 ") + ShownText(name) +
                      QStringLiteral("（在备份机的 SysRes/MeetFile 文件夹中），当时未能告知本机。")
                : QStringLiteral("备份机上的原会议文件已保留为 ") + ShownText(name) +
                      QStringLiteral("（在备份机的 SysRes/MeetFile 文件夹中）。");
    const QString other = earlier ? QStringLiteral("当时收到的文件") : QStringLiteral("本机推送的文件");
    if (holds && HoldsNothing(*holds))
        return kept + QStringLiteral("\n其中没有") + other + QStringLiteral("没有的结果、签到或记名表决。");
    if (holds && holds->unreadable)
        return kept + QStringLiteral("\n备份机") +
               (holds->why.isEmpty() ? QStringLiteral("无法读取它") : ShownText(holds->why)) +
               QStringLiteral("，无从得知其中有没有") + other +
               QStringLiteral("没有的结果、签到或记名表决。请在备份机上打开它查看。");
    QString text = earlier ? QStringLiteral("备份机早先收到会议文件时，原会议文件有收到的文件没有的结果，已保留为 ") +
                                 ShownText(name) +
                                 QStringLiteral("（在备份机的 SysRes/MeetFile 文件夹中），当时未能告知本机。")
                           : QStringLiteral("备份机上的会议文件有本机没有的结果，已保留为 ") + ShownText(name) +
                                 QStringLiteral("（在备份机的 SysRes/MeetFile 文件夹中）。");
    if (!holds)
        return text;
    QStringList parts;
    if (holds->results > 0) {
        QStringList nos;
        for (const int no : holds->resultItems)
            nos << QString::number(no);
        parts << (nos.isEmpty()
                      ? QStringLiteral("%1 项议程的结果").arg(holds->results)
                      : QStringLiteral("议程 ") + nos.join(QStringLiteral("、")) +
                            (nos.size() < holds->results ? QStringLiteral(" 等 %1 项").arg(holds->results)
                                                         : QString()) +
                            QStringLiteral("的结果"));
    }
    if (holds->signIns > 0)
        parts << QStringLiteral("%1 个签到").arg(holds->signIns);
    if (holds->answers > 0)
        parts << QStringLiteral("%1 条记名表决").arg(holds->answers);
    if (parts.isEmpty())
        return text;
    return text + (earlier ? QStringLiteral("\n其中有当时收到的文件没有的：")
                           : QStringLiteral("\n其中有本机推送的文件没有的：")) +
           parts.join(QStringLiteral("、")) + QStringLiteral("。请在备份机上打开它查看。");
}

void BackupPush::ignoreNotice()
{
    ignoredNotices_.note(QStringLiteral(
        "已忽略备份机的保留文件通知：不是对本机刚推送的会议文件的应答，或文件名不是备份机保留文件的格式"));
}

void BackupPush::NoteKeptHoldings(const QString& text)
{
    const auto offer = frmSDK::instance()->backupMeetingOffer();
    const auto holds = ParseKeptHoldings(text);
    if (!offer || !holds || offer->seq == holdingsSeq_) {
        ignoreNotice();
        return;
    }
    holdingsSeq_ = offer->seq;
    holdings_ = holds;
}

void BackupPush::TellKeptOnBackup(const QString& name)
{
    const auto offer = frmSDK::instance()->backupMeetingOffer();
    if (!offer || offer->seq == keptTakenSeq_ ||
        !IsKeptMeetingName(name, QFileInfo(offer->path).fileName())) {
        ignoreNotice();
        return;
    }
    keptTakenSeq_ = offer->seq;
    std::optional<KeptHoldings> holds;
    if (holdingsSeq_ == offer->seq && holdings_) {
        holds = FitKeptHoldings(*holdings_, MeetingItemNumbers(), giVoteManCount);
        // Counts this meeting cannot hold are not stated: that is no word that it holds nothing.
        if (HoldsNothing(*holds) && !HoldsNothing(*holdings_))
            holds.reset();
    }
    tellKept(name, KeptNotice(name, holds));
}

void BackupPush::TellKeptEarlier(const QString& content)
{
    const auto kept = ParseKeptEarlier(content);
    if (!kept || ++earlierTold_ > kMaxEarlierTold) {
        ignoreNotice();
        return;
    }
    // What it holds is as the backup machine found it then, against the file
    // it received then: this meeting's items need not be those.
    tellKept(kept->first, KeptNotice(kept->first, kept->second, true));
}

void BackupPush::TakeHeldToken(const QString& token)
{
    if (!IsCopyToken(token))
        return;
    const auto it = std::find_if(tokens_.begin(), tokens_.end(), [&](const Given& g) { return g.token == token; });
    if (it == tokens_.end() || !OfThisOpening(it->of, it->opened))
        return;
    frmSDK::instance()->BackupClientSendNotice(FileStateTokenKnown, token);
    takeWord();
    sayKept();
}

void BackupPush::tellKept(const QString& name, const QString& text)
{
    ShowErr(QStringLiteral("frmControl_BackupPush"),
            QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')), false, true);
    // Told (the log has it): the backup machine need not tell of it again.
    frmSDK::instance()->BackupClientSendNotice(FileStateKeptTold, name);
    // One box at a time, and from one backup machine one in a while: a backup
    // that keeps a file at every connection has the others in the log only.
    const uint32_t now = Clock::tickCount();
    if (keptBoxOpen_ ||
        (keptBoxFrom_ == gSysPar.BackupIP && now - keptBoxAt_ < uint32_t(kKeptBoxIntervalMs)))
        return;
    keptBoxOpen_ = true;
    keptBoxFrom_ = gSysPar.BackupIP;
    keptBoxAt_ = now;
    // Shown once the socket event has returned, and modeless: the push goes on
    // behind it and the console can still start and stop a vote.
    QPointer<BackupPush> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, text] {
            NoticeBox(text, vbExclamation, KeptNoticeTitle(), [self] {
                if (self)
                    self->keptBoxOpen_ = false;
            });
        },
        Qt::QueuedConnection);
}

void BackupPush::SendFileList(int mode)
{
    if (InitSendFile(mode))
        SendNextFile(1);
    else
        BkClientSendNowState(true);
}

QString BackupPush::CopyFolder()
{
    return gSysPath.Temp + QStringLiteral("backup-push/");
}

BackupPush::MeetingKey BackupPush::KeyOf(const QString& file)
{
    return MeetingKey{FilePlace(file)};
}

QString BackupPush::newCopyPlace(const QString& source, bool bSys, QString* folder)
{
    // With none of ours outstanding, the copies an earlier run or link left
    // behind can no longer be asked for.
    // A folder that holds an open database (a meeting opened from here, as
    // earlier versions allowed) or the meeting Vote.ini names stays, and no
    // copy is made into it.
    if (copies_.empty()) {
        for (const QString& kind : {QStringLiteral("sys"), QStringLiteral("meeting")}) {
            const QDir dir(CopyFolder() + kind);
            for (const QString& sub : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
                if (!sub.isEmpty() &&
                    std::all_of(sub.begin(), sub.end(), [](QChar ch) { return ch.isDigit(); }) &&
                    !KeptFromRemoval(dir.filePath(sub), kCopyWhere))
                    QDir(dir.filePath(sub)).removeRecursively();
        }
    }
    do {
        *folder = CopyFolder() + (bSys ? QStringLiteral("sys/") : QStringLiteral("meeting/")) +
                  QString::number(++copySeq_) + QLatin1Char('/');
    } while (KeptFromRemoval(*folder, kCopyWhere));
    QDir(*folder).removeRecursively();
    QDir().mkpath(*folder);
    return *folder + QFileInfo(source).fileName();
}

const BackupPush::Copy* BackupPush::copyAt(const QString& path) const
{
    const auto it = std::find_if(copies_.begin(), copies_.end(), [&](const Copy& c) { return c.path == path; });
    return it == copies_.end() ? nullptr : &*it;
}

bool BackupPush::copyAwaited(bool bSys) const
{
    const QString& last = lastCopy_[bSys ? 1 : 0];
    return !last.isEmpty() && frmSDK::instance()->backupFileAwaited(last);
}

void BackupPush::dropCopies(const std::function<bool(const Copy&)>& which)
{
    for (auto it = copies_.begin(); it != copies_.end();) {
        if (which(*it)) {
            const QString folder = QFileInfo(it->path).absolutePath();
            if (!KeptFromRemoval(folder, kCopyWhere))
                QDir(folder).removeRecursively();
            it = copies_.erase(it);
        } else {
            ++it;
        }
    }
}

void BackupPush::copyAnswered(const QString& path)
{
    const Copy* answered = copyAt(path);
    if (!answered)
        return;
    QSet<QString> older;
    for (const Copy& o : copies_) {
        if (&o == answered)
            break;
        if (o.sys == answered->sys)
            older.insert(o.path);
    }
    dropCopies([&](const Copy& c) { return older.contains(c.path); });
}

bool BackupPush::beforeMeetingStep() const
{
    return frmSDK::instance()->backupSettingsAwaited() || copyAwaited(true);
}

void BackupPush::UploadBackupDB(bool bSys)
{
    // Never two copies of a kind offered at once: a meeting copy asked for
    // meanwhile follows this one's answer.
    if (copyAwaited(bSys)) {
        if (!bSys)
            meetAgain_ = true;
        return;
    }
    QString source, error, folder, copy;
    bool ok = false;
    std::map<int32_t, QString> carried;
    if (bSys) {
        gbSendSysDB_ = false;
        source = gSysPath.SysDB;
        bool opened = gAdoConnSys && gAdoConnSys->isOpen();
        if (!opened) {
            // Every connection of the backup pushes again: a refusal of the
            // system database is said once while the file stays as it is.
            SysDbStartUpReads repeated;
            opened = OpenADOConnSys();
        }
        if (!opened) {
            // Its box said why; the meeting file goes all the same.
            ShowErr(QStringLiteral("frmControl_BackupPush"),
                    QStringLiteral("系统数据库无法打开，未发送给备份机"), false, true);
            UploadBackupDB(false);
            return;
        }
        copy = newCopyPlace(source, true, &folder);
        ok = gAdoConnSys->backupTo(copy);
        error = gAdoConnSys->error();
    } else {
        gbSendMeetDB_ = false;
        source = sPath;
        if (gAdoConn && gAdoConn->isOpen()) {
            // A consistent copy while the live connection stays open.
            copy = newCopyPlace(source, false, &folder);
            ok = gAdoConn->backupTo(copy);
            error = gAdoConn->error();
            QString keptWhy;
            for (const auto& [key, state] : kept_)
                carried[key] = stateToSay(key);
            if (ok && !writeKeptInto(copy, &keptWhy)) {
                carried.clear();
                // The copy goes as the file holds it, made again, for a write
                // stopped midway may have left part of itself in it: the kept
                // count follows as a message once the backup has given its word.
                ShowErr(QStringLiteral("frmControl_BackupPush"), keptWhy, false, true);
                for (const char* end : {"", "-wal", "-shm", "-journal"})
                    QFile::remove(copy + QLatin1String(end));
                ok = gAdoConn->backupTo(copy);
                error = gAdoConn->error();
            }
        } else {
            error = QStringLiteral("没有打开的会议文件");
        }
    }
    if (!ok) {
        if (!folder.isEmpty() && !KeptFromRemoval(folder, kCopyWhere))
            QDir(folder).removeRecursively();
        copyFailed(bSys, source, folder, error);
        // The meeting matters most: it goes without the system database.
        if (bSys)
            UploadBackupDB(false);
        return;
    }
    if (copyFailing_[bSys ? 1 : 0]) {
        copyFailing_[bSys ? 1 : 0] = false;
        ShowErr(QStringLiteral("frmControl_BackupPush"),
                bSys ? QStringLiteral("系统数据库已复制，发送给备份机") : QStringLiteral("会议文件已复制，发送给备份机"),
                false, true);
    }
    settle(bSys ? QStringLiteral("copy:sys") : QStringLiteral("copy:meet"));
    Copy made{copy, bSys, bSys ? MeetingKey() : KeyOf(source), 0, MeetingsOpened(), std::move(carried)};
    if (bSys) {
        sysAgain_ = false;
    } else {
        // This copy holds every change asked for so far.
        meetAgain_ = false;
        sendChangesBeforeCopy();
        made.holds = changeNo_;
    }
    if (!sysAgain_ && !meetAgain_) {
        retryCopy_->stop();
        retryDelay_ = kCopyRetryMs;
    }
    lastCopy_[bSys ? 1 : 0] = copy;
    copies_.push_back(made);
    // A backup that answers nothing leaves copies behind: the oldest go.
    while (std::count_if(copies_.begin(), copies_.end(), [&](const Copy& c) { return c.sys == bSys; }) >
           qsizetype(kMaxCopiesKept)) {
        const QString oldest =
            std::find_if(copies_.begin(), copies_.end(), [&](const Copy& c) { return c.sys == bSys; })->path;
        dropCopies([&](const Copy& c) { return c.path == oldest; });
    }
    if (!bSys) {
        // The copy's own token goes just ahead of its offer: a backup machine
        // that has this copy open says so by it at the next connection.
        std::erase_if(tokens_, [](const Given& g) { return !OfThisOpening(g.of, g.opened); });
        if (tokens_.size() >= kMaxTokens)
            tokens_.erase(tokens_.begin());
        tokens_.push_back({NewCopyToken(), made.of, made.opened});
        // Which counts the copy carries that the file lacks, and which were given up.
        tellCounts(true);
        frmSDK::instance()->BackupClientSendNotice(FileStateCopyToken, BuildCopyToken(tokens_.back().token, copy));
    }
    frmSDK::instance()->BackupClientSendFile(copy, BackupFileParamText(bSys ? FileKindSysDb : FileKindMeetDb));
    if (!bSys && BackupConnected())
        for (const auto& [key, content] : copies_.back().kept)
            noteKeptSent(key, content);
}

void BackupPush::copyFailed(bool bSys, const QString& source, const QString& folder, const QString& error)
{
    // Still owed: made again at the next quiet moment, or by the next answer.
    (bSys ? sysAgain_ : meetAgain_) = true;
    // Which file, and where it was to go.
    const QString where = folder.isEmpty()
                              ? QString()
                              : QStringLiteral("（从 %1 复制到文件夹 %2）")
                                    .arg(QDir::toNativeSeparators(source), QDir::toNativeSeparators(folder));
    const QString text = (bSys ? QStringLiteral("复制系统数据库文件失败！") : QStringLiteral("复制数据库文件失败！")) +
                         error + where;
    // Told once while it keeps failing; never a box that holds the console.
    if (!copyFailing_[bSys ? 1 : 0]) {
        copyFailing_[bSys ? 1 : 0] = true;
        ShowErr(QStringLiteral("frmControl_BackupPush"), text + QStringLiteral("（稍后自动重试）"), false, true);
        NoticeBox(text + QStringLiteral("\n稍后会自动重试。"), vbExclamation, QString());
    }
    // A link that is down gets fresh copies when it comes back.
    if (!BackupConnected())
        return;
    tell(bSys ? QStringLiteral("copy:sys") : QStringLiteral("copy:meet"),
         bSys ? QStringLiteral("双机备份 - 主控机 (复制系统数据库失败，将重试) ")
              : QStringLiteral("双机备份 - 主控机 (复制会议文件失败，将重试) "));
    // Each copy holds the console while it is made: one that keeps failing is tried less often.
    if (!retryCopy_->isActive()) {
        retryCopy_->start(retryDelay_);
        retryDelay_ = std::min(retryDelay_ * 2, kMaxCopyRetryMs);
    }
}

void BackupPush::tmrRetryCopy_Timer()
{
    // It comes unasked, whatever the operator is doing: nothing it meets opens a box that holds the console.
    NoModalBoxes held;
    retryCopy_->stop();
    if ((!sysAgain_ && !meetAgain_) || !gbControlOpen || !IsMainMachine() || !BackupConnected())
        return;
    frmSDK* h = frmSDK::instance();
    // What goes out now makes the copy once it is answered; until then this waits.
    if (h->backupSettingsAwaited() || copyAwaited(true) || copyAwaited(false)) {
        retryCopy_->start(kCopyRetryMs);
        return;
    }
    // The system database's answer brings a fresh meeting copy after it.
    if (sysAgain_)
        UploadBackupDB(true);
    else
        sendMeetAgain();
}

bool BackupPush::InitSendFile(int mode)
{
    listMode_ = mode;
    gsSendFileList_ = QStringList{QString()};
    auto addFile = [this](const QString& full, int kind, const QString& id) {
        if (!full.isEmpty() && QFileInfo(full).isFile())
            gsSendFileList_ << full + QLatin1Char('*') + BackupFileParamText(kind, id);
    };
    auto add = [&addFile](const QString& folder, const QString& name, int kind, const QString& id) {
        addFile(GetShowFilePath(folder, name, true), kind, id);
    };
    try {
        if (mode == 0 || mode == 1)
            add(gSysPath.SysPic, gSysPar.screen2pic, FileKindBackPic,
                mode == 1 ? QStringLiteral("1") : QStringLiteral("0"));
        if (mode == 0 && gbSendSysDB_) {
            for (size_t i = 1; i < gtAllMB.size(); ++i) {
                QStringList f;
                if (SplitEsc(f, gtAllMB[i].mb_showpar, QLatin1Char('|')) >= 9)
                    add(gSysPath.VotePic, f[9], FileKindTemplatePic, QString::number(gtAllMB[i].mb_id));
            }
        }
        if ((mode == 0 || mode == 2) && gbSendMeetDB_) {
            for (int i = 1; i <= giVoteManCount && i < int(gtVoteMan.size()); ++i)
                // Read where the screens show it from, its sub-folder kept.
                addFile(PhotoFilePath(gtVoteMan[size_t(i)].ry_photo), FileKindPhoto,
                        QString::number(gtVoteMan[size_t(i)].ry_id));
            const auto list = console.PlayList ? console.PlayList() : StoredPlayList();
            for (const auto& [no, path] : list) {
                const QStringList parts = path.split(QLatin1Char(','));
                add(gSysPath.ShowFile, parts.size() >= 3 ? parts[2] : path, FileKindShowFile, QString::number(no));
            }
        }
    } catch (const std::exception& e) {
        ShowErr(QStringLiteral("InitSendFile"), QString::fromLocal8Bit(e.what()), true, true);
        return false;
    }
    return gsSendFileList_.size() > 1;
}

void BackupPush::SendNextFile(int index)
{
    if (index <= 0 || index >= gsSendFileList_.size()) {
        BkClientSendNowState(true);
        return;
    }
    const QString entry = gsSendFileList_[index];
    const qsizetype star = entry.indexOf(QLatin1Char('*'));
    sentIndex_ = index;
    sentPath_ = entry.left(star);
    frmSDK::instance()->BackupClientSendFile(sentPath_, entry.mid(star + 1));
}

QString BackupPush::NowStateValue(int show) const
{
    switch (show) {
    case 0:
        return gSysPar.screen2pic;
    case 1:
        return gbKeyScanning ? QStringLiteral("1") : QStringLiteral("0");
    case 2:
        return QString::number(gCurFlowIdx);
    case 3:
        return QString::number(console.CurTVNo ? console.CurTVNo() : 0);
    default:
        return QString();
    }
}

void BackupPush::BkClientSendNowState(bool bInit)
{
    if (!bInit || (console.Switching && console.Switching()))
        return;
    const int show = curShow();
    frmSDK::instance()->BackupClientSendNetCmd(show, 0, NowStateValue(show));
}

bool BackupPush::sendVoteData(int16_t YaNo)
{
    // The type follows the content, whatever the display mode: the backup
    // machine applies sign-in times only as type 1 and a result only as type 2.
    if (YaNo <= 0) {
        noteChange(0);
        return sendState(0, 1, SignDataNow());
    }
    if (gtFVYA.ya_id > 0)
        noteChange(gtFVYA.ya_id);
    // A kept count is what the backup holds of the item, not what its start left here.
    const auto kept = kept_.find(gtFVYA.ya_id);
    return sendState(gtFVYA.ya_id > 0 ? gtFVYA.ya_id : -1, 2,
                     kept != kept_.end()
                         ? kept->second
                         : BuildBackupVoteData(QString::number(gtFVYA.ya_id), QString::number(gtFVYA.ya_state),
                                               gtFVYA.ya_result, gtFVYA.ya_date));
}

void BackupPush::SendBKVoteData(int16_t YaNo)
{
    if (!sendVoteData(YaNo))
        carryInCopy();
}

void BackupPush::SendCleared(int16_t YaNo)
{
    if (!IsMainMachine())
        return;
    // Started again on purpose: nothing kept of it is to be held any more.
    kept_.erase(YaNo <= 0 ? 0 : gtFVYA.ya_id);
    forgetKeptReach(YaNo <= 0 ? 0 : gtFVYA.ya_id);
    SendBKVoteData(YaNo);
}

void BackupPush::SendKept(int32_t key, const QString& state)
{
    if (!IsMainMachine() || key < 0)
        return;
    forgetOtherMeetingsChanges();
    kept_[key] = key > 0 ? state : QString();
    forgetKeptReach(key);
    noteKeptTimes();
    noteChange(key);
    tellCounts(false);
    // No copy follows: the meeting file lacks it. Waiting for the backup's
    // word, it goes once that comes.
    sendState(key, key > 0 ? 2 : 1, stateToSay(key));
}

void BackupPush::ForgetKept(int32_t key)
{
    forgetOtherMeetingsChanges();
    forgetKeptReach(key);
    const auto it = kept_.find(key);
    if (it == kept_.end())
        return;
    // Stored, the file holds the count as it went; given up, it holds what it held before.
    bool gaveUp = false;
    if (key > 0) {
        TextArray a;
        if (it->second != itemStateNow(key) && ArySplit(it->second, a) == 0 && a.dims() == 1 && a.ubound(1) == 3) {
            givenUp_.results[key] = {a.at(1).toInt(), a.at(2), a.at(3)};
            gaveUp = true;
        }
    } else {
        // The times as they were said (memory may hold the file's again by now).
        std::map<qint64, QString> now;
        for (int i = 1; i <= giVoteManCount && i < int(gtVoteMan.size()); ++i)
            now[gtVoteMan[size_t(i)].ry_id] = gtVoteMan[size_t(i)].ry_signTime;
        for (const auto& [ry, time] : keptTimes_) {
            const auto there = now.find(ry);
            if (there == now.end() || there->second != time) {
                givenUp_.signIns[ry] = time;
                gaveUp = true;
            }
        }
        keptTimes_.clear();
    }
    kept_.erase(it);
    if (gaveUp)
        givenUpAt_ = ++changeNo_;
    tellCounts(false);
}

KeptReach BackupPush::ReachOfKept(int32_t key) const
{
    if (!IsMainMachine())
        return KeptReach::NoBackup;
    // Each as it is kept now: what was said of it before is another count.
    const QString now = stateToSay(key);
    const auto said = [&](const std::map<int32_t, QString>& m) {
        const auto it = m.find(key);
        return it != m.end() && it->second == now;
    };
    if (said(keptHeld_))
        return KeptReach::Held;
    // The operator console runs the link: it goes once the backup is there.
    if (!BackupConnected())
        return gbControlOpen || (frmSDK::exists() && frmSDK::instance()->backupReconnectPending())
                   ? KeptReach::Later
                   : KeptReach::NotLinked;
    if (const auto refused = keptRefused_.find(key);
        refused != keptRefused_.end() && refused->second.content == now)
        return KeptReach::Refused;
    return said(keptSent_) ? KeptReach::Sent : KeptReach::Unsent;
}

QString BackupPush::WhyKeptRefused(int32_t key) const
{
    const auto it = keptRefused_.find(key);
    return it != keptRefused_.end() ? it->second.why : QString();
}

void BackupPush::noteKeptHeld(int32_t key, const QString& content)
{
    if (kept_.contains(key) && stateToSay(key) == content) {
        keptHeld_[key] = content;
        keptRefused_.erase(key);
    }
}

void BackupPush::noteKeptSent(int32_t key, const QString& content)
{
    if (!kept_.contains(key) || stateToSay(key) != content)
        return;
    keptSent_[key] = content;
    // Gone again: what the backup says of it now is its answer.
    keptRefused_.erase(key);
}

void BackupPush::noteKeptRefused(int32_t key, const QString& content, const QString& why)
{
    if (!kept_.contains(key) || stateToSay(key) != content)
        return;
    keptRefused_[key] = {content, ShownText(why).left(200)};
}

void BackupPush::forgetKeptReach(int32_t key)
{
    keptHeld_.erase(key);
    keptSent_.erase(key);
    keptRefused_.erase(key);
}

void BackupPush::dataAnswered(int32_t type, bool stored, const QString& why)
{
    // Answers come in the order the pushes went; one that nothing here awaits changes nothing.
    const auto it =
        std::find_if(dataSent_.begin(), dataSent_.end(), [&](const DataSent& d) { return d.type == type; });
    if (it == dataSent_.end())
        return;
    const DataSent d = *it;
    dataSent_.erase(it);
    if (stored)
        noteKeptHeld(d.key, d.content);
    else
        noteKeptRefused(d.key, d.content, why);
}

CountStates BackupPush::keptCounts() const
{
    CountStates out;
    for (const auto& [key, state] : kept_) {
        if (key <= 0) {
            // The times the file does not hold as memory does.
            std::optional<SqlStatement> ry;
            if (gAdoConn && gAdoConn->isOpen())
                ry = MeetDb().prepare(QStringLiteral("Select ry_signtime From T_RY Where ry_id=?"));
            for (int i = 1; i <= giVoteManCount && i < int(gtVoteMan.size()); ++i) {
                const VoteManType& man = gtVoteMan[size_t(i)];
                const bool stored = ry && ry->isValid() && ry->reset() && ry->bindInt(1, man.ry_id) && ry->next() &&
                                    ry->text(0) == man.ry_signTime;
                if (!stored)
                    out.signIns[man.ry_id] = man.ry_signTime;
            }
            continue;
        }
        TextArray a;
        if (ArySplit(state, a) == 0 && a.dims() == 1 && a.ubound(1) == 3)
            out.results[key] = {a.at(1).toInt(), a.at(2), a.at(3)};
    }
    return out;
}

void BackupPush::noteKeptTimes()
{
    if (!kept_.contains(0))
        return;
    for (int i = 1; i <= giVoteManCount && i < int(gtVoteMan.size()); ++i)
        keptTimes_[gtVoteMan[size_t(i)].ry_id] = gtVoteMan[size_t(i)].ry_signTime;
}

void BackupPush::tellCounts(bool givenUpToo)
{
    if (!IsMainMachine() || !BackupConnected())
        return;
    noteKeptTimes();
    frmSDK::instance()->BackupClientSendNotice(FileStateKeptCounts, BuildCountStates(keptCounts()));
    if (givenUpToo && !givenUp_.empty())
        frmSDK::instance()->BackupClientSendNotice(FileStateGivenUp, BuildCountStates(givenUp_));
}

bool BackupPush::writeKeptInto(const QString& copy, QString* why)
{
    forgetOtherMeetingsChanges();
    FromMain said;
    for (const auto& [key, state] : kept_) {
        if (key <= 0) {
            for (int i = 1; i <= giVoteManCount && i < int(gtVoteMan.size()); ++i)
                said.signIns[gtVoteMan[size_t(i)].ry_id] = gtVoteMan[size_t(i)].ry_signTime;
            continue;
        }
        TextArray a;
        if (ArySplit(state, a) == 0 && a.dims() == 1 && a.ubound(1) == 3)
            said.results[key] = ItemResult{a.at(1).toInt(), a.at(2), a.at(3)};
    }
    if (said.results.empty() && said.signIns.empty())
        return true;
    noteKeptTimes();
    QStringList items;
    bool signIns = false;
    if (WriteFromMain(copy, said, &items, &signIns, why))
        return true;
    *why = QStringLiteral("未能在副本中写入未存入会议文件的结果或签到：") + *why;
    return false;
}

QString BackupPush::stateToSay(int32_t key) const
{
    if (key <= 0)
        return SignDataNow();
    const auto kept = kept_.find(key);
    return kept != kept_.end() ? kept->second : itemStateNow(key);
}

void BackupPush::sayKept()
{
    if (!backupHasThisMeeting())
        return;
    for (const auto& [key, state] : kept_) {
        const QString now = stateToSay(key);
        if (sentOnLink_.value(key) != now)
            sendState(key, key > 0 ? 2 : 1, now);
    }
}

QString BackupPush::itemStateNow(int32_t yaId) const
{
    if (gAdoConn && gAdoConn->isOpen()) {
        SqlStatement st =
            MeetDb().prepare(QStringLiteral("Select ya_state, ya_result, ya_date From T_YA Where ya_id=?"));
        if (st.isValid() && st.bind(1, yaId) && st.next())
            return BuildBackupVoteData(QString::number(yaId), QString::number(st.int64(0)), st.text(1),
                                       st.text(2));
    }
    // Gone from the meeting: the backup drops the result it may hold of it.
    return BuildBackupVoteData(QString::number(yaId), QStringLiteral("0"), QString(), QString());
}

void BackupPush::SendItemState(int32_t yaId, bool thenFile)
{
    if (!IsMainMachine() || yaId <= 0)
        return;
    // The file's state is the item's now, whatever was kept of it.
    kept_.erase(yaId);
    forgetKeptReach(yaId);
    noteChange(yaId);
    const bool sent = sendState(yaId, 2, itemStateNow(yaId));
    if (thenFile && BackupConnected())
        UpdateBackupMeetDB();
    else if (!sent)
        carryInCopy();
}

void BackupPush::carryInCopy()
{
    if (!IsMainMachine() || !BackupConnected())
        return;
    // The copy going out, or the one a whole push is about to make, was made
    // before: a fresh one follows it.
    if (copyAwaited(false) || beforeMeetingStep()) {
        meetAgain_ = true;
        return;
    }
    listMode_ = 2;
    UploadBackupDB(false);
}

void BackupPush::forgetOtherMeetingsChanges()
{
    // Changes belong to the meeting they were made in.
    const MeetingKey now = KeyOf(sPath);
    if (!(changesOf_ == now)) {
        changedItems_.clear();
        changedSigns_ = 0;
        kept_.clear();
        keptHeld_.clear();
        keptSent_.clear();
        keptRefused_.clear();
        keptTimes_.clear();
        givenUp_ = {};
        givenUpAt_ = 0;
        changesOf_ = now;
    }
}

void BackupPush::noteChange(int32_t yaId)
{
    forgetOtherMeetingsChanges();
    ++changeNo_;
    if (yaId > 0)
        changedItems_[yaId] = changeNo_;
    else
        changedSigns_ = changeNo_;
}

bool BackupPush::OfThisOpening(const MeetingKey& of, quint64 opened)
{
    return opened == MeetingsOpened() && !sPath.isEmpty() && of == KeyOf(sPath);
}

void BackupPush::takeWord()
{
    word_ = Word{KeyOf(sPath), MeetingsOpened()};
    heldSaid_.clear();
}

bool BackupPush::backupHasThisMeeting() const
{
    return word_ && OfThisOpening(word_->of, word_->opened);
}

namespace
{
// "签到数据" or "议程3-名称的投票数据", for the log.
QString StateName(int32_t key)
{
    if (key <= 0)
        return QStringLiteral("签到数据");
    if (gAdoConn && gAdoConn->isOpen()) {
        SqlStatement st = MeetDb().prepare(QStringLiteral("Select ya_no, ya_name From T_YA Where ya_id=?"));
        if (st.isValid() && st.bind(1, key) && st.next())
            return QStringLiteral("议程%1-%2的投票数据").arg(st.int64(0)).arg(ShownText(st.text(1)).left(40));
    }
    return QStringLiteral("已删除议程 (ya_id %1) 的投票数据").arg(key);
}
} // namespace

void BackupPush::logHeld(const QList<int32_t>& keys)
{
    // Each waiting state is said once a connection.
    QList<int32_t> fresh;
    for (const int32_t key : keys)
        if (!std::exchange(heldSaid_[key], true))
            fresh << key;
    // What the file holds goes with its copy; a kept count is in no copy, and
    // goes once the backup has said that it holds this meeting.
    for (const bool kept : {false, true}) {
        constexpr qsizetype kNamed = 5;
        QStringList names;
        qsizetype count = 0;
        for (const int32_t key : fresh) {
            if (kept_.contains(key) != kept)
                continue;
            if (++count <= kNamed)
                names << StateName(key);
        }
        if (count == 0)
            continue;
        const QString more = count > kNamed ? QStringLiteral("等 %1 项").arg(count) : QString();
        ShowErr(QStringLiteral("frmControl_BackupPush"),
                (kept ? QStringLiteral("备份机尚未确认存有本会议 %1：未能存入会议文件、保留在本机的%2暂不发送，"
                                       "备份机确认后即发送")
                      : QStringLiteral("备份机尚未确认存有本会议 %1：%2暂不发送，由随后推送的会议文件带去"))
                    .arg(ShownText(QFileInfo(sPath).fileName()), names.join(QStringLiteral("、")) + more),
                false, true);
    }
}

bool BackupPush::sendState(int32_t key, int32_t type, const QString& content)
{
    // A link that is down gets the whole meeting when it comes back.
    if (!BackupConnected())
        return false;
    // The backup applies a state to the meeting it has open, whose items and
    // delegates carry the same numbers as another one's: until it is known to
    // hold this very meeting, the copy of this one that follows brings the state.
    if (!backupHasThisMeeting()) {
        logHeld({key});
        return false;
    }
    const int16_t r = frmSDK::instance()->BackupClientSendNetCmd(type, 2, content);
    if (r != SocketClient::NotConnected && key >= 0)
        sentOnLink_[key] = content;
    // The link takes one answer for a push and the one of its type still
    // awaited before it, and it is the earlier one's: what this one carried
    // is then not known to be stored.
    if (r == SocketClient::Ok &&
        std::none_of(dataSent_.begin(), dataSent_.end(), [&](const DataSent& d) { return d.type == type; }))
        dataSent_.push_back({type, key, content});
    if (r == SocketClient::Ok)
        noteKeptSent(key, content);
    return r == SocketClient::Ok;
}

void BackupPush::sendChangesBeforeCopy()
{
    const bool timesAhead = std::exchange(timesAhead_, false);
    forgetOtherMeetingsChanges();
    // Only into the meeting the backup machine has open: another one's items
    // have the same numbers, and what it lacks of this one the copy brings.
    if (!backupHasThisMeeting()) {
        QList<int32_t> waiting;
        if (changedSigns_ > 0)
            waiting << 0;
        for (const auto& [id, no] : changedItems_)
            waiting << id;
        if (!waiting.isEmpty())
            logHeld(waiting);
        return;
    }
    const QString times = SignDataNow();
    if ((timesAhead || changedSigns_ > 0) && sentOnLink_.value(0) != times) {
        noteChange(0);
        sendState(0, 1, times);
    }
    // As the copy holds it, whatever memory holds; an item deleted here goes
    // as cleared, so that the backup holds no result of it either. An item
    // this connection carried is there, or was refused and is carried again here.
    for (const auto& [id, no] : changedItems_)
        if (!sentOnLink_.contains(id))
            sendState(id, 2, stateToSay(id));
}

bool BackupPush::sendMeetAgain()
{
    // Not beside a copy still awaited, nor ahead of the one a whole push is about to make.
    if (!meetAgain_ || copyAwaited(false) || beforeMeetingStep())
        return false;
    meetAgain_ = false;
    // A whole push stays whole; the files of the copy answered go with the fresh one's.
    if (listMode_ != 0)
        listMode_ = 2;
    const bool stored = gbSendMeetDB_;
    // The sign-in times go ahead of the fresh copy, once it is made.
    timesAhead_ = true;
    UploadBackupDB(false);
    timesAhead_ = false;
    gbSendMeetDB_ = stored;
    return true;
}

void BackupPush::UpdateBackupMeetDB()
{
    if (!IsMainMachine())
        return;
    // The copy going out is older than what is asked for now: a fresh one follows
    // once it is answered, never a second copy offered beside it.
    if (copyAwaited(false)) {
        meetAgain_ = true;
        return;
    }
    // A whole push still before its meeting makes the copy itself, after this
    // change, and keeps its whole file list; the sign-in times go ahead of it as
    // they would here. Should the push stall before, the copy is made then.
    if (beforeMeetingStep()) {
        meetAgain_ = true;
        sendVoteData(0);
        return;
    }
    listMode_ = 2;
    // The sign-in times first: times cleared here (全部销报) are cleared there too,
    // and are not taken for ones that only the backup machine holds.
    sendVoteData(0);
    UploadBackupDB(false);
}

void BackupPush::TellNotStored(int32_t CmdMode, int32_t CmdType, const QString& CmdContent)
{
    QString what, why = CmdContent, key;
    if (CmdMode == CmdModeSysSet) {
        what = QStringLiteral("系统设置");
        key = QStringLiteral("notstored:settings");
    } else if (CmdMode == CmdModeNetCmd) {
        what = CmdType == 1 ? QStringLiteral("签到数据") : QStringLiteral("投票数据");
        key = QStringLiteral("notstored:msg:%1").arg(CmdType);
    } else if (const auto f = ParseFileNotStored(CmdContent)) {
        what = QStringLiteral("文件 ") + ShownText(QFileInfo(f->first).fileName());
        why = f->second;
        key = NotStoredFileKey(f->first);
    } else {
        return;
    }
    // The backup's own words, as they may stand in a line of the log.
    why = ShownText(why).left(200);
    const QString line = QStringLiteral("备份机未保存") + what + QStringLiteral("：") + why;
    if (CmdMode != CmdModeFile) {
        ShowErr(QStringLiteral("frmControl_BackupPush"), line, false, true);
    } else if (!toldFiles_.contains(line)) {
        // Every push offers the same files again: each is told once on a connection.
        if (toldFiles_.size() < kMaxToldFiles) {
            toldFiles_.insert(line);
            ShowErr(QStringLiteral("frmControl_BackupPush"), line, false, true);
        } else {
            untoldFiles_.note(line);
        }
    }
    // Why, in the backup's words, shortened to fit the caption.
    const QString shortWhy = why.size() > 30 ? why.left(29) + QStringLiteral("…") : why;
    tell(key, QStringLiteral("双机备份 - 主控机 (备份机未保存: ") + what +
                  (shortWhy.isEmpty() ? QString() : QStringLiteral("，") + shortWhy) + QStringLiteral(") "));
}

void BackupPush::SendAfterStop(int16_t YaNo)
{
    if (!IsMainMachine())
        return;
    // The meeting file follows, and carries the data should it wait.
    if (YaNo > 0)
        sendVoteData(YaNo);
    // A link that is down gets the whole meeting when it comes back.
    const bool connected = frmSDK::instance()->sckBackupClient()->Connected();
    // Sign-in times wait for the fresh copy behind the one going out: said so
    // while the backup is not known to hold this meeting.
    if (YaNo <= 0 && connected && copyAwaited(false) && !backupHasThisMeeting())
        logHeld({0});
    if (connected)
        UpdateBackupMeetDB();
    else if (YaNo <= 0)
        sendVoteData(YaNo);
}

void InstallBackupPush()
{
    gBackupLinks.UpdateBackupMeetDB = [] { BackupPush::instance()->UpdateBackupMeetDB(); };
    gBackupLinks.SendBKVoteData = [](int16_t n) { BackupPush::instance()->SendAfterStop(n); };
    gBackupLinks.SendCleared = [](int16_t n) { BackupPush::instance()->SendCleared(n); };
    gBackupLinks.SendKept = [](int32_t key, const QString& state) { BackupPush::instance()->SendKept(key, state); };
    gBackupLinks.ForgetKept = [](int32_t key) { BackupPush::instance()->ForgetKept(key); };
    gBackupLinks.ReachOfKept = [](int32_t key) { return BackupPush::instance()->ReachOfKept(key); };
    gBackupLinks.WhyKeptRefused = [](int32_t key) { return BackupPush::instance()->WhyKeptRefused(key); };
    gBackupLinks.SendItemState = [](int32_t yaId, bool thenFile) {
        BackupPush::instance()->SendItemState(yaId, thenFile);
    };
    gBackupLinks.BkClientSendNowState = [](bool b) { BackupPush::instance()->BkClientSendNowState(b); };
    // The console passes its backup events on while it is open. Each is an
    // event of the link: whatever it leads to opens no box of its own, so
    // nothing the link hands on meanwhile is handled inside one.
    gControlReceiver.BackupConnectState = [](bool c, int32_t s) {
        NoModalBoxes held;
        BackupPush::instance()->BackupConnectState(c, s);
    };
    gControlReceiver.SckBackupClient_ReceiveCmd = [](int32_t m, int32_t t, int32_t s, const QString& c) {
        NoModalBoxes held;
        BackupPush::instance()->SckBackupClient_ReceiveCmd(m, t, s, c);
    };
    gControlReceiver.BackupUnanswered = [](const QString& w) {
        NoModalBoxes held;
        BackupPush::instance()->BackupUnanswered(w);
    };
    gControlReceiver.BackupRefused = [](const QString& w) {
        NoModalBoxes held;
        BackupPush::instance()->BackupRefused(w);
    };
    gControlReceiver.BackupAnsweredLate = [] {
        NoModalBoxes held;
        BackupPush::instance()->BackupAnsweredLate();
    };
}

} // namespace vt
