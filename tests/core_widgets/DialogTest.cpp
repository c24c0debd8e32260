/*
 * Tests the program's file, colour and font dialogs, whose handlers the fixture swaps out so that
 * no real dialog opens. Each handler records the request it gets and replies from a queue or from
 * an optional answer set by the test; an empty queue or an empty optional acts as a cancel. SetUp
 * clears the remembered dialog state and the recorded boxes and points the program paths at a
 * temporary folder. TearDown puts the previous handlers back. The last two tests use Qt's real
 * QFileDialog, with the Chinese translation and locale, to check labels, columns and sizes.
 */
#include "common/TestSupport.h"
#include "core/SysPar.h"
#include "core/widgets/CommonDialog.h"
#include "core/widgets/frmShowCdlg.h"
#include "core/widgets/mdlDialog.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTranslator>
#include <QTreeView>
#include <algorithm>
#include <deque>
#include <gtest/gtest.h>
#include <vector>

namespace vt {
namespace {

// Answers the dialogs from queues and records what they were asked.
class DialogTest : public ::testing::Test {
protected:
    // Each test starts with no remembered file, folder or font, and with the meeting-file and
    // program folders inside its own temporary folder.
    void SetUp() override
    {
        test::Boxes().clear();
        mdlDialog::ResetDialogMemory();
        gSysPath.MeetFile = dir.path() + QStringLiteral("/MeetFile/");
        gSysPath.AppPath = dir.path();
        // Each Set...Handler returns the handler it replaces; those are kept so TearDown can
        // restore them.
        prevFile = SetFileDialogHandler([this](const FileDialogRequest& r) {
            fileRequests.push_back(r);
            // An empty answer queue returns an empty list, which the callers treat as a cancelled
            // dialog.
            if (fileAnswers.empty())
                return QStringList();
            QStringList a = fileAnswers.front();
            fileAnswers.pop_front();
            return a;
        });
        // Records the colour the dialog was opened with; an empty colorAnswer stands for cancel.
        prevColor = SetColorDialogHandler([this](const ColorDialogRequest& r) -> std::optional<int32_t> {
            colorAsked = r.color;
            return colorAnswer;
        });
        prevFont =
            SetFontDialogHandler([this](const FontDialogRequest& r) -> std::optional<FontDialogResult> {
                fontRequests.push_back(r);
                return fontAnswer;
            });
    }
    void TearDown() override
    {
        SetFileDialogHandler(prevFile);
        SetColorDialogHandler(prevColor);
        SetFontDialogHandler(prevFont);
        test::Boxes().clear();
    }
    // Creates an empty file and returns its full path, so tests can offer existing names.
    QString touch(const QString& name)
    {
        const QString path = dir.path() + QLatin1Char('/') + name;
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        return path;
    }

