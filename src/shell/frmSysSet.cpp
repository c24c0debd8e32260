/*
 * The system settings dialog: builds five tabs of controls for the base station link, keypad
 * model, sound, agenda control and dual-machine backup, and fills them from gSysPar when the
 * single dialog is created. On OK, cmdMenu_Click runs SetIniPar, which checks the screen mode and
 * the addresses through CheckAddresses, writes the Vote ini keys in one save, and only after that
 * save succeeds copies the values into gSysPar. Then the base connection is either left alone
 * (backup machine) or reopened with the new values. Cancel and Escape close the dialog without
 * saving.
 */
#include "shell/frmSysSet.h"

#include "core/GeneralHelpers.h"
#include "core/MsgBox.h"
#include "core/SysPar.h"
#include "core/mdlDirectSound.h"
#include "core/mdlGeneralSub.h"
#include "core/mdlIniFile.h"
#include "core/mdlSys.h"
#include "core/widgets/ModalScreen.h"
#include "core/widgets/mdlForm.h"
#include "core/widgets/mdlGeneralCtl.h"
#include "core/widgets/utlNumText.h"
#include "data/mdlDbPrivate.h"
#include "data/mdlKeyTable.h"
#include "links/ComPorts.h"
#include "links/frmSDK.h"
#include "shell/DialogParts.h"
#include "shell/frmMain.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimeEdit>
#include <stdexcept>

namespace vt {

namespace {

// Ini section names shared by SetIniPar's writes; the tip time goes to a "vote" section named
// where it is written.
const QString kConnect = QStringLiteral("Connect");
const QString kSysPar = QStringLiteral("syspar");
const QString kChairman = QStringLiteral("ChairmanScreen");
const QString kBackup = QStringLiteral("BackupOperate");

// Ini text for a flag: "1" when on, "0" when off.
QString flagText(bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); }

// Each helper creates the widget on parent and returns what Placed gives back for it with the
// object name and rectangle.
QLabel* label(QWidget* parent, const QString& name, const QString& text, QRect r)
{
    return Placed(new QLabel(text, parent), name, r);
}

QLineEdit* textBox(QWidget* parent, const QString& name, QRect r)
{
    return Placed(new QLineEdit(parent), name, r);
}

QRadioButton* option(QWidget* parent, const QString& name, const QString& text, QRect r)
{
    return Placed(new QRadioButton(text, parent), name, r);
}

// Each radio group sits in its own frame, because Qt makes radio buttons exclusive only among
// siblings; without it the control-mode and operate-mode options would clear each other.
QFrame* borderlessFrame(QWidget* parent, const QString& name, QRect r)
{
    auto* f = Placed(new QFrame(parent), name, r);
    f->setFrameShape(QFrame::NoFrame);
    return f;
}

} // namespace

// Builds the dialog only while self_ is null, registering it with FormLoaded before Form_Load
// fills it; a dialog that already exists is returned without being reloaded from gSysPar.
frmSysSet* frmSysSet::instance()
{
    if (!self_) {
        self_ = new frmSysSet();
        FormLoaded(self_);
        self_->Form_Load();
    }
    return self_;
}

void frmSysSet::ShowDialog(QWidget* caller) { ShowModal(instance(), caller); }

