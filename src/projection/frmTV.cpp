/*
 * Runs the player as one window, created on first use, whose whole area is a utlTMShow page with
 * the help strip, the RtfEditBar and the play list raised above it. LoadTV fills items_ and the
 * list box. ShowList picks an item by number, first saving an edited text page of the item being
 * left, then hands the item to ShowRtf or ShowFileLayer by its type. Keys from the window and its
 * children reach KeyDown, and loading_ keeps row changes made in code from showing an item.
 * Closing runs Form_Unload once.
 */
#include "projection/frmTV.h"

#include "core/FormSwitch.h"
#include "core/MsgBox.h"
#include "core/SysPar.h"
#include "core/mdlGeneralSub.h"
#include "core/widgets/SwitchForm.h"
#include "core/widgets/mdlForm.h"
#include "data/mdlFlowEdit.h"
#include "data/mdlSysDB.h"
#include "projection/RtfEditBar.h"
#include "projection/utlTMShow.h"
#include "shell/ProjectionLinks.h"

#include <QApplication>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QTextEdit>
#include <QUrl>

namespace vt
{

namespace
{

const QString kName = QStringLiteral("frmTV");

// A set gOpenProjectionFile takes the place of the desktop's default program.
bool OpenExternally(const QString& file)
{
    if (gOpenProjectionFile)
        return gOpenProjectionFile(file);
    return QDesktopServices::openUrl(QUrl::fromLocalFile(file));
}

} // namespace

frmTV* frmTV::instance()
{
    // self_ is a QPointer and the window deletes itself on close, so after a close this builds and
    // loads a fresh window, while the static curNo_ keeps the item number.
    if (!self_) {
        self_ = new frmTV();
        FormLoaded(self_);
        // The page edited is written back when the player closes, and at an
        // end from outside before the meeting database closes.
        SetFormKeep(self_, [tv = self_.data()] { tv->SavePageEdit(); });
        self_->Form_Load();
    }
    return self_;
}

void frmTV::Unload()
{
    if (self_)
        self_->close();
}

frmTV::frmTV() : QWidget(nullptr, Qt::FramelessWindowHint | Qt::Tool)
{
    setObjectName(kName);
    setWindowTitle(QStringLiteral("投影进程控制"));
    setAttribute(Qt::WA_DeleteOnClose);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);
    setAutoFillBackground(true);

    utlTMShow_ = new utlTMShow(this);

    txtHide_ = NewFocusSink(this);

    picHelp_ = new QWidget(this);
    picHelp_->setObjectName(QStringLiteral("picHelp"));
    picHelp_->setAutoFillBackground(true);
    QPalette hp = picHelp_->palette();
    hp.setColor(QPalette::Window, QColor(0, 0, 0x80));
    hp.setColor(QPalette::WindowText, Qt::white);
    picHelp_->setPalette(hp);
    picHelp_->resize(1024, 24);
    auto* hl = new QHBoxLayout(picHelp_);
    hl->setContentsMargins(4, 0, 4, 0);
    labHelp_ = new QLabel(QStringLiteral("F2具栏  F3显示列表  F4文字编辑  F11(PageUp)前 翻  F12(PageDown)后 翻   "
                                         "ESC 返回"),
                          picHelp_);
    labHelp_->setObjectName(QStringLiteral("labHelp"));
    hl->addWidget(labHelp_);
    hl->addStretch();
    picMenu_ = new QWidget(picHelp_);
    picMenu_->setObjectName(QStringLiteral("picMenu"));
    auto* ml = new QHBoxLayout(picMenu_);
    ml->setContentsMargins(0, 0, 0, 0);
    const char* caps[] = {"前翻", "后翻", "列表", "返回"};
    for (int i = 0; i < 4; ++i) {
        cmdMenu_[i] = new QPushButton(QString::fromUtf8(caps[i]), picMenu_);
        cmdMenu_[i]->setObjectName(QStringLiteral("cmdMenu_%1").arg(i));
        cmdMenu_[i]->setFocusPolicy(Qt::NoFocus);
        ml->addWidget(cmdMenu_[i]);
        connect(cmdMenu_[i], &QPushButton::clicked, this, [this, i] { cmdMenu_Click(i); });
    }
    hl->addWidget(picMenu_);
    picHelp_->hide();

