// Saving, deleting, seat numbers, photos and workbooks of the delegates screen.
#include "core/GeneralHelpers.h"
#include "core/MsgBox.h"
#include "core/SysPar.h"
#include "core/mdlFile.h"
#include "core/mdlGeneralSub.h"
#include "core/office/OfficeCommon.h"
#include "core/office/mdlMSExcel.h"
#include "core/widgets/frmShowCdlg.h"
#include "core/widgets/mdlCommonCtl6.h"
#include "core/widgets/mdlDialog.h"
#include "core/widgets/mdlGeneralCtl.h"
#include "data/MeetingLimits.h"
#include "data/mdlDb.h"
#include "data/mdlDbPrivate.h"
#include "data/mdlFlowEdit.h"
#include "data/mdlMeetMap.h"
#include "seating/delegates/frmMeetMan.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>
#include <stdexcept>

namespace vt
{

namespace
{
// Caption of the message boxes this file shows.
const QString kTitle = QStringLiteral("提示");

// The range of a signed 16-bit integer, which the card, seat and microphone fields of FVRYType
// hold.
constexpr int kMin16 = -32768, kMax16 = 32767;

// The leading number of a seat or card entry; what the 16-bit field cannot hold is
// refused with the field's name and the range it takes.
int16_t Lead16(const QString& text, const QString& what)
{
    // The value is checked as a double before the cast, because converting an out-of-range double
    // to int16_t is undefined behaviour.
    const double v = LeadingNumber(text);
    if (v > kMax16 || v < kMin16)
        throw std::out_of_range(QStringLiteral("%1 %2 超出范围，只能是 %3 到 %4 之间的整数")
                                    .arg(what, text.trimmed())
                                    .arg(kMin16)
                                    .arg(kMax16)
                                    .toStdString());
    // The cast cuts a fraction toward zero, so a leading value of 12.7 is stored as 12.
    return static_cast<int16_t>(v);
}

// Reads a number the same way as Lead16, but a value outside the 16-bit range becomes 0 instead of
// an error. It is used where stored values are shown or compared, not where the operator's entry
// is saved.
int16_t Lead16Safe(const QString& text)
{
    const double v = LeadingNumber(text);
    return v > 32767 || v < -32768 ? 0 : static_cast<int16_t>(v);
}

// The workbook columns A to Q.
const char* const kBookFields[17] = {"ry_no",      "ry_name",   "ry_sex",     "ry_group",   "ry_nation",
                                     "ry_langue",  "ry_seat",   "ry_ic",      "ry_unit",    "ry_address",
                                     "ry_position", "ry_tel",   "ry_zipcode", "ry_email",   "ry_fox",
                                     "ry_resume",  "ry_photo"};

// What the operator calls the workbook columns A to Q.
const char* const kBookNames[17] = {"代表编号", "姓名",   "性别",   "代表团", "民族",   "语言",
                                    "座位编号", "IC卡号", "单位",   "地址",   "职务",   "电话",
                                    "邮编",     "电子邮件", "传真", "简历",   "照片"};

// Refuses text longer than the column's maximum from FieldMaxLen, and a negative maximum skips the
// check. The error names the field by the operator's name when one is given, else by the column
// name.
void CheckFits(const QString& field, const QString& text, const QString& what = QString())
{
    const int max = FieldMaxLen(field).toInt();
    if (max >= 0 && text.size() > max)
        throw std::runtime_error(
            QStringLiteral("%1 的内容超过 %2 个字符").arg(what.isEmpty() ? field : what).arg(max).toStdString());
}

// A cell the import refuses, named by its sheet row and column so the operator can find it.
[[noreturn]] void RefuseCell(int sheetRow, int col, const std::exception& e)
{
    // Column index 0 is shown as A and 16 as Q. The message then carries the cell's own error and
    // the note that the import is cancelled.
    const QString where = QStringLiteral("工作表第%1行 %2列：").arg(sheetRow).arg(QChar(u'A' + col));
    throw std::runtime_error((where + QString::fromUtf8(e.what()) +
                              QStringLiteral("。导入已取消，原有代表资料未改动。"))
                                 .toStdString());
}

} // namespace

// Rebuilds the list and the seat sets from T_RY. The seat sets are reset first, then each delegate
// with a positive seat marks that seat as taken under his number, so the list, the sets and the
// group box all follow the database again.
void frmMeetMan::RefreshFormData()
{
    try {
        WaitCursor wait;
        mGroupNames.clear();
        cboGroup->clear();
        InitSeatNumHave();
        lvRecord->clear();
        if (OpenAdoRst(GetRYSelectSQL(gtMeetInfo.hy_icvote))) {
            // The recordset is copied out and the shared gAdoRst is closed before the rows are
            // built, so the calls in the loop do not run while it is open.
            const Recordset rs = gAdoRst;
            CloseAdoRst();
            for (int i = 0; i < rs.count(); ++i) {
                auto* item = new QTreeWidgetItem(lvRecord);
                const QString no = rs.text(i, QStringLiteral("ry_no"));
                item->setText(0, no);
                item->setText(1, rs.text(i, QStringLiteral("ry_name")));
                item->setText(2, rs.text(i, QStringLiteral("ry_ic")));
                // The stored seat is rounded and clamped into the 16-bit range before the cast, so
                // a stored 40000 shows as 32767 instead of wrapping.
                const int16_t seat = static_cast<int16_t>(
                    std::clamp<double>(RoundHalfEven(rs.number(i, QStringLiteral("ry_seat"))), -32768, 32767));
                // A positive seat number that is not among the free seats is marked invalid in the
                // list. Zero and negative numbers mean no seat and are never marked. The check
                // runs before this row's own seat is marked taken below.
                const bool valid = seat <= 0 || gdSeatFree.contains(seat);
                item->setText(3, QString::number(seat) + (valid ? QString() : QStringLiteral("(无效)")));
                if (mbMikeColumn)
                    item->setText(4, GetMikeTypeName(Lead16Safe(rs.text(i, QStringLiteral("ry_mike")))));
                SetLVTag(item, rs.text(i, QStringLiteral("ry_id")));
                if (seat > 0)
                    SetSeatNumHave(seat, false, no);
                AddGroupName(rs.text(i, QStringLiteral("ry_group")));
            }
        }
        // The screen ends in browse mode with no current row. It then loads the first row, or
        // disables editing when the meeting has no delegates.
        mlCurItem = 0;
        mEditMode = emBrowse;
        if (lvRecord->topLevelItemCount() == 0)
            SetEditEnabled(false);
        else
            ItemClick(1);
    } catch (const std::exception& e) {
        ShowErr(QStringLiteral("frmMeetMan_RefreshFormData"), QString::fromUtf8(e.what()));
    }
}

// Seat 0 stands for no seat.
void frmMeetMan::SetSeatNumNull() { SetComboText(cboSeatNumber, QStringLiteral("0")); }

// Refills the seat box with 0, every free seat and, if taken, the given seat, so a delegate being
// edited can keep his own seat. Signals are blocked while the box is cleared and refilled. A seat
// that is neither free nor taken selects 0.
void frmMeetMan::FlashCboSeatNumberList(int16_t selSeat)
{
    QStringList items{QStringLiteral("0")};
    for (int16_t k : gdSeatFree.keys())
        items << QString::number(k);
    if (gdSeatTaken.contains(selSeat))
        items << QString::number(selSeat);
    items.sort(); // the box lists numbers as texts: "10" before "2"
    // Duplicates are removed after sorting, for example when the given seat is also listed as a
    // free seat.
    items.removeDuplicates();
    cboSeatNumber->blockSignals(true);
    cboSeatNumber->clear();
    cboSeatNumber->addItems(items);
    cboSeatNumber->blockSignals(false);
    const bool known = gdSeatTaken.contains(selSeat) || gdSeatFree.contains(selSeat);
    cboSeatNumber->setCurrentIndex(cboSeatNumber->findText(known ? QString::number(selSeat) : QStringLiteral("0")));
    ShowSeatInfo();
}

// The seat chooser calls this after it closes to put the picked seat into the form; focus is moved
// only when the box is visible.
void frmMeetMan::SelSeatNumber(int16_t seat)
{
    SetComboText(cboSeatNumber, QString::number(seat));
    if (cboSeatNumber->isVisible())
        cboSeatNumber->setFocus();
}

// True when a row other than the selected one already shows this card number. Skipping the
// selected row stops a delegate being modified from clashing with himself. Empty, zero or negative
// card numbers never clash, so any number of delegates may have no card.
bool frmMeetMan::ExistICInList(const QString& ic)
{
    if (ic.isEmpty() || lvRecord->topLevelItemCount() == 0 || LeadingNumber(ic) <= 0)
        return false;
    // Rows count from 1, as LVRow takes them. With no selection sel is 0, which matches no row.
    const int sel = lvRecord->currentItem() ? lvRecord->indexOfTopLevelItem(lvRecord->currentItem()) + 1 : 0;
    for (int i = 1; i <= lvRecord->topLevelItemCount(); ++i)
        if (i != sel && LVRow(lvRecord, i)->text(2) == ic)
            return true;
    return false;
}

// Compares gtFVRY with the given row of the shared gAdoRst, which the caller must have filled.
// Card, seat and microphone are compared as numbers through Lead16Safe. A stored ry_function other
// than "1,1" always counts as a change, because every save writes "1,1".
bool frmMeetMan::FormDiffers(int row) const
{
    const Recordset& r = gAdoRst;
    auto t = [&](const char* f) { return r.text(row, QString::fromLatin1(f)); };
    auto n = [&](const char* f) { return Lead16Safe(t(f)); };
    const FVRYType& v = gtFVRY;
    return v.ry_no != t("ry_no") || v.ry_name != t("ry_name") || v.ry_sex != t("ry_sex") ||
           v.ry_group != t("ry_group") || v.ry_nation != t("ry_nation") || v.ry_langue != t("ry_langue") ||
           v.ry_ic != n("ry_ic") || v.ry_seat != n("ry_seat") || v.ry_mike != n("ry_mike") ||
           v.ry_photo != t("ry_photo") || v.ry_unit != t("ry_unit") || v.ry_position != t("ry_position") ||
           v.ry_address != t("ry_address") || v.ry_zipcode != t("ry_zipcode") || v.ry_tel != t("ry_tel") ||
           v.ry_email != t("ry_email") || v.ry_fox != t("ry_fox") || t("ry_function") != QLatin1String("1,1") ||
           v.ry_resume != t("ry_resume");
}

// Returns the name to store in ry_photo. It is empty for no photo, the name relative to the photo
// folder when the file already lies inside it, or else the name of a copy made inside the folder.
QString frmMeetMan::StorePhoto(const QString& file)
{
    if (file.isEmpty())
        return QString();
    const QString rel = GetShowFilePath(gSysPath.Photo, file, false);
    // An unchanged result from GetShowFilePath means the file lies outside the photo folder. A
    // relative name that ConfinedRelativeName would change is also handled as outside.
    if (rel != file && ConfinedRelativeName(rel) == rel)
        return rel; // already in the photo folder, maybe in a sub-folder of it
    // A file from elsewhere is copied in under its own base name only, so no
    // name the operator picked can reach outside the photo folder.
    QString base = QFileInfo(file).fileName();
    // Slashes are stripped again because QFileInfo splits only on '/', so on some platforms a
    // backslash can remain in the base name.
    base.remove(QLatin1Char('/')).remove(QLatin1Char('\\'));
    // Stripping can leave an empty name, and "." or ".." would name a folder, so all three are
    // refused.
    if (base.isEmpty() || base == QLatin1String(".") || base == QLatin1String(".."))
        throw std::runtime_error("照片文件名无效");
    QDir().mkpath(gSysPath.Photo);
    const QFileInfo fi(base);
    QString name = base;
    // While the name is taken, an identical file under it is reused. Otherwise the next numbered
    // name is tried: face.jpg, then face_1.jpg, then face_2.jpg.
    for (int i = 1; QFile::exists(gSysPath.Photo + name); ++i) {
        QFile a(gSysPath.Photo + name), b(file);
        if (a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly) && a.readAll() == b.readAll())
            return name; // the same picture is there already
        // A name the folder took may leave no room for the number: it is cut short before it.
        name = FitName(fi.completeBaseName(), QStringLiteral("_%1.").arg(i) + fi.suffix(),
                       LongestNameIn(gSysPath.Photo));
    }
    QString why;
    // A failed copy throws, so SaveDBInfo writes no row that points at a photo missing from the
    // folder.
    if (!CopyFileTo(file, gSysPath.Photo + name, &why))
        throw std::runtime_error((QStringLiteral("照片无法复制到照片文件夹：") + why).toStdString());
    return name;
}