frmSysSet::frmSysSet()
    : QWidget(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("frmSysSet"));
    // Closing destroys the dialog, so each opening after a close builds a new one and reloads the
    // current settings.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("系统设置"));
    setFont(QFont(QStringLiteral("宋体"), 9));
    setFixedSize(440, 320);

    stabSys_ = new QTabWidget(this);
    stabSys_->setObjectName(QStringLiteral("stabSys"));
    stabSys_->setGeometry(10, 10, 420, 256);

    // "基站连接"
    auto* tab = new QWidget();
    tab->setObjectName(QStringLiteral("tabConnect"));
    label(tab, QStringLiteral("labTitle_0"), QStringLiteral("连接方式:"), {30, 30, 80, 22});
    cboConnectType_ = new QComboBox(tab);
    cboConnectType_->setObjectName(QStringLiteral("cboConnectType"));
    cboConnectType_->setGeometry(120, 28, 160, 24);
    label(tab, QStringLiteral("labTitle_4"), QStringLiteral("基站编号:"), {30, 70, 80, 22});
    utlBaseID_ = new utlNumText(tab);
    utlBaseID_->setObjectName(QStringLiteral("utlBaseID"));
    utlBaseID_->setGeometry(120, 68, 80, 24);
    // The base station number can only be set from 1 to 32.
    utlBaseID_->setMin(1);
    utlBaseID_->setMax(32);
    utlBaseID_->setValue(1);
    lblBaseIP_ = label(tab, QStringLiteral("lblBaseIP"), QStringLiteral("基站IP:"), {30, 110, 80, 22});
    txtBaseIP_ = textBox(tab, QStringLiteral("txtBaseIP"), {120, 108, 160, 24});
    // The IP label and box stay hidden until TCP/IP is chosen; cboConnectType_Click shows them.
    lblBaseIP_->hide();
    txtBaseIP_->hide();
    // Created without text; ShowCommPortInfo does not fill it.
    slabCommPort_ = label(tab, QStringLiteral("slabCommPort"), QString(), {30, 150, 360, 22});
    stabSys_->addTab(tab, QStringLiteral("基站连接"));

    // "键盘型号"
    tab = new QWidget();
    tab->setObjectName(QStringLiteral("tabKeyType"));
    label(tab, QStringLiteral("labTitle_1"), QStringLiteral("键盘型号:"), {30, 30, 80, 22});
    cboKeyType_ = new QComboBox(tab);
    cboKeyType_->setObjectName(QStringLiteral("cboKeyType"));
    cboKeyType_->setGeometry(120, 28, 160, 24);
    fraKeyFunction_ = new QGroupBox(tab);
    fraKeyFunction_->setObjectName(QStringLiteral("fraKeyFunction"));
    fraKeyFunction_->setGeometry(20, 70, 370, 60);
    label(fraKeyFunction_, QStringLiteral("labTitle_2"), QStringLiteral("键盘功能限制:"), {10, 20, 100, 22});
    txtKeyFunction_ = textBox(fraKeyFunction_, QStringLiteral("txtKeyFunction"), {110, 18, 80, 24});
    label(fraKeyFunction_, QStringLiteral("labTitle_3"), QStringLiteral("0是默认功能"), {200, 20, 150, 22});
    stabSys_->addTab(tab, QStringLiteral("键盘型号"));

    // "系统音效"
    tab = new QWidget();
    tab->setObjectName(QStringLiteral("tabSound"));
    chkSound_ = new QCheckBox(QStringLiteral("启用声效(签到、表决...)"), tab);
    chkSound_->setObjectName(QStringLiteral("chkSound"));
    chkSound_->setGeometry(30, 30, 300, 24);
    stabSys_->addTab(tab, QStringLiteral("系统音效"));

    // "议程控制"
    tab = new QWidget();
    tab->setObjectName(QStringLiteral("tabControl"));
    label(tab, QStringLiteral("labTitle_5"), QStringLiteral("倒计时提示时间:"), {30, 30, 110, 22});
    DTPicker_ = new QTimeEdit(tab);
    DTPicker_->setObjectName(QStringLiteral("DTPicker"));
    DTPicker_->setDisplayFormat(QStringLiteral("mm:ss"));
    DTPicker_->setGeometry(150, 28, 90, 24);
    fraControl_ = borderlessFrame(tab, QStringLiteral("fraControl"), {20, 64, 380, 36});
    label(fraControl_, QStringLiteral("labTitle_6"), QStringLiteral("控制方式:"), {10, 6, 100, 22});
    // Index 0 is single screen and index 1 dual screen; GetOptionIndex and SetOptionIndex use this
    // order.
    optControl_ << option(fraControl_, QStringLiteral("optControl_0"), QStringLiteral("单屏"),
                          {130, 6, 80, 22})
                << option(fraControl_, QStringLiteral("optControl_1"), QStringLiteral("双屏"),
                          {220, 6, 80, 22});
    chkChairmanScreen_ = new QCheckBox(QStringLiteral("启用主席屏"), tab);
    chkChairmanScreen_->setObjectName(QStringLiteral("chkChairmanScreen"));
    chkChairmanScreen_->setGeometry(30, 110, 120, 24);
    labChairmanScreenIP_ =
        label(tab, QStringLiteral("labChairmanScreenIP"), QStringLiteral("IP地址"), {160, 111, 60, 22});
    txtChairmanScreenIP_ = textBox(tab, QStringLiteral("txtChairmanScreenIP"), {220, 110, 160, 24});
    stabSys_->addTab(tab, QStringLiteral("议程控制"));

    // "双机备份"
    tab = new QWidget();
    tab->setObjectName(QStringLiteral("tabBackup"));
    chkEnabledBackup_ = new QCheckBox(QStringLiteral("启用双机备份"), tab);
    chkEnabledBackup_->setObjectName(QStringLiteral("chkEnabledBackup"));
    chkEnabledBackup_->setGeometry(30, 20, 200, 24);
    QFrame* frame1 = borderlessFrame(tab, QStringLiteral("Frame1"), {20, 54, 380, 36});
    label(frame1, QStringLiteral("labTitle_7"), QStringLiteral("本机模式:"), {10, 6, 100, 22});
    optOperateMode_ << option(frame1, QStringLiteral("optOperateMode_0"), QStringLiteral("主控机"),
                              {130, 6, 80, 22})
                    << option(frame1, QStringLiteral("optOperateMode_1"), QStringLiteral("备份机"),
                              {220, 6, 80, 22});
    label(tab, QStringLiteral("Label1"), QStringLiteral("备份机IP地址"), {30, 102, 100, 22});
    txtBackupIP_ = textBox(tab, QStringLiteral("txtBackupIP"), {140, 100, 160, 24});
    label(tab, QStringLiteral("Label2"), QStringLiteral("本机IP地址"), {30, 142, 100, 22});
    txtLocalIP_ = textBox(tab, QStringLiteral("txtLocalIP"), {140, 140, 160, 24});
    // Filled in Form_Load from the links hook or the SDK and never written to the ini; the window
    // background marks it as not editable.
    txtLocalIP_->setReadOnly(true);
    txtLocalIP_->setStyleSheet(QStringLiteral("background: palette(window);"));
    // the one sender a backup machine accepts
    label(tab, QStringLiteral("Label3"), QStringLiteral("主控机IP地址"), {30, 182, 100, 22});
    txtMainIP_ = textBox(tab, QStringLiteral("txtMainIP"), {140, 180, 160, 24});
    stabSys_->addTab(tab, QStringLiteral("双机备份"));

    cmdMenu_[1] = new QPushButton(QStringLiteral("确定"), this);
    cmdMenu_[1]->setObjectName(QStringLiteral("cmdMenu_1"));
    cmdMenu_[1]->setGeometry(250, 280, 84, 28);
    cmdMenu_[0] = new QPushButton(QStringLiteral("取消"), this);
    cmdMenu_[0]->setObjectName(QStringLiteral("cmdMenu_0"));
    cmdMenu_[0]->setGeometry(344, 280, 84, 28);
    // Index 1 is OK and index 0 Cancel, and both reach cmdMenu_Click with that index.
    for (int i = 0; i < 2; ++i) {
        cmdMenu_[i]->setAutoDefault(false);
        connect(cmdMenu_[i], &QPushButton::clicked, this, [this, i] { cmdMenu_Click(i); });
    }

    // Fires for every change, including the ones Form_Load makes, so the IP fields always follow
    // the selection shown.
    connect(cboConnectType_, &QComboBox::currentIndexChanged, this, [this] { cboConnectType_Click(); });
    for (int i = 0; i < optControl_.size(); ++i) {
        // toggled fires for the option turning off as well as the one turning on; only the one
        // turning on is passed on.
        connect(optControl_[i], &QAbstractButton::toggled, this, [this, i](bool on) {
            if (on)
                optControl_Click(i);
        });
    }
    // Every edit of the keypad function box is passed through LimitNumText.
    connect(txtKeyFunction_, &QLineEdit::textChanged, this, [this] { LimitNumText(txtKeyFunction_, 0); });
}

