#include "data/SqliteDb.h"

#include <QByteArray>
#include <QStringList>
#include <algorithm>
#include <cstring>
#include <memory>
#include <sqlite3.h>

// The writes of a store, kept as each statement's SQL and the values bound
// to it, and made into text (the SQL with its values) only for an end that
// cuts into the store and names it by what it wrote.
namespace vt
{

void SqliteDb::NotedWrites::clear()
{
    ++list;
    shared.clear();
    // The room of a store of some thousand rows is kept for the next (so
    // no store pays for getting it again); that of a bigger one is let go.
    constexpr size_t kKept = 1 << 20;
    if (room > kKept || writes.capacity() * sizeof(Mark) > kKept || sqlText.capacity() > kKept ||
        sqls.capacity() * sizeof(sqls[0]) > kKept) {
        const quint64 next = list;
        *this = NotedWrites();
        list = next;
        return;
    }
    used = 0;
    sqlText.clear();
    sqls.clear();
    writes.clear();
}

void SqliteDb::NotedWrites::truncate(qsizetype n)
{
    if (n < 0 || n >= size())
        return;
    const Mark m = writes[size_t(n)];
    used = m.at;
    sqlText.resize(m.sqlAt);
    sqls.resize(m.sqls);
    shared.resize(m.shared);
    writes.resize(size_t(n));
    // A statement whose SQL went with them notes it again.
    ++list;
}

namespace
{

using Kind = SqlStatement::Bound::Kind;
// A text or byte array kept in NotedWrites::shared, not in the data.
constexpr uint8_t kShared = 0x80;
// Bytes up to this size are copied into the data; a longer value is kept
// as it was bound, shared with the statement.
constexpr qsizetype kShort = 256;

template <class T>
void Put(char*& p, T v)
{
    std::memcpy(p, &v, sizeof v);
    p += sizeof v;
}

template <class T>
T Take(const char*& p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    p += sizeof v;
    return v;
}

// One noted value, read back.
struct NotedValue {
    Kind kind = Kind::Null;
    int64_t number = 0;
    double real = 0;
    const char* bytes = nullptr;
    qsizetype size = 0;
};

} // namespace

void SqliteDb::noteWrite(SqlStatement& st)
{
    // A store the end's own steps store again (a vote's stop) is never
    // named by its writes: they are not kept.
    if (holding_ && holding_->byTheEnd_)
        return;
    NotedWrites& w = writes_;
    w.writes.push_back({w.used, w.sqlText.size(), uint32_t(w.sqls.size()), uint32_t(w.shared.size())});
    if (st.notedIn_ != w.list) {
        const char* sql = sqlite3_sql(st.stmt_);
        const size_t n = sql ? std::strlen(sql) : 0;
        w.sqls.emplace_back(w.sqlText.size(), n);
        w.sqlText.append(sql ? sql : "", n);
        st.notedIn_ = w.list;
        st.notedSql_ = uint32_t(w.sqls.size() - 1);
    }
    const auto count = uint32_t(std::max(sqlite3_bind_parameter_count(st.stmt_), 0));
    // Room for the most it can take, then written in one go.
    const size_t most = 2 * sizeof(uint32_t) + size_t(count) * (1 + sizeof(uint32_t) + size_t(kShort));
    if (w.room - w.used < most) {
        w.room = std::max(2 * w.room, w.used + most);
        std::unique_ptr<char[]> more(new char[w.room]);
        if (w.used)
            std::memcpy(more.get(), w.data.get(), w.used);
        w.data = std::move(more);
    }
    char* p = w.data.get() + w.used;
    Put(p, st.notedSql_);
    Put(p, count);
    for (uint32_t i = 0; i < count; ++i) {
        const SqlStatement::Bound* b = i < st.bound_.size() ? &st.bound_[i] : nullptr;
        const Kind kind = b ? b->kind : Kind::Null;
        switch (kind) {
        case Kind::Null:
            Put(p, uint8_t(kind));
            break;
        case Kind::Int:
            Put(p, uint8_t(kind));
            Put(p, b->number);
            break;
        case Kind::Real:
            Put(p, uint8_t(kind));
            Put(p, b->real);
            break;
        case Kind::Text:
        case Kind::Blob:
            if (b->bytes.size() <= kShort) {
                Put(p, uint8_t(kind));
                Put(p, uint32_t(b->bytes.size()));
                std::memcpy(p, b->bytes.constData(), size_t(b->bytes.size()));
                p += b->bytes.size();
            } else {
                Put(p, uint8_t(kind | kShared));
                Put(p, uint32_t(w.shared.size()));
                w.shared.push_back(b->bytes);
            }
            break;
        }
    }
    w.used = size_t(p - w.data.get());
}

QStringList SqliteDb::writeTexts() const
{
    const NotedWrites& w = writes_;
    QStringList texts;
    if (!db_ || w.writes.empty())
        return texts;
    texts.reserve(w.size());
    // Each statement prepared once more and bound as it was at each write:
    // SQLite writes the values into the SQL as it did into the write's own.
    std::vector<sqlite3_stmt*> again(w.sqls.size(), nullptr);
    std::vector<bool> tried(w.sqls.size(), false);
    std::vector<NotedValue> values;
    // A picture's bytes are no help in the log: a long write is cut short.
    constexpr qsizetype kLongest = 1000;
    for (const NotedWrites::Mark& m : w.writes) {
        const char* p = w.data.get() + m.at;
        const auto sql = Take<uint32_t>(p);
        const auto count = Take<uint32_t>(p);
        values.assign(count, NotedValue{});
        for (NotedValue& v : values) {
            const auto kind = Take<uint8_t>(p);
            v.kind = Kind(kind & ~kShared);
            if (v.kind == Kind::Int) {
                v.number = Take<int64_t>(p);
            } else if (v.kind == Kind::Real) {
                v.real = Take<double>(p);
            } else if (v.kind != Kind::Null && (kind & kShared)) {
                const QByteArray& bytes = w.shared[Take<uint32_t>(p)];
                v.bytes = bytes.constData();
                v.size = bytes.size();
            } else if (v.kind != Kind::Null) {
                v.size = Take<uint32_t>(p);
                v.bytes = p;
                p += v.size;
            }
        }
        const char* sqlText = w.sqlText.data() + w.sqls[sql].first;
        const auto sqlSize = qsizetype(w.sqls[sql].second);
        sqlite3_stmt*& st = again[sql];
        if (!tried[sql]) {
            tried[sql] = true;
            if (sqlite3_prepare_v2(db_, sqlText, int(sqlSize), &st, nullptr) != SQLITE_OK) {
                sqlite3_finalize(st);
                st = nullptr;
            }
        }
        QString text;
        if (st && sqlite3_bind_parameter_count(st) == int(count)) {
            for (uint32_t i = 0; i < count; ++i) {
                const NotedValue& v = values[i];
                const int index = int(i) + 1;
                switch (v.kind) {
                case Kind::Null:
                    sqlite3_bind_null(st, index);
                    break;
                case Kind::Int:
                    sqlite3_bind_int64(st, index, v.number);
                    break;
                case Kind::Real:
                    sqlite3_bind_double(st, index, v.real);
                    break;
                case Kind::Text:
                    sqlite3_bind_text64(st, index, v.bytes, sqlite3_uint64(v.size), SQLITE_STATIC, SQLITE_UTF8);
                    break;
                case Kind::Blob:
                    sqlite3_bind_blob64(st, index, v.bytes, sqlite3_uint64(v.size), SQLITE_STATIC);
                    break;
                }
            }
            char* expanded = sqlite3_expanded_sql(st);
            text = expanded ? QString::fromUtf8(expanded) : QString::fromUtf8(sqlText, sqlSize);
            sqlite3_free(expanded);
        } else {
            // The SQL no longer prepares (no store of the program's changes
            // the tables): the values after it, as SQLite writes them.
            QStringList shown;
            for (const NotedValue& v : values) {
                char* one = nullptr;
                switch (v.kind) {
                case Kind::Null:
                    one = sqlite3_mprintf("NULL");
                    break;
                case Kind::Int:
                    one = sqlite3_mprintf("%lld", static_cast<long long>(v.number));
                    break;
                case Kind::Real:
                    one = sqlite3_mprintf("%!.15g", v.real);
                    break;
                case Kind::Text:
                    one = sqlite3_mprintf("'%.*q'", int(std::min(v.size, kLongest * 4)), v.bytes);
                    break;
                case Kind::Blob:
                    one = sqlite3_mprintf(
                        "x'%s'", QByteArray(v.bytes, std::min(v.size, kLongest)).toHex().constData());
                    break;
                }
                shown << QString::fromUtf8(one);
                sqlite3_free(one);
            }
            text = QString::fromUtf8(sqlText, sqlSize);
            if (!shown.isEmpty())
                text += QStringLiteral("（所绑定的值：") + shown.join(QStringLiteral(", ")) + QStringLiteral("）");
        }
        if (text.size() > kLongest)
            text = text.left(kLongest) + QStringLiteral("…（共%1字）").arg(text.size());
        texts << text;
    }
    for (sqlite3_stmt* st : again)
        sqlite3_finalize(st);
    return texts;
}

} // namespace vt
