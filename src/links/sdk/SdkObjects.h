#pragma once
// The keypad SDK objects. Each is bound to a BaseConnection, sends its
// operations to the base station and raises the base's events as Qt signals.
// Operations that the base answers later return a text: "" when the command
// went out, else why it did not.
#include "links/sdk/SdkProtocol.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>

namespace vt
{

class BaseConnection;

class SdkObject : public QObject
{
    Q_OBJECT
public:
    ~SdkObject() override;
    void Bind(BaseConnection* connection);
    BaseConnection* Connection() const { return conn_; }
    SdkTarget target() const { return target_; }
    // Raises the signal of one event addressed to this object.
    virtual void dispatch(const SdkEvent& ev) = 0;

signals:
    // A scan of this object was started (sent to the base) or stopped.
    void ScanCommand(bool started);

protected:
    SdkObject(SdkTarget target, QObject* parent);
    QString send(SdkOp op, const QStringList& args = {}, const QByteArray& blob = {});

private:
    friend class BaseConnection;
    SdkTarget target_;
    QPointer<BaseConnection> conn_;
};

class BaseManage : public SdkObject
{
    Q_OBJECT
public:
    explicit BaseManage(QObject* parent = nullptr) : SdkObject(SdkTarget::BaseManage, parent) {}
    // Answered by BaseAddConfig. Matching modes 1 to 3 know keypads by number, 4 to 6 by SN.
    QString QueryMatchMode(int baseId);
    QString SetMatchMode(int baseId, int mode, const QString& baseName);
    QString ReadConfig(int flag);
    QString WriteConfig(int flag, int baseAddress, int channel, int keyIdMin, int keyIdMax, int flag2);
    void dispatch(const SdkEvent& ev) override;
signals:
    void BaseAddConfig(int BaseID, int MatchMode, const QString& BaseName);
    void BaseConfig(int BaseID, int BaseChannel, int KeyIDMin, int KeyIDMax, int RFPower);
};

class KeypadManage : public SdkObject
{
    Q_OBJECT
public:
    explicit KeypadManage(QObject* parent = nullptr) : SdkObject(SdkTarget::KeypadManage, parent) {}
    // Keypads held in configuration mode answer with KeyConfig.
    QString ReadConfig();
    // The next keypad in configuration mode takes the number and answers with KeyConfig.
    QString WriteConfig(int keyId, int offMinutes, int flag);
    QString PowerOff(int flag);
    QString ShowKeyID(int flag, int flag2);
    void dispatch(const SdkEvent& ev) override;
signals:
    void KeyConfig(int KeyID, int OffTime);
};

// Settings are sent with Start, in the order their setters are listed.
class Signin : public SdkObject
{
    Q_OBJECT
public:
    explicit Signin(QObject* parent = nullptr) : SdkObject(SdkTarget::Signin, parent) {}
    // 0 key press and IC card, 1 key press only, 2 IC card only.
    void SetSignMode(int v) { signMode_ = v; }
    // 1 clears the keypads' earlier sign-ins at the start.
    void SetNewSignin(int v) { newSignin_ = v; }
    // 0 every press is reported, 1 only until the keypad has signed in.
    void SetReportOnce(int v) { reportOnce_ = v; }
    QString Start();
    QString Stop();
    QString ShowResult(int flag, int absent, int expected, int present);
    void dispatch(const SdkEvent& ev) override;
signals:
    // ValueType 1 key press (KeyValue the key), 2 IC card (KeyValue "1," and the card number).
    void KeyStatus(const QString& BaseTag, int KeyID, int ValueType, const QString& KeyValue);
    void KeyStatusSN(const QString& BaseTag, const QString& KeySN, int ValueType, const QString& KeyValue,
                     const QString& KeyTime);

private:
    int signMode_ = 0, newSignin_ = 0, reportOnce_ = 0;
};

class Vote : public SdkObject
{
    Q_OBJECT
public:
    explicit Vote(QObject* parent = nullptr) : Vote(SdkTarget::Vote, parent) {}
    // 0 three keys, 1 two keys, 2 the option count with an optional keypad title.
    void SetKeyMode(int v) { keyMode_ = v; }
    void SetOptionCount(int v) { optionCount_ = v; }
    void SetKeypadTitle(const QString& v) { title_ = v; }
    void SetAnonymous(int v) { anonymous_ = v; }
    // 1 the last press counts; 0 the keypad locks after its first answer.
    void SetLastPress(int v) { lastPress_ = v; }
    // 1 clears the keypads' earlier answers at the start.
    void SetNewVote(int v) { newVote_ = v; }
    QString Start();
    QString Stop();
    // Pass code 1 passed, 2 not passed, -1 none; a count of -1 is not shown.
    QString ShowResult(int flag, int passCode, int notPressed, int count1, int count2, int count3);
    void dispatch(const SdkEvent& ev) override;
signals:
    void KeyStatus(const QString& BaseTag, int KeyID, const QString& KeyValue);
    void KeyStatusSN(const QString& BaseTag, const QString& KeySN, const QString& KeyValue,
                     const QString& KeyTime);

protected:
    Vote(SdkTarget t, QObject* parent) : SdkObject(t, parent) {}

private:
    int keyMode_ = 0, optionCount_ = 0, anonymous_ = 1, lastPress_ = 1, newVote_ = 1;
    QString title_;
};

// An evaluation runs the same answer scan as a vote; stopping either ends it.
class Evaluation : public Vote
{
    Q_OBJECT
public:
    explicit Evaluation(QObject* parent = nullptr) : Vote(SdkTarget::Evaluation, parent) {}
};

// Shared by elections and batch votes: list downloads and committed answers.
// KeyValue is a "," list of "code=value" pairs; CommitOK 1 marks a committed answer.
class ListScan : public SdkObject
{
    Q_OBJECT
public:
    // One-dimensional: the texts; two-dimensional: rows that are lists of texts.
    QString DownloadList(const QString& keyIds, const QVariantList& table);
    QString DownloadListSN(const QString& keySNs, const QVariantList& table);
    QString StopDownload();
    QString Stop();
    void dispatch(const SdkEvent& ev) override;
signals:
    void KeyStatus(const QString& BaseTag, int KeyID, int CommitOK, const QString& KeyValue);
    void KeyStatusSN(const QString& BaseTag, const QString& KeySN, int CommitOK, const QString& KeyValue);
    // DownloadInfo "BEGIN", then "STOP" with status 1 for success or "FAIL" with 0; keypad 0 "END" closes the
    // run.
    void DataDownload(int KeyID, int DownloadStatus, const QString& DownloadInfo);
    void DataDownloadSN(const QString& KeySN, int DownloadStatus, const QString& DownloadInfo);

protected:
    ListScan(SdkTarget t, QObject* parent) : SdkObject(t, parent) {}
    QString download(bool bySN, const QString& tags, const QVariantList& table);
    virtual void dispatchMore(const SdkEvent&) {}
};

class Election : public ListScan
{
    Q_OBJECT
public:
    explicit Election(QObject* parent = nullptr) : ListScan(SdkTarget::Election, parent) {}
    // 0 the downloaded list of names, 1 the downloaded table file.
    void SetListMode(int v) { listMode_ = v; }
    void SetFileElectCount(int v) { fileElect_ = v; }
    void SetFileSelectMax(int v) { fileMax_ = v; }
    void SetTableIndex(int v) { table_ = v; }
    void SetElectCount(int v) { elect_ = v; }
    void SetWriteIn(int v) { writeIn_ = v; }
    // 1 a commit needs exactly the number to elect.
    void SetMustFull(int v) { mustFull_ = v; }
    void SetNewVote(int v) { newVote_ = v; }
    void SetAnonymous(int v) { anonymous_ = v; }
    void SetLastPress(int v) { lastPress_ = v; }
    QString Start();
signals:
    // NameID 1 and up carry a write-in name after a two-digit number; 0 clears the keypad's write-ins.
    void Elector(const QString& BaseTag, int KeyID, int NameID, const QString& Name);

private:
    void dispatchMore(const SdkEvent& ev) override;
    int listMode_ = 0, fileElect_ = 0, fileMax_ = 0, table_ = 0, elect_ = 1, writeIn_ = 0, mustFull_ = 0,
        newVote_ = 1, anonymous_ = 1, lastPress_ = 1;
};

class BatchVote : public ListScan
{
    Q_OBJECT
public:
    explicit BatchVote(QObject* parent = nullptr) : ListScan(SdkTarget::BatchVote, parent) {}
    void SetBatchMode(int v) { mode_ = v; }
    void SetItemCount(int v) { items_ = v; }
    void SetTableIndex(int v) { table_ = v; }
    // 1 a commit needs an answer to every item.
    void SetMustFull(int v) { mustFull_ = v; }
    void SetAnonymous(int v) { anonymous_ = v; }
    void SetLastPress(int v) { lastPress_ = v; }
    void SetNewVote(int v) { newVote_ = v; }
    QString Start();

private:
    int mode_ = 1, items_ = 0, table_ = 0, mustFull_ = 0, anonymous_ = 1, lastPress_ = 1, newVote_ = 1;
};

class HardwareTest : public SdkObject
{
    Q_OBJECT
public:
    explicit HardwareTest(QObject* parent = nullptr) : SdkObject(SdkTarget::HardwareTest, parent) {}
    void SetTestMode(int v) { mode_ = v; }
    // Rounds of reports per keypad; 0 means one.
    void SetRounds(int v) { rounds_ = v; }
    void SetReportBattery(int v) { battery_ = v; }
    QString Start();
    QString Stop();
    void dispatch(const SdkEvent& ev) override;
signals:
    void KeyMonitorStatus(const QString& BaseTag, int KeyID, int InputStatus, int ChargeStatus,
                          double BatteryVoltage, int RfIntensity);
    void KeyMonitorStatusSN(const QString& BaseTag, const QString& KeySN, int InputStatus, int ChargeStatus,
                            double BatteryVoltage, int RfIntensity, const QString& KeyTime);

private:
    int mode_ = 0, rounds_ = 0, battery_ = 1;
};

class FileDownload : public SdkObject
{
    Q_OBJECT
public:
    explicit FileDownload(QObject* parent = nullptr) : SdkObject(SdkTarget::FileDownload, parent) {}
    QString DownloadFile(const QString& keyTags, const QString& filePath);
    QString StopDownload();
    void dispatch(const SdkEvent& ev) override;
signals:
    void DataDownload(int KeyID, int DownloadStatus, const QString& DownloadInfo);
    void DataDownloadSN(const QString& KeySN, int DownloadStatus, const QString& DownloadInfo);
};

} // namespace vt
