/*
 * Shows the stored results of agenda items in one of two ways: as a list of every item of one
 * type, or, for elections and batch votes, as a detail table of one chosen item. The type combo
 * rebuilds the list through IniTable and LoadVote. For types 2 and 30, LoadVote also fills the
 * item combo and calls ShowTable on the first item, whose detail replaces the list in the same
 * grid. entries_ keeps each listed item's name, id and type, so a combo position can be turned
 * back into an item. ShowTable reads the item into gtFVYA, gtFlowPar and gVoteResult, and keeps
 * the present and not-pressed counts for the Word export.
 */
#include "reports/frmTJVote.h"

#include "core/GeneralHelpers.h"
#include "core/Twips.h"
#include "core/mdlGeneralSub.h"
#include "core/mdlString.h"
#include "core/widgets/mdlForm.h"
#include "core/widgets/OpenBox.h"
#include "data/mdlDb.h"
#include "data/mdlDbPrivate.h"
#include "data/mdlFlowEdit.h"
#include "data/mdlFlowPar.h"
#include "data/mdlTally.h"
#include "data/mdlVote.h"
#include "data/mdlVoteItem.h"
#include "reports/ReportGrid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

namespace vt
{

namespace
{
const QString kCR = QStringLiteral("\r");

// The label is sized to its text before it is moved to the twip position.
QLabel* BarLabel(QWidget* parent, const QString& name, const QString& text, int x, int y)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    l->adjustSize();
    l->move(TwipsToPx(x), TwipsToPx(y));
    return l;
}
} // namespace

frmTJVote* frmTJVote::instance()
{
    // As with the other reports, a destroyed window leaves self_ null, and the next call rebuilds
    // and loads it.
    if (self_.isNull()) {
        self_ = new frmTJVote;
        FormLoaded(self_);
        self_->Form_Load();
    }
    return self_;
}

void frmTJVote::ShowModal(QWidget* caller)
{
    ExecBox(instance(), caller);
}

frmTJVote::frmTJVote() : ReportForm(QStringLiteral("frmTJVote"), QStringLiteral("议案结果"), 15240, 11010)
{
    placeTw(picPrint_, 90, 0, 15060, 9585);
    // The meeting's name reaches a little into the title box below it, as
    // designed; neither box draws its text where they meet.
    placeTw(txtMeet_, 0, 210, 15000, 585);
    placeTw(txtSessions_, 0, 720, 15000, 585);
    placeTw(mshTable_, 180, 1890, 14805, 7485);
    QFont gridFont(QStringLiteral("宋体"));
    gridFont.setPointSize(9);
    mshTable_->setFont(gridFont);
    labTypeAddTitle_ = new QLabel(QStringLiteral("应到人数:"), picPrint_);
    labTypeAddTitle_->setObjectName(QStringLiteral("labTypeAddTitle"));
    labTypeAddTitle_->setFont(labMan_->font());
    labTypeAddTitle_->adjustSize();
    labTypeAddTitle_->move(TwipsToPx(4080), TwipsToPx(1530));
    labDateTitle_->setText(QStringLiteral("表决日期："));

    placeTw(picEdit_, 120, 9732, 15072, 670);
    slabVoteStyle_ = BarLabel(picEdit_, QStringLiteral("slabVoteStyle"), QStringLiteral("议案类别:"), 120, 264);
    cboVoteStyle_ = new QComboBox(picEdit_);
    cboVoteStyle_->setObjectName(QStringLiteral("cboVoteStyle"));
    placeTw(cboVoteStyle_, 1032, 216, 1770, 315);
    labVote_ = BarLabel(picEdit_, QStringLiteral("labVote"), QStringLiteral("议案名称:"), 3276, 276);
    cboVote_ = new QComboBox(picEdit_);
    cboVote_->setObjectName(QStringLiteral("cboVote"));
    placeTw(cboVote_, 4116, 216, 5265, 315);
    placeTw(chkSel_, 9996, 156, 1140, 405);
    placeTw(cmdMenu_[2], 11208, 132, 1215, 405);
    placeTw(cmdMenu_[3], 12492, 132, 1215, 405);
    placeTw(cmdMenu_[0], 13776, 132, 1215, 405);
    cmdMenu_[1]->hide(); // this report has no column chooser
    placeTw(ProgressBar1_, 0, 10485, 15360, 255);
    // Picking a type rebuilds the whole table. Picking an item shows its detail, with combo index
    // 0 meaning entry 1.
    connect(cboVoteStyle_, &QComboBox::activated, this, [this] { IniTable(); });
    connect(cboVote_, &QComboBox::activated, this, [this](int index) {
        // The item combo is visible only after LoadVote has listed type 2 or 30.
        if (!cboVote_->isHidden())
            ShowTable(index + 1);
    });
}

