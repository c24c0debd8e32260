/*
 * Fills the item editor's combo boxes: the no-answer option from a vote or evaluation key set, and
 * the result show styles. Each refill selects the first entry.
 */
#include "data/widgets/FlowEditCombos.h"

#include "core/mdlGeneralSub.h"
#include "data/mdlFlowEdit.h"

#include <QComboBox>
#include <QStringList>

namespace vt
{

void RefreshCboNoKey(int16_t kind, int16_t setNo, QComboBox* combo)
{
    if (!combo)
        return;
    QStringList names;
    int16_t ub = -1;
    if (kind == 0 || kind == 30)
        ub = GetVoteKeySet(names, setNo, true);
    else if (kind == 1)
        ub = GetEvalKeySet(names, setNo, true);
    else
        names = QStringList{QStringLiteral("未按")};

    // A list that has not changed is left alone only for the key-set kinds. Any other kind is
    // cleared and refilled on every call, so its selection goes back to the first entry.
    if (kind == 0 || kind == 30 || kind == 1) {
        // A negative upper bound means the set was not found. The combo is left empty and the
        // error is reported.
        if (ub < 0) {
            combo->clear();
            ShowErr(QStringLiteral("mdlFlowEdit_RefreshCboNoKey"),
                    QStringLiteral("选项组%1不存在").arg(setNo), true, true);
            return;
        }
        QStringList current;
        for (int i = 0; i < combo->count(); ++i)
            current.append(combo->itemText(i));
        if (current == names)
            return; // same set: keep the operator's choice
    }
    combo->clear();
    combo->addItems(names);
    combo->setCurrentIndex(0);
}

void FillShowStyleCombo(QComboBox* combo, int16_t mode)
{
    if (!combo)
        return;
    combo->clear();
    combo->addItem(QStringLiteral("字幕"));
    if (mode != 2)
        combo->addItems({QStringLiteral("直方图"), QStringLiteral("圆饼图"), QStringLiteral("直方图(列标)")});
    if (mode == 1)
        combo->addItem(QStringLiteral("网格表格"));
    combo->setCurrentIndex(0);
}

} // namespace vt
