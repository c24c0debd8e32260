#pragma once
// The named-vote detail report "投票明细": every delegate's stored answer of
// one named agenda item as text, exported to Word or Excel. The main window's
// command for it stays disabled.
#include "reports/ReportForm.h"

#include <QPointer>
#include <QStringList>
#include <vector>

class QComboBox;

namespace vt
{

class frmTJVoteKey : public ReportForm
{
    Q_OBJECT
public:
    static frmTJVoteKey* instance();
    static bool exists() { return !self_.isNull(); }
    static void ShowModal(QWidget* caller);

    // Answer levels of the report, not yet shown anywhere; nothing calls these.
    // Sizes the 5 x 7 table of level texts and splits the text at "<" and then
    // at "/"; no entry is filled yet, so the result is always false.
    bool SetShowAryLevel(const QString& text);
    const std::vector<QStringList>& showAryLevel() const { return showAryLevel_; }
    // The level: the leading number of the text's first "/" field plus 1. A
    // value beyond the 16-bit range is reported and keeps the level.
    void SetShowLevel(const QString& text);
    int16_t showLevel() const { return showLevel_; }

private:
    frmTJVoteKey();
    void Form_Load();
    bool LoadNameVote();
    void IniTable();
    void LoadNameVoteKey(int32_t yaId);
    ReportExportSpec exportSpec() const override;
    bool waitDuringExport() const override { return false; }

    static inline QPointer<frmTJVoteKey> self_;
    // entry k + 1: the item at list position k; empty until the list is read
    std::vector<int32_t> ids_;
    // entry k + 1: its name as stored (the list may say more of it)
    std::vector<QString> names_;
    QComboBox* cboVoteStyle_ = nullptr;
    std::vector<QStringList> showAryLevel_;
    int16_t showLevel_ = 0;
};

// The stored answer of one delegate as the report shows it, by item type,
// from the option table of the current item. noKey names the option row of
// an answer outside the table; a noKey outside it too is reported
// ("frmTJVoteKey_GetKeyExplain") and gives the text built so far.
QString GetKeyExplain(int16_t style, const QString& answer, int16_t noKey);

} // namespace vt
