#include "live/frmManualSign.h"

#include "core/MsgBox.h"
#include "core/Twips.h"
#include "core/widgets/mdlForm.h"
#include "core/widgets/OpenBox.h"
#include "core/widgets/utlNumText.h"
#include "data/mdlDbPrivate.h"
#include "data/mdlFlowPar.h"
#include "data/mdlKeyTable.h"
#include "data/mdlScanList.h"
#include "data/mdlVote.h"
#include "links/ScreenReceivers.h"
#include "shell/BackupLinks.h"
#include "live/frmControl.h"
#include "live/frmFlowScan.h"
#include "core/mdlSys.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

namespace vt
{

void frmManualSign::ShowFrom(const QPoint& at)
{
    frmManualSign dlg;
    dlg.move(at);
    current_ = &dlg;
    if (frmControl::runModal)
        frmControl::runModal(&dlg);
    else
        ExecBox(&dlg);
    current_ = nullptr;
}

frmManualSign::frmManualSign() : QDialog(nullptr, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("frmManualSign"));
    setWindowTitle(QStringLiteral("手动补签"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setFixedSize(InsideOfDesign(6030, 2490));
    auto* lab = new QLabel(QStringLiteral("座位编号:"), this);
    lab->setGeometry(TwipsToPx(300), TwipsToPx(330), TwipsToPx(1100), TwipsToPx(300));
    untSeatNo_ = new utlNumText(this);
    untSeatNo_->setObjectName(QStringLiteral("untSeatNo"));
    untSeatNo_->setFontValue(QFont(QStringLiteral("宋体"), 9));
    untSeatNo_->setGeometry(TwipsToPx(1440), TwipsToPx(285), TwipsToPx(1500), TwipsToPx(330));
    auto* slab = new QLabel(QStringLiteral("签到情况:"), this);
    slab->setGeometry(TwipsToPx(300), TwipsToPx(900), TwipsToPx(1100), TwipsToPx(300));
    cboItem_ = new QComboBox(this);
    cboItem_->setObjectName(QStringLiteral("cboItem"));
    cboItem_->setGeometry(TwipsToPx(1440), TwipsToPx(855), TwipsToPx(1500), TwipsToPx(330));
    cmdOK_ = new QPushButton(QStringLiteral("确定"), this);
    cmdOK_->setObjectName(QStringLiteral("cmdOK"));
    cmdOK_->setGeometry(TwipsToPx(3600), TwipsToPx(285), TwipsToPx(1400), TwipsToPx(450));
    cmdCancel_ = new QPushButton(QStringLiteral("返回"), this);
    cmdCancel_->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel_->setGeometry(TwipsToPx(3600), TwipsToPx(855), TwipsToPx(1400), TwipsToPx(450));
    connect(cmdOK_, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    connect(cmdCancel_, &QPushButton::clicked, this, [this] { reject(); });

    cboItem_->clear();
    cboItem_->addItems({QStringLiteral("销报"), QStringLiteral("补签")});
    cboItem_->setCurrentIndex(1);
    untSeatNo_->setMin(1);
    untSeatNo_->setMax(10000);
    changed_ = false;
}

frmManualSign::~frmManualSign()
{
    // A push of the sign-in times once per opening, after at least one action.
    if (changed_ && gbControlOpen && IsMainMachine() && gBackupLinks.SendBKVoteData)
        gBackupLinks.SendBKVoteData(0);
}

void frmManualSign::cmdOK_Click()
{
    const int16_t seat = int16_t(untSeatNo_->Value());
    const int16_t man = FindVoteMan(0, seat);
    if (man <= 0) {
        MsgBox(QStringLiteral("请输入有效座位编号"), vbInformation, QStringLiteral("提示"));
        untSeatNo_->setFocus();
        return;
    }
    const VoteManType m = gtVoteMan[size_t(man)];
    if (!m.iSignRight) {
        MsgBox(QStringLiteral("该代表无签到权"), vbInformation, QStringLiteral("提示"));
        untSeatNo_->setFocus();
        return;
    }
    // A result or sign-ins kept from a refused stop are stored or given up first, as before 全部销报.
    if (frmFlowScan::exists() && !frmFlowScan::instance()->SettleUnstoredResult(true))
        return;
    const QString action = cboItem_->currentText();
    const QString desc = QStringLiteral("座位编号为") + QString::number(seat) + QStringLiteral(",键盘编号为") + m.KeyTag;
    if (MsgBox(QStringLiteral("确认对") + desc + QStringLiteral(",进行") + action + QStringLiteral("?"),
               vbYesNo | vbQuestion, QStringLiteral("提示")) != vbYes)
        return;
    // A stop refused while the question stood keeps its count too: asked about
    // again, no sign-in changes while it stays.
    if (frmFlowScan::exists() && !frmFlowScan::instance()->SettleUnstoredResult(true))
        return;
    // Card reads handled while the question stood may have put another
    // delegate on the seat: the action is for the one there now, or none.
    const int16_t manNow = FindVoteMan(0, seat);
    if (manNow != man || gtVoteMan[size_t(manNow)].KeyTag != m.KeyTag ||
        !gtVoteMan[size_t(manNow)].iSignRight) {
        MsgBox(desc + QStringLiteral("的代表在确认期间有变动，") + action + QStringLiteral("未进行，请重新选择。"),
               vbExclamation, QStringLiteral("提示"));
        return;
    }
    const int32_t mode = frmControl::exists() ? frmControl::instance()->CurrentShow() : nsBackground;
    const bool sign = cboItem_->currentIndex() == 1;
    // A refused write (its box has said why) changed nothing: no redraw, no
    // success and no push of the sign-in times for it.
    if (!SaveSingInTime(seat, sign, 0)) {
        MsgBox(desc + QStringLiteral(",") + action + QStringLiteral("未完成，签到数据没有改变。"),
               vbExclamation, QStringLiteral("提示"));
        return;
    }
    frmFlowScan* f = frmFlowScan::exists() ? frmFlowScan::instance() : nullptr;
    if (f)
        f->SignInsChangedHere();
    if (mode == nsSign && f) {
        // The delegate's own keypad; without one only the sign-in time changes.
        const int16_t key = FindKeyIndex(m.KeyTag);
        if (key > 0 && !m.KeyTag.isEmpty())
            gtKey[size_t(key)].bytState = sign ? ksSigned : ksPressedUnsigned;
        f->DrawSign(seat, sign);
    } else if (mode == nsVote && f && !gbKeyScanning && gtFVYA.ya_state == 0) {
        GetScanManCount(1);
        f->PreviewFlow(gCurFlowIdx, false);
        f->DrawSeat(true);
        if (frmControl::exists())
            frmControl::instance()->DrawSign();
    } else {
        gbSignChanged = true;
        if (frmControl::exists())
            frmControl::instance()->DrawSign();
    }
    MsgBox(desc + QStringLiteral(",") + action + QStringLiteral("成功!"), vbOKOnly, AppTitle());
    changed_ = true;
}

} // namespace vt
