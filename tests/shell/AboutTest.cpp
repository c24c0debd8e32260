/*
 * Checks the About version text and the two About boxes. Version formatting is tested as pure
 * functions over case tables. The box tests pin the program title and version in SetUp and restore
 * them, the brand mode and the FileDescription property in TearDown. Each modal test queues a
 * zero-delay timer before ShowModal. The timer runs inside the box's modal loop, where it inspects
 * and closes the box. After ShowModal returns, posted deletions are flushed so exists() reports
 * false.
 */
#include "common/TestSupport.h"
#include "core/MsgBox.h"
#include "core/SysPar.h"
#include "core/widgets/mdlForm.h"
#include "shell/frmAbout.h"
#include "shell/frmAbout1.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace vt::test {
namespace {

TEST(AboutTest, VersionTextHasOneBlankAndDottedNumbers)
{
    const struct {
        const char* version;
        const char* text;
    } cases[] = {
        {"5.4.1", "版本 5.4.1"},
        {"1.0.0.7", "版本 1.0.0"},
        {"2.3", "版本 2.3.0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AboutVersionText(QString::fromUtf8(c.version)), QString::fromUtf8(c.text)) << c.version;
}

// The mark adds "(OE)" straight after the version; a non-empty description follows after a hyphen,
// and an empty one adds nothing.
TEST(AboutTest, BrandedVersionTextTakesTheMarkAndThenTheDescription)
{
    const struct {
        const char* version;
        bool mark;
        const char* description;
        const char* text;
    } cases[] = {
        {"5.4.1", false, "", "版本 5.4.1"},
        {"5.4.1", true, "", "版本 5.4.1(OE)"},
        {"5.4.1", true, "会议表决系统", "版本 5.4.1(OE)-会议表决系统"},
        {"2.3", false, "会议表决系统", "版本 2.3.0-会议表决系统"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BrandedVersionText(QString::fromUtf8(c.version), c.mark, QString::fromUtf8(c.description)),
                  QString::fromUtf8(c.text))
            << c.version << " " << c.mark << " " << c.description;
}

class AboutBoxTest : public ::testing::Test {
protected:
    // Saves the title and version so TearDown can put them back.
    void SetUp() override
    {
        title_ = AppTitle();
        version_ = QCoreApplication::applicationVersion();
        SetAppTitle(QStringLiteral("Vantrelle"));
        QCoreApplication::setApplicationVersion(QStringLiteral("5.4.1"));
    }
    // Deleting any leftover boxes makes the next test create them afresh; gBrandMode is reset to
    // 1, a fixed value rather than a saved one.
    void TearDown() override
    {
        if (frmAbout1::exists())
            delete frmAbout1::instance();
        if (frmAbout::exists())
            delete frmAbout::instance();
        gBrandMode = 1;
        QCoreApplication::instance()->setProperty("FileDescription", QVariant());
        SetAppTitle(title_);
        QCoreApplication::setApplicationVersion(version_);
    }
    QString title_, version_;
};

TEST_F(AboutBoxTest, ShowsTitleAndVersionAndClosesWithItsButton)
{
    // instance() creates the box without showing it, so its widgets can be read directly.
    frmAbout1* box = frmAbout1::instance();
    // The title keeps a trailing blank.
    EXPECT_EQ(box->windowTitle(), QStringLiteral("关于 "));
    EXPECT_EQ(box->findChild<QLabel*>(QStringLiteral("lblTitle"))->text(), QStringLiteral("Vantrelle"));
    EXPECT_EQ(box->findChild<QLabel*>(QStringLiteral("lblVersion"))->text(), QStringLiteral("版本 5.4.1"));
    auto* ok = box->findChild<QPushButton*>(QStringLiteral("cmdOK"));
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->text(), QStringLiteral("确定"));
    EXPECT_TRUE(ok->isDefault());
    // 5730 x 2265 twips with its frame.
    EXPECT_EQ(box->size() + kDesignFrame, QSize(382, 151));
}

// Enter presses the default button, Esc cancels; either ends the modal box,
// which is then gone.
TEST_F(AboutBoxTest, EnterOrEscEndsTheModalBox)
{
    // Each key gets its own modal run; SCOPED_TRACE names the key on failure.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
        SCOPED_TRACE(key);
        bool seen = false;
        // The timer fires only once ShowModal's loop is running, so seen proves the box was
        // visible while modal.
        QTimer::singleShot(0, [&] {
            seen = frmAbout1::exists() && frmAbout1::instance()->isVisible();
            if (frmAbout1::exists())
                QTest::keyClick(frmAbout1::instance(), key);
        });
        frmAbout1::ShowModal(nullptr);
        // Without this flush, a deletion posted when the box closed would not have run yet and
        // exists() could still be true.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(seen);
        EXPECT_FALSE(frmAbout1::exists());
    }
}

TEST_F(AboutBoxTest, OkButtonEndsTheModalBox)
{
    // If the box does not exist, nothing is clicked.
    QTimer::singleShot(0, [] {
        if (frmAbout1::exists())
            QTest::mouseClick(frmAbout1::instance()->findChild<QPushButton*>(QStringLiteral("cmdOK")),
                              Qt::LeftButton);
    });
    frmAbout1::ShowModal(nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(frmAbout1::exists());
}

// The branded box, which the neutral program never shows, opened directly.
TEST_F(AboutBoxTest, BrandedBoxShowsTheMakersDataAndTheEditionVersion)
{
    // Brand mode 2 adds the "(OE)" mark. The FileDescription property supplies the description
    // text.
    struct Case {
        int brandMode;
        const char* description;
        const char* version;
    } cases[] = {
        {1, "", "版本 5.4.1"},
        {2, "", "版本 5.4.1(OE)"},
        {2, "会议表决系统", "版本 5.4.1(OE)-会议表决系统"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        gBrandMode = c.brandMode;
        QCoreApplication::instance()->setProperty("FileDescription", QString::fromUtf8(c.description));
        QStringList seen;
        QTimer::singleShot(0, [&] {
            if (!frmAbout::exists())
                return;
            frmAbout* box = frmAbout::instance();
            const auto text = [box](const char* name) {
                QLabel* l = box->findChild<QLabel*>(QString::fromUtf8(name));
                return l ? l->text() : QStringLiteral("<none>");
            };
            seen << box->windowTitle() << text("lblTitle") << text("lblVersion");
            // Only the first three characters of each description label are compared, the "电话:"
            // and "网站:" prefixes.
            seen << text("lblDescription_0").left(3) << text("lblDescription_1").left(3);
            QLabel* icon = box->findChild<QLabel*>(QStringLiteral("picIcon"));
            EXPECT_TRUE(icon && !icon->pixmap().isNull() && icon->size() == QSize(160, 58));
            EXPECT_FALSE(text("Label1").isEmpty());
            EXPECT_EQ(box->size() + kDesignFrame, QSize(382, 237)); // 5730 x 3555 twips with its frame
            auto* ok = box->findChild<QPushButton*>(QStringLiteral("cmdOK"));
            EXPECT_TRUE(ok && ok->isDefault() && ok->text() == QStringLiteral("确定"));
            EXPECT_TRUE(box->isVisible() && box->isModal());
            // Return presses the default OK button and ends the modal loop so ShowModal returns.
            QTest::keyClick(box, Qt::Key_Return);
        });
        frmAbout::ShowModal(nullptr);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The title keeps its design text; only the neutral box names the program.
        EXPECT_EQ(seen, (QStringList{QStringLiteral("关于 "), QStringLiteral("应用程序标题"),
                                     QString::fromUtf8(c.version), QStringLiteral("电话:"),
                                     QStringLiteral("网站:")}));
        EXPECT_FALSE(frmAbout::exists());
    }
}

} // namespace
} // namespace vt::test
