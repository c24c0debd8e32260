/*
 * Tests the operator-management screen frmOperator against the system database's T_YF table,
 * through AdminFixture. SetUp stores five operators with hashed passwords, then closes the system
 * connection. Each test opens the screen as a named operator at a given level and drives it by
 * clicking list rows and the six cmdEdit buttons. It then checks which buttons and fields are
 * enabled, the listed rows, the message and input boxes raised through Boxes(), and the rows read
 * back with Stored. Passwords are only ever checked through VerifyPassword against the stored
 * argon2id hash.
 */
#include "AdminFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <map>

namespace vt::test {
namespace {

// The text the password boxes show instead of any stored password, both while browsing and when a
// modify starts.
const QString kMask = QStringLiteral("**********");

// A T_YF row as read back by Stored. exists stays false, and the other members keep these
// defaults, when no row matches or the query fails.
struct StoredOperator {
    bool exists = false;
    QString name;
    QString pwd;
    int level = 0;
    int forbid = 0;
};

// Five operators: 甲 and Alice at level 1, 乙 at 2, 丙 at 3, and 丁 at 3 with forbid 1. Alice serves
// the letter-case checks. The system connection is closed after the inserts, so each test starts
// with it closed, which LeavingAPendingEntryAsksFirst relies on when it checks that closing the
// screen releases it.
class Operators : public AdminFixture {
protected:
    void SetUp() override
    {
        AdminFixture::SetUp();
        Insert(QStringLiteral("甲"), QStringLiteral("pw-a"), 1, 0);
        Insert(QStringLiteral("乙"), QStringLiteral("pw-b"), 2, 0);
        Insert(QStringLiteral("丙"), QStringLiteral("pw-c"), 3, 0);
        Insert(QStringLiteral("丁"), QStringLiteral("pw-d"), 3, 1);
        Insert(QStringLiteral("Alice"), QStringLiteral("pw-e"), 1, 0);
        CloseADOConnSys();
    }

    // As AddOperator, with each password hashed once for the whole program:
    // hashing is slow by design.
    static void Insert(const QString& name, const QString& password, int level, int forbid)
    {
        // The cache is static, so it outlives each fixture. SetUp runs before every test with the
        // same five passwords, and only the first test pays for hashing them.
        static std::map<QString, QString> hashes;
        QString& hash = hashes[password];
        // An empty entry means the password has not been hashed yet, since operator[] creates it
        // empty.
        if (hash.isEmpty())
            hash = HashPassword(password);
        ASSERT_EQ(AdoConnExecuteSys(QStringLiteral("Insert Into T_YF (yf_name,yf_pwd,yf_level,yf_forbid) "
                                                   "Values (?,?,?,?)"),
                                    {name, hash, level, forbid}),
                  1);
    }

    frmOperator* Open(const QString& who, int level)
    {
        // Any earlier screen is deleted, so OpenScreen builds a fresh one that reads the new
        // gOperatorName and gOperatorLevel.
        if (frmOperator::exists())
            delete frmOperator::instance();
        gOperatorName = who;
        gOperatorLevel = static_cast<int16_t>(level);
        // Clearing Boxes first leaves only the boxes raised by this opening and by what follows
        // it.
        Boxes().clear();
        EXPECT_TRUE(OpenScreen(QStringLiteral("frmOperator"), nullptr));
        return frmOperator::instance();
    }

    frmOperator* f() { return frmOperator::instance(); }
    QTreeWidget* List() { return Ctl<QTreeWidget>(f(), "lvRecord"); }
    QLineEdit* Name() { return Ctl<QLineEdit>(f(), "txtName"); }
    QComboBox* Level() { return Ctl<QComboBox>(f(), "cboJurisdiction"); }
    // Pwd and Cmd use findChild directly and return null when the index has no control. Index 0 is
    // the password box and index 1 is its confirmation.
    QLineEdit* Pwd(int i) { return f()->findChild<QLineEdit*>(QStringLiteral("txtPassword_%1").arg(i)); }
    QCheckBox* Stop() { return Ctl<QCheckBox>(f(), "chkStopUse"); }
    QPushButton* Cmd(int i) { return f()->findChild<QPushButton*>(QStringLiteral("cmdEdit_%1").arg(i)); }
    // A real mouse click, so a disabled button does nothing, just as it would for a user. Indices
    // 0 to 5 follow the order listed above Buttons.
    void Press(int i) { QTest::mouseClick(Cmd(i), Qt::LeftButton); }

