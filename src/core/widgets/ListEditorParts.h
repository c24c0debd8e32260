#pragma once
// The pieces the ordered-list editors (agenda items, projection material)
// share: the list of rows, the dark preview frame with its shadow, the command
// buttons with their two bars, and the place of a preview that keeps the
// screen's proportions.
#include <QRect>
#include <QSize>
#include <QStringList>
#include <functional>

class QFrame;
class QHBoxLayout;
class QKeyEvent;
class QPushButton;
class QTreeWidget;
class QWidget;

namespace vt {

// lvRecord: a report list with the headers, one row selected, no in-place
// editing; a click on a row calls click with its 1-based position, a double
// click calls doubleClick.
QTreeWidget* NewEditorList(QWidget* parent, const QStringList& headers, const std::function<void(int)>& click,
                           const std::function<void()>& doubleClick);
// PicParent, the dark grey frame of the preview, and in it shpParent, the
// preview's black shadow.
QFrame* NewPreviewFrame(QWidget* parent, const QSize& minimum, QFrame** shadow);
// cmdMenu_0 to cmdMenu_7: "返回", "保存", "取消", "添加", "删除", "修改", "上移",
// "下移", each calling click with its index.
void NewMenuButtons(QWidget* parent, QPushButton* (&menu)[8], const std::function<void(int)>& click);
// The bottom-left bar ("上移", "下移", then the extras) and the bottom-right
// bar ("添加", "删除", "修改", "保存", "取消", "返回").
QHBoxLayout* LeftMenuBar(QPushButton* const (&menu)[8], std::initializer_list<QWidget*> extras = {});
QHBoxLayout* RightMenuBar(QPushButton* const (&menu)[8]);
// Escape closes the editor while "返回" can be pressed; true when it did.
bool EscapeCloses(QWidget* editor, const QKeyEvent* e, QPushButton* const (&menu)[8]);
// The largest rectangle of the primary screen's proportions that fits in area
// below top and above bottomReserve (10 pixels kept at each side), centred
// across.
QRect ScreenShapedRect(const QSize& area, int top, int bottomReserve);

} // namespace vt
