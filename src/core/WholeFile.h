#pragma once
// The whole-file writer: every file the program writes takes its old self's
// place only once all of its bytes are on the disk.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <optional>

namespace vt {

// Copies a file, replacing the target whole (see SaveFileWhole); why it
// failed, when asked.
bool CopyFileTo(const QString& source, const QString& target, QString* why = nullptr);

// Every file the program writes replaces its old self only once all of its
// bytes are on the disk: on a failure the old file stays as it was, no
// partial or empty file is left, and the reason comes back. (QSaveFile does
// not promise this: Qt 6.4 drops the failure of flushing its buffer at
// commit() and renames a short or empty file over the target; nor can its
// temporary name be told from a user's file.)
//
// The file being written: a temporary file beside the target, nameless while
// the file system allows it (a stop then leaves nothing), else, and always
// for the instant before it takes the target's place, under the marked name
// of SaveLeftoverName. A link is followed to the file it names; an existing
// file's permissions (and owner, where allowed) pass to the new one.
class WholeFile : public QFile {
public:
    explicit WholeFile(const QString& target);
    ~WholeFile() override; // a writing not committed is cancelled
    // Only for writing: the temporary file is created here.
    bool open(OpenMode mode) override;
    // The target, as QSaveFile gives it.
    QString fileName() const override;
    bool setPermissions(Permissions permissions) override;
    // Closes the temporary file and renames it over the target.
    bool commit();
    // Drops what was written; the target stays as it was.
    void cancelWriting();

private:
    void dropTemporary();
    QString target_;
    QString final_; // the target with its links followed
    QString named_; // the temporary file's name, once it has one
    bool nameless_ = false;
    bool writing_ = false;
};

// Opens f unbuffered, so that each write says whether the disk took its bytes.
bool OpenWhole(WholeFile& f, QString* why);
// Writes every byte or cancels the writing.
bool WriteWhole(WholeFile& f, const char* data, qint64 size, QString* why);
bool WriteWhole(WholeFile& f, const QByteArray& bytes, QString* why);
// Puts the bytes on the disk, then the file in place; cancels on any failure.
bool CommitWhole(WholeFile& f, QString* why);
// The three in one for a file held in memory; permissions, when given, are
// the new file's (else an existing file keeps its own).
bool SaveFileWhole(const QString& path, const QByteArray& bytes, QString* why,
                   std::optional<QFileDevice::Permissions> permissions = std::nullopt);
// Why a write failed, from the system's text of it: the program's words for
// the failure of an error number (SystemFailureWords), "磁盘空间不足" for a
// full disk; any other text as it is.
QString WriteFailureWords(const QString& systemText);
// Why a file operation failed with the error number `error`, in the
// program's words: "没有权限", "已有同名的文件", "磁盘空间不足"…; one it has
// no words for by its number, never in the system's English.
QString SystemFailureWords(int error);

} // namespace vt
