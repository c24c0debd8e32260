/*
 * Builds the vote-parameter dialog and moves one vote item between its controls and the item's
 * fields. The constructor lays out the frames and fills the key-set list. ShowInfo fills the
 * controls from gtFVYA: rule and time first, then the fields GetDBFlowPar parses out of ya_par
 * into gtFlowPar.VotePar, then the key set and the no-key choice. BuildItem writes the controls
 * back into an item as a '|' list whose order ShowInfo reads back. SetEditEnabled switches the
 * editing controls on or off together, then turns a fixed set of options off again whatever the
 * flag is.
 */
#include "agenda/dialogs/frmVoteEdit.h"

#include "agenda/dialogs/FlowParDialogs.h"
#include "core/SysPar.h"
#include "core/mdlString.h"
#include "core/widgets/OneWindow.h"
#include "core/widgets/mdlGeneralCtl.h"
#include "core/widgets/utlNumText.h"
#include "data/mdlDbPrivate.h"
#include "data/widgets/FlowEditCombos.h"
#include "shell/DialogParts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimeEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace vt {

frmVoteEdit* frmVoteEdit::instance()
{
    return OneWindow(self_, [] { return new frmVoteEdit(); });
}

void frmVoteEdit::Open(int16_t mode)
{
    openFresh(self_, mode, [] { return new frmVoteEdit; });
}

frmVoteEdit::frmVoteEdit() : FlowParDialog(QStringLiteral("frmVoteEdit"), 2)
{
    setWindowTitle(QStringLiteral("表决参数"));
    auto* main = new QVBoxLayout(this);

    // The key sets and their explanation side by side, the one-line frames
    // in pairs: the dialog keeps to its designed height.
    QGroupBox* fraMode = frame(QStringLiteral("表决模式"), QStringLiteral("fraKeyMode"));
    auto* modeLay = new QGridLayout(fraMode);
    optVoteKeyMode = addOptions(fraMode, QStringLiteral("optVoteKeyMode"),
                                {QStringLiteral("直接式"), QStringLiteral("菜单式")}, {}, false);
    // The first key mode starts checked, so GetOptionIndex has a mode to read even if ShowInfo
    // never sets one.
    optVoteKeyMode.at(0)->setChecked(true);
    modeLay->addWidget(optVoteKeyMode.at(0), 0, 0);
    modeLay->addWidget(optVoteKeyMode.at(1), 0, 1);
    newKeySetList(fraMode, 0);
    // The key-set list and the explanation share a row, so the list is at least 48 pixels high and
    // grows to the label's minimum height. For example, a 30-pixel label gives 48 and a 60-pixel
    // label gives 60.
    lvRecord->setFixedSize(110, std::max(48, labExplain->minimumHeight()));
    modeLay->addWidget(lvRecord, 1, 0);
    modeLay->addWidget(labExplain, 1, 1);
    modeLay->setColumnStretch(1, 1);
    main->addWidget(fraMode);

    // Paired so that no row is wider than the designed width: the widest
    // frame, the percentage base, goes with the narrowest, the no-press list.
    auto* pair0 = new QHBoxLayout;
    pair0->addWidget(passFrame());
    pair0->addWidget(availKeyFrame(), 1);
    main->addLayout(pair0);
    main->addWidget(rateFrame());
    auto* pair = new QHBoxLayout;
    pair->addWidget(voteBaseFrame(true));
    pair->addWidget(noKeyFrame(), 1);
    main->addLayout(pair);
    // The base options are locked in the form's design; the mode frees two of them.
    for (QAbstractButton* b : optVoteBase)
        b->setEnabled(false);
    auto* pair2 = new QHBoxLayout;
    pair2->addWidget(timeFrame());
    pair2->addWidget(ruleFrame(), 1);
    main->addLayout(pair2);

    QGroupBox* fraTitle = frame(QStringLiteral("键盘显示标题(最多7个汉字)"), QStringLiteral("fraKeyTitle"));
    auto* titleLay = new QHBoxLayout(fraTitle);
    chkKeyTitle = new QCheckBox(QStringLiteral("显示标题"), fraTitle);
    chkKeyTitle->setObjectName(QStringLiteral("chkKeyTitle"));
    txtKeyTitle = new QLineEdit(fraTitle);
    txtKeyTitle->setObjectName(QStringLiteral("txtKeyTitle"));
    titleLay->addWidget(chkKeyTitle);
    titleLay->addWidget(txtKeyTitle);
    main->addWidget(fraTitle);

    main->addLayout(buttonRow({QStringLiteral("取消"), QStringLiteral("确定")}, {1, 0}));
    main->addWidget(PBar);

    // The form's load.
    RunTrapped(where("Load"), [this] {
        // The two key-set captions are paired with the values 0 and 1 in the same order.
        FillKeySetList({QStringLiteral("二键表决"), QStringLiteral("三键表决")}, {0, 1});
        // The title is meant for model 4; the mode set next decides after all.
        chkKeyTitle->setEnabled(gSysPar.keyboardtype == 4);
        txtKeyTitle->setEnabled(chkKeyTitle->isEnabled());
    });
    placeForm(5025, 8175);
}

