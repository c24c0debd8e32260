/*
 * Builds a zip archive in memory from name and data pairs, with every entry stored uncompressed.
 * Each entry's local header and data are appended to out, while a matching central directory
 * record, which points back to that header, builds up in central. The central directory and its
 * end record are appended last.
 */
#pragma once
// A zip archive of stored (uncompressed) entries, for targets that build an
// office package around each input: far cheaper than deflating every part.
#include <QByteArray>
#include <QtEndian>
#include <utility>
#include <vector>
#include <zlib.h>

namespace vt::fuzz
{

inline QByteArray StoredZip(const std::vector<std::pair<QByteArray, QByteArray>>& entries)
{
    QByteArray out, central;
    auto u16 = [](QByteArray& b, quint16 v) {
        const quint16 le = qToLittleEndian(v);
        b.append(reinterpret_cast<const char*>(&le), 2);
    };
    auto u32 = [](QByteArray& b, quint32 v) {
        const quint32 le = qToLittleEndian(v);
        b.append(reinterpret_cast<const char*>(&le), 4);
    };
    for (const auto& [name, data] : entries) {
        const quint32 crc = quint32(crc32(0, reinterpret_cast<const Bytef*>(data.constData()), uInt(data.size())));
        // This is where this entry's local header begins, and its central record points back to
        // it. A local header is 30 bytes plus the name, so a first entry "a" holding 3 bytes
        // starts at 0 and the next at 34.
        const quint32 offset = quint32(out.size());
        u32(out, 0x04034b50);
        u16(out, 20);
        u16(out, 0x0800); // names in UTF-8
        u16(out, 0);      // stored
        u16(out, 0);
        u16(out, 0x21);
        u32(out, crc);
        // Stored data keeps the compressed and uncompressed sizes equal.
        u32(out, quint32(data.size()));
        u32(out, quint32(data.size()));
        u16(out, quint16(name.size()));
        u16(out, 0);
        out += name;
        out += data;
        u32(central, 0x02014b50);
        u16(central, 20);
        u16(central, 20);
        u16(central, 0x0800);
        u16(central, 0);
        u16(central, 0);
        u16(central, 0x21);
        u32(central, crc);
        u32(central, quint32(data.size()));
        u32(central, quint32(data.size()));
        u16(central, quint16(name.size()));
        u16(central, 0);
        u16(central, 0);
        u16(central, 0);
        u16(central, 0);
        u32(central, 0);
        u32(central, offset);
        central += name;
    }
    // The end record carries this start of the central directory so readers can find it.
    const quint32 at = quint32(out.size());
    out += central;
    u32(out, 0x06054b50);
    u16(out, 0);
    u16(out, 0);
    u16(out, quint16(entries.size()));
    u16(out, quint16(entries.size()));
    u32(out, quint32(central.size()));
    u32(out, at);
    u16(out, 0);
    return out;
}

} // namespace vt::fuzz
