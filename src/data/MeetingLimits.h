#pragma once
// How many rows of the meeting tables the program takes. Delegates, agenda
// items and projection items are counted, numbered and looked up in 16 bits
// (seats, cards and keypads are numbered 1 to 32767), so a meeting file
// holding more of them is refused, and none is added past the limit.
#include <QString>
#include <cstdint>

namespace vt
{

constexpr int kMaxMeetingRows = INT16_MAX;

// A table whose rows the program takes up to kMaxMeetingRows, with the words
// its rows are counted in.
struct LimitedTable {
    const char* table;
    const char* unit; // measure word: 名, 项, 个
    const char* what; // 代表, 议程, 投影项目
};
inline constexpr LimitedTable kDelegateRows{"T_RY", "名", "代表"};
inline constexpr LimitedTable kAgendaRows{"T_YA", "项", "议程"};
inline constexpr LimitedTable kProjectionRows{"T_TY", "个", "投影项目"};
inline constexpr LimitedTable kLimitedTables[] = {kDelegateRows, kAgendaRows, kProjectionRows};

// "有40000名代表，本系统最多可用32767名": how many rows a table holds against
// how many the program takes.
inline QString TooManyRowsText(const LimitedTable& t, qint64 rows)
{
    return QStringLiteral("有%1%2%3，本系统最多可用%4%2")
        .arg(rows)
        .arg(QString::fromUtf8(t.unit), QString::fromUtf8(t.what))
        .arg(kMaxMeetingRows);
}

// "座位图有40000个座位，本系统最多可用32767个": a seat map of more seats than the program numbers.
inline QString TooManySeatsText(int seats)
{
    return QStringLiteral("座位图有%1个座位，本系统最多可用%2个").arg(seats).arg(kMaxMeetingRows);
}

} // namespace vt
