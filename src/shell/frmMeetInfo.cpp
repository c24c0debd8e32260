/*
 * Builds the meeting parameters window and moves data between its controls and gtMeetInfo. The
 * constructor lays out and wires the controls, then instance() runs Form_Load once to fill them
 * from gtMeetInfo, setting limits before values. Saving goes through MeetEdit, which copies every
 * control into gtMeetInfo, writes the row, and rolls memory back to a snapshot when any step
 * fails. Closing compares the controls with gtMeetInfo through JudeEditChange and asks before a
 * change is discarded. A completed save sets closing_ so that question is skipped, and every
 * accepted close hands control back to the main screen.
 */
#include "shell/frmMeetInfo.h"

#include "core/FormSwitch.h"
#include "core/MsgBox.h"
#include "core/ScreenPlacement.h"
#include "core/mdlGeneralSub.h"
#include "core/mdlSys.h"
#include "core/widgets/LimitFieldInput.h"
#include "core/widgets/ModalScreen.h"
#include "core/widgets/SwitchForm.h"
#include "core/widgets/mdlForm.h"
#include "core/widgets/mdlGeneralCtl.h"
#include "core/widgets/mdlSys.h"
#include "core/widgets/utlNumText.h"
#include "data/mdlDbPrivate.h"
#include "data/mdlKeyTable.h"
#include "data/mdlMeetMap.h"
#include "data/mdlSysDB.h"
#include "shell/DialogParts.h"
#include "shell/mdlMeetFile.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <cmath>
#include <type_traits>

