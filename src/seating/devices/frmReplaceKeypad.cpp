/*
 * The keypad replacement dialog, built on demand and shown modally over its caller: it takes an
 * old and a new keypad, checks both against the keypad table, writes the new keypad into the old
 * one's seat and saves the seat map to both databases. IsSeatShowKeyTag decides whether keypads go
 * by SN or by number, which sets the labels in Form_Load, how typed text is normalized and which
 * seat field is rewritten. Only after the save succeeds are the keypad table, the first matching
 * delegate and gScanWatchForReplace updated. mbReplaced then makes the close push the meeting
 * database to the backup machine.
 */
#include "seating/devices/frmReplaceKeypad.h"

#include "core/MsgBox.h"
#include "core/SysPar.h"
#include "core/Twips.h"
#include "core/mdlGeneralSub.h"
#include "core/mdlSys.h"
#include "core/widgets/ModalScreen.h"
#include "core/widgets/mdlForm.h"
#include "data/mdlDbPrivate.h"
#include "data/mdlKeyTable.h"
#include "data/mdlMeetMap.h"
#include "data/mdlSeatMapStore.h"
#include "links/ScreenReceivers.h"
#include "shell/KeypadReplaceLinks.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace vt {

namespace {

// The location name ShowErr gets for every failure inside SaveSeatMap.
const QString kSaveLocation = QStringLiteral("frmReplaceKeypad_SaveSeatMap");

// The keypad number a text names when keypads go by number: a whole number of
// 1 to 32767, blanks and leading zeros allowed ("007" is keypad 7).
std::optional<int16_t> KeypadNumber(const QString& text)
{
    bool ok = false;
    // Base 10 with the text trimmed, so " 007 " gives 7 while "7a" or an empty text fails; the
    // range check keeps the cast to int16_t lossless and refuses 0 and negatives.
    const int n = text.trimmed().toInt(&ok, 10);
    if (!ok || n < 1 || n > 32767)
        return std::nullopt;
    return int16_t(n);
}

} // namespace

// With WA_DeleteOnClose the dialog is destroyed on close and the QPointer self_ turns null, so the
// next call builds a fresh one and Form_Load resets the labels and mbReplaced.
frmReplaceKeypad* frmReplaceKeypad::instance()
{
    if (!self_) {
        self_ = new frmReplaceKeypad();
        FormLoaded(self_);
        self_->Form_Load();
    }
    return self_;
}

void frmReplaceKeypad::ShowDialog(QWidget* caller)
{
    frmReplaceKeypad* f = instance();
    CentreOnCaller(f, caller);
    ShowModal(f, caller);
}

