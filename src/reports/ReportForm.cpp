/*
 * Builds the dialog that the report windows share. It has a print face with two read-only title
 * boxes, the attendance and date labels and a ReportGrid; an edit bar with the select-all box and
 * four buttons; and a hidden progress bar under both. Widgets are placed from design coordinates
 * in twips, converted with TwipsToPx. Double-clicking a grid cell toggles that row's export mark,
 * and the select-all box marks or unmarks every row. The two export buttons call cmdPrint_Click,
 * which passes the grid and the subclass's exportSpec to ExportReport. resizeEvent lays the
 * widgets out again only once loaded_ is true, and the constructor leaves it false.
 */
#include "reports/ReportForm.h"

#include "core/Twips.h"
#include "core/mdlGeneralSub.h"
#include "core/widgets/mdlForm.h"
#include "data/mdlDbPrivate.h"
#include "reports/ReportGrid.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <algorithm>

namespace vt
{

namespace
{
// Makes a borderless, centred, read-only title line on a transparent background. Only the form's
// event filter makes it editable later.
QLineEdit* TitleBox(QWidget* parent, const QString& name, const QString& text)
{
    auto* t = new QLineEdit(text, parent);
    t->setObjectName(name);
    t->setFrame(false);
    t->setAlignment(Qt::AlignCenter);
    t->setReadOnly(true);
    QFont f(QStringLiteral("宋体"));
    f.setPointSizeF(21.75);
    t->setFont(f);
    t->setStyleSheet(QStringLiteral("background: transparent"));
    return t;
}

// adjustSize fits the label to its first text. A caller that changes the text must size it again,
// as alignDateTitle does for the date labels.
QLabel* ReportLabel(QWidget* parent, const QString& name, const QString& text)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    QFont f(QStringLiteral("宋体"));
    f.setPointSizeF(15.75);
    l->setFont(f);
    l->adjustSize();
    return l;
}
} // namespace

// Copies gtMeetInfo's meeting name and removes every CR LF pair. A lone CR or a lone LF stays in
// the text.
QString ReportMeetName()
{
    return QString(gtMeetInfo.hy_name).remove(QStringLiteral("\r\n"));
}

ReportForm::ReportForm(const QString& name, const QString& caption, int widthTw, int heightTw)
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                           Qt::MSWindowsFixedSizeDialogHint),
      name_(name)
{
    setObjectName(name);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(caption);
    setFixedSize(InsideOfDesign(widthTw, heightTw));

    picPrint_ = new QWidget(this);
    picPrint_->setObjectName(QStringLiteral("picPrint"));
    // Every widget is placed in design twips. setFixedSize above takes the window's inside from
    // InsideOfDesign rather than from the design size.
    placeTw(picPrint_, 120, 0, 15060, 9585);
    txtMeet_ = TitleBox(picPrint_, QStringLiteral("txtMeet"), QStringLiteral("会议名称"));
    placeTw(txtMeet_, 15, 120, 15000, 585);
    txtSessions_ = TitleBox(picPrint_, QStringLiteral("txtSessions"), QStringLiteral("议程名称"));
    placeTw(txtSessions_, 15, 720, 15000, 585);
    // The inside is narrower than the design by the frame: the title boxes end at its edge.
    for (QWidget* box : {static_cast<QWidget*>(txtMeet_), static_cast<QWidget*>(txtSessions_)})
        box->resize(std::min(box->width(), width() - picPrint_->x() - box->x()), box->height());
    txtMeet_->installEventFilter(this);
    txtSessions_->installEventFilter(this);
    labTitle_ = ReportLabel(picPrint_, QStringLiteral("labTitle"), QStringLiteral("应到人数:"));
    labTitle_->move(TwipsToPx(240), TwipsToPx(1530));
    labMan_ = ReportLabel(picPrint_, QStringLiteral("labMan"), QStringLiteral("0"));
    labMan_->move(TwipsToPx(1755), TwipsToPx(1530));
    // The date label gets no position here; alignDateTitle places it and its title from their
    // measured widths.
    labDate_ = ReportLabel(picPrint_, QStringLiteral("labDate"), QStringLiteral("0"));
    labDate_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    labDateTitle_ = ReportLabel(picPrint_, QStringLiteral("labDateTitle"), QStringLiteral("签到人数："));
    mshTable_ = new ReportGrid(picPrint_);
    placeTw(mshTable_, 165, 1890, 14805, 7485);
    // Runs after the grid is placed, because its overlap check compares the labels against the
    // grid's final top.
    alignDateTitle();
    connect(mshTable_, &ReportGrid::cellDblClick, this,
            [this](int row, int col) { ToggleExportMark(*mshTable_, row, col); });

    picEdit_ = new QWidget(this);
    picEdit_->setObjectName(QStringLiteral("picEdit"));
    chkSel_ = new QCheckBox(QStringLiteral("导出全选"), picEdit_);
    chkSel_->setObjectName(QStringLiteral("chkSel"));
    // A change made by the program marks the rows as an operator's click does.
    connect(chkSel_, &QCheckBox::toggled, this, [this](bool on) { SelPrint(on ? 1 : 0); });
    const char* texts[4] = {"返回", "自定义表格", "导出Word", "导出Excel"};
    for (int i = 0; i < 4; ++i) {
        cmdMenu_[size_t(i)] = new QPushButton(QString::fromUtf8(texts[i]), picEdit_);
        cmdMenu_[size_t(i)]->setObjectName(QStringLiteral("cmdMenu_%1").arg(i));
        // With autoDefault off, a focused button does not become the dialog's default, so Enter
        // does not press it.
        cmdMenu_[size_t(i)]->setAutoDefault(false);
    }
    connect(cmdMenu_[0], &QPushButton::clicked, this, &QDialog::close);
    connect(cmdMenu_[2], &QPushButton::clicked, this, [this] { cmdPrint_Click(0); });
    connect(cmdMenu_[3], &QPushButton::clicked, this, [this] { cmdPrint_Click(1); });

    // The bar is a child of the window, not of the face, so it can span the whole width under the
    // edit bar.
    ProgressBar1_ = new QProgressBar(this);
    ProgressBar1_->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1_->setTextVisible(false);
    ProgressBar1_->setGeometry(0, TwipsToPx(10485), width(), TwipsToPx(260)); // never past the window's edge
    ProgressBar1_->hide();
}

