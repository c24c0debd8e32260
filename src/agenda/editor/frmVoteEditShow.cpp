#include "agenda/editor/frmVoteEditShow.h"

#include "controls/VoteSurface.h"
#include "controls/clsfrmElastic.h"
#include "core/FormSwitch.h"
#include "core/mdlPicEffect.h"
#include "core/mdlString.h"
#include "core/widgets/TextElement.h"
#include "core/widgets/mdlForm.h"
#include "data/mdlFlowEdit.h"
#include "data/mdlFlowPar.h"
#include "shell/AgendaLinks.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <memory>

namespace vt {

namespace {
constexpr int kTitle = 5;
constexpr int kMemo = 6;

bool Editable(int element) { return element == kTitle || element == kMemo; }

// The prompt an empty title or description shows instead.
QString Prompt(int element) { return GetShowLabel(element == kTitle ? 10 : 11); }
} // namespace

// The vote display surface with write access to its element table, which
// the preview's text editing changes.
class PreviewSurface : public VoteSurface {
public:
    explicit PreviewSurface(QWidget* parent)
        : VoteSurface(Variant::Screen, QStringLiteral("frmVoteEditShow"), parent)
    {
    }
    DisplayElement& element(int i) { return elements_[i]; }
};

struct frmVoteEditShow::Impl {
    PreviewSurface* surface = nullptr;
    // Made by the first EditShow, released with the preview.
    std::unique_ptr<clsfrmElastic> elastic;
};

frmVoteEditShow::frmVoteEditShow(QWidget* parent) : QWidget(parent), d_(new Impl)
{
    setObjectName(QStringLiteral("frmVoteEditShow"));
    d_->surface = new PreviewSurface(this);
    d_->surface->setObjectName(QStringLiteral("picBack"));
    d_->surface->installEventFilter(this);
    // The surface is the preview's own drawing area: it fills the preview,
    // and what it holds are the controls the elastic layout scales.
    d_->surface->setProperty("ClientArea", true);
    // Loaded at the size of the whole primary screen, as a display screen is.
    resize(CurrentMonitors().primary.size());
    d_->surface->setGeometry(0, 0, width(), height());
}

frmVoteEditShow::~frmVoteEditShow() { delete d_; }

QWidget* frmVoteEditShow::surface() const { return d_->surface; }

void frmVoteEditShow::GetRemoteCmd(const QString& sCmd, bool bShow)
{
    // The preview lives inside the editor; being "shown" is the editor's business.
    d_->surface->GetRemoteCmd(sCmd, bShow);
}

void frmVoteEditShow::ShowVoteTime(const QString& sTime) { d_->surface->ShowVoteTime(sTime); }

void frmVoteEditShow::ShowScanState(bool bFlash) { d_->surface->ShowScanState(bFlash); }

void frmVoteEditShow::ShowTimeTip(const QString& sTip, bool bFlash)
{
    d_->surface->ShowTimeTip(sTip, bFlash);
}

void frmVoteEditShow::EditShow(QWidget* objPic)
{
    editing_ = true;
    if (!objPic)
        return;
    try {
        if (!d_->elastic)
            d_->elastic = std::make_unique<clsfrmElastic>();
        d_->elastic->Init(this);
        if (parentWidget() != objPic)
            setParent(objPic);
        setGeometry(0, 0, objPic->width(), objPic->height());
        // A hidden host delivers no resize yet; the surface takes the size now.
        d_->surface->setGeometry(0, 0, width(), height());
        show();
        embedded_ = true;
        d_->elastic->FormResize(this);
        // Kept at least half its recorded size, the preview may have grown.
        d_->surface->setGeometry(0, 0, width(), height());
    } catch (...) {
    }
}

void frmVoteEditShow::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    d_->surface->setGeometry(0, 0, width(), height());
}

void frmVoteEditShow::SetEditEnabled(bool bEnabled)
{
    editing_ = bEnabled;
    PreviewSurface* s = d_->surface;
    for (int e : {kTitle, kMemo}) {
        TextElement* box = s->Box(e);
        if (!box || s->Element(e).shown != 1)
            continue;
        box->setBorder(bEnabled);
        const QString text = box->box().tag();
        s->RefreshBox(e);
        s->SetInfoText(e, text);
    }
}

bool frmVoteEditShow::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == d_->surface && e->type() == QEvent::MouseButtonDblClick) {
        const auto* me = static_cast<QMouseEvent*>(e);
        const int box = d_->surface->BoxAt(me->position().toPoint());
        if (box >= 0) {
            ElementDoubleClick(box);
            return true;
        }
    }
    return QWidget::eventFilter(watched, e);
}

void frmVoteEditShow::ElementDoubleClick(int element)
{
    if (!editing_ || !Editable(element))
        return;
    TextElement* box = d_->surface->Box(element);
    if (!box)
        return;
    if (box->box().tag() == Prompt(element))
        box->box().setTag(QString());
    editedElement_ = element;
    if (!gEditTxtForAgenda.EditTxt)
        return;
    // As with the parameter dialogs, the agenda editor waits until the
    // text-block editor has gone (it enables it again then), so its OK lands
    // on the item it was opened for.
    if (gAgendaEditor.EnabledForm)
        gAgendaEditor.EnabledForm(false);
    gEditTxtForAgenda.EditTxt(FormNo::FlowEdit, QStringLiteral("文字输入"), box,
                              d_->surface->Element(element).align, false);
}

void frmVoteEditShow::SetEditTxt(QPlainTextEdit* objTxt, int32_t lBacKColor, int32_t iAlign)
{
    if (!Editable(editedElement_) || !objTxt)
        return;
    PreviewSurface* s = d_->surface;
    TextElement* box = s->Box(editedElement_);
    if (!box)
        return;
    try {
        CopyTextStyle(box->box(), objTxt, lBacKColor, false, false);
        DisplayElement& el = s->element(editedElement_);
        el.shadow = lBacKColor;
        el.align = iAlign;
        const QString text = box->box().tag();
        if (editedElement_ == kTitle)
            gtFVYA.ya_name = text;
        else
            gtFVYA.ya_memo = text;
        s->RefreshBox(editedElement_);
        s->SetInfoText(editedElement_, text.isEmpty() ? Prompt(editedElement_) : text);
    } catch (...) {
    }
}

QString frmVoteEditShow::GetLayoutPar(int16_t iStyle)
{
    if (iStyle != 0)
        return QString();
    try {
        PreviewSurface* s = d_->surface;
        // The scale the boxes were laid out with, so the design canvas comes back.
        const float sx = s->ScaleX(), sy = s->ScaleY();
        if (sx <= 0 || sy <= 0)
            return QString();
        QStringList parts;
        for (int e : {kTitle, kMemo}) {
            TextElement* box = s->Box(e);
            if (!box)
                return QString();
            parts << PicLayoutPar(box->box(), true, QString::number(s->Element(e).align), 1.0f / sx,
                                  1.0f / sy, false);
        }
        return JoinEsc(parts, QLatin1Char('|'));
    } catch (...) {
        return QString();
    }
}

} // namespace vt
