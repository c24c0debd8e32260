#pragma once
// "图例设置": the legend colour of every column and the font, text colour and
// shadow colour of the chart's texts, for the chart of a display template.
// Everything is read from the chart when the dialog opens and written back
// through the result chart helpers on "确定".
#include <QDialog>
#include <QPointer>
#include <QVector>
#include <cstdint>
#include <functional>

class QGroupBox;
class QPushButton;
class QTableWidget;

namespace vt {

class utlChart;

// The screens that open the dialog land later; they fill these in.
struct SetChartHooks {
    std::function<void(bool)> templetEnabled; // the template designer's EnabledForm
    std::function<utlChart*()> templetChart;  // the designer's chart
    std::function<void()> templetRefreshLegendColor;
    std::function<void(bool)> flowEditEnabled; // the agenda editor's EnabledForm
    std::function<utlChart*()> voteChart;      // the chart of the vote display screen
};
inline SetChartHooks gSetChartHooks;

class frmSetChart : public QDialog {
    Q_OBJECT
public:
    static frmSetChart* instance();
    static bool exists() { return !self_.isNull(); }

    // Keeps the chart, disables the calling screen and shows the dialog
    // (not modal).
    void ShowSet(utlChart* uChart);

    // Double-clicks on the current cell of either grid.
    void mshColor_DblClick();
    void mshFontColor_DblClick();
    // 0 "取消", 1 "确定".
    void cmdMenu_Click(int index);

protected:
    void closeEvent(QCloseEvent* event) override;
    // Esc and the dialog's own accept/reject close it like every other way,
    // so the unload step always runs.
    void done(int result) override;

private:
    frmSetChart();
    void load();
    void addTextRow(const QString& name, const QFont& font, int32_t colour, int32_t shadow);
    void apply();

    static inline QPointer<frmSetChart> self_;
    QPointer<utlChart> chart_;
    QVector<int16_t> parts_;
    QGroupBox* fraBack_[2] = {};
    QTableWidget* mshColor_ = nullptr;
    QTableWidget* mshFontColor_ = nullptr;
    QPushButton* cmdMenu_[2] = {};
    bool unloaded_ = false;
};

} // namespace vt
