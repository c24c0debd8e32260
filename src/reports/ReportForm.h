#pragma once
// What the report windows share: the report face (two title boxes, the
// attendance and date labels, the grid), the command bar with the export
// buttons and "导出全选", the progress bar, and the export of the marked rows.
#include "reports/mdlReportExport.h"

#include <QDialog>
#include <QString>
#include <array>

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QWidget;

namespace vt
{

class ReportGrid;

class ReportForm : public QDialog
{
    Q_OBJECT
public:
    ReportGrid* grid() const { return mshTable_; }

protected:
    // name is the window's name, also the start of its error locations.
    ReportForm(const QString& name, const QString& caption, int widthTw, int heightTw);
    static void placeTw(QWidget* w, int x, int y, int width, int height);

    // The Click of chkSel: marks or unmarks every data row.
    void SelPrint(int selected);
    // Exports the marked rows: kind 0 Word, 1 Excel.
    void cmdPrint_Click(int kind);
    // The title boxes, the labels and the check box as the export sees them.
    virtual ReportExportSpec exportSpec() const = 0;
    // The sign-in and item results reports show the hourglass and hide the bar after an export.
    virtual bool waitDuringExport() const { return true; }
    // Ticks "导出全选"; a change marks every data row.
    void checkSelectAll();
    // Moves the date title so that its right edge touches the date label.
    void alignDateTitle();
    void resizeEvent(QResizeEvent* e) override;
    // Esc presses "返回", which closes the window as its close box does.
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The four placeholders from the title boxes and labels.
    TextTable titleReplaceTable(const QList<QPair<QString, QString>>& extra = {}) const;

    QString name_;
    bool loaded_ = false;
    QWidget* picPrint_ = nullptr;
    QLineEdit* txtMeet_ = nullptr;
    QLineEdit* txtSessions_ = nullptr;
    QLabel* labTitle_ = nullptr;
    QLabel* labMan_ = nullptr;
    QLabel* labDateTitle_ = nullptr;
    QLabel* labDate_ = nullptr;
    ReportGrid* mshTable_ = nullptr;
    QWidget* picEdit_ = nullptr;
    QCheckBox* chkSel_ = nullptr;
    std::array<QPushButton*, 4> cmdMenu_{};
    QProgressBar* ProgressBar1_ = nullptr;
};

// The meeting name without its line breaks, as the report titles show it.
QString ReportMeetName();

} // namespace vt