// Checks the form and writes it to T_RY, inserting in new mode or updating the row found by number
// in modify mode. It then updates the seat sets and the list row. With ask set, a new record is
// confirmed first, and a modified one only when it differs from the stored row. A failed check
// focuses the field and returns 0, so the screen keeps its edit mode.
int16_t frmMeetMan::SaveDBInfo(bool ask)
{
    // Tracks whether the recordset is still open, so the catch block closes it only then.
    bool opened = false;
    try {
        // Browse mode has nothing unsaved.
        if (mEditMode == emBrowse)
            return 2;
        if (mEditMode == emNew && ask) {
            const int a = MsgBox(QStringLiteral("是否保存新增代表？"), vbYesNoCancel | vbDefaultButton1, kTitle);
            if (a == vbCancel)
                return 0;
            if (a == vbNo)
                return 2;
        }
        if (txtNo->text().isEmpty()) {
            MsgBox(QStringLiteral("请输入编号！"), vbInformation, kTitle);
            txtNo->selectAll();
            txtNo->setFocus();
            return 0;
        }
        // Starts from gtFVRY, so fields the form does not show keep their values.
        FVRYType v = gtFVRY;
        v.ry_no = txtNo->text();
        v.ry_name = txtName->text();
        v.ry_sex = cboSex->currentText();
        v.ry_group = cboGroup->currentText();
        v.ry_nation = cboNation->currentText();
        v.ry_langue = cboLangue->currentText();
        // Lead16 throws for a card or seat outside the 16-bit range; the catch below shows the
        // message and returns 0.
        v.ry_ic = Lead16(txtICCode->text(), QStringLiteral("IC卡号"));
        v.ry_seat = Lead16(cboSeatNumber->currentText(), QStringLiteral("座位编号"));
        v.ry_mike = GetMikeTypeCode(cboMike->currentText());
        v.ry_unit = txtUnit->text();
        v.ry_position = txtPosition->text();
        v.ry_address = txtAddress->text();
        v.ry_zipcode = txtZipcode->text();
        v.ry_tel = txtTelNumber->text();
        v.ry_email = txtEmail->text();
        v.ry_fox = txtFox->text();
        v.ry_resume = txtResume->toPlainText();
        // The folder-relative photo name goes into gtFVRY so that FormDiffers compares it with the
        // stored name. The copy into the folder is made only after every check has passed.
        v.ry_photo = GetShowFilePath(gSysPath.Photo, photoTag_, false);
        v.ry_function = QStringLiteral("1,1");
        // Every text field is checked against its column length before anything is written, and
        // the first one too long throws.
        for (const auto& [f, s] : {std::pair{"ry_no", v.ry_no}, {"ry_name", v.ry_name}, {"ry_sex", v.ry_sex},
                                   {"ry_group", v.ry_group}, {"ry_nation", v.ry_nation},
                                   {"ry_langue", v.ry_langue}, {"ry_unit", v.ry_unit},
                                   {"ry_position", v.ry_position}, {"ry_address", v.ry_address},
                                   {"ry_zipcode", v.ry_zipcode}, {"ry_tel", v.ry_tel}, {"ry_email", v.ry_email},
                                   {"ry_fox", v.ry_fox}, {"ry_resume", v.ry_resume}})
            CheckFits(QString::fromLatin1(f), s);
        // gtFVRY takes the form's values before the lookup, because FormDiffers reads it.
        gtFVRY = v;

        // The number the selected list row holds, which is the number stored before this edit.
        const QString stored = lvRecord->currentItem() ? lvRecord->currentItem()->text(0) : QString();
        // Modify looks up both the old and the new number. One row means the number is unchanged
        // or free; two means the new number belongs to another delegate. For example, renumbering
        // 12 to 15 while 15 exists finds both rows, n is 2, and the save is refused below.
        const bool ok = mEditMode == emNew
                            ? OpenAdoRst(QStringLiteral("Select * From T_RY Where ry_no=?"), {v.ry_no})
                            : OpenAdoRst(QStringLiteral("Select * From T_RY Where ry_no In(?,?)"), {stored, v.ry_no});
        if (!ok) {
            CloseAdoRst();
            return 0;
        }
        opened = true;
        const Recordset rs = gAdoRst;
        CloseAdoRst();
        opened = false;
        const int n = rs.count();
        if (mEditMode == emModify && ask && n > 0) {
            // FormDiffers reads gAdoRst, so the copied rows are put back only for the comparison
            // and cleared right after it.
            gAdoRst = rs;
            const bool differs = FormDiffers(0);
            gAdoRst.clear();
            if (!differs)
                return 2;
            const int a = MsgBox(QStringLiteral("是否保存与会人员修改?"), vbYesNoCancel | vbDefaultButton1,
                                 QStringLiteral("提示:"));
            if (a == vbCancel)
                return 0;
            if (a == vbNo)
                return 2;
        }
        if ((mEditMode == emNew && n > 0) || (mEditMode == emModify && n > 1)) {
            MsgBox(QStringLiteral("该编号已存在,请重新输入"), vbInformation, kTitle);
            txtNo->selectAll();
            txtNo->setFocus();
            return 0;
        }
        // The card is checked as saved, so an entry of "007" is looked for as "7".
        if (ExistICInList(QString::number(v.ry_ic))) {
            MsgBox(QStringLiteral("该IC卡号已存在,请重新输入"), vbInformation, kTitle);
            txtICCode->selectAll();
            txtICCode->setFocus();
            return 0;
        }
        // A photo from outside the photo folder is copied in before the row points at it.
        v.ry_photo = StorePhoto(photoTag_);
        gtFVRY.ry_photo = v.ry_photo;
        // Only a modify that found exactly one row updates. A modify whose numbers are both
        // missing (n is 0) falls through to an insert.
        const bool update = mEditMode == emModify && n == 1;
        // The seat the row held before the edit, used to move the delegate from his old seat to
        // the new one; an insert has no old seat.
        const int16_t old = update ? Lead16Safe(rs.text(0, QStringLiteral("ry_seat"))) : 0;
        const QVariantList values{v.ry_no,   v.ry_name,   v.ry_sex,      v.ry_group,   v.ry_nation,
                                  v.ry_langue, v.ry_ic,   v.ry_seat,     v.ry_mike,    v.ry_photo,
                                  v.ry_unit, v.ry_position, v.ry_address, v.ry_zipcode, v.ry_tel,
                                  v.ry_email, v.ry_fox,   v.ry_resume,   v.ry_function};
        const QString cols = QStringLiteral("ry_no,ry_name,ry_sex,ry_group,ry_nation,ry_langue,ry_ic,ry_seat,"
                                            "ry_mike,ry_photo,ry_unit,ry_position,ry_address,ry_zipcode,ry_tel,"
                                            "ry_email,ry_fox,ry_resume,ry_function");
        int32_t id = 0;
        if (update) {
            id = static_cast<int32_t>(rs.number(0, QStringLiteral("ry_id")));
            QVariantList vals = values;
            vals << id;
            QString set = cols;
            // Turns "a,b,c" into "a=?,b=?,c", and the final "=?" is appended below. That gives one
            // placeholder per value, followed by the id for the Where clause.
            set.replace(QLatin1Char(','), QStringLiteral("=?,"));
            if (AdoConnExecute(QStringLiteral("Update T_RY Set ") + set + QStringLiteral("=? Where ry_id=?"), vals) < 0)
                return 0;
        } else {
            // Inserts only while the delegate table has room for one more row.
            if (!RoomForOneMore(kDelegateRows))
                return 0;
            if (AdoConnExecute(QStringLiteral("Insert Into T_RY(") + cols +
                                   QStringLiteral(") Values(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"),
                               values) < 0)
                return 0;
            // The new row's id comes from the connection, so the list tag and gtFVRY can point at
            // it.
            id = static_cast<int32_t>(MeetDb().lastInsertId());
        }
        AddGroupName(v.ry_group);
        // When the seat changed, the old seat is released and the new one is marked taken under
        // the delegate's number.
        if (v.ry_seat != old) {
            if (old > 0)
                SetSeatNumHave(old, true, QString());
            if (v.ry_seat > 0)
                SetSeatNumHave(v.ry_seat, false, v.ry_no);
        } else if (update && old > 0 && v.ry_no != stored &&
                   gdSeatTaken.value(old).section(QLatin1Char(','), 8) == stored) {
            // A renumbered delegate keeps his seat under his new number.
            SetSeatNumHave(old, true, QString());
            // Retaking the seat writes the new number into the seat record. The condition above
            // checks that the record's ninth comma field still names the old number.
            SetSeatNumHave(old, false, v.ry_no);
        }
        // Set last, so gtFVRY holds the id of the row just written.
        gtFVRY.ry_id = id;

        QTreeWidgetItem* item = nullptr;
        // In new mode the last list row receives the record. In modify mode the row is found by
        // its id tag.
        if (mEditMode == emNew) {
            item = LVRow(lvRecord, lvRecord->topLevelItemCount());
        } else if (FindLVItem(lvRecord, QString::number(id), lvwTag, QVariant(), true)) {
            item = lvRecord->currentItem();
        }
        if (item) {
            SetLVTag(item, QString::number(id));
            item->setText(0, v.ry_no);
            item->setText(1, v.ry_name);
            item->setText(2, QString::number(v.ry_ic));
            item->setText(3, QString::number(v.ry_seat));
            if (mbMikeColumn)
                item->setText(4, GetMikeTypeName(v.ry_mike));
            // mlCurItem is 1-based, like the rows ItemClick takes.
            mlCurItem = lvRecord->indexOfTopLevelItem(item) + 1;
        }
        SetEditMode(emBrowse);
        lvRecord->setFocus();
        return 1;
    } catch (const std::exception& e) {
        if (opened)
            CloseAdoRst();
        ShowErr(QStringLiteral("frmMeetMan_SaveDBInfo"), QString::fromUtf8(e.what()));
        return 0;
    }
}

