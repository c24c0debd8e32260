#pragma once
// Name parts shared by the file routines, the whole-file writer, the leftover
// recovery and the open-database registry.
#include <QString>

namespace vt::fileparts {

// The logs SQLite keeps beside a database, by the suffix of their names.
inline constexpr const char* kLogSuffixes[] = {"-wal", "-journal", "-shm"};
// Room left after a database's name for the longest of its logs ("-journal").
inline constexpr int kLogRoom = 8;
// What a name cut short ends with.
inline QString CutMark() { return QStringLiteral("…"); }
// Six random letters or digits, for a temporary name nobody else has.
QString SixLetters();

} // namespace vt::fileparts
