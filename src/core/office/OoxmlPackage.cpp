/*
 * Reads and writes Office Open XML packages through libzip and keeps every entry as bytes in
 * entries_, keyed by name. loadBytes checks entry names and sizes against the class limits, reads
 * each file entry whole and requires [Content_Types].xml. toBytes writes the entries back, content
 * types first, deflated at the given level. Content types and relationships are changed by parsing
 * the stored XML with pugixml, editing it and storing the bytes back, so later lookups see the
 * change. Part names carry no leading '/'; it is added or removed where the XML needs it.
 */
#include "core/office/OoxmlPackage.h"

#include "core/mdlFile.h"
#include "core/office/OfficeXml.h"

#include <QFile>
#include <QFileInfo>
#include <memory>
#include <pugixml.hpp>
#include <string>
#include <zip.h>

namespace vt
{

namespace
{

const char* kContentTypes = "[Content_Types].xml";
const char* kRelsNs = "http://schemas.openxmlformats.org/package/2006/relationships";
const char* kTypesNs = "http://schemas.openxmlformats.org/package/2006/content-types";

QString zipErrorText(zip_error_t* e)
{
    return QString::fromUtf8(zip_error_strerror(e));
}

// A safe entry name: relative, '/'-separated, no empty, "." or ".." segment.
bool saneName(const QString& name)
{
    // Absolute names, backslashes, NUL and colons (drive letters) are refused. "word/../x" fails
    // and "word/" passes.
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
        name.contains(QChar(0)) || name.contains(QLatin1Char(':')))
        return false;
    const QStringList parts = name.split(QLatin1Char('/'));
    for (int i = 0; i < parts.size(); ++i) {
        const QString& p = parts[i];
        if (p == QLatin1String("..") || p == QLatin1String("."))
            return false;
        if (p.isEmpty() && i != parts.size() - 1) // a trailing '/' marks a folder entry
            return false;
    }
    return true;
}

} // namespace

bool OoxmlPackage::load(const QString& path, QString* error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = f.errorString();
        return false;
    }
    // The size is checked before readAll, so an oversize file is never read into memory.
    if (f.size() > kMaxFileSize) {
        if (error)
            *error = QStringLiteral("文件过大");
        return false;
    }
    return loadBytes(f.readAll(), error);
}

bool OoxmlPackage::loadBytes(const QByteArray& bytes, QString* error)
{
    auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    // Entries from an earlier load are dropped first.
    entries_.clear();
    zip_error_t ze;
    zip_error_init(&ze);
    // With freep 0 the buffer source reads bytes in place; bytes lives until this function
    // returns.
    zip_source_t* src = zip_source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()), 0, &ze);
    if (!src) {
        const QString why = zipErrorText(&ze);
        zip_error_fini(&ze);
        return fail(why);
    }
    zip_t* za = zip_open_from_source(src, ZIP_RDONLY, &ze);
    if (!za) {
        // A failed open leaves the source to the caller, so it is freed here. After a successful
        // open the archive owns the source and zip_discard frees both.
        zip_source_free(src);
        zip_error_fini(&ze);
        return fail(QStringLiteral("不是有效的Office文件（无法作为压缩包打开）"));
    }
    zip_error_fini(&ze);
    // The guard discards the read-only archive on every return below.
    std::unique_ptr<zip_t, decltype(&zip_discard)> guard(za, &zip_discard);

    const zip_int64_t n = zip_get_num_entries(za, 0);
    if (n < 0 || n > kMaxEntries)
        return fail(QStringLiteral("压缩包的条目数不合理"));
    qint64 total = 0;
    for (zip_int64_t i = 0; i < n; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(za, zip_uint64_t(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME) ||
            !(st.valid & ZIP_STAT_SIZE))
            return fail(QStringLiteral("压缩包已损坏"));
        const QString name = QString::fromUtf8(st.name);
        if (!saneName(name))
            return fail(QStringLiteral("压缩包含有非法的条目名：") + name);
        if (name.endsWith(QLatin1Char('/')))
            continue;
        // The declared size is checked against the per-entry limit and the running total before
        // any buffer is allocated.
        if (st.size > zip_uint64_t(kMaxEntrySize) || total + qint64(st.size) > kMaxTotalSize)
            return fail(QStringLiteral("压缩包的内容过大：") + name);
        total += qint64(st.size);
        zip_file_t* zf = zip_fopen_index(za, zip_uint64_t(i), 0);
        if (!zf)
            return fail(QStringLiteral("无法读取条目：") + name);
        QByteArray data;
        data.resize(qsizetype(st.size));
        zip_int64_t got = 0;
        // zip_fread may return fewer bytes than asked, so reading loops until the declared size is
        // reached or a read returns 0 or an error.
        while (got < zip_int64_t(st.size)) {
            const zip_int64_t r = zip_fread(zf, data.data() + got, st.size - zip_uint64_t(got));
            if (r <= 0)
                break;
            got += r;
        }
        char extra = 0;
        // One more byte is attempted, so an entry longer than its declared size fails just like a
        // short one.
        const bool more = got == zip_int64_t(st.size) && zip_fread(zf, &extra, 1) > 0;
        zip_fclose(zf);
        if (got != zip_int64_t(st.size) || more)
            return fail(QStringLiteral("压缩包已损坏：") + name);
        // A name that appears twice keeps the later entry's bytes.
        entries_[name] = std::move(data);
    }
    if (!contains(QString::fromLatin1(kContentTypes)))
        return fail(QStringLiteral("不是有效的Office文件（缺少内容类型）"));
    return true;
}

