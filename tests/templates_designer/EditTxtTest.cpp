/*
 * Tests for the text block editor as the agenda preview opens it. The fixture builds a text block
 * with a 24 pt font, a green back colour and sample text. It swaps the agenda editor's hooks for
 * recorders that log every enable or disable and every value the editor hands back. Each test
 * opens the shared editor instance on that block through Open, which sets the block's font size
 * first. It then closes the editor by OK, cancel, Esc or close, or sizes and places it, and checks
 * what the recorders caught.
 */
#include "DesignerFixture.h"
#include "core/Twips.h"
#include "core/mdlPicEffect.h"
#include "core/widgets/TextElement.h"
#include "core/widgets/mdlForm.h"
#include "shell/AgendaLinks.h"
#include "templates/frmEditTxt.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QScreen>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

namespace vt::test {
namespace {

// The editor opened for the agenda preview (caller 12), whose calls are recorded.
class EditTxt : public DesignerFixture {
protected:
    void SetUp() override
    {
        DesignerFixture::SetUp();
        // A fresh block per test, so a size set by Open in one test cannot leak into the next.
        block = std::make_unique<TextElement>();
        QFont f(QStringLiteral("宋体"));
        f.setPointSizeF(24);
        block->box().setFont(f);
        block->box().move(0, 0, 6000, 1500);
        block->box().setBackColor(0x00FF00);
        PrintTxt(block->box(), QStringLiteral("议案一"));
        // Replaces the agenda editor's hooks with recorders; the editor reports through them
        // rather than through return values.
        gAgendaEditor.EnabledForm = [this](bool on) { enabled.push_back(on); };
        gAgendaEditor.SetEditTxt = [this](QPlainTextEdit* t, int32_t back, int32_t align) {
            results.push_back({t->toPlainText(), t->font().pointSizeF(), back, align});
        };
        // Caller 12 takes its size from this hook, so SizedByItsCaller expects exactly 700 x 500
        // for it.
        gAgendaEditor.previewSize = [] { return QSize(700, 500); };
    }
    void TearDown() override
    {
        // The editor is a shared instance that survives its own tests; deleting it here keeps
        // every test starting from a new one.
        if (frmEditTxt::exists())
            delete frmEditTxt::instance();
        block.reset();
        DesignerFixture::TearDown();
    }
    frmEditTxt* Open(int32_t align, bool lock, double size = 24)
    {
        // The editor reads its starting size from the block's font, so the size is written there
        // before the editor opens.
        QFont f = block->box().font();
        f.setPointSizeF(size);
        block->box().setFont(f);
        frmEditTxt* e = frmEditTxt::instance();
        e->EditTxt(12, QStringLiteral("文字输入"), block.get(), align, lock);
        return e;
    }
    // cmdMenu_1 is the button that hands the edit back through SetEditTxt.
    static void Ok(frmEditTxt* e) { e->findChild<QPushButton*>("cmdMenu_1")->click(); }