// Deletes the selected delegate by the id in its tag inside a transaction. It then reloads
// everything and reselects the row the removal left selected, capped at the new row count.
void frmMeetMan::DelDBInfo()
{
    try {
        QTreeWidgetItem* cur = lvRecord->currentItem();
        if (!cur)
            return;
        if (MsgBox(QStringLiteral("确定要删除吗?"), vbQuestion | vbYesNo | vbDefaultButton1, kTitle) != vbYes)
            return;
        // The tag holds ry_id as text, and it is bound to the query as a number.
        const QVariant id = LVTag(cur).toLongLong();
        {
            SqliteDb::Transaction tx(MeetDb());
            if (AdoConnExecute(QStringLiteral("Delete From T_RY Where ry_id In(?)"), {id}) < 0)
                return;
            if (!tx.commit())
                throw std::runtime_error(MeetDb().error().toStdString());
        }
        // DelAndMoveLVItem removes the row and moves the selection. The selected position is read
        // before RefreshFormData clears the list.
        DelAndMoveLVItem(lvRecord, false);
        int pos = 0;
        if (lvRecord->topLevelItemCount() == 0) {
            SetEditEnabled(false);
        } else {
            mlCurItem = 0;
            pos = lvRecord->indexOfTopLevelItem(lvRecord->currentItem()) + 1;
        }
        RefreshFormData();
        // The min keeps the index within the list if the reload brought back fewer rows.
        if (pos > 0)
            ItemClick(std::min(pos, lvRecord->topLevelItemCount()));
    } catch (const std::exception& e) {
        ShowErr(QStringLiteral("frmMeetMan_DelDBInfo"), QString::fromUtf8(e.what()));
    }
}