    void ClickRow(const QString& text)
    {
        // The exact match must be unique, so a name that differs only by letter case, such as
        // ALICE against Alice, is not mixed up.
        const auto items = List()->findItems(text, Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1) << text.toStdString();
        const QPoint at = List()->visualItemRect(items[0]).center();
        // The click lands on the centre of the item inside the viewport, so the screen's own
        // row-change handling runs, including any save question.
        QTest::mouseClick(List()->viewport(), Qt::LeftButton, {}, at);
    }

    // 添加 修改 删除 保存 取消 返回, "1" = enabled.
    QString Buttons()
    {
        // For example, "000111" means only save, cancel and return are enabled, which is the
        // pattern in modify mode.
        QString out;
        for (int i = 0; i < 6; ++i)
            out += Cmd(i)->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
        return out;
    }
    // name, level, both passwords, disabled box.
    QString Fields()
    {
        // For example, "00110" means only the two password boxes are enabled, which is what an
        // ordinary operator gets on his own row.
        QString out;
        for (QWidget* w :
             {static_cast<QWidget*>(Name()), static_cast<QWidget*>(Level()), static_cast<QWidget*>(Pwd(0)),
              static_cast<QWidget*>(Pwd(1)), static_cast<QWidget*>(Stop())})
            out += w->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
        return out;
    }
    QStringList Rows()
    {
        // Each top-level item becomes "name/level name/state name", the same form in which the add
        // test builds its expected rows.
        QStringList out;
        for (int i = 0; i < List()->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* it = List()->topLevelItem(i);
            out << it->text(0) + QLatin1Char('/') + it->text(1) + QLatin1Char('/') + it->text(2);
        }
        return out;
    }

    static StoredOperator Stored(const QString& name)
    {
        StoredOperator s;
        // The name is passed as a parameter. A failed query returns the defaults, with exists
        // false.
        if (!OpenAdoRstSys(QStringLiteral("Select * From T_YF Where yf_name=?"), {name}))
            return s;
        // Only the first matching row is read. In ModifyingKeepsTheHashUnlessANewPasswordIsTyped,
        // a lookup for "alice" finds the row stored as ALICE.
        if (!gAdoRstSys.isEmpty()) {
            s.exists = true;
            s.name = gAdoRstSys.text(0, QStringLiteral("yf_name"));
            s.pwd = gAdoRstSys.text(0, QStringLiteral("yf_pwd"));
            s.level = static_cast<int>(gAdoRstSys.number(0, QStringLiteral("yf_level")));
            s.forbid = static_cast<int>(gAdoRstSys.number(0, QStringLiteral("yf_forbid")));
        }
        CloseAdoRstSys();
        return s;
    }

    static int OperatorCount()
    {
        // -1 on a failed query, so a comparison with a real count fails instead of passing as
        // zero.
        if (!OpenAdoRstSys(QStringLiteral("Select * From T_YF")))
            return -1;
        const int n = gAdoRstSys.count();
        CloseAdoRstSys();
        return n;
    }

    // The stored text is a hash of the password, never the password itself.
    static void ExpectPasswordOf(const QString& name, const QString& password)
    {
        const StoredOperator s = Stored(name);
        ASSERT_TRUE(s.exists) << name.toStdString();
        EXPECT_FALSE(s.pwd.isEmpty());
        EXPECT_NE(s.pwd, password);
        // The hash must carry the "$argon2id$" prefix, and VerifyPassword must accept the plain
        // password against it.
        EXPECT_TRUE(s.pwd.startsWith(QStringLiteral("$argon2id$"))) << s.pwd.toStdString();
        EXPECT_TRUE(VerifyPassword(password, s.pwd)) << name.toStdString();
    }

