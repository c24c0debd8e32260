// An agenda prepared the way an operator prepares it: each item started from
// the type picker, titled in the preview, given its parameters in its dialog
// (the batch vote's items imported from a workbook) and saved; the meeting
// file reopened shows the same agenda, and its lists reach the keypads.
#include "agenda/AgendaFixture.h"
#include "core/OfficeTestSupport.h"
#include "links/SdkTestSupport.h"

#include "agenda/dialogs/CellEditGrid.h"
#include "agenda/dialogs/FlowParDialog.h"
#include "agenda/dialogs/FlowParDialogs.h"
#include "agenda/editor/frmVoteEditShow.h"
#include "core/widgets/CommonDialog.h"
#include "core/widgets/TextElement.h"
#include "data/mdlDbPrivate.h"
#include "data/mdlFlashTable.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <gtest/gtest.h>

namespace vt::test {
namespace {

// Drives the agenda editor only through its own widgets and hooks: the file dialog answers from
// picks, textBox takes the place of the text-block editor's box, and agenda() reads T_YA so that
// what was saved can be compared before and after the meeting file is reopened.
class AgendaEndToEnd : public AgendaFixture {
protected:
    void SetUp() override
    {
        AgendaFixture::SetUp();
        // Each test starts from a default meeting info, with hy_manproper set to 3, so no value
        // from an earlier test carries over.
        gtMeetInfo = MeetInfoType{};
        gtMeetInfo.hy_manproper = 3;
        // The file dialog answers with the first queued pick, or with no file when picks is empty.
        // The handler it replaces is kept so that TearDown can restore it.
        previousDialog_ = SetFileDialogHandler([this](const FileDialogRequest&) {
            return picks.empty() ? QStringList{} : QStringList{picks.front()};
        });
        // The text-block editor as the preview reaches it: typing replaces the element's text.
        gEditTxtForAgenda.EditTxt = [this](int32_t, const QString&, TextElement* pic, int32_t, bool) {
            // Only sizes textBox and gives it the element's font. The text itself goes back to the
            // editor later, when title() calls SetEditTxt.
            textBox.setFont(pic->box().font());
            textBox.resize(qMax(200, pic->width()), qMax(40, pic->height()));
        };
    }
    void TearDown() override
    {
        // A parameter dialog left open by a failed assertion would outlive the test, so it is
        // deleted before the fixture tears down.
        if (QWidget* d = OpenFlowParDialog())
            delete d;
        SetFileDialogHandler(previousDialog_);
        AgendaFixture::TearDown();
    }
    void title(frmFlowEdit* ed, const QString& text)
    {
        // Double-clicking element 5 asks for the title's text-block editor, which SetUp replaced.
        // SetEditTxt then hands textBox's text back with index -1 and alignment 0, as an OK would.
        ed->preview()->ElementDoubleClick(5);
        textBox.setPlainText(text);
        gAgendaEditor.SetEditTxt(&textBox, -1, 0);
    }
    static FlowParDialog* parameters(frmFlowEdit* ed)
    {
        auto* par = ed->findChild<QPlainTextEdit*>(QStringLiteral("txtPar"));
        // The parameter dialog opens on a double-click of the txtPar text, so a real double-click
        // event is sent to its viewport. The result is null if no FlowParDialog opened.
        QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(5, 5),
                        par->viewport()->mapToGlobal(QPointF(5, 5)), Qt::LeftButton, Qt::LeftButton,
                        Qt::NoModifier);
        QCoreApplication::sendEvent(par->viewport(), &dbl);
        return qobject_cast<FlowParDialog*>(OpenFlowParDialog());
    }
    QString writeBook(const QJsonArray& rows)
    {
        // The workbook is written under the application root, and its path is returned so that it
        // can be queued in picks.
        const QString file = app_->root() + QStringLiteral("/batch.xlsx");
        WriteWorkbook(file, rows);
        return file;
    }
    // Every stored field of every item, in agenda order.
    static QStringList agenda()
    {
        QStringList out;
        // Each item becomes one string of its fields joined with '#', in ya_no order. ya_id is not
        // among the fields read.
        EXPECT_TRUE(
            OpenAdoRst("Select ya_no, ya_name, ya_memo, ya_style, ya_type2, ya_rule, ya_availkey, ya_par, "
                       "ya_nokey, ya_time, ya_flash, ya_layoutpar, ya_showpar, ya_layoutstyle, ya_state "
                       "From T_YA Order By ya_no"));
        for (const QVariantList& r : gAdoRst.rows) {
            QStringList f;
            for (const QVariant& v : r)
                f << v.toString();
            out << f.join(QLatin1Char('#'));
        }
        CloseAdoRst();
        return out;
    }