// Clears the photo first, so an empty, missing or unreadable file leaves the form without one.
// photoTag_ holds the full path of the shown picture, and SaveDBInfo stores it.
void frmMeetMan::LoadPhoto(const QString& file)
{
    photoTag_.clear();
    imgPhoto->clear();
    // Names that end in a separator or a drive colon are folders or drives, not pictures.
    if (!ExistFile(file) || file.endsWith(QLatin1Char(':')) || file.endsWith(QLatin1Char('/')) ||
        file.endsWith(QLatin1Char('\\')))
        return;
    QPixmap pic(file);
    if (pic.isNull()) {
        ShowErr(QStringLiteral("frmMeetMan_LoadPhoto"), QStringLiteral("无法读取图片：") + file);
        return;
    }
    imgPhoto->setPixmap(pic);
    photoTag_ = file;
}

// The first dialog opens in the photo folder; the second is the general file dialog with no
// starting folder. Either way the picture is only shown here, and it is copied into the folder
// when the record is saved.
void frmMeetMan::ChoosePhoto(bool fromPhotoFolder)
{
    const QString f = fromPhotoFolder
                          ? mdlDialog::ShowOpen(QStringLiteral("(*.jpg)|*.jpg"), gSysPath.Photo, QStringLiteral("照片"))
                          : frmShowCdlg::ShowOpen(QStringLiteral("照片 (*.jpg)|*.jpg"), QString(), QString());
    if (!f.isEmpty() && ExistFile(f))
        LoadPhoto(f);
}

