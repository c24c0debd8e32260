/*
 * Simulates a base station and its keypads inside the process. Commands from the SDK objects enter
 * through apply, which answers at once through the event sink or passes the work to startScan,
 * stopScan or download. Driver calls such as pressKey, insertCard, select, answerItems, commit and
 * writeIn play the keypad users, and each sends key events only while a scan of a matching object
 * runs. Timed work (download steps, test rounds, random answers) is queued by after in agenda_ by
 * due time and run by one single-shot timer in runDue. The generation counters downloadGen_ and
 * testGen_ let queued steps see that a stop, close or newer run came after them and then do
 * nothing.
 */
#include "links/sdk/SimBaseStation.h"

#include "core/Clock.h"
#include "core/mdlShowPar.h"
#include "core/mdlString.h"
#include "data/mdlScanKey.h"

#include <QRandomGenerator>
#include <algorithm>
#include <memory>

namespace vt
{

namespace
{
// Positions of the settings in a StartScan command, by object (see SdkObjects.cpp).
enum VoteArg { vKeyMode, vOptions, vTitle, vAnonymous, vLastPress, vNew };
// Election settings fill positions 0 to 9. scan_.a keeps only the first ten settings of a
// StartScan, so eLastPress is the last one that can be read.
enum ElectArg {
    eListMode,
    eFileElect,
    eFileMax,
    eTable,
    eElect,
    eWriteIn,
    eMustFull,
    eNew,
    eAnonymous,
    eLastPress
};
// bNew (6), vNew (5), eNew (7) and sNew (1) must match the positions NewFlagArg returns, or a new
// scan would clear the wrong keypads or none.
enum BatchArg { bMode, bItems, bTable, bMustFull, bAnonymous, bLastPress, bNew };
enum SignArg { sMode, sNew, sOnce };
enum TestArg { tMode, tRounds, tBattery };

// The election tables of a table file, by their section number ("Election" and
// 1 to n, as the file numbers them): how many to elect and how many names each
// presents. A section missing from the file presents nothing.
QList<SimBaseStation::Keypad::FileTable> ReadElectionTables(QByteArray file)
{
    // Caps the section number, so a header such as a very large election number cannot grow the
    // table list without bound.
    constexpr int kMostTables = 1000;
    // Drops a UTF-8 byte order mark so that a header on the first line is still recognised.
    if (file.startsWith("\xEF\xBB\xBF"))
        file.remove(0, 3);
    QList<SimBaseStation::Keypad::FileTable> tables;
    // Holds the 1-based section number, or 0 outside a valid election section; lines met while it
    // is 0 are skipped.
    int current = 0;
    for (const QByteArray& raw : file.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.startsWith('[')) {
            const qsizetype close = line.indexOf(']');
            // If there is no closing bracket, the rest of the line is taken. For example,
            // "[Election2]" gives the name "election2", mid(8) gives "2", and current becomes 2. A
            // bare "[Election]" leaves nothing to parse, so ok stays false and its lines are
            // skipped.
            const QByteArray name = line.mid(1, close < 0 ? -1 : close - 1).trimmed().toLower();
            bool ok = false;
            current = name.startsWith("election") ? name.mid(8).toInt(&ok) : 0;
            if (!ok || current < 1 || current > kMostTables)
                current = 0;
            else if (tables.size() < current)
                tables.resize(current);
            continue;
        }
        const qsizetype eq = line.indexOf('=');
        if (current == 0 || eq < 0)
            continue;
        const QByteArray key = line.left(eq).trimmed().toLower();
        SimBaseStation::Keypad::FileTable& t = tables[current - 1];
        bool ok = false;
        // A select value that does not parse counts as 0. A later select line in the same section
        // overwrites an earlier one.
        if (key == "select")
            t.select = line.mid(eq + 1).trimmed().toInt();
        else if (key.startsWith("name") && key.mid(4).toInt(&ok) > 0 && ok)
            ++t.names;
    }
    return tables;
}
} // namespace

SimBaseStation::SimBaseStation(int keypadCount, QObject* parent) : QObject(parent)
{
    // The timer is re-armed by after and runDue for the earliest entry in the agenda. clock_ is
    // the time base for every due time.
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &SimBaseStation::runDue);
    clock_.start();
    addKeypads(keypadCount);
}

SimBaseStation::~SimBaseStation() = default;

QString SimBaseStation::SnFor(int index)
{
    // Pads the number to six uppercase hex digits, so 1 gives "5A000001" and 255 gives "5A0000FF".
    return QStringLiteral("5A%1").arg(index, 6, 16, QLatin1Char('0')).toUpper();
}

void SimBaseStation::addKeypads(int count)
{
    for (int i = 0; i < count; ++i) {
        Keypad k;
        // New keypads are numbered after the current count, whatever numbers earlier keypads were
        // given through WriteKeyConfig.
        k.keyId = int(keys_.size()) + 1;
        k.sn = SnFor(k.keyId);
        keys_.push_back(std::move(k));
    }
    rebuildIndex();
}

