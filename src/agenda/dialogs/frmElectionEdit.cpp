/*
 * Builds the election parameter dialog: a candidate grid (names in column 1), the candidate count
 * and the number to elect, plus mode, parameter, display-order and the shared frames. ShowInfo
 * reads gtFVYA, taking the counts and options from ya_par through gtFlowPar.ElectPar and the names
 * and two flags from a five-field ya_flash. BuildItem writes a seven-field ya_par whose first
 * field is empty and a five-field ya_flash. It sets ya_style to isListElection and the layout
 * style to twice the number to elect. When gSysPar.keyboardtype is 1, the name header allows 8
 * characters instead of 7, and "允许另选他人" can be changed.
 */
#include "agenda/dialogs/frmElectionEdit.h"

#include "agenda/dialogs/CellEditGrid.h"
#include "agenda/dialogs/FlowParDialogs.h"
#include "core/SysPar.h"
#include "core/mdlString.h"
#include "core/widgets/OneWindow.h"
#include "core/widgets/mdlGeneralCtl.h"
#include "core/widgets/utlNumText.h"
#include "data/mdlVote.h"
#include "data/widgets/FlowEditCombos.h"
#include "shell/DialogParts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace vt {

namespace {
// The bounds of the candidate count box; a fresh dialog starts at the minimum.
constexpr int kMaxCandidates = 200;
constexpr int kMinCandidates = 2;
} // namespace

frmElectionEdit* frmElectionEdit::instance()
{
    return OneWindow(self_, [] { return new frmElectionEdit(); });
}

void frmElectionEdit::Open(int16_t mode)
{
    openFresh(self_, mode, [] { return new frmElectionEdit; });
}

frmElectionEdit::frmElectionEdit() : FlowParDialog(QStringLiteral("frmElectionEdit"), 4)
{
    setWindowTitle(QStringLiteral("投票选举"));
    QVBoxLayout *left, *right;
    splitColumns(left, right);
    QGridLayout* setLay = gridFrame(left, QStringLiteral("选举设置"), QStringLiteral("fraSet"),
                                    QStringLiteral("候选人数："), 3, QStringLiteral("候选人名单[第1列]"));
    setLay->addWidget(new QLabel(QStringLiteral("选举人数：")), 0, 2);
    untEleCount = numBox(this, QStringLiteral("untEleCount"));
    setLay->addWidget(untEleCount, 0, 3);

    QGroupBox* fraMode = frame(QStringLiteral("选举模式"), QStringLiteral("fraMode"));
    chkLessSel = new QCheckBox(QStringLiteral("允许不选、缺选"), fraMode);
    chkLessSel->setObjectName(QStringLiteral("chkLessSel"));
    (new QVBoxLayout(fraMode))->addWidget(chkLessSel);
    right->addWidget(fraMode);

    QGroupBox* fraPar = frame(QStringLiteral("选举参数"), QStringLiteral("fraPar"));
    auto* parLay = new QVBoxLayout(fraPar);
    chkOtherName = new QCheckBox(QStringLiteral("允许另选他人"), fraPar);
    chkOtherName->setObjectName(QStringLiteral("chkOtherName"));
    chkAddItemNo = new QCheckBox(QStringLiteral("在姓名前加编号(会占总的显示长度)"), fraPar);
    chkAddItemNo->setObjectName(QStringLiteral("chkAddItemNo"));
    parLay->addWidget(chkOtherName);
    parLay->addWidget(chkAddItemNo);
    right->addWidget(fraPar);

    QGroupBox* fraSort = frame(QStringLiteral("显示次序"), QStringLiteral("fraSort"));
    auto* sortLay = new QVBoxLayout(fraSort);
    optSort = addOptions(fraSort, QStringLiteral("optSort"),
                         {QStringLiteral("按编号从小到大"), QStringLiteral("按得票数从高到低")}, {}, false);
    sortLay->addWidget(optSort.at(0));
    sortLay->addWidget(optSort.at(1));
    // Ordering by votes, from most to fewest, is the default.
    optSort.at(1)->setChecked(true);
    right->addWidget(fraSort);

    right->addWidget(availKeyFrame());
    right->addWidget(ruleFrame());
    right->addWidget(voteBaseFrame(false));
    right->addWidget(timeFrame());
    right->addWidget(noKeyFrame());
    right->addStretch();
    right->addLayout(buttonRow({QStringLiteral("取消"), QStringLiteral("确定")}, {1, 0}));
    left->addWidget(PBar);

    // Only the name column can be edited.
    mshEdit->editColumn = [](int c) { return c == 1; };
    connect(untCntEdit, &utlNumText::Change, this, [this] { untCntEdit_Change(); });

    RunTrapped(where("Load"), [this] {
        untEleCount->setMin(1);
        untEleCount->setValue(1);
        IniMshEdit();
        // Keyboard type 1 allows 20 name bytes and lets "允许另选他人" be changed. Other keyboards allow
        // two bytes per line position, so a giKeyLineWidth of 7 gives 14.
        const bool q73 = gSysPar.keyboardtype == 1;
        nameBytes_ = q73 ? 20 : 2 * giKeyLineWidth;
        otherNameChangeable_ = q73;
        untCntEdit->setMax(kMaxCandidates);
        untCntEdit->setMin(kMinCandidates);
        untCntEdit->setValue(kMinCandidates);
    });
    placeForm(9000, 8000);
}

