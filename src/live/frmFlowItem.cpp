/*
 * Lists the agenda items from T_YA in ya_no order, each with a grey or green dot taken from its
 * ya_state, and passes the chosen row's number to the live console's PreviewFlow. The window is
 * created on first use by instance(), which registers it with FormLoaded and runs Form_Load once;
 * it deletes itself on close, so the next instance() builds and fills a new one. A choice can be
 * made with the OK button, a double-click or Enter, and it is refused while a scan runs. On close,
 * the live console is brought back to the front when it is the current form; otherwise the main
 * form is switched in.
 */
#include "live/frmFlowItem.h"

#include "core/FormSwitch.h"
#include "core/GeneralHelpers.h"
#include "core/MsgBox.h"
#include "core/Twips.h"
#include "core/mdlGeneralSub.h"
#include "core/mdlString.h"
#include "core/widgets/SwitchForm.h"
#include "core/widgets/mdlCommonCtl6.h"
#include "core/widgets/mdlForm.h"
#include "data/mdlDb.h"
#include "data/mdlFlowPar.h"
#include "live/FlowScanParts.h"
#include "live/frmFlowScan.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace vt
{

namespace
{
// Small icons: 1 not voted, 2 voted.
QIcon ItemIcon(int icon)
{
    // Draws a 12-pixel disc on a transparent 16-pixel square, green for icon 2 and grey for any
    // other value.
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(icon == 2 ? QColor(0, 160, 0) : QColor(160, 160, 160));
    p.setPen(Qt::NoPen);
    p.drawEllipse(2, 2, 12, 12);
    return QIcon(pm);
}
} // namespace

frmFlowItem* frmFlowItem::instance()
{
    // self_ is a QPointer, so it becomes null once a closed window has been deleted, and the next
    // call builds and loads a fresh list.
    if (!self_) {
        self_ = new frmFlowItem();
        FormLoaded(self_);
        self_->Form_Load();
    }
    return self_;
}

frmFlowItem* frmFlowItem::ShowForm()
{
    frmFlowItem* f = instance();
    f->show();
    f->raise();
    return f;
}

void frmFlowItem::Unload()
{
    // close() runs closeEvent and then Form_Unload; WA_DeleteOnClose then deletes the window.
    if (self_)
        self_->close();
}

frmFlowItem::frmFlowItem() : QWidget(nullptr, Qt::Window | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmFlowItem"));
    // Each close destroys the window, so the list is never reused stale; the next instance() reads
    // T_YA again.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("议案列表"));
    resize(TwipsToPx(15240), TwipsToPx(11115));
    auto* v = new QVBoxLayout(this);
    lvRecord_ = new QTreeWidget(this);
    lvRecord_->setObjectName(QStringLiteral("lvRecord"));
    SetupListView(lvRecord_);
    lvRecord_->setHeaderHidden(true);
    lvRecord_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvRecord_->setSelectionMode(QAbstractItemView::SingleSelection);
    v->addWidget(lvRecord_, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    cmdMenu_[1] = new QPushButton(QStringLiteral("确定"), this);
    cmdMenu_[1]->setObjectName(QStringLiteral("cmdMenu_1"));
    cmdMenu_[1]->setDefault(true);
    cmdMenu_[0] = new QPushButton(QStringLiteral("返回"), this);
    cmdMenu_[0]->setObjectName(QStringLiteral("cmdMenu_0"));
    buttons->addWidget(cmdMenu_[1]);
    buttons->addWidget(cmdMenu_[0]);
    v->addLayout(buttons);
    // The red help strip starts hidden, and KeyDown toggles it.
    picHelp_ = new QWidget(this);
    picHelp_->setObjectName(QStringLiteral("picHelp"));
    picHelp_->setAutoFillBackground(true);
    QPalette pal = picHelp_->palette();
    pal.setColor(QPalette::Window, QColor(255, 0, 0)); // &H000000FF
    picHelp_->setPalette(pal);
    auto* help = new QLabel(QStringLiteral("双击或回车选择议案"), picHelp_);
    help->setObjectName(QStringLiteral("labHelp"));
    auto* hl = new QHBoxLayout(picHelp_);
    hl->setContentsMargins(4, 2, 4, 2);
    hl->addWidget(help);
    v->addWidget(picHelp_);
    picHelp_->hide();

    connect(cmdMenu_[0], &QPushButton::clicked, this, [this] { close(); });
    connect(cmdMenu_[1], &QPushButton::clicked, this, [this] { ChooseFlowItem(); });
    connect(lvRecord_, &QTreeWidget::itemDoubleClicked, this, [this] { ChooseFlowItem(); });
}

void frmFlowItem::Form_Load()
{
    try {
        ResizeFrm(this, 0);
        lvRecord_->clear();
        lvRecord_->setColumnCount(2);
        lvRecord_->setHeaderLabels({QStringLiteral("序号"), QStringLiteral("议案标题")});
        // Column 0 gets a fifth of half the list width, that is a tenth: a list 800 px wide gives
        // an 80 px number column, and the title column stretches over the rest.
        const int half = lvRecord_->width() / 2;
        lvRecord_->setColumnWidth(0, int(0.2 * half));
        lvRecord_->header()->setStretchLastSection(true);
        // When the query fails no rows are added, but the recordset is still closed and the
        // current row still selected.
        if (OpenAdoRst(QStringLiteral("Select ya_id,ya_name,ya_style,ya_state From T_YA Order by ya_no"))) {
            const int n = glCntRecord;
            // The loop is bounded by both glCntRecord and the recordset's own count, so a count
            // that disagrees with the rows never reads past them.
            for (int i = 0; i < n && i < gAdoRst.count(); ++i) {
                // A ya_state of 0 gives icon 1 (not voted); any other state gives icon 2.
                const int icon = gAdoRst.number(i, QStringLiteral("ya_state")) == 0 ? 1 : 2;
                auto* item = new QTreeWidgetItem(lvRecord_);
                // The number shown is the 1-based position in ya_no order, not ya_no itself, which
                // matches the 1-based index that ChooseFlowItem passes on.
                item->setText(0, QString::number(i + 1));
                item->setIcon(0, ItemIcon(icon));
                SetLVSmallIcon(item, icon);
                item->setText(1, ReplaceLineBreak(gAdoRst.text(i, QStringLiteral("ya_name")),
                                                  QStringLiteral("\r\n")));
            }
        }
        CloseAdoRst();
        SelectLVItem(lvRecord_, gCurFlowIdx);
    } catch (...) {
        ShowErr(QStringLiteral("frmFlowItem_Form_Load"), QString(), true, true);
    }
}

void frmFlowItem::ChooseFlowItem()
{
    // The list is disabled while a choice is handled, so that a second double-click or Enter
    // cannot start another; every path out of this method enables it again.
    lvRecord_->setEnabled(false);
    if (!LVHasSelItem(lvRecord_) || lvRecord_->selectedItems().isEmpty()) {
        lvRecord_->setEnabled(true);
        return;
    }
    // The third row gives 3, which is the item number PreviewFlow expects.
    const int row = lvRecord_->indexOfTopLevelItem(lvRecord_->selectedItems().first()) + 1;
    // The list may have stayed open into a scan: the running sign-in or item stays current.
    if (frmFlowScan::scanRunning()) {
        const frmFlowScan* f = frmFlowScan::instance();
        MsgBox(QStringLiteral("正在") + (f->IsSignInScan() ? QStringLiteral("签到") : f->actionName()) +
                   QStringLiteral("，停止后才能选择其他议案。"),
               vbInformation, QStringLiteral("提示"));
        lvRecord_->setEnabled(true);
        return;
    }
    try {
        // A console that has closed meanwhile is not opened again.
        if (frmFlowScan::exists())
            frmFlowScan::instance()->PreviewFlow(int16_t(row), false);
    } catch (...) {
    }
    lvRecord_->setEnabled(true);
    close();
}

bool frmFlowItem::KeyDown(int keyCode, int shift)
{
    switch (keyCode) {
    case Qt::Key_Escape:
        close();
        return true;
    case Qt::Key_H:
        // H is taken only with shift value 2; with any other modifier it goes on to the default
        // key handling.
        if (shift != 2)
            return false;
        picHelp_->setVisible(picHelp_->isHidden());
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        ChooseFlowItem();
        return true;
    default:
        return false;
    }
}

void frmFlowItem::keyPressEvent(QKeyEvent* e)
{
    if (!KeyDown(e->key(), flowscan::ShiftOf(e->modifiers())))
        QWidget::keyPressEvent(e);
}

void frmFlowItem::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    // Keeps the number column at a tenth of the width, once Form_Load has created the columns.
    if (lvRecord_->columnCount() > 0)
        lvRecord_->setColumnWidth(0, int(0.2 * (lvRecord_->width() / 2)));
}

void frmFlowItem::closeEvent(QCloseEvent* e)
{
    // A close is never refused.
    e->accept();
    Form_Unload();
}

void frmFlowItem::Form_Unload()
{
    // Guards against a second run, so unloading happens only once per window.
    if (unloaded_)
        return;
    unloaded_ = true;
    // When the console is the current form but has already been deleted, nothing is switched in.
    if (gCurFormIdx == FormNo::FlowScan) {
        if (frmFlowScan::exists())
            frmFlowScan::instance()->ShowFrmTop(true);
    } else {
        SwitchForm(FormNo::Main);
    }
}

} // namespace vt
