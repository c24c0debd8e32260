/*
 * A dialog kept as a single instance that picks the fields one statistics table shows, from a
 * checklist with an all box, OK and Cancel. ShowForm fills it for one of three kinds from that
 * kind's comma list in gSysPar, then shows it through ExecBox. OK stores the checks as a "1"/"0"
 * list under the key "stattable" in the settings file, then in gSysPar. After that it refreshes
 * the sign-in report if that window exists. Only kind 0 lists any fields; the other kinds show an
 * empty list.
 */
#include "reports/frmTJFieldSet.h"

#include "core/GeneralHelpers.h"
#include "core/SysPar.h"
#include "core/Twips.h"
#include "core/mdlGeneralSub.h"
#include "core/mdlIniFile.h"
#include "core/mdlString.h"
#include "core/widgets/mdlForm.h"
#include "core/widgets/OpenBox.h"
#include "reports/frmTJSign.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>

namespace vt
{

namespace
{
struct KindInfo {
    const char* caption;
    const char* key;
    // A pointer to the SysParType string that holds the kind's flags, so one path can read and
    // write all three kinds.
    QString SysParType::*flags;
};
const KindInfo kKinds[3] = {{"签到结果", "sign", &SysParType::StatSign},
                            {"表决结果", "vote", &SysParType::StatVote},
                            {"记名投票", "votekey", &SysParType::StatVoteKey}};

const KindInfo* KindOf(int type)
{
    // Any type outside 0 to 2 gives null. prepare then loads no flags, and SetIniPar reports an
    // error.
    return type >= 0 && type < 3 ? &kKinds[type] : nullptr;
}
} // namespace

QStringList frmTJFieldSet::FieldNames()
{
    return {QStringLiteral("序号"), QStringLiteral("代表编号"), QStringLiteral("姓名"), QStringLiteral("姓别"),
            QStringLiteral("代表团"), QStringLiteral("民族"), QStringLiteral("语言"), QStringLiteral("座位编号"),
            QStringLiteral("IC卡号"), QStringLiteral("单位"), QStringLiteral("地址"), QStringLiteral("职务"),
            QStringLiteral("电话"), QStringLiteral("邮编"), QStringLiteral("Email"), QStringLiteral("传真"),
            QStringLiteral("简介")};
}

frmTJFieldSet* frmTJFieldSet::instance()
{
    // When self_ is null a new dialog is built and registered with FormLoaded; otherwise the same
    // dialog is reused.
    if (self_.isNull()) {
        self_ = new frmTJFieldSet;
        FormLoaded(self_);
    }
    return self_;
}

frmTJFieldSet::frmTJFieldSet()
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                           Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("frmTJFieldSet"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("自定义表格"));
    setFixedSize(InsideOfDesign(4590, 5715));
    // The list ends, and the buttons stand, higher than designed: the frame
    // takes its part of the size.
    lstField_ = new QListWidget(this);
    lstField_->setObjectName(QStringLiteral("lstField"));
    lstField_->setGeometry(TwipsToPx(165), TwipsToPx(150), TwipsToPx(2595), TwipsToPx(4800));
    chkSelField_ = new QCheckBox(QStringLiteral("全选"), this);
    chkSelField_->setObjectName(QStringLiteral("chkSelField"));
    chkSelField_->setGeometry(TwipsToPx(3315), TwipsToPx(3000), TwipsToPx(720), TwipsToPx(405));
    cmdOK_ = new QPushButton(QStringLiteral("确定"), this);
    cmdOK_->setObjectName(QStringLiteral("cmdOK"));
    cmdOK_->setGeometry(TwipsToPx(3090), TwipsToPx(3660), TwipsToPx(1215), TwipsToPx(405));
    cmdCancel_ = new QPushButton(QStringLiteral("取消"), this);
    cmdCancel_->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel_->setGeometry(TwipsToPx(3075), TwipsToPx(4275), TwipsToPx(1215), TwipsToPx(405));
    connect(chkSelField_, &QCheckBox::clicked, this, [this] { chkSelField_Click(); });
    connect(cmdOK_, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    connect(cmdCancel_, &QPushButton::clicked, this, &QDialog::close);
}

void frmTJFieldSet::ShowForm(int iType, QWidget* caller)
{
    frmTJFieldSet* f = instance();
    // prepare must run before ResizeFrm and ExecBox, so the dialog is shown with the list already
    // filled.
    f->prepare(iType);
    ResizeFrm(f, 1);
    ExecBox(f, caller);
}

void frmTJFieldSet::prepare(int iType)
{
    type_ = iType;
    const KindInfo* k = KindOf(iType);
    QStringList flags;
    if (k)
        SplitEsc(flags, gSysPar.*(k->flags), QLatin1Char(','), true);
    InitFieldList();
    for (int i = 0; i < flags.size() && i < lstField_->count(); ++i)
        lstField_->item(i)->setCheckState(LeadingNumber(flags[i]) != 0 ? Qt::Checked : Qt::Unchecked);
    // The all box starts unchecked whatever the rows hold. setChecked does not emit clicked, so
    // the rows keep their checks.
    chkSelField_->setChecked(false);
    setWindowTitle(QStringLiteral("自定义表格 ") + (k ? QString::fromUtf8(k->caption) : QString()));
}

void frmTJFieldSet::InitFieldList()
{
    lstField_->clear();
    if (type_ != 0)
        return;
    // The order of FieldNames fixes each field's position in the stored flag list.
    for (const QString& name : FieldNames()) {
        auto* it = new QListWidgetItem(name, lstField_);
        it->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        it->setCheckState(Qt::Unchecked);
    }
}

void frmTJFieldSet::chkSelField_Click()
{
    const Qt::CheckState s = chkSelField_->isChecked() ? Qt::Checked : Qt::Unchecked;
    for (int i = 0; i < lstField_->count(); ++i)
        lstField_->item(i)->setCheckState(s);
}

bool frmTJFieldSet::SetIniPar()
{
    const KindInfo* k = KindOf(type_);
    if (!k) {
        SetLastError(5, QStringLiteral("无效的过程调用或参数"));
        ShowErr(QStringLiteral("frmTJFieldSet_SetIniPar"), QString());
        return false;
    }
    QStringList flags;
    for (int i = 0; i < lstField_->count(); ++i)
        flags << (lstField_->item(i)->checkState() == Qt::Checked ? QStringLiteral("1") : QStringLiteral("0"));
    const QString text = flags.join(QLatin1Char(','));
    if (!SetIniKey(QStringLiteral("stattable"), QString::fromLatin1(k->key), text, gSysPath.VoteIni)) {
        // The settings file already said why in its own box; the log keeps where it happened.
        SetLastError(75, QStringLiteral("路径/文件访问错误"));
        ShowErr(QStringLiteral("frmTJFieldSet_SetIniPar"), QString(), false, true);
        return false;
    }
    // gSysPar changes only after the file write succeeds, so memory and file do not disagree.
    gSysPar.*(k->flags) = text;
    return true;
}

void frmTJFieldSet::cmdOK_Click()
{
    if (!SetIniPar())
        return;
    // type_ is read before close, because close on a WA_DeleteOnClose dialog schedules its
    // deletion.
    const int type = type_;
    close();
    if (type == 0 && frmTJSign::exists())
        frmTJSign::instance()->RefreshTJ();
}

void frmTJFieldSet::keyPressEvent(QKeyEvent* e)
{
    // Esc stores the choice as "确定" does.
    if (e->key() == Qt::Key_Escape) {
        // When saving fails, cmdOK_Click returns before close, so the dialog stays open.
        cmdOK_Click();
        return;
    }
    QDialog::keyPressEvent(e);
}

} // namespace vt
