#include "data/mdlSysDB.h"

#include "core/GeneralHelpers.h"
#include "core/MsgBox.h"
#include "core/SysPar.h"
#include "core/mdlGeneralSub.h"
#include "data/DbFileCheck.h"

#include <QFileInfo>

namespace vt
{

namespace
{

int16_t ToInt16(double v)
{
    return static_cast<int16_t>(RoundHalfEven(v));
}
int32_t ToInt32(double v)
{
    return static_cast<int32_t>(RoundHalfEven(v));
}

bool ConnSysReady()
{
    if (!gAdoConnSys && !OpenADOConnSys())
        return false;
    if (!gAdoConnSys->isOpen() && !OpenADOConnSys())
        return false;
    return true;
}

const QString kLevelNames[] = {QStringLiteral("普通操作员"), QStringLiteral("高级操作员"),
                               QStringLiteral("系统管理员")};

// What the operator does about a system database that cannot be used.
const QString kRestoreSysDb =
    QStringLiteral("请用本程序安装时带的SysDB.mdb或它的备份替换这个文件，然后重新启动程序。");

// The start-up reads the system database several times in a row; while it
// does, a refusal is said once (see SysDbStartUpReads).
int startUpReads = 0;
QString lastSaid;
DbStamps lastStamps;

} // namespace

SysDbStartUpReads::SysDbStartUpReads()
{
    ++startUpReads;
}

SysDbStartUpReads::~SysDbStartUpReads()
{
    --startUpReads;
}

bool OpenADOConnSys()
{
    const QString path = gSysPath.SysDB;
    // Every query opens the system database again while it cannot be opened.
    // The operator's own action (a login, an operator or a template saved)
    // hears why each time; the start-up's repeated reads say the refusal of
    // a file that has not changed since it was said once, what changes again.
    const auto say = [&](const QString& text, const QString& title) {
        const DbStamps stamps = DbFileCheck::stampsOf(DbFileCheck::realPath(path));
        if (startUpReads > 0 && text == lastSaid && stamps == lastStamps)
            return;
        lastSaid = text;
        lastStamps = stamps;
        MsgBox(text, vbInformation, title);
    };
    // A pipe or a device in its place is named, never opened.
    const QString special = DbFileCheck::specialFileKind(path);
    if (!special.isEmpty()) {
        say(QStringLiteral("系统数据库") + path + special + QStringLiteral("，不是普通文件，无法打开。\n") +
                kRestoreSysDb,
            QStringLiteral("打开连接"));
        return false;
    }
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        say(QStringLiteral("系统数据库") + path + QStringLiteral("不存在或已被删除\n"), QStringLiteral("打开连接"));
        return false;
    }
    CloseADOConnSys();
    gAdoConnSys = std::make_unique<SqliteDb>();
    if (!gAdoConnSys->open(path, SqliteDb::Mode::System,
                           {QStringLiteral("T_YF"), QStringLiteral("T_MB"), QStringLiteral("T_ZX")},
                           SqliteDb::Schema::System)) {
        const QString why = gAdoConnSys->error();
        const SqliteDb::OpenFailure failure = gAdoConnSys->openFailure();
        // SQLite's own words go to the log only.
        if (!gAdoConnSys->errorDetail().isEmpty())
            ShowErr(QStringLiteral("mdlSysDB_OpenADOConnSys"),
                    path + QStringLiteral("：") + gAdoConnSys->errorDetail(), false, true);
        CloseADOConnSys();
        // A damaged or foreign file does not mend itself: the box says what to do.
        const bool replace =
            failure == SqliteDb::OpenFailure::Damaged || failure == SqliteDb::OpenFailure::NotOurs;
        // A file beside it refused by the program's own check is no error of
        // the opening: its box has a title the operator reads.
        const bool beside = failure == SqliteDb::OpenFailure::LogBeside;
        say(why + QStringLiteral("\n数据库") + path + QStringLiteral("打开出错.") +
                (replace ? QStringLiteral("\n") + kRestoreSysDb : QString()),
            beside ? QStringLiteral("系统数据库") : QStringLiteral("mdlSysDB_OpenADOConnSys"));
        return false;
    }
    lastSaid.clear();
    return true;
}

void CloseADOConnSys() { SqliteDb::release(gAdoConnSys); }

bool OpenAdoRstSys(const QString& sql, const QVariantList& values)
{
    if (!ConnSysReady())
        return false;
    return OpenRecordset(*gAdoConnSys, gAdoRstSys, glCntRecordSys, sql, values,
                         QStringLiteral("mdlSysDB_OpenAdoRstSys"));
}

void CloseAdoRstSys()
{
    gAdoRstSys.clear();
}

int32_t AdoConnExecuteSys(const QString& sql, const QVariantList& values)
{
    // Like a query, a write opens the system database when it is not open yet.
    if (!ConnSysReady())
        return -1;
    const int n = gAdoConnSys->execute(sql, values);
    if (n < 0) {
        if (!gAdoConnSys->errorDetail().isEmpty()) {
            SetLastError(gAdoConnSys->errorCode(), gAdoConnSys->error(),
                         QStringLiteral("mdlSysDB_AdoConnExecuteSys"), gAdoConnSys->errorDetail());
            ShowErr(QString(), QString());
            return -1;
        }
        MsgBox(gAdoConnSys->error() + QStringLiteral("\n") + sql, vbInformation,
               QStringLiteral("mdlSysDB_AdoConnExecuteSys"));
        return -1;
    }
    return n;
}