// Removal goes through LoadPhoto with an empty name, which clears both the picture and photoTag_.
// The stored row changes only on save.
void frmMeetMan::RemovePhoto()
{
    if (photoTag_.isEmpty())
        return;
    if (MsgBox(QStringLiteral("确实要删除照片吗?"), vbInformation | vbYesNo | vbDefaultButton1, kTitle) == vbYes)
        LoadPhoto(QString());
}

// Only the first row with that number is changed.
void frmMeetMan::SetSeatColumnOfHolder(const QString& manNo, const QString& text)
{
    for (int i = 1; i <= lvRecord->topLevelItemCount(); ++i)
        if (LVRow(lvRecord, i)->text(0) == manNo) {
            LVRow(lvRecord, i)->setText(3, text);
            return;
        }
}

void frmMeetMan::SetAllSeatColumns(const QString& text)
{
    for (int i = 1; i <= lvRecord->topLevelItemCount(); ++i)
        LVRow(lvRecord, i)->setText(3, text);
}

// With import set, replaces every T_RY row with the rows of a chosen workbook, in one transaction.
// Otherwise it fills the delegates template workbook with the current delegates. Progress of
// reading or writing the workbook goes to PBar through the callbacks.
void frmMeetMan::ImportTable(bool import)
{
    OfficeProgress progress;
    progress.start = [this](int max) {
        // A maximum of 0 would turn the bar into a busy indicator, so the range is at least 1.
        PBar->setRange(0, std::max(1, max));
        PBar->setValue(0);
        PBar->show();
    };
    progress.value = [this](int v) { PBar->setValue(v); };
    progress.done = [this] { PBar->hide(); };
    try {
        if (import) {
            const QString file = frmShowCdlg::ShowOpen(QStringLiteral("Excel文件 (*.xls;*.xlsx)|*.xls;*.xlsx|"),
                                                       gSysPath.Roster, QStringLiteral("代表资料"));
            if (file.isEmpty() || !ExistFile(file))
                return;
            std::vector<int> sheetRows;
            const TextTable t = ReadExcelToAry(file, &progress, 1, 1, &sheetRows);
            // The table is 1-based, so both counts drop one, and rows includes the heading row.
            // Example: a heading plus 3 delegates gives t.rows() of 5 and rows of 4, and the loop
            // reads rows 2 to 4.
            const int rows = t.rows() - 1, cols = t.cols() - 1;
            // Fewer than two rows means there are headings only.
            if (rows < 2 || cols < 2) {
                MsgBox(QStringLiteral("没有要导入的记录！"), vbInformation, kTitle);
                return;
            }
            // Only exactly the 17 columns A to Q are accepted, the layout this screen exports.
            if (cols != 17) {
                MsgBox(QStringLiteral("文件格式不对，导入无效!"), vbInformation, QStringLiteral("提示：可先导出再编辑"));
                return;
            }
            // Row 1 holds the headings.
            if (rows - 1 > kMaxMeetingRows) {
                MsgBox(QStringLiteral("导入的文件中") + TooManyRowsText(kDelegateRows, rows - 1) +
                           QStringLiteral("，导入无效。"),
                       vbInformation, kTitle);
                return;
            }
            if (MsgBox(QStringLiteral("导入操作将会覆盖现有所有记录，确定要继续吗？"),
                       vbInformation | vbYesNo | vbDefaultButton1, kTitle) != vbYes)
                return;
            // The screen is disabled during the import. The Enable guard enables it again on any
            // return or throw.
            setEnabled(false);
            struct Enable {
                QWidget* w;
                ~Enable() { w->setEnabled(true); }
            } enable{this};
            // The delete and every insert share one transaction, committed only after the last
            // row. The early returns leave without committing it.
            SqliteDb::Transaction tx(MeetDb());
            if (AdoConnExecute(QStringLiteral("Delete From T_RY")) < 0)
                return;
            QString cols17;
            for (const char* f : kBookFields)
                cols17 += QString::fromLatin1(f) + QLatin1Char(',');
            // The 17 workbook fields plus ry_function make 18 placeholders.
            const QString sql = QStringLiteral("Insert Into T_RY(") + cols17 +
                                QStringLiteral("ry_function) Values(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
            for (int r = 2; r <= rows; ++r) {
                QVariantList vals;
                for (int c = 0; c < 17; ++c) {
                    const QString field = QString::fromLatin1(kBookFields[c]);
                    const QString what = QString::fromUtf8(kBookNames[c]);
                    const QString cell = t.at(r, c + 1);
                    try {
                        // Column A, the number, is stored as the whole part of its leading number.
                        if (c == 0) {
                            vals << QString::number(static_cast<qint64>(LeadingNumber(cell)));
                        } else if (c == 6 || c == 7) {
                            // Seat (G) and card (H) must fit 16 bits, or Lead16 throws and the row
                            // is refused.
                            vals << static_cast<int>(Lead16(cell, what));
                        } else if (c == 16) {
                            // A photo is a name inside the photo folder, never a path elsewhere.
                            vals << ConfinedRelativeName(cell);
                        } else {
                            CheckFits(field, cell, what);
                            vals << cell;
                        }
                    } catch (const std::exception& e) {
                        // When the reader reported the sheet row of each table row, that sheet row
                        // is named; otherwise the table row is used.
                        RefuseCell(r < int(sheetRows.size()) ? sheetRows[size_t(r)] : r, c, e);
                    }
                }
                // Every imported delegate gets the same ry_function value a save writes.
                vals << QStringLiteral("1,1");
                if (AdoConnExecute(sql, vals) < 0)
                    return;
            }
            if (!tx.commit())
                throw std::runtime_error(MeetDb().error().toStdString());
            // Enabling here, before the guard does it again, lets RefreshFormData run on an
            // enabled screen.
            setEnabled(true);
            RefreshFormData();
            return;
        }
        // The export reads the same selection the list shows.
        if (!OpenAdoRst(GetRYSelectSQL(gtMeetInfo.hy_icvote))) {
            CloseAdoRst();
            return;
        }
        const Recordset rs = gAdoRst;
        CloseAdoRst();
        if (rs.isEmpty()) {
            MsgBox(QStringLiteral("没有要导出的与会代表！"), vbInformation, kTitle);
            return;
        }
        setEnabled(false);
        // Data fills rows from 1 of the table, leaving row 0 empty. Columns follow kBookFields, so
        // an exported file matches the import layout.
        TextTable t(rs.count() + 1, 17);
        for (int r = 0; r < rs.count(); ++r)
            for (int c = 0; c < 17; ++c)
                t.at(r + 1, c) = rs.text(r, QString::fromLatin1(kBookFields[c]));
        SetExcelTableData(gSysPath.Templet + QStringLiteral("代表资料表.xls"), t, &progress, 2, 1, true);
        setEnabled(true);
    } catch (const std::exception& e) {
        // Re-enables the screen after a failed import or export.
        setEnabled(true);
        ShowErr(QStringLiteral("frmMeetMan_ImportTable"), QString::fromUtf8(e.what()));
    }
}

// Needs at least one seat in the map. It asks before replacing existing rows, defaulting to No,
// then has AutoCreatDBMan write the rows and reloads the screen when that succeeds.
void frmMeetMan::AutoCreateMan()
{
    try {
        const int real = CountMapSeats();
        if (real < 1) {
            MsgBox(QStringLiteral("没有有效座席分配。请先到“设备维护”设置座席数目。"), vbInformation, kTitle);
            return;
        }
        // The rows shown now, including those added in this visit.
        if (lvRecord->topLevelItemCount() > 0 &&
            MsgBox(
                QStringLiteral(
                    "自动生成不记名代表，将覆盖现有所有记录；\r\n如有必要，请先导出备份。\r\n确定要继续吗？"),
                vbInformation | vbYesNo | vbDefaultButton2, kTitle) != vbYes)
            return;
        // The microphone code passed is 1 only when the microphone column is shown and keyfunction
        // is not 1; otherwise it is 0.
        const int16_t mike = mbMikeColumn && gSysPar.keyfunction != 1 ? 1 : 0;
        if (AutoCreatDBMan(mike))
            RefreshFormData();
    } catch (...) {
    }
}

} // namespace vt
