#include "live/frmRecvFile.h"

#include "core/MsgBox.h"
#include "core/OpenDatabases.h"
#include "core/SysPar.h"
#include "core/Twips.h"
#include "core/mdlGeneralSub.h"
#include "core/mdlIniFile.h"
#include "core/widgets/mdlCommonCtl6.h"
#include "core/widgets/mdlForm.h"
#include "core/widgets/OpenBox.h"
#include "data/mdlAgendaItem.h"
#include "data/mdlDb.h"
#include "data/mdlDbPrivate.h"
#include "links/ScreenReceivers.h"
#include "links/frmSDK.h"
#include "links/net/BaseLinkSettings.h"
#include "links/net/SocketServer.h"
#include "links/sdk/BaseConnection.h"
#include "live/BackupReceive.h"
#include "shell/mdlMeetFile.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <algorithm>
#include <optional>
#include <vector>

namespace vt
{

namespace
{
QFont SongTi()
{
    QFont f(QStringLiteral("宋体"));
    f.setPointSizeF(10.5);
    return f;
}

// A name from the main machine's meeting as a box shows it: no control characters, at most 40 characters.
QString Shown(QString text)
{
    if (text.size() > 40)
        text = text.left(40) + QStringLiteral("…");
    for (QChar& c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            c = QLatin1Char('?');
    return text;
}

// "议程 3 预算"; an item whose number this machine never learnt by its id.
QString ItemLabel(const MainsMeetingKnown& known, qint64 id)
{
    const auto it = known.items.find(id);
    if (it == known.items.end() || it->second.no <= 0)
        return QStringLiteral("议程（编号 %1）").arg(id);
    return QStringLiteral("议程 %1 %2").arg(it->second.no).arg(Shown(it->second.name));
}

// At most this many lines of a list in a box; the log has them all.
constexpr int kBoxLines = 20;

QString BoxList(const QStringList& lines)
{
    if (lines.size() <= kBoxLines)
        return lines.join(QLatin1Char('\n'));
    return lines.mid(0, kBoxLines).join(QLatin1Char('\n')) +
           QStringLiteral("\n……等 %1 项（全部见日志 System.elg）").arg(lines.size());
}

// What of the main machine's meeting the meeting open here lacks, when the
// main machine's last copy was refused: read now from the open file.
struct OpenHere {
    std::map<qint64, MainsMeetingKnown::Item> items;
    int signIns = 0;
    std::map<qint64, QString> signTimes; // ry_signtime of the delegates the kept count signed in
};

// What a backup machine says of the main machine's meeting before the switch
// (switched false) and after, when it cannot hold all of it: with no meeting
// open (open null), that it has none, why, and each count of the main
// machine's meeting it cannot hold, with where it is; with one open whose
// file is not the main machine's last copy (that copy was refused), the
// counts of that copy and of the main machine's memory the open meeting
// lacks. Empty when there is nothing to say. The lines for the log (every
// count, a kept one with its result, so that it is not lost) go to *log.
QString TakeOverNotice(const MainsMeetingKnown& known, const OpenHere* open, bool switched, QStringList* log)
{
    const QString mainsFile = Shown(QFileInfo(known.place).fileName());
    log->clear();
    QStringList parts;
    if (!open) {
        QString head = QStringLiteral("本机没有打开会议文件");
        if (!known.refused.isEmpty() && !mainsFile.isEmpty())
            head += QStringLiteral("：主控机的会议文件 %1 未能存入本机（%2）").arg(mainsFile, Shown(known.refused));
        head += QStringLiteral("。");
        // Where what was open here is now.
        const QString heldName = Shown(QFileInfo(known.heldFile).fileName());
        if (!known.heldFile.isEmpty() && FilePlace(known.heldFile) != FilePlace(sPath))
            head += QStringLiteral("本机原来打开的会议已关闭，其内容保留在 SysRes/MeetFile 文件夹的 %1 中"
                                   "（原因见备份机窗口中的记录和日志）。")
                        .arg(heldName);
        else if (!known.heldFile.isEmpty())
            head += QStringLiteral(
                        "本机原来打开的会议文件 %1 已关闭，未能重新打开（原因见备份机窗口中的记录和日志）。")
                        .arg(heldName);
        else if (!sPath.isEmpty() && QFileInfo(sPath).isFile())
            head += QStringLiteral("本机的会议文件 %1 没有打开（原因见备份机窗口中的记录和日志）。")
                        .arg(Shown(QFileInfo(sPath).fileName()));
        head += switched
                    ? QStringLiteral("本机现在只能使用不需要会议的功能（新建、打开会议文件，系统设置等）。")
                    : QStringLiteral(
                          "切换后本机没有会议，只能使用不需要会议的功能（新建、打开会议文件，系统设置等）。");
        *log << head;
        parts << head;
    }
    // What stands against the main machine's meeting: the meeting open here,
    // or, with none, the one that was open until a copy's arrival closed it.
    const std::map<qint64, MainsMeetingKnown::Item>& held = open ? open->items : known.held;
    const int heldSignIns = open ? open->signIns : known.heldSignIns;
    const auto heldResult = [&](qint64 id, const ItemResult& result) {
        const auto it = held.find(id);
        return it != held.end() && it->second.result == result;
    };

    // Counts the old main machine's file refused and its memory kept: in no
    // file any more, unless the meeting open here holds them.
    QStringList kept, keptLogged;
    for (const auto& [id, r] : known.kept.results) {
        if (open && heldResult(id, ItemResult{r.state, r.result, r.date}))
            continue;
        kept << ItemLabel(known, id);
        keptLogged << ItemLabel(known, id) + QStringLiteral("：结果 %1，时间 %2").arg(r.result, r.date);
    }
    std::map<qint64, QString> keptSignIns;
    for (const auto& [ry, time] : known.kept.signIns) {
        if (open) {
            const auto it = open->signTimes.find(ry);
            if (it != open->signTimes.end() && it->second == time)
                continue;
        }
        keptSignIns[ry] = time;
    }
    if (!keptSignIns.empty()) {
        kept << QStringLiteral("签到（%1 人）").arg(keptSignIns.size());
        QStringList times;
        for (const auto& [ry, time] : keptSignIns)
            times << QStringLiteral("代表（编号 %1）%2").arg(ry).arg(time);
        keptLogged << QStringLiteral("签到（%1 人）：").arg(keptSignIns.size()) + times.join(QStringLiteral("、"));
    }
    if (!kept.isEmpty()) {
        const QString what =
            QStringLiteral("以下结果原主控机未能存入其会议文件，原主控机停止时只保留在它的内存中，") +
            (open ? QStringLiteral("本机打开的会议中也没有，") : QStringLiteral("本机也无法保存，")) +
            QStringLiteral("现已不在任何会议文件中");
        parts << what + QStringLiteral("（本机收到的结果已记入日志 System.elg）：\n") + BoxList(kept);
        *log << what + QStringLiteral("：") + keptLogged.join(QStringLiteral("；"));
    }

    // What the old main machine's file holds that this machine does not: a
    // result held here, with as many named answers, is no count of that file alone.
    const auto heldHere = [&](qint64 id, const MainsMeetingKnown::Item& item) {
        const auto it = held.find(id);
        return it != held.end() && it->second.result == item.result &&
               (item.answers >= 0 ? it->second.answers >= item.answers : !item.named);
    };
    std::vector<std::pair<qint64, const MainsMeetingKnown::Item*>> voted;
    for (const auto& [id, item] : known.items)
        if (!(item.result == ItemResult{}) && !known.kept.results.count(id) && !heldHere(id, item))
            voted.emplace_back(id, &item);
    std::stable_sort(voted.begin(), voted.end(),
                     [](const auto& a, const auto& b) { return a.second->no < b.second->no; });
    QStringList items;
    bool answers = false;
    for (const auto& [id, item] : voted) {
        QString line = ItemLabel(known, id);
        if (item->answers > 0)
            line += QStringLiteral("（%1 条记名表决）").arg(item->answers);
        else if (item->named && item->answers < 0)
            line += QStringLiteral("（记名表决）");
        answers = answers || item->answers > 0 || (item->named && item->answers < 0);
        items << line;
    }
    const QString there = mainsFile.isEmpty() ? QStringLiteral("原主控机的会议文件")
                                              : QStringLiteral("原主控机的会议文件 %1").arg(mainsFile);
    if (!items.isEmpty()) {
        const QString what = QStringLiteral("以下议程的表决结果在%1 中，本机没有").arg(there);
        parts << what + QStringLiteral("：\n") + BoxList(items) + QStringLiteral("\n请保留该文件") +
                     (answers ? QStringLiteral("：每位代表的记名表决只在其中。") : QStringLiteral("。"));
        *log << what + QStringLiteral("：") + items.join(QStringLiteral("、"));
    }
    if (known.signIns > 0 && known.signIns != heldSignIns) {
        const QString line =
            QStringLiteral("%1 中有 %2 人签到").arg(there).arg(known.signIns) +
            (open ? QStringLiteral("，本机打开的会议中有 %1 人。").arg(heldSignIns)
             : known.heldFile.isEmpty()
                 ? QStringLiteral("，本机没有。")
                 : QStringLiteral("，本机原来打开的会议中有 %1 人。").arg(heldSignIns));
        parts << line;
        *log << line;
    }
    // With a meeting open, why its file is not the main machine's.
    if (open && !parts.isEmpty()) {
        const QString head = QStringLiteral("本机打开的会议文件 %1 不是主控机最后送来的会议文件").arg(
                                 Shown(QFileInfo(sPath).fileName())) +
                             (known.refused.isEmpty() || mainsFile.isEmpty()
                                  ? QStringLiteral("。")
                                  : QStringLiteral("：主控机的会议文件 %1 未能存入本机（%2）。")
                                        .arg(mainsFile, Shown(known.refused)));
        parts.prepend(head);
        log->prepend(head);
    }
    return parts.join(QStringLiteral("\n\n"));
}

// The meeting open here as TakeOverNotice weighs it; nothing when the main
// machine's last copy was not refused (the open file is that copy) or it does not read whole.
std::optional<OpenHere> ReadOpenHere(const MainsMeetingKnown& known)
{
    if (known.refused.isEmpty() || !gAdoConn || !gAdoConn->isOpen())
        return std::nullopt;
    OpenHere open;
    if (!ReadMeetingItems(MeetDb(), &open.items, &open.signIns))
        return std::nullopt;
    SqlStatement ry = MeetDb().prepare(QStringLiteral("Select ry_signtime From T_RY Where ry_id=?"));
    for (const auto& [id, time] : known.kept.signIns)
        if (ry.isValid() && ry.reset() && ry.bindInt(1, id) && ry.next())
            open.signTimes[id] = ry.text(0);
    return open;
}
} // namespace

frmRecvFile* frmRecvFile::instance()
{
    if (!self_) {
        self_ = new frmRecvFile();
        FormLoaded(self_);
        self_->Form_Load();
    }
    return self_;
}

frmRecvFile::frmRecvFile()
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                           Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("frmRecvFile"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("备份机"));
    setFont(SongTi());
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);
    setFixedSize(InsideOfDesign(14760, 10260));
    // The list ends, and the state line and the button stand, that much
    // higher than designed: the frame takes its part of the size.
    const int up = kDesignFrame.height() * kTwipsPerPixel;