    struct Result {
        QString text;
        double size;
        int32_t back, align;
    };
    std::unique_ptr<TextElement> block;
    std::vector<bool> enabled;
    std::vector<Result> results;
};

TEST_F(EditTxt, AlignmentAndSizeComeBackNormalised)
{
    const struct {
        int32_t align;
        double size;
        int32_t wantAlign;
        // Sizes come back rounded to whole points, with halves going to the even number: 10.5
        // gives 10 and 11.5 gives 12. Alignments 1 and 2 come back as 3, while 0, 3 and 4 pass
        // through unchanged.
        double wantSize;
    } cases[] = {{1, 10.5, 3, 10}, {2, 11.5, 3, 12}, {0, 24, 0, 24}, {4, 9, 4, 9}, {3, 36, 3, 36}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.align);
        // Cleared each round, so the single-result check counts only this opening.
        results.clear();
        frmEditTxt* e = Open(c.align, false, c.size);
        EXPECT_EQ(e->windowTitle(), QStringLiteral("文字输入"));
        Ok(e);
        Settle();
        ASSERT_EQ(results.size(), 1u);
        EXPECT_EQ(results[0].align, c.wantAlign);
        EXPECT_EQ(results[0].size, c.wantSize);
        EXPECT_EQ(results[0].back, 0x00FF00);
        EXPECT_EQ(results[0].text, QStringLiteral("议案一"));
        // Only the last entry matters here: OK must leave the agenda editor enabled.
        EXPECT_EQ(enabled.back(), true);
    }
}

TEST_F(EditTxt, EachTypedSizeCharacterApplies)
{
    frmEditTxt* e = Open(3, false);
    auto* size = e->findChild<QComboBox*>("cboFontSize");
    EXPECT_EQ(size->count(), 26);
    // The edit text is emptied so the typed characters build the whole size.
    size->setEditText(QString());
    QTest::keyClicks(size, QStringLiteral("4"));
    EXPECT_EQ(e->Text()->font().pointSizeF(), 4.0);
    // Each keystroke applies at once: after "4" the text reads "48", so the size jumps from 4 to
    // 48.
    QTest::keyClicks(size, QStringLiteral("8"));
    EXPECT_EQ(e->Text()->font().pointSizeF(), 48.0);
    // "48x" is not a number, so the last good size, 48, stays.
    QTest::keyClicks(size, QStringLiteral("x"));
    EXPECT_EQ(e->Text()->font().pointSizeF(), 48.0);
}

TEST_F(EditTxt, LockKeepsTheTextButNotTheStyle)
{
    frmEditTxt* e = Open(3, true);
    EXPECT_TRUE(e->Text()->isReadOnly());
    // A lock makes only the text read-only; the style and alignment buttons still work, and
    // optAlignment_1 comes back as alignment 4.
    e->findChild<QPushButton*>("chkFontStyle_0")->click();
    e->findChild<QPushButton*>("optAlignment_1")->click();
    EXPECT_FALSE(e->findChild<QPushButton*>("chkFontStyle_2")->isVisible());
    Ok(e);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].align, 4);
    EXPECT_EQ(results[0].text, QStringLiteral("议案一"));
    // Opening again without a lock must clear the read-only state left by the locked opening.
    frmEditTxt* e2 = Open(3, false);
    EXPECT_FALSE(e2->Text()->isReadOnly());
}

TEST_F(EditTxt, CancelEscAndCloseHandNothingBackButReEnable)
{
    const std::function<void(frmEditTxt*)> ways[] = {
        [](frmEditTxt* e) { e->findChild<QPushButton*>("cmdMenu_0")->click(); },
        [](frmEditTxt* e) { QTest::keyClick(e->Text(), Qt::Key_Escape); },
        [](frmEditTxt* e) { e->close(); },
    };
    for (const auto& way : ways) {
        enabled.clear();
        frmEditTxt* e = Open(3, false);
        way(e);
        Settle();
        EXPECT_FALSE(frmEditTxt::exists());
        // Every way out re-enables the agenda editor exactly once and hands no result back.
        EXPECT_EQ(enabled, std::vector<bool>{true});
    }
    EXPECT_TRUE(results.empty());
}

TEST_F(EditTxt, SizedByItsCaller)
{
    const struct {
        int32_t caller;
        QSize want;
    } cases[] = {{12, QSize(700, 500)}, {5, QSize(TwipsToPx(10200), TwipsToPx(8000))}};
    for (const auto& c : cases) {
        frmEditTxt* e = frmEditTxt::instance();
        e->EditTxt(c.caller, QStringLiteral("文字输入"), block.get(), 3, false);
        // The caller's size is the window's outer size, its frame included.
        EXPECT_EQ(e->size() + kDesignFrame, c.want);
        // Deleted so the next case gets a new instance, sized by its own caller.
        delete e;
    }
}

// The editor opens centred on the window of the block it edits, or on the
// screen when that window is not shown.
TEST_F(EditTxt, OpensCentredOnItsCaller)
{
    QWidget caller;
    caller.setGeometry(120, 90, 560, 420);
    block->setParent(&caller);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    for (bool shown : {true, false}) {
        SCOPED_TRACE(shown);
        caller.setVisible(shown);
        frmEditTxt* e = Open(3, false);
        // When the block's window is hidden, the screen's free area is the reference instead.
        const QPoint want = shown ? caller.frameGeometry().center() : screen.center();
        EXPECT_LE((e->frameGeometry().center() - want).manhattanLength(), 6) // a frame may shift it a little
            << e->frameGeometry().x() << "," << e->frameGeometry().y() << " " << e->width() << "x" << e->height() << " screen " << screen.width() << "x" << screen.height();
        delete e;
    }
    block->setParent(nullptr);
}

} // namespace
} // namespace vt::test
