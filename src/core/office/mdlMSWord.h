#pragma once
// Word documents: a report or notice made from a template, its placeholders
// replaced and its first table filled, then shown to the operator.
#include "core/office/OfficeCommon.h"
#include "core/office/WordDocument.h"

#include <QFont>
#include <QString>
#include <memory>
#include <vector>

namespace vt
{

// The word-processing session: the documents made and not yet closed.
class WordApp
{
public:
    // A new document from a template; null with a reason when it cannot be read.
    // The document is named docName, else after its template.
    WordDocument* addDocument(const QString& templatePath, QString* error,
                              const QString& docName = QString());
    // Saves the document in the output folder and opens it with the desktop's
    // default application; false with a reason when it cannot be saved.
    bool showDocument(WordDocument& doc, QString* error);
    std::vector<std::unique_ptr<WordDocument>> documents;
};

// Null, after telling the operator why, when documents cannot be made here.
std::unique_ptr<WordApp> CreateWordApp();
// saveMode -2 asks, -1 saves the documents not saved yet, 0 does not save.
// Cancel at the question keeps the session (app stays set).
void QuitWord(std::unique_ptr<WordApp>& app, int saveMode);

// Fills a document made from templatePath: replaceTable holds (placeholder,
// value) rows, data the table rows from startRow on. True when the document
// was made and shown.
bool WriteWordDoc(const QString& templatePath, const TextTable& data, const TextTable& replaceTable,
                  int startRow, int headingRows, const QString& columnWidths,
                  const OfficeProgress* progress = nullptr, const QString& docName = QString());

// count <= 0 replaces every occurrence, otherwise up to count, each searched from the start.
void ReplaceWordText(WordDocument& document, const QString& placeholder, const QString& value, int count);
// Adds count empty rows before beforeRow, or at the end when beforeRow is 0 or beyond the table.
void AddWordTableRows(WordTable& table, int count, int beforeRow);
// Writes text into a cell; font null keeps the cell's font; colour -1 keeps its colour.
void SetTableRangeTxt(WordTable& table, int row, int column, const QString& text, const QFont* font = nullptr,
                      qint64 colour = -1, bool showError = false);
void SetRangeFont(const WordRange& range, const QFont* font, qint64 colour);

} // namespace vt