    QTemporaryDir dir;
    FileDialogHandler prevFile;
    ColorDialogHandler prevColor;
    FontDialogHandler prevFont;
    std::vector<FileDialogRequest> fileRequests;
    std::deque<QStringList> fileAnswers;
    int32_t colorAsked = -2;
    std::optional<int32_t> colorAnswer;
    std::vector<FontDialogRequest> fontRequests;
    std::optional<FontDialogResult> fontAnswer;
};

// The first argument picks the dialog: 0 opens, 1 saves as, 2 creates. Only the save kinds are
// given the current name.
TEST_F(DialogTest, MeetFileDialogsByKind)
{
    struct Case {
        int32_t iOpen;
        FileDialogRequest::Kind kind;
        const char* title;
    };
    const Case cases[] = {{0, FileDialogRequest::Kind::Open, "打开会议文件"},
                          {1, FileDialogRequest::Kind::Save, "会议文件另存为"},
                          {2, FileDialogRequest::Kind::Save, "新建会议文件"}};
    for (const Case& c : cases) {
        fileRequests.clear();
        fileAnswers = {{dir.path() + QStringLiteral("/a.QMF")}};
        EXPECT_EQ(frmShowCdlg::EditMeetFile(c.iOpen, QStringLiteral("会议一")), dir.path() + "/a.QMF");
        ASSERT_EQ(fileRequests.size(), 1u);
        EXPECT_EQ(fileRequests[0].kind, c.kind);
        EXPECT_EQ(fileRequests[0].title, QString::fromUtf8(c.title));
        EXPECT_EQ(fileRequests[0].folder, gSysPath.MeetFile);
        EXPECT_EQ(fileRequests[0].filter, QStringLiteral("会议文件 (*.QMF)|*.QMF"));
        EXPECT_EQ(fileRequests[0].fileName, c.iOpen == 0 ? QString() : QStringLiteral("会议一"));
    }
    fileRequests.clear();
    // Any other kind returns an empty string without opening a dialog.
    EXPECT_EQ(frmShowCdlg::EditMeetFile(3, QString()), QString());
    EXPECT_TRUE(fileRequests.empty());
    EXPECT_EQ(frmShowCdlg::EditMeetFile(0, QString()), QString()); // cancelled
    EXPECT_TRUE(test::Boxes().boxes.empty());
}

// The meeting-file save dialogs add the extension but ask nothing: 新建 and
// 另存 each settle an existing name in their own way.
TEST_F(DialogTest, MeetFileSaveDialogsAddExtensionAndLeaveExistingNamesToTheCommand)
{
    // A name without an extension, or ending in a dot, gets .QMF; a name with another extension is
    // kept as typed. Existing names raise no box and the file is left in place, whichever save
    // kind asked.
    const QString existing = touch(QStringLiteral("old.QMF"));
    const struct {
        const char* typed;
        const char* expected; // relative to dir
    } cases[] = {
        {"new", "new.QMF"}, {"new.", "new.QMF"},    {"notes.txt", "notes.txt"},
        {"old", "old.QMF"}, {"old.QMF", "old.QMF"},
    };
    for (const int32_t kind : {frmShowCdlg::mfNew, frmShowCdlg::mfSaveAs}) {
        for (const auto& c : cases) {
            test::Boxes().clear();
            fileRequests.clear();
            fileAnswers = {{dir.path() + QLatin1Char('/') + QString::fromUtf8(c.typed)}};
            const QString got = frmShowCdlg::EditMeetFile(kind, QString());
            EXPECT_EQ(got, dir.path() + QLatin1Char('/') + QString::fromUtf8(c.expected)) << c.typed;
            EXPECT_EQ(fileRequests.size(), 1u) << c.typed;
            EXPECT_TRUE(test::Boxes().boxes.empty()) << c.typed;
        }
    }
    EXPECT_TRUE(QFile::exists(existing));
}

// An existing name raises one box; answering vbNo reopens the dialog, and the second name is
// returned as typed, with no extension added.
TEST_F(DialogTest, ShowSaveAsksButAddsNoExtension)
{
    touch(QStringLiteral("report"));
    fileAnswers = {{dir.path() + QStringLiteral("/report")}, {dir.path() + QStringLiteral("/report2")}};
    test::Boxes().answers = {vbNo};
    EXPECT_EQ(frmShowCdlg::ShowSave(QStringLiteral("所有文件|*.*"), QString(), QString()),
              dir.path() + QStringLiteral("/report2"));
    EXPECT_EQ(test::Boxes().boxes.size(), 1u);
}

// ShowColor hands its start colour to the dialog and returns the chosen colour, or -1 on cancel.
TEST_F(DialogTest, ColourAndFontOfTheDialogScreen)
{
    colorAnswer = 0x00FF00;
    EXPECT_EQ(frmShowCdlg::ShowColor(255), 0x00FF00);
    EXPECT_EQ(colorAsked, 255);
    colorAnswer.reset();
    EXPECT_EQ(frmShowCdlg::ShowColor(255), -1);

    struct Case {
        double chosen;
        int stored;
    };
    // The stored size is a whole point size: 10.5 becomes 10, 11.5 becomes 12 and 9.0 stays 9,
    // which fits rounding halves to the even size.
    for (const Case c : {Case{10.5, 10}, Case{11.5, 12}, Case{9.0, 9}}) {
        QFont font(QStringLiteral("宋体"), 20);
        font.setUnderline(true);
        QFont chosen(QStringLiteral("黑体"));
        chosen.setPointSizeF(c.chosen);
        chosen.setBold(true);
        chosen.setStrikeOut(true);
        fontAnswer = FontDialogResult{chosen, 0};
        EXPECT_TRUE(frmShowCdlg::ShowFont(font));
        // Of the attributes checked, family, size and bold are taken from the choice, while
        // underline and strike-out stay as they were in the given font.
        EXPECT_EQ(font.family(), QStringLiteral("黑体"));
        EXPECT_EQ(font.pointSize(), c.stored) << c.chosen;
        EXPECT_TRUE(font.bold());
        EXPECT_TRUE(font.underline());
        EXPECT_FALSE(font.strikeOut());
    }
    // On cancel the font is left unchanged and false is returned.
    fontAnswer.reset();
    QFont kept(QStringLiteral("宋体"), 20);
    EXPECT_FALSE(frmShowCdlg::ShowFont(kept));
    EXPECT_EQ(kept.pointSize(), 20);
}

// The fourth argument asks for several files and the fifth for full paths; with the defaults a
// full path comes back.
TEST_F(DialogTest, OpenRemembersLastFileAndFolder)
{
    const QString a = touch(QStringLiteral("a.jpg"));
    const QString b = touch(QStringLiteral("b.jpg"));
    // First open with no start: the program folder.
    fileAnswers = {{a}};
    EXPECT_EQ(mdlDialog::ShowOpen(QStringLiteral("照片|*.jpg"), QString(), QStringLiteral("选择")), a);
    // With nothing remembered and no start given, the dialog opens in the program folder
    // (AppPath).
    EXPECT_EQ(fileRequests.back().folder, dir.path());
    EXPECT_EQ(fileRequests.back().kind, FileDialogRequest::Kind::Open);
    // Second: the first choice is preselected.
    fileAnswers = {{b}};
    // With full paths turned off, only the file name comes back.
    EXPECT_EQ(mdlDialog::ShowOpen(QString(), QString(), QString(), false, false), QStringLiteral("b.jpg"));
    EXPECT_EQ(fileRequests.back().fileName, a);
    // A start naming a file preselects it; one ending in "/" is a folder.
    fileAnswers.clear();
    // An empty answer queue cancels, so an empty string is returned.
    EXPECT_EQ(mdlDialog::ShowOpen(QString(), b, QString()), QString());
    EXPECT_EQ(fileRequests.back().fileName, b);
    EXPECT_EQ(fileRequests.back().folder, dir.path());
    // A start ending in "/" is used as the folder exactly as given, and no file is preselected.
    mdlDialog::ShowOpen(QString(), dir.path() + QStringLiteral("/"), QString());
    EXPECT_EQ(fileRequests.back().folder, dir.path() + QStringLiteral("/"));
    EXPECT_TRUE(fileRequests.back().fileName.isEmpty());
    // Several files: joined by NUL, the folder remembered, the file forgotten.
    fileAnswers = {{a, b}};
    EXPECT_EQ(mdlDialog::ShowOpen(QString(), QString(), QString(), true, true), a + QChar(0) + b);
    EXPECT_EQ(fileRequests.back().kind, FileDialogRequest::Kind::OpenMany);
    fileAnswers = {{a, b}};
    EXPECT_EQ(mdlDialog::ShowOpen(QString(), QString(), QString(), true, false),
              QStringLiteral("a.jpg") + QChar(0) + QStringLiteral("b.jpg"));
    // After a multiple choice, the next dialog opens in the chosen folder with no file
    // preselected.
    EXPECT_TRUE(fileRequests.back().fileName.isEmpty());
    EXPECT_EQ(fileRequests.back().folder, dir.path());
}

// With a colour of -1 the dialog is asked without effects, and the returned colour is 0 even
// though the answer carries 0x0000FF.
TEST_F(DialogTest, FontDialogRemembersTheLastFont)
{
    QFont chosen(QStringLiteral("黑体"), 14);
    chosen.setUnderline(true);
    fontAnswer = FontDialogResult{chosen, 0x0000FF};

    std::optional<QFont> none;
    int32_t color = -1;
    EXPECT_TRUE(mdlDialog::ShowFont(none, color));
    EXPECT_FALSE(fontRequests.back().effects);
    ASSERT_TRUE(none.has_value());
    EXPECT_EQ(none->family(), QStringLiteral("黑体"));
    EXPECT_TRUE(none->underline());
    EXPECT_EQ(color, 0); // no colour offered: the dialog's default

    // No font given: starts from the last one; a colour turns effects on.
    std::optional<QFont> again;
    color = 0x00FF00;
    EXPECT_TRUE(mdlDialog::ShowFont(again, color));
    EXPECT_EQ(fontRequests.back().font.family(), QStringLiteral("黑体"));
    EXPECT_TRUE(fontRequests.back().effects);
    EXPECT_EQ(fontRequests.back().color, 0x00FF00);
    EXPECT_EQ(color, 0x0000FF);

    fontAnswer.reset();
    std::optional<QFont> kept = QFont(QStringLiteral("宋体"), 9);
    color = 123;
    // A cancelled font dialog returns false and leaves both the font and the colour untouched.
    EXPECT_FALSE(mdlDialog::ShowFont(kept, color));
    EXPECT_EQ(kept->family(), QStringLiteral("宋体"));
    EXPECT_EQ(color, 123);
}

// Filters are description|pattern pairs. A description's own brackets are replaced by its patterns
// with upper and lower case forms added, a description without brackets gets the patterns
// appended, and pairs are joined by ";;".
TEST(FileFilterTest, ConvertsToQtFilters)
{
    EXPECT_EQ(QtFileFilter(QStringLiteral("会议文件 (*.QMF)|*.QMF")),
              QStringLiteral("会议文件 (*.QMF *.qmf)"));
    EXPECT_EQ(QtFileFilter(QStringLiteral("照片 (*.bmp;*.jpg)|*.bmp;*.jpg|所有文件|*.*")),
              QStringLiteral("照片 (*.bmp *.BMP *.jpg *.JPG);;所有文件 (*.*)"));
    EXPECT_EQ(QtFileFilter(QString()), QString());
}

} // namespace
} // namespace vt