    // The bar reads loading_ through the pointer, so its handlers stay quiet while the player
    // loads.
    picSetFont_ = new RtfEditBar(utlTMShow_, true, QStringLiteral("图像文件 (*.jpg;*.bmp;*.gif)|*.jpg;*.bmp;*.gif"),
                                 &loading_, txtHide_, this);
    connect(picSetFont_, &RtfEditBar::returnClicked, this, [this] { cmdMenu_Click(4); });

    lstShowList_ = new QListWidget(this);
    lstShowList_->setObjectName(QStringLiteral("lstShowList"));
    lstShowList_->resize(351, 184);
    QPalette lp = lstShowList_->palette();
    lp.setColor(QPalette::Base, QColor(0xC0, 0xC0, 0xFF));
    lstShowList_->setPalette(lp);
    lstShowList_->setFont(QFont(QStringLiteral("宋体"), 10));
    lstShowList_->hide();
    // Rows set in code run with loading_ true and are dropped here; a cleared list reports row -1.
    connect(lstShowList_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!loading_ && row >= 0)
            lstShowList_Click(row);
    });
    connect(lstShowList_, &QListWidget::itemDoubleClicked, this, [this] { lstShowList_->hide(); });

    // Every descendant existing at this point sends its events through eventFilter, so keys reach
    // KeyDown before the focused control.
    for (QWidget* w : findChildren<QWidget*>())
        w->installEventFilter(this);
    // A move without a button sets the drag's anchor, so the bars see them.
    picHelp_->setMouseTracking(true);
    picSetFont_->setMouseTracking(true);
}

void frmTV::Form_Load()
{
    try {
        ResizeFrmDefault(this);
        // The form that was current before the player is remembered, for Form_Unload to return to.
        gPrevFormIdx = gCurFormIdx;
        LoadTV();
        Layout();
        // Only here and on a double click: a bar the operator has moved stays
        // where it was put when the player is resized.
        PlaceHelpBar();
        if (!editing_) {
            // The remembered number is checked against the new list: with 5 items a remembered 7
            // becomes 1, and 0 becomes 1 once any item exists.
            if (curNo_ > itemCount_)
                curNo_ = 1;
            if (itemCount_ > 0 && curNo_ == 0)
                curNo_ = 1;
            if (curNo_ > 0)
                ShowList(curNo_, false);
        }
        // Through the bar's own handlers: the caret of the page shown takes
        // "黑体" and 36 as if the operator had chosen them.
        picSetFont_->fillLists();
    } catch (...) {
        // loading_ is cleared so that a failure part way through does not leave the list and the
        // bar's handlers silenced.
        loading_ = false;
        ShowErr(kName + QStringLiteral("_Form_Load"), QString(), true, true);
    }
}

void frmTV::Layout()
{
    const int w = width(), h = height();
    txtHide_->move(-txtHide_->width() - 10, 0);
    picHelp_->resize(qMin(w, 1024), picHelp_->height());
    // The list sits in the bottom-right corner, lifted by the edit bar's height whether the bar is
    // shown or not.
    lstShowList_->move(w - lstShowList_->width(), h - lstShowList_->height() - picSetFont_->height());
    picSetFont_->resize(qMin(w, 1024), picSetFont_->height());
    // The bar is centred along the bottom and is at most 1024 wide: on a 1280-wide window it is
    // 1024 wide at x = 128.
    picSetFont_->move((w - picSetFont_->width()) / 2, h - picSetFont_->height());
    utlTMShow_->setGeometry(0, 0, w, h);
    // Raised in this order, the list ends on top of both bars, and the page lies below them all.
    picHelp_->raise();
    picSetFont_->raise();
    lstShowList_->raise();
}