    // Neither box may leave password echo, and neither may hold text that starts like a stored
    // hash.
    void ExpectNoPasswordShown()
    {
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(Pwd(i)->echoMode(), QLineEdit::Password);
            EXPECT_FALSE(Pwd(i)->text().startsWith(QStringLiteral("$argon2")))
                << Pwd(i)->text().toStdString();
        }
    }
};

TEST_F(Operators, RightsFollowTheLevelAndWhoseRowIsShown)
{
    // browse and modify are the Buttons and Fields patterns for that row. For example, level 1 on
    // its own row gets modify and return ("010001"), and on another row only return ("000001").
    // Level 3 on its own row gets add and modify but not delete ("110001"). In modify mode that
    // operator may change everything except the disable box on his own row ("11110"), but
    // everything on another row ("11111").
    const struct {
        const char* who;
        int level;
        const char* row; // the row shown
        const char* browse;
        const char* modify; // fields while modifying; "" when 修改 is off
    } cases[] = {
        {"甲", 1, "甲", "010001", "00110"},         {"甲", 1, "乙", "000001", ""},
        {"乙", 2, "乙", "010001", "00110"},         {"乙", 2, "丙", "000001", ""},
        {"丙", 3, "丙", "110001", "11110"},         {"丙", 3, "丁", "111001", "11111"},
        {"系统管理员", 3, "丙", "111001", "11111"},
    };
    for (const auto& c : cases) {
        const QString who = QString::fromUtf8(c.who);
        const QString row = QString::fromUtf8(c.row);
        frmOperator* screen = Open(who, c.level);
        // Opening the screen also records it as the current form.
        EXPECT_EQ(gCurFormIdx, FormNo::Operators);
        EXPECT_EQ(screen->windowTitle(), QStringLiteral("操作员设置"));
        // 系统管理员 has no T_YF row, so this test splits on whether the operator opening the screen is
        // stored.
        if (Stored(who).exists) {
            // The own row is selected and shown at open.
            ASSERT_NE(List()->currentItem(), nullptr);
            EXPECT_EQ(List()->currentItem()->text(0), who);
            EXPECT_EQ(Name()->text(), who);
        } else {
            // The master account has no row: nothing is loaded.
            EXPECT_TRUE(Name()->text().isEmpty());
            EXPECT_EQ(Buttons(), QStringLiteral("100001"));
        }
        // The own row is already shown, so a click is needed only to look at another row.
        if (row != who)
            ClickRow(row);
        EXPECT_EQ(Name()->text(), row) << c.who << " " << c.row;
        EXPECT_EQ(Ctl<QGroupBox>(screen, "fraEdit")->title(), QStringLiteral("浏览用户"));
        EXPECT_EQ(Buttons(), QString::fromUtf8(c.browse)) << c.who << " " << c.row;
        EXPECT_EQ(Fields(), QStringLiteral("00000")) << c.who << " " << c.row;
        EXPECT_EQ(Pwd(0)->text(), kMask);
        ExpectNoPasswordShown();
        // An empty modify pattern means 修改 is off for this row, so the modify step is skipped.
        if (!*c.modify)
            continue;
        Press(1);
        EXPECT_EQ(screen->editMode(), 2);
        EXPECT_EQ(Ctl<QGroupBox>(screen, "fraEdit")->title(), QStringLiteral("修改用户"));
        EXPECT_EQ(Buttons(), QStringLiteral("000111")) << c.who << " " << c.row;
        EXPECT_EQ(Fields(), QString::fromUtf8(c.modify)) << c.who << " " << c.row;
        ExpectNoPasswordShown();
        // Entering modify mode fills the confirmation box with the mask too, not only the first
        // password box.
        EXPECT_EQ(Pwd(1)->text(), kMask);
    }
    EXPECT_TRUE(Boxes().boxes.empty());
}

TEST_F(Operators, AddingChecksTheEntriesAndStoresOnlyAHash)
{
    Open(QStringLiteral("丙"), 3);
    // The adding rounds start with 丁 selected and shown.
    ClickRow(QStringLiteral("丁"));
    const struct {
        const char* name;
        const char* pwd;
        const char* confirm;
        // level is the combo index, and the stored level is one more. -1 leaves no level chosen,
        // which is refused.
        int level; // list index
        bool stop;
        const char* box; // "" = saved
    } cases[] = {
        {"新人", "pw1", "pw1", 1, false, ""},
        {"甲", "x", "x", 0, false, "该用户名已存在,请重新输入"},
        // Names are unique whatever their letter case.
        {"ALICE", "x", "x", 0, false, "该用户名已存在,请重新输入"},
        {"   ", "x", "x", 0, false, "请输入用户名！"},
        {"李四", "abc", "abd", 0, false, "密码确认不正确，请重新输入！"},
        {"无级别", "x", "x", -1, false, "请选择权限！"},
        // Every account needs a password.
        {"无密码", "", "", 0, true, "密码不能为空，请输入密码！"},
        {" 空格 ", "p q", "p q", 2, false, ""},
        {"O'Brien", "it's", "it's", 0, false, ""},
    };
    // The expected list grows by one row for each accepted case, appended in case order.
    QStringList expectedRows = Rows();
    int count = OperatorCount();
    for (const auto& c : cases) {
        Boxes().clear();
        Press(0);
        ASSERT_EQ(f()->editMode(), 1) << c.name;
        // While adding, the current list item is a placeholder row whose first column reads "*".
        EXPECT_EQ(List()->currentItem()->text(0), QStringLiteral("*"));
        EXPECT_TRUE(Pwd(0)->text().isEmpty());
        Name()->setText(QString::fromUtf8(c.name));
        QTest::keyClicks(Pwd(0), QString::fromUtf8(c.pwd));
        QTest::keyClicks(Pwd(1), QString::fromUtf8(c.confirm));
        Level()->setCurrentIndex(c.level);
        Stop()->setChecked(c.stop);
        Press(3);
        const QString name = QString::fromUtf8(c.name);
        // On a refusal, exactly that box is shown, the screen stays in add mode and nothing is
        // stored. Cancel (index 4) then returns to browse with the list as it was before the add.
        if (*c.box) {
            EXPECT_EQ(BoxTexts(), QStringList{QString::fromUtf8(c.box)}) << c.name;
            EXPECT_EQ(f()->editMode(), 1) << c.name;
            EXPECT_EQ(OperatorCount(), count) << c.name;
            Press(4);
            EXPECT_EQ(f()->editMode(), 0);
            EXPECT_EQ(Rows(), expectedRows) << c.name;
            continue;
        }
        EXPECT_TRUE(Boxes().boxes.empty()) << BoxTexts().join('|').toStdString();
        EXPECT_EQ(f()->editMode(), 0) << c.name;
        ++count;
        EXPECT_EQ(OperatorCount(), count);
        // The new row stays at the end of the list.
        expectedRows << name + QLatin1Char('/') + GetOperatorLevelName(int16_t(c.level + 1)) +
                            QLatin1Char('/') + GetOperatorStateName(c.stop ? 1 : 0);
        EXPECT_EQ(Rows(), expectedRows);
        const StoredOperator s = Stored(name);
        // " 空格 " is stored with its blanks, so names are not trimmed. The blank-only "   " is
        // still refused above.
        EXPECT_EQ(s.name, name); // blanks kept
        EXPECT_EQ(s.level, c.level + 1);
        EXPECT_EQ(s.forbid, c.stop ? 1 : 0);
        ExpectPasswordOf(name, QString::fromUtf8(c.pwd));
        EXPECT_EQ(Pwd(0)->text(), kMask);
    }
}

TEST_F(Operators, ModifyingKeepsTheHashUnlessANewPasswordIsTyped)
{
    Open(QStringLiteral("丙"), 3);
    // The hash read here must come back unchanged after a save that leaves the password boxes
    // untouched.
    const QString oldHash = Stored(QStringLiteral("乙")).pwd;

    // Level and state change; the password boxes are left alone.
    ClickRow(QStringLiteral("乙"));
    Press(1);
    Level()->setCurrentIndex(0);
    Stop()->setChecked(true);
    Press(3);
    EXPECT_TRUE(Boxes().boxes.empty()) << BoxTexts().join('|').toStdString();
    StoredOperator s = Stored(QStringLiteral("乙"));
    // Combo index 0 stores level 1, and the checked box stores forbid 1.
    EXPECT_EQ(s.level, 1);
    EXPECT_EQ(s.forbid, 1);
    EXPECT_EQ(s.pwd, oldHash);
    EXPECT_TRUE(Rows().contains(QStringLiteral("乙/普通操作员/停用")));

    // A new password typed into both boxes replaces the mask.
    Press(1);
    // Typing into the first box while it holds the mask replaces the mask and empties the
    // confirmation box, so both must be typed.
    QTest::keyClicks(Pwd(0), QStringLiteral("new-b"));
    EXPECT_EQ(Pwd(0)->text(), QStringLiteral("new-b"));
    EXPECT_TRUE(Pwd(1)->text().isEmpty());
    QTest::keyClicks(Pwd(1), QStringLiteral("new-b"));
    Press(3);
    ExpectPasswordOf(QStringLiteral("乙"), QStringLiteral("new-b"));
    EXPECT_FALSE(VerifyPassword(QStringLiteral("pw-b"), Stored(QStringLiteral("乙")).pwd));

    // Only one box changed: the confirmation does not match.
    Press(1);
    // Only the first box is retyped, so its text no longer equals the confirmation box, which the
    // typing has emptied.
    QTest::keyClicks(Pwd(0), QStringLiteral("other"));
    Press(3);
    EXPECT_EQ(BoxTexts(), QStringList{QStringLiteral("密码确认不正确，请重新输入！")});
    // Cancel leaves modify mode, so the next step starts from browse.
    Press(4);

    // Renaming onto another operator is refused; a change of letter case is not.
    Boxes().clear();
    ClickRow(QStringLiteral("Alice"));
    Press(1);
    Name()->setText(QStringLiteral("甲"));
    Level()->setCurrentIndex(2);
    Press(3);
    // The refused rename keeps the screen in modify mode with the typed values in place.
    EXPECT_EQ(BoxTexts(), QStringList{QStringLiteral("该用户名已存在,请重新输入")});
    EXPECT_EQ(f()->editMode(), 2);
    // Leaving for another row after the refusal still concerns the row being
    // changed, never the operator whose name was typed.
    Boxes().clear();
    // Both queued answers are Yes. The save attempted on leaving is refused with the same message,
    // 甲 keeps level 1, and the selection stays on Alice.
    Boxes().answers = {vbYes, vbYes};
    ClickRow(QStringLiteral("丙"));
    EXPECT_EQ(BoxTexts(), QStringList{QStringLiteral("该用户名已存在,请重新输入")});
    EXPECT_EQ(Stored(QStringLiteral("甲")).level, 1);
    EXPECT_EQ(List()->currentItem()->text(0), QStringLiteral("Alice"));
    Level()->setCurrentIndex(0);
    // Changing only the letter case of the operator's own name is accepted, since the clash found
    // is the row itself.
    Name()->setText(QStringLiteral("ALICE"));
    Press(3);
    EXPECT_EQ(f()->editMode(), 0);
    // Looking up "alice" finds the row now stored as ALICE, and the password typed at SetUp still
    // verifies.
    EXPECT_EQ(Stored(QStringLiteral("alice")).name, QStringLiteral("ALICE"));
    EXPECT_TRUE(Rows().contains(QStringLiteral("ALICE/普通操作员/已启用")));
    ExpectPasswordOf(QStringLiteral("ALICE"), QStringLiteral("pw-e"));
}

TEST_F(Operators, OrdinaryOperatorChangesOnlyHisOwnPassword)
{
    for (int level : {1, 2}) {
        const QString who = level == 1 ? QStringLiteral("甲") : QStringLiteral("乙");
        Open(who, level);
        // The operator's own row is shown at open, so modify acts on it without a click.
        Press(1);
        // Even with the disabled fields filled in behind its back, the row keeps
        // its name, level and state.
        Name()->setText(QStringLiteral("hijack"));
        Level()->setCurrentIndex(2);
        Stop()->setChecked(true);
        QTest::keyClicks(Pwd(0), QStringLiteral("mine"));
        QTest::keyClicks(Pwd(1), QStringLiteral("mine"));
        // The screen asks for the current password in a secret input box, and the queued answer is
        // the correct one from SetUp.
        Boxes().inputAnswers = {level == 1 ? QStringLiteral("pw-a") : QStringLiteral("pw-b")};
        Press(3);
        ASSERT_EQ(Boxes().inputs.size(), 1u);
        EXPECT_TRUE(Boxes().inputs[0].secret);
        EXPECT_EQ(f()->editMode(), 0);
        const StoredOperator s = Stored(who);
        EXPECT_EQ(s.name, who);
        EXPECT_EQ(s.level, level);
        EXPECT_EQ(s.forbid, 0);
        ExpectPasswordOf(who, QStringLiteral("mine"));
        EXPECT_FALSE(Stored(QStringLiteral("hijack")).exists);

        // Nothing reaches another operator's row.
        const QString before = Stored(QStringLiteral("丁")).pwd;
        ClickRow(QStringLiteral("丁"));
        // These calls go round the disabled buttons. Modifying, saving and deleting 丁's row must
        // all leave it unchanged.
        f()->SetEditMode(2);
        f()->SaveOperator(false);
        f()->DelOperator();
        EXPECT_EQ(Stored(QStringLiteral("丁")).pwd, before);
        EXPECT_EQ(Stored(QStringLiteral("丁")).level, 3);
        // An add forced the same way must not create a new operator either.
        f()->SetEditMode(1);
        Name()->setText(QStringLiteral("新管理员"));
        Level()->setCurrentIndex(2);
        f()->SaveOperator(false);
        EXPECT_FALSE(Stored(QStringLiteral("新管理员")).exists);
    }
}

// Changing one's own password takes the current one first (checked against
// its hash); a wrong or cancelled answer keeps the old password. A password
// typed anew may not be empty.
TEST_F(Operators, OwnPasswordChangeAsksForTheCurrentOne)
{
    const struct {
        int level;
        const char* who;
        // The escape character is the answer that cancels the input box.
        const char* current; // "\x1b" cancels
        bool changed;
        const char* box;
    } cases[] = {
        {1, "甲", "pw-a", true, ""},
        {1, "甲", "wrong", false, "当前密码不正确，密码未修改。"},
        {3, "丙", "\x1b", false, ""},
        {3, "丙", "pw-c", true, ""},
    };
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.who) + " " + c.current);
        const QString who = QString::fromUtf8(c.who);
        const QString before = Stored(who).pwd;
        // Each round types a new password (neu1, neu2, and so on), so a change is always visible
        // against the hash read before.
        const QString typed = QStringLiteral("neu%1").arg(++round);
        Open(who, c.level);
        ClickRow(who);
        Press(1);
        QTest::keyClicks(Pwd(0), typed);
        QTest::keyClicks(Pwd(1), typed);
        Boxes().inputAnswers = {QString::fromUtf8(c.current)};
        Press(3);
        ASSERT_EQ(Boxes().inputs.size(), 1u);
        EXPECT_EQ(Boxes().inputs[0].prompt, QStringLiteral("请输入当前密码："));
        // A wrong answer raises exactly that message. A cancel raises no message, and in both
        // cases the screen stays in modify mode.
        EXPECT_EQ(BoxTexts(), *c.box ? QStringList{QString::fromUtf8(c.box)} : QStringList{});
        if (c.changed) {
            ExpectPasswordOf(who, typed);
            EXPECT_EQ(f()->editMode(), 0);
        } else {
            EXPECT_EQ(Stored(who).pwd, before);
            EXPECT_EQ(f()->editMode(), 2);
        }
    }
    // An administrator setting another operator's password is not asked.
    Open(QStringLiteral("丙"), 3);
    ClickRow(QStringLiteral("乙"));
    Press(1);
    QTest::keyClicks(Pwd(0), QStringLiteral("b2"));
    QTest::keyClicks(Pwd(1), QStringLiteral("b2"));
    Press(3);
    EXPECT_TRUE(Boxes().inputs.empty());
    ExpectPasswordOf(QStringLiteral("乙"), QStringLiteral("b2"));

    // Emptied password boxes are refused.
    Press(1);
    // One Backspace in the masked box clears it and the confirmation box too, so both are empty
    // and the save must be refused.
    QTest::keyClick(Pwd(0), Qt::Key_Backspace); // the mask goes, both boxes are empty
    ASSERT_TRUE(Pwd(0)->text().isEmpty() && Pwd(1)->text().isEmpty());
    Press(3);
    EXPECT_EQ(BoxTexts(), QStringList{QStringLiteral("密码不能为空，请输入密码！")});
    ExpectPasswordOf(QStringLiteral("乙"), QStringLiteral("b2"));
}

