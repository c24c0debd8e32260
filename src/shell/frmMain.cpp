#include "shell/frmMain.h"

#include "core/FormSwitch.h"
#include "core/MsgBox.h"
#include "core/ScreenPlacement.h"
#include "core/SysPar.h"
#include "core/mdlDirectSound.h"
#include "core/mdlFile.h"
#include "core/mdlGeneralSub.h"
#include "core/mdlIniFile.h"
#include "core/mdlMain.h"
#include "core/mdlString.h"
#include "core/mdlSys.h"
#include "core/widgets/ScreenRegistry.h"
#include "core/widgets/SwitchForm.h"
#include "core/widgets/frmShowCdlg.h"
#include "core/widgets/mdlForm.h"
#include "data/DbFileCheck.h"
#include "data/LastMeetingCheck.h"
#include "data/SqliteDb.h"
#include "data/mdlDb.h"
#include "data/mdlSysDB.h"
#include "links/ScreenReceivers.h"
#include "links/frmSDK.h"
#include "shell/ShellPictures.h"
#include "shell/mdlMeetFile.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMenuBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <algorithm>
#include <utility>
#include <vector>

namespace vt
{

namespace
{

const QString kHint = QStringLiteral("提示");

// Heights and design sizes in twips.
constexpr int kToolbarH = 1050;
constexpr int kBottomH = 1050;
constexpr int kPanelW = 12600;
constexpr int kPanelH = 1980;
constexpr int kButtonW = 2100;
constexpr int kButtonH = 1056;
constexpr int kButtonTop = 780;
constexpr int kButtonLefts[] = {2160, 4428, 6696, 8928};
constexpr int kTitleW = 6000;
constexpr int kVerW = 3000;

// The large buttons: caption and the menu item each forwards to.
struct ButtonDef {
    const char* caption;
    const char* item;
};
const ButtonDef kButtons[10] = {
    {"会议资料", "munMeetInfo"},  {"议案编辑", "munFlowView"}, {"代表资料", "munMeetMan"},
    {"投影资料", "munTVEdit"},    {"签到管理", "munMeetSign"}, {"议程控制", "munMeetVote"},
    {"投影播放", "munTV"},        {"签到报表", "munTJSign"},   {"议案结果", "munTJVote"},
    {"投票明细", "munTJVoteKey"},
};

// Toolbar buttons: key, tip, image (0 = separator).
struct ToolDef {
    const char* key;
    const char* tip;
    int image;
};
const ToolDef kTools[] = {
    {"FileNew", "新建会议", 1},
    {"FileOpen", "打开会议", 2},
    {"FileSaveAs", "会议另存", 3},
    {"", "", 0},
    {"SysSet", "系统设置", 4},
    {"MapEdit", "设备维护", 5},
    {"Operator", "用户管理", 6},
    {"Templet", "显示模板", 7},
    {"", "", 0},
    {"Exit", "退出系统", 8},
};

// The menu item each toolbar key runs.
QString itemOfKey(const QString& key)
{
    static const std::map<QString, QString> map = {
        {QStringLiteral("FileNew"), QStringLiteral("mnuFileNew")},
        {QStringLiteral("FileOpen"), QStringLiteral("mnuFileOpen")},
        {QStringLiteral("FileSaveAs"), QStringLiteral("mnuFileSaveAs")},
        {QStringLiteral("SysSet"), QStringLiteral("munSysSet")},
        {QStringLiteral("MapEdit"), QStringLiteral("munMapEdit")},
        {QStringLiteral("Operator"), QStringLiteral("munOperator")},
        {QStringLiteral("Templet"), QStringLiteral("munTemplet")},
        {QStringLiteral("Exit"), QStringLiteral("Exit")},
    };
    const auto it = map.find(key);
    return it == map.end() ? QString() : it->second;
}

// The commands that read or write the open meeting: off while none is open,
// and refused should one come all the same (a key, a tool that presses it).
bool NeedsMeeting(const QString& command)
{
    static const QStringList commands = {
        QStringLiteral("mnuFileSaveAs"), QStringLiteral("munMeetInfo"), QStringLiteral("munSignSet"),
        QStringLiteral("munFlowView"),   QStringLiteral("munMeetMan"),  QStringLiteral("munTVEdit"),
        QStringLiteral("munMeetSign"),   QStringLiteral("munMeetVote"), QStringLiteral("munTV"),
        QStringLiteral("munTJSign"),     QStringLiteral("munTJVote"),   QStringLiteral("munTJVoteKey"),
        QStringLiteral("munMapEdit")};
    return commands.contains(command);
}

// The commands of 开始会议: on a backup machine they open the backup window,
// which needs no meeting.
bool IsLiveCommand(const QString& command)
{
    return command == QLatin1String("munMeetSign") || command == QLatin1String("munMeetVote") ||
           command == QLatin1String("munTV");
}

int px(int twips)
{
    return TwipsToPx(twips);
}

QRect pxRect(int left, int top, int width, int height)
{
    return ToPixels(TwipRect{left, top, width, height});
}

QString helpFile()
{
    return gSysPath.AppPath + QStringLiteral("/SysRes/help.html");
}

bool openWithDesktop(const QString& file)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(file));
}

} // namespace

