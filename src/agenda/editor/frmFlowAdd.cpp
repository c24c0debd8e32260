/*
 * Shows the picker for a new agenda item and starts that item in the editor. The list has one row
 * per type in gAvailStyle, each tagged with its type number. The row for mStyle_ is selected
 * first, and each click copies the clicked row's tag into mStyle_. OK closes the dialog and, if
 * the agenda editor exists, calls its EditFlow(emNew, style). gOpen follows the open picker and
 * becomes null once the dialog, which deletes itself on close, is gone.
 */
#include "agenda/editor/frmFlowAdd.h"

#include "agenda/editor/frmFlowEdit.h"
#include "core/mdlRes.h"
#include "core/widgets/ModalScreen.h"
#include "core/widgets/mdlCommonCtl6.h"
#include "data/mdlFlowEdit.h"
#include "data/mdlVoteItem.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace vt {

namespace {
// A QPointer, so current() returns null after the dialog is deleted.
QPointer<frmFlowAdd> gOpen;
}

frmFlowAdd* frmFlowAdd::current() { return gOpen; }

void frmFlowAdd::ShowEdit(int16_t iStyle, QWidget* owner)
{
    // Type 34 is preselected as row type 2, the type the editor lists it under.
    if (iStyle == 34)
        iStyle = 2;
    auto* dlg = new frmFlowAdd(iStyle, owner);
    gOpen = dlg;
    ShowModal(dlg, owner);
}

frmFlowAdd::frmFlowAdd(int16_t iStyle, QWidget* owner) : QDialog(owner), mStyle_(iStyle)
{
    setObjectName(QStringLiteral("frmFlowAdd"));
    setWindowTitle(QStringLiteral("新增议案"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setFont(QFont(QStringLiteral("宋体"), 10));
    auto* box = new QVBoxLayout(this);
    lvRecord_ = new QTreeWidget(this);
    lvRecord_->setObjectName(QStringLiteral("lvRecord"));
    SetupListView(lvRecord_);
    lvRecord_->setColumnCount(1);
    lvRecord_->setHeaderLabels({QStringLiteral("type")});
    lvRecord_->setHeaderHidden(true);
    lvRecord_->header()->setStretchLastSection(true);
    lvRecord_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(lvRecord_, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* it) { RowClick(lvRecord_->indexOfTopLevelItem(it) + 1); });
    connect(lvRecord_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* it) {
        RowClick(lvRecord_->indexOfTopLevelItem(it) + 1);
        // A double-click selects the row and then confirms it, like pressing OK.
        cmdEdit_Click(1);
    });
    box->addWidget(lvRecord_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    const char* caps[] = {"取消", "确定"};
    // Building index 1 first puts "确定" to the left of "取消". caps[i] keeps each caption tied to its
    // index.
    for (int i : {1, 0}) {
        cmdEdit_[i] = new QPushButton(QString::fromUtf8(caps[i]), this);
        cmdEdit_[i]->setObjectName(QStringLiteral("cmdEdit_%1").arg(i));
        connect(cmdEdit_[i], &QPushButton::clicked, this, [this, i] { cmdEdit_Click(i); });
        buttons->addWidget(cmdEdit_[i]);
    }
    box->addLayout(buttons);
    resize(260, 240);
    FillStyleList();
}

void frmFlowAdd::FillStyleList()
{
    lvRecord_->clear();
    int pick = 0;
    for (int32_t type : gAvailStyle) {
        auto* it = new QTreeWidgetItem(lvRecord_);
        it->setText(0, QLatin1Char(' ') + GetItemTypeName(int16_t(type)));
        // Type 30 uses icon 5, and every other type uses its number plus one. The picture's
        // resource id is 100 plus the icon: type 2 gets icon 3 and resource "103".
        const int icon = type == 30 ? 5 : type + 1;
        SetLVSmallIcon(it, icon);
        it->setIcon(0, QIcon(QPixmap::fromImage(GetResPicture(QString::number(100 + icon), 1))));
        SetLVTag(it, QString::number(type));
        // The count after adding is the new row's 1-based number. pick keeps only the first row
        // whose type matches mStyle_; a match on the third type gives pick 3.
        if (type == mStyle_ && pick == 0)
            pick = lvRecord_->topLevelItemCount();
    }
    const int n = lvRecord_->topLevelItemCount();
    // With no types listed, OK stays disabled, and cmdEdit_Click checks that before acting.
    cmdEdit_[1]->setEnabled(n > 0);
    if (n == 0)
        return;
    // If no row matches the preselected type, the first row is chosen.
    if (pick == 0)
        pick = 1;
    SelectLVItem(lvRecord_, pick);
    RowClick(pick);
}

void frmFlowAdd::RowClick(int row)
{
    QTreeWidgetItem* it = LVRow(lvRecord_, row);
    if (!it)
        return;
    SelectLVItem(lvRecord_, row);
    // The row's tag holds the type number that OK passes to the editor.
    mStyle_ = int16_t(LVTag(it).toInt());
}

void frmFlowAdd::cmdEdit_Click(int index)
{
    if (index == 1) {
        if (!cmdEdit_[1]->isEnabled())
            return;
        // The type is read before close(), which with WA_DeleteOnClose schedules the dialog for
        // deletion.
        const int16_t style = mStyle_;
        close();
        // If no editor window is open, OK only closes the picker.
        if (frmFlowEdit::exists())
            frmFlowEdit::instance()->EditFlow(emNew, style);
        return;
    }
    close();
}

} // namespace vt
