// RTF reader. One pass over the bytes with an explicit stack of group
// states: no recursion, every step consumes input, so hostile or truncated
// text cannot overflow the stack or loop.
#include "core/CodePage.h"
#include "core/rtf/CjkFonts.h"
#include "core/rtf/Rtf.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QSet>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <cctype>
#include <iconv.h>
#include <vector>

namespace vt::rtf
{

namespace
{

// Groups opened past this depth are only counted in overflow_, so stack_ never holds more than 200
// entries. Everything inside them is skipped until the same number of closing braces brings
// overflow_ back to zero.
constexpr int kMaxDepth = 200;      // deeper groups are read as skipped
constexpr int kMaxUnicodeSkip = 16; // largest \ucN honoured
// A longer control word is still consumed whole, but only its first 32 letters are compared, so a
// long run of letters cannot grow the word.
constexpr int kMaxWordLen = 32;
// The length is checked before each append, so a decoded chunk can carry a name a little past 256.
// After that, the entry's further text is dropped.
constexpr int kMaxFontName = 256;

// Skip is inherited by inner groups because openGroup copies the enclosing group.
enum class Dest { Text, FontTable, ColorTable, Skip };

// Equal states continue the current run and a change starts a new one. 24 half points are 12 pt.
// color indexes colors_ directly, and an entry that is invalid (an empty ";" entry) sets no
// foreground.
struct CharState {
    int font = -1; // -1: the document's default font (\deff)
    int halfPoints = 24;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    int color = 0;
    bool operator==(const CharState&) const = default;
};

struct Group {
    Dest dest = Dest::Text;
    CharState chr;
    Qt::Alignment align = Qt::AlignLeft;
    int uc = 1;
};

// Charset 1 means the document's own code page in CharsetCodepage.
struct FontEntry {
    QString name;
    int charset = 1;
};

// Destinations whose content is no text of the page.
bool IsDestinationToSkip(const QByteArray& w)
{
    // The set is built on the first call. simplified() drops the trailing blank, so no empty word
    // gets in.
    static const QSet<QByteArray> kSkip = [] {
        const QByteArray words =
            "stylesheet info pict object objdata header footer headerl headerr headerf footerl "
            "footerr footerf footnote annotation atnid atnauthor atnref atndate xe tc txe rxe "
            "filetbl revtbl listtable listoverridetable themedata colorschememapping datastore "
            "latentstyles fldinst nonshppict shp shpinst shptxt sp bkmkstart bkmkend private "
            "template comment title author operator keywords subject doccomm buptim creatim "
            "printim revtim userprops pn generator pgdsctbl rsidtbl xmlnstbl ftnsep ftnsepc "
            "ftncn aftnsep aftnsepc aftncn blipuid mmathPr docvar formfield datafield "
            "protusertbl wgrffmtfilter ";
        QSet<QByteArray> set;
        for (const QByteArray& word : words.simplified().split(' '))
            set.insert(word);
        return set;
    }();
    return kSkip.contains(w);
}

// Declared ahead because CharsetCodepage uses it before its definition.
bool IsDoubleByte(int cp);

// An ANSI font in a document of a double-byte code page holds that code
// page's bytes (Chinese word processors write them so); *ansiFallback tells
// the decoder to try Windows-1252 when they make no sense there.
int CharsetCodepage(int charset, int docCp, bool* ansiFallback = nullptr)
{
    switch (charset) {
    case 0:
        if (IsDoubleByte(docCp)) {
            if (ansiFallback)
                *ansiFallback = true;
            return docCp;
        }
        return 1252;
    case 1:
        return docCp;
    case 2:
        return 0; // symbol: bytes are glyph numbers, read as Latin-1
    case 77:
        return 10000;
    case 128:
        return 932;
    case 129:
        return 949;
    case 134:
        return 936;
    case 136:
        return 950;
    case 161:
        return 1253;
    case 162:
        return 1254;
    case 163:
        return 1258;
    case 177:
        return 1255;
    case 178:
        return 1256;
    case 186:
        return 1257;
    case 204:
        return 1251;
    case 222:
        return 874;
    case 238:
        return 1250;
    case 255:
        return 437;
    default:
        return docCp;
    }
}

bool IsDoubleByte(int cp)
{
    return cp == 936 || cp == 932 || cp == 949 || cp == 950;
}

// 936 goes to CodePage::FromGbk, 65001 to UTF-8, and any other positive number through iconv as
// "CP<n>" (10000 as MACINTOSH). If iconv fails in any way (unknown name, bad or cut-off sequence),
// the bytes are read as Latin-1, one character per byte.
QString Decode(const QByteArray& bytes, int cp)
{
    if (cp == 936)
        return CodePage::FromGbk(bytes);
    if (cp == 65001)
        return QString::fromUtf8(bytes);
    if (cp > 0) {
        QByteArray name = cp == 10000 ? QByteArray("MACINTOSH") : "CP" + QByteArray::number(cp);
        iconv_t cd = iconv_open("UTF-8", name.constData());
        if (cd != reinterpret_cast<iconv_t>(-1)) {
            QByteArray out(bytes.size() * 4 + 4, Qt::Uninitialized);
            char* in = const_cast<char*>(bytes.constData());
            size_t inLeft = static_cast<size_t>(bytes.size());
            char* o = out.data();
            size_t outLeft = static_cast<size_t>(out.size());
            const size_t r = iconv(cd, &in, &inLeft, &o, &outLeft);
            iconv_close(cd);
            if (r != static_cast<size_t>(-1) && inLeft == 0) {
                out.resize(out.size() - static_cast<qsizetype>(outLeft));
                return QString::fromUtf8(out);
            }
        }
    }
    return QString::fromLatin1(bytes);
}

// Bytes flow from run() either to readControl, which dispatches to controlWord or controlSymbol,
// or to textByte. ASCII text is emitted at once, while other bytes wait in pend_ until any
// control, brace or ASCII byte makes flushBytes decode them under the current font. emitText
// gathers text with one CharState in run_, and flushRun inserts it with format(). A paragraph end
// only marks paraPending_, so a closing \par leaves no empty block behind.
class Reader
{
public:
    Reader(const QByteArray& in, QTextDocument* doc) : in_(in), doc_(doc), cursor_(doc) {}
    void run();

private:
    Group& top() { return stack_.back(); }
    // True before the first '{', inside groups past the depth limit, and inside a skipped
    // destination.
    bool skipping() const { return overflow_ > 0 || stack_.empty() || stack_.back().dest == Dest::Skip; }