    lvRecord_ = new QTreeWidget(this);
    lvRecord_->setObjectName(QStringLiteral("lvRecord"));
    lvRecord_->setGeometry(TwipsToPx(195), TwipsToPx(225), TwipsToPx(14340), TwipsToPx(8565 - up));

    lblTitle_ = new QLabel(QStringLiteral("请稍候..."), this);
    lblTitle_->setObjectName(QStringLiteral("lblTitle"));
    lblTitle_->setGeometry(TwipsToPx(270), TwipsToPx(9360 - up), TwipsToPx(7770), TwipsToPx(330));

    cmdControl_ = new QPushButton(QStringLiteral("切换为主控机"), this);
    cmdControl_->setObjectName(QStringLiteral("cmdControl"));
    cmdControl_->setGeometry(TwipsToPx(12135), TwipsToPx(9255 - up), TwipsToPx(2310), TwipsToPx(540));
    cmdControl_->setAutoDefault(false);
    cmdControl_->setStyleSheet(QStringLiteral("background-color: rgb(192, 255, 192);"));
    connect(cmdControl_, &QPushButton::clicked, this, &frmRecvFile::cmdControl_Click);
}

frmRecvFile::~frmRecvFile()
{
    gbRecvFileOpen = false;
    gRecvFileReceiver.AddRecord = nullptr;
}

