#include "agenda/editor/frmVoteEditShow.h"

#include <QEvent>
#include <QPlainTextEdit>

namespace vt
{

struct frmVoteEditShow::Impl {
};

frmVoteEditShow::frmVoteEditShow(QWidget* parent) : QWidget(parent), d_(new Impl)
{
    setObjectName(QStringLiteral("frmVoteEditShow"));
}

frmVoteEditShow::~frmVoteEditShow()
{
    delete d_;
}

void frmVoteEditShow::GetRemoteCmd(const QString&, bool) {}
void frmVoteEditShow::ShowVoteTime(const QString&) {}
void frmVoteEditShow::ShowScanState(bool) {}
void frmVoteEditShow::ShowTimeTip(const QString&, bool) {}

void frmVoteEditShow::EditShow(QWidget* objPic)
{
    editing_ = true;
    setParent(objPic);
    setGeometry(0, 0, objPic->width(), objPic->height());
    show();
}

void frmVoteEditShow::SetEditEnabled(bool bEnabled)
{
    editing_ = bEnabled;
}

void frmVoteEditShow::SetEditTxt(QPlainTextEdit*, int32_t, int32_t) {}

QString frmVoteEditShow::GetLayoutPar(int16_t)
{
    return QString();
}

void frmVoteEditShow::ElementDoubleClick(int) {}

QWidget* frmVoteEditShow::surface() const
{
    return nullptr;
}

void frmVoteEditShow::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
}

bool frmVoteEditShow::eventFilter(QObject* watched, QEvent* e)
{
    return QWidget::eventFilter(watched, e);
}

} // namespace vt