// File dialogs speak Chinese: Qt's own texts (labels, standard buttons) come
// from its Chinese translation, loaded at start-up.
TEST(QtTranslationTest, FileDialogLabelsAndButtonsAreChinese)
{
    // The non-native dialog is needed so that Qt's own labels and buttons exist as child widgets
    // that findChild can read.
    ASSERT_TRUE(vt::InstallQtTranslations());
    QFileDialog dlg;
    dlg.setOption(QFileDialog::DontUseNativeDialog, true);
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    const auto* lookIn = dlg.findChild<QLabel*>(QStringLiteral("lookInLabel"));
    ASSERT_NE(lookIn, nullptr);
    EXPECT_NE(lookIn->text(), QStringLiteral("Look in:"));
    const auto* fileName = dlg.findChild<QLabel*>(QStringLiteral("fileNameLabel"));
    ASSERT_NE(fileName, nullptr);
    EXPECT_TRUE(fileName->text().contains(QStringLiteral("文件"))) << fileName->text().toStdString();
    QStringList buttons;
    for (const QPushButton* b : dlg.findChildren<QPushButton*>())
        buttons << b->text();
    EXPECT_TRUE(buttons.contains(QStringLiteral("取消"))) << buttons.join('|').toStdString();
    EXPECT_FALSE(buttons.contains(QStringLiteral("&Cancel")) || buttons.contains(QStringLiteral("Cancel")));
    // The other tests of this program see Qt's texts as they were.
    for (QTranslator* t : QCoreApplication::instance()->findChildren<QTranslator*>()) {
        QCoreApplication::removeTranslator(t);
        delete t;
    }
}

