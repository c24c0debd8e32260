#pragma once
// The backup window "备份机": the backup link's state and a log of what the
// main machine pushed, and the switch that makes this PC the main machine.
// Loading it starts listening; closing it (after asking) stops the server.
// frmSendFile is the plain wait box "发送数据".
#include <QDialog>
#include <QPointer>
#include <QString>
#include <cstdint>

class QLabel;
class QPushButton;
class QTreeWidget;

namespace vt
{

class frmSDK;

class frmRecvFile : public QDialog
{
    Q_OBJECT
public:
    static frmRecvFile* instance();
    static bool exists() { return !self_.isNull(); }

    // "已连接" in black for 1, else "连接中..." in red; logged; shows the window
    // modally when it is not open.
    static void ShowConnState(int32_t ConnState, const QString& sCall);
    // A row of the current date and time and the text, selected and scrolled into view.
    void AddRecord(const QString& sMsg);
    // The main machine at ip holds another link key: said on the state line, and once in the log
    // until a main machine connects.
    void ShowKeyRefused(const QString& ip);

    QTreeWidget* lvRecord() const { return lvRecord_; }
    QLabel* lblTitle() const { return lblTitle_; }
    QPushButton* cmdControl() const { return cmdControl_; }
    void cmdControl_Click();

protected:
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void reject() override;

private:
    frmRecvFile();
    ~frmRecvFile() override;
    void Form_Load();
    void applyState();
    // Opens the base link at the switch and tells the operator how it went,
    // with tail (when not empty) after it in the same box.
    void TakeOverBase(frmSDK* host, const QString& tail);
    // Names, in a box, the record and the log, the named items that hold a result here without their answers.
    void TellResultsWithoutAnswers();
    static constexpr int kBaseWaitMs = 10000;

    static inline QPointer<frmRecvFile> self_;
    // The state text and colour, kept also while the window is closed.
    static inline QString stateText_;
    static inline bool stateRed_ = false;
    static inline bool keyRefusedTold_ = false;

    QTreeWidget* lvRecord_ = nullptr;
    QLabel* lblTitle_ = nullptr;
    QPushButton* cmdControl_ = nullptr;
    bool switching_ = false;
};

class frmSendFile : public QDialog
{
public:
    frmSendFile();
    ~frmSendFile() override;
};
// Set while a frmSendFile is loaded; nothing reads it.
inline bool gbSendFileOpen = false;

// Fills gRecvFileReceiver so the main window and the device host reach the window.
void InstallRecvFile();

} // namespace vt