void frmRecvFile::Form_Load()
{
    applyState();
    gbRecvFileOpen = true;
    gRecvFileReceiver.AddRecord = [this](const QString& m) { AddRecord(m); };
    switching_ = false;
    frmSDK* host = frmSDK::instance();
    BackupReceiver::attach(host->sckBackupServer());
    connect(host->sckBackupServer(), &SocketServer::SecretRefused, this, &frmRecvFile::ShowKeyRefused);
    host->RunBackupOperate();

    lvRecord_->setRootIsDecorated(false);
    lvRecord_->setHeaderHidden(true);
    lvRecord_->setSelectionMode(QAbstractItemView::SingleSelection);
    lvRecord_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvRecord_->setColumnCount(2);
    lvRecord_->setHeaderLabels({QStringLiteral("时间"), QStringLiteral("说明")});
    lvRecord_->setColumnWidth(0, TwipsToPx(2800));
    lvRecord_->setColumnWidth(1, TwipsToPx(int(GetLVLastColWidth(lvRecord_))));
    // A meeting file kept at an earlier push that the main machine never heard of.
    if (BackupReceiver* r = BackupReceiver::current())
        r->TellUntoldKept();
}

void frmRecvFile::applyState()
{
    lblTitle_->setText(stateText_.isEmpty() ? QStringLiteral("请稍候...") : stateText_);
    lblTitle_->setToolTip(QString());
    QPalette p = lblTitle_->palette();
    p.setColor(QPalette::WindowText, stateRed_ ? QColor(255, 0, 0) : QColor(Qt::black));
    lblTitle_->setPalette(p);
}