TEST_F(Operators, DeletingAsksAndNeverTakesTheOwnAccount)
{
    // 丙's own row is shown at open, so the delete button starts disabled.
    Open(QStringLiteral("丙"), 3);
    const int count = OperatorCount();
    // Own row: the button is off and the operation refuses.
    EXPECT_FALSE(Cmd(2)->isEnabled());
    // Called directly, the operation still refuses the own row, without asking anything.
    f()->DelOperator();
    EXPECT_TRUE(Boxes().boxes.empty());
    EXPECT_TRUE(Stored(QStringLiteral("丙")).exists);

    ClickRow(QStringLiteral("丁"));
    Boxes().answers = {vbNo};
    Press(2);
    EXPECT_EQ(BoxTexts(), QStringList{QStringLiteral("确定要删除吗?")});
    // The question offers Yes and No with the question icon, and No keeps the row.
    EXPECT_EQ(Boxes().boxes[0].style, vbYesNo | vbQuestion);
    EXPECT_EQ(OperatorCount(), count);

    Boxes().clear();
    Boxes().answers = {vbYes};
    // The index of 丁 before it is deleted, to check that the row taking its place gets selected.
    const int at = List()->indexOfTopLevelItem(List()->currentItem());
    Press(2);
    EXPECT_FALSE(Stored(QStringLiteral("丁")).exists);
    EXPECT_EQ(OperatorCount(), count - 1);
    EXPECT_EQ(List()->findItems(QStringLiteral("丁"), Qt::MatchExactly).size(), 0);
    // The row now at its place is selected and shown.
    ASSERT_NE(List()->currentItem(), nullptr);
    EXPECT_EQ(List()->indexOfTopLevelItem(List()->currentItem()), at);
    EXPECT_EQ(Name()->text(), List()->currentItem()->text(0));

    // The master account may delete an administrator.
    Open(QStringLiteral("系统管理员"), 3);
    ClickRow(QStringLiteral("丙"));
    Boxes().answers = {vbYes};
    Press(2);
    EXPECT_FALSE(Stored(QStringLiteral("丙")).exists);
}

