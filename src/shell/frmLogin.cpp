/*
 * Builds the login window in code. It opens the base station, lists the enabled operators and
 * checks a name and password against the system database. instance() builds it once and runs
 * Form_Load. 确定, or Enter in the password field, runs cmdOK_Click; on success it marks the login
 * done, closes this window and loads the main window. Any other close, from 取消 or Esc, reaches
 * closeEvent with gbLoginDone still false and runs ExitSystem. The event filter gives Enter and
 * Esc their meanings inside the name and password fields.
 */
#include "shell/frmLogin.h"

#include "core/MsgBox.h"
#include "core/Password.h"
#include "core/SysPar.h"
#include "core/mdlGeneralSub.h"
#include "core/mdlMain.h"
#include "core/mdlSys.h"
#include "core/widgets/mdlForm.h"
#include "data/mdlSysDB.h"
#include "links/frmSDK.h"
#include "shell/ShellPictures.h"
#include "shell/frmMain.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace vt
{

namespace
{

// The band is as wide as the 400-pixel window.
const QSize kTitleSize(400, 90);

} // namespace

frmLogin* frmLogin::instance()
{
    if (!self_) {
        self_ = new frmLogin();
        FormLoaded(self_);
        self_->Form_Load();
    }
    return self_;
}

frmLogin::frmLogin()
    : QWidget(nullptr,
              Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("frmLogin"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFont(QFont(QStringLiteral("宋体"), 9));
    setFixedSize(400, 250);

    imgTitle_ = new QLabel(this);
    imgTitle_->setObjectName(QStringLiteral("imgTitle"));
    imgTitle_->setGeometry(QRect(QPoint(0, 0), kTitleSize));
    // Both title pictures are built here, and Form_Load chooses which one shows.
    imgTitle_->setPixmap(TitlePicture(kTitleSize, false));
    imgFreeTitle_ = new QLabel(this);
    imgFreeTitle_->setObjectName(QStringLiteral("imgFreeTitle"));
    imgFreeTitle_->resize(kTitleSize);
    imgFreeTitle_->setPixmap(TitlePicture(kTitleSize, true));
    imgFreeTitle_->hide();

    auto* nameLabel = new QLabel(QStringLiteral("用户名:"), this);
    nameLabel->setObjectName(QStringLiteral("Label1_0"));
    nameLabel->setGeometry(70, 112, 64, 22);
    cboName_ = new QComboBox(this);
    cboName_->setObjectName(QStringLiteral("cboName"));
    cboName_->setEditable(true);
    // NoInsert keeps a typed name out of the drop-down list.
    cboName_->setInsertPolicy(QComboBox::NoInsert);
    cboName_->setGeometry(140, 110, 190, 24);
    auto* pwdLabel = new QLabel(QStringLiteral("密  码:"), this);
    pwdLabel->setObjectName(QStringLiteral("Label1_1"));
    pwdLabel->setGeometry(70, 150, 64, 22);
    txtPassword_ = new QLineEdit(this);
    txtPassword_->setObjectName(QStringLiteral("txtPassword"));
    txtPassword_->setEchoMode(QLineEdit::Password);
    txtPassword_->setGeometry(140, 148, 190, 24);

    EtchedLine(this, QStringLiteral("Line1_0"), Qt::white, QRect(12, 195, 376, 1));
    EtchedLine(this, QStringLiteral("Line1_1"), QColor(160, 160, 160), QRect(12, 194, 376, 1));

    cmdOK_ = new QPushButton(QStringLiteral("确定"), this);
    cmdOK_->setObjectName(QStringLiteral("cmdOK"));
    // With auto-default off, Enter does not press a button by itself; the event filter decides
    // what Enter does.
    cmdOK_->setAutoDefault(false);
    cmdOK_->setGeometry(186, 208, 80, 28);
    cmdCancel_ = new QPushButton(QStringLiteral("取消"), this);
    cmdCancel_->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel_->setAutoDefault(false);
    cmdCancel_->setGeometry(280, 208, 80, 28);

    connect(cmdOK_, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    connect(cmdCancel_, &QPushButton::clicked, this, [this] { close(); });
    // An editable combo's key presses arrive at its line edit, so the filter is installed on both.
    cboName_->installEventFilter(this);
    if (cboName_->lineEdit())
        cboName_->lineEdit()->installEventFilter(this);
    txtPassword_->installEventFilter(this);
}

void frmLogin::Form_Load()
{
    // A base station that cannot be opened is reported, and the operator
    // list and the field sizes are loaded all the same. A backup machine
    // leaves the base to the main machine (a second host would take it away
    // from the meeting) and opens it when it becomes the main machine.
    frmSDK* host = frmSDK::instance();
    // A backup machine shows its notice and skips opening the base; any other machine reports a
    // failed open.
    if (IsBackupMachine()) {
        frmMain::ShowMsg(QString());
        ShowErr(QStringLiteral("frmLogin_Form_Load"),
                QStringLiteral("本机为备份机，基站由主控机连接；切换为主控机时本机再连接基站"), false, true);
    } else if (!host->OpenConnect()) {
        ShowErr(QStringLiteral("frmLogin_Form_Load"), QString(), true, true);
    }
    setWindowTitle(QStringLiteral("登录"));
    // The neutral picture is used when brand mode is neither 0 nor 2. For example, mode 1 places
    // it over the branded one at the same spot and raises it.
    const bool neutral = gBrandMode != 0 && gBrandMode != 2;
    if (neutral) {
        imgFreeTitle_->move(imgTitle_->pos());
        imgFreeTitle_->show();
        imgFreeTitle_->raise();
    } else {
        imgFreeTitle_->hide();
    }
    {
        // A system database that cannot be used is said once here; the
        // login itself says why again.
        SysDbStartUpReads startUp;
        IniFieldSysMaxLen();
        FillUserList();
    }
    // Centred on the primary screen.
    const QRect screen = CurrentMonitors().primary;
    move(screen.center() - rect().center());
}

void frmLogin::FillUserList()
{
    // Only operators whose yf_forbid is 0 are listed, in name order.
    gsSQLSys = QStringLiteral("Select * From T_YF Where yf_forbid=0 Order by yf_name");
    if (!OpenAdoRstSys(gsSQLSys))
        return;
    cboName_->clear();
    for (int i = 0; i < gAdoRstSys.count(); ++i)
        cboName_->addItem(gAdoRstSys.text(i, QStringLiteral("yf_name")));
    if (cboName_->count() > 0)
        cboName_->setCurrentIndex(0);
    else
        cboName_->setEditText(QString());
    CloseAdoRstSys();
}

bool frmLogin::CheckPassword(const QString& name, const QString& password)
{
    const QString location = QStringLiteral("frmLogin_CheckPassword");
    try {
        QString typed = cboName_->currentText();
        // Trailing spaces are trimmed only for this emptiness test, so a name of nothing but
        // spaces is refused with no message. The queries below use name as passed.
        while (typed.endsWith(QLatin1Char(' ')))
            typed.chop(1);
        if (typed.isEmpty())
            return false;
        // The master login is checked first and needs no database row; it gets level 3.
        if (IsMasterLogin(name, password)) {
            gOperatorLevel = 3;
            gOperatorName = GetOperatorLevelName(3);
            return true;
        }
        gsSQLSys = QStringLiteral("Select * From T_YF Where yf_name=?");
        // The name is bound as a parameter. A query that cannot be opened refuses the login.
        if (!OpenAdoRstSys(gsSQLSys, {name}))
            return false;
        bool ok = false;
        if (gAdoRstSys.isEmpty()) {
            MsgBox(QStringLiteral("该用户名不存在或已被删除！"), vbInformation, QStringLiteral("登录"));
        } else if (gAdoRstSys.value(0, QStringLiteral("yf_forbid")).isNull()) {
            // A state that cannot be read never lets anyone in.
            CloseAdoRstSys();
            ShowErr(location, QStringLiteral("操作员“") + name + QStringLiteral("”的状态无效"), true, true);
            return false;
        } else if (gAdoRstSys.number(0, QStringLiteral("yf_forbid")) == 1) {
            // Checked before the password, whatever was typed.
            MsgBox(QStringLiteral("对不起，此用户已被停止使用"), vbInformation, QStringLiteral("提示"));
        } else if (VerifyPassword(password, gAdoRstSys.text(0, QStringLiteral("yf_pwd")))) {
            gOperatorName = name;
            // The operator's level comes from yf_level.
            gOperatorLevel = static_cast<int16_t>(gAdoRstSys.number(0, QStringLiteral("yf_level")));
            ok = true;
        } else {
            MsgBox(QStringLiteral("用户名或密码不正确，请重试！"), vbInformation, QStringLiteral("登录"));
        }
        CloseAdoRstSys();
        return ok;
    } catch (const std::exception& ex) {
        // Any exception closes the recordset, is reported under the location, and refuses the
        // login.
        CloseAdoRstSys();
        ShowErr(location, QString::fromLocal8Bit(ex.what()), true, true);
    } catch (...) {
        CloseAdoRstSys();
        ShowErr(location, QString(), true, true);
    }
    return false;
}

void frmLogin::cmdOK_Click()
{
    if (CheckPassword(cboName_->currentText(), txtPassword_->text())) {
        EnterMain();
        return;
    }
    // After a refusal the password is cleared and the focus goes back to the name.
    txtPassword_->clear();
    cboName_->setFocus();
}

void frmLogin::EnterMain()
{
    // Set before close() so closeEvent does not take this close for a cancel and run ExitSystem.
    gbLoginDone = true;
    close();
    frmMain::instance()->LoadAndShow();
}

void frmLogin::closeEvent(QCloseEvent* e)
{
    // The close is always accepted; only whether the program ends depends on the flags.
    e->accept();
    if (gbLoginDone || exiting_)
        return;
    // exiting_ is set first, so a second close arriving during ExitSystem returns at once.
    exiting_ = true;
    ExitSystem();
}

bool frmLogin::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        // Esc in a field presses 取消, the same as Esc anywhere else.
        if (key == Qt::Key_Escape) {
            cmdCancel_->click();
            return true;
        }
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Enter in the password field submits. Enter in the name field moves to the password,
            // and other keys pass on.
            if (watched == txtPassword_) {
                cmdOK_Click();
                return true;
            }
            if (watched == cboName_ || watched == cboName_->lineEdit()) {
                txtPassword_->setFocus(Qt::TabFocusReason);
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, e);
}

void frmLogin::keyPressEvent(QKeyEvent* e)
{
    // Esc is the cancel key wherever the focus is.
    if (e->key() == Qt::Key_Escape) {
        // This catches Esc when the focus is outside the filtered fields, such as on a button.
        cmdCancel_->click();
        return;
    }
    QWidget::keyPressEvent(e);
}

} // namespace vt
