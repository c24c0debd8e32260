#pragma once
// INI files with Windows profile semantics: sections and keys compare without
// case, one key is read at a time, a missing file or key gives the default,
// and a write keeps every other line and comment. Files are written as UTF-8;
// one that is not valid UTF-8 is read as GBK, the code page of older files.
#include <QList>
#include <QString>
#include <QStringList>

namespace vt {

class IniFile {
public:
    // The value of key in section, trimmed of surrounding blanks; def when missing.
    static QString read(const QString& file, const QString& section, const QString& key,
                        const QString& def = QString(), bool* found = nullptr);
    // Writes one key, creating the file and section when missing. False when
    // the file cannot be written.
    static bool write(const QString& file, const QString& section, const QString& key, const QString& value,
                      QString* error = nullptr);
    struct Entry {
        QString section, key, value;
    };
    // Writes every key in one save of the file, in order: the file holds all
    // of them or, when it cannot be written, none.
    static bool write(const QString& file, const QList<Entry>& entries, QString* error = nullptr);
    // Values a write could not put into the file (a full disk), held until the
    // file takes them: every later write of that file carries them, in the
    // same save and ahead of its own values (which win for the same key), and
    // writeHeld() tries them on their own. A value held again for the same
    // key replaces the one held. Once written, the log says so.
    static void hold(const QString& file, const QList<Entry>& entries);
    // Lets go of a held value that the file no longer needs (it holds it, or
    // something newer was decided).
    static void dropHeld(const QString& file, const QString& section, const QString& key);
    static QList<Entry> held(const QString& file);
    // The values as the log names them: "[section] key=value，…".
    static QString entryText(const QList<Entry>& entries);
    // The files values are held for.
    static QStringList filesWithHeld();
    // Writes what is held for the file; true when nothing is held any more.
    // Values held for a file whose folder is gone are let go (and logged).
    static bool writeHeld(const QString& file, QString* error = nullptr);
    // Removes a section with all its keys. False when the file cannot be written.
    static bool removeSection(const QString& file, const QString& section, QString* error = nullptr);
    // Key names of a section, in file order.
    static QStringList keys(const QString& file, const QString& section);
    static QStringList sections(const QString& file);
    // Why the file is no INI text at all (binary bytes, or text without any
    // section), "" when it is one or does not exist.
    static QString damage(const QString& file);
};

} // namespace vt
