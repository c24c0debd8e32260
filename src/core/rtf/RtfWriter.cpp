/*
 * Writes a QTextDocument as RTF in one pass over its blocks and fragments. While the body is
 * built, Tables collects each font family and colour in order of first use. The header, with the
 * font table and colour table, is put in front of the body afterwards, because the indices are
 * known only once the body is done. Each fragment becomes a group of its own with its complete
 * formatting words. Each paragraph ends with \par, which carries the block's own font.
 */
#include "core/CodePage.h"
#include "core/rtf/Rtf.h"

#include <QColor>
#include <QList>
#include <QStringList>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <cmath>

namespace vt::rtf
{

namespace
{

// Font indices are 0-based positions in fonts. color() returns position + 1 because the written
// colour table starts with an empty ";" entry, so the first colour used becomes \cf1. Both look
// entries up with indexOf, so a repeated family or colour reuses its entry.
struct Tables {
    QStringList fonts;
    QList<QRgb> colors; // colour table entry i + 1

    int font(const QString& name)
    {
        int i = fonts.indexOf(name);
        if (i < 0) {
            fonts << name;
            i = static_cast<int>(fonts.size()) - 1;
        }
        return i;
    }
    int color(QRgb rgb)
    {
        int i = colors.indexOf(rgb);
        if (i < 0) {
            colors << rgb;
            i = static_cast<int>(colors.size()) - 1;
        }
        return i + 1;
    }
};

// Text beyond ASCII is written as \uN with "?" as the fallback of readers
// that know no Unicode (\uc1 is set once in the header).
void AppendEscaped(QString& out, const QString& text)
{
    for (QChar ch : text) {
        const char16_t u = ch.unicode();
        switch (u) {
        case '\\':
            out += QLatin1String("\\\\");
            continue;
        case '{':
            out += QLatin1String("\\{");
            continue;
        case '}':
            out += QLatin1String("\\}");
            continue;
        case '\t':
            out += QLatin1String("\\tab ");
            continue;
        case 0x2028:
            out += QLatin1String("\\line ");
            continue;
        case 0x00A0:
            out += QLatin1String("\\~");
            continue;
        case 0xFFFC:
            continue; // an embedded object: no text of its own
        default:
            break;
        }
        if (u >= 0x20 && u < 0x7F)
            out += ch;
        else if (u >= 0x80)
            out += QStringLiteral("\\u%1?").arg(static_cast<short>(u));
        // other control characters are dropped
    }
}

// A font name in the font table: GBK bytes where it has Chinese characters,
// as the word processors of the system's code page write it.
QString FontNameRtf(const QString& name, bool* cjk)
{
    QString out;
    *cjk = false;
    for (QChar ch : name) {
        const char16_t u = ch.unicode();
        if (u == ';' || u < 0x20)
            continue;
        if (u == '\\' || u == '{' || u == '}') {
            out += QLatin1Char('\\');
            out += ch;
        } else if (u < 0x80) {
            out += ch;
        } else {
            *cjk = true;
            const QByteArray gbk = CodePage::ToGbk(QString(ch));
            if (gbk == "?") {
                out += QStringLiteral("\\u%1?").arg(static_cast<short>(u));
            } else {
                for (char b : gbk)
                    out += QStringLiteral("\\'%1").arg(static_cast<uchar>(b), 2, 16, QLatin1Char('0'));
            }
        }
    }
    return out;
}

// The format's own font is used only when the format sets a family, so fragments without one are
// written with the document's default family.
QString FamilyOf(const QTextCharFormat& f, const QTextDocument& doc)
{
    if (f.hasProperty(QTextFormat::FontFamilies) || f.hasProperty(QTextFormat::FontFamily)) {
        const QFont font = f.font();
        const QString fam = font.families().value(0, font.family());
        if (!fam.isEmpty())
            return fam;
    }
    const QFont def = doc.defaultFont();
    return def.families().value(0, def.family());
}

// Sizes are given in half points. A pixel size counts as 0.75 pt per pixel, and 12 pt is used when
// neither the format nor the default font has a size. Example: 10.5 pt gives lround(21.0) = 21.
// The result is never below 2.
int HalfPointsOf(const QTextCharFormat& f, const QTextDocument& doc)
{
    double pt = 0;
    if (f.hasProperty(QTextFormat::FontPointSize))
        pt = f.fontPointSize();
    else if (f.hasProperty(QTextFormat::FontPixelSize))
        pt = f.intProperty(QTextFormat::FontPixelSize) * 0.75;
    if (pt <= 0) {
        const QFont def = doc.defaultFont();
        pt = def.pointSizeF() > 0 ? def.pointSizeF() : (def.pixelSize() > 0 ? def.pixelSize() * 0.75 : 12.0);
    }
    return std::max(2, static_cast<int>(std::lround(pt * 2)));
}

// Every run states its font and size, so no group depends on the formatting of the one before it.
// A weight above Medium counts as bold. A colour is written only when the format sets a foreground
// brush with a style.
QString RunWords(const QTextCharFormat& f, const QTextDocument& doc, Tables& t)
{
    QString w = QStringLiteral("\\f%1\\fs%2").arg(t.font(FamilyOf(f, doc))).arg(HalfPointsOf(f, doc));
    if (f.fontWeight() > QFont::Medium)
        w += QLatin1String("\\b");
    if (f.fontItalic())
        w += QLatin1String("\\i");
    if (f.fontUnderline())
        w += QLatin1String("\\ul");
    if (f.fontStrikeOut())
        w += QLatin1String("\\strike");
    if (f.hasProperty(QTextFormat::ForegroundBrush) && f.foreground().style() != Qt::NoBrush)
        w += QStringLiteral("\\cf%1").arg(t.color(f.foreground().color().rgb()));
    return w;
}

// Left and unknown alignments give no word, because \pard in front of it already resets to left.
// Centre is tested before justify and right.
QString AlignWord(Qt::Alignment a)
{
    a &= Qt::AlignHorizontal_Mask;
    if (a & Qt::AlignHCenter)
        return QStringLiteral("\\qc");
    if (a & Qt::AlignJustify)
        return QStringLiteral("\\qj");
    if (a & (Qt::AlignRight | Qt::AlignTrailing))
        return QStringLiteral("\\qr");
    return {};
}

} // namespace

QString WriteRtf(const QTextDocument& doc)
{
    Tables t;
    QString body;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        body += QLatin1String("\\pard") + AlignWord(b.blockFormat().alignment());
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            if (!frag.isValid() || frag.text().isEmpty())
                continue;
            body += QLatin1Char('{') + RunWords(frag.charFormat(), doc, t) + QLatin1Char(' ');
            AppendEscaped(body, frag.text());
            body += QLatin1Char('}');
        }
        // the paragraph mark carries the block's own font, which sets the
        // height of an empty line
        const QTextCharFormat bf = b.charFormat();
        body +=
            QStringLiteral("\\f%1\\fs%2\\par\r\n").arg(t.font(FamilyOf(bf, doc))).arg(HalfPointsOf(bf, doc));
    }

    QString out = QStringLiteral("{\\rtf1\\ansi\\ansicpg936\\deff0{\\fonttbl");
    for (int i = 0; i < t.fonts.size(); ++i) {
        bool cjk = false;
        const QString name = FontNameRtf(t.fonts[i], &cjk);
        out += QStringLiteral("{\\f%1\\fnil\\fcharset%2 %3;}").arg(i).arg(cjk ? 134 : 0).arg(name);
    }
    out += QLatin1String("}\r\n");
    if (!t.colors.isEmpty()) {
        out += QLatin1String("{\\colortbl ;");
        for (QRgb c : t.colors)
            out += QStringLiteral("\\red%1\\green%2\\blue%3;").arg(qRed(c)).arg(qGreen(c)).arg(qBlue(c));
        out += QLatin1String("}\r\n");
    }
    out += QLatin1String("\\viewkind4\\uc1\r\n");
    out += body;
    out += QLatin1String("}\r\n");
    return out;
}

} // namespace vt::rtf
