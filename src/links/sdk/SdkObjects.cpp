/*
 * Implements the SDK objects' operations by turning each call's arguments and stored settings into
 * the text arguments of one SdkCommand, and turns the base's events back into each object's own
 * signals. Every operation goes through SdkObject::send, which needs a connection set by Bind.
 * Bind keeps the connection's attach and detach calls in step, so the connection can hand events
 * to this object's dispatch. A stop first has the connection hand on what it has received, so
 * answers already taken arrive before ScanCommand(false).
 */
#include "links/sdk/SdkObjects.h"

#include "links/sdk/BaseConnection.h"

#include <QFile>

namespace vt
{

namespace
{
// Decimal text of an int; every numeric argument of a command travels in this form.
QString num(int v)
{
    return QString::number(v);
}
} // namespace

// The target is fixed for the object's life; nothing is sent until Bind gives it a connection.
SdkObject::SdkObject(SdkTarget target, QObject* parent) : QObject(parent), target_(target) {}

// Detaching keeps the connection from dispatching to a destroyed object; conn_ is a QPointer, so a
// connection already deleted reads as null and is skipped.
SdkObject::~SdkObject()
{
    if (conn_)
        conn_->detach(this);
}

// Rebinding to the same connection returns early so attach is not called twice; the old connection
// is detached before the new one is attached, so this path registers the object with one
// connection at a time.
void SdkObject::Bind(BaseConnection* connection)
{
    if (conn_ == connection)
        return;
    if (conn_)
        conn_->detach(this);
    conn_ = connection;
    if (conn_)
        conn_->attach(this);
}

QString SdkObject::send(SdkOp op, const QStringList& args, const QByteArray& blob)
{
    // Null both when never bound and when the bound connection has since been destroyed.
    if (!conn_)
        return QStringLiteral("对象未绑定基站连接");
    // What the base sent before the stop is an answer of the scan, not one that comes after it.
    if (op == SdkOp::StopScan)
        conn_->TakeReceived();
    // The answers handed on may have ended the connection.
    if (!conn_)
        return QStringLiteral("对象未绑定基站连接");
    // The command is addressed with this object's own target; the connection's text is returned
    // unchanged.
    const QString why = conn_->send(SdkCommand{op, target_, args, blob});
    // A stop ends the scan for the caller even when the base did not hear it.
    if (op == SdkOp::StopScan || (op == SdkOp::StartScan && why.isEmpty()))
        emit ScanCommand(op == SdkOp::StartScan);
    return why;
}

// BaseManage ---------------------------------------------------------------

QString BaseManage::QueryMatchMode(int baseId)
{
    return send(SdkOp::QueryMatchMode, {num(baseId)});
}

QString BaseManage::SetMatchMode(int baseId, int mode, const QString& baseName)
{
    return send(SdkOp::SetMatchMode, {num(baseId), num(mode), baseName});
}

QString BaseManage::ReadConfig(int flag)
{
    return send(SdkOp::ReadBaseConfig, {num(flag)});
}

QString BaseManage::WriteConfig(int flag, int baseAddress, int channel, int keyIdMin, int keyIdMax, int flag2)
{
    return send(SdkOp::WriteBaseConfig,
                {num(flag), num(baseAddress), num(channel), num(keyIdMin), num(keyIdMax), num(flag2)});
}

// The event's keyId field fills BaseID here; other event kinds are ignored.
void BaseManage::dispatch(const SdkEvent& ev)
{
    if (ev.kind == SdkEventKind::BaseAddConfig)
        emit BaseAddConfig(ev.keyId, ev.n[0], ev.text);
    else if (ev.kind == SdkEventKind::BaseConfig)
        emit BaseConfig(ev.keyId, ev.n[0], ev.n[1], ev.n[2], ev.n[3]);
}

// KeypadManage -------------------------------------------------------------

QString KeypadManage::ReadConfig()
{
    return send(SdkOp::ReadKeyConfig);
}

QString KeypadManage::WriteConfig(int keyId, int offMinutes, int flag)
{
    return send(SdkOp::WriteKeyConfig, {num(keyId), num(offMinutes), num(flag)});
}

QString KeypadManage::PowerOff(int flag)
{
    return send(SdkOp::PowerOffAll, {num(flag)});
}

QString KeypadManage::ShowKeyID(int flag, int flag2)
{
    return send(SdkOp::ShowKeyNumbers, {num(flag), num(flag2)});
}

// Only KeyConfig events are raised; n[0] carries the keypad's off time.
void KeypadManage::dispatch(const SdkEvent& ev)
{
    if (ev.kind == SdkEventKind::KeyConfig)
        emit KeyConfig(ev.keyId, ev.n[0]);
}

// Signin -------------------------------------------------------------------

QString Signin::Start()
{
    // The settings are read when Start runs, so a setter called after Start takes effect only at
    // the next Start.
    return send(SdkOp::StartScan, {num(signMode_), num(newSignin_), num(reportOnce_)});
}

QString Signin::Stop()
{
    return send(SdkOp::StopScan);
}

QString Signin::ShowResult(int flag, int absent, int expected, int present)
{
    return send(SdkOp::ShowResult, {num(flag), num(absent), num(expected), num(present)});
}

void Signin::dispatch(const SdkEvent& ev)
{
    if (ev.kind == SdkEventKind::KeyStatus)
        emit KeyStatus(ev.baseTag, ev.keyId, ev.n[0], ev.text);
    else if (ev.kind == SdkEventKind::KeyStatusSN)
        emit KeyStatusSN(ev.baseTag, ev.keySN, ev.n[0], ev.text, ev.keyTime);
}

// Vote and Evaluation ------------------------------------------------------

QString Vote::Start()
{
    // The title is sent as an argument in every key mode; Evaluation reaches this same Start with
    // its own target.
    return send(SdkOp::StartScan,
                {num(keyMode_), num(optionCount_), title_, num(anonymous_), num(lastPress_), num(newVote_)});
}

QString Vote::Stop()
{
    return send(SdkOp::StopScan);
}

QString Vote::ShowResult(int flag, int passCode, int notPressed, int count1, int count2, int count3)
{
    return send(SdkOp::ShowResult,
                {num(flag), num(passCode), num(notPressed), num(count1), num(count2), num(count3)});
}

// Unlike Signin, a vote's events carry no value type, so n[0] is not passed on.
void Vote::dispatch(const SdkEvent& ev)
{
    if (ev.kind == SdkEventKind::KeyStatus)
        emit KeyStatus(ev.baseTag, ev.keyId, ev.text);
    else if (ev.kind == SdkEventKind::KeyStatusSN)
        emit KeyStatusSN(ev.baseTag, ev.keySN, ev.text, ev.keyTime);
}

// Elections and batch votes ------------------------------------------------

QString ListScan::DownloadList(const QString& keyIds, const QVariantList& table)
{
    return download(false, keyIds, table);
}

QString ListScan::DownloadListSN(const QString& keySNs, const QVariantList& table)
{
    return download(true, keySNs, table);
}

// Example: table ["A", ["B","C","D"]] gives cols 3 and args "0", tags, "2", "3", "A", "", "", "B",
// "C", "D". An empty table sends only the four leading values. Both limits are checked before any
// argument is built.
QString ListScan::download(bool bySN, const QString& tags, const QVariantList& table)
{
    // Rows of one text each, or rows that are lists of texts; every row gets the widest row's column count.
    if (table.size() > kMaxDownloadRows)
        return QStringLiteral("下载列表太长");
    qsizetype cols = 1;
    for (const QVariant& row : table)
        if (row.metaType().id() == QMetaType::QVariantList || row.metaType().id() == QMetaType::QStringList)
            cols = std::max(cols, row.toList().size());
    if (cols > kMaxDownloadColumns)
        return QStringLiteral("下载列表列数太多");
    // The first argument is 1 when the tags are keypad SNs and 0 when they are keypad numbers.
    QStringList args{num(bySN ? 1 : 0), tags, QString::number(table.size()), QString::number(cols)};
    for (const QVariant& row : table) {
        if (row.metaType().id() == QMetaType::QVariantList || row.metaType().id() == QMetaType::QStringList) {
            const QVariantList cells = row.toList();
            for (qsizetype c = 0; c < cols; ++c)
                args << (c < cells.size() ? cells[c].toString() : QString());
        } else {
            args << row.toString();
            for (qsizetype c = 1; c < cols; ++c)
                args << QString();
        }
    }
    return send(SdkOp::Download, args);
}

QString ListScan::StopDownload()
{
    return send(SdkOp::StopDownload);
}

QString ListScan::Stop()
{
    return send(SdkOp::StopScan);
}

// Kinds not handled here go to dispatchMore, which does nothing unless a subclass overrides it;
// only Election does, for Elector events.
void ListScan::dispatch(const SdkEvent& ev)
{
    switch (ev.kind) {
    case SdkEventKind::KeyStatus:
        emit KeyStatus(ev.baseTag, ev.keyId, ev.n[0], ev.text);
        break;
    case SdkEventKind::KeyStatusSN:
        emit KeyStatusSN(ev.baseTag, ev.keySN, ev.n[0], ev.text);
        break;
    case SdkEventKind::DataDownload:
        emit DataDownload(ev.keyId, ev.n[0], ev.text);
        break;
    case SdkEventKind::DataDownloadSN:
        emit DataDownloadSN(ev.keySN, ev.n[0], ev.text);
        break;
    default:
        dispatchMore(ev);
    }
}

QString Election::Start()
{
    // Ten arguments, in the order the fields are declared; defaults elect one name and clear
    // earlier answers.
    return send(SdkOp::StartScan,
                {num(listMode_), num(fileElect_), num(fileMax_), num(table_), num(elect_), num(writeIn_),
                 num(mustFull_), num(newVote_), num(anonymous_), num(lastPress_)});
}

void Election::dispatchMore(const SdkEvent& ev)
{
    if (ev.kind == SdkEventKind::Elector)
        emit Elector(ev.baseTag, ev.keyId, ev.n[0], ev.text);
}

QString BatchVote::Start()
{
    return send(SdkOp::StartScan, {num(mode_), num(items_), num(table_), num(mustFull_), num(anonymous_),
                                   num(lastPress_), num(newVote_)});
}

// HardwareTest -------------------------------------------------------------

QString HardwareTest::Start()
{
    // The stored mode, rounds and battery flag are sent as they stand; a rounds value of 0 is
    // passed through unchanged.
    return send(SdkOp::StartScan, {num(mode_), num(rounds_), num(battery_)});
}

QString HardwareTest::Stop()
{
    return send(SdkOp::StopScan);
}

// The battery voltage comes in the event's double value and the RF intensity in n[2].
void HardwareTest::dispatch(const SdkEvent& ev)
{
    if (ev.kind == SdkEventKind::KeyMonitorStatus)
        emit KeyMonitorStatus(ev.baseTag, ev.keyId, ev.n[0], ev.n[1], ev.value, ev.n[2]);
    else if (ev.kind == SdkEventKind::KeyMonitorStatusSN)
        emit KeyMonitorStatusSN(ev.baseTag, ev.keySN, ev.n[0], ev.n[1], ev.value, ev.n[2], ev.keyTime);
}

// FileDownload -------------------------------------------------------------

QString FileDownload::DownloadFile(const QString& keyTags, const QString& filePath)
{
    // The size is checked before reading, and the read is capped at the limit plus one byte, so a
    // file that grows after the check is still refused rather than cut short.
    QFile f(filePath);
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("无法读取下载文件: ") + f.errorString();
    if (f.size() > kMaxKeypadFileBytes)
        return QStringLiteral("下载文件太大");
    const QByteArray data = f.read(kMaxKeypadFileBytes + 1);
    if (data.size() > kMaxKeypadFileBytes)
        return QStringLiteral("下载文件太大");
    // Only the base name travels: the base has no business with our folders.
    const QString name = filePath.section(QLatin1Char('/'), -1).section(QLatin1Char('\\'), -1);
    // For "C:\\data/lists\\names.txt" only "names.txt" is sent; the file's bytes go as the
    // command's blob, not as text arguments.
    return send(SdkOp::DownloadFile, {keyTags, name}, data);
}

QString FileDownload::StopDownload()
{
    return send(SdkOp::StopDownload);
}

// Raises the same download progress events as ListScan, so one handler can serve both.
void FileDownload::dispatch(const SdkEvent& ev)
{
    if (ev.kind == SdkEventKind::DataDownload)
        emit DataDownload(ev.keyId, ev.n[0], ev.text);
    else if (ev.kind == SdkEventKind::DataDownloadSN)
        emit DataDownloadSN(ev.keySN, ev.n[0], ev.text);
}

} // namespace vt
