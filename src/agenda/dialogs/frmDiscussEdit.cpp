/*
 * Builds the evaluation parameter dialog in one column: built-in key sets named after the
 * evaluation name, a show-result choice with a rule-explanation label, the percentage base, and
 * the shared rule, time and no-key frames. ShowInfo fills the widgets from gtFVYA, reading ya_par
 * through gtFlowPar.EvalPar and taking ya_flash as the key set. BuildItem writes a three-field
 * ya_par and stores the key set as ya_flash and ya_type2. The result judgement can be shown only
 * when gShowPar.EvalShowResult is 1 and the selected key-set row is at most 1. SetShowPassEnabled
 * and ShowResultTip both test this same condition.
 */
#include "agenda/dialogs/frmDiscussEdit.h"

#include "agenda/dialogs/FlowParDialogs.h"
#include "core/mdlShowPar.h"
#include "core/mdlString.h"
#include "core/widgets/OneWindow.h"
#include "core/widgets/mdlGeneralCtl.h"
#include "data/mdlFlowEdit.h"
#include "data/widgets/FlowEditCombos.h"
#include "shell/DialogParts.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimeEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace vt {

frmDiscussEdit* frmDiscussEdit::instance()
{
    return OneWindow(self_, [] { return new frmDiscussEdit(); });
}

void frmDiscussEdit::Open(int16_t mode)
{
    openFresh(self_, mode, [] { return new frmDiscussEdit; });
}

frmDiscussEdit::frmDiscussEdit() : FlowParDialog(QStringLiteral("frmDiscussEdit"), 2)
{
    // The evaluation name appears in the title and in every built-in key-set caption.
    const QString name = GetItemKeyName(isEvaluation);
    setWindowTitle(name + QStringLiteral("参数"));
    auto* main = new QVBoxLayout(this);

    QGroupBox* fraMode = frame(QStringLiteral("评议模式"), QStringLiteral("fraKeyMode"));
    // The key sets and their explanation side by side: the dialog keeps to its designed height.
    auto* modeLay = new QHBoxLayout(fraMode);
    newKeySetList(fraMode, 1);
    lvRecord->setFixedSize(110, 72);
    modeLay->addWidget(lvRecord);
    modeLay->addWidget(labExplain, 1);
    main->addWidget(fraMode);

    QGroupBox* fraPass = frame(QStringLiteral("显示结果"), QStringLiteral("fraShowPass"));
    auto* passLay = new QVBoxLayout(fraPass);
    auto* passRow = new QHBoxLayout;
    // Index 0 is "不显示" and index 1 is "显示". GetOptionIndex stores this index in the second ya_par
    // field.
    optVoteShowPassMode = addOptions(fraPass, QStringLiteral("optVoteShowPassMode"),
                                     {QStringLiteral("不显示"), QStringLiteral("显示")}, {}, false);
    passRow->addWidget(optVoteShowPassMode.at(0));
    passRow->addWidget(optVoteShowPassMode.at(1));
    passLay->addLayout(passRow);
    lblResultTip = new QLabel(QStringLiteral("规则说明:"), fraPass);
    lblResultTip->setObjectName(QStringLiteral("lblResultTip"));
    lblResultTip->setFrameShape(QFrame::Box);
    lblResultTip->setMinimumHeight(120);
    lblResultTip->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    passLay->addWidget(lblResultTip);
    // "不显示" starts checked, and it is also the choice that SetShowPassEnabled forces.
    optVoteShowPassMode.at(0)->setChecked(true);
    main->addWidget(fraPass);

    QGroupBox* fraBase = voteBaseFrame(false);
    // The base name ("签到人数" or "应到人数") appears in the rule text, so each base option redraws the
    // tip when clicked.
    for (QAbstractButton* b : optVoteBase)
        connect(b, &QAbstractButton::clicked, this, [this] { optVoteBase_Click(); });
    main->addWidget(fraBase);

    auto* pair = new QHBoxLayout;
    pair->addWidget(availKeyFrame());
    pair->addWidget(ruleFrame());
    main->addLayout(pair);
    auto* pair2 = new QHBoxLayout;
    pair2->addWidget(timeFrame());
    pair2->addWidget(noKeyFrame());
    main->addLayout(pair2);
    main->addLayout(buttonRow({QStringLiteral("取消"), QStringLiteral("确定")}, {1, 0}));
    main->addWidget(PBar);

    // The lambda captures by reference because it reads the local name while building the key-set
    // captions.
    RunTrapped(where("Load"), [&] {
        QStringList texts;
        QList<int16_t> sets;
        // Key set n is captioned "内置<name>n" and has the value n-1. If giDiscussKeySets is 0, the
        // list stays empty and nothing is selected.
        for (int n = 1; n <= giDiscussKeySets; ++n) {
            texts.append(QStringLiteral("内置") + name + QString::number(n));
            sets.append(int16_t(n - 1));
        }
        FillKeySetList(texts, sets);
        if (lvRecord->topLevelItemCount() > 0)
            lvRecord->setCurrentItem(lvRecord->topLevelItem(0));
    });
    placeForm(5115, 8175);
}