QByteArray OoxmlPackage::entry(const QString& name) const
{
    auto it = entries_.find(name);
    return it == entries_.end() ? QByteArray() : it->second;
}

QByteArray OoxmlPackage::toBytes(QString* error, int level) const
{
    zip_error_t ze;
    zip_error_init(&ze);
    // An empty buffer source opened with ZIP_TRUNCATE is the target of a new archive written in
    // memory.
    zip_source_t* src = zip_source_buffer_create(nullptr, 0, 0, &ze);
    zip_t* za = src ? zip_open_from_source(src, ZIP_TRUNCATE, &ze) : nullptr;
    if (!za) {
        if (error)
            *error = zipErrorText(&ze);
        if (src)
            zip_source_free(src);
        zip_error_fini(&ze);
        return {};
    }
    zip_error_fini(&ze);
    // The extra reference keeps src alive through zip_close, so the written archive can be read
    // back from it afterwards.
    zip_source_keep(src);
    auto addOne = [&](const QString& name, const QByteArray& data) {
        // The data is not copied; it points into entries_, which this const method leaves
        // unchanged until zip_close has written it.
        zip_source_t* s = zip_source_buffer(za, data.constData(), zip_uint64_t(data.size()), 0);
        if (!s)
            return false;
        const QByteArray n = name.toUtf8();
        const zip_int64_t idx = zip_file_add(za, n.constData(), s, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        // A source that zip_file_add did not take stays the caller's and is freed here.
        if (idx < 0) {
            zip_source_free(s);
            return false;
        }
        zip_set_file_compression(za, zip_uint64_t(idx), ZIP_CM_DEFLATE, zip_uint32_t(level));
        return true;
    };
    bool ok = true;
    const QString ct = QString::fromLatin1(kContentTypes);
    // Entries are added in order, so the content types entry comes first in the archive.
    if (contains(ct))
        ok = addOne(ct, entries_.at(ct));
    for (const auto& [name, data] : entries_)
        if (ok && name != ct)
            ok = addOne(name, data);
    QByteArray out;
    // zip_strerror is read before zip_discard frees the archive. src still holds the extra
    // reference and is freed separately.
    if (!ok || zip_close(za) != 0) {
        if (error)
            *error = QString::fromUtf8(zip_strerror(za));
        zip_discard(za);
        zip_source_free(src);
        return {};
    }
    zip_stat_t st;
    // After zip_close the buffer source holds the finished archive: stat gives its size, and it is
    // opened and read whole; a short read empties the result.
    if (zip_source_stat(src, &st) == 0 && zip_source_open(src) == 0) {
        out.resize(qsizetype(st.size));
        const zip_int64_t r = zip_source_read(src, out.data(), st.size);
        zip_source_close(src);
        if (r != zip_int64_t(st.size))
            out.clear();
    }
    zip_source_free(src);
    if (out.isEmpty() && error)
        *error = QStringLiteral("无法生成压缩包");
    return out;
}

bool OoxmlPackage::save(const QString& path, QString* error, int level) const
{
    const QByteArray bytes = toBytes(error, level);
    // An empty result means toBytes failed and has already set error, so nothing is written.
    return !bytes.isEmpty() && writeFile(path, bytes, error);
}

bool OoxmlPackage::writeFile(const QString& path, const QByteArray& bytes, QString* error)
{
    return SaveFileWhole(path, bytes, error);
}

QString OoxmlPackage::contentType(const QString& partName) const
{
    pugi::xml_document doc;
    // A missing or unparsable content types entry gives "".
    if (!officexml::parse(doc, entry(QString::fromLatin1(kContentTypes))))
        return {};
    // An Override is matched first, case-insensitively, on "/" + partName, as
    // "/word/document.xml"; otherwise a Default is matched on the extension, as "xml".
    const std::string wanted = (QLatin1Char('/') + partName).toStdString();
    for (auto o : doc.child("Types").children("Override"))
        if (QString::fromUtf8(o.attribute("PartName").value())
                .compare(QString::fromStdString(wanted), Qt::CaseInsensitive) == 0)
            return QString::fromUtf8(o.attribute("ContentType").value());
    const QString ext = QFileInfo(partName).suffix();
    for (auto d : doc.child("Types").children("Default"))
        if (QString::fromUtf8(d.attribute("Extension").value()).compare(ext, Qt::CaseInsensitive) == 0)
            return QString::fromUtf8(d.attribute("ContentType").value());
    return {};
}

void OoxmlPackage::setOverride(const QString& partName, const QString& contentType)
{
    const QString ctName = QString::fromLatin1(kContentTypes);
    pugi::xml_document doc;
    // A missing or unparsable entry is replaced by an empty Types element with its namespace.
    if (!officexml::parse(doc, entry(ctName))) {
        doc.reset();
        doc.append_child("Types").append_attribute("xmlns") = kTypesNs;
    }
    pugi::xml_node types = doc.child("Types");
    const QString wanted = QLatin1Char('/') + partName;
    pugi::xml_node found;
    // When several Overrides match, the last one is updated.
    for (auto o : types.children("Override"))
        if (QString::fromUtf8(o.attribute("PartName").value()).compare(wanted, Qt::CaseInsensitive) == 0)
            found = o;
    if (!found) {
        found = types.append_child("Override");
        found.append_attribute("PartName") = wanted.toUtf8().constData();
        found.append_attribute("ContentType");
    }
    found.attribute("ContentType") = contentType.toUtf8().constData();
    entries_[ctName] = officexml::bytes(doc);
}

QString OoxmlPackage::relsName(const QString& sourcePart)
{
    // "" names the package's own relationships. "word/document.xml" gives
    // "word/_rels/document.xml.rels", and "x.xml" gives "_rels/x.xml.rels".
    if (sourcePart.isEmpty())
        return QStringLiteral("_rels/.rels");
    const int slash = sourcePart.lastIndexOf(QLatin1Char('/'));
    const QString folder = slash < 0 ? QString() : sourcePart.left(slash + 1);
    return folder + QStringLiteral("_rels/") + sourcePart.mid(slash + 1) + QStringLiteral(".rels");
}

QString OoxmlPackage::resolveTarget(const QString& sourcePart, const QString& target)
{
    QStringList parts;
    QString t = target;
    // A '/' target is taken from the package root; any other target is resolved from the source's
    // folder. Source "word/document.xml" with target "../customXml/item1.xml" gives
    // "customXml/item1.xml", and ".." at the root is dropped.
    if (t.startsWith(QLatin1Char('/'))) {
        t = t.mid(1);
    } else {
        const int slash = sourcePart.lastIndexOf(QLatin1Char('/'));
        if (slash >= 0)
            parts = sourcePart.left(slash).split(QLatin1Char('/'));
    }
    for (const QString& seg : t.split(QLatin1Char('/'))) {
        if (seg.isEmpty() || seg == QLatin1String("."))
            continue;
        if (seg == QLatin1String("..")) {
            if (!parts.isEmpty())
                parts.removeLast();
        } else {
            parts << seg;
        }
    }
    return parts.join(QLatin1Char('/'));
}

QString OoxmlPackage::relatedPart(const QString& sourcePart, const QString& relType) const
{
    pugi::xml_document doc;
    if (!officexml::parse(doc, entry(relsName(sourcePart))))
        return {};
    for (auto r : doc.child("Relationships").children("Relationship")) {
        if (QString::fromUtf8(r.attribute("Type").value()) != relType)
            continue;
        // External targets are not parts of the package and are passed over; the first matching
        // internal relationship is used.
        if (QString::fromUtf8(r.attribute("TargetMode").value()) == QLatin1String("External"))
            continue;
        return resolveTarget(sourcePart, QString::fromUtf8(r.attribute("Target").value()));
    }
    return {};
}

void OoxmlPackage::addRelationship(const QString& sourcePart, const QString& relType,
                                   const QString& targetPart)
{
    const QString name = relsName(sourcePart);
    pugi::xml_document doc;
    if (!officexml::parse(doc, entry(name))) {
        doc.reset();
        doc.append_child("Relationships").append_attribute("xmlns") = kRelsNs;
    }
    pugi::xml_node rels = doc.child("Relationships");
    QStringList ids;
    for (auto r : rels.children("Relationship")) {
        // Any existing relationship of this type ends the call, even when it points at another
        // target.
        if (QString::fromUtf8(r.attribute("Type").value()) == relType)
            return;
        ids << QString::fromUtf8(r.attribute("Id").value());
    }
    // The id search starts at count + 1 and moves past used ids: with rId1 and rId3 present it
    // tries rId3 and settles on rId4.
    int n = ids.size() + 1;
    while (ids.contains(QStringLiteral("rId%1").arg(n)))
        ++n;
    // Targets are written relative to the source part's folder.
    const int slash = sourcePart.lastIndexOf(QLatin1Char('/'));
    QString target = targetPart;
    const QString folder = slash < 0 ? QString() : sourcePart.left(slash + 1);
    // With source "word/document.xml", target "word/media/a.png" becomes "media/a.png" and
    // "customXml/x.xml" becomes "/customXml/x.xml". A source at the root keeps the target as
    // given.
    if (!folder.isEmpty() && target.startsWith(folder))
        target = target.mid(folder.size());
    else if (!folder.isEmpty())
        target = QLatin1Char('/') + target;
    pugi::xml_node r = rels.append_child("Relationship");
    r.append_attribute("Id") = QStringLiteral("rId%1").arg(n).toUtf8().constData();
    r.append_attribute("Type") = relType.toUtf8().constData();
    r.append_attribute("Target") = target.toUtf8().constData();
    // Storing the bytes back lets relatedPart and toBytes see the new relationship.
    entries_[name] = officexml::bytes(doc);
}

} // namespace vt
