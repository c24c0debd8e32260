/*
 * Each test gets a known setup: SetUp saves the global system and display settings, then sets one
 * 1280×960 screen, keyboard model 0, operator level 3, a cleared loaded item and a modal runner
 * that only shows its widget. TearDown closes any picker, parameter dialog and editor, then
 * restores what SetUp changed. The helpers write items straight into T_YA, numbered in order from
 * no_. Other helpers read back the editor's list, its buttons and the table as short texts that
 * tests compare against expected lists.
 */
#pragma once
// The agenda editor on a fresh meeting file: items written straight into T_YA,
// the editor opened as the main window opens it, modal screens only shown.
#include "data/DataFixture.h"

#include "agenda/AgendaInstall.h"
#include "agenda/editor/frmFlowAdd.h"
#include "agenda/editor/frmFlowEdit.h"
#include "core/FormSwitch.h"
#include "core/SysPar.h"
#include "core/mdlShowPar.h"
#include "core/widgets/ModalScreen.h"
#include "core/widgets/mdlCommonCtl6.h"
#include "core/widgets/mdlForm.h"
#include "data/mdlDb.h"
#include "data/mdlFlowPar.h"
#include "data/mdlVoteItem.h"
#include "shell/AgendaLinks.h"
#include "shell/frmLogin.h"

#include <QApplication>
#include <QPushButton>
#include <QTreeWidget>

namespace vt::test {

// Parameter and download texts the editor accepts for each kind.
inline const QString kVotePar = QStringLiteral("0||1||0||0||50||0||0");
inline const QString kEvalPar = QStringLiteral("0||1||0");
inline const QString kElectPar = QStringLiteral("||0||2||1||0||0||0");
inline const QString kElectFlash = QStringLiteral("1||张三//李四||1//1||0||0");
inline const QString kBatchPar = QStringLiteral("甲项//乙项||1||0||0||50||0||0||0||0");
inline const QString kBatchFlash = QStringLiteral("0||1//1||甲项//乙项||1//1||0||0");

class AgendaFixture : public MeetingFixture {
protected:
    void SetUp() override
    {
        MeetingFixture::SetUp();
        // Copies taken before anything is changed, so TearDown can put back the settings each test
        // may alter.
        sysPar_ = gSysPar;
        showPar_ = gShowPar;
        LoadShowPar();
        SetMonitorsProbe([] { return MonitorSet{QRect(0, 0, 1280, 960), std::nullopt}; });
        gSysPar.control = 0;
        gSysPar.keyboardtype = 0;
        gSysPar.resultpageline = 10; // as shipped
        SetKeyboardType(0);
        gOperatorLevel = 3;
        gCurFlowIdx = 0;
        gtFVYA = YaType{};
        // Modal screens are shown without running their own loop, so a test can drive them and go
        // on; the previous runner is kept and put back in TearDown.
        previousRunner_ = SetModalRunner([](QWidget* w, QWidget*) { w->show(); });
        InstallAgenda();
    }
    void TearDown() override
    {
        if (frmFlowAdd::current())
            delete frmFlowAdd::current();
        if (QWidget* d = OpenFlowParDialog())
            delete d;
        if (frmFlowEdit::exists()) {
            // Two No answers are queued for any save questions the editor asks while it is
            // destroyed, so an unsaved new or modified item is not written.
            Boxes().answers = {vbNo, vbNo};
            delete frmFlowEdit::instance();
        }
        // Widgets closed with deleteLater are destroyed here, before the runner, registry and
        // links they may use are reset below.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        SetModalRunner(previousRunner_);
        SetMonitorsProbe({});
        ClearFormRegistry();
        gControlForAgenda = {};
        gFlashForAgenda = {};
        gEditTxtForAgenda = {};
        gOperatorLevel = 0;
        gSysPar = sysPar_;
        gShowPar = showPar_;
        // The keyboard model is applied again from the restored settings, undoing SetKeyboardType
        // calls made by the test.
        SetKeyboardType(gSysPar.keyboardtype);
        MeetingFixture::TearDown();
    }

