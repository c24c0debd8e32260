/*
 * Builds the batch-vote parameter dialog on the FlowParDialog base: a grid of sub-item names and
 * keypad texts, a two-row key-set list, and the shared pass, base, rule, time and no-key frames.
 * ShowInfo loads the stored item gtFVYA into the widgets, reading ya_par through GetDBFlowPar into
 * gtFlowPar.BatchPar and splitting ya_flash on '|'. BuildItem writes the widgets back into the
 * same two '|'-joined strings, with '/'-joined per-row lists inside them. The count box sets the
 * grid's row count through ChangmshEdit. SetEditEnabled switches the editing controls for the mode
 * and keeps a few options disabled in every mode.
 */
#include "agenda/dialogs/frmBatchVoteEdit.h"

#include "agenda/dialogs/CellEditGrid.h"
#include "agenda/dialogs/FlowParDialogs.h"
#include "core/GeneralHelpers.h"
#include "core/mdlString.h"
#include "core/widgets/OneWindow.h"
#include "core/widgets/mdlGeneralCtl.h"
#include "core/widgets/utlNumText.h"
#include "data/mdlFlashTable.h"
#include "data/mdlVoteItem.h"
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
#include <QTreeWidget>
#include <QVBoxLayout>

namespace vt {

namespace {
// The fewest sub-items the count box accepts; it is also the count a fresh dialog starts with.
constexpr int kMinItems = 2;
} // namespace

// Passes self_ and a factory to OneWindow, so every caller shares the dialog that self_ holds.
frmBatchVoteEdit* frmBatchVoteEdit::instance()
{
    return OneWindow(self_, [] { return new frmBatchVoteEdit(); });
}

// Passes self_, the edit mode and a factory to openFresh; the same QPointer backs instance() and
// exists().
void frmBatchVoteEdit::Open(int16_t mode)
{
    openFresh(self_, mode, [] { return new frmBatchVoteEdit; });
}

frmBatchVoteEdit::frmBatchVoteEdit() : FlowParDialog(QStringLiteral("frmBatchVoteEdit"), 4)
{
    setWindowTitle(QStringLiteral("批次表决"));
    QVBoxLayout *left, *right;
    splitColumns(left, right);
    gridFrame(left, QStringLiteral("批次表决"), QStringLiteral("fraBatch"), QStringLiteral("表决个数："), 4,
              QString());

    QGroupBox* fraPar = frame(QStringLiteral("批次表决参数"), QStringLiteral("fraBatchPar"));
    auto* parLay = new QHBoxLayout(fraPar);
    chkLessSel = new QCheckBox(QStringLiteral("允许不选、缺选"), fraPar);
    chkLessSel->setObjectName(QStringLiteral("chkLessSel"));
    chkAddShowNo = new QCheckBox(QStringLiteral("在名称前加编号(会占总的显示长度)"), fraPar);
    chkAddShowNo->setObjectName(QStringLiteral("chkAddShowNo"));
    parLay->addWidget(chkLessSel);
    parLay->addWidget(chkAddShowNo);
    left->addWidget(fraPar);
    left->addWidget(PBar);

    QGroupBox* fraMode = frame(QStringLiteral("表决模式"), QStringLiteral("fraKeyMode"));
    auto* modeLay = new QHBoxLayout(fraMode);
    newKeySetList(fraMode, 0);
    lvRecord->setFixedSize(110, 48);
    modeLay->addWidget(lvRecord);
    modeLay->addWidget(labExplain, 1);
    right->addWidget(fraMode);
    right->addWidget(passFrame());
    right->addWidget(rateFrame());
    right->addWidget(voteBaseFrame(true));
    auto* pair = new QHBoxLayout;
    pair->addWidget(availKeyFrame());
    pair->addWidget(ruleFrame());
    right->addLayout(pair);
    right->addWidget(timeFrame());
    right->addWidget(noKeyFrame());
    right->addStretch();
    right->addLayout(buttonRow({QStringLiteral("取消"), QStringLiteral("确定")}, {1, 0}));

    // Only the name (1) and keypad-text (2) columns are editable, and only the text column gets a
    // byte limit (kBatchTextBytes). Every other column gets 0.
    mshEdit->editColumn = [](int c) { return c == 1 || c == 2; };
    mshEdit->byteLimit = [](int c) { return c == 2 ? kBatchTextBytes : 0; };
    // Each change of the count box resizes the grid to the new count.
    connect(untCntEdit, &utlNumText::Change, this, [this] { untCntEdit_Change(); });

    RunTrapped(where("Load"), [this] {
        QTableWidget* g = mshEdit->grid();
        g->setHorizontalHeaderLabels({QStringLiteral("序号"), QStringLiteral("名称"),
                                      QStringLiteral("液晶显示(7个汉字)"), QStringLiteral("屏蔽")});
        g->setColumnWidth(0, 40);
        g->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
        g->setColumnWidth(2, 150);
        // The "屏蔽" column is not shown, and BuildItem writes "1" for every row in that position.
        g->setColumnHidden(3, true);
        // Row 1 is the two-key set (value 0) and row 2 the three-key set (value 1).
        // selectFromFlash picks between them by row number.
        FillKeySetList({QStringLiteral("二键表决"), QStringLiteral("三键表决")}, {0, 1});
        // The count is bounded by giMaxBatchItems and kMinItems, and it starts at the minimum.
        untCntEdit->setMax(giMaxBatchItems);
        untCntEdit->setMin(kMinItems);
        untCntEdit->setValue(kMinItems);
    });
    placeForm(10500, 8000);
}

void frmBatchVoteEdit::untCntEdit_Change()
{
    // The count box holds a double; it is truncated to the row count.
    ChangmshEdit(static_cast<int>(untCntEdit->Value()));
}

void frmBatchVoteEdit::selectFromFlash()
{
    QStringList f;
    // Only a split that returns 5 counts as the full flash string that BuildItem writes, which has
    // fields 0 to 5. Field 1 is the key-set row and field 2 the '/'-joined keypad texts.
    const bool six = SplitEsc(f, gtFVYA.ya_flash, QLatin1Char('|')) == 5;
    // A full string gives its key-set row rounded half-even; "2" gives row 2, the three-key set.
    // Otherwise the row defaults to 2. A row outside the list, such as 0 or 3, falls back to row
    // 1.
    int row = six ? static_cast<int>(RoundHalfEven(LeadingNumber(f.at(1)))) : 2;
    if (row < 1 || row > lvRecord->topLevelItemCount())
        row = 1;
    lvRecord_ItemClick(row);
    // When the string is not a full one, only the key set is chosen, and the keypad texts in the
    // grid stay as they are.
    if (!six)
        return;
    QStringList texts;
    // A negative return from the split means the text list could not be read, so column 2 is left
    // unchanged.
    if (SplitEsc(texts, f.at(2), QLatin1Char('/')) < 0)
        return;
    mshEdit->fillColumn(2, texts);
}

// A new item also goes through selectFromFlash. If gtFVYA.ya_flash is not a full six-field string,
// the dialog shows key-set row 2 and the texts are left as they are.
void frmBatchVoteEdit::ShowDefaults() { selectFromFlash(); }

void frmBatchVoteEdit::ShowInfo()
{
    showRuleAndTime();
    QStringList names;
    bool haveNames = false;
    if (GetDBFlowPar(isBatchVote, gtFVYA.ya_par)) {
        const BatchParType& b = gtFlowPar.BatchPar;
        showPassFields(b.iShowPass, b.iCountPassMode, b.iRateType, b.sngPassRate, b.lPassCount, b.iVoteBase);
        chkLessSel->setChecked(b.iLessSel != 0);
        chkAddShowNo->setChecked(b.iAddShowNo != 0);
        // The names come from the first '/'-joined field that BuildItem writes into ya_par. If no
        // parameters are found, the names are not read.
        haveNames = SplitEsc(names, b.sItemNames, QLatin1Char('/')) >= 0;
    }
    if (haveNames) {
        // The count takes the number of stored names, so "甲/乙/丙" sets it to 3 before column 1 is
        // filled.
        untCntEdit->setValue(names.size());
        mshEdit->fillColumn(1, names);
    }
    // Runs after the names so that the key set and the keypad texts come from ya_flash.
    selectFromFlash();
    // The no-key choices depend on the selected key set (ya_type2), so the list is refreshed
    // before ya_nokey picks an entry.
    RefreshCboNoKey(isVote, gtFVYA.ya_type2, cboNoKey);
    SetComboIndex(cboNoKey, gtFVYA.ya_nokey);
}

// Writes one entry per grid row. The names go in raw, the keypad texts pass through NzSpace, and
// each row's flag is "1", so three rows give the flag list "1/1/1".
void frmBatchVoteEdit::BuildItem(YaType& item)
{
    const int n = mshEdit->rows();
    QStringList names, texts, flags;
    for (int r = 0; r < n; ++r) {
        names.append(mshEdit->text(r, 1));
        texts.append(NzSpace(mshEdit->text(r, 2)));
        flags.append(QStringLiteral("1"));
    }
    // ya_par is the '/'-joined names, then the fields from passFields(), then the two check-box
    // flags. ShowInfo reads it back through BatchParType.
    const QStringList par = QStringList{JoinEsc(names, QLatin1Char('/'))} + passFields() +
                            QStringList{Flag(chkLessSel), Flag(chkAddShowNo)};
    const QStringList flash{QStringLiteral("0"),
                            QString::number(std::max(1, selectedKeySetRow())),
                            JoinEsc(texts, QLatin1Char('/')),
                            JoinEsc(flags, QLatin1Char('/')),
                            Flag(chkLessSel),
                            Flag(chkAddShowNo)};
    item.ya_style = isBatchVote;
    item.ya_type2 = selectedKeySet();
    item.ya_par = JoinEsc(par, QLatin1Char('|'));
    item.ya_flash = JoinEsc(flash, QLatin1Char('|'));
    storeRuleAndTime(item);
}

// Buttons 1 and 2 and every parameter control follow the mode. Rule option 1, base option 2 and
// show-pass option 2 are switched off afterwards in every mode.
void frmBatchVoteEdit::SetEditEnabled(bool b)
{
    cmdEdit.at(1)->setEnabled(b);
    cmdEdit.at(2)->setEnabled(b);
    for (QWidget* w :
         std::initializer_list<QWidget*>{cboCountVotPassMode, untVotPassRate, untVotPassMan, lvRecord,
                                         DTPicker, cboNoKey, chkTime, chkLessSel, chkAddShowNo, untCntEdit})
        w->setEnabled(b);
    for (const auto* arr : {&optVoteShowPassMode, &optVoteBase, &optVoteRule, &optVoteAvailKey, &optRateType})
        for (QAbstractButton* o : *arr)
            o->setEnabled(b);
    optVoteRule.at(1)->setEnabled(false);
    optVoteBase.at(2)->setEnabled(false);
    optVoteShowPassMode.at(2)->setEnabled(false);
    // For a read-only operator every command button is disabled, whatever the mode.
    if (operatorReadOnly())
        for (QPushButton* c : cmdEdit)
            c->setEnabled(false);
}

} // namespace vt