void frmTV::PlaceHelpBar()
{
    picHelp_->move(width() - picHelp_->width(), height() - picHelp_->height());
}

void frmTV::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    Layout();
}

void frmTV::LoadTV()
{
    try {
        loading_ = true;
        lstShowList_->clear();
        itemCount_ = 0;
        items_.clear();
        if (LoadTYList(items_, true)) {
            for (const TYType& t : items_)
                lstShowList_->addItem(GetTVTypeName(t.ty_Type) + QStringLiteral("  ") + t.ty_name);
        }
        if (lstShowList_->count() > 0)
            lstShowList_->setCurrentRow(0);
        // The count comes from the list box, so a failed LoadTYList leaves the player with no
        // items.
        itemCount_ = int16_t(lstShowList_->count());
        loading_ = false;
    } catch (...) {
        loading_ = false;
        ShowErr(kName + QStringLiteral("_LoadTV"), QString(), true, true);
    }
}

void frmTV::SetListNoByName(const QString& sName)
{
    // The first item whose name matches is chosen; with no match, curNo_ and the list stay as they
    // were. The item is only marked, not shown.
    for (int i = 0; i < int(items_.size()); ++i) {
        if (items_[i].ty_name == sName) {
            curNo_ = int16_t(i + 1);
            loading_ = true;
            lstShowList_->setCurrentRow(i);
            loading_ = false;
            return;
        }
    }
}

void frmTV::ShowList(int listNo, bool bCmdControl)
{
    try {
        if (itemCount_ == 0)
            return;
        // Saving works on curNo_, so it has to come before curNo_ moves to the new item.
        if (listNo != curNo_)
            SavePageEdit();
        // For example, with 5 items, 0 gives 5, 6 gives 1 and 3 stays 3.
        const int16_t iListNo = listNo < 1 ? itemCount_ : listNo > itemCount_ ? int16_t(1) : int16_t(listNo);
        giCurTVNo = iListNo;
        // A call driven by the console gives the focus back to it; a local step in dual-screen
        // mode tells the console which item is now shown.
        if (bCmdControl) {
            if (gControlForProjection.GetFrmFocus)
                gControlForProjection.GetFrmFocus();
        } else if (IsDualScreenMode() && gControlForProjection.ShowTV) {
            gControlForProjection.ShowTV(iListNo, false);
        }
        const TYType& t = items_[iListNo - 1];
        switch (t.ty_Type) {
        case tvText:
            ShowRtf(t.ty_txt, t.ty_path, t.ty_bcolor);
            break;
        case tvPicture: {
            bool refused = false;
            const QString full = UsableShowPath(t.ty_path, &refused);
            // The picture is still handed to ShowPic with whatever path came back; the message
            // names the path as stored.
            if (refused)
                MsgBox(QStringLiteral("找不到路径：") + t.ty_path, vbInformation, QStringLiteral("提示"));
            ShowPic(full);
            break;
        }
        case tvMedia:
        case tvFile:
            ShowFile(UsableShowPath(t.ty_path), t.ty_Type, t.ty_path);
            break;
        default:
            break;
        }
        curNo_ = iListNo;
        loading_ = true;
        lstShowList_->setCurrentRow(curNo_ - 1);
        loading_ = false;
        // A non-text item closes the edit bar for good. A text page reached while the bar was kept
        // open shows the bar and edit mode again, with editing_ left false by ShowRtf, so the
        // stepping keys still work.
        if (nonText_)
            barKeptOpen_ = false;
        picSetFont_->setVisible(barKeptOpen_);
        utlTMShow_->setEditMode(barKeptOpen_);
        raise();
    } catch (...) {
        loading_ = false;
        ShowErr(kName + QStringLiteral("_ShowList"), QString(), true, true);
    }
}

