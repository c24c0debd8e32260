#pragma once
// The operator accounts and settings dialogs opened without a nested event
// loop: the modal runner only shows them, and the test drives their controls.
#include "ShellFixture.h"
#include "core/widgets/ModalScreen.h"
#include "shell/frmOperator.h"
#include "shell/frmSysSet.h"

#include <QTest>
#include <QWidget>

namespace vt::test {

class AdminFixture : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        SetModalRunner([](QWidget* screen, QWidget*) { screen->show(); });
    }

    void TearDown() override
    {
        // Destroyed without their closing questions.
        if (frmOperator::exists())
            delete frmOperator::instance();
        if (frmSysSet::exists())
            delete frmSysSet::instance();
        SetModalRunner({});
        ShellFixture::TearDown();
    }

    template <typename T> static T* Ctl(QWidget* screen, const char* name)
    {
        T* c = screen->findChild<T*>(QString::fromUtf8(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }

    static void Settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
};

} // namespace vt::test
