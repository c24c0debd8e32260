#pragma once
// A simulated base station with virtual keypads. It takes the SDK's commands,
// keeps the base's and each keypad's state, and produces the events a real
// base would. The driver API (press keys, insert cards, power keypads on and
// off, make downloads fail, inject events) is what tests and the basesim tool
// use in place of delegates' hands.
#include "links/sdk/SdkProtocol.h"

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <map>
#include <vector>

namespace vt
{

class SimBaseStation : public QObject
{
    Q_OBJECT
public:
    struct Keypad {
        int keyId = 0;
        QString sn;
        bool powered = true;
        double battery = 4.1;
        bool charging = false;
        int rf = 90;
        int offTime = 10;
        bool inConfig = false;         // held in configuration mode, takes the next written number
        bool failDownload = false;     // every download to it fails
        QString display;               // what the keypad's screen shows
        QStringList electionTable;     // downloaded candidate names
        QList<QStringList> batchTable; // downloaded rows: key-set code, item text
        QString fileName;
        QByteArray file;
        // The election tables of a downloaded table file, in file order.
        struct FileTable {
            int select = 0;
            int names = 0;
        };
        QList<FileTable> fileTables;
        // State of the running scan.
        bool signedIn = false;
        bool locked = false; // answered under the first-press rule
        QString lastKey;
        QList<int> selection;
        QStringList writeIns;
        QMap<int, int> items;
        bool committed = false;
    };

    explicit SimBaseStation(int keypadCount = 0, QObject* parent = nullptr);
    ~SimBaseStation() override;

    void setSink(BaseEventSink* sink) { sink_ = sink; }
    // One command of an SDK object; "" when taken, else why not.
    QString apply(const SdkCommand& cmd);

    // Base state.
    int baseId() const { return baseId_; }
    void setBaseId(int id) { baseId_ = id; }
    int matchMode() const { return matchMode_; }
    void setMatchMode(int mode) { matchMode_ = mode; }
    bool bySN() const { return matchMode_ >= 4 && matchMode_ <= 6; }
    QString baseName() const { return baseName_; }
    int channel() const { return channel_; }
    int keyIdMin() const { return keyMin_; }
    int keyIdMax() const { return keyMax_; }
    bool isOpened() const { return opened_; }
    bool online() const { return online_; }
    // Takes the base off line or back; an opened link hears of it at once.
    void setOnline(bool on);
    // A base that leaves matching-mode queries unanswered.
    void setIgnoreMatchQuery(bool on) { ignoreQuery_ = on; }
    // The options of each vote and evaluation key set (by set number, not counting the
    // no-answer option), so that keypads offer exactly the running item's keys. Without
    // them a vote offers the keys of its key mode and option count.
    void setKeySets(const QList<int>& voteOptions, const QList<int>& evalOptions);
    // The key sets the program reads from Portray.ini (gShowPar).
    void useShowPar();
    // The keys a vote or evaluation keypad offers now: 1 to this.
    int voteMaxKey() const;
    // The candidates keypad keyId presents in the running election; 0 when it holds no list.
    int candidatesShown(int keyId) const;
    // Pause between the steps of a download run or a test round.
    void setStepMs(int ms) { stepMs_ = std::max(0, ms); }
    SdkTarget scanOwner() const { return owner_; }
    QStringList lastResultShown() const { return lastResult_; }
    // The settings of the last scan start as the base received them.
    QStringList lastStartArgs() const { return lastStart_; }

    // Keypads: numbered 1 to n with SNs from SnFor(index).
    void addKeypads(int count);
    static QString SnFor(int index);
    int keypadCount() const { return int(keys_.size()); }
    Keypad* keypad(int keyId);
    Keypad* keypadBySN(const QString& sn);
    const std::vector<Keypad>& keypads() const { return keys_; }

    // Driver. Each returns true when the keypad exists, is on, is served by the
    // base and the action fits the running scan, so that an event went out.
    bool pressKey(int keyId, const QString& key);
    bool insertCard(int keyId, const QString& ic);
    bool select(int keyId, const QList<int>& codes);
    bool answerItems(int keyId, const QMap<int, int>& values);
    bool commit(int keyId);
    bool writeIn(int keyId, const QString& name);
    bool clearWriteIns(int keyId);
    bool setPower(int keyId, bool on);
    bool setBattery(int keyId, double volts);
    bool holdConfig(int keyId, bool on);
    bool setFailDownload(int keyId, bool fail);
    // An event as the base would send it, unchecked: for testing receivers with odd values.
    void injectEvent(const SdkEvent& ev);
    // Every keypad that is on answers the running scan once, at a random moment within the
    // given seconds. Returns the number of keypads scheduled.
    int answerAllRandom(int seconds, quint32 seed = 0);

signals:
    void scanChanged(int target, bool running);
    void downloadFinished(int succeeded, int failed);
    void randomFinished(int answered);

private:
    struct Scan {
        int a[10] = {};
        QString title;
    };
    void send(SdkEvent&& ev);
    void sendFromKeypad(SdkEvent&& ev, const Keypad& k, SdkEventKind byNumber, SdkEventKind bySn);
    void keyEvent(SdkTarget target, const Keypad& k, int n0, const QString& value);
    void sendMatchMode();
    void sendElector(const Keypad& k, int nameId, const QString& name);
    Keypad* serving(int keyId);
    bool served(const Keypad& k) const { return k.powered && k.keyId >= keyMin_ && k.keyId <= keyMax_; }
    void rebuildIndex();
    QString startScan(const SdkCommand& cmd);
    void stopScan(SdkTarget from);
    QString download(const SdkCommand& cmd);
    void downloadStep(int gen, SdkTarget target, bool bySN, const QString& tag, bool fileRun, int row0);
    void hardwareReport(const Keypad& k);
    int candidateCount(const Keypad& k) const;
    int runningTable(const Keypad& k) const;
    QString pairs(const Keypad& k) const;
    void randomAnswer(Keypad& k, quint32 r);
    void after(int ms, std::function<void()> fn);
    void runDue();
    QString now() const;

    BaseEventSink* sink_ = nullptr;
    int baseId_ = 1;
    int matchMode_ = 1;
    QString baseName_ = QStringLiteral("SimBase");
    int channel_ = 8;
    int keyMin_ = 1;
    int keyMax_ = 4096;
    int rfPower_ = 3;
    bool opened_ = false;
    bool online_ = true;
    bool ignoreQuery_ = false;
    int stepMs_ = 10;
    SdkTarget owner_ = SdkTarget::Count;
    Scan scan_;
    QStringList lastResult_;
    QStringList lastStart_;
    std::vector<Keypad> keys_;
    QHash<int, int> byId_;
    QHash<QString, int> bySn_;
    int downloadGen_ = 0;
    int testGen_ = 0;
    // Pending timed work, by due time in ms of clock_.
    std::multimap<qint64, std::function<void()>> agenda_;
    QTimer timer_;
    QElapsedTimer clock_;
    // Download run bookkeeping.
    QList<QStringList> pendingTable_;
    QList<Keypad::FileTable> pendingTables_;
    QList<int> voteSets_, evalSets_;
    QByteArray pendingFile_;
    QString pendingFileName_;
    int runOk_ = 0, runFail_ = 0;
};

} // namespace vt