void frmTJVote::Form_Load()
{
    loaded_ = false;
    ResizeFrm(this, 1);
    loaded_ = true;
    cboVoteStyle_->clear();
    cboVoteStyle_->addItem(QStringLiteral("全部"));
    // Index 0 is "全部", so combo index p stands for gAvailStyle[p - 1], which is how IniTable reads
    // it.
    for (int32_t style : gAvailStyle)
        cboVoteStyle_->addItem(GetItemTypeName(int16_t(style)));
    cboVoteStyle_->setCurrentIndex(0);
    IniTable();
}

void frmTJVote::IniTable()
{
    txtMeet_->setText(ReportMeetName());
    txtSessions_->setText(cboVoteStyle_->currentText() + QStringLiteral("结果"));
    labMan_->setText(QString::number(gtMeetInfo.hy_manproper));
    labMan_->adjustSize();
    const int p = cboVoteStyle_->currentIndex();
    if (p < 0)
        return;
    // Each column takes a fifth of the grid plus an offset, and the offsets add up to -440 twips.
    // With a 14805-twip grid, w = 2961 and the widths are 941, 4861, 4861, 2761 and 941, 14365 in
    // all.
    const int w = PxToTwips(mshTable_->width()) / 5;
    mshTable_->clearCells();
    mshTable_->setCols(5);
    mshTable_->setRows(2);
    const char* headers[5] = {"议案号", "议案标题", "议案结果", "表决时间", "导出"};
    const int widths[5] = {w - 2020, w + 1900, w + 1900, w - 200, w - 2020};
    for (int c = 0; c < 5; ++c) {
        mshTable_->setText(0, c, QString::fromUtf8(headers[c]));
        mshTable_->setColWidth(c, widths[c]);
    }
    mshTable_->clearRow(1);
    // A type of -1 asks LoadVote for every item.
    LoadVote(p == 0 ? int16_t(-1) : int16_t(gAvailStyle[size_t(p - 1)]));

    labDateTitle_->setText(QStringLiteral("表决日期："));
    // A meeting of several days shows its first and last day.
    labDate_->setText(gtMeetInfo.hy_dateend == gtMeetInfo.hy_datebegin || gtMeetInfo.hy_dateend.isEmpty()
                          ? gtMeetInfo.hy_datebegin
                          : gtMeetInfo.hy_datebegin + QStringLiteral(" 至 ") + gtMeetInfo.hy_dateend);
    alignDateTitle();
}

void frmTJVote::LoadVote(int16_t style)
{
    QString sql;
    // Type 2 also lists type 34 items, sorted by type and then number, while type 30 lists only
    // itself. Only the last query has a parameter, which is bound to the type.
    if (style < 0)
        sql = QStringLiteral("Select * From T_YA Order By ya_no");
    else if (style == 30)
        sql = QStringLiteral("Select * From T_YA Where ya_style In(30)Order by ya_style, ya_no");
    else if (style == 2)
        sql = QStringLiteral("Select * From T_YA Where ya_style In(2,34)Order by ya_style, ya_no");
    else
        sql = QStringLiteral("Select * From T_YA Where ya_style=?  Order By ya_no");
    const bool opened = style >= 0 && style != 2 && style != 30 ? OpenAdoRst(sql, {int(style)}) : OpenAdoRst(sql);
    if (opened) {
        const Recordset rst = gAdoRst;
        // Grid row i and entries_[i - 1] both come from record i - 1, so the two stay aligned.
        mshTable_->setRows(rst.count() + 1);
        entries_.clear();
        for (int i = 1; i <= rst.count(); ++i) {
            ShowVoteResult(i, rst.text(i - 1, QStringLiteral("ya_name")), rst.text(i - 1, QStringLiteral("ya_result")),
                           int(rst.number(i - 1, QStringLiteral("ya_no"))),
                           rst.text(i - 1, QStringLiteral("ya_date")).trimmed());
            entries_.push_back({rst.text(i - 1, QStringLiteral("ya_name")),
                                int32_t(rst.number(i - 1, QStringLiteral("ya_id"))),
                                int16_t(rst.number(i - 1, QStringLiteral("ya_style")))});
        }
        mshTable_->fitRows();
    }
    CloseAdoRst();
    // Types 2 and 30 show the item combo and the head-count label, and the first item's detail
    // then replaces the list in the grid.
    const bool detail = style == 2 || style == 30;
    labVote_->setVisible(detail);
    cboVote_->setVisible(detail);
    labTypeAddTitle_->setVisible(detail);
    if (detail) {
        cboVote_->clear();
        if (opened)
            for (const Entry& e : entries_)
                cboVote_->addItem(e.name);
        // With no items the combo stays empty and the list remains in the grid.
        if (cboVote_->count() > 0) {
            cboVote_->setCurrentIndex(0);
            ShowTable(1);
        }
    }
    checkSelectAll();
}

