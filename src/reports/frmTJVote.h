#pragma once
// The item results report "议案结果": the stored results of the agenda items
// of one item type (or of all), or the detail table of one election or batch
// vote with its candidates or sub-items and their counts.
#include "reports/ReportForm.h"

#include <QPointer>
#include <QStringList>
#include <vector>

class QComboBox;

namespace vt
{

class frmTJVote : public ReportForm
{
    Q_OBJECT
public:
    static frmTJVote* instance();
    static bool exists() { return !self_.isNull(); }
    static void ShowModal(QWidget* caller);

    // Splits one candidate line "name:votes" or "name:votes(percent)" into
    // sAry; returns the number of parts (2 or 3). A line without ":" (or with
    // a percent but no "(" after the last ":") gives 0 parts and returns -1.
    static int SplitResultTxtValue(QStringList& sAry, const QString& sLine);

private:
    struct Entry {
        QString name;
        int32_t id = 0;
        int16_t style = 0;
    };

    frmTJVote();
    void Form_Load();
    void IniTable();
    void LoadVote(int16_t style);
    void ShowVoteResult(int row, const QString& name, const QString& result, int no, const QString& date);
    void ShowTable(int position);
    ReportExportSpec exportSpec() const override;

    static inline QPointer<frmTJVote> self_;
    std::vector<Entry> entries_; // entry k at index k - 1
    int present_ = 0;
    int noPress_ = 0;
    QLabel* labTypeAddTitle_ = nullptr;
    QLabel* slabVoteStyle_ = nullptr;
    QLabel* labVote_ = nullptr;
    QComboBox* cboVoteStyle_ = nullptr;
    QComboBox* cboVote_ = nullptr;
};

} // namespace vt