// The program's file dialog, as the operator meets it: dates and sizes in
// the Chinese locale the program runs in, and the size, type and date columns
// wide enough for what they show.
namespace vt {

// The test needs the process to run in a Chinese locale. Two files are given a fixed modification
// time so the date column has a known text.
TEST(QtFileDialogTest, ListsDatesAndSizesInChineseWithWholeColumns)
{
    ASSERT_EQ(QLocale::system().language(), QLocale::Chinese);
    ASSERT_EQ(QLocale().language(), QLocale::Chinese);
    QTemporaryDir dir;
    const QDateTime when(QDate(2024, 12, 13), QTime(9, 5));
    struct File {
        const char* name;
        qsizetype bytes;
    };
    // 68493 bytes is 68493 / 1024 = 66.887 KiB, shown as "66.89 KiB"; 100 bytes stays in bytes.
    for (const File& f : {File{"会议一.QMF", 100}, File{"第二次全体代表大会的会议文件.QMF", 68493}}) {
        QFile file(dir.filePath(QString::fromUtf8(f.name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(f.bytes, 'x'));
        file.flush(); // no later write moves the time again
        ASSERT_TRUE(file.setFileTime(when, QFileDevice::FileModificationTime));
    }
    // Clearing the handler and installing the widget dialogs makes RunFileDialog open a real
    // QFileDialog.
    const FileDialogHandler before = SetFileDialogHandler(nullptr);
    InstallWidgetDialogs();

    struct Row {
        QStringList texts;
        QList<int> widths;  // the columns' widths
        QList<int> needed;  // the widths their contents ask for
    };
    std::vector<Row> rows;
    QSize dialogSize;
    bool seen = false;
    // The zero timer runs inside the dialog's own event loop, once the dialog is the active modal
    // widget.
    QTimer::singleShot(0, [&] {
        auto* dlg = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        seen = true;
        auto* view = dlg->findChild<QTreeView*>(QStringLiteral("treeView"));
        ASSERT_NE(view, nullptr);
        EXPECT_TRUE(view->isVisible());
        QAbstractItemModel* model = view->model();
        // The view's model lists the folder asynchronously, so the test waits until both files
        // appear.
        EXPECT_TRUE(QTest::qWaitFor([&] { return model->rowCount(view->rootIndex()) == 2; }, 10000));
        QCoreApplication::processEvents();
        dialogSize = dlg->size();
        // Columns 0 to 3 are name, size, type and date; each width is compared with the size hint
        // its delegate gives for that cell's text.
        for (int r = 0; r < model->rowCount(view->rootIndex()); ++r) {
            Row row;
            for (int c = 0; c < 4; ++c) {
                const QModelIndex i = model->index(r, c, view->rootIndex());
                QStyleOptionViewItem opt;
                opt.initFrom(view);
                opt.font = view->font();
                opt.fontMetrics = view->fontMetrics();
                opt.features = QStyleOptionViewItem::HasDisplay;
                row.texts << i.data().toString();
                row.widths << view->header()->sectionSize(c);
                row.needed << view->itemDelegateForIndex(i)->sizeHint(opt, i).width();
            }
            rows.push_back(row);
        }
        // Rejecting ends the dialog, so RunFileDialog returns an empty list.
        dlg->reject();
    });
    FileDialogRequest request;
    request.title = QStringLiteral("打开会议文件");
    request.filter = QStringLiteral("会议文件 (*.QMF)|*.QMF");
    request.folder = dir.path();
    EXPECT_TRUE(RunFileDialog(request).isEmpty());
    SetFileDialogHandler(before);
    ASSERT_TRUE(seen);

    ASSERT_EQ(rows.size(), 2u);
    // Rows are sorted by name so the checks do not depend on the order in which the model lists
    // the files.
    std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.texts[0] < b.texts[0]; });
    EXPECT_EQ(rows[0].texts.join('|'), "会议一.QMF|100 字节|QMF 文件|2024/12/13 09:05");
    EXPECT_EQ(rows[1].texts.mid(2).join('|'), "QMF 文件|2024/12/13 09:05");
    EXPECT_EQ(rows[1].texts[1], "66.89 KiB");
    // The name column is left out; only the size, type and date columns must be wide enough for
    // their text.
    for (const Row& row : rows)
        for (int c = 1; c < 4; ++c)
            EXPECT_GE(row.widths[c], row.needed[c]) << row.texts[c].toStdString();
    // A dialog that fits a 1024 x 768 screen.
    EXPECT_LE(dialogSize.width(), 1024);
    EXPECT_LE(dialogSize.height(), 768);
}

} // namespace vt
