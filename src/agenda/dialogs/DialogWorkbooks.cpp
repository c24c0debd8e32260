// The workbooks of the election and batch-vote dialogs: candidate names and
// sub-items read from the first sheet of an operator's workbook, and the
// grids written into new workbooks left open for the operator.
#include "agenda/dialogs/CellEditGrid.h"
#include "agenda/dialogs/frmBatchVoteEdit.h"
#include "agenda/dialogs/frmElectionEdit.h"
#include "core/GeneralHelpers.h"
#include "core/MsgBox.h"
#include "core/mdlGeneralSub.h"
#include "core/mdlString.h"
#include "core/office/mdlMSExcel.h"
#include "core/widgets/utlNumText.h"
#include "data/mdlFlashTable.h"

#include <QTableWidget>
#include <exception>

namespace vt {

namespace {

const QString kNoRecords = QStringLiteral("没有要导入的记录！");

void Tell(const QString& text) { MsgBox(text, vbInformation, QStringLiteral("提示")); }

// Runs an import or export with the hourglass and the dialog disabled; any
// failure enables the dialog again and is reported under the location.
template <typename F> bool RunBookStep(QWidget* dialog, const QString& location, F&& step)
{
    try {
        WaitCursor wait;
        dialog->setEnabled(false);
        const bool ok = step();
        dialog->setEnabled(true);
        return ok;
    } catch (const std::exception& ex) {
        dialog->setEnabled(true);
        ShowErr(location, QString::fromLocal8Bit(ex.what()), true, true);
    } catch (...) {
        dialog->setEnabled(true);
        ShowErr(location, QString(), true, true);
    }
    return false;
}

// The number of sheet rows taken (header included) and of used columns; a
// table the reader could not build gives -1 rows.
int SheetRows(const TextTable& t) { return t.rows() - 1; }
int SheetCols(const TextTable& t) { return t.cols() - 1; }

} // namespace

bool frmElectionEdit::LoadNameFile(bool import) { return import ? importNames() : exportNames(); }

bool frmElectionEdit::importNames()
{
    const QString location = QStringLiteral("frmElectonEdit_LoadNameFile");
    TextTable t;
    if (!pickWorkbook(QStringLiteral("加载候选人名单"), t))
        return false;
    if (t.rows() == 0) {
        // The reader has shown why; the log keeps where.
        ShowErr(location, QStringLiteral("工作簿无法读取"), false, true);
        return false;
    }
    const int rows = SheetRows(t);
    const int cols = SheetCols(t);
    if (rows < 2 || cols < 1) {
        Tell(kNoRecords);
        return false;
    }
    int column = 1;
    if (cols >= 3) {
        bool ok = false;
        const QString answer =
            InputBox(QStringLiteral("请输入候选人姓名的所在表格的列号"),
                     QStringLiteral("列号:1-") + QString::number(cols), QStringLiteral("1"), &ok);
        const double v = ok ? RoundHalfEven(LeadingNumber(answer)) : 0;
        column = v >= 1 && v <= cols ? static_cast<int>(v) : 0;
        if (column == 0) {
            Tell(QStringLiteral("输入列号无效!"));
            return false;
        }
    }
    return RunBookStep(this, location, [&] {
        untCntEdit->setValue(rows - 1);
        const int n = mshEdit->rows();
        // Rows the workbook does not fill are emptied.
        for (int i = 0; i < n; ++i)
            mshEdit->setText(i, 1, i < rows - 1 ? LimitStrLenB(t.at(i + 2, column), nameBytes_) : QString());
        mshEdit->hideEditor();
        return true;
    });
}

bool frmElectionEdit::exportNames()
{
    return RunBookStep(this, QStringLiteral("frmElectonEdit_LoadNameFile"), [&] {
        const int n = mshEdit->rows();
        TextTable t(n + 1, 1);
        t.at(0, 0) = QStringLiteral("姓名");
        for (int i = 0; i < n; ++i)
            t.at(i + 1, 0) = mshEdit->text(i, 1);
        const OfficeProgress p = progress();
        const bool ok = SetExcelTableData(QString(), t, &p, 1, 1);
        mshEdit->hideEditor();
        return ok;
    });
}

bool frmBatchVoteEdit::LoadNameFile(bool import) { return import ? importItems() : exportItems(); }

bool frmBatchVoteEdit::importItems()
{
    const QString location = where("LoadNameFile");
    TextTable t;
    if (!pickWorkbook(QStringLiteral("加载文件"), t))
        return false;
    if (t.rows() == 0) {
        ShowErr(location, QStringLiteral("工作簿无法读取"), false, true);
        return false;
    }
    const int rows = SheetRows(t);
    if (rows < 2 || SheetCols(t) < 3) {
        Tell(kNoRecords);
        return false;
    }
    return RunBookStep(this, location, [&] {
        untCntEdit->setValue(rows - 1);
        const int n = mshEdit->rows();
        for (int i = 0; i < n; ++i) {
            const bool filled = i < rows - 1;
            mshEdit->setText(i, 1, filled ? t.at(i + 2, 2) : QString());
            mshEdit->setText(i, 2, filled ? LimitStrLenB(t.at(i + 2, 3), kBatchTextBytes) : QString());
        }
        mshEdit->hideEditor();
        return true;
    });
}

bool frmBatchVoteEdit::exportItems()
{
    return RunBookStep(this, where("LoadNameFile"), [&] {
        const int n = mshEdit->rows();
        TextTable t(n + 1, 3);
        const QTableWidget* g = mshEdit->grid();
        for (int c = 0; c < 3; ++c)
            t.at(0, c) = g->horizontalHeaderItem(c) ? g->horizontalHeaderItem(c)->text() : QString();
        for (int i = 0; i < n; ++i)
            for (int c = 0; c < 3; ++c)
                t.at(i + 1, c) = mshEdit->text(i, c);
        const OfficeProgress p = progress();
        const bool ok = SetExcelTableData(QString(), t, &p, 1, 1);
        mshEdit->hideEditor();
        return ok;
    });
}

} // namespace vt
