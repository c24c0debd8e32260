// Database files from outside (a meeting file the operator opens, one the
// backup link receives, a received system database): the foreign-file check
// with and without the password column rule, the meeting-file check, and for
// a file that passes, the loaders an opening runs and the agenda item loader.
// The input is the whole SQLite file.
#include "FuzzSupport.h"
#include "core/SysPar.h"
#include "data/DbFileCheck.h"
#include "data/SqliteDb.h"
#include "data/mdlDb.h"
#include "data/mdlDbPrivate.h"
#include "data/mdlFlowPar.h"

#include <QFile>
#include <vector>

VT_FUZZ_INIT(false)

namespace
{

bool WriteFile(const QString& path, const uint8_t* data, size_t size)
{
    for (const char* suffix : {"-wal", "-shm", "-journal"})
        QFile::remove(path + QLatin1String(suffix));
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           f.write(reinterpret_cast<const char*>(data), qint64(size)) == qint64(size);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace vt;
    static const QString file = fuzz::ScratchFile(QStringLiteral("meeting.mdb"));
    if (!WriteFile(file, data, size))
        return 0;
    QString why;
    DbFileCheck::checkForeignFile(file, {QStringLiteral("T_YF"), QStringLiteral("T_MB"), QStringLiteral("T_ZX")},
                                  &why, QStringLiteral("T_YF.yf_pwd"), QStringLiteral("(\\$argon2id\\$\\S+)?"));
    if (!DbFileCheck::checkForeignFile(file, {}, &why) || !IsMeetFile(file))
        return 0;
    sPath = file;
    if (OpenADOConn()) {
        IniFieldMaxLen();
        if (LoadMeetInfo() && LoadSeatMap())
            LoadVoteMan();
        std::vector<int32_t> items;
        if (gAdoConn && gAdoConn->isOpen()) {
            SqlStatement st = gAdoConn->prepare(QStringLiteral("Select ya_id From T_YA Order By ya_no Limit 8"));
            while (st.next())
                items.push_back(st.value(0).toInt());
        }
        for (const int32_t id : items)
            GetgtFVYA(id);
        JudgeMeetVoted();
    }
    CloseADOConn(QStringLiteral("fuzz"));
    sPath.clear();
    return 0;
}