frmReplaceKeypad::frmReplaceKeypad()
    : QWidget(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("frmReplaceKeypad"));
    setWindowTitle(QStringLiteral("键盘替换"));
    setAttribute(Qt::WA_DeleteOnClose);
    // The box widths and button positions below are derived from width() and height(), so the
    // fixed size has to be set before them.
    setFixedSize(InsideOfDesign(5310, 3090));
    QFont font(QStringLiteral("宋体"));
    font.setPointSizeF(10.5);
    labOldKey = new QLabel(this);
    labOldKey->setObjectName(QStringLiteral("labOldKey"));
    labOldKey->setGeometry(12, 22, 180, 24);
    txtOldKey = new QLineEdit(this);
    txtOldKey->setObjectName(QStringLiteral("txtOldKey"));
    txtOldKey->setFont(font);
    txtOldKey->setGeometry(196, 20, width() - 212, 28);
    labNewKey = new QLabel(this);
    labNewKey->setObjectName(QStringLiteral("labNewKey"));
    labNewKey->setGeometry(12, 66, 180, 24);
    txtNewKey = new QLineEdit(this);
    txtNewKey->setObjectName(QStringLiteral("txtNewKey"));
    txtNewKey->setFont(font);
    txtNewKey->setGeometry(196, 64, width() - 212, 28);
    cmdReplaceKeypad = new QPushButton(QStringLiteral("替换键盘"), this);
    cmdReplaceKeypad->setObjectName(QStringLiteral("cmdReplaceKeypad"));
    cmdReplaceKeypad->setDefault(true);
    cmdReplaceKeypad->setGeometry(width() / 2 - 130, height() - 56, 110, 34);
    cmdCancel = new QPushButton(QStringLiteral("取消"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setGeometry(width() / 2 + 20, height() - 56, 110, 34);
    connect(cmdReplaceKeypad, &QPushButton::clicked, this, [this] { cmdReplaceKeypad_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { close(); });
}

void frmReplaceKeypad::Form_Load()
{
    if (IsSeatShowKeyTag()) {
        labOldKey->setText(QStringLiteral("需要替换的键盘(键盘SN)"));
        labNewKey->setText(QStringLiteral("替换为(键盘SN)"));
    } else {
        labOldKey->setText(QStringLiteral("需要替换的键盘(键盘ID或SN)"));
        labNewKey->setText(QStringLiteral("替换为(键盘ID)"));
    }
    mbReplaced = false;
}

void frmReplaceKeypad::Refuse(const QString& text, QLineEdit* focus)
{
    MsgBox(text, vbInformation, QStringLiteral("提示"));
    focus->setFocus();
}

void frmReplaceKeypad::cmdReplaceKeypad_Click()
{
    const bool bySN = IsSeatShowKeyTag();
    // Blanks around a typed keypad are never part of it.
    QString oldKey = txtOldKey->text().trimmed();
    QString newKey = txtNewKey->text().trimmed();
    // An empty box names no keypad: it would match a seat without a keypad SN.
    if (oldKey.isEmpty()) {
        Refuse(QStringLiteral("请输入需要替换的键盘！"), txtOldKey);
        return;
    }
    if (newKey.isEmpty()) {
        Refuse(bySN ? QStringLiteral("请输入替换为的键盘SN！") : QStringLiteral("请输入替换为的键盘ID！"),
               txtNewKey);
        return;
    }

    // A result of 0 or less means no keypad-table entry carries this tag; a positive one is used
    // below as the gtKey index.
    int16_t index = FindKeyIndex(oldKey);
    if (index <= 0 && !bySN) {
        // Keypads go by number: the old keypad may be typed as its SN or as a padded number.
        const int16_t keyNo = GetKeyNoByKeyTag(oldKey);
        if (keyNo > 0) {
            oldKey = QString::number(keyNo);
        } else if (const std::optional<int16_t> n = KeypadNumber(oldKey)) {
            oldKey = QString::number(*n);
        }
        index = FindKeyIndex(oldKey);
    }
    if (index <= 0) {
        Refuse(QStringLiteral("需要替换的键盘 ") + oldKey + QStringLiteral(" 没有被使用，不需替换！"),
               txtOldKey);
        return;
    }
    // In number mode a new key that is not a number stays as typed, and SaveSeatMap later refuses
    // it with error 13.
    if (!bySN) {
        // The canonical number, so that the new keypad's answers find it.
        if (const std::optional<int16_t> n = KeypadNumber(newKey))
            newKey = QString::number(*n);
    } else if (!CheckKeySNStorable(newKey, QStringLiteral("新键盘"))) {
        txtNewKey->setFocus();
        return;
    }
    // The comparison comes after normalizing, so in number mode "07" and "7" count as the same
    // keypad.
    if (newKey == oldKey) {
        Refuse(QStringLiteral("替换键盘不能相同！"), txtNewKey);
        return;
    }
    if (FindKeyIndex(newKey) > 0) {
        Refuse(QStringLiteral("键盘 ") + newKey + QStringLiteral(" 已被占用,请重置！"), txtNewKey);
        return;
    }
    int16_t row = 0, col = 0;
    // If no seat holds the old tag, the dialog returns here and nothing has been changed.
    if (!GetSeatRowColByKeyTag(oldKey, row, col))
        return;
    if (SaveSeatMap(row, col, newKey) != 1)
        return;
    // The in-memory tables change only after both databases took the map, so a failed save leaves
    // the table and the delegates on the old keypad.
    gtKey[size_t(index)].sKeyTag = newKey;
    // The loop is 1-based and capped at the last element, even when giVoteManCount is larger than
    // the array.
    const int men = std::min<int>(giVoteManCount, int(gtVoteMan.size()) - 1);
    // Only the first delegate holding the old tag is retagged.
    for (int i = 1; i <= men; ++i) {
        if (gtVoteMan[size_t(i)].KeyTag == oldKey) {
            gtVoteMan[size_t(i)].KeyTag = newKey;
            break;
        }
    }
    if (gScanWatchForReplace.SetSeatKeyTag)
        gScanWatchForReplace.SetSeatKeyTag(row, col, newKey);
    // Stored: the closing of the dialog pushes it to the backup machine, also
    // when the closing comes while the box below is still open.
    mbReplaced = true;
    MsgBox(QStringLiteral("键盘 ") + oldKey + QStringLiteral(" 已被") + QLatin1Char(' ') +
               QStringLiteral("键盘 ") + newKey + QStringLiteral(" 替换成功!"),
           vbOKOnly, AppTitle());
}

int16_t frmReplaceKeypad::SaveSeatMap(int16_t row, int16_t col, const QString& newText)
{
    // The RestoreCursor guard below puts the cursor back on every return path, including the early
    // failures.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    struct RestoreCursor {
        ~RestoreCursor() { QApplication::restoreOverrideCursor(); }
    } restore;
    // A seat outside the map is reported as error 9, and the map is left unchanged.
    if (!gtSeatMap.contains(row, col)) {
        SetLastError(9, QStringLiteral("下标越界"));
        ShowErr(kSaveLocation, QString());
        return 0;
    }
    SeatType& cell = gtSeatMap(row, col);
    // This copy lets a failed save restore the cell exactly as it was.
    const SeatType before = cell;
    if (IsSeatShowKeyTag()) {
        cell.sKeySN = newText;
    } else {
        const std::optional<int16_t> n = KeypadNumber(newText);
        if (!n) {
            SetLastError(13, QStringLiteral("类型不匹配：键盘编号应为1到32767的整数"));
            ShowErr(kSaveLocation, QString());
            return 0;
        }
        cell.iKeyNo = *n;
    }
    // Both databases take the map or neither does; then the cell goes back too.
    if (!SaveSeatMapToBothDbs(LetSeatMap(), kSaveLocation)) {
        // LetSeatMap is run again on the restored cell so that what it produces matches the map as
        // it was before.
        cell = before;
        LetSeatMap();
        return 0;
    }
    return 1;
}

void frmReplaceKeypad::closeEvent(QCloseEvent* e)
{
    // The push needs a replacement in this session, an open console and a set link; mbReplaced is
    // cleared in every case.
    if (mbReplaced && gbControlOpen && gControlForReplace.UpdateBackupMeetDB)
        gControlForReplace.UpdateBackupMeetDB();
    mbReplaced = false;
    e->accept();
}

void frmReplaceKeypad::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Escape) {
        close();
        return;
    }
    // Enter runs the replacement from whichever box has focus, just as the default button does.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        cmdReplaceKeypad_Click();
        return;
    }
    QWidget::keyPressEvent(e);
}

} // namespace vt
