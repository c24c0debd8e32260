/*
 * Edits the custom evaluation rules kept in the ftEvaluatRule flash table, where rule n occupies
 * row giAllKeySets+n of column kColumn. IniRuleForm loads the table and lists one entry for each
 * rule row. Choosing an entry splits its cell into names and fills the grid. Every grid edit or
 * count change writes the current rule back into gsFlashTable at once through SaveRuleRow. "确定"
 * saves the file with SaveFlashFile and reloads the rule names, while "取消" closes without saving.
 */
#include "agenda/dialogs/frmDiscussRule.h"

#include "agenda/dialogs/CellEditGrid.h"
#include "core/GeneralHelpers.h"
#include "core/Twips.h"
#include "core/mdlShowPar.h"
#include "core/mdlString.h"
#include "core/widgets/mdlCommonCtl6.h"
#include "core/widgets/mdlForm.h"
#include "core/widgets/OpenBox.h"
#include "core/widgets/utlNumText.h"
#include "data/mdlFlashTable.h"
#include "data/mdlFlowEdit.h"
#include "data/mdlFlowPar.h"
#include "shell/DialogParts.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTreeWidget>

#include <cmath>

namespace vt {

namespace {
// The grid's editable name column and the table column that holds the rules share this number.
constexpr int kColumn = 1;
// The byte limit for every grid column; only column kColumn is editable.
constexpr int kNameBytes = 14;
// A rule cell is "count|0|names". The names are separated by '/', and each name is split on '<',
// where only the first part is shown.
const QChar kField = QLatin1Char('|');
const QChar kEntry = QLatin1Char('/');
const QChar kPart = QLatin1Char('<');

// The place label given to RunTrapped, such as "frmDiscussRule_ChangItem".
QString Where(const char* procedure)
{
    return QStringLiteral("frmDiscussRule_") + QString::fromLatin1(procedure);
}

// The table cell of a rule entry, or null when the table has no such cell.
QString* RuleCell(int entry)
{
    // Entries are numbered from 1 after the built-in sets, so if giAllKeySets were 8, entry 1
    // would be row 9. The table must be two-dimensional and wide and tall enough.
    const int row = giAllKeySets + entry;
    if (entry < 1 || gsFlashTable.dims() != 2 || gsFlashTable.ubound(1) < kColumn ||
        row > gsFlashTable.ubound(2))
        return nullptr;
    return &gsFlashTable.at(kColumn, row);
}
} // namespace

frmDiscussRule* frmDiscussRule::instance()
{
    // Created on demand; WA_DeleteOnClose clears self_ once the dialog closes.
    if (self_.isNull())
        self_ = new frmDiscussRule;
    return self_;
}

void frmDiscussRule::ShowRules()
{
    // Any open copy is deleted first, so the constructor reloads the table and rebuilds the list
    // from scratch.
    DeleteWindow(self_.data());
    self_.clear();
    instance()->show();
}

frmDiscussRule::frmDiscussRule()
{
    setObjectName(QStringLiteral("frmDiscussRule"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setFont(QFont(QStringLiteral("宋体"), 10));
    const QString name = GetItemKeyName(isEvaluation);
    setWindowTitle(QStringLiteral("自定义") + name);

    auto* lay = new QGridLayout(this);
    lvRecord = new QTreeWidget(this);
    lvRecord->setObjectName(QStringLiteral("lvRecord"));
    SetupListView(lvRecord);
    lvRecord->setColumnCount(1);
    lvRecord->setHeaderLabels({QStringLiteral("模式")});
    lvRecord->header()->hide();
    lvRecord->setFixedWidth(140);
    connect(lvRecord, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* item) { lvRecord_ItemClick(lvRecord->indexOfTopLevelItem(item) + 1); });
    lay->addWidget(lvRecord, 0, 0, 3, 1);
    auto* countRow = new QHBoxLayout;
    countRow->addWidget(new QLabel(QStringLiteral("评议项数："), this));
    untItems = new utlNumText(this);
    untItems->setObjectName(QStringLiteral("untItems"));
    untItems->setFixedSize(70, 24);
    countRow->addWidget(untItems);
    countRow->addStretch();
    lay->addLayout(countRow, 0, 1);
    mshItem = new CellEditGrid(this, 2, QStringLiteral("mshItem"));
    lay->addWidget(mshItem->grid(), 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    const QString texts[2] = {QStringLiteral("取消"), QStringLiteral("确定")};
    // The buttons are added "确定" first, then "取消". The index stays the one cmdMenu_Click expects:
    // 0 for "取消" and 1 for "确定".
    for (int i : {1, 0}) {
        cmdMenu[i] = new QPushButton(texts[i], this);
        cmdMenu[i]->setObjectName(QStringLiteral("cmdMenu_%1").arg(i));
        // So that neither button becomes the default button that Enter presses.
        cmdMenu[i]->setAutoDefault(false);
        connect(cmdMenu[i], &QPushButton::clicked, this, [this, i] { cmdMenu_Click(i); });
        buttons->addWidget(cmdMenu[i]);
    }
    lay->addLayout(buttons, 2, 1);

    mshItem->editColumn = [](int c) { return c == kColumn; };
    mshItem->byteLimit = [](int) { return kNameBytes; };
    mshItem->stripBreaks = true;
    // Every cell change writes the current rule back into the table, so switching to another rule
    // loses no edits.
    mshItem->changed = [this](int, int) { SaveRuleRow(curEntry_); };
    connect(untItems, &utlNumText::Change, this, [this] { untItems_Change(); });

    // loaded_ is set only after the count is primed. Any Change raised by these calls therefore
    // skips ChangItem, and SaveRuleRow finds no cell for entry 0.
    untItems->setMax(kMaxRuleItems);
    untItems->setMin(1);
    untItems->setValue(1);
    loaded_ = true;
    IniRuleForm();
    resize(TwipsToPxSize());
}

QSize frmDiscussRule::TwipsToPxSize() const
{
    // The designed size in twips, grown to at least the layout's size hint so that no control is
    // clipped.
    return InsideOfDesign(7005, 5370).expandedTo(sizeHint());
}

// Esc and other rejects go through close(), which with WA_DeleteOnClose deletes the dialog.
void frmDiscussRule::reject() { close(); }

void frmDiscussRule::closeEvent(QCloseEvent* event)
{
    // Not QDialog's own, which would go round through reject().
    event->accept();
}

void frmDiscussRule::IniRuleForm()
{
    RunTrapped(Where("IniRuleForm"), [this] {
        QTableWidget* g = mshItem->grid();
        g->setRowCount(0);
        g->setHorizontalHeaderLabels(
            {QStringLiteral("序号"), GetItemKeyName(isEvaluation) + QStringLiteral("项(7个汉字)")});
        g->setColumnWidth(0, 50);
        g->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
        mshItem->setRows(1);
        lvRecord->clear();
        LoadFlashFile(ftEvaluatRule);
        // Row 0 of the rule column holds the number of the last used row. If the table is not
        // two-dimensional, that number is 0 and the list stays empty.
        const QString* last = gsFlashTable.dims() == 2 && gsFlashTable.ubound(1) >= kColumn
                                  ? &gsFlashTable.at(kColumn, 0)
                                  : nullptr;
        const double l = last ? RoundHalfEven(LeadingNumber(*last)) : 0;
        // Lists rows giAllKeySets+1 up to that number, capped at the table's height. With
        // giAllKeySets 8 and a last row of 10, the list has "自定义<name>1" and "自定义<name>2".
        for (int r = giAllKeySets + 1; r <= l && r <= gsFlashTable.ubound(2); ++r)
            lvRecord->addTopLevelItem(
                new QTreeWidgetItem(QStringList{QStringLiteral("自定义") + GetItemKeyName(isEvaluation) +
                                                QString::number(r - giAllKeySets)}));
        // Selecting the first rule fills the grid and sets curEntry_ so that later edits have a
        // row to write.
        if (lvRecord->topLevelItemCount() > 0)
            lvRecord_ItemClick(1);
    });
}

void frmDiscussRule::lvRecord_ItemClick(int entry)
{
    // The cell editor is closed before the rule changes.
    mshItem->hideEditor();
    if (entry < 1 || entry > lvRecord->topLevelItemCount())
        return;
    SelectLVItem(lvRecord, entry);
    curEntry_ = entry;
    const QString* cell = RuleCell(entry);
    QStringList f;
    // The cell must split into three fields (a return of 2), as SaveRuleRow writes it; otherwise
    // the grid is left as it was.
    if (!cell || SplitEsc(f, *cell, kField) != 2)
        return;
    QStringList names;
    if (SplitEsc(names, f.at(2), kEntry) < 0)
        return;
    names_ = names;
    ChangItem(int(names_.size()), true);
}

void frmDiscussRule::ChangItem(int count, bool reload)
{
    RunTrapped(Where("ChangItem"), [&] {
        // The count is kept between 1 and kMaxRuleItems, so 0 becomes 1 and the count box is
        // corrected below.
        count = std::clamp(count, 1, kMaxRuleItems);
        const int old = mshItem->rows();
        // An unchanged count without a reload leaves the grid untouched.
        if (old == count && !reload)
            return;
        // Without a reload the last old row is filled again from the loaded names.
        const int first = reload ? 1 : std::max(1, old);
        mshItem->setRows(count);
        for (int i = first; i <= count; ++i) {
            mshItem->setText(i - 1, 0, QString::number(i));
            // Rows that have a loaded name show its first '<' part. Going from 3 to 5 rows without
            // a reload, rows 3 to 5 are numbered and take names_[2] to names_[4] where they exist.
            if (i <= names_.size()) {
                QStringList parts;
                SplitEsc(parts, names_.at(i - 1), kPart);
                mshItem->setText(i - 1, kColumn, parts.value(0));
            } else if (reload) {
                mshItem->setText(i - 1, kColumn, QString());
            }
        }
        if (static_cast<int>(untItems->Value()) != count)
            untItems->setValue(count);
    });
}

void frmDiscussRule::untItems_Change()
{
    // Before loading finishes, a count change does not resize the grid. The count is rounded
    // half-even, so 2.5 gives 2.
    if (loaded_)
        ChangItem(static_cast<int>(RoundHalfEven(untItems->Value())), false);
    SaveRuleRow(curEntry_);
}

void frmDiscussRule::SaveRuleRow(int entry)
{
    // Before a rule is chosen there is no row of its own to write.
    QString* cell = RuleCell(entry);
    // Only the rule being shown may be written, so a call with a stale entry changes nothing.
    if (!cell || entry != curEntry_)
        return;
    const int n = mshItem->rows();
    QStringList names;
    // Each name goes through JoinEsc with '<' on its own, so two names 甲 and 乙 give "2|0|甲/乙".
    for (int r = 0; r < n; ++r)
        names.append(JoinEsc(QStringList{mshItem->text(r, kColumn)}, kPart));
    *cell = JoinEsc(QStringList{QString::number(n), QStringLiteral("0"), JoinEsc(names, kEntry)}, kField);
}

void frmDiscussRule::cmdMenu_Click(int index)
{
    mshItem->hideEditor();
    if (index == 0) {
        close();
        return;
    }
    // Closes only after the file is saved, so a failed save keeps the dialog open with the edits
    // still in the table.
    if (index == 1 && SaveFlashFile(ftEvaluatRule)) {
        // Reloads the evaluation rules from the saved file.
        LoadFlashEvaluatRule();
        close();
    }
}

} // namespace vt
