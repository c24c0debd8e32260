/*
 * Builds and parses the length-prefixed frames of the TCP links, maps SDK commands and events to
 * field lists and back, and supplies the handshake's nonces, HMAC proofs and byte comparison.
 * EncodeFrame produces the bytes. FrameReader::next cuts frames from the bytes appended to its
 * buffer and checks the length bounds and type range before reading any field. The Encode and
 * Decode pairs for commands and events must keep the same field order.
 */
#include "links/net/FrameCodec.h"

#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QtEndian>

namespace vt::net
{

namespace
{
void putU32(QByteArray& out, quint32 v)
{
    char b[4];
    qToBigEndian(v, b);
    out.append(b, 4);
}

quint32 getU32(const char* p)
{
    return qFromBigEndian<quint32>(p);
}

QByteArray num(qint64 v)
{
    return QByteArray::number(v);
}

bool toInt(const QByteArray& f, int& out)
{
    bool ok = false;
    out = f.toInt(&ok);
    return ok;
}
} // namespace

QByteArray EncodeFrame(FrameType type, const QList<QByteArray>& fields)
{
    QByteArray body;
    body.append(char(type));
    body.append(char((fields.size() >> 8) & 0xff));
    body.append(char(fields.size() & 0xff));
    for (const QByteArray& f : fields) {
        putU32(body, quint32(f.size()));
        body.append(f);
    }
    QByteArray out;
    out.reserve(body.size() + 4);
    // The length prefix counts only the body. One field "ab" gives a body of 1+2+4+2 = 9 bytes, so
    // the prefix is 00 00 00 09 and the frame is 13 bytes long.
    putU32(out, quint32(body.size()));
    out.append(body);
    return out;
}

FrameReader::Result FrameReader::next(FrameType& type, QList<QByteArray>& fields, QString* error)
{
    auto fail = [error](const char* why) {
        if (error)
            *error = QString::fromUtf8(why);
        return Error;
    };
    const qsizetype avail = buf_.size() - pos_;
    if (avail < 4)
        return NeedMore;
    const quint32 len = getU32(buf_.constData() + pos_);
    // The length is checked against the limit before waiting for the body, so an oversized frame
    // is refused from its first four bytes rather than buffered. Below 3 bytes there is no room
    // for the type and the count.
    if (len > limit_)
        return fail("数据帧过长");
    if (len < 3)
        return fail("数据帧过短");
    // NeedMore leaves pos_ unchanged, so the next call rereads the same header once more bytes
    // have been appended.
    if (avail < qsizetype(4 + len))
        return NeedMore;
    const char* p = buf_.constData() + pos_ + 4;
    const char* end = p + len;
    const quint8 t = quint8(p[0]);
    if (t < first_ || t > last_)
        return fail("数据帧类型未知");
    const int count = (quint8(p[1]) << 8) | quint8(p[2]);
    p += 3;
    fields.clear();
    for (int i = 0; i < count; ++i) {
        // Each field is bounded by the end of this frame, so a field length can never reach into
        // the following frame's bytes.
        if (end - p < 4)
            return fail("数据帧字段不完整");
        const quint32 n = getU32(p);
        p += 4;
        if (n > quint32(end - p))
            return fail("数据帧字段不完整");
        fields.append(QByteArray(p, n));
        p += n;
    }
    if (p != end)
        return fail("数据帧末尾有多余的字节");
    type = FrameType(t);
    // pos_ moves only after a whole frame has parsed; on Error it stays put, and a further call
    // meets the same bad frame again.
    pos_ += 4 + len;
    // Drop consumed bytes now and then rather than on every frame.
    if (pos_ > 64 * 1024 || pos_ == buf_.size()) {
        buf_.remove(0, pos_);
        pos_ = 0;
    }
    return Frame;
}

QList<QByteArray> EncodeCommand(const SdkCommand& cmd)
{
    // The field order is op, target, blob, then each argument as UTF-8; DecodeCommand requires at
    // least these first three fields.
    QList<QByteArray> f{num(int(cmd.op)), num(int(cmd.target)), cmd.blob};
    for (const QString& a : cmd.args)
        f.append(a.toUtf8());
    return f;
}

bool DecodeCommand(const QList<QByteArray>& f, SdkCommand& cmd)
{
    int op = 0, target = 0;
    // toInt rejects non-numeric text. op and target must lie below their Count enumerators, and a
    // blob over kMaxKeypadFileBytes is refused.
    if (f.size() < 3 || !toInt(f[0], op) || !toInt(f[1], target))
        return false;
    if (op < 0 || op >= int(SdkOp::Count) || target < 0 || target >= int(SdkTarget::Count))
        return false;
    if (f[2].size() > kMaxKeypadFileBytes)
        return false;
    cmd.op = SdkOp(op);
    cmd.target = SdkTarget(target);
    cmd.blob = f[2];
    cmd.args.clear();
    for (qsizetype i = 3; i < f.size(); ++i)
        cmd.args.append(QString::fromUtf8(f[i]));
    return true;
}

QList<QByteArray> EncodeEvent(const SdkEvent& ev)
{
    return {num(int(ev.kind)),   num(int(ev.target)), num(ev.keyId),    num(ev.n[0]),
            num(ev.n[1]),        num(ev.n[2]),        num(ev.n[3]),     QByteArray::number(ev.value, 'g', 17),
            ev.baseTag.toUtf8(), ev.keySN.toUtf8(),   ev.text.toUtf8(), ev.keyTime.toUtf8()};
}

bool DecodeEvent(const QList<QByteArray>& f, SdkEvent& ev)
{
    int kind = 0, target = 0;
    // Exactly 12 fields are required, matching EncodeEvent's list one to one.
    if (f.size() != 12 || !toInt(f[0], kind) || !toInt(f[1], target))
        return false;
    if (kind < 0 || kind >= int(SdkEventKind::Count) || target < 0 || target >= int(SdkTarget::Count))
        return false;
    ev.kind = SdkEventKind(kind);
    ev.target = SdkTarget(target);
    if (!toInt(f[2], ev.keyId))
        return false;
    for (int i = 0; i < 4; ++i)
        if (!toInt(f[3 + i], ev.n[i]))
            return false;
    bool ok = false;
    ev.value = f[7].toDouble(&ok);
    if (!ok)
        return false;
    ev.baseTag = QString::fromUtf8(f[8]);
    ev.keySN = QString::fromUtf8(f[9]);
    ev.text = QString::fromUtf8(f[10]);
    ev.keyTime = QString::fromUtf8(f[11]);
    return true;
}

QByteArray MakeNonce()
{
    QByteArray n(32, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(n.data()), n.size() / 4);
    return n;
}

QByteArray Proof(const QByteArray& secret, const QByteArray& role, const QByteArray& first,
                 const QByteArray& second, const QByteArray& tag)
{
    // HMAC-SHA256 keyed by the secret over tag, role, first and second in that order. Swapping the
    // nonces or the role changes the proof, so the client's proof cannot be replayed as the
    // base's.
    QMessageAuthenticationCode mac(QCryptographicHash::Sha256, secret);
    mac.addData(tag);
    mac.addData(role);
    mac.addData(first);
    mac.addData(second);
    return mac.result();
}

bool SameBytes(const QByteArray& a, const QByteArray& b)
{
    if (a.size() != b.size())
        return false;
    // The XOR differences of every byte are ORed together, so the loop always runs the full
    // length. Only a size mismatch returns early.
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

} // namespace vt::net
