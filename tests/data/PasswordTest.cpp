#include "core/Password.h"

#include "common/TestSupport.h"
#include "core/IniFile.h"
#include "core/SysPar.h"

#include <gtest/gtest.h>

namespace vt::test
{
namespace
{

TEST(Password, HashVerifiesOnlyTheSamePassword)
{
    const QString hash = HashPassword(QStringLiteral("Secret密码"));
    ASSERT_FALSE(hash.isEmpty());
    EXPECT_TRUE(hash.startsWith("$argon2id$"));
    EXPECT_FALSE(hash.contains(QStringLiteral("Secret")));
    const struct {
        const char* typed;
        bool ok;
    } cases[] = {
        {"Secret密码", true}, {"secret密码", false}, {"SECRET密码", false},
        {"Secret密", false},  {"", false},           {"Secret密码 ", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VerifyPassword(QString::fromUtf8(c.typed), hash), c.ok) << c.typed;

    // Salted: the same password never gives the same stored text twice.
    EXPECT_NE(HashPassword(QStringLiteral("Secret密码")), hash);
}

TEST(Password, EmptyPasswordAndNonHashTexts)
{
    const QString empty = HashPassword(QString());
    ASSERT_FALSE(empty.isEmpty());
    EXPECT_TRUE(VerifyPassword(QString(), empty));
    EXPECT_FALSE(VerifyPassword(QStringLiteral("x"), empty));
    // A stored text that is not a hash (empty, or a password kept in the clear) never logs in.
    EXPECT_FALSE(VerifyPassword(QString(), QString()));
    EXPECT_FALSE(VerifyPassword(QStringLiteral("abc"), QStringLiteral("abc")));
    EXPECT_FALSE(VerifyPassword(QStringLiteral("abc"), QStringLiteral("$argon2id$garbage")));
}

TEST(Password, MasterLoginTakesTheShippedSettingExactly)
{
    TempApp app;
    EXPECT_TRUE(IsMasterLogin(QStringLiteral("qadrel"), QStringLiteral("qadrel")));
    EXPECT_FALSE(IsMasterLogin(QStringLiteral("Qadrel"), QStringLiteral("qadrel")));
    EXPECT_FALSE(IsMasterLogin(QStringLiteral("qadrel"), QStringLiteral("QADREL")));
    EXPECT_FALSE(IsMasterLogin(QStringLiteral("qadrel"), QString()));
    const QString stored = IniFile::read(gSysPath.VoteIni, kMasterSection, kMasterKey);
    EXPECT_NE(stored, QStringLiteral("qadrel"));

    // A changed setting replaces the old password; no setting switches the master login off.
    ASSERT_TRUE(IniFile::write(gSysPath.VoteIni, kMasterSection, kMasterKey, HashPassword("new one")));
    EXPECT_TRUE(IsMasterLogin(QStringLiteral("qadrel"), QStringLiteral("new one")));
    EXPECT_FALSE(IsMasterLogin(QStringLiteral("qadrel"), QStringLiteral("qadrel")));
    ASSERT_TRUE(IniFile::removeSection(gSysPath.VoteIni, kMasterSection));
    EXPECT_FALSE(IsMasterLogin(QStringLiteral("qadrel"), QString()));
}

} // namespace
} // namespace vt::test