void SimBaseStation::rebuildIndex()
{
    byId_.clear();
    bySn_.clear();
    // The first keypad holding a number answers for it, as on air.
    for (int i = int(keys_.size()) - 1; i >= 0; --i) {
        byId_.insert(keys_[i].keyId, i);
        bySn_.insert(keys_[i].sn, i);
    }
}

SimBaseStation::Keypad* SimBaseStation::keypad(int keyId)
{
    auto it = byId_.constFind(keyId);
    return it == byId_.cend() ? nullptr : &keys_[*it];
}

SimBaseStation::Keypad* SimBaseStation::keypadBySN(const QString& sn)
{
    auto it = bySn_.constFind(sn);
    return it == bySn_.cend() ? nullptr : &keys_[*it];
}

SimBaseStation::Keypad* SimBaseStation::serving(int keyId)
{
    Keypad* k = keypad(keyId);
    // A keypad takes part only if it exists, counts as served, and the base is both opened and
    // online.
    return (k && served(*k) && opened_ && online_) ? k : nullptr;
}

QString SimBaseStation::now() const
{
    return Clock::now().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

void SimBaseStation::send(SdkEvent&& ev)
{
    // With no sink attached, events are dropped without a trace.
    if (sink_)
        sink_->deliver(ev);
}

void SimBaseStation::sendFromKeypad(SdkEvent&& ev, const Keypad& k, SdkEventKind byNumber, SdkEventKind bySn)
{
    ev.baseTag = QString::number(baseId_);
    // In SN mode the event carries the keypad's SN and the current time instead of its number.
    if (bySN()) {
        ev.kind = bySn;
        ev.keySN = k.sn;
        ev.keyTime = now();
    } else {
        ev.kind = byNumber;
        ev.keyId = k.keyId;
    }
    send(std::move(ev));
}

void SimBaseStation::keyEvent(SdkTarget target, const Keypad& k, int n0, const QString& value)
{
    SdkEvent ev;
    ev.target = target;
    ev.n[0] = n0;
    ev.text = value;
    sendFromKeypad(std::move(ev), k, SdkEventKind::KeyStatus, SdkEventKind::KeyStatusSN);
}

void SimBaseStation::sendMatchMode()
{
    SdkEvent ev;
    ev.kind = SdkEventKind::BaseAddConfig;
    ev.target = SdkTarget::BaseManage;
    ev.keyId = baseId_;
    ev.n[0] = matchMode_;
    ev.text = baseName_;
    send(std::move(ev));
}

void SimBaseStation::sendElector(const Keypad& k, int nameId, const QString& name)
{
    SdkEvent ev;
    ev.kind = SdkEventKind::Elector;
    ev.target = SdkTarget::Election;
    ev.baseTag = QString::number(baseId_);
    ev.keyId = k.keyId;
    ev.n[0] = nameId;
    ev.text = name;
    send(std::move(ev));
}

void SimBaseStation::injectEvent(const SdkEvent& ev)
{
    send(SdkEvent(ev));
}

void SimBaseStation::setOnline(bool on)
{
    // Nothing happens when the state is unchanged. Going offline ends any running scan first, and
    // the change is reported only to a base that is open.
    if (online_ == on)
        return;
    online_ = on;
    if (!on)
        stopScan(owner_);
    if (opened_) {
        SdkEvent ev;
        ev.kind = SdkEventKind::BaseOnLine;
        ev.keyId = baseId_;
        ev.n[0] = on ? 1 : 0;
        send(std::move(ev));
    }
}

// Commands ----------------------------------------------------------------

QString SimBaseStation::apply(const SdkCommand& cmd)
{
    const QStringList& a = cmd.args;
    // A missing or non-numeric argument reads as 0.
    auto arg = [&a](int i) { return i < a.size() ? a[i].toInt() : 0; };
    SdkEvent ev;
    switch (cmd.op) {
    case SdkOp::Open: {
        // Open always marks the base opened, even for a base id that is not this one. Asking for 5
        // while baseId_ is 3 reports base 5 as offline. Asking for 0 reports base 3 with its real
        // online state.
        const int asked = arg(0);
        opened_ = true;
        ev.kind = SdkEventKind::BaseOnLine;
        // Base id 0 means whichever base is there.
        ev.keyId = asked == 0 ? baseId_ : asked;
        ev.n[0] = (online_ && ev.keyId == baseId_) ? 1 : 0;
        send(std::move(ev));
        return {};
    }
    case SdkOp::Close:
        // Close stops the scan and bumps downloadGen_. Queued download steps and the END event
        // then drop.
        stopScan(owner_);
        ++downloadGen_;
        opened_ = false;
        return {};
    default:
        break;
    }
    // Only Open and Close work on a closed or offline base; every other command returns an error
    // text.
    if (!opened_)
        return QStringLiteral("基站未打开");
    if (!online_)
        return QStringLiteral("基站不在线");

    switch (cmd.op) {
    case SdkOp::QueryMatchMode:
        // With ignoreQuery_ set, a match-mode query is accepted but never answered.
        if (!ignoreQuery_)
            sendMatchMode();
        return {};
    case SdkOp::SetMatchMode:
        if (arg(1) < 0 || arg(1) > 7)
            return QStringLiteral("匹配模式无效");
        matchMode_ = arg(1);
        if (a.size() > 2)
            baseName_ = a[2];
        // The base confirms the new mode as it would answer a query.
        sendMatchMode();
        return {};
    case SdkOp::ReadBaseConfig:
        ev.kind = SdkEventKind::BaseConfig;
        ev.target = SdkTarget::BaseManage;
        ev.keyId = baseId_;
        ev.n[0] = channel_;
        ev.n[1] = keyMin_;
        ev.n[2] = keyMax_;
        ev.n[3] = rfPower_;
        send(std::move(ev));
        return {};
    case SdkOp::WriteBaseConfig:
        // Accepted ranges are base address 1 to 255, channel 1 to 32, and a keypad range within 1
        // to 4096 with the lowest no higher than the highest. RF power is not written.
        if (arg(1) < 1 || arg(1) > 255 || arg(2) < 1 || arg(2) > 32 || arg(3) < 1 || arg(4) > 4096 ||
            arg(3) > arg(4))
            return QStringLiteral("基站配置无效");
        baseId_ = arg(1);
        channel_ = arg(2);
        keyMin_ = arg(3);
        keyMax_ = arg(4);
        return {};
    case SdkOp::ReadKeyConfig:
        // Only keypads held in config mode and switched on report their configuration.
        for (const Keypad& k : keys_) {
            if (k.inConfig && k.powered) {
                SdkEvent r;
                r.kind = SdkEventKind::KeyConfig;
                r.target = SdkTarget::KeypadManage;
                r.keyId = k.keyId;
                r.n[0] = k.offTime;
                send(std::move(r));
            }
        }
        return {};
    case SdkOp::WriteKeyConfig: {
        if (arg(0) < 1 || arg(0) > 4096 || arg(1) < 1 || arg(1) > 255)
            return QStringLiteral("键盘配置无效");
        // Only the first powered keypad in config mode is renumbered, and it then leaves config
        // mode. If there is none, the command still succeeds and nothing is sent.
        auto it =
            std::find_if(keys_.begin(), keys_.end(), [](const Keypad& k) { return k.inConfig && k.powered; });
        if (it == keys_.end())
            return {};
        it->keyId = arg(0);
        it->offTime = arg(1);
        it->inConfig = false;
        // The keypad's number changed, so the lookup tables must be rebuilt before any lookup by
        // number.
        rebuildIndex();
        ev.kind = SdkEventKind::KeyConfig;
        ev.target = SdkTarget::KeypadManage;
        ev.keyId = it->keyId;
        ev.n[0] = it->offTime;
        send(std::move(ev));
        return {};
    }
    case SdkOp::PowerOffAll:
        for (Keypad& k : keys_)
            k.powered = false;
        return {};
    case SdkOp::ShowKeyNumbers:
        // The flags of ShowKeyNumbers are not read; every keypad shows its number, including
        // keypads that are off.
        for (Keypad& k : keys_)
            k.display = QString::number(k.keyId);
        return {};
    case SdkOp::StartScan:
        return startScan(cmd);
    case SdkOp::StopScan:
        stopScan(cmd.target);
        return {};
    case SdkOp::ShowResult:
        // Records the target as a number ahead of the values, so a vote result starts with its
        // target's index in SdkTarget.
        lastResult_ = QStringList{QString::number(int(cmd.target))} + a;
        for (Keypad& k : keys_)
            if (k.powered)
                k.display = a.join(QLatin1Char(','));
        return {};
    case SdkOp::Download:
    case SdkOp::DownloadFile:
        return download(cmd);
    case SdkOp::StopDownload:
        ++downloadGen_;
        return {};
    default:
        return QStringLiteral("未知命令");
    }
}

QString SimBaseStation::startScan(const SdkCommand& cmd)
{
    const SdkTarget t = cmd.target;
    // Only these six objects can own a scan. Connection and the management objects get an error.
    if (t != SdkTarget::Signin && t != SdkTarget::Vote && t != SdkTarget::Evaluation &&
        t != SdkTarget::Election && t != SdkTarget::BatchVote && t != SdkTarget::HardwareTest)
        return QStringLiteral("对象不能开始扫描");
    // The base runs one scan, so any running scan is ended first and its owner gets
    // scanChanged(false) before the new one starts.
    if (owner_ != SdkTarget::Count)
        stopScan(owner_);
    // Resetting scan_ makes every setting the command leaves out read as 0.
    scan_ = Scan{};
    lastStart_ = cmd.args;
    for (int i = 0; i < 10 && i < cmd.args.size(); ++i)
        scan_.a[i] = cmd.args[i].toInt();
    if (t == SdkTarget::Vote || t == SdkTarget::Evaluation)
        scan_.title = cmd.args.value(vTitle);
    owner_ = t;

    const int newFlag = NewFlagArg(t);
    // For example, a Vote whose setting 5 is "1" clears every keypad's answers and locks. Objects
    // without a new flag, such as HardwareTest, never clear.
    const bool fresh = newFlag >= 0 && scan_.a[newFlag] == 1;
    for (Keypad& k : keys_) {
        // A new sign-in only forgets who signed in; answers from other objects are kept.
        if (t == SdkTarget::Signin) {
            if (fresh)
                k.signedIn = false;
        } else if (fresh) {
            k.locked = false;
            k.lastKey.clear();
            k.selection.clear();
            k.writeIns.clear();
            k.items.clear();
            k.committed = false;
        }
        if (t == SdkTarget::Vote && !scan_.title.isEmpty() && k.powered)
            k.display = scan_.title;
    }
    // Queues one report per round, the first after stepMs_ and then one each second. A count of 0
    // or below still runs one round.
    if (t == SdkTarget::HardwareTest) {
        const int gen = ++testGen_;
        const int rounds = std::max(1, scan_.a[tRounds]);
        for (int r = 0; r < rounds; ++r)
            after(stepMs_ + r * 1000, [this, gen] {
                // A stop or newer test bumps testGen_, so rounds queued earlier do nothing.
                if (gen != testGen_ || owner_ != SdkTarget::HardwareTest)
                    return;
                for (const Keypad& k : keys_)
                    if (served(k))
                        hardwareReport(k);
            });
    }
    emit scanChanged(int(t), true);
    return {};
}

void SimBaseStation::stopScan(SdkTarget from)
{
    if (owner_ == SdkTarget::Count)
        return;
    // A stop from an object that does not share the running scan is ignored. A Vote stop does end
    // an Evaluation scan, and the reverse also holds.
    if (!SameScan(from, owner_))
        return;
    const SdkTarget was = owner_;
    owner_ = SdkTarget::Count;
    // Bumping testGen_ cancels hardware-test rounds that are still queued.
    ++testGen_;
    emit scanChanged(int(was), false);
}

void SimBaseStation::hardwareReport(const Keypad& k)
{
    SdkEvent ev;
    ev.target = SdkTarget::HardwareTest;
    ev.n[0] = 0;
    ev.n[1] = k.charging ? 1 : 0;
    ev.n[2] = k.rf;
    // The battery voltage is reported only when the test's battery setting is nonzero; otherwise
    // 0.
    ev.value = scan_.a[tBattery] ? k.battery : 0.0;
    sendFromKeypad(std::move(ev), k, SdkEventKind::KeyMonitorStatus, SdkEventKind::KeyMonitorStatusSN);
}

// Downloads ---------------------------------------------------------------

QString SimBaseStation::download(const SdkCommand& cmd)
{
    const QStringList& a = cmd.args;
    const bool fileRun = cmd.op == SdkOp::DownloadFile;
    bool bySNRun = false;
    QString tags;
    if (fileRun) {
        // A file download takes the tags and a file name, with the contents in blob no larger than
        // one keypad takes. Its SN mode follows the base's mode and not an argument.
        if (a.size() < 2 || cmd.blob.size() > kMaxKeypadFileBytes)
            return QStringLiteral("下载数据无效");
        tags = a[0];
        bySNRun = bySN();
        pendingFileName_ = a[1];
        // The data waits on the station until each keypad's result step copies it. A newer
        // download bumps the generation first, so old steps never copy newer data.
        pendingFile_ = cmd.blob;
        pendingTables_ = ReadElectionTables(cmd.blob);
    } else {
        if (cmd.target != SdkTarget::Election && cmd.target != SdkTarget::BatchVote)
            return QStringLiteral("对象不能下载列表");
        if (a.size() < 4)
            return QStringLiteral("下载数据无效");
        bySNRun = a[0] == QLatin1String("1");
        tags = a[1];
        const int rows = a[2].toInt();
        const int cols = a[3].toInt();
        // Rows and columns must describe exactly the cells that follow. For example, 2 rows of 3
        // columns need 4 + 6 = 10 arguments.
        if (rows < 0 || rows > kMaxDownloadRows || cols < 1 || cols > kMaxDownloadColumns ||
            a.size() != 4 + rows * cols)
            return QStringLiteral("下载数据无效");
        pendingTable_.clear();
        for (int r = 0; r < rows; ++r)
            pendingTable_.append(a.mid(4 + r * cols, cols));
    }
    // Tags are numbers or SNs separated by commas. Empty entries are skipped and each tag is
    // trimmed.
    const QStringList list = tags.split(QLatin1Char(','), Qt::SkipEmptyParts);
    // The new generation cancels any run still in progress, and the result counters start over.
    const int gen = ++downloadGen_;
    runOk_ = runFail_ = 0;
    const SdkTarget target = cmd.target;
    int i = 0;
    for (const QString& raw : list) {
        const QString tag = raw.trimmed();
        // Keypad i gets BEGIN at i steps and its result half a step later. With a 200 ms step and
        // three tags, results come at 100, 300 and 500 ms and END at 600 ms.
        after(i * stepMs_, [=, this] { downloadStep(gen, target, bySNRun, tag, fileRun, 0); });
        after(i * stepMs_ + stepMs_ / 2, [=, this] { downloadStep(gen, target, bySNRun, tag, fileRun, 1); });
        ++i;
    }
    // END closes the run even if no keypad answered. In SN mode its SN reads "0". The finish
    // signal reports how many keypads succeeded and how many failed.
    after(i * stepMs_, [=, this] {
        if (gen != downloadGen_)
            return;
        SdkEvent ev;
        ev.target = target;
        ev.n[0] = 0;
        ev.text = QStringLiteral("END");
        if (bySNRun) {
            ev.kind = SdkEventKind::DataDownloadSN;
            ev.keySN = QStringLiteral("0");
        } else {
            ev.kind = SdkEventKind::DataDownload;
        }
        send(std::move(ev));
        emit downloadFinished(runOk_, runFail_);
    });
    return {};
}

void SimBaseStation::downloadStep(int gen, SdkTarget target, bool bySNRun, const QString& tag, bool fileRun,
                                  int phase)
{
    // Steps from a cancelled run, or from a closed or offline base, are dropped silently and
    // counted nowhere.
    if (gen != downloadGen_ || !opened_ || !online_)
        return;
    Keypad* k = bySNRun ? keypadBySN(tag) : keypad(tag.toInt());
    // A keypad that is not there or not on never answers.
    if (!k || !served(*k))
        return;
    SdkEvent ev;
    ev.target = target;
    if (bySNRun) {
        ev.kind = SdkEventKind::DataDownloadSN;
        ev.keySN = k->sn;
    } else {
        ev.kind = SdkEventKind::DataDownload;
        ev.keyId = k->keyId;
    }
    // Phase 0 announces the start. Phase 1 either fails, for keypads set to fail, or stores the
    // data and reports success with n0 = 1.
    if (phase == 0) {
        ev.text = QStringLiteral("BEGIN");
    } else if (k->failDownload) {
        ev.text = QStringLiteral("FAIL");
        ++runFail_;
    } else {
        ev.n[0] = 1;
        ev.text = QStringLiteral("STOP");
        ++runOk_;
        if (fileRun) {
            k->fileName = pendingFileName_;
            k->file = pendingFile_;
            k->fileTables = pendingTables_;
        } else if (target == SdkTarget::Election) {
            // An election list keeps only the first cell of each row as the candidate names.
            k->electionTable.clear();
            for (const QStringList& row : pendingTable_)
                k->electionTable.append(row.value(0));
        } else {
            k->batchTable = pendingTable_;
        }
    }
    send(std::move(ev));
}

// Driver ------------------------------------------------------------------

void SimBaseStation::setKeySets(const QList<int>& voteOptions, const QList<int>& evalOptions)
{
    voteSets_ = voteOptions;
    evalSets_ = evalOptions;
}

void SimBaseStation::useShowPar()
{
    // Each set's options less the first one, the no-answer option; a custom
    // evaluation set has colours only.
    auto options = [](const QList<KeySetType>& sets) {
        QList<int> out;
        for (const KeySetType& set : sets) {
            QStringList list;
            // A set with no names is split from its colours instead. A negative result counts as 0
            // options.
            const int ub = set.Name.isEmpty() ? SplitEsc(list, set.Color, QLatin1Char(','), true)
                                              : SplitEsc(list, set.Name, QLatin1Char('|'));
            out << std::max(0, ub);
        }
        return out;
    };
    setKeySets(options(gShowPar.VoteKeySets), options(gShowPar.EvalKeySets));
}

int SimBaseStation::voteMaxKey() const
{
    // For example, mode 0 uses vote key set 1 or else 3 keys, and mode 1 uses set 0 or else 2.
    // Mode 2 with a title and count 3 uses vote set 2. Mode 2 without a title and count 5 uses
    // evaluation set 1. A negative mode -2 uses vote set 3. Higher modes allow the option count,
    // or 9 when none is given.
    const int mode = scan_.a[vKeyMode];
    const int count = scan_.a[vOptions];
    const int asked = count > 0 ? count : 9;
    auto voteSet = [this](int set, int otherwise) {
        return set >= 0 && set < voteSets_.size() && voteSets_[set] > 0 ? voteSets_[set] : otherwise;
    };
    switch (mode) {
    case 0:
        return voteSet(1, 3);
    case 1:
        return voteSet(0, 2);
    case 2:
        // The option count is a code: a vote showing its title passes its key
        // set + 1, an evaluation (no title) its evaluation key set + 4.
        if (scan_.title.isEmpty()) {
            const int set = count - 4;
            if (set >= 0 && set < evalSets_.size() && evalSets_[set] > 0)
                return evalSets_[set];
        }
        return voteSet(count - 1, asked);
    default:
        // Key mode 1 - K of a vote of key set K.
        return mode < 0 ? voteSet(1 - mode, asked) : asked;
    }
}

bool SimBaseStation::pressKey(int keyId, const QString& key)
{
    Keypad* k = serving(keyId);
    if (!k)
        return false;
    bool ok = false;
    const int v = key.toInt(&ok);
    switch (owner_) {
    case SdkTarget::Signin:
        // In sign-in mode 2 keys are refused, and only keys 0 to 9 are taken. A once-only sign-in
        // refuses a keypad that already signed in. Every key is reported, but only key 1 marks the
        // keypad as signed in.
        if (scan_.a[sMode] == 2 || !ok || v < 0 || v > 9)
            return false;
        if (scan_.a[sOnce] == 1 && k->signedIn)
            return false;
        if (v == 1)
            k->signedIn = true;
        keyEvent(SdkTarget::Signin, *k, 1, key);
        return true;
    case SdkTarget::Vote:
    case SdkTarget::Evaluation:
        // Key 0, the no-answer key, is accepted but never locks the keypad, so a later real answer
        // still counts.
        if (!ok || v < 0 || v > voteMaxKey() || k->locked)
            return false;
        k->lastKey = key;
        // Under the first-press rule the keypad keeps its first real answer.
        if (v > 0 && scan_.a[vLastPress] == 0)
            k->locked = true;
        keyEvent(owner_, *k, 0, key);
        return true;
    case SdkTarget::Election: {
        if (!ok || v < 1)
            return false;
        // Pressing a code toggles it in a copy of the selection. select then checks the whole set,
        // so a refused press leaves the keypad unchanged.
        QList<int> sel = k->selection;
        if (sel.contains(v))
            sel.removeAll(v);
        else
            sel.append(v);
        return select(keyId, sel);
    }
    default:
        return false;
    }
}

bool SimBaseStation::insertCard(int keyId, const QString& ic)
{
    Keypad* k = serving(keyId);
    // Cards are refused in sign-in mode 1, and outside a sign-in scan.
    if (!k || owner_ != SdkTarget::Signin || scan_.a[sMode] == 1)
        return false;
    // Cards carry the numbers delegates are given, 1 to 32767; no card reads as 0.
    if (!IsCardNumber(ic))
        return false;
    if (scan_.a[sOnce] == 1 && k->signedIn)
        return false;
    k->signedIn = true;
    // A card sign-in is reported with n0 = 2 and the text "1," followed by the card number.
    keyEvent(SdkTarget::Signin, *k, 2, QStringLiteral("1,") + ic);
    return true;
}

int SimBaseStation::runningTable(const Keypad& k) const
{
    // For example, take tables [select 1 with 3 names, select 2 with 5 names], no table setting,
    // and a file-elect setting of 2; index 1 is chosen. If no table matches, the first with names
    // runs. If none has names, index 0 runs and presents nothing.
    const int n = int(k.fileTables.size());
    if (n == 0)
        return -1;
    // The table setting names the running election's section; without it (0,
    // or a section the keypad's file lacks) a file of one election runs that
    // one, and a file of several the first whose number to elect is the one
    // the scan passed.
    const int t = scan_.a[eTable];
    if (t >= 1 && t <= n && k.fileTables[t - 1].names > 0)
        return t - 1;
    if (n == 1)
        return 0;
    for (int i = 0; i < n; ++i)
        if (k.fileTables[i].names > 0 && k.fileTables[i].select == scan_.a[eFileElect])
            return i;
    for (int i = 0; i < n; ++i)
        if (k.fileTables[i].names > 0)
            return i;
    return 0;
}

int SimBaseStation::candidateCount(const Keypad& k) const
{
    // List mode 1 uses the table file; any other mode counts the rows of the downloaded election
    // list.
    if (scan_.a[eListMode] == 1) {
        // The keypad presents the names of the running election of its table file only.
        const int t = runningTable(k);
        return t < 0 ? 0 : k.fileTables[t].names;
    }
    return int(k.electionTable.size());
}

int SimBaseStation::candidatesShown(int keyId) const
{
    auto it = byId_.constFind(keyId);
    return it == byId_.cend() ? 0 : candidateCount(keys_[*it]);
}

QString SimBaseStation::pairs(const Keypad& k) const
{
    QStringList out;
    // Batch items are listed in ascending item order, such as "1=2,3=1".
    if (owner_ == SdkTarget::BatchVote) {
        for (auto it = k.items.cbegin(); it != k.items.cend(); ++it)
            out << QStringLiteral("%1=%2").arg(it.key()).arg(it.value());
        return out.join(QLatin1Char(','));
    }
    const int n = candidateCount(k);
    // With 3 candidates and candidate 2 chosen, this gives "1=0,2=1,3=0". With no known
    // candidates, only the chosen codes are listed, sorted, each "=1".
    if (n > 0) {
        for (int c = 1; c <= n; ++c)
            out << QStringLiteral("%1=%2").arg(c).arg(k.selection.contains(c) ? 1 : 0);
    } else {
        QList<int> sel = k.selection;
        std::sort(sel.begin(), sel.end());
        for (int c : sel)
            out << QStringLiteral("%1=1").arg(c);
    }
    return out.join(QLatin1Char(','));
}

bool SimBaseStation::select(int keyId, const QList<int>& codes)
{
    Keypad* k = serving(keyId);
    if (!k || owner_ != SdkTarget::Election || k->locked)
        return false;
    const int n = candidateCount(*k);
    const int elect = scan_.a[eElect];
    QList<int> sel;
    for (int c : codes) {
        // Codes must be at least 1, within the candidate count when one is known, and free of
        // repeats. Any bad code refuses the whole selection.
        if (c < 1 || (n > 0 && c > n) || sel.contains(c))
            return false;
        sel.append(c);
    }
    // Write-ins use up places. With 2 to elect and one write-in, at most one code is accepted.
    if (elect > 0 && sel.size() + k->writeIns.size() > elect)
        return false;
    k->selection = sel;
    keyEvent(SdkTarget::Election, *k, 0, pairs(*k));
    return true;
}

bool SimBaseStation::answerItems(int keyId, const QMap<int, int>& values)
{
    Keypad* k = serving(keyId);
    if (!k || owner_ != SdkTarget::BatchVote || k->locked)
        return false;
    // The item count comes from the scan setting, or else from the downloaded batch list. A count
    // of 0 leaves the item numbers unchecked.
    const int items = scan_.a[bItems] > 0 ? scan_.a[bItems] : int(k->batchTable.size());
    // Every entry is checked before any is stored, so one bad value leaves the earlier answers
    // untouched. Valid values merge into the items already given.
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        if (it.key() < 1 || (items > 0 && it.key() > items) || it.value() < 1 || it.value() > 3)
            return false;
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        k->items[it.key()] = it.value();
    keyEvent(SdkTarget::BatchVote, *k, 0, pairs(*k));
    return true;
}

bool SimBaseStation::commit(int keyId)
{
    Keypad* k = serving(keyId);
    if (!k || k->locked)
        return false;
    int lastPress = 1;
    if (owner_ == SdkTarget::Election) {
        const int chosen = int(k->selection.size() + k->writeIns.size());
        const int elect = scan_.a[eElect];
        // With the must-full setting, commit succeeds only when selections plus write-ins equal
        // the number to elect exactly.
        if (scan_.a[eMustFull] == 1 && chosen != elect)
            return false;
        lastPress = scan_.a[eLastPress];
    } else if (owner_ == SdkTarget::BatchVote) {
        const int items = scan_.a[bItems] > 0 ? scan_.a[bItems] : int(k->batchTable.size());
        if (scan_.a[bMustFull] == 1 && k->items.size() < items)
            return false;
        lastPress = scan_.a[bLastPress];
    } else {
        // Only elections and batch votes are committed; a vote or sign-in commit returns false.
        return false;
    }
    k->committed = true;
    // Under the first-press rule a commit locks the keypad. Otherwise it may change its answers
    // and commit again.
    if (lastPress == 0)
        k->locked = true;
    keyEvent(owner_, *k, 1, pairs(*k));
    return true;
}

bool SimBaseStation::writeIn(int keyId, const QString& name)
{
    Keypad* k = serving(keyId);
    const QString n = name.trimmed();
    // A write-in must be 1 to 20 characters after trimming and needs the write-in setting at 1.
    // Control characters and commas are refused.
    if (!k || owner_ != SdkTarget::Election || scan_.a[eWriteIn] != 1 || k->locked || n.isEmpty() ||
        n.size() > 20)
        return false;
    if (std::any_of(n.begin(), n.end(), [](QChar c) { return c.unicode() < 32 || c == QLatin1Char(','); }))
        return false;
    const int elect = scan_.a[eElect];
    if (elect > 0 && k->selection.size() + k->writeIns.size() >= elect)
        return false;
    k->writeIns.append(n);
    // The event carries the write-in's 1-based index, and its text is that index as two digits
    // followed by the name, so a third write-in "abc" reads "03abc".
    sendElector(*k, int(k->writeIns.size()),
                QStringLiteral("%1").arg(k->writeIns.size(), 2, 10, QLatin1Char('0')) + n);
    return true;
}

bool SimBaseStation::clearWriteIns(int keyId)
{
    Keypad* k = serving(keyId);
    if (!k || owner_ != SdkTarget::Election || k->locked)
        return false;
    k->writeIns.clear();
    // Clearing is reported as an Elector event with index 0 and an empty name.
    sendElector(*k, 0, QString());
    return true;
}

bool SimBaseStation::setPower(int keyId, bool on)
{
    Keypad* k = keypad(keyId);
    if (!k)
        return false;
    const bool was = k->powered;
    // Power changes do not need an open base. Only a keypad switched from off to on during an
    // online hardware test reports itself at once.
    k->powered = on;
    // A keypad switched on during an online test reports itself.
    if (on && !was && owner_ == SdkTarget::HardwareTest && opened_ && online_ && served(*k))
        hardwareReport(*k);
    return true;
}

bool SimBaseStation::setBattery(int keyId, double volts)
{
    Keypad* k = keypad(keyId);
    // Voltages outside 0 to 10 are refused, and the old value stays.
    if (!k || volts < 0 || volts > 10)
        return false;
    k->battery = volts;
    return true;
}

bool SimBaseStation::holdConfig(int keyId, bool on)
{
    Keypad* k = keypad(keyId);
    if (!k)
        return false;
    k->inConfig = on;
    return true;
}

bool SimBaseStation::setFailDownload(int keyId, bool fail)
{
    Keypad* k = keypad(keyId);
    if (!k)
        return false;
    k->failDownload = fail;
    return true;
}

void SimBaseStation::randomAnswer(Keypad& k, quint32 r)
{
    // Answers go through the same driver calls as a user, so every rule applies and a refusal is
    // silently ignored. Outside a scan nothing happens.
    switch (owner_) {
    case SdkTarget::Signin:
        pressKey(k.keyId, QStringLiteral("1"));
        break;
    case SdkTarget::Vote:
    case SdkTarget::Evaluation:
        pressKey(k.keyId, QString::number(1 + int(r % quint32(voteMaxKey()))));
        break;
    case SdkTarget::Election: {
        // For example, with 5 candidates, 2 to elect and r % 5 = 4, the codes are 5 and then 1,
        // wrapping round from a random start.
        const int n = std::max(candidateCount(k), std::max(1, scan_.a[eElect]));
        const int want = std::min(n, std::max(1, scan_.a[eElect]));
        QList<int> sel;
        for (int c = 1 + int(r % quint32(n)); sel.size() < want; c = c % n + 1)
            sel.append(c);
        select(k.keyId, sel);
        commit(k.keyId);
        break;
    }
    case SdkTarget::BatchVote: {
        const int items = scan_.a[bItems] > 0 ? scan_.a[bItems] : std::max(1, int(k.batchTable.size()));
        QMap<int, int> v;
        // Each item's value, 1 to 3, is drawn from different bits of r.
        for (int i = 1; i <= items; ++i)
            v[i] = 1 + int((r >> (i % 16)) % 3);
        answerItems(k.keyId, v);
        commit(k.keyId);
        break;
    }
    default:
        break;
    }
}

int SimBaseStation::answerAllRandom(int seconds, quint32 seed)
{
    // A nonzero seed makes the answers and their timing repeat from run to run; seed 0 takes a
    // fresh secure seed.
    QRandomGenerator rng = seed ? QRandomGenerator(seed) : QRandomGenerator::securelySeeded();
    const int span = std::max(0, seconds) * 1000;
    // The shared counters outlive this call. Each queued answer counts down, and the last one
    // emits randomFinished.
    auto left = std::make_shared<int>(0);
    auto answered = std::make_shared<int>(0);
    for (const Keypad& k : keys_) {
        if (!served(k))
            continue;
        ++*left;
        const int keyId = k.keyId;
        const quint32 r = rng.generate();
        // Each served keypad answers at a random moment from 0 to the given seconds. The return
        // value is the number queued; when it is 0, randomFinished never comes.
        after(span ? int(rng.bounded(span + 1)) : 0, [this, keyId, r, left, answered] {
            if (Keypad* kp = serving(keyId)) {
                const int owner = int(owner_);
                randomAnswer(*kp, r);
                if (owner != int(SdkTarget::Count))
                    ++*answered;
            }
            if (--*left == 0)
                emit randomFinished(*answered);
        });
    }
    return *left;
}

// Timed work --------------------------------------------------------------

void SimBaseStation::after(int ms, std::function<void()> fn)
{
    // A negative delay counts as 0. The timer is restarted only when the earliest entry is due
    // sooner than the running timer would fire.
    agenda_.emplace(clock_.elapsed() + std::max(0, ms), std::move(fn));
    const qint64 next = agenda_.begin()->first;
    const qint64 wait = std::max<qint64>(0, next - clock_.elapsed());
    if (!timer_.isActive() || timer_.remainingTime() > wait)
        timer_.start(int(wait));
}

void SimBaseStation::runDue()
{
    const qint64 t = clock_.elapsed();
    // Take what is due first: a step may schedule more work.
    std::vector<std::function<void()>> due;
    while (!agenda_.empty() && agenda_.begin()->first <= t) {
        due.push_back(std::move(agenda_.begin()->second));
        agenda_.erase(agenda_.begin());
    }
    for (auto& fn : due)
        fn();
    // A step may already have restarted the timer through after; only when none did is it armed
    // here for the next entry.
    if (!agenda_.empty() && !timer_.isActive())
        timer_.start(int(std::max<qint64>(0, agenda_.begin()->first - clock_.elapsed())));
}

} // namespace vt
