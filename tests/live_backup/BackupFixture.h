#pragma once
// A meeting in a temporary program folder, the device host, and a peer on
// loopback: a socket server that either scripts the backup machine's replies
// or hands its messages to the real backup-machine handling.
#include "../links/SdkTestSupport.h"
#include "common/TestSupport.h"
#include "core/SysPar.h"
#include "core/mdlIniFile.h"
#include "data/DataFixture.h"
#include "data/mdlDb.h"
#include "data/mdlDbPrivate.h"
#include "data/mdlFlowPar.h"
#include "data/mdlSysDB.h"
#include "links/BackupMessages.h"
#include "links/KeypadEventRouting.h"
#include "links/ScreenReceivers.h"
#include "links/frmSDK.h"
#include "links/net/BaseLinkSettings.h"
#include "links/net/SocketClient.h"
#include "links/net/SocketServer.h"
#include "live/BackupPush.h"
#include "live/BackupReceive.h"
#include "shell/BackupLinks.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <poll.h>
#include <sys/inotify.h>
#include <thread>
#include <unistd.h>

namespace vt::test
{

inline QByteArray BackupKey()
{
    return LoadOrCreateLinkSecret(gSysPath.SysData + QStringLiteral("BackupLink.key"));
}

inline bool WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

inline QByteArray ReadBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The backup link on, both machines on loopback, no background picture to push.
inline void LinkOnLoopback()
{
    gSysPar.BackupEnabled = true;
    gSysPar.BackupIP = QStringLiteral("127.0.0.1");
    gSysPar.MainIP = QStringLiteral("127.0.0.1");
    gSysPar.screen2pic.clear();
}

// A peer playing the backup machine, holding the link's key and listening on
// a free loopback port, which the main machine is pointed at.
inline void StartLoopbackPeer(std::unique_ptr<SocketServer>& peer)
{
    peer = std::make_unique<SocketServer>();
    peer->SetLinkSecret(BackupKey());
    peer->SetAllowedPeer(QStringLiteral("127.0.0.1"));
    peer->SetPort(QStringLiteral("0"));
    ASSERT_EQ(peer->Listen(), 0);
    gSysPar.LocalPort = QString::number(peer->ListenPort());
}

// A scripted peer's part of what the backup machine does with the tokens of
// the main machine's meeting copies: it keeps the one of the copy it stored
// last and says it at the start of each whole push, before its answer to the
// settings. The messages that nothing answers are taken here.
struct PeerTokens {
    QHash<QString, QString> given; // by offered path
    QString held;
    bool say = true;
    QStringList notices; // "notice <state> <content>"
    // A mode-2 message other than an offer: kept (a copy's token) or noted; true when it was one.
    bool take(int mode, int state, const QString& content)
    {
        if (mode != CmdModeFile || state == FileStateOffer)
            return false;
        notices << QStringLiteral("notice %1 %2").arg(state).arg(content);
        if (const auto token = ParseCopyToken(content); token && state == FileStateCopyToken)
            given[token->second] = token->first;
        return true;
    }
    // The offered meeting copy is answered as stored.
    void stored(const BackupFileOffer& offer)
    {
        if (offer.param == BackupFileParamText(FileKindMeetDb))
            held = given.value(offer.path);
    }
    // The settings came: which copy is held.
    void settings(SocketServer* peer, const QString& ip) const
    {
        if (say)
            peer->SendCmd(ip, CmdModeFile, 1, FileStateHeldToken, held);
    }
    void clear() { *this = PeerTokens(); }
};

// Makes our own meeting file of a name an older meeting than the main
// machine's of that name; false when the file cannot be opened.
inline bool DateBack(const QString& meetingFile)
{
    QFile own(meetingFile);
    if (!own.open(QIODevice::ReadWrite))
        return false;
    own.setFileTime(QDateTime(QDate(2020, 1, 1), QTime(8, 0)), QFileDevice::FileModificationTime);
    return true;
}

// A meeting file written by hand: a copy of the open one changed by statements.
inline QString MeetingCopy(const QString& path, const QStringList& statements, const QDateTime& modified)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile::remove(path);
    EXPECT_TRUE(gAdoConn->backupTo(path));
    {
        SqliteDb db;
        EXPECT_TRUE(db.open(path, SqliteDb::Mode::Meeting));
        for (const QString& sql : statements)
            EXPECT_GE(db.execute(sql), 0) << db.error().toStdString();
    }
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadWrite));
    f.setFileTime(modified, QFileDevice::FileModificationTime);
    return path;
}

// The names that left a folder (moved away or deleted) while it was watched.
class LeftFolder
{
public:
    explicit LeftFolder(const QString& folder)
        : fd_(inotify_init1(IN_NONBLOCK)),
          wd_(inotify_add_watch(fd_, QFile::encodeName(folder).constData(), IN_MOVED_FROM | IN_DELETE))
    {
    }
    ~LeftFolder() { ::close(fd_); }
    LeftFolder(const LeftFolder&) = delete;
    LeftFolder& operator=(const LeftFolder&) = delete;
    bool ok() const { return fd_ >= 0 && wd_ >= 0; }
    // The events are queued as the calls happen: all of them are there once the calls returned.
    QStringList names()
    {
        alignas(inotify_event) char buf[16384];
        for (ssize_t n; (n = ::read(fd_, buf, sizeof buf)) > 0;)
            for (char* p = buf; p < buf + n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(p);
                if (e->len > 0)
                    names_ << QString::fromUtf8(e->name);
                p += sizeof(inotify_event) + e->len;
            }
        return names_;
    }

private:
    int fd_;
    int wd_;
    QStringList names_;
};