void frmVoteEdit::ShowDefaults() { SelectKeySet(QString(), 1); }

void frmVoteEdit::ShowInfo()
{
    showRuleAndTime();
    // The fields are filled only when the stored ya_par parses. Otherwise these controls keep
    // their earlier values, while the rule and time shown above are already refreshed.
    if (GetDBFlowPar(isVote, gtFVYA.ya_par)) {
        const VoteParType& v = gtFlowPar.VotePar;
        SetOptionIndex(optVoteKeyMode, v.iKeyMode);
        showPassFields(v.iShowPass, v.iCountPassMode, v.iRateType, v.sngPassRate, v.lPassCount, v.iVoteBase);
        chkKeyTitle->setChecked(v.iShowTitle != 0);
        txtKeyTitle->setText(v.sKeyTitle);
    }
    // BuildItem stores the key-set number as text in ya_flash, so the selection is read back from
    // there.
    SelectKeySet(gtFVYA.ya_flash, 1);
    // The no-key combo is refilled for the item's ya_type2 before its index is set, so the stored
    // ya_nokey indexes the list that belongs to this item.
    RefreshCboNoKey(isVote, gtFVYA.ya_type2, cboNoKey);
    SetComboIndex(cboNoKey, gtFVYA.ya_nokey);
}

void frmVoteEdit::BuildItem(YaType& item)
{
    // The field order is the key-mode index, the pass fields, "1" or "0" for the title check, then
    // the title text. ShowInfo's parse expects exactly this order. For example, mode 0 with the
    // title "会议" shown ends "…|1|会议".
    const QStringList f = QStringList{QString::number(GetOptionIndex(optVoteKeyMode))} + passFields() +
                          QStringList{chkKeyTitle->isChecked() ? QStringLiteral("1") : QStringLiteral("0"),
                                      txtKeyTitle->text()};
    // The key set goes into two places: the number in ya_type2 and the same number as text in
    // ya_flash.
    const int16_t keySet = selectedKeySet();
    item.ya_par = JoinEsc(f, QLatin1Char('|'));
    item.ya_style = isVote;
    item.ya_type2 = keySet;
    item.ya_flash = QString::number(keySet);
    storeRuleAndTime(item);
}

void frmVoteEdit::SetEditEnabled(bool b)
{
    cmdEdit.at(1)->setEnabled(b);
    cboCountVotPassMode->setEnabled(b);
    untVotPassRate->setEnabled(b);
    lvRecord->setEnabled(b);
    for (const auto* arr :
         {&optVoteKeyMode, &optVoteShowPassMode, &optVoteBase, &optVoteRule, &optVoteAvailKey, &optRateType})
        for (QAbstractButton* o : *arr)
            o->setEnabled(b);
    // These run after the loop, so the second key mode and the second rule option stay off even
    // when editing is enabled.
    optVoteKeyMode.at(1)->setEnabled(false);
    optVoteRule.at(1)->setEnabled(false);
    for (QWidget* w : std::initializer_list<QWidget*>{untVotPassMan, DTPicker, cboNoKey, chkTime, txtKeyTitle,
                                                      chkKeyTitle})
        w->setEnabled(b);
    // A read-only operator loses both buttons even while the rest of the dialog is editable.
    if (operatorReadOnly()) {
        cmdEdit.at(0)->setEnabled(false);
        cmdEdit.at(1)->setEnabled(false);
    }
    // The third percentage-base option and the third show-pass option are always left disabled
    // here.
    optVoteBase.at(2)->setEnabled(false);
    optVoteShowPassMode.at(2)->setEnabled(false);
}

} // namespace vt