    // Receives the font, size and text that the title editing would give the real text-block
    // editor.
    QPlainTextEdit textBox;
    QStringList picks;
    FileDialogHandler previousDialog_;
};

TEST_F(AgendaEndToEnd, PreparedAgendaSurvivesReopeningAndReachesTheKeypads)
{
    gSysPar.keyboardtype = 2;
    frmFlowEdit* ed = open();
    // Each item's type for the picker and its title. The parameter dialog of each type is then
    // filled in its own way below.
    struct Item {
        int16_t style;
        const char* name;
    } items[] = {{0, "预算报告表决"}, {1, "工作评议"}, {2, "选举主任"}, {30, "批次表决"}};
    for (const Item& it : items) {
        SCOPED_TRACE(it.name);
        addThroughPicker(it.style);
        ASSERT_EQ(ed->editMode(), emNew);
        title(ed, QString::fromUtf8(it.name));
        FlowParDialog* d = parameters(ed);
        ASSERT_NE(d, nullptr);
        if (it.style == 0) {
            // Only record 1 is clicked in the dialog's list.
            d->lvRecord_ItemClick(1);
        } else if (it.style == 2) {
            auto* g = d->findChild<CellEditGrid*>();
            // Column 1 of grid rows 0 and 1 takes the two names that keypad 2's election table
            // must later hold.
            g->setText(0, 1, QStringLiteral("张三"));
            g->setText(1, 1, QStringLiteral("李四"));
        } else if (it.style == 30) {
            // The "显示" column values, 预算 and 任免, are what keypad 1's batch rows must hold after
            // the download.
            picks = {writeBook(QJsonArray{QJsonArray{"序号", "名称", "显示"},
                                          QJsonArray{"1", "关于预算的议案", "预算"},
                                          QJsonArray{"2", "关于人事任免的议案", "任免"}})};
            d->findChild<QPushButton*>(QStringLiteral("cmdEdit_2"))->click(); // "导入"
        }
        // Confirms the dialog. The dialog goes by deleteLater, so posted deletions are flushed
        // before checking that it is gone and that the editor is enabled again.
        d->cmdEdit_Click(1);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_EQ(OpenFlowParDialog(), nullptr);
        ASSERT_TRUE(ed->isEnabled());
        // Saves the item. A failed save would stay out of emBrowse, and the message box texts are
        // shown to explain why.
        ed->cmdMenu_Click(1);
        ASSERT_EQ(ed->editMode(), emBrowse) << boxTexts().join(" / ").toStdString();
    }
    EXPECT_TRUE(Boxes().boxes.empty()) << boxTexts().join(" / ").toStdString();
    const QStringList rowsBefore = rows();
    EXPECT_EQ(rowsBefore, (QStringList{"1:预算报告表决:", "2:工作评议:", "3:选举主任:", "4:批次表决:"}));
    const QStringList stored = agenda();
    ASSERT_EQ(stored.size(), 4);
    QStringList explained;
    // Keeps each row's explained parameter text, so that after reopening the same text can be
    // expected row by row.
    for (int r = 1; r <= 4; ++r) {
        SelectLVItem(list(), r);
        ed->ItemClick(r);
        explained << ed->findChild<QPlainTextEdit*>("txtPar")->toPlainText();
    }
    // Closes the editor. It is only destroyed once the deferred deletion is flushed, so exists()
    // is checked after that.
    ed->cmdMenu_Click(0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(frmFlowEdit::exists());

    // The meeting file reopened.
    CloseADOConn(QStringLiteral("test"));
    // Reopening the connection must give back exactly the fields saved above.
    ASSERT_TRUE(OpenADOConn());
    EXPECT_EQ(agenda(), stored);
    ed = open(1);
    EXPECT_EQ(rows(), rowsBefore);
    for (int r = 1; r <= 4; ++r) {
        SelectLVItem(list(), r);
        ed->ItemClick(r);
        EXPECT_EQ(ed->findChild<QPlainTextEdit*>("txtPar")->toPlainText(), explained[r - 1]) << "row " << r;
        // Modified without a change, the next row is loaded without a question.
        ed->cmdMenu_Click(5);
        ASSERT_EQ(ed->editMode(), emModify);
    }
    // Nothing was changed in any item, so T_YA must still hold the fields stored before the
    // reopen, and no question may have been asked.
    ed->cmdMenu_Click(2);
    EXPECT_EQ(agenda(), stored);
    EXPECT_TRUE(Boxes().boxes.empty()) << boxTexts().join(" / ").toStdString();

    // The election's and the batch vote's lists on three keypads, the third set to fail.
    SdkRig rig(3);
    // Three simulated keypads, of which keypad 3 is set to fail every download.
    ASSERT_TRUE(rig.open());
    rig.sim.setFailDownload(3, true);
    std::vector<int16_t> kinds;
    // Only records the kind the editor asks for, in place of opening the download dialog.
    gFlashForAgenda.ShowFlash = [&](int16_t type, const QString&) { kinds.push_back(type); };
    // Rows 3 and 4 are the election and the batch vote. kinds grows by one per click, so it holds
    // 1 entry after row 3 and 2 after row 4.
    for (int r : {3, 4}) {
        SelectLVItem(list(), r);
        ed->ItemClick(r);
        ed->cmdFlash_Click();
        ASSERT_EQ(kinds.size(), size_t(r - 2));
        // Kind 0 is sent as the election table and any other kind as the batch table. The pack is
        // read back from the flash file the editor wrote.
        const int32_t kind = kinds.back() == 0 ? ftElection : ftBatchVote;
        LoadFlashFile(kind);
        FlashPack pack;
        ASSERT_TRUE(IniFlashMorePack(kind, pack));
        bool ended = false, failed = false;
        // failed becomes true once keypad 3 reports status 0. The download is over when keypad 0
        // reports END.
        auto heard = [&](int keyId, int status, const QString& info) {
            failed = failed || (keyId == 3 && status == 0);
            ended = ended || (keyId == 0 && info == QLatin1String("END"));
        };
        if (kind == ftElection) {
            QObject::connect(&rig.election, &Election::DataDownload, heard);
            rig.election.DownloadList(QStringLiteral("1,2,3"),
                                      QVariantList(pack.texts.begin(), pack.texts.end()));
        } else {
            QObject::connect(&rig.batchVote, &BatchVote::DataDownload, heard);
            QVariantList table;
            for (int i = 0; i < pack.texts.size(); ++i)
                table << QVariant(QVariantList{pack.ruleCodes.value(i), pack.texts[i]});
            rig.batchVote.DownloadList(QStringLiteral("1,2,3"), table);
        }
        ASSERT_TRUE(WaitUntil([&] { return ended; }));
        EXPECT_TRUE(failed) << "keypad 3's failure is reported";
        // Gives the editor back, as the download dialog does when it closes.
        gAgendaEditor.EnabledForm(true);
    }
    // Keypad 2 got the election table and keypad 1 got the batch rows, while the failing keypad 3
    // has no election table.
    const QStringList election = rig.sim.keypad(2)->electionTable;
    ASSERT_EQ(election.size(), 2);
    EXPECT_TRUE(election[0].contains(QStringLiteral("张三")));
    EXPECT_TRUE(election[1].contains(QStringLiteral("李四")));
    const QList<QStringList> batch = rig.sim.keypad(1)->batchTable;
    ASSERT_EQ(batch.size(), 2);
    EXPECT_EQ(batch[0].value(1), QStringLiteral("预算"));
    EXPECT_EQ(batch[1].value(1), QStringLiteral("任免"));
    EXPECT_TRUE(rig.sim.keypad(3)->electionTable.isEmpty());
}

} // namespace
} // namespace vt::test
