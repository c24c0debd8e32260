/*
 * Runs the template chooser as a modal dialog that deletes itself on close. The left list holds
 * the template kinds. For the kinds that have them, the right list holds their vote or key-set
 * sub-kinds. Opening it fills both lists from gAvailStyle and from the designer's current template
 * (gtFVMB), then preselects that kind and sub-kind. Picking a kind refills the sub-kind list and
 * resets the sub-kind. Picking a sub-kind stores it and shows its explanation. The bottom label
 * mirrors both choices, and OK or Apply hands the kind, the sub-kind and that label to the
 * designer through gTempletDesigner.
 */
#include "templates/frmVoteTempletSel.h"

#include "core/SysPar.h"
#include "core/Twips.h"
#include "core/mdlShowPar.h"
#include "core/widgets/ModalScreen.h"
#include "core/widgets/mdlCommonCtl6.h"
#include "core/widgets/mdlForm.h"
#include "data/mdlFlowEdit.h"
#include "data/mdlSysDB.h"
#include "data/mdlVoteItem.h"
#include "shell/DialogParts.h"
#include "templates/TempletDesignerLink.h"
#include "templates/TwipsRect.h"

#include <QGroupBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QTreeWidget>

namespace vt {

namespace {

// Keypad models whose keypads know only the built-in evaluation key sets.
bool BuiltInEvalSetsOnly(int32_t model)
{
    // Keypads of these models get no custom key-set entries in the sub-kind list.
    return model == 1 || model == 2 || model == 3 || model == 4 || model == 6;
}

} // namespace

// Built and loaded once per life of the window; WA_DeleteOnClose clears self_ on close, so the
// next call builds a fresh chooser that reads gtFVMB again.
frmVoteTempletSel* frmVoteTempletSel::instance()
{
    if (!self_) {
        self_ = new frmVoteTempletSel();
        FormLoaded(self_);
        self_->Form_Load();
    }
    return self_;
}

void frmVoteTempletSel::ShowForm(QWidget* caller) { ShowModal(instance(), caller); }

frmVoteTempletSel::frmVoteTempletSel()
    : QWidget(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("frmVoteTempletSel"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("模板类型选择"));
    setFixedSize(TwipsToPx(7740), TwipsToPx(6000));

    auto* fraType = Placed(new QGroupBox(QStringLiteral("模板类型"), this), QStringLiteral("Frame1"),
                           TwipsRect(120, 60, 2400, 4920));
    lstType_ = Placed(new QListWidget(fraType), QStringLiteral("lstType"), TwipsRect(120, 300, 2160, 4500));
    auto* fraSub = Placed(new QGroupBox(QStringLiteral("模板小类"), this), QStringLiteral("Frame2"),
                          TwipsRect(2640, 60, 4980, 4920));
    lvRecord_ = Placed(new QTreeWidget(fraSub), QStringLiteral("lvRecord"), TwipsRect(120, 300, 2400, 4500));
    labExplain_ = Placed(new QLabel(QStringLiteral("选项说明:"), fraSub), QStringLiteral("labExplain"),
                         TwipsRect(2640, 300, 2220, 4500));
    labExplain_->setFrameShape(QFrame::Box);
    labExplain_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    labExplain_->setWordWrap(true);

    Placed(new QLabel(QStringLiteral("模板类型:"), this), QStringLiteral("Label1"),
           TwipsRect(120, 5280, 1000, 300));
    labType_ = Placed(new QLabel(QStringLiteral("签到"), this), QStringLiteral("labType"),
                      TwipsRect(1140, 5280, 2400, 300));

    // Left to right: OK, Cancel, Apply.
    const char* const text[] = {"取消", "确定", "应用"};
    // Cancel is index 0, OK index 1 and Apply index 2; cmdEdit_Click goes by these indexes, not by
    // where the buttons sit.
    const int left[] = {4980, 3660, 6300};
    for (int i = 0; i < 3; ++i) {
        cmdEdit_[i] = Placed(new QPushButton(QString::fromUtf8(text[i]), this),
                             QStringLiteral("cmdEdit_%1").arg(i), TwipsRect(left[i], 5220, 1200, 420));
        cmdEdit_[i]->setAutoDefault(false);
        connect(cmdEdit_[i], &QPushButton::clicked, this, [this, i] { cmdEdit_Click(i); });
    }

    connect(lstType_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0)
            lstType_Click();
    });
    // Clicking the kind already chosen also starts again at its first key set.
    connect(lstType_, &QListWidget::itemClicked, this, [this] { lstType_Click(); });
    connect(lvRecord_, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* item) { lvRecord_ItemClick(item); });
    // Keyboard moves change the current item without a click, so both signals lead to the same
    // handler.
    connect(lvRecord_, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* item) { lvRecord_ItemClick(item); });
}