// A system database that cannot be used is said at each action that needs
// it, however often it was said before: saving an operator, deleting one,
// opening the screen again. Nothing is stored or taken away.
TEST_F(Operators, ARefusedSystemDatabaseIsSaidAtEveryActionThatNeedsIt)
{
    Open(QStringLiteral("丙"), 3);
    const QStringList rows = Rows();
    // The connection is closed and the system database path is turned into a FIFO, so the next
    // action has to open it again and fails.
    CloseADOConnSys();
    ASSERT_TRUE(MakePipe(gSysPath.SysDB));
    const QString why = QStringLiteral("是一个管道（FIFO），不是普通文件");
    const auto saidOnce = [&](const char* action) {
        // Exactly one box per action, and it must give both the reason and the database path.
        ASSERT_EQ(Boxes().boxes.size(), 1u) << action << ": " << BoxTexts().join('\n').toStdString();
        EXPECT_TRUE(Boxes().boxes[0].text.contains(why)) << action << ": " << Boxes().boxes[0].text.toStdString();
        EXPECT_TRUE(Boxes().boxes[0].text.contains(gSysPath.SysDB)) << action;
    };
    // Two rounds, so a failure already reported is reported again on the next save.
    for (int attempt = 1; attempt <= 2; ++attempt) {
        SCOPED_TRACE(attempt);
        Press(0);
        Name()->setText(QStringLiteral("新人"));
        QTest::keyClicks(Pwd(0), QStringLiteral("pw"));
        QTest::keyClicks(Pwd(1), QStringLiteral("pw"));
        Boxes().clear();

        Press(3);

        saidOnce("save");
        // The failed save stays in add mode, and cancel then returns the list to the rows it had
        // before.
        EXPECT_EQ(f()->editMode(), 1);
        Press(4);
        EXPECT_EQ(Rows(), rows);
    }
    for (int attempt = 1; attempt <= 2; ++attempt) {
        SCOPED_TRACE(attempt);
        auto items = List()->findItems(QStringLiteral("丁"), Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1);
        // The row is selected directly, without ClickRow, before DelOperator runs.
        List()->setCurrentItem(items[0]);
        items[0]->setSelected(true);
        Boxes().clear();
        Boxes().answers = {vbYes};

        f()->DelOperator();

        // The delete question comes first. The database error follows as the second box, and the
        // rows stay as they were.
        ASSERT_EQ(Boxes().boxes.size(), 2u) << BoxTexts().join('\n').toStdString();
        EXPECT_EQ(Boxes().boxes[0].text, QStringLiteral("确定要删除吗?"));
        EXPECT_TRUE(Boxes().boxes[1].text.contains(why)) << Boxes().boxes[1].text.toStdString();
        EXPECT_EQ(Rows(), rows);
    }
    for (int attempt = 1; attempt <= 2; ++attempt) {
        SCOPED_TRACE(attempt);
        // Reopening shows the same single error each time, with an empty list.
        Open(QStringLiteral("丙"), 3);
        saidOnce("open");
        EXPECT_TRUE(Rows().isEmpty());
    }
}