void frmTJVote::ShowVoteResult(int row, const QString& name, const QString& result, int no, const QString& date)
{
    mshTable_->setText(row, 0, QString::number(no));
    mshTable_->setText(row, 1, name);
    QStringList fields;
    // Only a result whose split count is 7 shows its field at index 6 as the outcome; any other
    // result leaves the cell empty.
    mshTable_->setText(row, 2, SplitEsc(fields, result, QLatin1Char('|')) == 7 ? fields[6] : QString());
    mshTable_->setText(row, 3, date);
    mshTable_->setText(row, 4, kExportMark);
}

int frmTJVote::SplitResultTxtValue(QStringList& sAry, const QString& sLine)
{
    const int n = sLine.endsWith(QLatin1Char(')')) ? 3 : 2;
    sAry = QStringList();
    for (int i = 0; i < n; ++i)
        sAry << QString();
    int b = 0; // 1-based position of the last cut
    // The scan runs from the end, so the last ":" separates name from votes and a name containing
    // ":" stays whole. Trace "张三:120(45.5%)", 13 characters: "(" at position 7 gives sAry[2] =
    // "45.5%" and b = 7. Then ":" at position 3 gives sAry[1] = mid(3, 3) = "120" and sAry[0] =
    // "张三", and the result is 3.
    for (int pos = sLine.size(); pos >= 1; --pos) {
        const QChar ch = sLine[pos - 1];
        if (ch == QLatin1Char('(') && n == 3) {
            sAry[2] = sLine.mid(pos, sLine.size() - 1 - pos);
            b = pos;
        } else if (ch == QLatin1Char(':')) {
            if (n == 3 && b == 0)
                break; // a percent without its "(" after the name
            // Without a percent, the votes run from the ":" to the end, so "李四:98" gives "李四" and
            // "98".
            sAry[1] = n == 3 ? sLine.mid(pos, b - pos - 1) : sLine.mid(pos);
            b = pos;
            sAry[0] = sLine.left(b - 1);
            return n;
        }
    }
    sAry = QStringList();
    return -1;
}