void frmElectionEdit::IniMshEdit()
{
    QTableWidget* g = mshEdit->grid();
    // clear() also removes the header items, so the labels are set again afterwards.
    g->clear();
    g->setRowCount(0);
    g->setColumnCount(3);
    g->setHorizontalHeaderLabels({QStringLiteral("序号"),
                                  QStringLiteral("姓名(最多%1个汉字)").arg(gSysPar.keyboardtype == 1 ? 8 : 7),
                                  QStringLiteral("屏蔽")});
    // Column 0 gets half of a third of the grid's width, but never less than 40 pixels.
    const int t = g->width() / 3;
    g->setColumnWidth(0, std::max(40, t / 2));
    g->horizontalHeader()->setStretchLastSection(false);
    g->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    g->setColumnHidden(2, true);
    mshEdit->hideEditor();
}

// The count comes from the grid rows, not from the count box.
int frmElectionEdit::candidates() const { return mshEdit->rows(); }

void frmElectionEdit::untCntEdit_Change()
{
    const int count = static_cast<int>(untCntEdit->Value());
    // The number to elect is capped at the candidate count, and at least 1. Going from 7
    // candidates with 7 to elect down to 5 candidates gives 5 to elect.
    untEleCount->setMax(std::max(1, count));
    // The number to elect follows the candidates down, never above them.
    if (untEleCount->Value() > count && count >= 1)
        untEleCount->setValue(count);
    ChangmshEdit(count);
}

// A new election only needs its no-key choices; the other controls keep their constructor
// defaults.
void frmElectionEdit::ShowDefaults() { RefreshCboNoKey(isElection, 0, cboNoKey); }

void frmElectionEdit::ShowInfo()
{
    showRuleAndTime();
    if (GetDBFlowPar(isElection, gtFVYA.ya_par)) {
        const ElectParType& e = gtFlowPar.ElectPar;
        SetOptionIndex(optSort, e.iSortMode);
        untCntEdit->setValue(e.iCandidates);
        untEleCount->setValue(e.iToElect);
        SetOptionIndex(optVoteBase, e.iVoteBase);
        chkOtherName->setChecked(e.iOtherName != 0);
    }
    QStringList f;
    // Only a split into five fields is read. Field 1 holds the names and fields 3 and 4 the two
    // flags. Any other string leaves the names and flags as they are.
    if (SplitEsc(f, gtFVYA.ya_flash, QLatin1Char('|')) == 4) {
        QStringList names;
        if (SplitEsc(names, f.at(1), QLatin1Char('/')) >= 0) {
            mshEdit->fillColumn(1, names);
            chkLessSel->setChecked(f.at(3) == QLatin1String("1"));
            chkAddItemNo->setChecked(f.at(4) == QLatin1String("1"));
        }
    }
    // Elections have no key sets, so the no-key list is refreshed with type 0.
    RefreshCboNoKey(isElection, 0, cboNoKey);
    SetComboIndex(cboNoKey, gtFVYA.ya_nokey);
}

void frmElectionEdit::BuildItem(YaType& item)
{
    const int n = candidates();
    // The number to elect is capped at the number of grid rows and never below 1, so 3 to elect
    // with 2 rows gives 2.
    const int toElect = std::min<int>(static_cast<int>(untEleCount->Value()), std::max(1, n));
    // The first field is empty. The candidate count and the number to elect follow the sort index.
    const QStringList par{QString(),
                          QString::number(GetOptionIndex(optSort)),
                          QString::number(n),
                          QString::number(toElect),
                          Flag(chkLessSel),
                          Flag(chkOtherName),
                          QString::number(GetOptionIndex(optVoteBase))};
    QStringList names, flags;
    for (int r = 0; r < n; ++r) {
        // Names pass through NzSpace, and each row's hidden "屏蔽" flag is written as "1".
        names.append(NzSpace(mshEdit->text(r, 1)));
        flags.append(QStringLiteral("1"));
    }
    const QStringList flash{QString::number(toElect), JoinEsc(names, QLatin1Char('/')),
                            JoinEsc(flags, QLatin1Char('/')), Flag(chkLessSel), Flag(chkAddItemNo)};
    item.ya_par = JoinEsc(par, QLatin1Char('|'));
    item.ya_flash = JoinEsc(flash, QLatin1Char('|'));
    item.ya_style = isListElection;
    item.ya_type2 = 0;
    storeRuleAndTime(item);
    // Twice the number to elect, so electing 3 gives "6".
    item.ya_layoutstyle = QString::number(2 * toElect);
}

void frmElectionEdit::SetEditEnabled(bool b)
{
    cmdEdit.at(1)->setEnabled(b);
    cmdEdit.at(2)->setEnabled(b);
    for (QWidget* w : std::initializer_list<QWidget*>{chkLessSel, chkAddItemNo, DTPicker, cboNoKey, chkTime,
                                                      untEleCount, untCntEdit})
        w->setEnabled(b);
    for (const auto* arr : {&optVoteRule, &optVoteAvailKey, &optVoteBase, &optSort})
        for (QAbstractButton* o : *arr)
            o->setEnabled(b);
    // The option is changeable only in an editing mode and only on keyboard type 1.
    chkOtherName->setEnabled(b && otherNameChangeable_);
    // Rule option 1 stays disabled in every mode, and a read-only operator gets no command
    // buttons.
    optVoteRule.at(1)->setEnabled(false);
    if (operatorReadOnly())
        for (QPushButton* c : cmdEdit)
            c->setEnabled(false);
}

} // namespace vt