    // Appends an item at the end of the agenda; its id.
    int32_t add(const QString& name, int16_t style, const QString& par, const QString& flash = {},
                int16_t state = 0)
    {
        // ya_no comes from ++no_, so items are numbered 1, 2, 3 in insertion order. ya_type2 is 1
        // only for styles 0 and 30, so style 34 gets 0. A state above 0 also fills a result and a
        // date, so the item reads as already held.
        EXPECT_EQ(AdoConnExecute("Insert Into T_YA(ya_no, ya_name, ya_style, ya_type2, ya_par, ya_flash, "
                                 "ya_state, ya_result, ya_date) Values(?,?,?,?,?,?,?,?,?)",
                                 {++no_, name, style, style == 0 || style == 30 ? 1 : 0, par, flash, state,
                                  state > 0 ? QStringLiteral("x") : QString(),
                                  state > 0 ? QStringLiteral("2026-01-01") : QString()}),
                  1);
        // The new row's id, taken from the connection right after the insert.
        return int32_t(gAdoConn->lastInsertId());
    }
    // A vote keeps its key set (here 1) in ya_flash as its dialog writes it.
    int32_t addVote(const QString& name, int16_t state = 0) { return add(name, 0, kVotePar, "1", state); }
    int32_t addElection(const QString& name) { return add(name, 34, kElectPar, kElectFlash); }

    frmFlowEdit* open(int16_t item = 0, int32_t caller = FormNo::Main)
    {
        frmFlowEdit::ShowForm(caller, item);
        return frmFlowEdit::instance();
    }
    static QTreeWidget* list() { return frmFlowEdit::instance()->list(); }
    static QPushButton* button(const char* name)
    {
        return frmFlowEdit::instance()->findChild<QPushButton*>(QString::fromLatin1(name));
    }
    static QPushButton* cmd(int i)
    {
        // For example, cmd(3) finds the button named "cmdMenu_3".
        return button(QStringLiteral("cmdMenu_%1").arg(i).toLatin1().constData());
    }
    // The list as "no:name:mark" texts.
    static QStringList rows()
    {
        QStringList out;
        // LVRow counts rows from 1, so the loop runs from 1 to the item count inclusive.
        for (int i = 1; i <= list()->topLevelItemCount(); ++i) {
            QTreeWidgetItem* it = LVRow(list(), i);
            out << it->text(0) + QLatin1Char(':') + it->text(1) + QLatin1Char(':') + it->text(2);
        }
        return out;
    }
    // T_YA as "no:name:state" texts in agenda order.
    static QStringList stored()
    {
        QStringList out;
        EXPECT_TRUE(OpenAdoRst("Select ya_no, ya_name, ya_state From T_YA Order By ya_no"));
        for (int i = 0; i < gAdoRst.count(); ++i)
            out << gAdoRst.text(i, "ya_no") + QLatin1Char(':') + gAdoRst.text(i, "ya_name") +
                       QLatin1Char(':') + gAdoRst.text(i, "ya_state");
        CloseAdoRst();
        return out;
    }
    static int count(const char* sql)
    {
        EXPECT_TRUE(OpenAdoRst(QString::fromLatin1(sql)));
        // -1 when the query returns no row, so it cannot be confused with a real count of 0.
        const int n = gAdoRst.count() ? gAdoRst.rows[0].value(0).toInt() : -1;
        CloseAdoRst();
        return n;
    }
    // Starts a new item of a type through "添加" and the picker.
    static void addThroughPicker(int16_t style)
    {
        frmFlowEdit::instance()->cmdMenu_Click(3);
        frmFlowAdd* picker = frmFlowAdd::current();
        ASSERT_NE(picker, nullptr);
        // The row whose tag equals the style number; a result of 0 or less means the picker does
        // not offer that type.
        const int row = GetLVItemIndex(picker->list(), QString::number(style), lvwTag);
        ASSERT_GT(row, 0) << "type " << style << " not offered";
        SelectLVItem(picker->list(), row);
        // The click signal is emitted so the picker takes the selection as a user click would,
        // before cmdEdit_Click(1) confirms it and the flush below destroys the picker.
        emit picker->list()->itemClicked(LVRow(picker->list(), row), 0);
        picker->cmdEdit_Click(1);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    static QStringList boxTexts()
    {
        QStringList out;
        for (const MsgBoxRequest& b : Boxes().boxes)
            out << b.text;
        return out;
    }

    // The last ya_no handed out by add; gtest builds a new fixture for each test, so numbering
    // restarts at 1.
    int no_ = 0;
    ModalRunner previousRunner_;
    SysParType sysPar_;
    ShowParType showPar_;
};

} // namespace vt::test
