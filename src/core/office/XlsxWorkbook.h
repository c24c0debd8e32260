#pragma once
// An Excel workbook (.xlsx) written from scratch or from a template
// (.xltx/.xlsx). Only the first sheet is edited; everything else in a
// template is carried over untouched. Rows and columns count from 1.
#include "core/office/OoxmlPackage.h"

#include <QString>
#include <array>
#include <map>
#include <pugixml.hpp>
#include <string>
#include <vector>

namespace vt
{

class XlsxWorkbook
{
public:
    // Excel's column-width unit is characters of the default font; these are
    // the numbers of that font (宋体 11) the estimates use.
    static constexpr double kDefaultRowHeight = 14.25;
    static constexpr double kMaxColumnWidth = 255;

    bool createNew(QString* error);
    bool loadTemplate(const QString& path, QString* error);

    // A value: a plain decimal number becomes a number cell, anything else a
    // text cell. setText always makes a text cell.
    void setValue(int row, int col, const QString& text);
    void setText(int row, int col, const QString& text);
    QString cellText(int row, int col) const;

    void setColumnWidth(int col, double chars);
    double columnWidth(int col) const; // 0 when the column has the default width
    // Formats a whole column as text ("@"): its cells and cells typed later.
    void setColumnTextFormat(int col);
    void setWrap(int row, int col);
    void merge(int row1, int col1, int row2, int col2);
    // Height in points; custom heights are kept by the spreadsheet program.
    void setRowHeight(int row, double points, bool custom);
    double rowHeight(int row) const; // the default height when none is set
    // Fits widths of columns col1..col2 to their texts (merged cells aside);
    // a column without any text keeps its width.
    void autoFitColumns(int col1, int col2);
    // Fits heights of rows row1..row2 to their lines (custom heights dropped).
    void autoFitRows(int row1, int row2);

    QByteArray toBytes(QString* error, int level = 6);
    bool save(const QString& path, QString* error, int level = 6);

    // Bookkeeping of the application session.
    QString name;
    QString path;
    bool saved = false;

private:
    enum class Kind : unsigned char { Empty, Number, String, Raw };
    struct Cell {
        Kind kind = Kind::Empty;
        int style = -1;
        QString text;      // value text of Number/String
        std::string tAttr; // Raw: the template cell's type
        std::string inner; // Raw: the template cell's content
    };
    struct Row {
        double height = -1;
        bool custom = false;
        std::vector<std::pair<std::string, std::string>> attrs; // other attributes from the template
        std::map<int, Cell> cells;
    };
    struct Col {
        double width = -1;
        bool customWidth = false;
        int style = -1;
        std::vector<std::pair<std::string, std::string>> attrs;
    };

    bool setUpParts(QString* error);
    bool loadSheetData(QString* error);
    Cell& cell(int row, int col);
    int styleOf(int row, int col) const;
    int derivedStyle(int base, bool wrap, bool text);
    int stringIndex(const QString& s);
    std::vector<std::array<int, 4>> mergedAreas() const;
    QByteArray sheetXml();
    QByteArray sharedStringsXml() const;

    OoxmlPackage pkg_;
    QString workbookPart_, sheetPart_, stylesPart_, stringsPart_;
    pugi::xml_document sheet_, styles_;
    std::map<int, Row> rows_;
    std::map<int, Col> cols_;
    std::vector<std::string> templateStrings_; // <si> items of the template, raw
    std::vector<QString> strings_;             // strings added here
    std::vector<std::string> merges_;
    std::map<std::tuple<int, bool, bool>, int> derived_;
    std::vector<bool> wrapStyles_; // per cellXfs index: wraps text
};

// "A1"-style names.
QString ColumnLetters(int col);
QString CellName(int row, int col);

} // namespace vt
