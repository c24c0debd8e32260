/*
 * Provides the full-screen, frameless template designer: a TempletPreview fills the window and
 * shows one template, with a toolbar strip along the bottom. Load lays out the window, puts a
 * clsHandle on the preview for moving and resizing boxes, and sets hook functions in global
 * structs so other windows can reach the designer. Each of those hooks does nothing once the
 * window is gone, and Unload clears them. The event filter on every element box turns left presses
 * into drags and double-clicks into the chart or text editors. SaveDB writes the layout string to
 * the T_MB table, offering to save whenever the window closes or a new template is picked.
 */
#include "templates/frmVoteTemplet.h"

#include "controls/frmSetChart.h"
#include "controls/mdlUtlChart.h"
#include "controls/utlChart.h"
#include "core/FormSwitch.h"
#include "core/MsgBox.h"
#include "core/Twips.h"
#include "core/mdlGeneralSub.h"
#include "core/widgets/SwitchForm.h"
#include "core/widgets/TextElement.h"
#include "data/SqliteDb.h"
#include "data/mdlSysDB.h"
#include "shell/AgendaLinks.h"
#include "templates/TemplatesInstall.h"
#include "templates/TempletDesignerLink.h"
#include "templates/TempletPreview.h"
#include "templates/TwipsRect.h"
#include "templates/clsHandle.h"
#include "templates/frmBatchVoteTemPar.h"
#include "templates/frmDisTemPar.h"
#include "templates/frmEditTxt.h"
#include "templates/frmEleTemPar.h"
#include "templates/frmSignTemPar.h"
#include "templates/frmVoteTemPar.h"
#include "templates/frmVoteTempletSel.h"

#include <QApplication>
#include <algorithm>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>

namespace vt {

namespace {

// Grid step in pixels for clsHandle; arrow-key nudges use the same step, converted to twips.
constexpr float kGridStep = 15.0f;

QPushButton* Button(QWidget* parent, const QString& name, const QString& text, int left, int top, bool toggle)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setGeometry(TwipsRect(left, top, 1215, 405));
    b->setCheckable(toggle);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

QLabel* Label(QWidget* parent, const QString& name, const QString& text, int left, int top, int width)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setGeometry(TwipsRect(left, top, width, 255));
    return l;
}

} // namespace

// self_ is a QPointer, so after the window is deleted on close this builds a new one.
frmVoteTemplet* frmVoteTemplet::instance()
{
    if (!self_)
        self_ = new frmVoteTemplet();
    return self_;
}

// Load runs only on a newly built window, so showing an existing one keeps its template and state.
QObject* frmVoteTemplet::ShowForm()
{
    const bool fresh = !exists();
    frmVoteTemplet* w = instance();
    if (fresh)
        w->Load();
    w->show();
    w->raise();
    w->activateWindow();
    return w;
}

