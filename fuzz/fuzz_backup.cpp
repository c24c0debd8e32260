// The backup machine over a loopback link: its socket server with the backup
// receiver attached, on a meeting of three delegates and one item. The main
// machine's side is the fuzzer: settings, sign-in and vote pushes, file offers
// of every kind (databases, pictures, photos, projection files) with their
// data, and pictures. Every offered name is also checked to stay in its
// kind's folder.
//
// Input: records (LinkPeer.h) after a good handshake, each one sealed frame:
// a type byte, then fields split at NUL bytes.
#include "FuzzMeeting.h"
#include "LinkPeer.h"
#include "core/mdlFile.h"
#include "data/mdlDbPrivate.h"
#include "data/mdlMeetMap.h"
#include "data/mdlSysDB.h"
#include "links/BackupMessages.h"
#include "links/net/SocketServer.h"
#include "live/BackupReceive.h"

#include <QDir>
#include <QFileInfo>

namespace
{

using namespace vt;

const QByteArray kSecret = QByteArrayLiteral("fuzz-backup-secret-0123456789abcd");
SocketServer* gServer = nullptr;

void SetUpBackupMachine()
{
    fuzz::OpenMeeting(QStringLiteral("备份会议.QMF"));
    OpenADOConnSys();
    for (int s = 1; s <= 3; ++s)
        gAdoConn->execute("Insert Into T_RY(ry_no, ry_name, ry_seat, ry_ic) Values(?,?,?,?)",
                          {QString::number(s), QStringLiteral("代表%1").arg(s), s, s});
    gAdoConn->execute("Insert Into T_YA(ya_no, ya_name, ya_style, ya_par) Values(1, '表决', 0, '0|1|0|0|50|0|0|0|')");
    LoadMeetInfo();
    LoadVoteMan();
    gServer = new SocketServer;
    gServer->SetLinkSecret(kSecret);
    gServer->SetAllowedPeer(QStringLiteral("127.0.0.1"));
    gServer->SetPort(QStringLiteral("0"));
    gServer->SetPictureFolder(gSysPath.SysPic);
    if (gServer->Listen() != SocketServer::Ok)
        abort();
    BackupReceiver::attach(gServer);
}

// A received name never leaves the folder of its kind.
void CheckConfined(const QString& offered)
{
    const QString folders[] = {gSysPath.MeetFile, gSysPath.VotePic, gSysPath.SysPic, gSysPath.Photo,
                               gSysPath.ShowFile};
    for (int kind = FileKindMeetDb; kind <= FileKindShowFile; ++kind) {
        const QString place = GetRecvFilePath(offered, kind);
        if (place.isEmpty())
            continue;
        const QFileInfo at(place);
        if (QDir::cleanPath(at.absolutePath()) != QDir::cleanPath(QFileInfo(folders[kind - 1]).absoluteFilePath()) ||
            at.fileName() != ConfinedFileName(offered))
            abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    vt::fuzz::Init(argc, argv, vt::fuzz::App::Widgets);
    SetUpBackupMachine();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::LinkPeer peer(gServer->ListenPort());
    if (!peer.handshake(kSecret))
        return 0;
    fuzz::ForEachRecord(fuzz::Bytes(data, size), [&](quint8, const QByteArray& payload) {
        if (payload.size() > 1 && quint8(payload[0]) == quint8(net::FrameType::FileOffer))
            CheckConfined(QString::fromUtf8(payload.mid(1).split('\0').value(0)));
        peer.sendSealed(fuzz::InnerFrame(payload));
        return peer.connected();
    });
    return 0;
}
