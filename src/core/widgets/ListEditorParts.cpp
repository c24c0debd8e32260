/*
 * Builds the parts the list editors share: a row list that reports 1-based clicks, a grey preview
 * frame with a black child frame, eight command buttons that report their index through one
 * callback, and two bars that arrange those buttons. ScreenShapedRect sizes a preview to the
 * screen's proportions, and EscapeCloses ties Escape to button 0. The array filled by
 * NewMenuButtons is what the bars and EscapeCloses index, so it must be filled before they are
 * called.
 */
#include "core/widgets/ListEditorParts.h"

#include "core/widgets/mdlCommonCtl6.h"
#include "core/widgets/mdlForm.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QTreeWidget>

namespace vt {

namespace {
QFrame* FilledFrame(QWidget* parent, const QString& name, const QColor& colour)
{
    auto* f = new QFrame(parent);
    f->setObjectName(name);
    // Without autoFillBackground the palette's Window colour would not be painted.
    f->setAutoFillBackground(true);
    QPalette p = f->palette();
    p.setColor(QPalette::Window, colour);
    f->setPalette(p);
    return f;
}
} // namespace

QTreeWidget* NewEditorList(QWidget* parent, const QStringList& headers, const std::function<void(int)>& click,
                           const std::function<void()>& doubleClick)
{
    auto* lv = new QTreeWidget(parent);
    lv->setObjectName(QStringLiteral("lvRecord"));
    SetupListView(lv);
    lv->setColumnCount(int(headers.size()));
    lv->setHeaderLabels(headers);
    lv->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lv->setMinimumWidth(300);
    QObject::connect(lv, &QTreeWidget::itemClicked, lv,
                     [lv, click](QTreeWidgetItem* it) { click(lv->indexOfTopLevelItem(it) + 1); });
    QObject::connect(lv, &QTreeWidget::itemDoubleClicked, lv, [doubleClick] { doubleClick(); });
    return lv;
}

QFrame* NewPreviewFrame(QWidget* parent, const QSize& minimum, QFrame** shadow)
{
    QFrame* frame = FilledFrame(parent, QStringLiteral("PicParent"), QColor(0x40, 0x40, 0x40));
    frame->setMinimumSize(minimum);
    QFrame* s = FilledFrame(frame, QStringLiteral("shpParent"), Qt::black);
    if (shadow)
        *shadow = s;
    return frame;
}

void NewMenuButtons(QWidget* parent, QPushButton* (&menu)[8], const std::function<void(int)>& click)
{
    const char* captions[] = {"返回", "保存", "取消", "添加", "删除", "修改", "上移", "下移"};
    for (int i = 0; i < 8; ++i) {
        menu[i] = new QPushButton(QString::fromUtf8(captions[i]), parent);
        menu[i]->setObjectName(QStringLiteral("cmdMenu_%1").arg(i));
        QObject::connect(menu[i], &QPushButton::clicked, menu[i], [click, i] { click(i); });
    }
}

QHBoxLayout* LeftMenuBar(QPushButton* const (&menu)[8], std::initializer_list<QWidget*> extras)
{
    auto* bar = new QHBoxLayout;
    // The bars hold whatever the array contains at the time, so NewMenuButtons must have filled it
    // first.
    bar->addWidget(menu[6]);
    bar->addWidget(menu[7]);
    for (QWidget* w : extras)
        bar->addWidget(w);
    bar->addStretch();
    return bar;
}

QHBoxLayout* RightMenuBar(QPushButton* const (&menu)[8])
{
    auto* bar = new QHBoxLayout;
    bar->addStretch();
    // Indexes 3, 4, 5, 1, 2, 0 place the buttons as "添加", "删除", "修改", "保存", "取消", "返回".
    for (int i : {3, 4, 5, 1, 2, 0})
        bar->addWidget(menu[i]);
    return bar;
}

QRect ScreenShapedRect(const QSize& area, int top, int bottomReserve)
{
    int32_t sw = 0, sh = 0;
    GetScreenSize(sw, sh);
    // For example, with area 1000×800, top 50, reserve 50 and a 1920×1080 screen: h = 700 and w =
    // 1244, which exceeds 980, so w = 980, h = 551 and x = 10. With no screen size, the
    // proportions fall back to 4:3.
    int h = qMax(1, area.height() - top - bottomReserve);
    // The product is taken in 64 bits so large sizes do not overflow.
    int w = sh > 0 ? int(int64_t(sw) * h / sh) : h * 4 / 3;
    if (w > area.width() - 20) {
        w = qMax(1, area.width() - 20);
        h = sw > 0 ? int(int64_t(sh) * w / sw) : w * 3 / 4;
    }
    return QRect((area.width() - w) / 2, top, w, h);
}

bool EscapeCloses(QWidget* editor, const QKeyEvent* e, QPushButton* const (&menu)[8])
{
    // A false result lets the caller go on handling the key.
    if (e->key() != Qt::Key_Escape || !menu[0]->isEnabled())
        return false;
    editor->close();
    return true;
}

} // namespace vt
