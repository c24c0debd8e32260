#pragma once
#include "core/MsgBox.h"

#include <QString>
#include <QTemporaryDir>

#include <deque>
#include <vector>

namespace vt::test {

// Every box shown during a test, in order; answers are taken from the queue,
// then the box's first button.
struct BoxLog {
    std::vector<MsgBoxRequest> boxes;
    std::deque<int> answers;
    std::vector<InputBoxRequest> inputs;
    std::deque<QString> inputAnswers; // an answer of "\x1b" means Cancel
    void clear()
    {
        boxes.clear();
        answers.clear();
        inputs.clear();
        inputAnswers.clear();
    }
};
BoxLog& Boxes();
void InstallBoxRecorder();

// For the pictures taken on purpose only: saves the whole screen, as the
// operator sees it, under name in the folder VT_SHOTS (/work/shots by default).
bool SaveScreenShot(const QString& name);

// A program folder in a temporary directory holding a copy of the built
// SysRes tree; gSysPath points into it while the object lives.
class TempApp {
public:
    TempApp();
    ~TempApp();
    QString root() const { return dir_.path(); }
    QString sysRes() const { return dir_.path() + QStringLiteral("/SysRes/"); }

private:
    QTemporaryDir dir_;
};

// A copy of the shipped empty meeting database in the meeting-file folder
// of gSysPath, replacing any file of that name; its full path, "" on failure.
QString NewMeetingFile(const QString& name);

// Overwrites `bytes` bytes of the root page of a table's tree with 0xFF, as a
// disk fault would: the file still reads as a database but fails its checks.
// False when the table or its page cannot be found.
bool DamageTablePage(const QString& file, const QString& table, int bytes = 64);

// Makes a file that this process cannot write while the object lives: read
// permissions only, and, for a user that permissions do not stop (root), the
// immutable flag. ok() is false when neither holds on this file system.
class UnwritableFile {
public:
    explicit UnwritableFile(const QString& path);
    ~UnwritableFile();
    bool ok() const { return ok_; }

private:
    QString path_;
    bool immutable_ = false;
    bool ok_ = false;
};

// Copies a folder tree; false on any failure.
bool CopyTree(const QString& from, const QString& to);

// A change to a database file's definitions that SQLite itself accepts: the
// file reads, passes its integrity check and holds every table by its name,
// but a table, a column or an index is not what the program created. The
// statements run with the schema table writable.
struct SchemaChange {
    const char* name;
    std::vector<const char*> sql;
};
// Such changes of a meeting file and of the system database.
const std::vector<SchemaChange>& MeetingSchemaChanges();
const std::vector<SchemaChange>& SystemSchemaChanges();
// Makes the change in the file; false (with the reason in *why) when a
// statement fails or the stored schema did not change.
bool ChangeSchema(const QString& file, const SchemaChange& change, QString* why = nullptr);

} // namespace vt::test
