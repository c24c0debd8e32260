#include "common/TestSupport.h"
#include "core/MsgBox.h"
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

class AboutBoxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        title_ = AppTitle();
        version_ = QCoreApplication::applicationVersion();
        SetAppTitle(QStringLiteral("Vantrelle"));
        QCoreApplication::setApplicationVersion(QStringLiteral("5.4.1"));
    }
    void TearDown() override
    {
        if (frmAbout1::exists())
            delete frmAbout1::instance();
        SetAppTitle(title_);
        QCoreApplication::setApplicationVersion(version_);
    }
    QString title_, version_;
};

TEST_F(AboutBoxTest, ShowsTitleAndVersionAndClosesWithItsButton)
{
    frmAbout1* box = frmAbout1::instance();
    EXPECT_EQ(box->windowTitle(), QStringLiteral("关于 "));
    EXPECT_EQ(box->findChild<QLabel*>(QStringLiteral("lblTitle"))->text(), QStringLiteral("Vantrelle"));
    EXPECT_EQ(box->findChild<QLabel*>(QStringLiteral("lblVersion"))->text(), QStringLiteral("版本 5.4.1"));
    auto* ok = box->findChild<QPushButton*>(QStringLiteral("cmdOK"));
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->text(), QStringLiteral("确定"));
    EXPECT_TRUE(ok->isDefault());
    EXPECT_EQ(box->size(), QSize(382, 151));
}

// Enter presses the default button, Esc cancels; either ends the modal box,
// which is then gone.
TEST_F(AboutBoxTest, EnterOrEscEndsTheModalBox)
{
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
        SCOPED_TRACE(key);
        bool seen = false;
        QTimer::singleShot(0, [&] {
            seen = frmAbout1::exists() && frmAbout1::instance()->isVisible();
            if (frmAbout1::exists())
                QTest::keyClick(frmAbout1::instance(), key);
        });
        frmAbout1::ShowModal(nullptr);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(seen);
        EXPECT_FALSE(frmAbout1::exists());
    }
}

TEST_F(AboutBoxTest, OkButtonEndsTheModalBox)
{
    QTimer::singleShot(0, [] {
        if (frmAbout1::exists())
            QTest::mouseClick(frmAbout1::instance()->findChild<QPushButton*>(QStringLiteral("cmdOK")),
                              Qt::LeftButton);
    });
    frmAbout1::ShowModal(nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(frmAbout1::exists());
}

} // namespace
} // namespace vt::test