namespace vt {

namespace {

const QString kHint = QStringLiteral("提示");
constexpr int kRed = 0x000000FF; // red in the low byte

QGroupBox* frame(QWidget* parent, const QString& name, const QString& title, QRect r)
{
    return Placed(new QGroupBox(title, parent), name, r);
}

QLabel* label(QWidget* parent, const QString& name, const QString& text, QRect r)
{
    return Placed(new QLabel(text, parent), name, r);
}

QLineEdit* textBox(QWidget* parent, const QString& name, QRect r)
{
    return Placed(new QLineEdit(parent), name, r);
}

QPlainTextEdit* memoBox(QWidget* parent, const QString& name, QRect r)
{
    auto* box = Placed(new QPlainTextEdit(parent), name, r);
    // Tab moves on to the next control instead of being typed into the text, as in the single-line
    // boxes.
    box->setTabChangesFocus(true);
    return box;
}

QRadioButton* option(QWidget* parent, const QString& name, const QString& text, QRect r)
{
    return Placed(new QRadioButton(text, parent), name, r);
}

utlNumText* numBox(QWidget* parent, const QString& name, QRect r)
{
    return Placed(new utlNumText(parent), name, r);
}

// Multi-line boxes hand back LF; the meeting's texts keep CR LF line ends.
QString storedText(const QPlainTextEdit* box)
{
    QString s = box->toPlainText();
    // Each LF becomes CR LF, so "a" LF "b" turns into "a" CR LF "b". Texts compared with or stored
    // into gtMeetInfo then keep the meeting's line ends.
    s.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return s;
}

// Drops trailing spaces only: "  name  " becomes "  name", and a name of nothing but spaces
// becomes empty. Tabs and line breaks are kept. MeetEdit uses this only to test for a blank name.
QString rightTrimmed(QString s)
{
    while (!s.isEmpty() && s.back() == QLatin1Char(' '))
        s.chop(1);
    return s;
}

// std::lround rounds halves away from zero, so 12.5 becomes 13 before the narrowing to int16_t.
// The 1..9999 limits that Form_Load gives the expected count box lie within that type.
int16_t wholeNumber(double v) { return static_cast<int16_t>(std::lround(v)); }

} // namespace

// Builds the window only while none exists. WA_DeleteOnClose deletes it on close and the QPointer
// then reads null, so the next call builds a fresh window reloaded from gtMeetInfo rather than one
// holding earlier edits.
frmMeetInfo* frmMeetInfo::instance()
{
    if (!self_) {
        self_ = new frmMeetInfo();
        FormLoaded(self_);
        self_->Form_Load();
    }
    return self_;
}

void frmMeetInfo::ShowDialog(QWidget* caller) { ShowModal(instance(), caller); }

frmMeetInfo::frmMeetInfo()
    : QWidget(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("frmMeetInfo"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("会议资料"));
    setFont(QFont(QStringLiteral("宋体"), 9));
    setFixedSize(InsideOfDesign(9885, 7620)); // 651 x 474 inside

    // The meeting's own texts.
    QGroupBox* fra = frame(this, QStringLiteral("fraMeetInfo"), QStringLiteral("会议信息"), {8, 8, 378, 418});
    label(fra, QStringLiteral("lblName"), QStringLiteral("会议名称:"), {12, 26, 76, 20});
    txtName_ = memoBox(fra, QStringLiteral("txtName"), {90, 24, 278, 60});
    label(fra, QStringLiteral("lblPlace"), QStringLiteral("会议地点:"), {12, 96, 76, 20});
    txtPlace_ = textBox(fra, QStringLiteral("txtPlace"), {90, 94, 278, 24});
    label(fra, QStringLiteral("lblManName"), QStringLiteral("参会人员:"), {12, 128, 76, 20});
    txtManName_ = textBox(fra, QStringLiteral("txtManName"), {90, 126, 278, 24});
    label(fra, QStringLiteral("lblDateBegin"), QStringLiteral("开会日期:"), {12, 160, 76, 20});
    txtDateBegin_ = textBox(fra, QStringLiteral("txtDateBegin"), {90, 158, 278, 24});
    label(fra, QStringLiteral("lblDateEnd"), QStringLiteral("结束日期:"), {12, 192, 76, 20});
    txtDateEnd_ = textBox(fra, QStringLiteral("txtDateEnd"), {90, 190, 278, 24});
    label(fra, QStringLiteral("lblMemo"), QStringLiteral("会议说明:"), {12, 224, 76, 20});
    txtMemo_ = memoBox(fra, QStringLiteral("txtMemo"), {90, 222, 278, 184});

    // Attendance.
    fra = frame(this, QStringLiteral("fraSign"), QStringLiteral("会议签到"), {392, 8, 251, 172});
    label(fra, QStringLiteral("lblCntSeat"), QStringLiteral("有效座位个数:"), {10, 24, 100, 20});
    txtCntSeat_ = textBox(fra, QStringLiteral("txtCntSeat"), {112, 22, 80, 24});
    // Shows giSeatCount read-only; utlMeetMan_Change reads this text back as the seat count
    // against which it colours the expected count.
    txtCntSeat_->setAlignment(Qt::AlignCenter);
    txtCntSeat_->setEnabled(false);
    label(fra, QStringLiteral("lblMeetMan"), QStringLiteral("会议应到人数:"), {10, 54, 100, 20});
    utlMeetMan_ = numBox(fra, QStringLiteral("utlMeetMan"), {112, 52, 80, 24});
    label(fra, QStringLiteral("lblCountPass"), QStringLiteral("到会率警告判断"), {10, 84, 100, 20});
    cboCountPass_ = Placed(new QComboBox(fra), QStringLiteral("cboCountPass"), {112, 82, 80, 24});
    optRateType_ << option(fra, QStringLiteral("optRateType_0"), QStringLiteral("按签到百分比             %"),
                           {10, 112, 220, 24})
                 << option(fra, QStringLiteral("optRateType_1"), QStringLiteral("按签到人数"),
                           {10, 142, 100, 24});
    // The default until Form_Load applies the stored hy_ratetype.
    optRateType_[0]->setChecked(true);
    // The boxes sit in the gaps of their options' captions.
    untSignRate_ = numBox(fra, QStringLiteral("untSignRate"), {122, 112, 70, 24});
    untSignMan_ = numBox(fra, QStringLiteral("untSignMan"), {122, 142, 70, 24});

    fra = frame(this, QStringLiteral("fraICVote"), QStringLiteral("签到方式"), {392, 186, 251, 50});
    optICVote_ << option(fra, QStringLiteral("optICVote_0"), QStringLiteral("按键签到"), {20, 20, 100, 22})
               << option(fra, QStringLiteral("optICVote_1"), QStringLiteral("插卡签到"), {130, 20, 100, 22});
    // Only the key option can be picked by hand; Form_Load still sets the pair from hy_icvote.
    optICVote_[1]->setEnabled(false);

    fra = frame(this, QStringLiteral("fraValidVote"), QStringLiteral("表决选项"), {392, 242, 251, 50});
    // List order follows the stored hy_signvote value, not the screen: index 0 is free voting,
    // placed on the right, and index 1 is sign-in voting, on the left.
    optValidVote_ << option(fra, QStringLiteral("optValidVote_0"), QStringLiteral("自由表决"),
                            {130, 20, 100, 22})
                  << option(fra, QStringLiteral("optValidVote_1"), QStringLiteral("签到表决"),
                            {20, 20, 100, 22});

    fra = frame(this, QStringLiteral("fraShowMode"), QStringLiteral("表决结果显示"), {392, 298, 251, 50});
    // No option is checked here; Form_Load checks one only for a stored hy_resultshow of 0 or 1.
    optShowMode_ << option(fra, QStringLiteral("optShowMode_0"), QStringLiteral("操作员"), {20, 20, 100, 22})
                 << option(fra, QStringLiteral("optShowMode_1"), QStringLiteral("自动显示"),
                           {130, 20, 100, 22});

    fra = frame(this, QStringLiteral("fraKeyShow"), QStringLiteral("键盘显示"), {392, 354, 251, 50});
    chkKeyShowResult_ = Placed(new QCheckBox(QStringLiteral("签到、表决结果"), fra),
                               QStringLiteral("chkKeyShowResult"), {20, 20, 200, 22});

    cmdMenu_[2] = Placed(new QPushButton(QStringLiteral("导出"), this), QStringLiteral("cmdMenu_2"),
                         {369, 438, 84, 28});
    cmdMenu_[1] = Placed(new QPushButton(QStringLiteral("保存"), this), QStringLiteral("cmdMenu_1"),
                         {464, 438, 84, 28});
    cmdMenu_[0] = Placed(new QPushButton(QStringLiteral("返回"), this), QStringLiteral("cmdMenu_0"),
                         {559, 438, 84, 28});
    // The notice is kept but never offered.
    cmdMenu_[2]->hide();
    for (int i = 0; i < 3; ++i) {
        cmdMenu_[i]->setAutoDefault(false);
        // Each button's index is captured by value, and cmdMenu_Click dispatches on it: 0 return,
        // 1 save, 2 notice.
        connect(cmdMenu_[i], &QPushButton::clicked, this, [this, i] { cmdMenu_Click(i); });
    }

    // Every change of the expected count re-applies the sign-in count limit and the over-seat
    // colouring.
    connect(utlMeetMan_, &utlNumText::Change, this, [this] { utlMeetMan_Change(); });
    // One helper serves both box kinds: remove_pointer_t picks QLineEdit::textChanged or
    // QPlainTextEdit::textChanged from the box's own type. Each change trims the box to the length
    // FieldMaxLen gives for the named column. The field name is a string literal, so the captured
    // pointer stays valid.
    const auto limit = [this](auto* box, const char* field) {
        connect(box, &std::remove_pointer_t<decltype(box)>::textChanged, this,
                [box, field] { LimitFieldInput(box, FieldMaxLen(QString::fromLatin1(field)), 1); });
    };
    limit(txtName_, "hy_name");
    limit(txtPlace_, "hy_place");
    limit(txtManName_, "hy_man");
    limit(txtMemo_, "hy_memo");
}

void frmMeetInfo::Form_Load()
{
    RunTrapped(QStringLiteral("frmMeetInfo_Form_Load"), [this] {
        WaitCursor wait;
        ResizeFrm(this, pmCentre);
        const MeetInfoType& m = gtMeetInfo;
        txtCntSeat_->setText(QString::number(giSeatCount));

        // Limits are set before any value is loaded below. The combobox maps index 0 to ">" and
        // index 1 to ">=", as hy_countpass stores them.
        untSignRate_->setMin(0);
        untSignRate_->setMax(100);
        utlMeetMan_->setMin(1);
        utlMeetMan_->setMax(9999);
        untSignMan_->setMin(0);
        untSignMan_->setMax(9999);
        cboCountPass_->clear();
        cboCountPass_->addItems({QStringLiteral(">"), QStringLiteral(">=")});
        cboCountPass_->setCurrentIndex(0);

        txtName_->setPlainText(m.hy_name);
        txtPlace_->setText(m.hy_place);
        txtDateBegin_->setText(m.hy_datebegin);
        txtDateEnd_->setText(m.hy_dateend);
        txtMemo_->setPlainText(m.hy_memo);
        txtManName_->setText(m.hy_man);

        // Its change sets the largest count before the count is loaded.
        utlMeetMan_->setValue(m.hy_manproper);

        SetOptionIndex(optICVote_, m.hy_icvote);
        SetOptionIndex(optValidVote_, m.hy_signvote);
        SetOptionIndex(optRateType_, m.hy_ratetype);
        // Any other stored value leaves ">" from the default set above.
        if (m.hy_countpass == 0 || m.hy_countpass == 1)
            cboCountPass_->setCurrentIndex(m.hy_countpass);
        untSignRate_->setValue(m.hy_passrate);
        untSignMan_->setValue(m.hy_passman);
        // With any other value, neither option is checked. JudeEditChange and MeetEdit test
        // isChecked before using the index, so hy_resultshow then stays as stored.
        if (m.hy_resultshow == 0 || m.hy_resultshow == 1)
            optShowMode_[m.hy_resultshow]->setChecked(true);

        // Only keypad model 4 offers the keypad result display. On any other model the box is
        // cleared and disabled, JudeEditChange ignores it, and MeetEdit passes 0 to
        // SetKeyShowResult.
        if (IsKeyboardType4()) {
            chkKeyShowResult_->setChecked(m.hy_keyshowresult == 1);
            chkKeyShowResult_->setEnabled(true);
        } else {
            chkKeyShowResult_->setChecked(false);
            chkKeyShowResult_->setEnabled(false);
        }

        // Level 1 or below means browse mode: the frame controls and Save are disabled while 返回
        // stays usable, and closeEvent asks nothing because eEditMode_ is 0.
        if (gOperatorLevel <= 1) {
            eEditMode_ = 0;
            EnabledFrameControls(this, false);
            cmdMenu_[1]->setEnabled(false);
        }
        selectName();
    });
}

// The focus moves only when the box can take it. During Form_Load the window is not shown yet, so
// only the selection happens there.
void frmMeetInfo::selectName()
{
    txtName_->selectAll();
    if (txtName_->isVisible() && txtName_->isEnabled())
        txtName_->setFocus();
}

QString frmMeetInfo::nameText() const { return storedText(txtName_); }
QString frmMeetInfo::memoText() const { return storedText(txtMemo_); }

void frmMeetInfo::utlMeetMan_Change()
{
    // Only the limit follows: a count typed before stays as it is.
    untSignMan_->setMax(static_cast<int>(std::lround(utlMeetMan_->Value())));
    // The count turns red when the expected count exceeds the seat count: 120 expected with 100
    // seats is red, while 100 is not. A seat text that is not a number reads as 0, so any count is
    // red then.
    utlMeetMan_->setForeColor(utlMeetMan_->Value() > txtCntSeat_->text().toDouble() ? kRed : 0);
}

// Returns false when the comparison throws, since changed is still false then; closeEvent then
// closes without asking.
bool frmMeetInfo::JudeEditChange()
{
    bool changed = false;
    RunTrapped(QStringLiteral("frmMeetInfo_JudeEditChange"), [&] {
        const MeetInfoType& m = gtMeetInfo;
        const int shown = GetOptionIndex(optShowMode_);
        // The rate is cast to float because hy_passrate is a float. Without the cast, a box
        // holding 33.3 as a double would differ from the stored 33.3f and report a change nobody
        // made.
        changed =
            nameText() != m.hy_name || txtPlace_->text() != m.hy_place ||
            txtDateBegin_->text() != m.hy_datebegin || txtDateEnd_->text() != m.hy_dateend ||
            memoText() != m.hy_memo || txtManName_->text() != m.hy_man ||
            utlMeetMan_->Value() != m.hy_manproper || cboCountPass_->currentIndex() != m.hy_countpass ||
            static_cast<float>(untSignRate_->Value()) != m.hy_passrate ||
            untSignMan_->Value() != m.hy_passman || GetOptionIndex(optRateType_) != m.hy_ratetype ||
            GetOptionIndex(optICVote_) != m.hy_icvote || GetOptionIndex(optValidVote_) != m.hy_signvote ||
            (chkKeyShowResult_->isEnabled() && chkKeyShowResult_->isChecked() != (m.hy_keyshowresult == 1)) ||
            (optShowMode_[shown]->isChecked() && shown != m.hy_resultshow);
    });
    return changed;
}

bool frmMeetInfo::MeetEdit()
{
    bool saved = false;
    // A full copy taken before any field is overwritten; memory returns to it below.
    const MeetInfoType before = gtMeetInfo;
    const bool ok = RunTrapped(QStringLiteral("frmMeetInfo_MeetEdit"), [&] {
        // The name is checked before gtMeetInfo is touched, so a missing name leaves nothing to
        // roll back.
        if (rightTrimmed(nameText()).isEmpty()) {
            MsgBox(QStringLiteral("请输入会议名称！"), vbInformation, kHint);
            selectName();
            return;
        }
        MeetInfoType& m = gtMeetInfo;
        m.hy_name = nameText();
        m.hy_place = txtPlace_->text();
        m.hy_man = txtManName_->text();
        m.hy_datebegin = txtDateBegin_->text();
        m.hy_dateend = txtDateEnd_->text();
        m.hy_memo = memoText();
        m.hy_manproper = wholeNumber(utlMeetMan_->Value());
        m.hy_countpass = static_cast<int16_t>(cboCountPass_->currentIndex());
        m.hy_passrate = static_cast<float>(untSignRate_->Value());
        m.hy_passman = static_cast<int32_t>(std::lround(untSignMan_->Value()));
        m.hy_ratetype = static_cast<int16_t>(GetOptionIndex(optRateType_));
        // The old sign-in mode is compared before it is overwritten, because LoadVoteMan below
        // runs only when the mode changes.
        const auto signMode = static_cast<int16_t>(GetOptionIndex(optICVote_));
        const bool signModeChanged = signMode != m.hy_icvote;
        m.hy_icvote = signMode;
        m.hy_signvote = static_cast<int16_t>(GetOptionIndex(optValidVote_));
        const int shown = GetOptionIndex(optShowMode_);
        if (optShowMode_[shown]->isChecked())
            m.hy_resultshow = static_cast<int16_t>(shown);
        // hy_keyshowresult takes SetKeyShowResult's return value, not the 0 or 1 passed in.
        m.hy_keyshowresult = SetKeyShowResult(chkKeyShowResult_->isChecked() ? 1 : 0);

        // The row writer reports its own failure.
        if (!WriteMeetInfoRow())
            return;
        // The hook may be unset, and then the title is not refreshed.
        if (gMeetFileWindow.flashMeetTitle)
            gMeetFileWindow.flashMeetTitle();
        // The delegates' order follows the sign-in mode.
        if (signModeChanged)
            LoadVoteMan();
        saved = true;
    });
    // What memory holds must stay what the meeting file holds.
    if (!ok || !saved)
        gtMeetInfo = before;
    // True only when the row was written and no error was trapped.
    return ok && saved;
}

void frmMeetInfo::cmdMenu_Click(int index)
{
    RunTrapped(QStringLiteral("frmMeetInfo_cmdMenu_Click"), [&] {
        switch (index) {
        case 0:
            // Return goes through closeEvent, which may still ask to save.
            close();
            break;
        case 1:
            if (!MeetEdit())
                return;
            MsgBox(QStringLiteral("会议参数保存成功！"), vbInformation, kHint);
            // After a successful save, gtMeetInfo equals the controls, so closing_ makes
            // closeEvent skip its question. A failed save returned above and kept the window open.
            closing_ = true;
            close();
            break;
        case 2:
            WriteMeetInfo();
            break;
        default:
            break;
        }
    });
}

void frmMeetInfo::keyPressEvent(QKeyEvent* e)
{
    // Esc acts as 返回, including closeEvent's save question.
    if (e->key() == Qt::Key_Escape) {
        cmdMenu_Click(0);
        return;
    }
    QWidget::keyPressEvent(e);
}

void frmMeetInfo::closeEvent(QCloseEvent* e)
{
    bool stay = false;
    RunTrapped(QStringLiteral("frmMeetInfo_Form_Unload"), [&] {
        // No question is asked after a save has just closed the window, in browse mode, or when
        // nothing differs from gtMeetInfo.
        if (closing_ || eEditMode_ == 0 || !JudeEditChange())
            return;
        // No closes without writing, Yes closes only once MeetEdit succeeds, and Cancel keeps the
        // window.
        const int answer = MsgBox(QStringLiteral("会议参数已经改变，是否要保存？"),
                                  vbYesNoCancel | vbInformation | vbDefaultButton1, kHint);
        // A refused or failed save keeps the window, so nothing typed is lost.
        stay = answer == vbCancel || (answer == vbYes && !MeetEdit());
    });
    if (stay) {
        e->ignore();
        return;
    }
    // Set first, so any further close of this window asks nothing.
    closing_ = true;
    e->accept();
    // Every accepted close, whatever triggered it, hands control back to the main screen.
    SwitchForm(FormNo::Main, nullptr);
}

} // namespace vt