void frmTV::ShowRtf(const QString& text, const QString& path, int32_t colour)
{
    // The page is locked and taken out of edit mode before the new text goes in; only F4 unlocks
    // it.
    utlTMShow_->setRtfLocked(true);
    editing_ = false;
    utlTMShow_->setRtfText(text);
    utlTMShow_->setRtfBackColor(colour);
    utlTMShow_->setEditMode(false);
    utlTMShow_->setShowType(2);
    const TextPagePath p = SplitTextPagePath(path);
    // The layout size is set only when the stored path carries one; otherwise the page keeps the
    // size it had.
    if (p.hasSize) {
        utlTMShow_->setSrcWidth(p.width);
        utlTMShow_->setSrcHeight(p.height);
    }
    utlTMShow_->setRtfBackFile(p.back);
    utlTMShow_->setPreviewRtf(true);
    nonText_ = false;
    picSetFont_->hide();
    ResizeFrm(this, 5);
    SetHelpBar(false);
    show();
}

void frmTV::ShowFileLayer(const QString& path, bool helpBar)
{
    utlTMShow_->setEditMode(false);
    utlTMShow_->setPath(path);
    utlTMShow_->setShowType(99);
    utlTMShow_->Refresh();
    editing_ = false;
    nonText_ = true;
    ResizeFrm(this, 5);
    SetHelpBar(helpBar);
    show();
}

void frmTV::ShowPic(const QString& path)
{
    ShowFileLayer(path, false);
}

void frmTV::ShowFile(const QString& path, int16_t type, const QString& stored)
{
    // The button strip stays at hand while a document is shown.
    ShowFileLayer(path, true);
    // An empty path means no usable file; the message appears only when the item named one.
    if (path.isEmpty()) {
        if (!stored.isEmpty())
            MsgBox(QStringLiteral("找不到路径：") + stored, vbInformation, QStringLiteral("提示"));
        return;
    }
    const int16_t kind = utlTMShow_->fileKind();
    // A kind of 0 is reported to the operator as a path not found.
    if (kind == 0) {
        MsgBox(QStringLiteral("找不到路径：") + path, vbInformation, QStringLiteral("提示"));
        return;
    }
    // A document shows as the bare page: the player opens no other program
    // for it. A recording plays in the desktop's own program; a name that
    // points out of the projection folder is never opened, and a file the
    // operator picked elsewhere only after asking.
    if (type != tvMedia)
        return;
    if (!IsInShowFolder(path) &&
        MsgBox(QStringLiteral("文件不在投影资料目录中：") + QStringLiteral("\r\n") + path + QStringLiteral("\r\n") +
                   QStringLiteral("是否打开？"),
               vbYesNo | vbQuestion, QStringLiteral("提示")) != vbYes)
        return;
    OpenExternally(path);
}

void frmTV::SetHelpBar(bool on)
{
    if (IsDualScreenMode())
        return;
    // on shows the strip with its buttons and hides the key help; off hides the strip and leaves
    // the key help ready for the next F2.
    if (on) {
        picHelp_->show();
        picMenu_->show();
        labHelp_->hide();
    } else {
        picHelp_->hide();
        picMenu_->hide();
        labHelp_->show();
    }
}