    void openGroup();
    void closeGroup();
    void readControl();
    void controlWord(const QByteArray& w, int param, bool hasParam);
    void controlSymbol(char c);
    void textByte(uchar b);
    void flushBytes();
    void emitText(const QString& s);
    void flushRun();
    void paragraphEnd();
    void beforeText();
    void commitFont();
    int codepage(bool* ansiFallback = nullptr);
    QTextCharFormat format(const CharState& c) const;
    void finish();

    const QByteArray& in_;
    qsizetype pos_ = 0;
    QTextDocument* doc_;
    QTextCursor cursor_;

    std::vector<Group> stack_;
    int overflow_ = 0;  // groups opened beyond kMaxDepth and not yet closed
    int skipChars_ = 0; // fallback characters still to drop after \uN
    bool done_ = false;

    // 1252 until \ansicpg, \mac, \pc or \pca sets it.
    int docCp_ = 1252;
    // The font used for text whose CharState font is -1.
    int deff_ = 0;
    QHash<int, FontEntry> fonts_;
    QList<QColor> colors_;

    // font table entry being read
    int entryFont_ = -1;
    // Set from \fcharset of the entry being read. It decides the code page of the entry's name
    // bytes.
    int entryCharset_ = 1;
    // The stack depth at which the entry's \f was read. Closing a group at that depth or above
    // commits the entry.
    int entryDepth_ = 0;
    QString entryName_;
    // -1 means the component was not given. An entry with none of them becomes an invalid QColor.
    int red_ = -1, green_ = -1, blue_ = -1;

