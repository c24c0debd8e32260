#pragma once
// Helpers of the office tests: a program folder with the shipped templates,
// an opener that records instead of starting a desktop application, and
// real third-party readers (python3-openpyxl, python3-docx) run as processes.
#include "common/TestSupport.h"
#include "core/office/OfficeCommon.h"
#include "core/widgets/CommonDialog.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QStringList>
#include <gtest/gtest.h>
#include <ostream>
#include <utility>
#include <vector>

// Readable QString values in failure messages.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace vt::test
{

// The Debian interpreter carries the packages scripts/deps installs; a
// python3 earlier on PATH may not.
inline QString Python()
{
    return QFileInfo::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                                 : QStringLiteral("python3");
}

// Runs a python script with arguments; the script prints JSON on stdout.
inline QJsonDocument RunPython(const QString& script, const QStringList& args = {})
{
    QProcess p;
    p.start(Python(), QStringList{QStringLiteral("-c"), script} + args);
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        ADD_FAILURE() << "python failed: " << p.readAllStandardError().toStdString();
        return {};
    }
    return QJsonDocument::fromJson(p.readAllStandardOutput());
}

// Workbooks written by openpyxl from rows of cells, each saved as its file, in
// one run of the interpreter: its start is most of the time a workbook takes.
inline void WriteWorkbooks(const std::vector<std::pair<QString, QJsonArray>>& books)
{
    QStringList args;
    for (const auto& [file, rows] : books)
        args << file << QString::fromUtf8(QJsonDocument(rows).toJson(QJsonDocument::Compact));
    RunPython(R"(
import sys, json, openpyxl
for file, rows in zip(sys.argv[1::2], sys.argv[2::2]):
    wb = openpyxl.Workbook(); ws = wb.active
    for r in json.loads(rows):
        ws.append(r)
    wb.save(file)
print("{}")
)",
              args);
}

// A workbook written by openpyxl from rows of cells, saved as file.
inline void WriteWorkbook(const QString& file, const QJsonArray& rows) { WriteWorkbooks({{file, rows}}); }

// The first sheet of a workbook as rows of texts ("" for an empty cell).
inline QJsonArray ReadWorkbook(const QString& file)
{
    return RunPython(R"(
import sys, json, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]
print(json.dumps([["" if c is None else str(c) for c in r] for r in ws.iter_rows(values_only=True)]))
)",
                     {file})
        .array();
}

// A screen's import and export without a hand: every file dialog is recorded
// in requests and answered with the first of picks (none: cancelled), every
// document the program would open is recorded in opened, and the office
// output goes to outFolder. All three are put back when this goes.
class OfficeStandIns
{
public:
    OfficeStandIns(std::vector<FileDialogRequest>& requests, QStringList& picks, std::vector<QString>& opened,
                   const QString& outFolder)
    {
        previousDialog_ = SetFileDialogHandler([&requests, &picks](const FileDialogRequest& r) {
            requests.push_back(r);
            return picks.empty() ? QStringList{} : QStringList{picks.front()};
        });
        previousOpener_ = SetDocumentOpener([&opened](const QString& p) {
            opened.push_back(p);
            return true;
        });
        SetOfficeOutputFolder(outFolder);
    }
    ~OfficeStandIns()
    {
        SetFileDialogHandler(previousDialog_);
        SetDocumentOpener(previousOpener_);
        SetOfficeOutputFolder(QString());
    }
    OfficeStandIns(const OfficeStandIns&) = delete;
    OfficeStandIns& operator=(const OfficeStandIns&) = delete;

private:
    FileDialogHandler previousDialog_;
    DocumentOpener previousOpener_;
};

class OfficeFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Boxes().clear();
        previous_ = SetDocumentOpener([this](const QString& path) {
            opened.push_back(path);
            return true;
        });
    }
    void TearDown() override
    {
        SetDocumentOpener(previous_);
        SetOfficeOutputFolder(QString());
        Boxes().clear();
    }
    QString templet(const QString& name) const { return app.sysRes() + QStringLiteral("Templet/") + name; }
    QString lastOpened() const { return opened.empty() ? QString() : opened.back(); }

    TempApp app;
    std::vector<QString> opened;

private:
    DocumentOpener previous_;
};

} // namespace vt::test