frmVoteTemplet::frmVoteTemplet() : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmVoteTemplet"));
    setWindowTitle(QStringLiteral("显示模板"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFocusPolicy(Qt::StrongFocus);

    picBack_ = new TempletPreview(this);
    picBack_->SetBackColor(0x800000);

    picControl_ = new QWidget(this);
    picControl_->setObjectName(QStringLiteral("picControl"));
    picControl_->setAutoFillBackground(true);
    cmdMenu_[2] =
        Button(picControl_, QStringLiteral("cmdMenu_2"), QStringLiteral("模板选择"), 465, 240, false);
    Label(picControl_, QStringLiteral("labHelp"), QStringLiteral("F2显示(隐藏)工具栏"), 45, 630, 1800);
    Label(picControl_, QStringLiteral("labTitle_0"), QStringLiteral("模板类型:"), 1860, 345, 855);
    labType_ = Label(picControl_, QStringLiteral("labType"), QStringLiteral("模板小类:"), 2715, 345, 3600);

    picBottomRight_ = new QWidget(picControl_);
    picBottomRight_->setObjectName(QStringLiteral("picBottomRight"));
    picBottomRight_->resize(TwipsToPx(9450), TwipsToPx(585));
    const char* xy[4] = {"X:", "Y:", "W:", "H:"};
    const int xyAt[4][2] = {{0, 15}, {750, 15}, {0, 270}, {750, 285}};
    for (int i = 0; i < 4; ++i) {
        labXY_[i] = Label(picBottomRight_, QStringLiteral("labXY_%1").arg(i), QString::fromLatin1(xy[i]),
                          xyAt[i][0], xyAt[i][1], 750);
        labXY_[i]->hide();
    }
    // Each readout is as wide as its longest value, so "W:24300" never runs into "H:3375";
    // the buttons make room when the font needs more than the designed place.
    const int readout = labXY_[0]->fontMetrics().horizontalAdvance(QStringLiteral("W:-99999")) + TwipsToPx(60);
    for (int i = 0; i < 4; ++i)
        labXY_[i]->setGeometry(i % 2 == 0 ? 0 : readout, labXY_[i]->y(), readout, labXY_[i]->height());
    // The buttons are designed to start at 1575 twips. If the two columns need, say, 120 px where
    // 1575 twips come to 105 px, every button moves 15 px right and the panel widens by 15 px.
    const int buttonShift = std::max(0, 2 * readout - TwipsToPx(1575));
    chkGrid_ = Button(picBottomRight_, QStringLiteral("chkGrid"), QStringLiteral("显示网格"), 1575, 15, true);
    chkEdit_ = Button(picBottomRight_, QStringLiteral("chkEdit"), QStringLiteral("启用设计"), 2880, 0, true);
    chkResult_ =
        Button(picBottomRight_, QStringLiteral("chkResult"), QStringLiteral("显示结果"), 4185, 0, true);
    cmdMenu_[3] =
        Button(picBottomRight_, QStringLiteral("cmdMenu_3"), QStringLiteral("参数设置"), 5520, 0, false);
    cmdMenu_[1] =
        Button(picBottomRight_, QStringLiteral("cmdMenu_1"), QStringLiteral("保存"), 6855, 0, false);
    cmdMenu_[0] =
        Button(picBottomRight_, QStringLiteral("cmdMenu_0"), QStringLiteral("返回"), 8160, 0, false);
    if (buttonShift > 0) {
        for (QWidget* b : {static_cast<QWidget*>(chkGrid_), static_cast<QWidget*>(chkEdit_),
                           static_cast<QWidget*>(chkResult_), static_cast<QWidget*>(cmdMenu_[3]),
                           static_cast<QWidget*>(cmdMenu_[1]), static_cast<QWidget*>(cmdMenu_[0])})
            b->move(b->x() + buttonShift, b->y());
        picBottomRight_->resize(picBottomRight_->width() + buttonShift, picBottomRight_->height());
    }
    for (int i = 0; i < 4; ++i)
        connect(cmdMenu_[i], &QPushButton::clicked, this, [this, i] { MenuClick(i); });
    connect(chkEdit_, &QPushButton::clicked, this, [this](bool on) { SetDesignMode(on); });
    connect(chkGrid_, &QPushButton::clicked, this, [this](bool on) { RefreshGrid(on); });
    connect(chkResult_, &QPushButton::clicked, this, [this](bool on) {
        // Design mode is left before the view changes, so no box stays selected or mid-action
        // across the switch.
        CloseDesignMode();
        picBack_->ShowResultView(on);
    });
}

frmVoteTemplet::~frmVoteTemplet() = default;

void frmVoteTemplet::Load()
{
    // While loading_ is set, resizeEvent lays out the children; at any other time it does nothing.
    loading_ = true;
    if (QScreen* s = QGuiApplication::primaryScreen())
        setGeometry(s->geometry());
    // Called directly so the layout happens while loading_ is still set; a resize event delivered
    // later finds it cleared.
    resizeEvent(nullptr);
    picBack_->IniScalePar();

    // Made after the preview is sized, since the handles and the overlay are made on it.
    cHandle_ = new clsHandle(this);
    cHandle_->Init(picBack_);
    cHandle_->SetDesignMode(false);
    connect(cHandle_, &clsHandle::PointChange, this, &frmVoteTemplet::OnPointChange);

    // Every hook checks exists() first, so a call arriving after the window is deleted does
    // nothing.
    gTempletDesigner.ShowTemplet = [](int16_t k, int16_t s, const QString& t) {
        if (exists())
            instance()->ShowTemplet(k, s, t);
    };
    gTempletDesigner.SetShowPar = [](int16_t k, const QString& p) {
        if (exists())
            instance()->SetShowPar(k, p);
    };
    gSetChartHooks.templetEnabled = [](bool on) {
        if (exists())
            instance()->EnabledForm(on);
    };
    gSetChartHooks.templetChart = []() -> utlChart* {
        return exists() ? instance()->picBack_->Chart() : nullptr;
    };
    gSetChartHooks.templetRefreshLegendColor = [] {
        if (exists())
            instance()->RefreshLegendColor();
    };

    chkResult_->setChecked(false);
    // Starts on the sign-in kind 99 with no sub-kind or name, the same kind MenuClick maps to the
    // sign-in parameter dialog.
    ShowTemplet(99, 0, QString());
    cHandle_->SetGridStepX(kGridStep);
    cHandle_->SetGridStepY(kGridStep);
    SetEditRight();
    loading_ = false;
    // Cleared after ShowTemplet, so only later saves or parameter changes make Unload reload the
    // default template.
    saved_ = false;
}

void frmVoteTemplet::resizeEvent(QResizeEvent*)
{
    // Outside Load the layout stays as set, so later resizes do not move the toolbar or the
    // preview.
    if (!loading_)
        return;
    picBack_->setGeometry(rect());
    const int h = TwipsToPx(900);
    // The toolbar is a 900-twip strip along the bottom edge, raised over the preview that fills
    // the window.
    picControl_->setGeometry(0, height() - h, width(), h);
    picControl_->raise();
    picBottomRight_->move(width() - picBottomRight_->width() - TwipsToPx(100), 0);
}

void frmVoteTemplet::watchElements()
{
    // Each box and the chart get this window as event filter, so eventFilter sees their mouse
    // presses.
    for (int i = 0; i < picBack_->BoxCount(); ++i)
        picBack_->Box(i)->installEventFilter(this);
    picBack_->Chart()->installEventFilter(this);
}

// Returns the box index, the chart's entry index for the chart, or -1 for any other object.
int frmVoteTemplet::elementOf(QObject* o) const
{
    if (o == picBack_->Chart())
        return picBack_->ChartEntry();
    for (int i = 0; i < picBack_->Boxes(); ++i)
        if (o == picBack_->Box(i))
            return i;
    return -1;
}

void frmVoteTemplet::ShowTemplet(int16_t eType, int16_t iType2, const QString& sType)
{
    // If the preview cannot show the template, the window keeps its current state.
    if (!picBack_->ShowTemplet(eType, iType2, sType))
        return;
    // The preview may have built new boxes, so the filter is installed again on all of them.
    watchElements();
    chkResult_->setEnabled(picBack_->ResultAllowed());
    if (!picBack_->ResultAllowed())
        chkResult_->setChecked(false);
    if (chkGrid_->isChecked())
        RefreshGrid(true);
    labType_->setText(picBack_->KindLabel());
    CloseDesignMode();
    // Called even when design mode was off, so the XY readouts are hidden and the selection is
    // cleared.
    SetDesignMode(false);
}

void frmVoteTemplet::SetShowPar(int16_t eType, const QString& sPar)
{
    gtFVMB.mb_showpar = sPar;
    picBack_->LetShowPar(eType, sPar);
    if (chkGrid_->isChecked())
        RefreshGrid(true);
    CloseDesignMode();
    SetDesignMode(false);
    // Marks the state as changed, so Unload reloads the default template on close.
    saved_ = true;
}

void frmVoteTemplet::SetEditTxt(QPlainTextEdit* objTxt, int32_t lBacKColor, int32_t iAlign, bool bLock)
{
    // Applies only when the selected element is a text block and a widget was passed.
    if (selected_ < 0 || selected_ >= picBack_->Boxes() || picBack_->Element(selected_).kind != dekText ||
        !objTxt)
        return;
    PicBox& box = *picBack_->BoxPic(selected_);
    CopyTextStyle(box, objTxt, lBacKColor, false, bLock);
    picBack_->SetElementStyle(selected_, iAlign, lBacKColor);
    picBack_->RefreshCtl(selected_, 0, picBack_->Kind() == 30 ? 90 : 0);
}

void frmVoteTemplet::EnabledForm(bool bEnabled) { setEnabled(bEnabled); }

void frmVoteTemplet::RefreshLegendColor()
{
    picBack_->SetLegendColors(GetLetChartSet(*picBack_->Chart(), true, 0, QString(), 1.0f));
}

void frmVoteTemplet::SetEditRight()
{
    // Operators at level 1 or below cannot enter design mode, save or change parameters.
    const bool low = gOperatorLevel <= 1;
    chkEdit_->setEnabled(!low);
    cmdMenu_[1]->setEnabled(!low);
    cmdMenu_[3]->setEnabled(!low);
}

void frmVoteTemplet::SetDesignMode(bool on)
{
    cHandle_->SetDesignMode(on);
    for (QLabel* l : labXY_)
        l->setVisible(on);
    picBack_->SetBoxBorders(on);
    // With design mode off no element is selected, so keys and OnPointChange stop acting on one.
    if (!on)
        selected_ = -1;
}

void frmVoteTemplet::RefreshGrid(bool show)
{
    // Cleared first, so redrawing never lays a second set of dots over the first.
    cHandle_->ClearGrid();
    if (show)
        cHandle_->DrawGrid();
}

void frmVoteTemplet::CloseDesignMode()
{
    // setChecked does not emit clicked, so SetDesignMode is called here directly.
    if (chkEdit_->isChecked()) {
        chkEdit_->setChecked(false);
        SetDesignMode(false);
    }
}

void frmVoteTemplet::MenuClick(int index)
{
    switch (index) {
    case 0:
        // Closing goes through closeEvent, which may ask to save and may refuse.
        close();
        break;
    case 1:
        SaveDB(false);
        break;
    case 2:
        // 1 (saved) or 2 (user declined) moves on to template selection; 0 (cancel or a failed
        // write) stays.
        if (SaveDB(true) != 0)
            frmVoteTempletSel::ShowForm(this);
        break;
    case 3:
        // Opens the parameter dialog matching the shown kind; unlisted kinds open none.
        switch (picBack_->Kind()) {
        case 0:
            frmVoteTemPar::ShowForm(this);
            break;
        case 1:
            frmDisTemPar::ShowForm(this);
            break;
        case 2:
        case 34:
            frmEleTemPar::ShowForm(this);
            break;
        case 30:
            frmBatchVoteTemPar::ShowForm(this);
            break;
        case 99:
            frmSignTemPar::ShowForm(this);
            break;
        default:
            break;
        }
        break;
    default:
        break;
    }
}

// Returns 1 after writing or for a read-only operator, 2 when the user declines, and 0 on cancel
// or any database failure.
int frmVoteTemplet::SaveDB(bool ask)
{
    const QString layout = picBack_->GetLayoutPar();
    const int16_t kind = picBack_->Kind(), sub = picBack_->SubKind();
    // a read-only operator is never asked and writes nothing
    if (gOperatorLevel <= 1)
        return 1;
    // Only the first row for this kind and sub-kind, in id order, is read and updated.
    if (!OpenAdoRstSys(QStringLiteral("Select * From T_MB Where mb_type=? And mb_type2=? Order by mb_id"),
                       {kind, sub})) {
        CloseAdoRstSys();
        return 0;
    }
    const bool found = gAdoRstSys.count() > 0;
    const int32_t id = found ? int32_t(gAdoRstSys.number(0, QStringLiteral("mb_id"))) : -1;
    const QString stored = found ? gAdoRstSys.text(0, QStringLiteral("mb_layoutpar")) : QString();
    CloseAdoRstSys();
    // The prompt shows only when the layout differs from the stored one; a missing row reads as an
    // empty layout. Without a prompt the layout is written anyway.
    if (ask && stored != layout) {
        const int r =
            MsgBox(QStringLiteral("是否保存修改?"), vbYesNoCancel | vbQuestion, QStringLiteral("提示:"));
        if (r == vbCancel)
            return 0;
        if (r == vbNo)
            return 2;
    }
    int32_t n;
    if (found)
        n = AdoConnExecuteSys(QStringLiteral("Update T_MB Set mb_layoutpar=? Where mb_id=?"), {layout, id});
    else
        n = AdoConnExecuteSys(
            QStringLiteral("Insert Into T_MB(mb_type, mb_type2, mb_layoutpar) Values(?,?,?)"),
            {kind, sub, layout});
    // Any row count other than one is reported as an error and counts as not saved.
    if (n != 1) {
        ShowErr(QStringLiteral("frmVoteTemplet_SaveDB"), QString());
        return 0;
    }
    // Keeps the cached template in step with what was written; a newly inserted row also takes its
    // new id, kind and sub-kind.
    gtFVMB.mb_layoutpar = layout;
    if (!found) {
        gtFVMB.mb_id = int32_t(gAdoConnSys->lastInsertId());
        gtFVMB.mb_type = kind;
        gtFVMB.mb_type2 = sub;
    }
    saved_ = true;
    return 1;
}

void frmVoteTemplet::closeEvent(QCloseEvent* event)
{
    // A disabled window (while an editor it opened is up) and a cancelled or failed save both keep
    // the window open.
    if (!isEnabled() || SaveDB(true) == 0) {
        event->ignore();
        return;
    }
    Unload();
    event->accept();
}

void frmVoteTemplet::Unload()
{
    // The default template is reloaded only when a save or a parameter change happened since Load.
    if (saved_)
        IniDefMB();
    if (cHandle_)
        cHandle_->SetDesignMode(false);
    // Clears every hook that Load set, so other windows no longer reach this one.
    gTempletDesigner = {};
    gSetChartHooks.templetEnabled = nullptr;
    gSetChartHooks.templetChart = nullptr;
    gSetChartHooks.templetRefreshLegendColor = nullptr;
    SwitchForm(FormNo::Main);
}

void frmVoteTemplet::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    if (key == Qt::Key_Escape) {
        // Esc clicks the Return button, which closes the window through the save prompt.
        cmdMenu_[0]->click();
        return;
    }
    if (key == Qt::Key_F2) {
        picControl_->setVisible(!picControl_->isVisible());
        if (picControl_->isVisible())
            picControl_->raise();
    }
    QWidget* sel = cHandle_ ? cHandle_->SelectCtl() : nullptr;
    if (!sel)
        return;
    // Ctrl with no Shift or Alt nudges by one pixel; otherwise a nudge is one grid step.
    const bool ctrlOnly =
        (event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) ==
        Qt::ControlModifier;
    // The step is in pixels and MoveCtl takes twips; with the grid step of 15, Right moves the box
    // 15 times kTwipsPerPixel twips.
    const double sx = (ctrlOnly ? 1.0 : cHandle_->GridStepX()) * kTwipsPerPixel;
    const double sy = (ctrlOnly ? 1.0 : cHandle_->GridStepY()) * kTwipsPerPixel;
    const QRectF r = clsHandle::CtlRect(sel);
    switch (key) {
    case Qt::Key_Left:
        // Passing only left keeps the box's top, width and height.
        cHandle_->MoveCtl(r.left() - sx);
        break;
    case Qt::Key_Right:
        cHandle_->MoveCtl(r.left() + sx);
        break;
    case Qt::Key_Up:
        cHandle_->MoveCtl(r.left(), r.top() - sy);
        break;
    case Qt::Key_Down:
        cHandle_->MoveCtl(r.left(), r.top() + sy);
        break;
    default:
        break;
    }
}

