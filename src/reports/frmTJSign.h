#pragma once
// The sign-in report "签到报表": every delegate of the open meeting with the
// personal data and sign-in time, the delegate columns the operator chose
// (Vote.ini [stattable] sign and signw), exported to Word or Excel.
#include "reports/ReportForm.h"

#include <QPointer>

namespace vt
{

class frmTJSign : public ReportForm
{
    Q_OBJECT
public:
    static frmTJSign* instance();
    static bool exists() { return !self_.isNull(); }
    // Opens the report modal over the caller and returns once it has closed.
    static void ShowModal(QWidget* caller);

    // Applies the stored column flags and widths to the grid.
    void RefreshTJ();

protected:
    ReportExportSpec exportSpec() const override;
    void closeEvent(QCloseEvent* e) override;

private:
    frmTJSign();
    void Form_Load();
    void IniTable();
    void LoadSign();
    void SaveColWidth();
    void KeepWidthsOnClose();
    void cmdMenu1_Click();

    static inline QPointer<frmTJSign> self_;
};

} // namespace vt