TEST_F(Operators, LeavingAPendingEntryAsksFirst)
{
    Open(QStringLiteral("丙"), 3);
    const int count = OperatorCount();

    // A pending new operator: Cancel stays, No leaves without saving.
    Press(0);
    Name()->setText(QStringLiteral("待定"));
    Boxes().answers = {vbCancel};
    // close() returns false when the save question is cancelled, and the pending add stays in mode
    // 1.
    EXPECT_FALSE(f()->close());
    EXPECT_EQ(BoxTexts(), QStringList{QStringLiteral("是否保存新增操作员?")});
    EXPECT_EQ(f()->editMode(), 1);
    Boxes().clear();
    Boxes().answers = {vbNo};
    // QPointer becomes null once the deferred delete runs in Settle, which shows that the screen
    // was destroyed and not just hidden.
    QPointer<frmOperator> screen(f());
    EXPECT_TRUE(screen->close());
    Settle();
    EXPECT_TRUE(screen.isNull());
    // Closing released the system database.
    EXPECT_FALSE(gAdoConnSys && gAdoConnSys->isOpen());
    EXPECT_EQ(OperatorCount(), count);

    // Modifying: leaving a row without a change asks nothing; with one it asks.
    Open(QStringLiteral("丙"), 3);
    // Entering modify mode and then leaving without a change asks nothing, goes back to browse and
    // shows the clicked row.
    ClickRow(QStringLiteral("甲"));
    Press(1);
    ClickRow(QStringLiteral("乙"));
    EXPECT_TRUE(Boxes().boxes.empty());
    EXPECT_EQ(f()->editMode(), 0);
    EXPECT_EQ(Name()->text(), QStringLiteral("乙"));
    Press(1);
    // Combo index 2 means level 3, which the Yes answer stores for 乙 before 甲 is shown.
    Level()->setCurrentIndex(2);
    Boxes().answers = {vbYes};
    ClickRow(QStringLiteral("甲"));
    EXPECT_EQ(BoxTexts(), QStringList{QStringLiteral("是否保存用户修改?")});
    EXPECT_EQ(Boxes().boxes[0].title, QStringLiteral("提示:"));
    EXPECT_EQ(Stored(QStringLiteral("乙")).level, 3);
    EXPECT_EQ(Name()->text(), QStringLiteral("甲"));

    // Esc leaves from any control.
    screen = f();
    // The key goes to the list, not to the screen, so Esc must close the screen whichever control
    // has the focus.
    QTest::keyClick(List(), Qt::Key_Escape);
    Settle();
    EXPECT_TRUE(screen.isNull());
}

} // namespace
} // namespace vt::test
