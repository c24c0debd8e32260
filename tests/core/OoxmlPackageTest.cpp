/*
 * Checks OoxmlPackage's own rules without an outside reader: how a relationship target resolves
 * against its source part, and that relationships, content types and entries survive toBytes and
 * loadBytes. Input that only starts like a zip must fail to load and give a message.
 */
#include "core/office/OoxmlPackage.h"

#include <gtest/gtest.h>

using vt::OoxmlPackage;

// A relative target resolves from the source part's folder and a leading slash from the package
// root; . and .. steps are folded away.
TEST(OoxmlPackage, TargetsResolveInsideThePackage)
{
    struct Case {
        const char* source;
        const char* target;
        const char* part;
    } cases[] = {
        {"xl/workbook.xml", "worksheets/sheet1.xml", "xl/worksheets/sheet1.xml"},
        {"xl/workbook.xml", "/xl/styles.xml", "xl/styles.xml"},
        {"xl/worksheets/sheet1.xml", "../drawings/d1.xml", "xl/drawings/d1.xml"},
        {"", "word/document.xml", "word/document.xml"},
        // Climbing above the root stays at the root: a name is never a path.
        {"xl/workbook.xml", "../../../../etc/passwd", "etc/passwd"},
        {"a/b.xml", "./c/./d.xml", "a/c/d.xml"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OoxmlPackage::resolveTarget(c.source, c.target), QString(c.part)) << c.target;
}

TEST(OoxmlPackage, RelationshipsAndContentTypesRoundTrip)
{
    OoxmlPackage pkg;
    pkg.setEntry(
        "[Content_Types].xml",
        R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="xml" ContentType="application/xml"/></Types>)");
    pkg.addRelationship("xl/workbook.xml", "urn:styles", "xl/styles.xml");
    // A second relationship of the same type is dropped, so relatedPart still gives xl/styles.xml.
    pkg.addRelationship("xl/workbook.xml", "urn:styles", "xl/other.xml"); // one of a type
    pkg.addRelationship("xl/workbook.xml", "urn:strings", "xl/sub/strings.xml");
    pkg.setOverride("xl/styles.xml", "application/x-styles");
    pkg.setEntry("xl/workbook.xml", "<w/>");

    QString err;
    const QByteArray bytes = pkg.toBytes(&err, 1);
    ASSERT_FALSE(bytes.isEmpty()) << err.toStdString();
    OoxmlPackage back;
    ASSERT_TRUE(back.loadBytes(bytes, &err)) << err.toStdString();
    EXPECT_EQ(back.relatedPart("xl/workbook.xml", "urn:styles"), "xl/styles.xml");
    EXPECT_EQ(back.relatedPart("xl/workbook.xml", "urn:strings"), "xl/sub/strings.xml");
    EXPECT_EQ(back.relatedPart("xl/workbook.xml", "urn:none"), "");
    // An override wins for its own part; other parts fall back to the Default for their extension.
    EXPECT_EQ(back.contentType("xl/styles.xml"), "application/x-styles");
    EXPECT_EQ(back.contentType("xl/workbook.xml"), "application/xml");
    EXPECT_EQ(back.entry("xl/workbook.xml"), "<w/>");
    EXPECT_TRUE(bytes.startsWith("PK"));

    // Only the zip signature followed by junk: loading fails and sets err.
    EXPECT_FALSE(back.loadBytes("PK\x03\x04garbage", &err));
    EXPECT_FALSE(err.isEmpty());
}