void frmTJVote::ShowTable(int position)
{
    // The grid is emptied first, so a bad position or an unreadable item leaves it empty.
    mshTable_->clearCells();
    if (position < 1 || position > int(entries_.size()))
        return;
    const Entry e = entries_[size_t(position - 1)];
    // GetgtFVYA fills gtFVYA and GetDBFlowPar the flow parameters; SplitVoteResult then fills
    // gVoteResult from the stored result.
    if (!GetgtFVYA(e.id) || !GetDBFlowPar(e.style, gtFVYA.ya_par))
        return;
    SplitVoteResult(gtFVYA.ya_result);
    QStringList parts;
    SplitEsc(parts, gVoteResult.sResult, QLatin1Char('\r'));
    const int W = PxToTwips(mshTable_->width());
    if (e.style == 2 || e.style == 34) {
        // An election result needs exactly three parts, and the middle part holds the candidate
        // lines.
        if (parts.size() != 3)
            return;
        QStringList lines;
        if (SplitEsc(lines, parts[1], QLatin1Char('\r'), true) < 0)
            return;
        // The first line decides for all rows whether there is a percent column: 5 columns with
        // it, 4 without.
        const bool percent = lines[0].endsWith(QLatin1Char(')'));
        const int cols = percent ? 5 : 4;
        mshTable_->setRows(lines.size() + 1);
        mshTable_->setCols(cols);
        QStringList headers{QStringLiteral("序号"), QStringLiteral("姓名"), QStringLiteral("得票")};
        QList<int> widths{800, 4000, 1000};
        if (percent) {
            headers << QStringLiteral("百分比");
            widths << 1000;
        }
        headers << QStringLiteral("导出");
        widths << 500;
        for (int c = 0; c < cols; ++c) {
            mshTable_->setText(0, c, headers[c]);
            mshTable_->setColWidth(c, widths[c]);
        }
        for (int i = 0; i < lines.size(); ++i) {
            mshTable_->clearRow(i + 1);
            QStringList values;
            const int n = SplitResultTxtValue(values, lines[i]);
            if (n < 0) {
                // A line that is no candidate line stops the table; the rows before it stay.
                SetLastError(5, QStringLiteral("无效的过程调用或参数"));
                ShowErr(QStringLiteral("frmTJVote_ShowTable"), QString());
                return;
            }
            // A line whose part count differs from what the header expects leaves its row blank,
            // without a running number.
            if (n != cols - 2)
                continue;
            mshTable_->setText(i + 1, 0, QString::number(i + 1));
            for (int j = 0; j < values.size(); ++j)
                mshTable_->setText(i + 1, j + 1, values[j]);
            mshTable_->setText(i + 1, cols - 1, kExportMark);
        }
    } else if (e.style == 30) {
        if (parts.size() < 3)
            return;
        IniCurFlowItem();
        QStringList names;
        GetVoteKeySet(names, gtFVYA.ya_type2, true);
        if (gtFlowPar.BatchPar.iShowPass > 0)
            names << QStringLiteral("结果");
        // names[0] is not shown. names 1 to k become the key columns, placed between the number
        // and name columns at the front and the export column at the end, so C = k + 3.
        const int k = int(names.size()) - 1;
        const int C = k + 3;
        // The name column is 1.2 equal shares wide. The key columns divide what is left after it
        // and the 800-wide number column by C - 2. With W = 14805 and k = 3: C = 6, u = 2467, w1 =
        // 2960, and each key column is (14805 - 800 - 2960) / 4 = 2761.
        const int u = W / C;
        const int w1 = int(Nearest(u * 1.2));
        // There is one row per vote item, numbered 0 to giVoteItemCount.
        const int items = giVoteItemCount + 1;
        mshTable_->setCols(C);
        mshTable_->setRows(items + 1);
        mshTable_->setText(0, 0, QStringLiteral("序号"));
        mshTable_->setColWidth(0, 800);
        mshTable_->setText(0, 1, QStringLiteral("名称"));
        mshTable_->setColWidth(1, w1);
        for (int c = 1; c <= k; ++c) {
            mshTable_->setText(0, c + 1, names[c]);
            mshTable_->setColWidth(c + 1, (W - 800 - w1) / (C - 2));
        }
        mshTable_->setText(0, C - 1, QStringLiteral("导出"));
        TextArray counts;
        if (items > 0) {
            // counts is sized items - 1 by 9 before GetDBAryVoteKey fills it from the stored key
            // counts. At most 9 key columns get a count, and none do when counts is not
            // two-dimensional.
            counts.resize(items - 1, 9);
            GetDBAryVoteKey(30, gVoteResult.sKeyCount, counts);
        }
        for (int j = 0; j < items; ++j) {
            mshTable_->clearRow(j + 1);
            const VoteItemType& it = gtVoteItem[size_t(j)];
            mshTable_->setText(j + 1, 0, QString::number(j + 1));
            // A sub-name, when set, is shown instead of the name.
            mshTable_->setText(j + 1, 1, it.sSubName.isEmpty() ? it.sName : it.sSubName);
            for (int c = 1; c <= k && c <= 9; ++c)
                mshTable_->setText(j + 1, c + 1, counts.dims() == 2 ? counts.at(j, c) : QString());
            mshTable_->setText(j + 1, C - 1, kExportMark);
        }
    } else {
        // Other types leave the grid empty and keep the earlier head counts.
        return;
    }
    // The counts are kept for exportSpec, which puts them into the Word template.
    present_ = gVoteResult.iPresent;
    noPress_ = gVoteResult.iNoPress;
    labTypeAddTitle_->setText(QStringLiteral("实到人数：") + QString::number(present_) +
                              QStringLiteral("        未按人数：") + QString::number(noPress_));
    labTypeAddTitle_->adjustSize();
}

ReportExportSpec frmTJVote::exportSpec() const
{
    ReportExportSpec s;
    // Detail mode is recognised by the item combo being visible; only in that mode are @MEN1 and
    // @MEN0 replaced with the present and not-pressed counts.
    const bool detail = !cboVote_->isHidden();
    s.excelDivisor = 150;
    s.wordTemplate = detail ? QStringLiteral("通用模板.dot") : QStringLiteral("议案表决模板.dot");
    s.wordDivisor = detail ? 150 : 0;
    s.name = detail ? QStringLiteral("表决明细报表") : QStringLiteral("议案表决报表");
    QList<QPair<QString, QString>> extra;
    if (detail)
        extra = {{QStringLiteral("@MEN1"), QString::number(present_)},
                 {QStringLiteral("@MEN0"), QString::number(noPress_)}};
    s.replaceTable = titleReplaceTable(extra);
    return s;
}

} // namespace vt