void frmSysSet::Form_Load()
{
    RunTrapped(QStringLiteral("frmSysSet_Form_Load"), [this] {
        WaitCursor wait;
        stabSys_->setCurrentIndex(0);
        ResizeFrm(this, pmCentre);

        cboConnectType_->clear();
        cboConnectType_->addItems({QStringLiteral("USB"), QStringLiteral("TCP/IP")});
        // Resetting to no selection before SetComboIndex means that a change it makes always fires
        // currentIndexChanged, and if the stored value is not offered, nothing stays chosen;
        // SetIniPar then keeps the stored value.
        cboConnectType_->setCurrentIndex(-1);
        SetComboIndex(cboConnectType_, gSysPar.ConnectType);
        txtBaseIP_->setText(gSysPar.BaseIP);
        utlBaseID_->setValue(gSysPar.BaseID);

        cboKeyType_->clear();
        // Five models, 0 to 4; a model without a name still gets an empty entry, so each entry's
        // index stays equal to its model number.
        for (int16_t model = 0; model <= 4; ++model)
            cboKeyType_->addItem(GetKeyboardTypeName(model).value_or(QString()));
        cboKeyType_->setCurrentIndex(-1);
        SetComboIndex(cboKeyType_, gSysPar.keyboardtype);

        txtKeyFunction_->setText(QString::number(gSysPar.keyfunction));
        SetOptionIndex(optControl_, gSysPar.control);
        if (gSysPar.control == 0 || gSysPar.control == 1)
            optControl_Click(gSysPar.control); // also when that option was on already
        // Only a stored 1 ticks the box; any other value shows it off.
        chkSound_->setChecked(gSysPar.playsound == 1);
        ShowCommPortInfo();

        QTime tip(0, 0, 0);
        // A tip time below 1, or text that does not parse as hh:mm:ss, shows as 00:00.
        if (gSysPar.tiptime >= 1)
            tip = QTime::fromString(QStringLiteral("00:") + SecToMinSec(gSysPar.tiptime),
                                    QStringLiteral("hh:mm:ss"));
        DTPicker_->setTime(tip.isValid() ? tip : QTime(0, 0, 0));
        // Remembered so that SetIniPar recomputes tiptime only when the operator changed the
        // picker; a stored value the picker cannot show exactly is written back unchanged.
        shownTip_ = DTPicker_->time();

        chkChairmanScreen_->setChecked(gSysPar.ChairmanEnabled);
        txtChairmanScreenIP_->setText(gSysPar.ChairmanIP);
        chkEnabledBackup_->setChecked(gSysPar.BackupEnabled);
        // Any stored mode other than 1 shows as the main machine; checking one option clears the
        // other in its frame.
        optOperateMode_[gSysPar.OperateMode == 1 ? 1 : 0]->setChecked(true);
        txtBackupIP_->setText(gSysPar.BackupIP);
        txtMainIP_->setText(gSysPar.MainIP);
        // The links hook is used when one is set; otherwise the SDK form supplies the address.
        txtLocalIP_->setText(gSysSetLinks.localIP ? gSysSetLinks.localIP() : frmSDK::instance()->GetLocalIP());
    });
}