// ---- Operators ----------------------------------------------------------

QString GetOperatorLevelName(int16_t level)
{
    return level >= 1 && level <= 3 ? kLevelNames[level - 1] : QString();
}

int16_t GetOperatorLevel(const QString& text)
{
    for (int i = 0; i < 3; ++i) {
        if (text == kLevelNames[i])
            return static_cast<int16_t>(i + 1);
    }
    return 0;
}

QString GetOperatorStateName(int16_t forbid)
{
    return forbid == 1 ? QStringLiteral("停用") : QStringLiteral("已启用");
}

bool IsOperatorStopped(const QString& text)
{
    return text == QStringLiteral("停用");
}

void IniFieldSysMaxLen()
{
    gsSQLSys = QStringLiteral("Select * From T_YF Limit 1");
    if (OpenAdoRstSys(gsSQLSys)) {
        gsYfNameMaxLen =
            QString::number(gAdoConnSys->fieldSize(QStringLiteral("T_YF"), QStringLiteral("yf_name")));
        gsYfPwdMaxLen =
            QString::number(gAdoConnSys->fieldSize(QStringLiteral("T_YF"), QStringLiteral("yf_pwd")));
    }
    CloseAdoRstSys();
}

// ---- Display templates --------------------------------------------------

namespace
{

MBType RowToMB(const Recordset& r, int i)
{
    MBType m;
    m.mb_id = ToInt32(r.number(i, QStringLiteral("mb_id")));
    m.mb_type = ToInt16(r.number(i, QStringLiteral("mb_type")));
    m.mb_type2 = ToInt16(r.number(i, QStringLiteral("mb_type2")));
    m.mb_showpar = r.text(i, QStringLiteral("mb_showpar"));
    m.mb_layoutpar = r.text(i, QStringLiteral("mb_layoutpar"));
    return m;
}

} // namespace

void IniDefMB()
{
    gsSQLSys = QStringLiteral("Select * From T_MB Order by mb_id");
    if (OpenAdoRstSys(gsSQLSys)) {
        std::vector<MBType> all{MBType{}};
        for (int i = 0; i < gAdoRstSys.count(); ++i)
            all.push_back(RowToMB(gAdoRstSys, i));
        gtAllMB = std::move(all);
    }
    CloseAdoRstSys();
}

int32_t FindMB(int32_t mbId)
{
    for (size_t i = 1; i < gtAllMB.size(); ++i) {
        if (gtAllMB[i].mb_id == mbId)
            return static_cast<int32_t>(i);
    }
    return 0;
}

bool GetFVMB(int16_t type, int16_t keySet)
{
    gtFVMB.mb_id = -1;
    gsSQLSys = QStringLiteral("Select * From T_MB Where mb_type=? And mb_type2=? Order by mb_id");
    // A template that cannot be read is a failure, not an empty answer.
    if (!OpenAdoRstSys(gsSQLSys, {type, keySet}))
        return false;
    if (gAdoRstSys.count() > 0) {
        gtFVMB = RowToMB(gAdoRstSys, 0);
        gtFVMB.mb_type = type;
        gtFVMB.mb_type2 = keySet;
        CloseAdoRstSys();
        return true;
    }
    CloseAdoRstSys();
    gtFVMB.mb_type = type;
    gtFVMB.mb_type2 = keySet;
    gsSQLSys = QStringLiteral("Select * From T_MB Where mb_type=? Order by mb_id Desc");
    if (!OpenAdoRstSys(gsSQLSys, {type}))
        return false;
    if (gAdoRstSys.count() > 0) {
        const MBType newest = RowToMB(gAdoRstSys, 0);
        gtFVMB.mb_showpar = newest.mb_showpar;
        gtFVMB.mb_layoutpar = newest.mb_layoutpar;
    }
    CloseAdoRstSys();
    return true;
}

bool SaveMB(MBType& rec)
{
    gsSQLSys = QStringLiteral("Select mb_id From T_MB Where mb_id=?");
    if (!OpenAdoRstSys(gsSQLSys, {rec.mb_id})) {
        CloseAdoRstSys();
        SetLastError(-1, QStringLiteral("无法读取显示模板"), QStringLiteral("mdlSysDB_SaveMB"));
        return false;
    }
    const bool exists = gAdoRstSys.count() > 0;
    CloseAdoRstSys();
    int n;
    if (exists) {
        n = gAdoConnSys->execute(QStringLiteral("Update T_MB Set mb_showpar=? Where mb_id=?"),
                                 {rec.mb_showpar, rec.mb_id});
    } else {
        n = gAdoConnSys->execute(
            QStringLiteral("Insert Into T_MB(mb_type, mb_type2, mb_showpar) Values(?,?,?)"),
            {rec.mb_type, rec.mb_type2, rec.mb_showpar});
    }
    if (n != 1) {
        SetLastError(gAdoConnSys->errorCode(), gAdoConnSys->error(), QStringLiteral("mdlSysDB_SaveMB"),
                     gAdoConnSys->errorDetail());
        return false;
    }
    if (!exists)
        rec.mb_id = static_cast<int32_t>(gAdoConnSys->lastInsertId());
    return true;
}

} // namespace vt