void frmTV::SavePageEdit()
{
    try {
        // Nothing is saved in dual-screen mode or when curNo_ names no item, such as 0 before
        // anything was shown.
        if (IsDualScreenMode() || curNo_ < 1 || curNo_ > itemCount_)
            return;
        // The editor's level rule: a level-1 operator only shows pages.
        if (gOperatorLevel <= 1)
            return;
        TYType& t = items_[curNo_ - 1];
        if (t.ty_Type != tvText)
            return;
        // A page that was never put into the box (another kind on screen) is not this item's.
        if (utlTMShow_->ShowPart() != utlTMShow::spRtf)
            return;
        const QString rtf = utlTMShow_->rtfText();
        const int32_t colour = utlTMShow_->rtfBackColor();
        const QString backFile = utlTMShow_->RtfBackFile();
        // Only an edited page is written: shown on another screen size, a page
        // keeps the layout size it was made for.
        const bool edited = rtf != t.ty_txt || colour != t.ty_bcolor ||
                            StoreShowPath(backFile) != t.ty_path.section(QLatin1Char(','), 2);
        if (!edited)
            return;
        int32_t w = 0, h = 0;
        // An edited page is stored with the size of the current screen.
        GetScreenSize(w, h);
        const QString newPath = BuildTextPagePath(w, h, backFile);
        // On failure the cached item is left unchanged, so leaving the page again retries the
        // write.
        if (!WriteBackTextPage(t.ty_id, colour, rtf, newPath)) {
            MsgBox(QStringLiteral("文字页“") + t.ty_name + QStringLiteral("”的修改未能保存。"), vbExclamation,
                   QStringLiteral("提示"));
            return;
        }
        t.ty_txt = rtf;
        t.ty_bcolor = colour;
        t.ty_path = newPath;
    } catch (...) {
    }
}

void frmTV::hideFocus()
{
    txtHide_->setFocus();
}

void frmTV::toggleList()
{
    lstShowList_->setVisible(!lstShowList_->isVisible());
    if (lstShowList_->isVisible())
        lstShowList_->raise();
}

bool frmTV::KeyDown(int key)
{
    try {
        // Out of editing, the focus goes to the sink first, so the key never lands in the page or
        // the list.
        if (!editing_)
            hideFocus();
        const bool dual = IsDualScreenMode();
        switch (key) {
        case Qt::Key_Escape:
            // Esc closes the player even while a page is being edited.
            close();
            return true;
        case Qt::Key_F2:
            // In single-screen mode F2 does nothing while the button strip is up; when it shows
            // the strip it also hides the edit bar.
            if (!editing_ && (dual || !(picHelp_->isVisible() && picMenu_->isVisible()))) {
                picHelp_->setVisible(!picHelp_->isVisible());
                if (picHelp_->isVisible()) {
                    picHelp_->raise();
                    picSetFont_->hide();
                }
            }
            break;
        case Qt::Key_F3:
            if (!editing_)
                toggleList();
            break;
        case Qt::Key_F4:
            // F4 works only for a text page on one screen, for an operator above level 1; with the
            // list open it closes the list and opens the bar, otherwise it toggles the bar.
            if (!dual && !nonText_ && gOperatorLevel > 1 && utlTMShow_->ShowPart() == utlTMShow::spRtf) {
                if (lstShowList_->isVisible()) {
                    lstShowList_->hide();
                    picSetFont_->show();
                } else {
                    picSetFont_->setVisible(!picSetFont_->isVisible());
                }
                // editing_ follows the bar and barKeptOpen_ carries it to the next text page; the
                // page is unlocked, put in edit mode, taken out of preview and given the focus
                // together.
                editing_ = picSetFont_->isVisible();
                barKeptOpen_ = editing_;
                utlTMShow_->setRtfLocked(!editing_);
                utlTMShow_->setEditMode(editing_);
                if (editing_) {
                    picHelp_->hide();
                    picSetFont_->raise();
                }
                utlTMShow_->setPreviewRtf(!editing_);
                if (editing_)
                    utlTMShow_->Rtf()->setFocus();
            }
            return true;
        case Qt::Key_F11:
        case Qt::Key_PageUp:
        case Qt::Key_Up:
            if (!editing_)
                ShowList(curNo_ - 1, false);
            break;
        case Qt::Key_F12:
        case Qt::Key_PageDown:
        case Qt::Key_Down:
            if (!editing_)
                ShowList(curNo_ + 1, false);
            break;
        default:
            break;
        }
        // While editing, every other key goes on to the page; otherwise it is consumed here.
        return !editing_;
    } catch (...) {
        ShowErr(kName + QStringLiteral("_Form_KeyDown"), QString(), true, true);
        return true;
    }
}