    // bytes of the document's code page not yet decoded
    QByteArray pend_;
    // Set after a double-byte lead byte, so the next byte, even one below 0x80, is kept as its
    // trail byte.
    bool leadOpen_ = false;

    // text run and paragraph being built
    QString run_;
    CharState runChr_;
    // A paragraph mark was read. The new block is made only when more text or another mark
    // follows.
    bool paraPending_ = false;
    // \cell marks not yet written. They become tabs in front of the next text.
    int cellSeps_ = 0;
    bool anyText_ = false;
    // The format of the last text read, given to the final block by finish().
    CharState lastChr_;
    Qt::Alignment lastAlign_ = Qt::AlignLeft;
};

// The document is cleared and filled inside one edit block, so the whole read undoes as one step.
// The loop stops at the end of the input or once the outer group closes. Bare CR and LF are
// skipped as layout only.
void Reader::run()
{
    InstallCjkFontSubstitutes();
    doc_->clear();
    cursor_ = QTextCursor(doc_);
    cursor_.beginEditBlock();
    const qsizetype n = in_.size();
    while (pos_ < n && !done_) {
        const char c = in_[pos_];
        switch (c) {
        case '{':
            ++pos_;
            openGroup();
            break;
        case '}':
            ++pos_;
            closeGroup();
            break;
        case '\\':
            readControl();
            break;
        case '\r':
        case '\n':
            ++pos_;
            break;
        default:
            ++pos_;
            if (skipChars_ > 0) {
                --skipChars_;
                break;
            }
            textByte(static_cast<uchar>(c));
            break;
        }
    }
    finish();
    cursor_.endEditBlock();
}

// Pending bytes are decoded under the enclosing group's font before the new group copies it. The
// first '{' pushes a default Group, with no depth check.
void Reader::openGroup()
{
    skipChars_ = 0;
    flushBytes();
    if (stack_.empty()) {
        stack_.push_back(Group{});
        return;
    }
    if (overflow_ > 0 || static_cast<int>(stack_.size()) >= kMaxDepth) {
        ++overflow_;
        return;
    }
    stack_.push_back(stack_.back());
}

// Bytes are flushed before the pop so they decode with the closing group's font. An entry like
// "{\f1\fcharset134 Name}" that has no ';' is committed here when its group closes.
void Reader::closeGroup()
{
    skipChars_ = 0;
    if (overflow_ > 0) {
        --overflow_;
        return;
    }
    if (stack_.empty())
        return;
    flushBytes();
    if (top().dest == Dest::FontTable && entryFont_ >= 0 && static_cast<int>(stack_.size()) <= entryDepth_)
        commitFont();
    stack_.pop_back();
    if (stack_.empty())
        done_ = true; // the document's outer group is closed: what follows is not part of it
}

// Example: "\fs24 x" gives the word "fs" with param 24, and the single space that ends the word is
// consumed. The value is capped at 0x7fffffff so long digit runs cannot overflow. A backslash at
// the end of the input does nothing.
void Reader::readControl()
{
    const qsizetype n = in_.size();
    ++pos_; // the backslash
    if (pos_ >= n)
        return;
    const char c = in_[pos_];
    if (std::isalpha(static_cast<uchar>(c))) {
        const qsizetype start = pos_;
        while (pos_ < n && std::isalpha(static_cast<uchar>(in_[pos_])))
            ++pos_;
        const QByteArray word = in_.mid(start, std::min<qsizetype>(pos_ - start, kMaxWordLen));
        bool hasParam = false;
        bool negative = false;
        long long value = 0;
        if (pos_ + 1 < n && in_[pos_] == '-' && std::isdigit(static_cast<uchar>(in_[pos_ + 1]))) {
            negative = true;
            ++pos_;
        }
        while (pos_ < n && std::isdigit(static_cast<uchar>(in_[pos_]))) {
            hasParam = true;
            value = std::min<long long>(value * 10 + (in_[pos_] - '0'), 0x7fffffffLL);
            ++pos_;
        }
        if (pos_ < n && in_[pos_] == ' ')
            ++pos_;
        const int param = static_cast<int>(negative ? -value : value);
        // \bin is handled in every state, even when skipping, because its bytes may look like
        // braces or backslashes. Its length is clamped to the remaining input, and it counts as
        // one fallback character.
        if (word == "bin") {
            // binary data may hold any byte, braces included: step over it in every state
            const qsizetype len = std::clamp<qsizetype>(hasParam ? param : 0, 0, n - pos_);
            pos_ += len;
            if (skipChars_ > 0)
                --skipChars_;
            return;
        }
        if (skipChars_ > 0) {
            --skipChars_;
            return;
        }
        controlWord(word, param, hasParam);
        return;
    }
    ++pos_;
    // \'hh needs two hex digits. Otherwise only the quote is consumed and no byte is produced. The
    // byte goes through textByte, so it decodes in the current font's code page.
    if (c == '\'') {
        int value = -1;
        if (pos_ + 2 <= n) {
            bool ok = false;
            value = in_.mid(pos_, 2).toInt(&ok, 16);
            if (ok && std::isxdigit(static_cast<uchar>(in_[pos_])) &&
                std::isxdigit(static_cast<uchar>(in_[pos_ + 1])))
                pos_ += 2;
            else
                value = -1;
        }
        if (skipChars_ > 0) {
            --skipChars_;
            return;
        }
        if (value >= 0)
            textByte(static_cast<uchar>(value));
        return;
    }
    if (skipChars_ > 0) {
        --skipChars_;
        return;
    }
    controlSymbol(c);
}

// Escaped braces and backslashes become plain text bytes. A backslash before CR or LF ends the
// paragraph.
void Reader::controlSymbol(char c)
{
    switch (c) {
    case '\\':
    case '{':
    case '}':
        textByte(static_cast<uchar>(c));
        break;
    case '*':
        // an optional destination: anything we do not read is skipped whole;
        // never the document's own group, so a stray \* cannot hide the text
        flushBytes();
        if (stack_.size() > 1 && overflow_ == 0)
            top().dest = Dest::Skip;
        break;
    case '~':
        flushBytes();
        emitText(QString(QChar(0x00A0)));
        break;
    case '_':
        flushBytes();
        emitText(QString(QChar(0x2011)));
        break;
    case '\r':
    case '\n':
        flushBytes();
        if (!skipping() && top().dest == Dest::Text)
            paragraphEnd();
        break;
    case '\t':
        flushBytes();
        emitText(QStringLiteral("\t"));
        break;
    default: // \- optional hyphen, \| \: and the like: nothing to show
        break;
    }
}

// Bytes are flushed first so earlier bytes decode under the font in effect before this word.
void Reader::controlWord(const QByteArray& w, int param, bool hasParam)
{
    flushBytes();
    if (overflow_ > 0 || stack_.empty())
        return;
    Group& g = top();
    if (w == "uc") {
        g.uc = std::clamp(hasParam ? param : 1, 0, kMaxUnicodeSkip);
        return;
    }
    if (w == "u") {
        if (!hasParam)
            return;
        int v = param;
        if (v < 0)
            v += 65536;
        v = std::clamp(v, 0, 0xFFFF);
        emitText(QString(QChar(static_cast<char16_t>(v))));
        // This is set even inside a skipped group, so the fallback is dropped there as well.
        skipChars_ = g.uc;
        return;
    }
    // A skipped group cannot be turned back into a table.
    if (w == "fonttbl") {
        if (g.dest != Dest::Skip)
            g.dest = Dest::FontTable;
        return;
    }
    if (w == "colortbl") {
        if (g.dest != Dest::Skip)
            g.dest = Dest::ColorTable;
        return;
    }
    // This is checked before the destination switch, so a skip word hides its group even inside
    // the font or colour table.
    if (IsDestinationToSkip(w)) {
        g.dest = Dest::Skip;
        return;
    }
    switch (g.dest) {
    case Dest::Skip:
        return;
    case Dest::FontTable:
        // A new \f commits the previous entry if no ';' ended it, then starts a fresh entry with
        // charset 1 and records its depth.
        if (w == "f") {
            if (entryFont_ >= 0)
                commitFont();
            entryFont_ = hasParam ? param : 0;
            entryCharset_ = 1;
            entryName_.clear();
            entryDepth_ = static_cast<int>(stack_.size());
        } else if (w == "fcharset") {
            entryCharset_ = param;
        }
        return;
    case Dest::ColorTable:
        // Components are held until ';' arrives in textByte.
        if (w == "red")
            red_ = std::clamp(param, 0, 255);
        else if (w == "green")
            green_ = std::clamp(param, 0, 255);
        else if (w == "blue")
            blue_ = std::clamp(param, 0, 255);
        return;
    case Dest::Text:
        break;
    }

    CharState& c = g.chr;
    // \b and \b1 turn the property on, \b0 turns it off.
    const bool on = !hasParam || param != 0;
    if (w == "ansicpg") {
        if (param > 0)
            docCp_ = param;
    } else if (w == "ansi") {
        docCp_ = 1252;
    } else if (w == "mac") {
        docCp_ = 10000;
    } else if (w == "pc") {
        docCp_ = 437;
    } else if (w == "pca") {
        docCp_ = 850;
    } else if (w == "deff") {
        deff_ = param;
    } else if (w == "plain") {
        c = CharState{};
    } else if (w == "f") {
        c.font = param;
    } else if (w == "fs") {
        c.halfPoints = std::clamp(hasParam ? param : 24, 2, 3276);
    } else if (w == "b") {
        c.bold = on;
    } else if (w == "i") {
        c.italic = on;
    } else if (w == "ul" || (w.startsWith("ul") && w != "ulnone" && w != "ulc")) {
        c.underline = on;
    } else if (w == "ulnone") {
        c.underline = false;
    } else if (w == "strike" || w == "striked") {
        c.strike = on;
    } else if (w == "cf") {
        c.color = param;
    } else if (w == "pard") {
        g.align = Qt::AlignLeft;
    } else if (w == "ql") {
        g.align = Qt::AlignLeft;
    } else if (w == "qc") {
        g.align = Qt::AlignHCenter;
    } else if (w == "qr") {
        g.align = Qt::AlignRight;
    } else if (w == "qj" || w == "qd") {
        g.align = Qt::AlignJustify;
    } else if (w == "par" || w == "sect" || w == "page" || w == "row" || w == "nestrow") {
        paragraphEnd();
    } else if (w == "line") {
        emitText(QString(QChar::LineSeparator));
    } else if (w == "tab") {
        emitText(QStringLiteral("\t"));
    } else if (w == "cell" || w == "nestcell") {
        ++cellSeps_;
    } else if (w == "emdash") {
        emitText(QString(QChar(0x2014)));
    } else if (w == "endash") {
        emitText(QString(QChar(0x2013)));
    } else if (w == "bullet") {
        emitText(QString(QChar(0x2022)));
    } else if (w == "lquote") {
        emitText(QString(QChar(0x2018)));
    } else if (w == "rquote") {
        emitText(QString(QChar(0x2019)));
    } else if (w == "ldblquote") {
        emitText(QString(QChar(0x201C)));
    } else if (w == "rdblquote") {
        emitText(QString(QChar(0x201D)));
    } else if (w == "emspace") {
        emitText(QString(QChar(0x2003)));
    } else if (w == "enspace") {
        emitText(QString(QChar(0x2002)));
    }
    // every other word changes nothing we keep
}

// Inside the font table, the entry's own charset decides, so font names decode correctly.
// Elsewhere the current font's charset decides, and a font not in the table falls back to docCp_.
int Reader::codepage(bool* ansiFallback)
{
    if (stack_.empty())
        return docCp_;
    if (top().dest == Dest::FontTable)
        return CharsetCodepage(entryCharset_, docCp_, ansiFallback);
    const int f = top().chr.font < 0 ? deff_ : top().chr.font;
    const auto it = fonts_.constFind(f);
    return it == fonts_.constEnd() ? docCp_ : CharsetCodepage(it->charset, docCp_, ansiFallback);
}

// In the colour table only ';' matters: "\red255\green0\blue0;" appends QColor(255,0,0), a
// component not given counts as 0, and a bare ";" appends an invalid colour.
void Reader::textByte(uchar b)
{
    if (skipping())
        return;
    Group& g = top();
    if (g.dest == Dest::ColorTable) {
        if (b == ';') {
            colors_.append(red_ < 0 && green_ < 0 && blue_ < 0
                               ? QColor()
                               : QColor(std::max(red_, 0), std::max(green_, 0), std::max(blue_, 0)));
            red_ = green_ = blue_ = -1;
        }
        return;
    }
    const int cp = codepage();
    // An ASCII byte is text at once unless it follows an open lead byte. GBK trail bytes can lie
    // in 0x40–0x7E and must not be read as letters.
    if (b < 0x80 && !(leadOpen_ && IsDoubleByte(cp))) {
        flushBytes();
        if (g.dest == Dest::FontTable) {
            if (b == ';')
                commitFont();
            else if (entryFont_ >= 0 && entryName_.size() < kMaxFontName)
                entryName_.append(QChar(b));
            return;
        }
        // Control characters other than tab are dropped.
        if (b == '\t')
            emitText(QStringLiteral("\t"));
        else if (b >= 0x20)
            emitText(QString(QChar(b)));
        return;
    }
    pend_.append(static_cast<char>(b));
    // A lead byte opens a pair and the very next byte closes it, whatever its value.
    if (leadOpen_)
        leadOpen_ = false;
    else
        leadOpen_ = IsDoubleByte(cp) && b >= 0x81 && b <= 0xFE;
}

// pend_ is cleared before the skipping check, so bytes gathered in a skipped group are thrown
// away.
void Reader::flushBytes()
{
    if (pend_.isEmpty())
        return;
    const QByteArray bytes = pend_;
    pend_.clear();
    leadOpen_ = false;
    if (skipping())
        return;
    bool ansiFallback = false;
    QString s = Decode(bytes, codepage(&ansiFallback));
    // The 1252 retry is only for ANSI fonts in a double-byte document, and only when the first
    // decode produced a replacement character.
    if (ansiFallback && s.contains(QChar::ReplacementCharacter))
        s = Decode(bytes, 1252);
    if (top().dest == Dest::FontTable) {
        if (entryFont_ >= 0 && entryName_.size() < kMaxFontName)
            entryName_ += s;
        return;
    }
    emitText(s);
}

// Text with a CharState equal to the current run's joins that run. A different state first flushes
// the old run.
void Reader::emitText(const QString& s)
{
    if (skipping())
        return;
    Group& g = top();
    if (g.dest == Dest::FontTable) {
        if (entryFont_ >= 0 && entryName_.size() < kMaxFontName)
            entryName_ += s;
        return;
    }
    if (g.dest != Dest::Text)
        return;
    beforeText();
    if (!(g.chr == runChr_) && !run_.isEmpty())
        flushRun();
    runChr_ = g.chr;
    run_ += s;
    anyText_ = true;
    lastChr_ = g.chr;
    lastAlign_ = g.align;
}

// The block for a pending paragraph mark is inserted only now, before the first text after it.
void Reader::beforeText()
{
    if (paraPending_) {
        flushRun();
        cursor_.insertBlock();
        paraPending_ = false;
    }
    if (cellSeps_ > 0) {
        run_ += QString(cellSeps_, QLatin1Char('\t'));
        cellSeps_ = 0;
    }
}

// Family names are set as stored in the font table. Example: \fs21 gives 10.5 pt.
QTextCharFormat Reader::format(const CharState& c) const
{
    QTextCharFormat f;
    const auto it = fonts_.constFind(c.font < 0 ? deff_ : c.font);
    if (it != fonts_.constEnd() && !it->name.isEmpty())
        f.setFontFamilies(QStringList{it->name});
    f.setFontPointSize(c.halfPoints / 2.0);
    f.setFontWeight(c.bold ? QFont::Bold : QFont::Normal);
    f.setFontItalic(c.italic);
    f.setFontUnderline(c.underline);
    f.setFontStrikeOut(c.strike);
    if (c.color >= 0 && c.color < colors_.size() && colors_[c.color].isValid())
        f.setForeground(colors_[c.color]);
    return f;
}

void Reader::flushRun()
{
    if (run_.isEmpty())
        return;
    cursor_.insertText(run_, format(runChr_));
    run_.clear();
}

// A paragraph mark that is still pending (an empty paragraph) gets its block here, so "\par\par"
// leaves an empty line. The block then takes the group's alignment, and its character format sets
// the height of an empty line.
void Reader::paragraphEnd()
{
    if (paraPending_) {
        flushRun();
        cursor_.insertBlock();
    }
    cellSeps_ = 0; // separators after a row's last cell show nothing
    flushRun();
    QTextBlockFormat bf = cursor_.blockFormat();
    bf.setAlignment(top().align);
    cursor_.setBlockFormat(bf);
    cursor_.setBlockCharFormat(format(top().chr));
    paraPending_ = true;
}

// An entry with a number already in the table replaces the earlier one. The name is trimmed of
// blanks around it.
void Reader::commitFont()
{
    if (entryFont_ >= 0) {
        FontEntry e;
        e.name = entryName_.trimmed();
        e.charset = entryCharset_;
        fonts_.insert(entryFont_, e);
    }
    entryFont_ = -1;
    entryName_.clear();
    entryCharset_ = 1;
}

// If the text ended with \par, paraPending_ is set and no extra empty block is made.
void Reader::finish()
{
    // a document cut short keeps what was read; its open groups end here
    if (!stack_.empty())
        flushBytes();
    if (!run_.isEmpty() || (!paraPending_ && anyText_)) {
        flushRun();
        QTextBlockFormat bf = cursor_.blockFormat();
        bf.setAlignment(lastAlign_);
        cursor_.setBlockFormat(bf);
        cursor_.setBlockCharFormat(format(lastChr_));
    }
}

} // namespace

// A UTF-8 byte order mark is skipped before the blanks.
bool LooksLikeRtf(const QByteArray& text)
{
    qsizetype i = 0;
    if (text.startsWith("\xEF\xBB\xBF"))
        i = 3;
    while (i < text.size() && std::isspace(static_cast<uchar>(text[i])))
        ++i;
    return text.mid(i, 5) == "{\\rtf";
}

bool ReadRtf(const QByteArray& rtf, QTextDocument* doc)
{
    if (!doc || !LooksLikeRtf(rtf))
        return false;
    Reader r(rtf, doc);
    r.run();
    return true;
}

bool ReadRtf(const QString& rtf, QTextDocument* doc)
{
    // Characters beyond ASCII in held text stand for themselves: each becomes
    // a Unicode escape in a group of its own, so no fallback is skipped.
    QByteArray bytes;
    bytes.reserve(rtf.size());
    for (QChar ch : rtf) {
        if (ch.unicode() < 0x80)
            bytes.append(static_cast<char>(ch.unicode()));
        else
            bytes += "{\\uc0\\u" + QByteArray::number(static_cast<short>(ch.unicode())) + "}";
    }
    return ReadRtf(bytes, doc);
}

} // namespace vt::rtf
