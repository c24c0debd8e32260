#pragma once
// The system database SysDB.mdb: its connection and shared recordset, the
// operator level and state texts, and the display templates (all of them in
// gtAllMB, the current one in gtFVMB).
#include "data/Recordset.h"
#include "data/SqliteDb.h"

#include <QString>
#include <QVariantList>
#include <cstdint>
#include <memory>
#include <vector>

namespace vt
{

inline std::unique_ptr<SqliteDb> gAdoConnSys;
inline Recordset gAdoRstSys;
inline int32_t glCntRecordSys = 0;
inline QString gsSQLSys;

// Opens gAdoConnSys on the SysDB entry of gSysPath; a refusal is said in a
// box each time (the operator's action that needed the file learns why).
bool OpenADOConnSys();
// Held while the start-up reads the system database (the login screen's
// operator list and field sizes, the main window's templates): a refusal of
// a file that has not changed since it was last said is not said again.
class SysDbStartUpReads
{
public:
    SysDbStartUpReads();
    ~SysDbStartUpReads();
    SysDbStartUpReads(const SysDbStartUpReads&) = delete;
    SysDbStartUpReads& operator=(const SysDbStartUpReads&) = delete;
};
void CloseADOConnSys();
// Opens the connection on demand, then runs the query into gAdoRstSys.
bool OpenAdoRstSys(const QString& sql, const QVariantList& values = {});
void CloseAdoRstSys();
// The number of rows changed, -1 on an error.
int32_t AdoConnExecuteSys(const QString& sql, const QVariantList& values = {});

// ---- Operators ----------------------------------------------------------

// The logged-in operator: the name as typed (or "系统管理员" for the master
// login) and its level; set once by the login and kept for the whole run.
inline QString gOperatorName;
inline int16_t gOperatorLevel = 0;

// The defined sizes of yf_name and yf_pwd as decimal texts, for the input
// boxes of the operator accounts screen ("-1" until read: no limit).
inline QString gsYfNameMaxLen = QStringLiteral("-1");
inline QString gsYfPwdMaxLen = QStringLiteral("-1");

QString GetOperatorLevelName(int16_t level);
int16_t GetOperatorLevel(const QString& text);
QString GetOperatorStateName(int16_t forbid);
bool IsOperatorStopped(const QString& text);
void IniFieldSysMaxLen();

// ---- Display templates --------------------------------------------------

struct MBType {
    int32_t mb_id = -1;
    int16_t mb_type = 0;
    int16_t mb_type2 = 0;
    QString mb_showpar;
    QString mb_layoutpar;
};

// All templates in mb_id order at positions 1 to n; position 0 is not used.
inline std::vector<MBType> gtAllMB{MBType{}};
inline MBType gtFVMB;

inline int32_t AllMBCount()
{
    return static_cast<int32_t>(gtAllMB.size()) - 1;
}

void IniDefMB();
// Position in gtAllMB of the first template with that key; 0 when none.
int32_t FindMB(int32_t mbId);
// Loads the template of the type and key set into gtFVMB; without one, the
// newest template of the type lends its texts and mb_id stays -1.
bool GetFVMB(int16_t type, int16_t keySet);
// Saves the show parameters of the record, adding its row when needed, and
// puts the row's key back into the record. On a failed write it returns false
// with the reason left for the caller's ShowErr (SetLastError).
bool SaveMB(MBType& rec);

} // namespace vt