bool frmTV::barMouse(QWidget* bar, QEvent* e)
{
    const auto* me = static_cast<QMouseEvent*>(e);
    const QPointF at = me->position();
    switch (e->type()) {
    case QEvent::MouseButtonPress:
        // The anchor also when no move without a button came first.
        if (me->button() == Qt::LeftButton)
            MoveCtlByMouse(bar, 0, at.x(), at.y());
        return false;
    case QEvent::MouseMove: {
        const Qt::MouseButtons b = me->buttons();
        // No button anchors (0), the left button alone drags (1), and any other buttons give -1;
        // only a drag consumes the move.
        const int mode = b == Qt::NoButton ? 0 : b == Qt::LeftButton ? 1 : -1;
        MoveCtlByMouse(bar, mode, at.x(), at.y());
        return mode == 1;
    }
    case QEvent::MouseButtonDblClick:
        // A left double click on the help strip puts it back in its corner; the edit bar has no
        // such reset.
        if (bar == picHelp_ && me->button() == Qt::LeftButton) {
            PlaceHelpBar();
            return true;
        }
        return false;
    default:
        return false;
    }
}

bool frmTV::eventFilter(QObject* watched, QEvent* e)
{
    // Bar mouse handling comes first. Keys from any watched widget then go to KeyDown, and the
    // page's rich text is denied the focus unless editing.
    if ((watched == picHelp_ || watched == picSetFont_) &&
        (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseMove ||
         e->type() == QEvent::MouseButtonDblClick) &&
        barMouse(static_cast<QWidget*>(watched), e))
        return true;
    if (e->type() == QEvent::KeyPress) {
        auto* ke = static_cast<QKeyEvent*>(e);
        if (KeyDown(ke->key()))
            return true;
    } else if (e->type() == QEvent::FocusIn && !editing_ && watched == utlTMShow_->Rtf()) {
        hideFocus();
    }
    return QWidget::eventFilter(watched, e);
}

void frmTV::keyPressEvent(QKeyEvent* e)
{
    KeyDown(e->key());
}

void frmTV::cmdMenu_Click(int index)
{
    switch (index) {
    case 0:
        ShowList(curNo_ - 1, false);
        break;
    case 1:
        ShowList(curNo_ + 1, false);
        break;
    case 2:
        toggleList();
        break;
    case 3:
    case 4:
        close();
        break;
    default:
        break;
    }
}

void frmTV::lstShowList_Click(int line)
{
    if (!loading_)
        ShowList(line + 1, false);
}

void frmTV::closeEvent(QCloseEvent* e)
{
    // closing_ makes Form_Unload run once for this window, even if close events repeat.
    if (!closing_) {
        closing_ = true;
        Form_Unload();
    }
    QWidget::closeEvent(e);
}

void frmTV::Form_Unload()
{
    try {
        KeepForm(this);
        // Opened from the console, nothing is switched; from the flow scan, its top form is shown
        // again; from anywhere else, the main window.
        if (gPrevFormIdx == FormNo::Control) {
        } else if (gPrevFormIdx == FormNo::FlowScan) {
            if (gFlowScanForProjection.ShowFrmTop)
                gFlowScanForProjection.ShowFrmTop(true);
        } else {
            SwitchForm(FormNo::Main);
        }
        // The page is emptied and the edit state reset; the static curNo_ keeps the item for the
        // next opening.
        utlTMShow_->Clear();
        editing_ = false;
        barKeptOpen_ = false;
    } catch (...) {
        ShowErr(kName + QStringLiteral("_Form_Unload"), QString(), true, true);
    }
}

} // namespace vt
