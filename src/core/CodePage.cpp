/*
 * Converts between QString and GBK bytes one character at a time through iconv, using a cached
 * handle per direction and thread. It also measures and cuts text by GBK byte width, with ASCII
 * counting one byte and anything else two. ToGbk and FromGbk pass ASCII straight through and send
 * only wider characters to convert. The width and cut functions never call iconv.
 */
#include "core/CodePage.h"

#include <QList>

#include <iconv.h>

#include <cerrno>

namespace vt::CodePage {

namespace {

// One conversion handle per direction and thread: texts are converted a
// character at a time, and opening a handle costs far more than using one.
class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Converter()
    {
        if (valid())
            iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    bool valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
    iconv_t get()
    {
        iconv(cd_, nullptr, nullptr, nullptr, nullptr); // back to the initial state
        return cd_;
    }

private:
    iconv_t cd_;
};

QByteArray convert(const char* to, const char* from, const QByteArray& in, bool* ok)
{
    *ok = true;
    // thread_local: each thread opens its own pair on first use and closes it when the thread
    // ends. A handle that failed to open stays invalid for that thread, so every later call on it
    // reports failure.
    thread_local Converter toGbk("GBK", "UTF-8");
    thread_local Converter fromGbk("UTF-8", "GBK");
    // Any target other than "GBK" takes the GBK-to-UTF-8 handle.
    Converter& c = qstrcmp(to, "GBK") == 0 ? toGbk : fromGbk;
    if (!c.valid()) {
        *ok = false;
        return {};
    }
    iconv_t cd = c.get();
    // Four output bytes per input byte, plus slack, leaves room for the growth of GBK to UTF-8,
    // where two bytes become three.
    QByteArray out(in.size() * 4 + 16, Qt::Uninitialized);
    char* inp = const_cast<char*>(in.constData());
    size_t inLeft = static_cast<size_t>(in.size());
    char* outp = out.data();
    size_t outLeft = static_cast<size_t>(out.size());
    while (inLeft > 0) {
        size_t r = iconv(cd, &inp, &inLeft, &outp, &outLeft);
        // On any error, such as an unmappable or cut sequence, the loop stops with ok false; the
        // bytes converted so far are still returned.
        if (r == static_cast<size_t>(-1)) {
            *ok = false;
            break;
        }
    }
    // Shrinks the buffer to what iconv wrote, since outLeft counts the unused tail.
    out.resize(out.size() - static_cast<qsizetype>(outLeft));
    return out;
}

} // namespace

int CharByteLen(char32_t c)
{
    // GBK is a double-byte code page: every character it encodes beyond ASCII
    // takes two bytes; one it lacks is still a double-width cell on screen.
    return c < 0x80 ? 1 : 2;
}

QByteArray ToGbk(const QString& s)
{
    QByteArray out;
    out.reserve(s.size() * 2);
    const auto ucs = s.toUcs4();
    for (char32_t c : ucs) {
        if (c < 0x80) {
            out.append(static_cast<char>(c));
            continue;
        }
        bool ok = false;
        QByteArray b = convert("GBK", "UTF-8", QString::fromUcs4(&c, 1).toUtf8(), &ok);
        // A character GBK cannot encode becomes a single '?'.
        out.append(ok ? b : QByteArray("?"));
    }
    return out;
}

QString FromGbk(const QByteArray& b)
{
    QString out;
    out.reserve(b.size());
    int i = 0;
    const int n = static_cast<int>(b.size());
    while (i < n) {
        unsigned char c = static_cast<unsigned char>(b[i]);
        if (c < 0x80) {
            out.append(QChar(c));
            ++i;
            continue;
        }
        // A lead byte needs a following byte. A lone last byte, or a pair iconv rejects, becomes
        // one U+FFFD, and the scan moves on by a single byte so the next byte is tried as a new
        // start.
        if (i + 1 < n) {
            bool ok = false;
            QByteArray u = convert("UTF-8", "GBK", b.mid(i, 2), &ok);
            if (ok && !u.isEmpty()) {
                out.append(QString::fromUtf8(u));
                i += 2;
                continue;
            }
        }
        out.append(QChar(0xFFFD));
        ++i;
    }
    return out;
}

int ByteLen(const QString& s)
{
    int n = 0;
    for (char32_t c : s.toUcs4())
        n += CharByteLen(c);
    return n;
}

QString LeftBytes(const QString& s, int maxBytes)
{
    if (maxBytes <= 0)
        return QString();
    int n = 0;
    QString out;
    for (char32_t c : s.toUcs4()) {
        int w = CharByteLen(c);
        // Stops at the first character that would pass the limit. With maxBytes 3, "a中b" gives
        // "a中" (1+2 bytes), and "中中" gives "中".
        if (n + w > maxBytes)
            break;
        n += w;
        out.append(QString::fromUcs4(&c, 1));
    }
    return out;
}

} // namespace vt::CodePage
