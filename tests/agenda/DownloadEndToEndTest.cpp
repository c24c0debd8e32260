// The keypad list download started from the agenda editor, carried to
// simulated keypads by the device host's list objects in place of the
// download dialog: the editor builds the tables and opens the dialog, the
// dialog sends the lists and gives the editor back.
#include "agenda/AgendaFixture.h"
#include "links/SdkTestSupport.h"

#include "data/mdlFlashTable.h"

#include <gtest/gtest.h>

namespace vt::test {
namespace {

class AgendaDownload : public AgendaFixture {
protected:
    // What the download dialog does with the tables the editor built: the
    // first table of the kind to keypads 1 to 3 (keypad 3 fails). The
    // failures it heard, by keypad.
    QStringList download(SdkRig& rig, int16_t eType)
    {
        const int32_t kind = eType == 0 ? ftElection : ftBatchVote;
        LoadFlashFile(kind);
        FlashPack pack;
        EXPECT_TRUE(IniFlashMorePack(kind, pack));
        QStringList failed;
        bool ended = false;
        auto heard = [&](int keyId, int status, const QString& info) {
            if (status == 0 && info == QLatin1String("FAIL"))
                failed << QString::number(keyId);
            if (keyId == 0 && info == QLatin1String("END"))
                ended = true;
        };
        QMetaObject::Connection c;
        if (eType == 0) {
            c = QObject::connect(&rig.election, &Election::DataDownload, heard);
            QVariantList names;
            for (const QString& t : pack.texts)
                names << t;
            EXPECT_TRUE(rig.election.DownloadList(QStringLiteral("1,2,3"), names).isEmpty());
        } else {
            c = QObject::connect(&rig.batchVote, &BatchVote::DataDownload, heard);
            QVariantList rows;
            for (int i = 0; i < pack.texts.size(); ++i)
                rows << QVariant(QVariantList{pack.ruleCodes.value(i), pack.texts[i]});
            EXPECT_TRUE(rig.batchVote.DownloadList(QStringLiteral("1,2,3"), rows).isEmpty());
        }
        EXPECT_TRUE(WaitUntil([&] { return ended; }));
        QObject::disconnect(c);
        gAgendaEditor.EnabledForm(true);
        return failed;
    }
};

TEST_F(AgendaDownload, ElectionAndBatchListsReachTheKeypads)
{
    add(QStringLiteral("选举主任"), 34, kElectPar, kElectFlash);
    add(QStringLiteral("批次表决"), 30, kBatchPar, kBatchFlash);
    SdkRig rig(3);
    ASSERT_TRUE(rig.open());
    rig.sim.setFailDownload(3, true);
    gSysPar.keyboardtype = 2;
    std::vector<std::pair<int16_t, QString>> asked;
    gFlashForAgenda.ShowFlash = [&](int16_t type, const QString& tip) { asked.emplace_back(type, tip); };

    frmFlowEdit* ed = open(1);
    ed->cmdFlash_Click();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].second, QStringLiteral("单个选举名单 选举主任"));
    EXPECT_FALSE(ed->isEnabled());
    EXPECT_EQ(download(rig, asked[0].first), QStringList{"3"});
    EXPECT_TRUE(ed->isEnabled());
    for (int k : {1, 2}) {
        const QStringList table = rig.sim.keypad(k)->electionTable;
        ASSERT_EQ(table.size(), 2) << "keypad " << k;
        EXPECT_TRUE(table[0].contains(QStringLiteral("张三"))) << table[0].toStdString();
        EXPECT_TRUE(table[1].contains(QStringLiteral("李四"))) << table[1].toStdString();
    }
    EXPECT_TRUE(rig.sim.keypad(3)->electionTable.isEmpty());

    SelectLVItem(list(), 2);
    ed->ItemClick(2);
    ed->cmdFlash_Click();
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[1], std::make_pair(int16_t(1), QStringLiteral("批次表决名称 批次表决")));
    EXPECT_EQ(download(rig, asked[1].first), QStringList{"3"});
    const QList<QStringList> rows = rig.sim.keypad(1)->batchTable;
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].value(1), QStringLiteral("甲项"));
    EXPECT_EQ(rows[1].value(1), QStringLiteral("乙项"));
    EXPECT_TRUE(Boxes().boxes.empty()) << boxTexts().join(" / ").toStdString();
}

} // namespace
} // namespace vt::test
