/*
 * Lists the open meeting's delegates with their sign-in data in a 19-column grid, and keeps the
 * operator's column widths in the settings. instance builds the one window, registers the width
 * saving for closing, and loads it. Form_Load fills the grid through IniTable, which reads the
 * rows (LoadSign) before it sizes the columns (RefreshTJ). gSysPar.StatSign holds one comma-joined
 * show flag per column and gSysPar.StatSignW the comma-joined widths. The chooser button saves the
 * current widths first and then opens the column chooser for kind 0.
 */
#include "reports/frmTJSign.h"

#include "core/FormSwitch.h"
#include "core/GeneralHelpers.h"
#include "core/SysPar.h"
#include "core/Twips.h"
#include "core/mdlGeneralSub.h"
#include "core/mdlIniFile.h"
#include "core/mdlString.h"
#include "core/widgets/mdlForm.h"
#include "core/widgets/OpenBox.h"
#include "data/mdlDb.h"
#include "data/mdlDbPrivate.h"
#include "data/mdlSysDB.h"
#include "reports/ReportGrid.h"
#include "reports/frmTJFieldSet.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

namespace vt
{

namespace
{
// Column 0 is the running number, columns 1 to 17 are the delegate fields of kSignFields, and
// column 18 is the export mark.
constexpr int kSignCols = 19;
// Delegate fields of columns 1 to 17, after the running number.
const char* const kSignFields[] = {"ry_no",      "ry_name",    "ry_sex",   "ry_group",  "ry_nation", "ry_langue",
                                   "ry_seat",    "ry_ic",      "ry_unit",  "ry_address", "ry_position",
                                   "ry_tel",     "ry_zipcode", "ry_email", "ry_fox",    "ry_resume",
                                   "ry_signTime"};
} // namespace

frmTJSign* frmTJSign::instance()
{
    // self_ is a QPointer, so it reads null once the window has been destroyed, and the next call
    // builds and loads a fresh one.
    if (self_.isNull()) {
        self_ = new frmTJSign;
        FormLoaded(self_);
        self_->KeepWidthsOnClose();
        self_->Form_Load();
    }
    return self_;
}

void frmTJSign::ShowModal(QWidget* caller)
{
    frmTJSign* f = instance();
    ExecBox(f, caller);
}

frmTJSign::frmTJSign() : ReportForm(QStringLiteral("frmTJSign"), QStringLiteral("签到报表"), 15240, 11010)
{
    placeTw(picEdit_, 8532, 9816, 6684, 670);
    chkSel_->move(0, TwipsToPx(120));
    const int xs[4] = {5175, 1275, 2572, 3873};
    for (int i = 0; i < 4; ++i)
        placeTw(cmdMenu_[size_t(i)], xs[i], 132, 1215, 405);
    // Menu button 1 opens the column chooser; Form_Load disables it for operators of level 1 or
    // below.
    connect(cmdMenu_[1], &QPushButton::clicked, this, [this] { cmdMenu1_Click(); });
    ProgressBar1_->show();
}

namespace {
constexpr int kGroupCol = 4;     // 代表团
constexpr int kSignTimeCol = 17; // 签到时间
} // namespace

void frmTJSign::Form_Load()
{
    loaded_ = false;
    ResizeFrm(this, 1);
    loaded_ = true;
    gCurFormIdx = FormNo::Operators; // the sign-in report's mark; left so after it closes
    IniTable();
    if (gOperatorLevel <= 1)
        cmdMenu_[1]->setEnabled(false);
}

void frmTJSign::IniTable()
{
    txtMeet_->setText(ReportMeetName());
    txtSessions_->setText(QStringLiteral("签到结果"));
    labMan_->setText(QString::number(gtMeetInfo.hy_manproper));
    labMan_->adjustSize();

    mshTable_->clearCells();
    mshTable_->setCols(kSignCols);
    mshTable_->setRows(2);
    const char* headers[kSignCols] = {"序号", "代表编号", "姓名", "姓别", "代表团", "民族", "语言",
                                      "座位编号", "IC卡号", "单位", "地址", "职务", "电话", "邮编",
                                      "Email", "传真", "简介", "签到时间", "导出"};
    for (int c = 0; c < kSignCols; ++c)
        mshTable_->setText(0, c, QString::fromUtf8(headers[c]));
    mshTable_->clearRow(1);
    // The export-mark column starts 600 wide; RefreshTJ may then set it from the stored widths.
    mshTable_->setColWidth(kSignCols - 1, 600);

    // Rows are filled before widths are set, so fitColToContents in RefreshTJ can measure the
    // delegation and sign-in time texts.
    LoadSign();
    RefreshTJ();

    labDateTitle_->setText(QStringLiteral("签到人数:"));
    labDate_->setText(QString::number(GetSignedCount()));
    alignDateTitle();
}

void frmTJSign::LoadSign()
{
    // Grid row r holds record r - 1. CloseAdoRst runs whether or not the query opened.
    if (OpenAdoRst(GetRYSelectSQL(gtMeetInfo.hy_icvote))) {
        const Recordset rst = gAdoRst;
        mshTable_->setRows(rst.count() + 1);
        for (int r = 1; r <= rst.count(); ++r) {
            mshTable_->setText(r, 0, QString::number(r));
            for (int c = 1; c <= 17; ++c)
                mshTable_->setText(r, c, rst.text(r - 1, QString::fromLatin1(kSignFields[c - 1])));
            mshTable_->setText(r, kSignCols - 1, kExportMark);
        }
    }
    CloseAdoRst();
    checkSelectAll();
}

void frmTJSign::RefreshTJ()
{
    QStringList flags, widths;
    const int f = SplitEsc(flags, gSysPar.StatSign, QLatin1Char(','), true);
    const int w = SplitEsc(widths, gSysPar.StatSignW, QLatin1Char(','), true);
    // e is the last column index, 18. The check wants 17 flags (f = 16) and 19 widths (w = 18),
    // since the loops index flags up to f and widths up to e. With any other count the grid keeps
    // the widths IniTable gave it.
    const int e = mshTable_->cols() - 1;
    if (f == e - 2 && w == e) {
        // A column up to f is hidden (width 0) when its flag's leading number is 0; otherwise it
        // takes its stored width, rounded. For example, flag "1" with width "1500" gives 1500, and
        // flag "0" gives 0 whatever the width.
        for (int i = 0; i <= f; ++i)
            mshTable_->setColWidth(i,
                                   LeadingNumber(flags[i]) == 0 ? 0 : int(Nearest(LeadingNumber(widths[i]))));
        for (int i = f + 1; i <= e; ++i)
            mshTable_->setColWidth(i, int(Nearest(LeadingNumber(widths[i]))));
    }
    // The delegation and the sign-in time are never cut or wrapped.
    mshTable_->fitColToContents(kGroupCol);
    mshTable_->fitColToContents(
        kSignTimeCol,
        mshTable_->fontMetrics().horizontalAdvance(QStringLiteral("0000-00-00  00:00:00")) + 12);
}

void frmTJSign::SaveColWidth()
{
    QStringList flags, widths;
    int f = SplitEsc(flags, gSysPar.StatSign, QLatin1Char(','), true);
    int w = SplitEsc(widths, gSysPar.StatSignW, QLatin1Char(','), true);
    const int cols = mshTable_->cols();
    int n = w;
    // When the stored list lacks one entry per column, it is replaced by empty entries and every
    // column is written. For example, 19 columns with w = 17 start afresh with n = 18.
    if (cols != w + 1) {
        widths = QStringList();
        for (int i = 0; i < cols; ++i)
            widths << QString();
        n = cols - 1;
    }
    for (int i = 0; i <= n; ++i) {
        const int c = mshTable_->colWidth(i);
        // i > f is tested first, so flags is never indexed past its end; a column beyond the flags
        // counts as shown.
        const bool shown = i > f || LeadingNumber(flags[i]) != 0;
        if (!shown)
            continue; // a hidden column keeps the width it had when last shown
        // A shown column at width 0 or less is stored as 800, so it comes back visible.
        widths[i] = c <= 0 ? QStringLiteral("800") : QString::number(c);
    }
    // The in-memory value is updated along with Vote.ini, because RefreshTJ reads
    // gSysPar.StatSignW.
    gSysPar.StatSignW = JoinEsc(widths, QLatin1Char(','), true);
    SetIniKey(QStringLiteral("stattable"), QStringLiteral("signw"), gSysPar.StatSignW, gSysPath.VoteIni);
}

void frmTJSign::cmdMenu1_Click()
{
    // Widths are saved before the chooser opens, so widths dragged so far survive when the stored
    // widths are applied again.
    SaveColWidth();
    frmTJFieldSet::ShowForm(0, this);
}

ReportExportSpec frmTJSign::exportSpec() const
{
    ReportExportSpec s;
    s.wordTemplate = QStringLiteral("签到情况表模板.dot");
    s.name = QStringLiteral("签到报表");
    s.visibleOnly = true;
    s.excelDivisor = 100;
    s.wordDivisor = 1;
    s.replaceTable = titleReplaceTable();
    return s;
}

void frmTJSign::KeepWidthsOnClose()
{
    // The column widths go to the settings when the report closes, and at an
    // end from outside among the steps that keep data.
    SetFormKeep(this, [this] { SaveColWidth(); });
}

void frmTJSign::closeEvent(QCloseEvent* e)
{
    // KeepForm runs before the base close handling, so the widths are kept even if that handling
    // then refuses the close.
    KeepForm(this);
    ReportForm::closeEvent(e);
    // Still open: its next close keeps the widths again.
    if (!e->isAccepted())
        KeepWidthsOnClose();
}

} // namespace vt