void frmVoteTempletSel::Form_Load()
{
    RunTrapped(QStringLiteral("frmVoteTempletSel_Form_Load"), [this] {
        lvRecord_->clear();
        SetupListView(lvRecord_);
        lvRecord_->setEditTriggers(QAbstractItemView::NoEditTriggers);
        lvRecord_->setColumnCount(1);
        lvRecord_->setHeaderLabels({QStringLiteral("模式")});
        lvRecord_->setHeaderHidden(true);
        // The one column spans the list, so no sub-type name is cut short.
        lvRecord_->header()->setStretchLastSection(true);
        IniTypeList(0);
        if (const QScreen* s = QGuiApplication::primaryScreen())
            move(s->geometry().center() - rect().center());
    });
}

void frmVoteTempletSel::IniTypeList(int iMode)
{
    if (iMode == 0) {
        // A failed filling ends quietly; the lists keep what they got so far.
        QSignalBlocker block(lstType_);
        lstType_->clear();
        lstType_->addItem(GetItemTypeName(99));
        // Row 0 holds kind 99, so gAvailStyle[i] sits at row i + 1; with no match, row 0 stays
        // chosen.
        int select = 0;
        for (size_t i = 0; i < gAvailStyle.size(); ++i) {
            lstType_->addItem(GetItemTypeName(static_cast<int16_t>(gAvailStyle[i])));
            if (gAvailStyle[i] == gtFVMB.mb_type)
                select = static_cast<int>(i) + 1;
        }
        // chosenSub_ is preset to the stored sub-kind, and filling_ keeps lstType_Click from
        // resetting it to 0; the blocker stops setCurrentRow from running lstType_Click early, so
        // it runs once below with the preset in force.
        chosenSub_ = gtFVMB.mb_type2;
        filling_ = true;
        lstType_->setCurrentRow(select);
        block.unblock();
        lstType_Click();
        filling_ = false;
        return;
    }

    const int row = lstType_->currentRow();
    // Maps the row back to a kind: with gAvailStyle {0, 1}, row 2 gives kind 1, while row 0 or a
    // row past the end gives 99.
    if (row <= 0 || row > static_cast<int>(gAvailStyle.size()))
        chosenKind_ = 99;
    else
        chosenKind_ = static_cast<int16_t>(gAvailStyle[row - 1]);

    // Blocked so the items cleared and added here do not reach lvRecord_ItemClick while subTable_
    // is half built.
    QSignalBlocker block(lvRecord_);
    lvRecord_->clear();
    subTable_.clear();
    auto add = [this](const QString& text, int16_t value) {
        lvRecord_->addTopLevelItem(new QTreeWidgetItem(QStringList{text}));
        subTable_ << value;
    };
    if (chosenKind_ == 0 || chosenKind_ == 30) {
        add(QStringLiteral("二键表决"), 0);
        add(QStringLiteral("三键表决"), 1);
    } else if (chosenKind_ == 1) {
        const QString name = GetItemKeyName(1);
        // Built-in sets take values 0 to builtIn - 1 and custom sets follow on: with 3 built-in
        // and 5 evaluation key sets in all, the custom entries get 3 and 4; fewer key sets than
        // built-in ones add no custom entry.
        const int builtIn = giDiscussKeySets;
        for (int n = 1; n <= builtIn; ++n)
            add(QStringLiteral("内置") + name + QString::number(n), static_cast<int16_t>(n - 1));
        if (!BuiltInEvalSetsOnly(gSysPar.keyboardtype)) {
            const int custom = static_cast<int>(gShowPar.EvalKeySets.size()) - builtIn;
            for (int m = 1; m <= custom; ++m)
                add(QStringLiteral("自定义") + name + QString::number(m),
                    static_cast<int16_t>(builtIn + m - 1));
        }
    }
    block.unblock();

    // Kinds 0, 30 and 1 keep the list and explanation visible even when no entry was added; any
    // other kind hides them and uses sub-kind 0.
    const bool hasSub = !subTable_.isEmpty() || chosenKind_ == 0 || chosenKind_ == 30 || chosenKind_ == 1;
    lvRecord_->setHidden(!hasSub);
    labExplain_->setHidden(!hasSub);
    if (!hasSub) {
        chosenSub_ = 0;
        return;
    }
    // Reselects the preset or kept sub-kind if it is listed; otherwise nothing is selected and
    // chosenSub_ keeps its value.
    const int at = static_cast<int>(subTable_.indexOf(chosenSub_));
    if (at >= 0)
        lvRecord_ItemClick(LVRow(lvRecord_, at + 1));
}