// Goes through this class's SetDefVote override, so the rule tip is drawn for the default key set
// 0.
void frmDiscussEdit::ShowDefaults() { SetDefVote(0); }

void frmDiscussEdit::ShowInfo()
{
    showRuleAndTime();
    // If no parameters are found, the base and show-result options keep their current choices.
    if (GetDBFlowPar(isEvaluation, gtFVYA.ya_par)) {
        SetOptionIndex(optVoteBase, gtFlowPar.EvalPar.iVoteBase);
        SetOptionIndex(optVoteShowPassMode, gtFlowPar.EvalPar.iShowPass);
    }
    // ya_flash holds the key-set number that BuildItem writes.
    SelectKeySet(gtFVYA.ya_flash, 0);
    RefreshCboNoKey(isEvaluation, gtFVYA.ya_type2, cboNoKey);
    SetComboIndex(cboNoKey, gtFVYA.ya_nokey);
}

void frmDiscussEdit::lvRecord_ItemClick(int row)
{
    // Rows outside 1 to keySets_.size() are ignored and nothing changes.
    if (row < 1 || row > keySets_.size())
        return;
    FlowParDialog::lvRecord_ItemClick(row);
    // The show-result options follow the list's enabled state, so while the list is disabled (as
    // in browse mode) they stay disabled too.
    SetShowPassEnabled(lvRecord->isEnabled());
}

void frmDiscussEdit::SetDefVote(int16_t keySet)
{
    FlowParDialog::SetDefVote(keySet);
    ShowResultTip();
}

void frmDiscussEdit::optVoteBase_Click() { ShowResultTip(); }

void frmDiscussEdit::SetShowPassEnabled(bool b)
{
    // When results may not be shown (EvalShowResult other than 1, or key-set row 2 or later),
    // "不显示" is checked and both options are disabled whatever b says.
    if (gShowPar.EvalShowResult != 1 || selectedKeySetRow() > 1) {
        optVoteShowPassMode.at(0)->setChecked(true);
        b = false;
    }
    for (QAbstractButton* o : optVoteShowPassMode)
        o->setEnabled(b);
}

void frmDiscussEdit::ShowResultTip()
{
    const QString indent = QStringLiteral("    ");
    const QString crlf = QStringLiteral("\r\n");
    // The condition matches SetShowPassEnabled. With base 0, the tip says X is half of 签到人数, and
    // the 满意 and 基本满意 thresholds are compared against X.
    if (selectedKeySetRow() <= 1 && gShowPar.EvalShowResult == 1) {
        const QString base =
            GetOptionIndex(optVoteBase) == 0 ? QStringLiteral("签到人数") : QStringLiteral("应到人数");
        lblResultTip->setText(QStringLiteral("规则说明") + crlf + indent + QStringLiteral("X=") + base +
                              QStringLiteral("*50%") + crlf + indent + QStringLiteral("满意票>=X,为满意") +
                              crlf + indent + QStringLiteral("满意票+基本满意票>=X,为基本满意") + crlf +
                              indent + QStringLiteral("满意票+基本满意票<X,为不满意"));
    } else {
        lblResultTip->setText(QStringLiteral("规则说明") + crlf + indent + QStringLiteral("无"));
    }
}

void frmDiscussEdit::BuildItem(YaType& item)
{
    const int16_t keySet = selectedKeySet();
    // ya_par is "base|show|1", so base 1 with "不显示" gives "1|0|1".
    const QStringList f{QString::number(GetOptionIndex(optVoteBase)),
                        QString::number(GetOptionIndex(optVoteShowPassMode)), QStringLiteral("1")};
    item.ya_par = JoinEsc(f, QLatin1Char('|'));
    item.ya_flash = QString::number(keySet);
    item.ya_style = isEvaluation;
    item.ya_type2 = keySet;
    storeRuleAndTime(item);
}

// Only button 1 follows the mode here, and rule option 1 is disabled in every mode.
void frmDiscussEdit::SetEditEnabled(bool b)
{
    cmdEdit.at(1)->setEnabled(b);
    lvRecord->setEnabled(b);
    for (QAbstractButton* o : optVoteRule)
        o->setEnabled(b);
    optVoteRule.at(1)->setEnabled(false);
    for (QAbstractButton* o : optVoteAvailKey)
        o->setEnabled(b);
    DTPicker->setEnabled(b);
    cboNoKey->setEnabled(b);
    chkTime->setEnabled(b);
    if (operatorReadOnly()) {
        cmdEdit.at(0)->setEnabled(false);
        cmdEdit.at(1)->setEnabled(false);
    }
    // Runs last so that the result condition can override b for the show-result options.
    SetShowPassEnabled(b);
}

} // namespace vt
