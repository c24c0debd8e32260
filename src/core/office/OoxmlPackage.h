#pragma once
// An Office Open XML package (.docx, .xlsx and their templates) held in
// memory. Entry names are only ever keys of this object: nothing read from a
// package becomes a file-system path. Sizes are bounded so a hostile file
// (zip bomb, absurd entry count) is refused instead of exhausting memory.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <map>

namespace vt
{

class OoxmlPackage
{
public:
    // Limits applied when a package is opened.
    static constexpr qint64 kMaxFileSize = 256LL * 1024 * 1024;
    static constexpr qint64 kMaxEntrySize = 128LL * 1024 * 1024;
    static constexpr qint64 kMaxTotalSize = 384LL * 1024 * 1024;
    static constexpr int kMaxEntries = 10000;

    // Reads a package file; false with a reason in *error when it is missing,
    // not a zip archive, too large or damaged.
    bool load(const QString& path, QString* error);
    bool loadBytes(const QByteArray& bytes, QString* error);

    bool contains(const QString& name) const { return entries_.count(name) != 0; }
    QByteArray entry(const QString& name) const;
    void setEntry(const QString& name, const QByteArray& data) { entries_[name] = data; }

    // The zip archive of every entry ("[Content_Types].xml" first). Level is
    // the deflate level, 1 (fast) to 9 (small).
    QByteArray toBytes(QString* error, int level = 6) const;
    // Writes the archive atomically; false with a reason when it cannot.
    bool save(const QString& path, QString* error, int level = 6) const;
    // Writes bytes to a file atomically (the old file stays until the new one is complete).
    static bool writeFile(const QString& path, const QByteArray& bytes, QString* error);

    // Content types.
    QString contentType(const QString& partName) const;
    void setOverride(const QString& partName, const QString& contentType);

    // The part a relationship of the given type points to, from the
    // relationships of sourcePart ("" for the package itself); "" when none.
    QString relatedPart(const QString& sourcePart, const QString& relType) const;
    // Adds a relationship from sourcePart to targetPart unless one of the type exists.
    void addRelationship(const QString& sourcePart, const QString& relType, const QString& targetPart);

    // The relationships part of a part: "xl/workbook.xml" -> "xl/_rels/workbook.xml.rels".
    static QString relsName(const QString& sourcePart);
    // Resolves a relationship target against the folder of its source part.
    static QString resolveTarget(const QString& sourcePart, const QString& target);

private:
    std::map<QString, QByteArray> entries_;
};

} // namespace vt