void frmVoteTempletSel::lstType_Click()
{
    // A click by the operator starts the new kind at sub-kind 0; during IniTypeList(0) the stored
    // one is kept.
    if (!filling_)
        chosenSub_ = 0;
    IniTypeList(1);
    ShowSelType();
}

void frmVoteTempletSel::lvRecord_ItemClick(QTreeWidgetItem* item)
{
    if (!item)
        return;
    // indexOfTopLevelItem gives -1 for an item not in the list, so row 0 fails the check below.
    const int row = lvRecord_->indexOfTopLevelItem(item) + 1;
    if (row < 1 || row > subTable_.size())
        return;
    {
        // Blocked so selecting the row does not fire currentItemChanged and run this handler
        // again.
        QSignalBlocker block(lvRecord_);
        SelectLVItem(lvRecord_, row);
    }
    SetDefVote(subTable_[row - 1]);
    ShowSelType();
}

void frmVoteTempletSel::SetDefVote(int16_t value)
{
    RunTrapped(QStringLiteral("frmVoteTempletSel_SetDefVote"), [&] {
        chosenSub_ = value;
        labExplain_->setText(SetMshDefVote(chosenKind_, value));
    });
}

void frmVoteTempletSel::ShowSelType()
{
    QString text;
    if (QListWidgetItem* k = lstType_->currentItem())
        text = k->text();
    // The sub-kind is appended after a backslash only when the sub-kind list is shown and has a
    // selection, giving e.g. the kind name then \三键表决.
    if (!lvRecord_->isHidden() && LVHasSelItem(lvRecord_)) {
        const QList<QTreeWidgetItem*> sel = lvRecord_->selectedItems();
        if (!sel.isEmpty())
            text += QLatin1Char('\\') + sel.first()->text(0);
    }
    labType_->setText(text);
}

void frmVoteTempletSel::cmdEdit_Click(int index)
{
    // OK and Apply both send the choice to the designer, skipped when no ShowTemplet is set; only
    // OK and Cancel close the chooser, so Apply leaves it open for another pick.
    if (index == 1 || index == 2) {
        if (gTempletDesigner.ShowTemplet)
            gTempletDesigner.ShowTemplet(chosenKind_, chosenSub_, labType_->text());
    }
    if (index == 0 || index == 1)
        close();
}

void frmVoteTempletSel::keyPressEvent(QKeyEvent* e)
{
    // Escape acts as Cancel: it closes without sending anything.
    if (e->key() == Qt::Key_Escape) {
        cmdEdit_Click(0);
        return;
    }
    QWidget::keyPressEvent(e);
}

} // namespace vt