void frmSysSet::ShowCommPortInfo()
{
    // The ports are listed as the dialog opens; no screen shows them.
    (void)GetComPorts();
}

void frmSysSet::cboConnectType_Click()
{
    // Index 1 is TCP/IP, from the order set in Form_Load; USB and no selection both hide the IP
    // fields.
    const bool tcp = cboConnectType_->currentIndex() == 1;
    lblBaseIP_->setVisible(tcp);
    txtBaseIP_->setVisible(tcp);
}

void frmSysSet::optControl_Click(int index)
{
    // A disabled box keeps its tick.
    const bool dual = index == 1;
    // Because the ticks stay while disabled, SetIniPar rejects single-screen mode when the
    // chairman box is still ticked.
    chkChairmanScreen_->setEnabled(dual);
    txtChairmanScreenIP_->setEnabled(dual);
    labChairmanScreenIP_->setEnabled(dual);
}

bool frmSysSet::SetIniPar()
{
    // taken turns true only at the very end, so a refused check, a failed ini save or an exception
    // thrown inside all return false and keep the dialog open.
    bool taken = false;
    RunTrapped(QStringLiteral("frmSysSet_SetIniPar"), [&] {
        const int mode = GetOptionIndex(optControl_);
        // The chairman screen and dual-machine backup are both refused unless dual screen (option
        // 1) is chosen.
        if (mode != 1 && (chkChairmanScreen_->isChecked() || chkEnabledBackup_->isChecked())) {
            MsgBox(QStringLiteral("只有双屏控制才支持主席屏和双机备份"), vbOKOnly, QString());
            return;
        }
        if (!CheckAddresses())
            return;

        // The new settings are worked out first and written in one save of
        // the file; only once the file holds them do they take effect.
        SysParType next = gSysPar;
        QList<IniKeyValue> keys;
        // Collects section, key and value so that SetIniKeys can write all of them in one save.
        const auto put = [&keys](const QString& section, const char* key, const QString& value) {
            keys.append({section, QString::fromLatin1(key), value});
        };
        // A stored value the lists do not offer is kept as it is.
        if (cboConnectType_->currentIndex() >= 0)
            next.ConnectType = static_cast<int16_t>(cboConnectType_->currentIndex());
        // The connection, keypad, tip time and control keys are always written; the sound,
        // chairman and backup keys are written only when they differ from gSysPar.
        put(kConnect, "ConnectType", QString::number(next.ConnectType));
        const auto baseId = RoundInt16(utlBaseID_->Value());
        // A value that does not fit in 16 bits throws here, before anything is written, so neither
        // the file nor gSysPar changes.
        if (!baseId)
            throw std::runtime_error("基站编号溢出");
        next.BaseID = *baseId;
        put(kConnect, "BaseID", QString::number(next.BaseID));
        next.BaseIP = txtBaseIP_->text();
        put(kConnect, "BaseIP", next.BaseIP);

        if (cboKeyType_->currentIndex() >= 0)
            next.keyboardtype = cboKeyType_->currentIndex();
        const auto keyFunction = IniInt16(txtKeyFunction_->text());
        // The same rule for the keypad function text: one that IniInt16 cannot turn into a 16-bit
        // value aborts the whole save.
        if (!keyFunction)
            throw std::runtime_error("键盘功能限制溢出");
        next.keyfunction = *keyFunction;
        if (DTPicker_->time() != shownTip_)
            next.tiptime = TimeToSec(DTPicker_->time().toString(QStringLiteral("hh:mm:ss")));
        put(kSysPar, "keyboardtype", QString::number(next.keyboardtype));
        put(kSysPar, "keyfunction", QString::number(next.keyfunction));
        put(QStringLiteral("vote"), "tiptime", QString::number(next.tiptime));

        next.playsound = chkSound_->isChecked() ? 1 : 0;
        if (next.playsound != gSysPar.playsound)
            put(kSysPar, "playsound", QString::number(next.playsound));
        next.control = mode;
        put(kSysPar, "control", QString::number(next.control));

        next.ChairmanEnabled = chkChairmanScreen_->isChecked();
        if (next.ChairmanEnabled != gSysPar.ChairmanEnabled)
            put(kChairman, "Enabled", flagText(next.ChairmanEnabled));
        next.ChairmanIP = txtChairmanScreenIP_->text();
        if (next.ChairmanIP != gSysPar.ChairmanIP)
            put(kChairman, "IP", next.ChairmanIP);
        next.BackupEnabled = chkEnabledBackup_->isChecked();
        if (next.BackupEnabled != gSysPar.BackupEnabled)
            put(kBackup, "Enabled", flagText(next.BackupEnabled));
        next.OperateMode = optOperateMode_[0]->isChecked() ? 0 : 1;
        if (next.OperateMode != gSysPar.OperateMode)
            put(kBackup, "OperateMode", QString::number(next.OperateMode));
        next.BackupIP = txtBackupIP_->text();
        if (next.BackupIP != gSysPar.BackupIP)
            put(kBackup, "BackupIP", next.BackupIP);
        next.MainIP = txtMainIP_->text();
        if (next.MainIP != gSysPar.MainIP)
            put(kBackup, "MainIP", next.MainIP);

        // A file that does not take them (a full disk) is said in one box;
        // the dialog stays and the running settings are as they were.
        if (QString error; !SetIniKeys(keys, gSysPath.VoteIni, &error)) {
            MsgBox(error + QStringLiteral("\r\n设置未保存：正在使用的设置和 Vote.ini 都保持原样。"),
                   vbInformation, QStringLiteral("系统设置"));
            return;
        }

        // Both flags compare against gSysPar before it is overwritten below; afterwards the old
        // values are gone.
        const bool soundSwitched = next.playsound != gSysPar.playsound;
        // Leaving dual screen, meaning an old control of 1 and a new one that differs, unloads
        // frmShowScreen.
        const bool leavesDual = next.control != gSysPar.control && gSysPar.control == 1;
        if (leavesDual)
            UnloadSpecifyFrom(QStringLiteral("frmShowScreen"), true, false);
        // Only what this dialog sets: the rest may have changed meanwhile.
        SysParType& p = gSysPar;
        // Each field copied here matches a control on this dialog; the other fields of gSysPar are
        // left as they are now.
        p.ConnectType = next.ConnectType;
        p.BaseID = next.BaseID;
        p.BaseIP = next.BaseIP;
        p.keyboardtype = next.keyboardtype;
        p.keyfunction = next.keyfunction;
        p.tiptime = next.tiptime;
        p.playsound = next.playsound;
        p.control = next.control;
        p.ChairmanEnabled = next.ChairmanEnabled;
        p.ChairmanIP = next.ChairmanIP;
        p.BackupEnabled = next.BackupEnabled;
        p.OperateMode = next.OperateMode;
        p.BackupIP = next.BackupIP;
        p.MainIP = next.MainIP;
        // The keypads show results only with the model that can; never turned on here.
        gtMeetInfo.hy_keyshowresult = SetKeyShowResult(gtMeetInfo.hy_keyshowresult);
        if (soundSwitched) {
            // The sound files are loaded or released according to the new setting, which the ini
            // already holds at this point.
            if (gSysPar.playsound != 0)
                LoadAllSound();
            else
                ReleaseAllSound();
            // A failed load has turned sounds off again.
            if (gSysPar.playsound != next.playsound)
                SetIniKey(kSysPar, QStringLiteral("playsound"), QString::number(gSysPar.playsound),
                          gSysPath.VoteIni);
        }
        // Reached only after the ini save and the copy into gSysPar.
        taken = true;
    });
    return taken;
}