void frmRecvFile::ShowConnState(int32_t ConnState, const QString& sCall)
{
    stateText_ = ConnState == 1 ? QStringLiteral("已连接") : QStringLiteral("连接中...");
    stateRed_ = ConnState != 1;
    if (ConnState == 1)
        keyRefusedTold_ = false;
    ShowErr(QStringLiteral("ShowConnState=") + QString::number(ConnState), sCall, false, true);
    if (gbRecvFileOpen && self_) {
        self_->applyState();
        return;
    }
    ExecBox(instance());
}

void frmRecvFile::ShowKeyRefused(const QString& ip)
{
    // Three short rows: a row longer than the list is cut off at its end.
    const QStringList why{
        QStringLiteral("主控机 %1 的连接密钥与本机不一致，未接受其连接").arg(ip),
        QStringLiteral("本机的密钥文件: ") +
            QDir::toNativeSeparators(gSysPath.SysData + QStringLiteral("BackupLink.key")),
        QStringLiteral("两台机器的 SysRes/SysData/BackupLink.key 必须相同：把本机的密钥文件复制到主控机即可，"
                       "主控机会自动重连"),
    };
    stateText_ = QStringLiteral("连接中... 主控机连接密钥不一致");
    stateRed_ = true;
    applyState();
    lblTitle_->setToolTip(why.join(QLatin1Char('\n')));
    if (keyRefusedTold_)
        return;
    keyRefusedTold_ = true;
    for (const QString& line : why)
        AddRecord(line);
}