bool frmVoteTemplet::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    // Only presses and double-clicks matter; other events go on as usual.
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick)
        return QWidget::eventFilter(watched, event);
    const int i = elementOf(watched);
    if (i < 0)
        return QWidget::eventFilter(watched, event);
    auto* me = static_cast<QMouseEvent*>(event);
    auto* w = static_cast<QWidget*>(watched);
    const bool isChart = i == picBack_->ChartEntry();
    if (type == QEvent::MouseButtonPress) {
        if (me->button() != Qt::LeftButton)
            return false;
        selected_ = i;
        // DragBegin expects the press in the preview's pixels, hence the mapping from the box's
        // own coordinates.
        cHandle_->DragBegin(w, w->mapTo(picBack_, me->position()));
        w->raise();
        // The box is raised above its siblings, then the overlay above the box, so the drag band
        // is drawn over it.
        if (cHandle_->Overlay())
            cHandle_->Overlay()->raise();
        return true;
    }
    selected_ = i;
    if (isChart) {
        // A double-click on the chart opens chart settings; one on a text block opens the text
        // editor with the text locked.
        frmSetChart::instance()->ShowSet(picBack_->Chart());
    } else if (picBack_->Element(i).kind == dekText) {
        // The designer stays disabled until the text editor's closeEvent enables it again.
        EnabledForm(false);
        frmEditTxt::instance()->EditTxt(9, QStringLiteral("只能设置字体样式"), picBack_->Box(i),
                                        picBack_->Element(i).align, true);
    }
    return true;
}

void frmVoteTemplet::OnPointChange(QWidget*, float x, float y, float w, float h, bool changed)
{
    const float v[4] = {x, y, w, h};
    const char* names[4] = {"X:", "Y:", "W:", "H:"};
    // Values arrive in twips of the container and are shown unrounded.
    for (int i = 0; i < 4; ++i)
        labXY_[i]->setText(QString::fromLatin1(names[i]) + QString::number(double(v[i])));
    // The element is redrawn only when the box itself changed, not while the band is merely drawn.
    if (changed && selected_ >= 0)
        picBack_->RefreshCtl(selected_, 2, 0);
}

void InstallTemplates()
{
    // Registers how the form switcher opens the designer and lets the agenda editor open the
    // shared text editor.
    RegisterForm(FormNo::VoteTemplet, [] { return frmVoteTemplet::ShowForm(); });
    gEditTxtForAgenda.EditTxt = [](int32_t caller, const QString& caption, TextElement* pic, int32_t align,
                                   bool locked) {
        frmEditTxt::instance()->EditTxt(caller, caption, pic, align, locked);
    };
}

} // namespace vt