bool frmSysSet::CheckAddresses()
{
    // Each address box is paired with whether the current choices use it. For example, with backup
    // enabled and the main-machine option on, only the backup IP is checked, and the main IP is
    // left as typed.
    const struct {
        QLineEdit* box;
        bool used;
        const char* name;
    } fields[] = {
        {txtBaseIP_, cboConnectType_->currentIndex() == 1, "基站IP地址"},
        {txtChairmanScreenIP_, chkChairmanScreen_->isChecked(), "主席屏IP地址"},
        // Each machine names only the other end it reaches: the main machine the backup, the backup the main.
        {txtBackupIP_, chkEnabledBackup_->isChecked() && optOperateMode_[0]->isChecked(), "备份机IP地址"},
        {txtMainIP_, chkEnabledBackup_->isChecked() && optOperateMode_[1]->isChecked(), "主控机IP地址"},
    };
    for (const auto& f : fields) {
        const QString text = f.box->text();
        // A field not in use is kept as typed, as the other settings are.
        if (!f.used || IsIPv4Address(text))
            continue;
        MsgBox(QString::fromUtf8(f.name) +
                   (text.isEmpty() ? QStringLiteral("不能为空。") : QStringLiteral("无效：") + text) +
                   QStringLiteral("\n请输入IPv4地址，例如 192.168.1.100。"),
               vbExclamation, QStringLiteral("系统设置"));
        // Walks up from the box to the first ancestor that is a page of stabSys_ (indexOf gives -1
        // for any other widget) and shows that tab, so the focus lands on a visible box.
        for (QWidget* w = f.box; w; w = w->parentWidget())
            if (const int tab = stabSys_->indexOf(w); tab >= 0) {
                stabSys_->setCurrentIndex(tab);
                break;
            }
        f.box->setFocus();
        f.box->selectAll();
        // Stops at the first bad box, so only one message appears per OK.
        return false;
    }
    return true;
}