void frmRecvFile::AddRecord(const QString& sMsg)
{
    auto* row = new QTreeWidgetItem(lvRecord_);
    row->setText(0, QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
    row->setText(1, sMsg);
    SelectLVItem(lvRecord_, lvRecord_->topLevelItemCount());
    if (lvRecord_->isVisible())
        lvRecord_->setFocus();
}

void frmRecvFile::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QDialog::keyPressEvent(e);
}

void frmRecvFile::reject()
{
    // Esc of a dialog: the same question as the close box.
    close();
}

void frmRecvFile::closeEvent(QCloseEvent* e)
{
    if (!switching_) {
        const int a = MsgBox(QStringLiteral("确认退出备份状态?\n注：点击开始会议中的按钮,重新进入备份状态"),
                             vbQuestion | vbYesNo, QStringLiteral("提示"));
        if (a != vbYes) {
            e->ignore();
            return;
        }
        if (frmSDK::exists())
            frmSDK::instance()->StopBackupServer();
        // Away from the backup window the meeting here may change in any way.
        if (BackupReceiver* r = BackupReceiver::current())
            r->ForgetHeldCopy();
    }
    gbRecvFileOpen = false;
    // Hiding ends a modal run of the window.
    e->accept();
}

void frmRecvFile::cmdControl_Click()
{
    // A backup machine that cannot hold all of the main machine's meeting
    // (none is open here, or the main machine's last copy was refused) says
    // so in the question and in the box after the switch, with each count of
    // that meeting this machine does not hold.
    const auto known = [] {
        const BackupReceiver* r = BackupReceiver::current();
        return r ? r->MainsMeeting() : MainsMeetingKnown{};
    };
    const auto notice = [&](bool switched, QStringList* log) {
        const MainsMeetingKnown k = known();
        if (!MeetingIsOpen())
            return TakeOverNotice(k, nullptr, switched, log);
        const std::optional<OpenHere> open = ReadOpenHere(k);
        log->clear();
        return open ? TakeOverNotice(k, &*open, switched, log) : QString();
    };
    QStringList log;
    const QString question = QStringLiteral("确认切换为主控机?");
    const QString before = notice(false, &log);
    if (MsgBox(before.isEmpty() ? question : before + QStringLiteral("\n\n") + question, vbQuestion | vbYesNo,
               QStringLiteral("提示：")) != vbYes)
        return;
    gSysPar.OperateMode = 0;
    SetIniKey(QStringLiteral("BackupOperate"), QStringLiteral("OperateMode"), QStringLiteral("0"), gSysPath.VoteIni);
    switching_ = true;
    frmSDK* host = frmSDK::instance();
    host->sckBackupServer()->Stop();
    // As it stands once the link is stopped (more may have come while the question stood).
    const bool noMeeting = !MeetingIsOpen();
    const QString after = notice(true, &log);
    // What is done here from now on is this machine's own: the file is no main machine's copy any more.
    if (BackupReceiver* r = BackupReceiver::current())
        r->ForgetHeldCopy();
    for (const QString& line : log) {
        AddRecord(line);
        ShowErr(QStringLiteral("frmRecvFile_cmdControl_Click"), line, false, true);
    }
    // The main window as with no meeting open, now as the main machine's.
    if (noMeeting)
        MeetingClosed();
    TakeOverBase(host, after);
    if (!noMeeting)
        TellResultsWithoutAnswers();
    close();
}

