// The layout check finds what a window cuts, clips or covers, and leaves
// alone what is laid out on purpose.
#include "screens/LayoutCheck.h"

#include "core/widgets/utlNumText.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <memory>

namespace vt::test {
namespace {

struct Window {
    // A bare top-level widget of 300x200; each case builds into it, and destroying it deletes what
    // was built.
    std::unique_ptr<QWidget> w = std::make_unique<QWidget>();
    Window() { w->resize(300, 200); }
    QStringList faults()
    {
        // Shown first so that isVisibleTo holds and layouts have set the children's geometry.
        w->show();
        return LayoutFaults(w.get());
    }
};

QIcon Icon()
{
    // A filled pixmap gives a non-null icon, which the check needs before it treats a tool button
    // as showing its icon.
    QPixmap p(16, 16);
    p.fill(Qt::blue);
    return QIcon(p);
}

bool Names(const QStringList& faults, const QString& what)
{
    // Matched by prefix, since each fault starts with the control's object name, e.g. ok "确定": cut
    // by QWidget.
    for (const QString& f : faults)
        if (f.startsWith(what))
            return true;
    return false;
}

TEST(LayoutCheck, FindsCutClippedAndCoveredControls)
{
    const struct {
        const char* name;
        // Tested by its first character, so the empty string means no fault at all.
        const char* fault; // the start of the fault expected, "" for none
        void (*build)(QWidget* w);
    } cases[] = {
        {"a sound window", "",
         [](QWidget* w) {
             auto* l = new QVBoxLayout(w);
             l->addWidget(new QLabel(QStringLiteral("代表姓名:")));
             l->addWidget(new QLineEdit);
             l->addWidget(new QPushButton(QStringLiteral("确定")));
         }},
        {"a button past the window's edge", "ok",
         [](QWidget* w) {
             auto* b = new QPushButton(QStringLiteral("确定"), w);
             b->setObjectName(QStringLiteral("ok"));
             // 250+80 reaches 330 in a window 300 wide.
             b->setGeometry(250, 10, 80, 30);
         }},
        {"a button past its frame's edge", "ok",
         [](QWidget* w) {
             auto* g = new QGroupBox(QStringLiteral("表决"), w);
             g->setGeometry(10, 10, 200, 100);
             auto* b = new QPushButton(QStringLiteral("确定"), g);
             b->setObjectName(QStringLiteral("ok"));
             // 80+30 reaches 110 in a frame 100 high.
             b->setGeometry(10, 80, 80, 30);
         }},
        {"a frame's contents past the window, through a plain container", "ok",
         [](QWidget* w) {
             auto* box = new QWidget(w);
             // The plain box is passed over itself; the button lies at rows 190 to 220 of the
             // window, so the window cuts it.
             box->setGeometry(0, 150, 300, 100); // reaches below the window
             auto* b = new QPushButton(QStringLiteral("确定"), box);
             b->setObjectName(QStringLiteral("ok"));
             b->setGeometry(10, 40, 80, 30);
         }},
        {"a plain container past the edge with nothing showing there", "",
         [](QWidget* w) {
             auto* box = new QWidget(w);
             // The box reaches past the left, top and right edges, but its button lies at 8,12 to
             // 88,42 in the window, inside it.
             box->setGeometry(-2, -8, 310, 60);
             auto* b = new QPushButton(QStringLiteral("确定"), box);
             b->setGeometry(10, 20, 80, 30);
         }},
        {"a button too narrow for its text", "ok",
         [](QWidget* w) {
             auto* b = new QPushButton(QStringLiteral("切换为主控机"), w);
             b->setObjectName(QStringLiteral("ok"));
             // Six ideographs cannot fit in 40 pixels.
             b->setGeometry(10, 10, 40, 30);
         }},
        {"a label too low for its text", "tip",
         [](QWidget* w) {
             auto* l = new QLabel(QStringLiteral("正在发送数据中"), w);
             l->setObjectName(QStringLiteral("tip"));
             // Five pixels hold no line's ink.
             l->setGeometry(10, 10, 200, 5);
         }},
        {"a wrapped label too low for its lines", "tip",
         [](QWidget* w) {
             auto* l = new QLabel(QStringLiteral("选项说明:\n    赞成,反对,弃权\n第三行\n第四行"), w);
             l->setObjectName(QStringLiteral("tip"));
             l->setWordWrap(true);
             // Four wrapped lines cannot fit in 30 pixels.
             l->setGeometry(10, 10, 200, 30);
         }},
        {"a check box too narrow for its caption", "box",
         [](QWidget* w) {
             auto* c = new QCheckBox(QStringLiteral("允许不选、缺选"), w);
             c->setObjectName(QStringLiteral("box"));
             c->setGeometry(10, 10, 60, 24);
         }},
        {"a check box showing only its mark, on purpose", "",
         [](QWidget* w) { (new QCheckBox(QStringLiteral("启用"), w))->setGeometry(10, 10, 16, 22); }},
        {"a label lying over a text box", "name",
         [](QWidget* w) {
             auto* l = new QLabel(QStringLiteral("姓名:"), w);
             l->setObjectName(QStringLiteral("name"));
             // The label spans 10 to 90 and the text box starts at 60, an overlap of 30x24.
             l->setGeometry(10, 10, 80, 24);
             (new QLineEdit(w))->setGeometry(60, 10, 100, 24);
         }},
        {"a frame's title wider than the frame", "frame",
         [](QWidget* w) {
             auto* g = new QGroupBox(QStringLiteral("键盘显示标题(最多7个汉字)"), w);
             g->setObjectName(QStringLiteral("frame"));
             g->setGeometry(10, 10, 60, 60);
         }},
        {"a numeric box, whose text box hides its own frame", "",
         [](QWidget* w) { (new utlNumText(w))->setGeometry(10, 10, 100, 24); }},
        {"two text boxes without a border reaching into each other below their texts", "",
         [](QWidget* w) {
             for (int top : {10, 45}) {
                 auto* e = new QLineEdit(QStringLiteral("会议名称"), w);
                 e->setFrame(false);
                 // The boxes share rows 45 to 48, which with a text band centred in each 39-high
                 // box lie below the first one's text and above the second's.
                 e->setGeometry(10, top, 280, 39);
             }
         }},
        {"two text boxes without a border, one over the other's text", "top",
         [](QWidget* w) {
             for (int top : {10, 30}) {
                 auto* e = new QLineEdit(QStringLiteral("会议名称"), w);
                 e->setObjectName(top == 10 ? QStringLiteral("top") : QStringLiteral("low"));
                 e->setFrame(false);
                 // The shared rows 30 to 48 run through the first box's text band near its centre,
                 // so they clash; the first created box is listed first and named.
                 e->setGeometry(10, top, 280, 39);
             }
         }},
        {"a tool button showing only its icon, its text kept for the tip", "",
         [](QWidget* w) {
             auto* t = new QToolButton(w);
             t->setText(QStringLiteral("新建会议"));
             t->setIcon(Icon());
             t->setToolButtonStyle(Qt::ToolButtonIconOnly);
             // Though 40 pixels cannot hold the text, the icon-only style exempts it.
             t->setGeometry(10, 10, 40, 39);
         }},
        {"a tool button too narrow for the text it shows beside its icon", "tool",
         [](QWidget* w) {
             auto* t = new QToolButton(w);
             t->setObjectName(QStringLiteral("tool"));
             t->setText(QStringLiteral("新建会议"));
             t->setIcon(Icon());
             t->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
             // Beside the icon, the text must fit in the button's width.
             t->setGeometry(10, 10, 40, 39);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new window per case, so no widget from one case affects the next.
        Window win;
        c.build(win.w.get());
        const QStringList faults = win.faults();
        if (*c.fault)
            EXPECT_TRUE(Names(faults, QString::fromLatin1(c.fault)))
                << faults.join(QLatin1Char('\n')).toStdString();
        else
            EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
    }
}

} // namespace
} // namespace vt::test
