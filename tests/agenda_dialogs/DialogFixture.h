/*
 * Sets up each parameter dialog test: SetUp makes a temporary program folder, reloads the shown
 * settings, resets the item, flow and meeting globals and points the dialogs' two editor hooks at
 * the enabled and refreshed counters. The office helper object is given requests, picks and
 * opened, so file dialogs are answered from picks and every request and opened document is
 * recorded. Open shows the dialog for gtFVYA's type, and the static helpers find its child widgets
 * by object name, expecting each to exist. TearDown deletes any dialog still open before clearing
 * the hooks, the office helper and the folder.
 */
#pragma once
// A program folder with the shipped settings, the parameter dialogs' hooks
// counted, the file dialog and the document opener answered by the test.
#include "core/OfficeTestSupport.h"

#include "agenda/dialogs/CellEditGrid.h"
#include "agenda/dialogs/FlowParDialog.h"
#include "agenda/dialogs/FlowParDialogs.h"
#include "core/SysPar.h"
#include "core/mdlShowPar.h"
#include "core/office/OfficeCommon.h"
#include "core/widgets/CommonDialog.h"
#include "data/mdlDbPrivate.h"
#include "data/mdlFlowPar.h"
#include "data/mdlVoteItem.h"
#include "shell/frmLogin.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QJsonArray>
#include <optional>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <QTimeEdit>
#include <QTreeWidget>
#include <memory>

namespace vt::test {

class DialogFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Boxes() keeps recorded message and input boxes across tests, so it is cleared at both
        // ends.
        Boxes().clear();
        app_ = std::make_unique<TempApp>();
        gShowPar = ShowParType{};
        LoadShowPar();
        gtFVYA = YaType{};
        gtFlowPar = FlowParType{};
        gtMeetInfo = MeetInfoType{};
        gtMeetInfo.hy_manproper = 101;
        // Level 2 makes the dialogs editable by default; single tests lower it to 1.
        gOperatorLevel = 2;
        SetKeyboardType(0);
        enabled = 0;
        refreshed = 0;
        // The hooks count only true calls, so a disabling call never raises enabled.
        gFlowEditForDialogs.EnabledForm = [this](bool on) { enabled += on ? 1 : 0; };
        gFlowEditForDialogs.SetFlowPar = [this](bool set) { refreshed += set ? 1 : 0; };
        // Built last, after app_, because its output folder lies under the temporary root.
        office_.emplace(requests, picks, opened, app_->root() + QStringLiteral("/out/"));
    }
    void TearDown() override
    {
        // A dialog left open is deleted while the hooks still point at this fixture.
        if (QWidget* d = OpenFlowParDialog())
            delete d;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The hooks capture this, so they are cleared before the fixture goes away.
        gFlowEditForDialogs = FlowEditForDialogs{};
        office_.reset();
        gOperatorLevel = 0;
        SetKeyboardType(0);
        app_.reset();
        Boxes().clear();
    }

    // Opens the dialog of gtFVYA's type in the mode.
    FlowParDialog* Open(int16_t mode)
    {
        // EXPECT rather than ASSERT because the helper returns a value; callers ASSERT on a null
        // result.
        EXPECT_TRUE(ShowFlowParDialog(mode));
        auto* d = qobject_cast<FlowParDialog*>(OpenFlowParDialog());
        EXPECT_NE(d, nullptr);
        return d;
    }
    template <class T> static T* Ctl(QWidget* f, const QString& name)
    {
        T* c = f->findChild<T*>(name);
        EXPECT_NE(c, nullptr) << name.toStdString();
        return c;
    }
    static QPushButton* Button(QWidget* f, int i)
    {
        return Ctl<QPushButton>(f, QStringLiteral("cmdEdit_%1").arg(i));
    }
    static void Click(QWidget* f, const QString& name)
    {
        QTest::mouseClick(Ctl<QAbstractButton>(f, name), Qt::LeftButton);
    }
    // "确定"; True when the dialog went away.
    static bool Ok(FlowParDialog* d)
    {
        // True only when the dialog deleted itself after "确定"; a dialog that refused to store
        // stays alive.
        QPointer<FlowParDialog> p(d);
        Button(d, 1)->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return p.isNull();
    }
    static CellEditGrid* Grid(QWidget* d) { return d->findChild<CellEditGrid*>(); }
    static QStringList Column(QWidget* d, int col)
    {
        QStringList out;
        CellEditGrid* g = Grid(d);
        for (int r = 0; r < g->rows(); ++r)
            out << g->text(r, col);
        return out;
    }
    static int Count(QWidget* d)
    {
        // The count control exposes its count as a double "Value" property, truncated to int here.
        return int(d->findChild<QWidget*>(QStringLiteral("untCntEdit"))->property("Value").toDouble());
    }
    static void SetCount(QWidget* d, double v, const char* name = "untCntEdit")
    {
        d->findChild<QWidget*>(QString::fromLatin1(name))->setProperty("Value", v);
    }

    // A workbook written by openpyxl from rows of cells; its path.
    QString WriteBook(const QJsonArray& rows, const QString& name = QStringLiteral("book.xlsx"))
    {
        const QString file = app_->root() + QLatin1Char('/') + name;
        WriteWorkbook(file, rows);
        return file;
    }
    // The first sheet of a workbook as rows of texts ("" for an empty cell).
    static QJsonArray ReadBook(const QString& file)
    {
        return ReadWorkbook(file);
    }

    std::unique_ptr<TempApp> app_;
    int enabled = 0;
    int refreshed = 0;
    std::vector<FileDialogRequest> requests;
    QStringList picks;
    std::vector<QString> opened;

private:
    // Optional so it can be built in SetUp after app_ and reset in TearDown before app_.
    std::optional<OfficeStandIns> office_;
};

} // namespace vt::test
