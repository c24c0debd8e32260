#include "core/widgets/WidgetMsgBox.h"

#include "core/MsgBox.h"
#include "core/NoticeBox.h"
#include "core/widgets/OpenBox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetrics>
#include <QInputDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <optional>

namespace vt {

namespace {

// The longest stretch of a box's text that is never broken across lines.
constexpr int kLongestRun = 24;

// The text with a zero-width space wherever a stretch without a place to
// break a line (a long file name, a path) would grow longer than
// kLongestRun: after a separator of the name where one is near, else
// within it. A box wraps it instead of growing past the screen.
QString Breakable(const QString& text)
{
    QTextBoundaryFinder lines(QTextBoundaryFinder::Line, text);
    QString out;
    out.reserve(text.size() + text.size() / kLongestRun);
    int run = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        lines.setPosition(i);
        if (lines.isAtBoundary() || c == QLatin1Char('\n') || c == QChar(0x200b)) {
            run = 0;
        } else if (run >= kLongestRun && !c.isLowSurrogate() && !c.isMark()) {
            out += QChar(0x200b);
            run = 0;
        }
        out += c;
        ++run;
        if (run >= kLongestRun / 3 && (c == QLatin1Char('/') || c == QLatin1Char('\\'))) {
            out += QChar(0x200b);
            run = 0;
        }
    }
    return out;
}

// The text, cut in its middle when it would make the box taller than the
// screen: its start and its end (what to do) stay.
QString FitScreen(const QString& text, const QFont& font, const QScreen* screen)
{
    if (!screen)
        return text;
    const QRect area = screen->availableGeometry();
    const int width = std::min(area.width() / 2, 500);
    const int height = area.height() - 200;
    const QFontMetrics fm(font);
    const auto fits = [&](const QString& t) {
        return fm.boundingRect(QRect(0, 0, width, 1 << 20), Qt::TextWordWrap, t).height() <= height;
    };
    if (fits(text))
        return text;
    const QString gap = QStringLiteral("\n……\n");
    qsizetype low = 0, high = text.size() / 2;
    while (low < high) {
        const qsizetype keep = (low + high + 1) / 2;
        if (fits(text.left(keep) + gap + text.right(keep)))
            low = keep;
        else
            high = keep - 1;
    }
    return text.left(low) + gap + text.right(low);
}

struct B {
    QMessageBox::StandardButton qt;
    int result;
    const char* text;
};

// Title, plain text, icon and buttons of the request; returns the buttons.
std::vector<B> fillBox(QMessageBox& box, const MsgBoxRequest& r)
{
    box.setWindowTitle(r.title);
    // A box says what it is given, word for word: texts carry names from files and peers, never markup.
    box.setTextFormat(Qt::PlainText);
    // Long names wrap, and a box never grows past the screen.
    const QScreen* screen = QApplication::activeWindow() ? QApplication::activeWindow()->screen()
                                                         : QGuiApplication::primaryScreen();
    box.setText(FitScreen(Breakable(r.text), box.font(), screen));
    switch (r.style & 0x70) {
    case vbCritical:
        box.setIcon(QMessageBox::Critical);
        break;
    case vbQuestion:
        box.setIcon(QMessageBox::Question);
        break;
    case vbExclamation:
        box.setIcon(QMessageBox::Warning);
        break;
    case vbInformation:
        box.setIcon(QMessageBox::Information);
        break;
    default:
        break;
    }
    std::vector<B> buttons;
    switch (r.style & 7) {
    case vbOKCancel:
        buttons = {{QMessageBox::Ok, vbOK, "确定"}, {QMessageBox::Cancel, vbCancel, "取消"}};
        break;
    case vbAbortRetryIgnore:
        buttons = {{QMessageBox::Abort, vbAbort, "中止"},
                   {QMessageBox::Retry, vbRetry, "重试"},
                   {QMessageBox::Ignore, vbIgnore, "忽略"}};
        break;
    case vbYesNoCancel:
        buttons = {{QMessageBox::Yes, vbYes, "是"}, {QMessageBox::No, vbNo, "否"}, {QMessageBox::Cancel, vbCancel, "取消"}};
        break;
    case vbYesNo:
        buttons = {{QMessageBox::Yes, vbYes, "是"}, {QMessageBox::No, vbNo, "否"}};
        break;
    case vbRetryCancel:
        buttons = {{QMessageBox::Retry, vbRetry, "重试"}, {QMessageBox::Cancel, vbCancel, "取消"}};
        break;
    default:
        buttons = {{QMessageBox::Ok, vbOK, "确定"}};
        break;
    }
    QMessageBox::StandardButtons set;
    for (const B& b : buttons)
        set |= b.qt;
    box.setStandardButtons(set);
    for (const B& b : buttons)
        box.button(b.qt)->setText(QString::fromUtf8(b.text));
    const size_t def = (r.style & vbDefaultButton3) ? 2 : (r.style & vbDefaultButton2) ? 1 : 0;
    if (def < buttons.size())
        box.setDefaultButton(buttons[def].qt);
    return buttons;
}

int showBox(const MsgBoxRequest& r)
{
    // Made on the heap and watched: the box is gone should anything still
    // delete it while it runs, and closing answers for it.
    QWidget* over = BoxParent();
    QPointer<QMessageBox> box = new QMessageBox(over);
    const std::vector<B> buttons = fillBox(*box, r);
    if (r.style & vbCloseKeeps) {
        // Esc and the close button press a button of their own, never shown,
        // so that they do not answer as 取消.
        QAbstractButton* close = box->addButton(QMessageBox::Close);
        close->hide();
        box->setEscapeButton(close);
    }
    int code = 0;
    {
        // The window it asks for stays, and waits, until it is answered.
        const OpenBox open(over, box);
        // A text that follows what it says is shown anew while the box stands.
        std::optional<StandingText> standing;
        if (r.textNow)
            standing.emplace([&r, box] {
                if (box)
                    box->setText(FitScreen(Breakable(r.textNow()), box->font(), box->screen()));
            });
        code = box->exec();
    }
    const bool gone = box.isNull();
    delete box.data();
    const auto pressed = static_cast<QMessageBox::StandardButton>(code);
    if ((gone || pressed == QMessageBox::Close) && (r.style & vbCloseKeeps))
        return vbClosed;
    for (const B& b : buttons)
        if (!gone && b.qt == pressed)
            return b.result;
    // Closing the box answers with its cancel button, or the only button.
    for (const B& b : buttons)
        if (b.result == vbCancel)
            return vbCancel;
    return buttons.size() == 1 ? buttons[0].result : vbNo;
}

void showNotice(const MsgBoxRequest& r, std::function<void()> closed)
{
    // In front of the window the operator works in, yet modeless and not
    // activated: clicks and hot keys still reach that window. Never over a
    // box or a modal screen, which would take it along when it closes.
    auto* box = new QMessageBox(NoticeParent());
    MarkNotice(box);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setAttribute(Qt::WA_ShowWithoutActivating);
    box->setWindowModality(Qt::NonModal);
    fillBox(*box, {r.text, (r.style & ~7) | vbOKOnly, r.title, {}});
    if (closed)
        QObject::connect(box, &QObject::destroyed, [closed = std::move(closed)] { closed(); });
    box->show();
}

QString askText(const InputBoxRequest& r, bool* ok)
{
    QWidget* over = BoxParent();
    const OpenBox open(over);
    return QInputDialog::getText(over, r.title, r.prompt, r.secret ? QLineEdit::Password : QLineEdit::Normal,
                                 r.defaultText, ok);
}

} // namespace

void InstallWidgetMsgBox()
{
    SetMsgBoxHandler(showBox);
    SetNoticeHandler(showNotice);
    SetInputBoxHandler(askText);
}

} // namespace vt