void frmRecvFile::TellResultsWithoutAnswers()
{
    // Counts the main machine kept when it stopped (its file refused them,
    // the question stood) reached this machine, but never its own file: they
    // have no named answers anywhere.
    const BackupReceiver* receiver = BackupReceiver::current();
    const CountStates kept = receiver ? receiver->KeptCountsInOpenFile() : CountStates{};
    QStringList keptNames;
    bool keptNamed = false;
    if (!kept.results.empty() && gAdoConn && gAdoConn->isOpen()) {
        SqlStatement st = MeetDb().prepare(
            QStringLiteral("Select ya_id, ya_no, ya_name, ya_rule From T_YA Order By ya_no"));
        while (st.isValid() && st.next())
            if (kept.results.count(st.int64(0))) {
                keptNames << QStringLiteral("议程 %1 %2").arg(st.int64(1)).arg(st.text(2));
                keptNamed = keptNamed || st.int64(3) == 1;
            }
    }
    if (!kept.signIns.empty())
        keptNames << QStringLiteral("签到（%1 人）").arg(kept.signIns.size());
    // The result comes at once, the named answers only with the meeting file
    // that follows it: a main machine that stopped in between left them behind.
    std::vector<ResultWithoutAnswers> items = NamedResultsWithoutAnswers();
    std::erase_if(items, [&](const ResultWithoutAnswers& i) { return kept.results.count(i.ya_id) > 0; });
    QStringList boxes;
    if (!keptNames.isEmpty()) {
        const QString what = QStringLiteral("以下结果原主控机未能存入其会议文件，原主控机停止时只保留在它的内存中：");
        const QString line = what + keptNames.join(QStringLiteral("、"));
        AddRecord(line);
        ShowErr(QStringLiteral("frmRecvFile_cmdControl_Click"), line, false, true);
        boxes << what + QLatin1Char('\n') + keptNames.join(QLatin1Char('\n')) +
                     QStringLiteral("\n\n这些结果从未存入原主控机的会议文件") +
                     (keptNamed ? QStringLiteral("，每位代表的记名表决也没有存入任何文件：本机只有表决结果")
                                : QString()) +
                     QStringLiteral("。");
    }
    if (!items.empty()) {
        QStringList names;
        for (const ResultWithoutAnswers& i : items)
            names << QStringLiteral("议程 %1 %2").arg(i.ya_no).arg(i.ya_name);
        const QString what =
            QStringLiteral("以下记名议程在本机有表决结果，但没有每位代表的记名表决（原主控机未及传来）：");
        const QString line = what + names.join(QStringLiteral("、"));
        AddRecord(line);
        ShowErr(QStringLiteral("frmRecvFile_cmdControl_Click"), line, false, true);
        boxes << what + QLatin1Char('\n') + names.join(QLatin1Char('\n')) +
                     QStringLiteral("\n\n这些议程每位代表的表决只在原主控机的会议文件中，请保留该文件。"
                                    "原主控机作为备份机接入本机时，它的会议文件若有本机没有的记名表决，"
                                    "会保留在它的 SysRes/MeetFile 文件夹中（…被替换-….QMF），并在本机告知。");
    }
    if (!boxes.isEmpty())
        MsgBox(boxes.join(QStringLiteral("\n\n")), vbExclamation, QStringLiteral("提示"));
}