void ReportForm::placeTw(QWidget* w, int x, int y, int width, int height)
{
    w->setGeometry(TwipsToPx(x), TwipsToPx(y), TwipsToPx(width), TwipsToPx(height));
}

void ReportForm::SelPrint(int selected)
{
    SetExportMarks(*mshTable_, selected != 0);
}

void ReportForm::checkSelectAll()
{
    chkSel_->setChecked(true);
}

void ReportForm::alignDateTitle()
{
    // The date label grows to the left from the report's right margin.
    labDate_->adjustSize();
    // The right edge is fixed at 14985 twips. For example, a label 80 px wide starts 80 px to the
    // left of TwipsToPx(14985).
    labDate_->move(TwipsToPx(14985) - labDate_->width(), TwipsToPx(1500));
    labDateTitle_->adjustSize();
    labDateTitle_->move(labDate_->x() - labDateTitle_->width(), TwipsToPx(1530));
    // A font taller than designed must not sink the head line under the table.
    if (!mshTable_)
        return;
    // Only direct QLabel children are checked, so the title boxes are not moved. bottom() is y +
    // height - 1. A label at y 60 that is 25 px tall ends at 84; with the grid at 80 it moves to y
    // 55 and ends at 79.
    for (QLabel* l : picPrint_->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
        if (l->y() < mshTable_->y() && l->geometry().bottom() >= mshTable_->y())
            l->move(l->x(), mshTable_->y() - l->height());
}

TextTable ReportForm::titleReplaceTable(const QList<QPair<QString, QString>>& extra) const
{
    // Reads the texts as they stand now, so a title the operator has reworded is what gets
    // exported.
    return ReportReplaceTable(txtMeet_->text(), txtSessions_->text(), labMan_->text(), labDate_->text(), extra);
}

void ReportForm::cmdPrint_Click(int kind)
{
    const bool wait = waitDuringExport();
    if (wait)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    OfficeProgress bar{[this](int maximum) {
                           // A maximum of 0 or less becomes 1, because a 0-to-0 range would turn
                           // the bar into a busy indicator.
                           ProgressBar1_->setRange(0, maximum > 0 ? maximum : 1);
                           ProgressBar1_->setValue(0);
                           ProgressBar1_->show();
                       },
                       [this](int value) { ProgressBar1_->setValue(qMin(value, ProgressBar1_->maximum())); },
                       [this] { ProgressBar1_->hide(); }};
    try {
        ExportReport(*mshTable_, kind, exportSpec(), &bar);
    } catch (const std::exception& e) {
        SetLastError(0, QString::fromUtf8(e.what()));
        ShowErr(name_ + QStringLiteral("_cmdPrint_Click"), QString());
    }
    // The cursor is restored only when it was set, which keeps the override-cursor stack balanced.
    if (wait) {
        QApplication::restoreOverrideCursor();
        ProgressBar1_->hide();
    }
}

void ReportForm::resizeEvent(QResizeEvent* e)
{
    QDialog::resizeEvent(e);
    if (!loaded_ || isMinimized())
        return;
    // The bars follow the window's height; the face keeps its design height at the design size.
    const int h = PxToTwips(height());
    const int editH = PxToTwips(picEdit_->height());
    placeTw(picPrint_, PxToTwips(picPrint_->x()), PxToTwips(picPrint_->y()), PxToTwips(picPrint_->width()),
            h - editH - 800);
    mshTable_->resize(mshTable_->width(),
                      qMax(0, TwipsToPx(h - editH - 800 - PxToTwips(mshTable_->y()) - 200)));
    // The edit bar sits 100 twips under the face, and the progress bar sits 50 twips under the
    // edit bar.
    picEdit_->move(picEdit_->x(), picPrint_->y() + picPrint_->height() + TwipsToPx(100));
    ProgressBar1_->setGeometry(0, picEdit_->y() + picEdit_->height() + TwipsToPx(50), width(),
                               ProgressBar1_->height());
}

void ReportForm::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QDialog::keyPressEvent(e);
}

// The event is never consumed; the base class's answer is returned. Nothing here sets a title box
// back to read-only.
bool ReportForm::eventFilter(QObject* watched, QEvent* event)
{
    // A double click unlocks a title box so that the operator can word the printed title.
    if (event->type() == QEvent::MouseButtonDblClick && (watched == txtMeet_ || watched == txtSessions_))
        static_cast<QLineEdit*>(watched)->setReadOnly(false);
    return QDialog::eventFilter(watched, event);
}

} // namespace vt
