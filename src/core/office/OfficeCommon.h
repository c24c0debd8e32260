#pragma once
// What the Word and Excel routines share: the two-dimensional text array, the
// progress callbacks, the wait cursor, and "show the document" (save it, then
// open it with the desktop's default application).
#include "core/MsgBox.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace vt
{

// A two-dimensional text array indexed (row, column), both from 0. A
// default-constructed table has no bounds, as an array never dimensioned.
class TextTable
{
public:
    TextTable() = default;
    TextTable(int rows, int cols) { resize(rows, cols); }
    void resize(int rows, int cols)
    {
        rows_ = rows < 0 ? 0 : rows;
        cols_ = cols < 0 ? 0 : cols;
        cells_.assign(size_t(rows_) * size_t(cols_), QString());
    }
    int rows() const { return rows_; }
    int cols() const { return cols_; }
    bool isEmpty() const { return rows_ == 0 || cols_ == 0; }
    QString& at(int row, int col) { return cells_[size_t(row) * size_t(cols_) + size_t(col)]; }
    const QString& at(int row, int col) const { return cells_[size_t(row) * size_t(cols_) + size_t(col)]; }
    // Builds a table from rows of texts; short rows are padded with "".
    static TextTable fromRows(const std::vector<std::vector<QString>>& rows);

private:
    int rows_ = 0;
    int cols_ = 0;
    std::vector<QString> cells_;
};

// A progress bar as the office routines see it. Callers bind the members to
// their bar; any member may be empty.
struct OfficeProgress {
    std::function<void(int maximum)> start; // show the bar with this maximum and the value 0
    std::function<void(int value)> value;
    std::function<void()> done; // hide the bar
};

// Drives an optional OfficeProgress and hides the bar when it goes out of scope.
class ProgressRun
{
public:
    explicit ProgressRun(const OfficeProgress* p) : p_(p) {}
    ~ProgressRun() { finish(); }
    void start(int maximum);
    void set(int value);
    void step() { set(value_ + 1); }
    void finish();

private:
    const OfficeProgress* p_;
    int value_ = 0;
    bool shown_ = false;
};

// Shows the hourglass for the lifetime of the object (only when a GUI runs).
class WaitCursor
{
public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    bool active_ = false;
};

// Where shown documents are saved: SysRes/Export (kept across runs) unless a
// folder was chosen.
QString OfficeOutputFolder();
void SetOfficeOutputFolder(const QString& folder);
// Documents cannot be made when the output folder cannot be made or written.
bool OfficeOutputUsable(QString* why);
// The same check; a failure shows the reason, then message (information box titled "提示").
bool OfficeOutputUsableOrSay(const QString& message);
// Where a document of this file name is saved to be shown: the output folder,
// under a fresh name when the name is taken.
QString ShownPath(const QString& fileName);
// Opens a shown document; when no application opens it, says where it lies.
void OpenShown(const QString& path, const QString& what);
// A file name in the output folder not yet taken, named after what it holds
// and the time: "base yyyy-MM-dd HHmm" + suffix, then " (2)", " (3)" ...
QString NewOfficeFileName(const QString& base, const QString& suffix);

// The quit question over documents not yet saved: "是否保存对下列<kind>的修改？"
// and their names, or "是否保存对 <name> 的修改？" for one. Returns vbYes, vbNo or vbCancel.
int AskToSaveChanges(const QStringList& names, const QString& kind);

// Ends a session's documents (each with name, saved and save(path, error)):
// with ask the operator chooses (Cancel returns false and keeps them), with
// save the documents not saved yet are saved in the output folder. Nothing is
// asked when every document is saved.
template <class Documents>
bool CloseDocuments(const Documents& docs, bool ask, bool save, const QString& kind)
{
    QStringList names;
    for (const auto& d : docs)
        if (!d->saved)
            names << d->name;
    if (names.isEmpty())
        return true;
    if (ask) {
        const int a = AskToSaveChanges(names, kind);
        if (a == vbCancel)
            return false;
        save = a == vbYes;
    }
    if (save)
        for (const auto& d : docs)
            if (!d->saved) {
                QString ignored;
                d->save(OfficeOutputFolder() + d->name, &ignored); // a failing step is skipped
            }
    return true;
}

// Opens a saved document with the desktop's default application; tests
// replace it. Returns the previous opener.
using DocumentOpener = std::function<bool(const QString& path)>;
DocumentOpener SetDocumentOpener(DocumentOpener opener);
bool OpenDocument(const QString& path);

// A template path as callers name it may still carry the old extension
// (".dot", ".xls", ".xlt"); the shipped file then has the same name with "x".
QString ResolveTemplatePath(const QString& path);

namespace office
{
// The leading numeric value of a text, as a settings value is read ("12ab" -> 12, "" -> 0).
double LeadingValue(const QString& text);
// Rounds to the nearest integer, a tie to the even one.
double RoundHalfEven(double v);
// Number of lines of a text: lines end at CR LF, LF or CR; at least 1.
int LineCount(const QString& text);
} // namespace office

} // namespace vt
