#pragma once
// A Word document (.docx) made from a template (.dotx or .docx) and edited in
// memory: find and replace, the first table, page orientation and widths.
#include "core/office/OoxmlPackage.h"

#include <QFont>
#include <QString>
#include <map>
#include <memory>
#include <pugixml.hpp>
#include <string>

namespace vt
{

class WordDocument;

// A part of a document that fonts apply to: a table cell, a paragraph, a run.
struct WordRange {
    const WordDocument* doc = nullptr;
    pugi::xml_node node;
    bool isValid() const { return doc && node; }
};

// A table of a document. Rows and columns count from 1, as the word
// processor counts them. A default table is "no table".
class WordTable
{
public:
    WordTable() = default;
    WordTable(WordDocument* doc, pugi::xml_node tbl) : doc_(doc), tbl_(tbl) {}
    bool isValid() const { return bool(tbl_); }
    int rowCount() const;
    int colCount() const;
    // Adds an empty column at the end, shaped like the last one.
    void addColumn();
    // Adds an empty row at the end (shaped like the last row) or before a row
    // (shaped like that row).
    void addRowAtEnd();
    void addRowBefore(int row);
    void setHeadingRow(int row, bool on);
    // The cell, or a null node when the row or column does not exist.
    pugi::xml_node cell(int row, int col) const;
    WordRange cellRange(int row, int col) const { return {doc_, cell(row, col)}; }
    // Replaces the content of a cell by text; line breaks start new paragraphs.
    bool setCellText(int row, int col, const QString& text);
    QString cellText(int row, int col) const;
    // Width of a whole column, in points.
    void setColumnWidth(int col, double points);
    // Shares the given width equally among all columns.
    void spreadColumns(double totalPoints);

private:
    pugi::xml_node row(int r) const;
    const std::string& w(const char* local) const;
    WordDocument* doc_ = nullptr;
    pugi::xml_node tbl_;
};

class WordDocument
{
public:
    // Opens a template or document as the base of a new document; false with a reason.
    bool loadTemplate(const QString& path, QString* error);

    // Replaces the placeholder (case-insensitive, also when split over several
    // runs) by value. count <= 0 replaces every occurrence; otherwise up to
    // count occurrences, each searched from the start. Returns the number replaced.
    int replace(const QString& placeholder, const QString& value, int count);
    // The plain text of the body, paragraphs ended by "\n" (for checks).
    QString text() const;

    WordTable firstTable();

    // 0 portrait, 1 landscape. Changing it swaps page width and height.
    void setOrientation(int orientation);
    double pageWidthPoints() const;
    // The page width less the left and right margins, in points.
    double textWidthPoints() const;

    QByteArray toBytes(QString* error, int level = 6);
    bool save(const QString& path, QString* error);

    // The element name in the document's prefix for the main namespace ("w:p").
    // The returned name lives as long as the document, so its c_str() may be
    // kept by pugixml iterators.
    const std::string& w(const char* local) const
    {
        auto it = names_.find(local);
        if (it == names_.end())
            it = names_.emplace(local, prefix_ + local).first;
        return it->second;
    }

    // Bookkeeping of the application session.
    QString name; // shown name, the file name it is saved under
    QString path; // where it was saved, "" before
    bool saved = false;

private:
    pugi::xml_node body() const { return doc_.document_element().child(w("body").c_str()); }
    std::vector<pugi::xml_node> sections() const;
    bool replaceOnce(pugi::xml_node para, const QString& placeholder, const QString& value, int& from);

    OoxmlPackage pkg_;
    QString mainPart_;
    pugi::xml_document doc_;
    std::string prefix_ = "w:";
    mutable std::map<std::string, std::string> names_;
};

// Font and colour of a range. With setFont the font comes from font, or is
// 宋体 12 points plain when font is null; colour is a 32-bit RGB value with
// red in the low byte, or -1 for automatic.
void ApplyWordFont(const WordRange& range, const QFont* font, qint64 colour, bool setFont);

} // namespace vt
