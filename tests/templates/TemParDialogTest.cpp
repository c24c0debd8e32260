#include "TemplatesFixture.h"
#include "core/mdlFile.h"
#include "core/widgets/CommonDialog.h"
#include "core/widgets/utlNumText.h"
#include "templates/TempletShowPar.h"
#include "templates/frmBatchVoteTemPar.h"
#include "templates/frmDisTemPar.h"
#include "templates/frmEleTemPar.h"
#include "templates/frmSignTemPar.h"
#include "templates/frmVoteTemPar.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

namespace vt::test {
namespace {

class TemPar : public TemplatesFixture {
protected:
    void TearDown() override
    {
        SetColorDialogHandler({});
        SetFileDialogHandler({});
        TemplatesFixture::TearDown();
    }

    // Opens the dialog of the kind on the current template.
    TemParDialog* Open(int16_t kind)
    {
        EXPECT_TRUE(ShowTemParDialog(kind, nullptr));
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<TemParDialog*>(w); d && d->isVisible())
                return d;
        ADD_FAILURE() << "no dialog for kind " << kind;
        return nullptr;
    }
    // Makes a template of the kind and key set current, with its own row
    // holding the show parameters.
    void Current(int16_t kind, int16_t type2, const QString& showPar)
    {
        ASSERT_TRUE(GetFVMB(kind, type2));
        if (gtFVMB.mb_id < 0) {
            MBType rec = gtFVMB;
            ASSERT_TRUE(SaveMB(rec));
            gtFVMB.mb_id = rec.mb_id;
        }
        ASSERT_GE(AdoConnExecuteSys("Update T_MB Set mb_showpar=? Where mb_id=?", {showPar, gtFVMB.mb_id}),
                  0);
        ASSERT_TRUE(GetFVMB(kind, type2));
    }
    static void Click(QWidget* dlg, const QString& name)
    {
        QTest::mouseClick(Ctl<QPushButton>(dlg, name), Qt::LeftButton);
    }
    static QCheckBox* Chk(QWidget* dlg, int i)
    {
        return Ctl<QCheckBox>(dlg, QStringLiteral("chkShow_%1").arg(i));
    }
};

// Each shipped template opens in its dialog and, saved unchanged, stores the
// same text through the current template's row and tells the designer.
TEST_F(TemPar, ShippedTemplatesLoadAndSaveUnchanged)
{
    const struct {
        int16_t kind, type2, passed;
        const char* name;
        const char* caption;
    } cases[] = {
        {99, 0, 99, "frmSignTemPar", "模板参数-签到"},
        {0, 0, 0, "frmVoteTemPar", "模板参数-表决"},
        {0, 1, 0, "frmVoteTemPar", "模板参数-表决"},
        {1, 0, 1, "frmDisTemPar", "模板参数-评议"},
        {2, 0, 2, "frmEleTemPar", "模板参数-投票选举"},
        {30, 1, 30, "frmBatchVoteTemPar", "模板参数-批次表决"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(GetFVMB(c.kind, c.type2));
        const int32_t id = gtFVMB.mb_id;
        const QString stored = gtFVMB.mb_showpar;
        ASSERT_GT(id, 0);
        TemParDialog* dlg = Open(c.kind);
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(dlg->objectName(), c.name);
        EXPECT_EQ(dlg->windowTitle(), QString::fromUtf8(c.caption));
        EXPECT_EQ(dlg->GetShowPar(), stored);
        const auto par = ParseShowPar(c.kind, stored);
        ASSERT_TRUE(par.has_value());
        for (int i = 0; i < par->show.size(); ++i)
            EXPECT_EQ(Chk(dlg, i)->isChecked(), par->show[i]) << i;
        if (c.kind != 30) {
            EXPECT_EQ(Ctl<QComboBox>(dlg, "cboShowStyle")->currentIndex(), par->style);
        }
        // Mark the row so the save shows it wrote.
        ASSERT_EQ(AdoConnExecuteSys("Update T_MB Set mb_showpar='x' Where mb_id=?", {id}), 1);
        showPars.clear();
        Click(dlg, "cmdMenu_1");
        EXPECT_FALSE(dlg->isVisible());
        Settle();
        EXPECT_EQ(StoredShowPar(id), stored);
        ASSERT_EQ(showPars.size(), 1u);
        EXPECT_EQ(showPars[0].kind, c.passed);
        EXPECT_EQ(showPars[0].text, stored);
        EXPECT_EQ(gtFVMB.mb_showpar, stored);
    }
    EXPECT_TRUE(Boxes().boxes.empty());
}

// A template without show parameters of its own shape opens with the
// defaults; its first save adds one row of the current kind and sub-kind and
// later saves update that row.
TEST_F(TemPar, DefaultsAndTheFirstSaveAddsTheRow)
{
    const struct {
        int16_t kind;
        const char* expected;
    } cases[] = {
        {99, "0||0||0||0||0||0||0||-2147483643||"},        {0, "0||0||0||0||0||0||0||0||-2147483643||"},
        {1, "0||0||0||0||0||0||0||0||-2147483643||"},      {2, "0||0||0||0||0||0||0||0||-2147483643||||6"},
        {30, "0||0||0||0||0||0||90||0||-2147483643||||6"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        ASSERT_TRUE(GetFVMB(c.kind, 7)); // no row of key set 7: the newest of the kind lends its texts
        ASSERT_EQ(gtFVMB.mb_id, -1);
        gtFVMB.mb_showpar = QStringLiteral("1||1"); // a text of another shape
        const size_t before = Rows().size();
        TemParDialog* dlg = Open(c.kind);
        ASSERT_NE(dlg, nullptr);
        EXPECT_TRUE(Ctl<QRadioButton>(dlg, "optBack_0")->isChecked());
        EXPECT_EQ(Ctl<QLineEdit>(dlg, "txtBack_0")->property("BackColor").toInt(), kWindowBackColor);
        EXPECT_EQ(dlg->GetShowPar(), QString::fromUtf8(c.expected));
        Click(dlg, "cmdMenu_2");
        ASSERT_TRUE(dlg->isVisible());
        const std::vector<Row> rows = Rows();
        ASSERT_EQ(rows.size(), before + 1);
        EXPECT_EQ(rows.back().type, c.kind);
        EXPECT_EQ(rows.back().type2, 7);
        EXPECT_EQ(rows.back().showpar, QString::fromUtf8(c.expected));
        EXPECT_EQ(gtFVMB.mb_id, rows.back().id);
        Chk(dlg, 0)->setChecked(true);
        Click(dlg, "cmdMenu_1");
        EXPECT_FALSE(dlg->isVisible());
        Settle();
        EXPECT_EQ(Rows().size(), before + 1);
        EXPECT_TRUE(StoredShowPar(gtFVMB.mb_id).startsWith("1||0"));
    }
}

TEST_F(TemPar, EditedValuesAreStoredAndCancelStoresNothing)
{
    Current(2, 0, QStringLiteral("0||0||0||0||0||0||0||0||255||||6"));
    const int32_t id = gtFVMB.mb_id;
    QDir().mkpath(gSysPath.VotePic + "hall");
    QFile jpg(gSysPath.VotePic + "hall/back.jpg");
    ASSERT_TRUE(jpg.open(QIODevice::WriteOnly));
    jpg.close();
    FileDialogRequest seenFile;
    SetFileDialogHandler([&](const FileDialogRequest& r) {
        seenFile = r;
        return QStringList{gSysPath.VotePic + "hall/back.jpg"};
    });
    int32_t startColour = 0;
    SetColorDialogHandler([&](const ColorDialogRequest& r) -> std::optional<int32_t> {
        startColour = r.color;
        return 65280;
    });

    TemParDialog* dlg = Open(2);
    ASSERT_NE(dlg, nullptr);
    Chk(dlg, 1)->setChecked(true);
    Chk(dlg, 5)->setChecked(true);
    Ctl<QComboBox>(dlg, "cboShowStyle")->setCurrentIndex(2);
    Ctl<utlNumText>(dlg, "untPageRow")->setValue(9);
    Ctl<QRadioButton>(dlg, "optBack_1")->setChecked(true);
    Click(dlg, "cmdBack_0"); // a colour chosen while the picture is set keeps kind 1
    Click(dlg, "cmdBack_1");
    EXPECT_EQ(startColour, 255);
    EXPECT_EQ(seenFile.title, QStringLiteral("背景"));
    EXPECT_EQ(Ctl<QLineEdit>(dlg, "txtBack_1")->text(), "hall/back.jpg");

    const QString expected = QStringLiteral("0||1||0||0||0||1||2||1||65280||hall/back.jpg||9");
    gtFVMB.mb_type = 34; // the election dialog reports kind 2 also for kind 34
    Click(dlg, "cmdMenu_2");
    EXPECT_EQ(StoredShowPar(id), expected);
    ASSERT_EQ(showPars.size(), 1u);
    EXPECT_EQ(showPars[0].kind, 2);

    // Changes after Apply are dropped by Cancel; the applied text stays.
    Chk(dlg, 0)->setChecked(true);
    Click(dlg, "cmdMenu_0");
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(StoredShowPar(id), expected);
    EXPECT_EQ(showPars.size(), 1u);

    // A cancelled colour or picture dialog changes nothing; a file outside the
    // folder is kept with its full path.
    Settle();
    dlg = Open(2);
    ASSERT_NE(dlg, nullptr);
    SetColorDialogHandler([](const ColorDialogRequest&) -> std::optional<int32_t> { return std::nullopt; });
    SetFileDialogHandler([](const FileDialogRequest&) { return QStringList{}; });
    Click(dlg, "cmdBack_0");
    Click(dlg, "cmdBack_1");
    EXPECT_EQ(dlg->GetShowPar(), expected);
    const QString outside = QDir::tempPath() + "/vt-outside-back.jpg";
    QFile out(outside);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.close();
    SetFileDialogHandler([&](const FileDialogRequest&) { return QStringList{outside}; });
    Click(dlg, "cmdBack_1");
    EXPECT_EQ(Ctl<QLineEdit>(dlg, "txtBack_1")->text(), outside);
    QTest::keyClick(dlg, Qt::Key_Escape);
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(StoredShowPar(id), expected);
    QFile::remove(outside);
}

TEST_F(TemPar, StylesOutsideTheListAndTheBatchTable)
{
    // A vote template storing the grid table opens on the caption and stores 0.
    Current(0, 0, QStringLiteral("1||1||1||1||1||1||4||0||255||"));
    TemParDialog* dlg = Open(0);
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(Ctl<QComboBox>(dlg, "cboShowStyle")->count(), 4);
    EXPECT_EQ(dlg->GetShowPar(), "1||1||1||1||1||1||0||0||255||");
    Click(dlg, "cmdMenu_0");
    Settle();

    // The batch vote offers the caption alone and always stores 90.
    Current(30, 0, QStringLiteral("1||1||1||1||1||1||2||0||255||||3"));
    dlg = Open(30);
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(Ctl<QComboBox>(dlg, "cboShowStyle")->count(), 1);
    EXPECT_EQ(dlg->GetShowPar(), "1||1||1||1||1||1||90||0||255||||3");
    Click(dlg, "cmdMenu_0");
    Settle();

    // Sign-in has its own three styles.
    Current(99, 0, QStringLiteral("0||0||0||0||0||2||1||255||p.jpg"));
    dlg = Open(99);
    ASSERT_NE(dlg, nullptr);
    auto* cbo = Ctl<QComboBox>(dlg, "cboShowStyle");
    ASSERT_EQ(cbo->count(), 3);
    EXPECT_EQ(cbo->itemText(2), QStringLiteral("字幕+圆饼图"));
    EXPECT_EQ(cbo->currentIndex(), 2);
    EXPECT_TRUE(Ctl<QRadioButton>(dlg, "optBack_1")->isChecked());
    EXPECT_EQ(dlg->GetShowPar(), "0||0||0||0||0||2||1||255||p.jpg");
}

TEST_F(TemPar, EvaluationCaptionFollowsTheConfiguredName)
{
    gShowPar.EvalKindName = QStringLiteral("测评");
    ASSERT_TRUE(GetFVMB(1, 0));
    TemParDialog* dlg = Open(1);
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("模板参数-测评"));
}

// A colour beyond 32 bits is reported; the fields before it stay applied, the
// later ones keep the dialog's values.
TEST_F(TemPar, UnreadableColourIsReported)
{
    Current(0, 0, QStringLiteral("1||1||1||1||1||1||2||1||99999999999||p.jpg"));
    TemParDialog* dlg = Open(0);
    ASSERT_NE(dlg, nullptr);
    ASSERT_EQ(Boxes().boxes.size(), 1u);
    EXPECT_EQ(Boxes().boxes[0].title, "frmVoteTemPar_LetShowPar");
    EXPECT_TRUE(Chk(dlg, 5)->isChecked());
    EXPECT_EQ(Ctl<QComboBox>(dlg, "cboShowStyle")->currentIndex(), 2);
    EXPECT_TRUE(Ctl<QRadioButton>(dlg, "optBack_1")->isChecked());
    EXPECT_EQ(Ctl<QLineEdit>(dlg, "txtBack_0")->property("BackColor").toInt(), kWindowBackColor);
    EXPECT_EQ(Ctl<QLineEdit>(dlg, "txtBack_1")->text(), "");
}

// A refused write keeps the dialog open, reports it, leaves the current
// template as it was and tells the designer nothing.
TEST_F(TemPar, RefusedSaveKeepsTheDialogOpen)
{
    Current(0, 1, QStringLiteral("1||1||1||1||1||1||1||0||255||"));
    const MBType before = gtFVMB;
    ASSERT_GE(AdoConnExecuteSys(
                  "Create Trigger refuse Before Update On T_MB Begin Select Raise(Abort, 'refused'); End"),
              0);
    TemParDialog* dlg = Open(0);
    ASSERT_NE(dlg, nullptr);
    Chk(dlg, 0)->setChecked(false);
    Click(dlg, "cmdMenu_1");
    EXPECT_TRUE(dlg->isVisible());
    ASSERT_FALSE(Boxes().boxes.empty());
    EXPECT_EQ(Boxes().boxes.back().title, "frmVoteTemPar_SaveDB");
    EXPECT_TRUE(showPars.empty());
    EXPECT_EQ(gtFVMB.mb_showpar, before.mb_showpar);
    EXPECT_EQ(gtFVMB.mb_id, before.mb_id);
    EXPECT_EQ(StoredShowPar(before.mb_id), before.mb_showpar);
}

// A system database that cannot be opened is said, with why, at every save
// (once each time, not followed by a second box that knows less): the dialog
// stays open and the current template keeps its parameters.
TEST_F(TemPar, ASaveTheSystemDatabaseRefusesSaysWhyEachTime)
{
    Current(0, 1, QStringLiteral("1||1||1||1||1||1||1||0||255||"));
    const MBType before = gtFVMB;
    TemParDialog* dlg = Open(0);
    ASSERT_NE(dlg, nullptr);
    CloseADOConnSys();
    ASSERT_TRUE(MakePipe(gSysPath.SysDB));
    Chk(dlg, 0)->setChecked(false);
    for (int attempt = 1; attempt <= 3; ++attempt) {
        SCOPED_TRACE(attempt);
        Boxes().clear();

        Click(dlg, "cmdMenu_1");

        ASSERT_EQ(Boxes().boxes.size(), 1u);
        EXPECT_TRUE(Boxes().boxes[0].text.contains(gSysPath.SysDB + QStringLiteral("是一个管道（FIFO），不是普通文件")))
            << Boxes().boxes[0].text.toStdString();
        EXPECT_TRUE(dlg->isVisible());
        EXPECT_TRUE(showPars.empty());
        EXPECT_EQ(gtFVMB.mb_showpar, before.mb_showpar);
    }
}

TEST_F(TemPar, LevelOneSeesTheValuesReadOnly)
{
    gOperatorLevel = 1;
    for (int16_t kind : {99, 0, 1, 2, 30}) {
        SCOPED_TRACE(kind);
        ASSERT_TRUE(GetFVMB(kind, 0));
        const QString stored = gtFVMB.mb_showpar;
        TemParDialog* dlg = Open(kind);
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(dlg->GetShowPar(), stored);
        EXPECT_FALSE(Chk(dlg, 0)->isEnabled());
        EXPECT_FALSE(Ctl<QComboBox>(dlg, "cboShowStyle")->isEnabled());
        EXPECT_FALSE(Ctl<QRadioButton>(dlg, "optBack_1")->isEnabled());
        EXPECT_FALSE(Ctl<QPushButton>(dlg, "cmdBack_0")->isEnabled());
        EXPECT_FALSE(Ctl<QPushButton>(dlg, "cmdMenu_1")->isEnabled());
        EXPECT_FALSE(Ctl<QPushButton>(dlg, "cmdMenu_2")->isEnabled());
        EXPECT_TRUE(Ctl<QPushButton>(dlg, "cmdMenu_0")->isEnabled());
        Chk(dlg, 0)->setChecked(!Chk(dlg, 0)->isChecked());
        EXPECT_FALSE(dlg->SaveDB());
        EXPECT_EQ(StoredShowPar(gtFVMB.mb_id), stored);
        Click(dlg, "cmdMenu_0");
        Settle();
    }
    EXPECT_TRUE(showPars.empty());
}

TEST_F(TemPar, KindsWithoutADialog)
{
    for (int16_t kind : {3, 31, 40, -1})
        EXPECT_FALSE(ShowTemParDialog(kind, nullptr)) << kind;
}

} // namespace
} // namespace vt::test