QString VersionText(const QString& version, const QString& description)
{
    if (version.isEmpty())
        return QStringLiteral("1.0");
    QStringList parts = version.split(QLatin1Char('.'));
    while (parts.size() < 3)
        parts << QStringLiteral("0");
    QString text = parts.mid(0, 3).join(QLatin1Char('.'));
    if (!description.isEmpty())
        text += QLatin1Char('-') + description;
    return text;
}

frmMain* frmMain::instance()
{
    if (!self_) {
        self_ = new frmMain();
        FormLoaded(self_);
    }
    return self_;
}

frmMain::frmMain()
{
    setObjectName(QStringLiteral("frmMain"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(AppTitle()); // no meeting open: the program's own title
    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("picMain"));
    central->setAutoFillBackground(true);
    QPalette pal = central->palette();
    pal.setColor(QPalette::Window, Qt::white);
    central->setPalette(pal);
    setCentralWidget(central);
    buildMenus();
    buildToolbar();
    buildPanels();
    tmrDelayShow_ = new QTimer(this);
    tmrDelayShow_->setObjectName(QStringLiteral("tmrDelayShow"));
    tmrDelayShow_->setInterval(100);
    connect(tmrDelayShow_, &QTimer::timeout, this, [this] { tmrDelayShow_Timer(); });
    resize(1024, 768);
}

QAction* frmMain::addItem(QMenu* menu, const QString& name, const QString& caption, const QString& command)
{
    QAction* a = menu->addAction(caption);
    a->setObjectName(name);
    items_[name] = a;
    if (!command.isEmpty())
        connect(a, &QAction::triggered, this, [this, command] { runCommand(command); });
    return a;
}

void frmMain::buildMenus()
{
    // Menu name and caption, then its items: name and caption; an item that
    // starts with "-" exists but is invisible and runs nothing.
    struct MenuDef {
        const char* name;
        const char* caption;
        std::vector<std::pair<const char*, const char*>> items;
    };
    const MenuDef menus[] = {
        {"munFile",
         "会议文件",
         {{"mnuFileNew", "新建"},
          {"mnuFileOpen", "打开"},
          {"-mnuFileClose", "关闭"},
          {"mnuFileSaveAs", "另存"}}},
        {"munMeetPar",
         "会前准备",
         {{"munMeetInfo", "会议资料"},
          {"-munSignSet", "签到设置"},
          {"munFlowView", "议案编辑"},
          {"munMeetMan", "代表资料"},
          {"munTVEdit", "投影资料"}}},
        {"munMeetBegin",
         "开始会议",
         {{"munMeetSign", "签到管理"}, {"munMeetVote", "议程控制"}, {"munTV", "投影播放"}}},
        {"munMeetEnd",
         "会后整理",
         {{"munTJSign", "签到报表"}, {"munTJVote", "议案结果"}, {"munTJVoteKey", "投票明细"}}},
        {"munSys",
         "系统管理",
         {{"munSysSet", "系统设置"},
          {"munMapEdit", "设备维护"},
          {"munOperator", "用户管理"},
          {"munTemplet", "显示模板"}}},
        {"munHelpAbout", " 帮助 ", {{"munHelp", "帮助"}, {"munAbout", "关于"}}},
    };
    for (const MenuDef& def : menus) {
        QMenu* m = menuBar()->addMenu(QString::fromUtf8(def.caption));
        m->setObjectName(QString::fromUtf8(def.name));
        for (const auto& [itemName, caption] : def.items) {
            QString name = QString::fromUtf8(itemName);
            const bool hidden = name.startsWith(QLatin1Char('-'));
            if (hidden)
                name.remove(0, 1);
            QAction* a = addItem(m, name, QString::fromUtf8(caption), hidden ? QString() : name);
            a->setVisible(!hidden);
        }
    }
}

void frmMain::buildToolbar()
{
    fraToolbar_ = new QWidget(centralWidget());
    fraToolbar_->setObjectName(QStringLiteral("fraToolbar"));
    fraToolbar_->setGeometry(0, 0, 1024, px(kToolbarH));
    tbarMenu_ = new QToolBar(fraToolbar_);
    tbarMenu_->setObjectName(QStringLiteral("tbarMenu"));
    tbarMenu_->setIconSize(QSize(32, 32));
    tbarMenu_->setToolButtonStyle(Qt::ToolButtonIconOnly);
    tbarMenu_->setMovable(false);
    tbarMenu_->setGeometry(0, 0, 1024, px(kToolbarH));
    for (const ToolDef& t : kTools) {
        if (t.image == 0) {
            tbarMenu_->addSeparator();
            continue;
        }
        const QString key = QString::fromUtf8(t.key);
        auto* a = new QAction(QString::fromUtf8(t.tip), this);
        a->setObjectName(key);
        a->setToolTip(QString::fromUtf8(t.tip));
        a->setIcon(ToolbarImage(t.image));
        connect(a, &QAction::triggered, this, [this, key] { tbarMenu_ButtonClick(key); });
        tbarMenu_->addAction(a);
        items_[key] = a;
    }
}

void frmMain::buildPanels()
{
    picBack_ = new QWidget(centralWidget());
    picBack_->setObjectName(QStringLiteral("picBack"));
    picBack_->setGeometry(pxRect(1050, kToolbarH + 100, kPanelW, 3 * kPanelH + 1300));
    static const char* const panelNames[3] = {"picMeetPar", "picMeetBegin", "picMeetEnd"};
    static const char* const panelCaptions[3] = {"会前准备", "开始会议", "会后整理"};
    const int firstButton[3] = {0, 4, 7};
    const int lastButton[3] = {3, 6, 9};
    for (int i = 0; i < 3; ++i) {
        auto* panel = new QLabel(picBack_);
        panel->setObjectName(QString::fromUtf8(panelNames[i]));
        const QRect r = pxRect(0, i * (kPanelH + 640), kPanelW, kPanelH);
        panel->setGeometry(r);
        panel->setPixmap(PanelPicture(r.size(), QString::fromUtf8(panelCaptions[i])));
        picPanels_[i] = panel;
        for (int b = firstButton[i]; b <= lastButton[i]; ++b) {
            auto* button = new QToolButton(panel);
            button->setObjectName(QStringLiteral("cmdMenu_%1").arg(b));
            const QRect br = pxRect(kButtonLefts[b - firstButton[i]], kButtonTop, kButtonW, kButtonH);
            button->setGeometry(br);
            button->setAutoRaise(true);
            button->setIconSize(br.size());
            button->setIcon(MenuButtonIcon(br.size(), QString::fromUtf8(kButtons[b].caption), b));
            button->setToolTip(QString::fromUtf8(kButtons[b].caption));
            connect(button, &QToolButton::clicked, this, [this, b] { cmdMenu_Click(b); });
            cmdMenu_[b] = button;
        }
    }
    cmdMenu_[9]->setEnabled(false);

    picBottom_ = new QWidget(centralWidget());
    picBottom_->setObjectName(QStringLiteral("picBottom"));
    picBottom_->setGeometry(0, 768 - px(kBottomH), 1024, px(kBottomH));
    imgBottom_ = new QLabel(picBottom_);
    imgBottom_->setObjectName(QStringLiteral("imgBottom"));
    imgBottom_->setScaledContents(true);
    imgBottom_->setPixmap(BandPicture(QSize(64, px(kBottomH))));
    imgBottom_->setGeometry(0, 0, 1024, px(kBottomH));
    const QRect title = pxRect(0, 0, kTitleW, kBottomH);
    imgTitle_ = new QLabel(picBottom_);
    imgTitle_->setObjectName(QStringLiteral("imgTitle"));
    imgTitle_->setGeometry(title);
    imgTitle_->setPixmap(TitlePicture(title.size(), false));
    imgFreeTitle_ = new QLabel(picBottom_);
    imgFreeTitle_->setObjectName(QStringLiteral("imgFreeTitle"));
    imgFreeTitle_->setGeometry(title);
    imgFreeTitle_->setPixmap(TitlePicture(title.size(), true));
    imgFreeTitle_->hide();
    picVer_ = new QWidget(picBottom_);
    picVer_->setObjectName(QStringLiteral("picVer"));
    picVer_->setGeometry(1024 - px(kVerW), 0, px(kVerW), px(kBottomH));
    imgVer_ = new QLabel(picVer_);
    imgVer_->setObjectName(QStringLiteral("imgVer"));
    imgVer_->setGeometry(40, 0, px(kVerW), px(kBottomH));
    imgVer_->setScaledContents(true);
    imgVer_->setPixmap(BandPicture(QSize(16, px(kBottomH))));
    labVersion_ = new QLabel(QStringLiteral("1.0"), picVer_);
    labVersion_->setObjectName(QStringLiteral("labVersion"));
    labVersion_->setGeometry(0, 0, px(kVerW) - 12, px(kBottomH));
    labVersion_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    labVersion_->setFont(QFont(QStringLiteral("Times New Roman"), 26));
    labVersion_->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
}

bool frmMain::LoadAndShow()
{
    if (!Form_Load())
        return false;
    showMaximized();
    return true;
}

bool frmMain::Form_Load()
{
    if (IsScreenSmaller(1024, 768)) {
        MsgBox(QStringLiteral("分辨率不能小于1024 X 768，请调整后再运行!"), vbInformation, kHint);
        EndProgramNow();
        return false;
    }
    if (!CheckDualScreen())
        return false;
    startupDone_ = false;
    try {
        if (gBrandMode != 0 && gBrandMode != 2) {
            imgFreeTitle_->move(imgTitle_->pos());
            imgFreeTitle_->show();
            imgFreeTitle_->raise();
        } else {
            imgFreeTitle_->hide();
        }
        imgVer_->move(0, imgVer_->y());
        ResizeFrm(this, pmFullPrimary);
        labVersion_->setText(VersionText(QCoreApplication::applicationVersion(), QString()));

        gSysPar.meetfile = GetAvailAppPath(true, gSysPar.meetfile, gSysPath.MeetFile);
        // The meeting went on in a copy of its file (a stop at any step of
        // that switch, or Vote.ini that could not name it): the copy is the
        // one opened (or, beside the file come back, the one the operator
        // chooses). Before anything clears what such a stop left.
        const QString named = gSysPar.meetfile;
        const QString carriedSaid = ChooseCarriedOnAtStart(&gSysPar.meetfile);
        // The logs the meeting left beside the name it was carried on from, where that file is gone.
        const QString leftSaid = gSysPar.meetfile != named && !QFileInfo(named).exists()
                                     ? CheckLastMeeting(named).said(named)
                                     : QString();
        // What a save or a file check killed midway left behind.
        SqliteDb::removeStalePartials(gSysPath.MeetFile);
        DbFileCheck::removeLeftoverCopies(gSysPath.Temp);
        // The meeting's own folder, when it is another (each folder is said once).
        if (!gSysPar.meetfile.isEmpty() &&
            FilePlace(QFileInfo(gSysPar.meetfile).absolutePath()) != FilePlace(gSysPath.MeetFile))
            SqliteDb::removeStalePartials(QFileInfo(gSysPar.meetfile).absolutePath());
        // Before anything opens it: a log beside its name that was not
        // written on top of the file there is set aside (or, where that
        // cannot be told, the file opens as put and a copy with the log
        // applied is written beside it), and a copy the end wrote is named.
        const LastMeetingCheck last = CheckLastMeeting(gSysPar.meetfile);
        QString lastSaid = carriedSaid + leftSaid + last.said(gSysPar.meetfile);
        if (ExistFile(gSysPar.meetfile) && last.opens()) {
            if (!lastSaid.isEmpty()) {
                ShowErr(QStringLiteral("frmMain_Load"), lastSaid, false, true);
                MsgBox(lastSaid, vbInformation, kHint);
            }
            OpenMeetFile(gSysPar.meetfile, false, 0);
        } else {
            // A file beside logs another program holds that are not proven its
            // own is not opened, as a folder, a pipe or a device in the file's
            // place is not: each is named, or the operator looks for a missing file.
            const QString special = DbFileCheck::specialFileKind(gSysPar.meetfile);
            // A named file that is gone may have left its logs, with its last
            // changes in them: without a record of the file they belong to,
            // they stay where they are.
            const QStringList logs =
                gSysPar.meetfile.isEmpty() || last.recorded ? QStringList() : LogsBeside(gSysPar.meetfile);
            const QString folder =
                ExistFile(gSysPar.meetfile) ? lastSaid + QStringLiteral("\n")
                : QFileInfo(gSysPar.meetfile).isDir()
                    ? QStringLiteral("会议文件") + gSysPar.meetfile +
                          QStringLiteral("是一个文件夹，不是文件，无法打开。\n")
                : !special.isEmpty() ? QStringLiteral("会议文件") + gSysPar.meetfile + special +
                                           QStringLiteral("，不是普通文件，不能作为会议文件打开。\n")
                : !gSysPar.meetfile.isEmpty()
                    ? QStringLiteral("Vote.ini 指定的会议文件") + gSysPar.meetfile +
                          QStringLiteral("不存在（可能已被删除、改名或移走），无法打开。") +
                          (logs.isEmpty() ? QString()
                                          : QStringLiteral("它旁边留下的日志文件%1予以保留。")
                                                .arg(logs.join(QStringLiteral("、")))) +
                          RescueCopiesFoundText(gSysPar.meetfile, lastSaid) + lastSaid + QStringLiteral("\n")
                // Nothing to open, for what the start found (a copy it could not name).
                : !lastSaid.isEmpty() ? lastSaid + QStringLiteral("\n")
                                      : QString();
            if (!folder.isEmpty())
                ShowErr(QStringLiteral("frmMain_Load"), QString(folder).remove(QLatin1Char('\n')), false,
                        true);
            gSysPar.meetfile.clear();
            EnableMeetMenu(false);
            MsgBox(folder + QStringLiteral("没有打开任何会议文件！请先新建或打开一个会议文件。"), vbInformation,
                   kHint);
        }
        if (gSysPar.playsound == 1)
            LoadAllSound();
        {
            SysDbStartUpReads startUp; // a refusal the login screen said is not said again
            IniDefMB();
        }
        if (gSysPar.control == 1 && gMainHooks.showBackPic)
            gMainHooks.showBackPic(gSysPar.screen2pic);
        KillFolderFiles(gSysPath.Temp, LeftoverSoundness);
        startupDone_ = true;
        if (IsBackupMachine())
            tmrDelayShow_->start();
    } catch (const std::exception& ex) {
        ShowErr(QStringLiteral("frmMain_Load"), QString::fromLocal8Bit(ex.what()), true, true);
    } catch (...) {
        ShowErr(QStringLiteral("frmMain_Load"), QString(), true, true);
    }
    return true;
}

bool frmMain::CheckDualScreen()
{
    if (IsMultiMonitor() || gSysPar.control != 1)
        return true;
    const QString text =
        QStringLiteral("未检测到双显示器，是否继续运行？\r\n"
                       "注意：如继续运行将会影响显示界面，建议在电脑的显示属性设置扩展显示后再运行。");
    if (MsgBox(text, vbYesNo | vbExclamation | vbDefaultButton2, kHint) == vbYes)
        return true;
    // Also asked again once 系统设置 has closed, with a meeting open: No ends
    // the program through its own end, as 退出 answered 是 does, and the log
    // says why it ended.
    ShowErr(QStringLiteral("CheckDualScreen"),
            QStringLiteral("未检测到双显示器，选择了不继续运行，程序按退出的步骤结束"), false, true);
    EndProgram();
    return false;
}

bool frmMain::OpenMeetFile(QString sFile, bool bShowCdlg, int32_t eOpen)
{
    return vt::OpenMeetFile(std::move(sFile), bShowCdlg, eOpen);
}

void frmMain::meetingClosed()
{
    EnableMeetMenu(false);
    setWindowTitle(AppTitle()); // no meeting open: the program's own title
}

void frmMain::FlashMeetTitle()
{
    const QString name = ExistFile(sPath) ? GetFileName(sPath, true) : QString();
    setWindowTitle(ReplaceLineBreak(AppTitle() + QStringLiteral(" -- ") + name, QString()));
}

void frmMain::ShowMsg(const QString&)
{
    ApplyKeyboardType();
}

void frmMain::ApplyKeyboardType()
{
    if (!gMainHooks.setKeyboardType)
        return;
    try {
        gMainHooks.setKeyboardType(gSysPar.keyboardtype);
    } catch (...) {
    }
}

void frmMain::EnableMeetMenu(bool enabled)
{
    // Without a meeting only what needs none: on a backup machine that is also
    // the way back to its backup window.
    const auto on = [enabled](const QString& command) {
        return enabled || (IsLiveCommand(command) && IsBackupMachine());
    };
    for (int b = 0; b < 10; ++b)
        cmdMenu_[b]->setEnabled(on(QString::fromUtf8(kButtons[b].item)));
    for (const auto& [name, action] : items_) {
        const QString item = itemOfKey(name).isEmpty() ? name : itemOfKey(name);
        if (NeedsMeeting(item))
            action->setEnabled(on(item));
    }
    for (const char* name : {"munMeetPar", "munMeetBegin", "munMeetEnd"}) {
        if (auto* m = findChild<QMenu*>(QString::fromUtf8(name))) {
            const QList<QAction*> actions = m->actions();
            m->menuAction()->setEnabled(std::any_of(actions.begin(), actions.end(), [](const QAction* a) {
                return a->isEnabled() && a->isVisible();
            }));
        }
    }
    cmdMenu_[9]->setEnabled(false);
    items_.at(QStringLiteral("munTJVoteKey"))->setEnabled(false);
}

void frmMain::tbarMenu_ButtonClick(const QString& key)
{
    const QString item = itemOfKey(key);
    if (!item.isEmpty())
        runCommand(item);
}

void frmMain::cmdMenu_Click(int index)
{
    if (index >= 0 && index < 10)
        runCommand(QString::fromUtf8(kButtons[index].item));
}

void frmMain::runCommand(const QString& c)
{
    // Every way a command comes (menu, tool bar, large button, key) passes
    // here: a screen that reads the meeting never opens while none is open.
    // A backup machine's live commands open its backup window instead.
    if (IsLiveCommand(c) && CheckBackupRecv())
        return;
    if (NeedsMeeting(c) && !MeetingOpenElseTell(items_.count(c) ? items_.at(c)->text() : c)) {
        meetingClosed();
        return;
    }
    if (c == QLatin1String("mnuFileNew")) {
        NewMeetFile();
    } else if (c == QLatin1String("mnuFileOpen")) {
        LoadMeetFile();
    } else if (c == QLatin1String("mnuFileSaveAs")) {
        SaveMeetFileAs();
    } else if (c == QLatin1String("munMeetInfo")) {
        openDialog(QStringLiteral("frmMeetInfo"));
    } else if (c == QLatin1String("munFlowView")) {
        SwitchForm(FormNo::FlowEdit, this);
    } else if (c == QLatin1String("munMeetMan")) {
        // The delegates screen enables the main window again when it closes.
        if (OpenScreen(QStringLiteral("frmMeetMan"), this))
            setEnabled(false);
    } else if (c == QLatin1String("munTVEdit")) {
        SwitchForm(FormNo::TVEdit, this);
    } else if (c == QLatin1String("munMeetSign")) {
        munMeetSign_Click();
    } else if (c == QLatin1String("munMeetVote")) {
        munMeetVote_Click();
    } else if (c == QLatin1String("munTV")) {
        munTV_Click();
    } else if (c == QLatin1String("munTJSign")) {
        openDialog(QStringLiteral("frmTJSign"));
    } else if (c == QLatin1String("munTJVote")) {
        openDialog(QStringLiteral("frmTJVote"));
    } else if (c == QLatin1String("munTJVoteKey")) {
        openDialog(QStringLiteral("frmTJVoteKey"));
    } else if (c == QLatin1String("munSysSet")) {
        munSysSet_Click();
    } else if (c == QLatin1String("munMapEdit")) {
        SwitchForm(FormNo::MapEdit, this);
    } else if (c == QLatin1String("munOperator")) {
        openDialog(QStringLiteral("frmOperator"));
    } else if (c == QLatin1String("munTemplet")) {
        SwitchForm(FormNo::VoteTemplet, this);
    } else if (c == QLatin1String("munHelp")) {
        munHelp_Click();
    } else if (c == QLatin1String("munAbout")) {
        munAbout_Click();
    } else if (c == QLatin1String("Exit")) {
        close();
    }
}

void frmMain::openDialog(const QString& name)
{
    OpenScreen(name, this);
}

bool frmMain::CheckBackupRecv()
{
    if (IsBackupMachine() && !gbRecvFileOpen) {
        ShowRecvFileConnState(0, QStringLiteral("ShowRecvFile"));
        return true;
    }
    return false;
}

void frmMain::munMeetSign_Click()
{
    try {
        if (!gMainHooks.judgeMan || gMainHooks.judgeMan(true))
            SwitchForm(FormNo::Sign, this);
    } catch (...) {
        ShowErr(QStringLiteral("munMeetSign_Click"), QString(), true, true);
    }
}

void frmMain::munMeetVote_Click()
{
    if (gMainHooks.judgeMan && !gMainHooks.judgeMan(false))
        return;
    if (!gMainHooks.judgeYA || gMainHooks.judgeYA())
        SwitchForm(FormNo::FlowControl, this);
    else
        ApiMsgBox(QStringLiteral("请先建立议案！"), vbInformation, kHint, this);
}

void frmMain::munTV_Click()
{
    if (!gMainHooks.judgeTY || gMainHooks.judgeTY())
        SwitchForm(FormNo::TV, this);
    else
        MsgBox(QStringLiteral("请先建立投影资料！"), vbInformation, kHint);
}

void frmMain::munSysSet_Click()
{
    openDialog(QStringLiteral("frmSysSet"));
    if (gSysPar.control == 1 && gMainHooks.showBackPic)
        gMainHooks.showBackPic(gSysPar.screen2pic);
    if (CheckDualScreen() && IsBackupMachine())
        tmrDelayShow_->start();
    // The role may have changed: the live commands follow it.
    if (!MeetingIsOpen())
        EnableMeetMenu(false);
}

void frmMain::munHelp_Click()
{
    const QString file = helpFile();
    if (!ExistFile(file)) {
        MsgBox(QStringLiteral("帮助文件“help.html”不存在或已被删除。"), vbInformation, kHint);
        return;
    }
    try {
        if (gMainHooks.openDocument)
            gMainHooks.openDocument(file);
        else
            openWithDesktop(file);
    } catch (...) {
    }
}

void frmMain::munAbout_Click()
{
    openDialog(gBrandMode != 0 && gBrandMode != 2 ? QStringLiteral("frmAbout1") : QStringLiteral("frmAbout"));
}

void frmMain::tmrDelayShow_Timer()
{
    tmrDelayShow_->stop();
    ShowRecvFileConnState(giSckBackupServerConnState, QStringLiteral("tmrDelayShow_Timer"));
}

bool frmMain::delayShowPending() const
{
    return tmrDelayShow_->isActive();
}

void frmMain::closeEvent(QCloseEvent* e)
{
    if (exiting_) {
        e->accept();
        return;
    }
    if (!gbInIDE && MsgBox(QStringLiteral("确认退出系统"), vbYesNo | vbQuestion, kHint) != vbYes) {
        e->ignore();
        return;
    }
    // Every other screen closes first, as it closes alone (the live console
    // first, with the hall screens it shows, the device host still there for
    // a scan's stop): one that stays (a counted result or sign-in the meeting
    // file refused and the operator keeps, a scan not stopped, changes not
    // saved) keeps the program running with it, before anything of the end has run.
    // While the screens close the exit's own questions come first: nothing queued meanwhile asks.
    closing_ = true;
    if ((gMainHooks.closeLiveConsole && !gMainHooks.closeLiveConsole()) || !UnloadOtherForms(this)) {
        closing_ = false;
        e->ignore();
        return;
    }
    // Everything is stored: a meeting file gone from its place is saved now or never.
    if (!MeetFileAtExit()) {
        closing_ = false;
        e->ignore();
        return;
    }
    closing_ = false;
    exiting_ = true;
    e->accept();
    EndProgram();
}

void frmMain::EndProgram(bool closeScreens)
{
    if (self_)
        self_->exiting_ = true;
    // Each step goes on when the one before failed. Positions the file
    // refuses (a full disk) are held for the exit's last try, once the
    // databases are closed; what it still refuses then is said once, with
    // the meeting the next start opens.
    const QList<IniKeyValue> positions{
        {QStringLiteral("syspar"), QStringLiteral("scanpos"), QString::number(giScanPos)},
        {QStringLiteral("syspar"), QStringLiteral("flashpos"), QString::number(giFlashPos)}};
    QString refused;
    if (!SetIniKeys(positions, gSysPath.VoteIni, &refused))
        HoldIniKeys(positions, gSysPath.VoteIni);
    frmSDK::LogUnhandledAnswers();
    if (closeScreens)
        frmSDK::Unload();
    ExitSystem(closeScreens);
}

void frmMain::resizeEvent(QResizeEvent* e)
{
    QMainWindow::resizeEvent(e);
    LayoutPanels();
}

void frmMain::LayoutPanels()
{
    QWidget* c = centralWidget();
    // The bottom strip is aligned to the bottom whatever the state.
    picBottom_->setGeometry(0, c->height() - px(kBottomH), c->width(), px(kBottomH));
    if (!startupDone_ || isMinimized())
        return;
    const int w = PxToTwips(c->width());
    const int h = PxToTwips(c->height());
    fraToolbar_->resize(c->width(), px(kToolbarH));
    tbarMenu_->resize(c->width(), px(kToolbarH));
    const int backH = h - kBottomH - kToolbarH - 1000;
    const int backW = PxToTwips(picBack_->width());
    const int d = h - backH - kBottomH - kToolbarH - 900;
    picBack_->setGeometry(pxRect((w - backW) / 2, kToolbarH + d / 2, backW, qMax(backH, 0)));
    imgBottom_->setGeometry(0, 0, c->width(), px(kBottomH));
    imgBottom_->lower();
    const int t = backH / 3;
    int u = (t - kPanelH) / 2;
    int v = 0;
    int p = t;
    if (u > 320) {
        u = 320;
        p = kPanelH + 640;
        v = (3 * (t - p)) / 2;
    }
    for (int i = 0; i < 3; ++i)
        picPanels_[i]->move(picPanels_[i]->x(), px(u + v + i * p));
    picVer_->move(c->width() - picVer_->width(), picVer_->y());
}

} // namespace vt
