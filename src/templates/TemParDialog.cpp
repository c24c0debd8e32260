/*
 * Lays out the show-parameter dialog of one template kind, fills it from the current template's
 * mb_showpar and writes its values back. The constructor places the controls in twips by kind;
 * LoadDialog registers the screen and runs Form_Load, which sets defaults, overlays the stored
 * text through LetShowPar and then applies the operator's edit rights. OK and Apply go through
 * SaveDB, which formats the controls with GetShowPar, stores a copy of gtFVMB and, on success,
 * updates gtFVMB and the designer. ShowTemParDialog maps a kind to its single-instance screen.
 */
#include "templates/TemParDialog.h"

#include "core/SysPar.h"
#include "core/Twips.h"
#include "core/mdlFile.h"
#include "core/mdlGeneralSub.h"
#include "core/mdlPicEffect.h"
#include "core/mdlString.h"
#include "core/widgets/ModalScreen.h"
#include "core/widgets/frmShowCdlg.h"
#include "core/widgets/mdlDialog.h"
#include "core/widgets/mdlForm.h"
#include "core/widgets/mdlGeneralCtl.h"
#include "core/widgets/utlNumText.h"
#include "data/mdlFlowEdit.h"
#include "data/mdlSysDB.h"
#include "data/widgets/FlowEditCombos.h"
#include "shell/DialogParts.h"
#include "templates/TempletDesignerLink.h"
#include "templates/TempletShowPar.h"
#include "templates/TwipsRect.h"
#include "templates/frmBatchVoteTemPar.h"
#include "templates/frmDisTemPar.h"
#include "templates/frmEleTemPar.h"
#include "templates/frmSignTemPar.h"
#include "templates/frmVoteTemPar.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <algorithm>

