// Font names and serial ports as the platform reports them.
#include "core/FontNames.h"
#include "links/ComPorts.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QSerialPortInfo>

#include <gtest/gtest.h>

using namespace vt;

namespace {

// The platform's families must lead the list unchanged and in order, and both Chinese faces must
// be listed and draw Simplified Chinese.
TEST(SystemLists, FontNamesFollowThePlatformAndResolveChineseFaces)
{
    const QStringList names = GetFontNames();
    const QStringList families = QFontDatabase::families();
    // Names may follow after the platform families, so the list is at least as long.
    ASSERT_GE(names.size(), families.size());
    EXPECT_EQ(names.mid(0, families.size()), families);
    for (const char* face : {"黑体", "宋体"}) {
        const QString name = QString::fromUtf8(face);
        EXPECT_TRUE(names.contains(name)) << face;
        // Whatever the box shows must draw Chinese.
        const QString resolved = QFontInfo(QFont(name)).family();
        // QFontInfo reports the family actually matched, which may differ from the listed name.
        EXPECT_TRUE(QFontDatabase::writingSystems(resolved).contains(QFontDatabase::SimplifiedChinese))
            << face << " -> " << resolved.toStdString();
    }
    InstallFontAliases(); // again: harmless
    // A second install must leave the list exactly as it was.
    EXPECT_EQ(GetFontNames(), names);
}

TEST(SystemLists, ComPortsStartWithAnEmptyElement)
{
    const QStringList ports = GetComPorts();
    const auto present = QSerialPortInfo::availablePorts();
    // An empty first entry, then each port name in the platform's order.
    ASSERT_EQ(ports.size(), present.size() + 1);
    EXPECT_EQ(ports[0], QString());
    for (qsizetype i = 0; i < present.size(); ++i)
        EXPECT_EQ(ports[i + 1], present[i].portName());
}

} // namespace