void frmRecvFile::TakeOverBase(frmSDK* host, const QString& tail)
{
    const QString more = tail.isEmpty() ? QString() : QStringLiteral("\n\n") + tail;
    // The base was left to the main machine; it is ours now, with the settings
    // the main machine pushed (what 系统设置 → 确定 does with them).
    const BaseLinkSettings link = ReadBaseLinkSettings();
    const QString where =
        (gSysPar.ConnectType == 1 ? gSysPar.BaseIP : QStringLiteral("USB")) +
        (gSysPar.ConnectType == 1 ? QStringLiteral(":") + QString::number(link.port) : QString());
    lblTitle_->setText(QStringLiteral("正在连接基站..."));
    AddRecord(QStringLiteral("切换为主控机，正在连接基站 ") + where);
    const QString why = host->OpenConnectAndWait(kBaseWaitMs);
    // The state line says how it went before the box does, not "正在连接基站..." under it.
    const auto outcome = [this](const QString& text, bool red) {
        lblTitle_->setText(QStringLiteral("已切换为主控机：") + text);
        QPalette p = lblTitle_->palette();
        p.setColor(QPalette::WindowText, red ? QColor(255, 0, 0) : QColor(Qt::black));
        lblTitle_->setPalette(p);
    };
    if (why.isEmpty()) {
        const QString state = QStringLiteral("基站 ") + QString::number(gBaseID) +
                              QStringLiteral(" 已连接 (") + where + QStringLiteral(")");
        outcome(QStringLiteral("基站 %1 已连接").arg(gBaseID), false);
        AddRecord(state);
        ShowErr(QStringLiteral("frmRecvFile_cmdControl_Click"), state, false, true);
        MsgBox(QStringLiteral("已切换为主控机。\n") + state + QStringLiteral("。") + more, vbInformation,
               QStringLiteral("提示"));
        return;
    }
    if (host->baseConnection()->BaseOffline()) {
        // Address, port and key are fine: the base itself is off line.
        outcome(QStringLiteral("基站 %1 离线").arg(gBaseID), true);
        AddRecord(why);
        ShowErr(QStringLiteral("frmRecvFile_cmdControl_Click"), QStringLiteral("切换为主控机后") + why, false,
                true);
        MsgBox(QStringLiteral("已切换为主控机，但") + why + QStringLiteral("：按键暂时无法送达。\n\n") +
                   BaseOfflineAdvice() + more,
               vbExclamation, QStringLiteral("提示"));
        return;
    }
    outcome(QStringLiteral("基站未连接"), true);
    AddRecord(QStringLiteral("基站未连接：") + why);
    ShowErr(QStringLiteral("frmRecvFile_cmdControl_Click"),
            QStringLiteral("切换为主控机后基站未连接：") + why, false, true);
    QString text =
        QStringLiteral("已切换为主控机，但基站未连接：\n") + why + QStringLiteral("\n\n请检查：\n");
    if (gSysPar.ConnectType == 1)
        text += QStringLiteral("1. 基站IP地址 %1 和端口 %2 与原主控机相同（系统设置 → 基站连接；"
                               "Vote.ini [Connect] BaseIP、BasePort）；\n"
                               "2. 本机的连接密钥文件 %3 与原主控机的相同；\n"
                               "3. 基站已通电并接入网络，原主控机已断开基站。\n")
                    .arg(gSysPar.BaseIP, QString::number(link.port), QDir::toNativeSeparators(link.keyFile));
    else
        text +=
            QStringLiteral("基站已接到本机，系统设置 → 基站连接 中的连接方式和基站编号与原主控机相同。\n");
    text += host->baseConnection()->IsOpen()
                ? QStringLiteral("连接恢复前按键无法送达；本机会继续自动重连基站。")
                : QStringLiteral("改正后在 系统设置 中点 确定，重新连接基站。");
    MsgBox(text + more, vbExclamation, QStringLiteral("提示"));
}

frmSendFile::frmSendFile()
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                           Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("frmSendFile"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("发送数据"));
    setFixedSize(InsideOfDesign(6315, 3780));
    auto* l = new QLabel(QStringLiteral("正在发送数据中，请稍候..."), this);
    l->setFont(SongTi());
    l->setAlignment(Qt::AlignCenter);
    l->setGeometry(0, 0, width(), height());
    gbSendFileOpen = true;
}

frmSendFile::~frmSendFile()
{
    gbSendFileOpen = false;
}

void InstallRecvFile()
{
    gRecvFileReceiver.ShowConnState = [](int32_t s, const QString& call) { frmRecvFile::ShowConnState(s, call); };
}

} // namespace vt