// Acts on a folder's events as they come, on a thread of its own: `act` is
// given each named event and returns true once it has done its part.
class FolderWatch
{
public:
    using Act = std::function<bool(const QString& name, uint32_t mask)>;
    FolderWatch(const QString& folder, uint32_t events, Act act)
        : fd_(inotify_init1(IN_CLOEXEC | IN_NONBLOCK))
    {
        inotify_add_watch(fd_, QFile::encodeName(folder).constData(), events);
        thread_ = std::thread([this, act = std::move(act)] {
            alignas(inotify_event) char buf[4096];
            while (!stop_) {
                pollfd p{fd_, POLLIN, 0};
                if (::poll(&p, 1, 10) <= 0)
                    continue;
                const ssize_t n = ::read(fd_, buf, sizeof buf);
                for (ssize_t at = 0; at < n;) {
                    const auto* e = reinterpret_cast<const inotify_event*>(buf + at);
                    at += ssize_t(sizeof(inotify_event)) + e->len;
                    if (e->len && act(QFile::decodeName(e->name), e->mask))
                        return;
                }
            }
        });
    }
    ~FolderWatch() { stop(); }
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;
    // Nothing more is acted on once it returns.
    void stop()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

class BackupFixture : public MeetingFixture
{
protected:
    void SetUp() override
    {
        MeetingFixture::SetUp();
        InstallBoxRecorder();
        LinkOnLoopback();
        gSysPar.OperateMode = 0;
        gbControlOpen = false;
        gbRecvFileOpen = false;
        gControlReceiver = {};
        gRecvFileReceiver = {};
        gtAllMB = {MBType{}};
        gtVoteMan = {VoteManType{}};
        giVoteManCount = 0;
        gCurFlowIdx = 0;
        log.clear();
        gRecvFileReceiver.AddRecord = [this](const QString& m) { log << m; };
        gbRecvFileOpen = true;
    }
    void TearDown() override
    {
        BackupPush::instance()->DetachConsole();
        frmSDK::Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The push lives as long as the program; a test's run ends with its
        // link and its folders, so none of what the push holds (the copies it
        // offered and still awaits, their numbers, tokens, counts) reaches the
        // next test: the next one starts with a push of its own.
        delete BackupPush::instance();
        peer.reset();
        gControlReceiver = {};
        gRecvFileReceiver = {};
        gBackupLinks = {};
        gbControlOpen = false;
        gbRecvFileOpen = false;
        gSysPar.BackupEnabled = false;
        gSysPar.MainIP.clear();
        MeetingFixture::TearDown();
    }

    // The peer playing the backup machine, listening on a free loopback port.
    void StartPeer() { StartLoopbackPeer(peer); }

    // The main machine's client connected to the peer; with the console open
    // the push starts on the connection.
    void ConnectMain(bool consoleOpen)
    {
        if (!peer)
            StartPeer();
        if (consoleOpen) {
            InstallBackupPush();
            gbControlOpen = true;
        }
        frmSDK* h = frmSDK::instance();
        QSignalSpy up(h->sckBackupClient(), &SocketClient::ConnectState);
        ASSERT_TRUE(h->RunBackupOperate());
        ASSERT_TRUE(WaitUntil([&] { return h->sckBackupClient()->Connected(); }));
        ASSERT_EQ(h->backupClientPeer(), QStringLiteral("127.0.0.1"));
    }

    // Gives the peer's messages to the real backup-machine handling.
    void PeerIsBackupMachine()
    {
        if (!peer)
            StartPeer();
        BackupReceiver::attach(peer.get());
    }

    // The backup machine (the real handling, PeerIsBackupMachine) stores a
    // copy of the meeting open here on this connection, offered ahead with
    // the token given (none when empty): its word that the meeting open there
    // is the main machine's, which a result or sign-in times need.
    void BackupStoresThisMeeting(const QString& token = QString())
    {
        QTemporaryDir dir;
        const QString copy = dir.filePath(QFileInfo(meeting_).fileName());
        ASSERT_TRUE(gAdoConn->backupTo(copy));
        frmSDK* h = frmSDK::instance();
        QSignalSpy replies(h->sckBackupClient(), &SocketClient::ReceiveCmd);
        if (!token.isEmpty())
            h->BackupClientSendNotice(FileStateCopyToken, BuildCopyToken(token, copy));
        h->BackupClientSendFile(copy, BackupFileParamText(FileKindMeetDb));
        ASSERT_TRUE(WaitUntil([&] {
            return std::any_of(replies.begin(), replies.end(), [&](const QList<QVariant>& r) {
                return r[0].toInt() == CmdModeFile && r[2].toInt() == FileStateStored && r[3].toString() == copy;
            });
        }));
    }

    // One delegate per name, loaded into memory.
    void Delegates(const QStringList& names)
    {
        for (int i = 0; i < names.size(); ++i)
            ASSERT_EQ(gAdoConn->execute("Insert Into T_RY(ry_no, ry_name, ry_seat, ry_ic) Values(?,?,?,?)",
                                        {QString::number(i + 1), names[i], i + 1, i + 1}),
                      1);
        LoadVoteMan();
    }

    int32_t Item(const QString& name, int16_t no)
    {
        gAdoConn->execute("Insert Into T_YA(ya_no, ya_name, ya_style) Values(?,?,0)", {no, name});
        return int32_t(gAdoConn->lastInsertId());
    }

    QString signTimeOf(int32_t ryId)
    {
        SqlStatement st = gAdoConn->prepare("Select ry_signtime From T_RY Where ry_id=?");
        st.bind(1, ryId);
        return st.next() ? st.text(0) : QStringLiteral("<none>");
    }

    std::unique_ptr<SocketServer> peer;
    QStringList log;
};

} // namespace vt::test