namespace vt {

namespace {

// Separator of the show-parameter fields, passed to SplitEsc.
const QChar kBar = QLatin1Char('|');

// Captions of the show flags.
const char* const kSignFlags[] = {"会议标题", "到会率", "到会率提示", "签到人员名称", "签到人员照片"};
// The first two go into the top frame and the other four into the result frame; because each check
// box is appended in index order, chkShow_[i] always reads and writes field i.
const char* const kVoteFlags[] = {"议案说明", "倒计时提示", "议案标题", "显示百分比", "应到", "实到"};

// The caption of the top frame: the kind's own name; the batch vote's frame
// holds the same two item texts.
QString TopFrameCaption(int16_t kind)
{
    // Any kind other than 0, 1 and 2, the batch vote's 30 among them, gets 议案显示.
    switch (kind) {
    case 0:
        return QStringLiteral("表决\n显示");
    case 1:
        return GetItemKeyName(1) + QStringLiteral("\n显示");
    case 2:
        return QStringLiteral("选举显示");
    default:
        return QStringLiteral("议案显示");
    }
}

} // namespace

TemParDialog::TemParDialog(const QString& name, int16_t kind, const QString& caption)
    : QWidget(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      kind_(kind)
{
    setObjectName(name);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(caption);
    setFixedSize(TwipsToPx(6330), TwipsToPx(5325));

    const bool signIn = kind == 99;
    // Only the election and batch-vote kinds get the page-rows field; elsewhere untPageRow_ stays
    // null, and every later use checks for that.
    const bool pageRows = kind == 2 || kind == 30;
    auto addFlag = [this](QWidget* parent, int i, const char* text, QRect r) {
        auto* c =
            Placed(new QCheckBox(QString::fromUtf8(text), parent), QStringLiteral("chkShow_%1").arg(i), r);
        chkShow_ << c;
    };
    QGroupBox* styleFrame = nullptr;
    int nextTop = 0;
    if (signIn) {
        auto* fra = Placed(new QGroupBox(QStringLiteral("显示项"), this), QStringLiteral("Frame1"),
                           TwipsRect(120, 60, 6090, 1560));
        for (int i = 0; i < 5; ++i)
            addFlag(fra, i, kSignFlags[i], TwipsRect(240 + (i % 3) * 1950, 330 + (i / 3) * 500, 1900, 330));
        styleFrame = Placed(new QGroupBox(QStringLiteral("签到结果"), this), QStringLiteral("Frame2"),
                            TwipsRect(120, 1680, 6090, 900));
        nextTop = 2640;
    } else {
        auto* top = Placed(new QGroupBox(TopFrameCaption(kind), this), QStringLiteral("Frame1"),
                           TwipsRect(120, 60, 6090, 900));
        for (int i = 0; i < 2; ++i)
            addFlag(top, i, kVoteFlags[i], TwipsRect(240 + i * 2400, 420, 2300, 330));
        styleFrame = Placed(new QGroupBox(QStringLiteral("结果显示"), this), QStringLiteral("Frame2"),
                            TwipsRect(120, 1020, 6090, 1560));
        for (int i = 2; i < 6; ++i)
            addFlag(styleFrame, i, kVoteFlags[i], TwipsRect(240 + (i - 2) * 1450, 330, 1400, 330));
        nextTop = 2640;
    }
    // In the result frame the style row goes at 840, below the row of flags at 330; the sign-in
    // frame has no flags, so it starts at 360.
    const int styleTop = signIn ? 360 : 840;
    Placed(new QLabel(QStringLiteral("显示样式"), styleFrame), QStringLiteral("Label1"),
           TwipsRect(240, styleTop + 30, 900, 300));
    cboShowStyle_ = Placed(new QComboBox(styleFrame), QStringLiteral("cboShowStyle"),
                           TwipsRect(1200, styleTop, 1800, 330));
    if (pageRows) {
        Placed(new QLabel(QStringLiteral("每页显示个数:"), styleFrame), QStringLiteral("Label2"),
               TwipsRect(3240, styleTop + 30, 1400, 300));
        untPageRow_ = Placed(new utlNumText(styleFrame), QStringLiteral("untPageRow"),
                             TwipsRect(4680, styleTop, 1000, 330));
    }

    auto* fraBack = Placed(new QGroupBox(QStringLiteral("背景"), this), QStringLiteral("fraBack"),
                           TwipsRect(120, nextTop, 6090, 1500));
    const char* const backText[] = {"颜色", "图片"};
    // Colour row at top 360 and picture row at 900; both text fields are read-only, so they change
    // only through the "..." buttons or the stored text.
    for (int i = 0; i < 2; ++i) {
        const int top = 360 + i * 540;
        optBack_ << Placed(new QRadioButton(QString::fromUtf8(backText[i]), fraBack),
                           QStringLiteral("optBack_%1").arg(i), TwipsRect(240, top, 900, 330));
        txtBack_[i] = Placed(new QLineEdit(fraBack), QStringLiteral("txtBack_%1").arg(i),
                             TwipsRect(1200, top, 3960, 330));
        txtBack_[i]->setReadOnly(true);
        cmdBack_[i] = Placed(new QPushButton(QStringLiteral("..."), fraBack),
                             QStringLiteral("cmdBack_%1").arg(i), TwipsRect(5220, top, 600, 330));
        cmdBack_[i]->setAutoDefault(false);
        connect(cmdBack_[i], &QPushButton::clicked, this, [this, i] { cmdBack_Click(i); });
    }
    // Gives txtBack_[0] its BackColor property before anything reads backColor(), so a stored text
    // that does not fit the kind leaves kWindowBackColor.
    setBackColor(kWindowBackColor);

    // Left to right: OK, Cancel, Apply; none is the default button.
    const char* const menuText[] = {"取消", "确定", "应用"};
    // Index 0 is Cancel, 1 is OK and 2 is Apply, as cmdMenu_Click expects; the left positions put
    // index 1 first on screen.
    const int menuLeft[] = {2700, 1080, 4320};
    for (int i = 0; i < 3; ++i) {
        cmdMenu_[i] = Placed(new QPushButton(QString::fromUtf8(menuText[i]), this),
                             QStringLiteral("cmdMenu_%1").arg(i), TwipsRect(menuLeft[i], 4440, 1260, 420));
        cmdMenu_[i]->setAutoDefault(false);
        connect(cmdMenu_[i], &QPushButton::clicked, this, [this, i] { cmdMenu_Click(i); });
    }
}

void TemParDialog::LoadDialog()
{
    // Registration comes before Form_Load, which fills the controls.
    FormLoaded(this);
    Form_Load();
}

void TemParDialog::OpenModal(TemParDialog* dlg, QWidget* caller) { ShowModal(dlg, caller); }

// For an object named X, location("SaveDB") gives "X_SaveDB", the place that errors are reported
// under.
QString TemParDialog::location(const char* procedure) const
{
    return objectName() + QLatin1Char('_') + QLatin1String(procedure);
}

void TemParDialog::Form_Load()
{
    RunTrapped(location("Form_Load"), [this] {
        if (kind_ == 99) {
            cboShowStyle_->clear();
            cboShowStyle_->addItems(
                {QStringLiteral("字幕"), QStringLiteral("圆饼图"), QStringLiteral("字幕+圆饼图")});
            cboShowStyle_->setCurrentIndex(0);
        } else {
            FillShowStyleCombo(cboShowStyle_, kind_ == 30 ? 2 : 0);
        }
        if (kind_ == 1)
            setWindowTitle(QStringLiteral("模板参数-") + GetItemKeyName(1));
        // The defaults are set before LetShowPar, so they remain whenever the stored text is
        // refused.
        if (untPageRow_) {
            untPageRow_->setMin(kMinPageRows);
            untPageRow_->setMax(kMaxPageRows);
            untPageRow_->setValue(kDefaultPageRows);
        }
        // Order matters: defaults, then the stored values, then the edit rights, which do not
        // depend on the values.
        SetOptionIndex(optBack_, 0);
        LetShowPar(gtFVMB.mb_showpar);
        SetEditRight();
        // Centred on the primary screen; when there is none, the position is left as it is.
        if (const QScreen* s = QGuiApplication::primaryScreen())
            move(s->geometry().center() - rect().center());
    });
}

void TemParDialog::SetEditRight()
{
    // Level 1 may look at the parameters but not change them.
    const bool edit = gOperatorLevel > 1;
    // Cancel (cmdMenu_[0]) is never disabled, so a level-1 operator can still close the dialog.
    for (QCheckBox* c : chkShow_)
        c->setEnabled(edit);
    cboShowStyle_->setEnabled(edit);
    if (untPageRow_)
        untPageRow_->setEnabledState(edit);
    for (QAbstractButton* o : optBack_)
        o->setEnabled(edit);
    for (QPushButton* b : cmdBack_)
        b->setEnabled(edit);
    cmdMenu_[1]->setEnabled(edit);
    cmdMenu_[2]->setEnabled(edit);
}

// The colour is kept as a dynamic property of txtBack_[0]; the field shows it only as its
// background and holds no text.
int32_t TemParDialog::backColor() const { return txtBack_[0]->property("BackColor").toInt(); }

void TemParDialog::setBackColor(int32_t colour)
{
    txtBack_[0]->setProperty("BackColor", colour);
    const QColor c = ColorFromVb(colour);
    txtBack_[0]->setStyleSheet(QStringLiteral("QLineEdit { background-color: %1; }").arg(c.name()));
}

bool TemParDialog::LetShowPar(const QString& sPar)
{
    bool applied = false;
    const QString where = location("LetShowPar");
    RunTrapped(where, [&] {
        QStringList f;
        // When SplitEsc's result plus one differs from ShowParFieldCount(kind_), nothing is
        // touched and false is returned.
        if (SplitEsc(f, sPar, kBar) + 1 != ShowParFieldCount(kind_))
            return;
        for (int i = 0; i < chkShow_.size(); ++i)
            chkShow_[i]->setChecked(ShowParFlag(f[i]));
        const int32_t style = ShowParInt(f[ShowParStyleField(kind_)]);
        // The batch vote's combo moves only for kBatchTableStyle; any other stored style leaves
        // the index from Form_Load, which does not matter because GetShowPar always writes
        // kBatchTableStyle for kind 30.
        if (kind_ == 30) {
            if (style == kBatchTableStyle)
                cboShowStyle_->setCurrentIndex(0);
        } else {
            SetComboIndex(cboShowStyle_, style);
        }
        SetOptionIndex(optBack_, ShowParInt(f[ShowParBackKindField(kind_)]));
        int32_t colour = 0;
        // On a bad colour, error 6 is reported and false is returned, leaving the colour, picture
        // and page rows as they were.
        if (!ShowParColor(f[ShowParBackColorField(kind_)], colour)) {
            // The fields before it stay applied.
            SetLastError(6, QStringLiteral("溢出"), where);
            ShowErr(where, QString(), true, true);
            return;
        }
        setBackColor(colour);
        txtBack_[1]->setText(StoredPictureName(f[ShowParBackPictureField(kind_)]));
        if (untPageRow_)
            untPageRow_->setValue(ShowParInt(f[kShowParPageRowsField]));
        applied = true;
    });
    return applied;
}

QString TemParDialog::GetShowPar()
{
    QString text;
    RunTrapped(location("GetShowPar"), [&] {
        // Starts from the kind's defaults, so any field without a control here keeps its default
        // value.
        TempletShowPar p = DefaultShowPar(kind_);
        for (int i = 0; i < chkShow_.size(); ++i)
            p.show[i] = chkShow_[i]->isChecked();
        if (kind_ == 30)
            p.style = kBatchTableStyle;
        else
            p.style = std::max(0, cboShowStyle_->currentIndex());
        p.backKind = GetOptionIndex(optBack_);
        p.backColor = backColor();
        p.backPicture = StoredPictureName(txtBack_[1]->text());
        if (untPageRow_)
            p.pageRows = static_cast<int32_t>(untPageRow_->Value());
        text = FormatShowPar(p);
    });
    return text;
}

bool TemParDialog::SaveDB()
{
    // Refused silently; SetEditRight has already disabled OK and Apply for these operators.
    if (gOperatorLevel <= 1)
        return false;
    bool saved = false;
    const QString where = location("SaveDB");
    RunTrapped(where, [&] {
        const QString text = GetShowPar();
        // Saved from a copy: a refused save leaves the current template as it was.
        MBType rec = gtFVMB;
        rec.mb_showpar = text;
        // A system database that cannot be opened has said why.
        if ((!gAdoConnSys || !gAdoConnSys->isOpen()) && !OpenADOConnSys())
            return;
        // A failed SaveMB is reported and gtFVMB is left untouched, since only the copy was
        // changed.
        if (!SaveMB(rec)) {
            ShowErr(where, QString(), true, true);
            return;
        }
        // Only on success does gtFVMB take the saved id and text; its other fields keep their
        // values.
        gtFVMB.mb_id = rec.mb_id;
        gtFVMB.mb_showpar = text;
        // The designer hears of the change only when it has set this hook.
        if (gTempletDesigner.SetShowPar)
            gTempletDesigner.SetShowPar(kind_, text);
        saved = true;
    });
    return saved;
}

void TemParDialog::cmdMenu_Click(int index)
{
    // Cancel closes without saving, OK closes only once a save succeeds, so a refused save keeps
    // the dialog open, and Apply saves and stays. Closing deletes the widget (WA_DeleteOnClose),
    // which nulls the QPointer instance, so the next ShowForm builds a fresh dialog reloaded from
    // gtFVMB.
    switch (index) {
    case 0:
        close();
        break;
    case 1:
        if (SaveDB())
            close();
        break;
    case 2:
        SaveDB();
        break;
    default:
        break;
    }
}

void TemParDialog::cmdBack_Click(int index)
{
    if (gOperatorLevel <= 1)
        return;
    if (index == 0) {
        // A negative result leaves the colour as it was.
        const int32_t c = frmShowCdlg::ShowColor(backColor());
        if (c >= 0)
            setBackColor(c);
        return;
    }
    // A name that does not exist, as on a cancelled dialog, leaves the picture field unchanged.
    const QString file = mdlDialog::ShowOpen(QStringLiteral("(*.jpg)|*.jpg"), gSysPath.VotePic,
                                             QStringLiteral("背景"), false, true);
    if (ExistFile(file))
        txtBack_[1]->setText(StoredPictureName(file));
}

void TemParDialog::keyPressEvent(QKeyEvent* e)
{
    // Esc behaves as Cancel.
    if (e->key() == Qt::Key_Escape) {
        cmdMenu_Click(0);
        return;
    }
    QWidget::keyPressEvent(e);
}

bool ShowTemParDialog(int16_t kind, QWidget* caller)
{
    // Kind 34 opens the election dialog too; any other kind has no dialog and gets false.
    switch (kind) {
    case 99:
        frmSignTemPar::ShowForm(caller);
        return true;
    case 0:
        frmVoteTemPar::ShowForm(caller);
        return true;
    case 1:
        frmDisTemPar::ShowForm(caller);
        return true;
    case 2:
    case 34:
        frmEleTemPar::ShowForm(caller);
        return true;
    case 30:
        frmBatchVoteTemPar::ShowForm(caller);
        return true;
    default:
        return false;
    }
}

} // namespace vt
