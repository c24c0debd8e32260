/*
 * For one item whose ya_rule is above 0, lists every stored answer with the delegate who gave it,
 * and turns each raw answer into readable text. LoadNameVote fills the item combo and the parallel
 * lists ids_ and names_, marking items held with a result but no answers. IniTable builds the
 * six-column grid, and LoadNameVoteKey reads the item, its flow parameters and its answers.
 * GetKeyExplain decodes one answer by item type, naming vote item rows from giVoteItemCount and
 * gtVoteItem, so these must describe the current item before it runs.
 */
#include "reports/frmTJVoteKey.h"

#include "core/GeneralHelpers.h"
#include "core/Twips.h"
#include "core/mdlGeneralSub.h"
#include "core/mdlString.h"
#include "core/widgets/mdlForm.h"
#include "core/widgets/OpenBox.h"
#include "data/mdlAgendaItem.h"
#include "data/mdlDb.h"
#include "data/mdlDbPrivate.h"
#include "data/mdlFlowEdit.h"
#include "data/mdlFlowPar.h"
#include "data/mdlScanKey.h"
#include "data/mdlVoteItem.h"
#include "reports/ReportGrid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <set>

namespace vt
{

namespace
{
int WholeValue(const QString& text)
{
    return int(Nearest(LeadingNumber(text)));
}

// Returns the name of a vote item row, or empty text when the row lies beyond giVoteItemCount or
// the item array.
QString RowName(int row)
{
    return row >= 0 && row <= giVoteItemCount && row < int(gtVoteItem.size()) ? gtVoteItem[size_t(row)].sName
                                                                               : QString();
}

const QString kWithoutAnswers = QStringLiteral("（有表决结果，本机没有记名明细）");

void ReportExplainError()
{
    SetLastError(9, QStringLiteral("下标越界"));
    ShowErr(QStringLiteral("frmTJVoteKey_GetKeyExplain"), QString());
}
} // namespace

QString GetKeyExplain(int16_t style, const QString& answer, int16_t noKey)
{
    // The answer is split into fields at '|'; fewer than two fields give empty text.
    const QStringList e = answer.split(QLatin1Char('|'));
    const int k = int(e.size()) - 1;
    if (k < 1)
        return {};
    QStringList parts;
    switch (style) {
    // For type 2, each character of field 1 stands for one row, and a 1 picks that row: "0101"
    // names rows 1 and 3.
    case 2:
        for (int i = 1; i <= e[1].size(); ++i)
            if (WholeValue(e[1].mid(i - 1, 1)) == 1)
                parts << RowName(i - 1);
        return QStringLiteral("选举:") + parts.join(QLatin1Char(','));
    case 3:
        return e[1];
    // For types 30, 31 and 33, field i answers row i - 1. Empty fields are left out, and the lines
    // are joined with '\r'.
    case 30:
    case 31:
    case 33:
        for (int i = 1; i <= k; ++i) {
            if (e[i].isEmpty())
                continue;
            if (style == 33) {
                parts << RowName(i - 1) + QLatin1Char(':') + e[i];
                continue;
            }
            QStringList options;
            const int row = i - 1;
            // The row's sMode minus one picks the key set: vote keys for type 30, evaluation keys
            // for 31. A value from 1 to the set's returned last index shows that option; anything
            // else shows "未按".
            const int16_t set = int16_t(row <= giVoteItemCount && row < int(gtVoteItem.size())
                                            ? WholeValue(gtVoteItem[size_t(row)].sMode) - 1
                                            : -1);
            const int last = style == 30 ? GetVoteKeySet(options, set, true) : GetEvalKeySet(options, set, true);
            const int v = WholeValue(e[i]);
            parts << RowName(row) + QLatin1Char(':') +
                         (v < 1 || v > last ? QStringLiteral("未按") : options[v]);
        }
        return parts.join(QLatin1Char('\r'));
    // For type 34, every row whose field is above 0 is named, followed by the comma-separated
    // names in field 0.
    case 34:
        for (int i = 1; i <= k; ++i)
            if (LeadingNumber(e[i]) > 0)
                parts << RowName(i - 1);
        for (const QString& name : e[0].split(QLatin1Char(',')))
            if (!name.isEmpty())
                parts << name;
        return QStringLiteral("选举:") + parts.join(QLatin1Char(','));
    case 6: {
        // Quiz items: a 32-position mask of the options chosen.
        if (answer.size() == 32)
            for (int i = 1; i <= 32; ++i)
                if (answer[i - 1] == QLatin1Char('1') && i - 1 <= giVoteItemCount)
                    parts << RowName(i - 1);
        return QStringLiteral("选项:") + parts.join(QLatin1Char(','));
    }
    // For other types, field 1 is a row index. If it is out of range, the item's noKey row is used
    // instead; if that fails too, an out-of-range error is shown and the text stays empty.
    default: {
        int v = WholeValue(e[1]);
        if (v < 0 || v > giVoteItemCount)
            v = noKey;
        if (v < 0 || v > giVoteItemCount || v >= int(gtVoteItem.size())) {
            ReportExplainError();
            return {};
        }
        return gtVoteItem[size_t(v)].sName;
    }
    }
}

frmTJVoteKey* frmTJVoteKey::instance()
{
    if (self_.isNull()) {
        self_ = new frmTJVoteKey;
        FormLoaded(self_);
        self_->Form_Load();
    }
    return self_;
}

void frmTJVoteKey::ShowModal(QWidget* caller)
{
    ExecBox(instance(), caller);
}

bool frmTJVoteKey::SetShowAryLevel(const QString& text)
{
    // Always returns false, leaving 5 lists of 7 empty strings.
    showAryLevel_.assign(5, QStringList(7, QString()));
    for (const QString& level : text.split(QLatin1Char('<'))) {
        const QStringList fields = level.split(QLatin1Char('/'));
        Q_UNUSED(fields); // the entries stay empty
    }
    return false;
}

void frmTJVoteKey::SetShowLevel(const QString& text)
{
    // Takes the first '/' field plus one, rounded half to even, so "3/..." gives 4. A value
    // outside the 16-bit range shows an overflow error and leaves showLevel_ as it was.
    const double level = RoundHalfEven(LeadingNumber(text.section(QLatin1Char('/'), 0, 0)) + 1);
    if (!(level >= -32768 && level <= 32767)) {
        SetLastError(6, QStringLiteral("溢出"));
        ShowErr(QStringLiteral("frmTJVoteKey_SetShowLevel"), QString());
        return;
    }
    showLevel_ = int16_t(level);
}

frmTJVoteKey::frmTJVoteKey()
    : ReportForm(QStringLiteral("frmTJVoteKey"), QStringLiteral("投票明细"), 15240, 10950)
{
    // A pixel left of its design, so the grid keeps its designed width and
    // still ends inside the window, which the frame has made narrower.
    placeTw(mshTable_, 195, 1890, 14805, 7485);
    placeTw(picEdit_, 60, 9840, 15144, 670);
    auto* slab = new QLabel(QStringLiteral("议案名称:"), picEdit_);
    slab->setObjectName(QStringLiteral("slabVoteStyle"));
    slab->move(TwipsToPx(60), TwipsToPx(192));
    cboVoteStyle_ = new QComboBox(picEdit_);
    cboVoteStyle_->setObjectName(QStringLiteral("cboVoteStyle"));
    placeTw(cboVoteStyle_, 972, 156, 6975, 315);
    placeTw(chkSel_, 9816, 96, 1140, 405);
    placeTw(cmdMenu_[2], 11016, 72, 1215, 405);
    placeTw(cmdMenu_[3], 12312, 72, 1215, 405);
    placeTw(cmdMenu_[0], 13608, 72, 1215, 405);
    cmdMenu_[1]->hide();
    placeTw(ProgressBar1_, 0, 10644, 15240, 300);
    // Each pick rebuilds the table for the chosen item.
    connect(cboVoteStyle_, &QComboBox::activated, this, [this] { IniTable(); });
}

void frmTJVoteKey::Form_Load()
{
    loaded_ = false;
    ResizeFrm(this, 1);
    loaded_ = true;
    // The first item is selected only when there is one; IniTable runs either way.
    if (LoadNameVote())
        cboVoteStyle_->setCurrentIndex(0);
    IniTable();
}

bool frmTJVoteKey::LoadNameVote()
{
    bool found = false;
    // A backup machine that took over may hold an item's result without its
    // answers, which were still to come with the meeting file: said where the item is listed.
    std::set<int32_t> lacking;
    for (const ResultWithoutAnswers& i : NamedResultsWithoutAnswers())
        lacking.insert(i.ya_id);
    if (OpenAdoRst(QStringLiteral("Select * From T_YA Where ya_rule>0 Order By ya_no"))) {
        const Recordset rst = gAdoRst;
        // Index 0 of ids_ and names_ is a placeholder, so combo index i matches entry i + 1. When
        // the query does not open, both lists keep their earlier contents.
        ids_.assign(1, 0);
        names_.assign(1, QString());
        cboVoteStyle_->clear();
        for (int i = 0; i < rst.count(); ++i) {
            const QString name = rst.text(i, QStringLiteral("ya_name"));
            const int32_t id = int32_t(Nearest(rst.number(i, QStringLiteral("ya_id"))));
            // The combo shows the marker on items lacking answers, while names_ keeps the plain
            // name for the title.
            cboVoteStyle_->addItem(lacking.count(id) ? name + kWithoutAnswers : name);
            ids_.push_back(id);
            names_.push_back(name);
        }
        found = rst.count() > 0;
    }
    CloseAdoRst();
    return found;
}

void frmTJVoteKey::IniTable()
{
    txtMeet_->setText(ReportMeetName());
    const int chosen = cboVoteStyle_->currentIndex() + 1;
    txtSessions_->setText((chosen > 0 && chosen < int(names_.size()) ? names_[size_t(chosen)] : QString()) +
                          QStringLiteral("结果"));
    labMan_->setText(QString::number(gtMeetInfo.hy_manproper));
    labMan_->adjustSize();
    // The six columns take a sixth of the grid plus offsets that sum to -500. A 14805-twip grid
    // gives w = 2467 and widths 1267, 1267, 1967, 5467, 3067 and 1267.
    const int w = PxToTwips(mshTable_->width()) / 6;
    mshTable_->clearCells();
    mshTable_->setCols(6);
    mshTable_->setRows(2);
    // The first column shows the IC number or the seat, matching the sort order LoadNameVoteKey
    // picks.
    const QString first = gtMeetInfo.hy_icvote == 1 ? QStringLiteral("IC卡号") : QStringLiteral("座位编号");
    const QStringList headers{first,
                              QStringLiteral("代表编号"),
                              QStringLiteral("姓名"),
                              QStringLiteral("单位"),
                              QStringLiteral("投票结果"),
                              QStringLiteral("导出")};
    const int widths[6] = {w - 1200, w - 1200, w - 500, w + 3000, w + 600, w - 1200};
    for (int c = 0; c < 6; ++c) {
        mshTable_->setText(0, c, headers[c]);
        mshTable_->setColWidth(c, widths[c]);
    }
    mshTable_->clearRow(1);
    // An empty combo gives pos 0, which looks up the placeholder id 0. Only an empty ids_, as when
    // the list never opened, reaches the error.
    const int pos = cboVoteStyle_->currentIndex() + 1;
    if (pos < 0 || pos >= int(ids_.size())) {
        // The item list could not be read: there are no ids to look in.
        SetLastError(9, QStringLiteral("下标越界"));
        ShowErr(QStringLiteral("frmTJVoteKey_IniTable"), QString());
        return;
    }
    LoadNameVoteKey(ids_[size_t(pos)]);
    alignDateTitle();
}

void frmTJVoteKey::LoadNameVoteKey(int32_t yaId)
{
    if (!GetgtFVYA(yaId))
        return;
    const int16_t style = gtFVYA.ya_style;
    const int16_t noKey = gtFVYA.ya_nokey;
    labDateTitle_->setText(QStringLiteral("表决日期："));
    labDate_->setText(gtFVYA.ya_date);
    alignDateTitle();
    // The item's stored answers are read into the keypad table before its
    // parameters; nothing here reads the answer arrays, which the live
    // screens size again when they take an item up.
    IniRecvKey();
    // Loading the flow parameters and IniCurFlowItem comes before the rows, which read
    // giVoteItemCount and gtVoteItem through GetKeyExplain.
    if (!GetDBFlowPar(style, gtFVYA.ya_par))
        return;
    IniCurFlowItem();
    const bool card = gtMeetInfo.hy_icvote == 1;
    const QString sql = QStringLiteral("SELECT T_AJ.aj_key, T_RY.ry_no, T_RY.ry_name,"
                                       "T_RY.ry_seat,T_RY.ry_ic,T_RY.ry_unit FROM "
                                       "(T_AJ INNER JOIN T_RY ON T_AJ.ry_id = T_RY.ry_id)"
                                       " INNER JOIN T_YA ON T_AJ.ya_id = T_YA.ya_id Where T_AJ.ya_id = ?") +
                        (card ? QStringLiteral(" Order By T_RY.ry_ic") : QStringLiteral(" Order By T_RY.ry_seat"));
    // Rows are filled only when the query opens and glCntRecord reports records; otherwise the
    // grid keeps its single blank row.
    if (OpenAdoRst(sql, {yaId}) && glCntRecord > 0) {
        const Recordset rst = gAdoRst;
        mshTable_->setRows(rst.count() + 1);
        for (int i = 1; i <= rst.count(); ++i) {
            const int r = i - 1;
            mshTable_->setText(i, 0, rst.text(r, card ? QStringLiteral("ry_ic") : QStringLiteral("ry_seat")));
            mshTable_->setText(i, 1, rst.text(r, QStringLiteral("ry_no")));
            mshTable_->setText(i, 2, rst.text(r, QStringLiteral("ry_name")));
            mshTable_->setText(i, 3, rst.text(r, QStringLiteral("ry_unit")));
            // The raw aj_key answer is decoded with the item's type, and noKey serves as the
            // fallback row.
            mshTable_->setText(i, 4, GetKeyExplain(style, rst.text(r, QStringLiteral("aj_key")), noKey));
            mshTable_->setText(i, 5, kExportMark);
        }
    }
    CloseAdoRst();
    checkSelectAll();
}

ReportExportSpec frmTJVoteKey::exportSpec() const
{
    ReportExportSpec s;
    s.wordTemplate = QStringLiteral("计名投票模板.dot");
    s.name = QStringLiteral("计名投票报表");
    s.excelDivisor = 150;
    s.wordDivisor = 0;
    s.replaceTable = titleReplaceTable();
    return s;
}

} // namespace vt