void frmSysSet::cmdMenu_Click(int index)
{
    // Index 1 saves and reconnects before closing; any other index closes at once, so nothing
    // typed is saved.
    RunTrapped(QStringLiteral("frmSysSet_cmdMenu_Click"), [&] {
        if (index == 1) {
            // A refused or failed save has already shown its message; the dialog stays open.
            if (!SetIniPar())
                return;
            // The keypad model's settings, then the connection with the new
            // [Connect] values; a failure there keeps the dialog open with
            // the settings saved.
            frmMain::ShowMsg(QString());
            // A backup machine leaves the base to the main machine until it switches.
            if (IsBackupMachine()) {
                if (gSysSetLinks.leaveBase)
                    gSysSetLinks.leaveBase();
                else
                    frmSDK::instance()->CloseConnect();
                close();
                return;
            }
            // The reconnect hook is used when set, otherwise the SDK reopens the connection with
            // the [Connect] values just saved.
            const bool opened =
                gSysSetLinks.reconnect ? gSysSetLinks.reconnect() : frmSDK::instance()->OpenConnect();
            if (!opened) {
                // The settings are already in the ini and in gSysPar; only the connection failed,
                // so the error is shown and the dialog stays open.
                ShowErr(QStringLiteral("frmSysSet_cmdMenu_Click"), QString(), true, true);
                return;
            }
        }
        close();
    });
}

void frmSysSet::keyPressEvent(QKeyEvent* e)
{
    // Escape works like Cancel: it closes without saving.
    if (e->key() == Qt::Key_Escape) {
        cmdMenu_Click(0);
        return;
    }
    QWidget::keyPressEvent(e);
}

} // namespace vt
