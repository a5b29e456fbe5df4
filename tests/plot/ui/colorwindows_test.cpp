// The Options and Colors windows driven through their public operations.

#include <QFile>
#include <QLineEdit>

#include <QPushButton>
#include <cmath>
#include "plot/overlayfixture.h"

#include "plot/ui/frmcolordefaults.h"
#include "plot/ui/frmcolors.h"
#include "shell/ini.h"
#include "shell/program.h"

namespace {

using namespace ovfixture;

// ProgramScope is shared across cases, but each case gets a new window and prompter. Only the last
// case passes validation, so the settings and the ini file are checked once, after the refusals
// have written nothing that the checks rely on.
TEST(OptionsWindow, RefusesBadGridWidthAndSamplingAndReportsTheRate) {
    QTemporaryDir dir;
    const QString ini = dir.filePath("quarrix.ini");
    // An empty message marks the case that must be accepted; the check below tests for its first
    // character being zero.
    const struct {
        const char* grid;
        const char* sampling;
        const char* message;
    } cases[] = {{"abc", "100", "Grid Width must be numeric value"},
                 {"-1", "100", "Grid Width must be greater than 0, or equal to 0 to suppress it"},
                 {"1", "0", "Sampling Rate must be between 1 and 100"},
                 {"1", "x", "Sampling Rate must be between 1 and 100"},
                 {"0.5", "50", ""}};
    ProgramScope programState;
    for (const auto& c : cases) {
        ScriptedPrompter prompts;
        PrompterGuard guard(&prompts);
        db::Site noSite;
        frmColorDefaults w(ini, noSite);
        QString panel6;
        // Only status panel 6 is kept; an accepted OK must report the sampling rate there as a
        // percentage, so 50 gives "Sampling: 50%".
        w.onStatus = [&](int p, const QString& t) {
            if (p == 6) panel6 = t;
        };
        w.gridWidth()->setText(c.grid);
        w.sampling()->setText(c.sampling);
        const bool accepted = w.ok();
        EXPECT_EQ(accepted, *c.message == 0) << c.grid << " " << c.sampling;
        if (accepted) {
            EXPECT_TRUE(prompts.texts().isEmpty());
            EXPECT_EQ(panel6, "Sampling: 50%");
            EXPECT_DOUBLE_EQ(displaySettings().SamplingFraction, 0.5);
            EXPECT_EQ(iniValue(ini, "[options]", "GridWidth"), "0.5");
            EXPECT_EQ(iniValue(ini, "[options]", "DBCheck"), "True");
        } else {
            // A refusal shows exactly one prompt, the one for the bad field. With grid "1" and
            // sampling "0", only the sampling message appears.
            EXPECT_EQ(prompts.texts(), QStringList{c.message});
        }
    }
}

// Each colour button's caption is readable on its own colour.
TEST(ColorDefaults, CaptionsContrastWithTheirColours) {
    ProgramScope programState;
    db::Site noSite;
    frmColorDefaults w(QString(), noSite);
    int dark = 0, light = 0;
    for (QPushButton* b : w.findChildren<QPushButton*>()) {
        const QString css = b->styleSheet();
        // Buttons without a background-color rule are skipped. 18 is the length of
        // "background-color: ", so the next 7 characters are the #rrggbb colour.
        const qsizetype at = css.indexOf("background-color: ");
        if (at < 0) continue;
        const QColor bg(css.mid(at + 18, 7));
        const bool whiteText = css.contains("color: white");
        // The chosen text colour has the higher contrast ratio of the two (sRGB luminance).
        auto lin = [](double c) {
            c /= 255;
            return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        };
        const double l =
            0.2126 * lin(bg.red()) + 0.7152 * lin(bg.green()) + 0.0722 * lin(bg.blue());
        // Contrast ratios against white text (luminance 1) and black text (luminance 0). A black
        // background, l = 0, gives 21 on white against 1 on black, so it must have white text.
        const double onWhite = 1.05 / (l + 0.05), onBlack = (l + 0.05) / 0.05;
        // When the two ratios are within 1 of each other, either caption colour is accepted.
        if (std::abs(onWhite - onBlack) > 1) {  // near the middle either will do
            EXPECT_EQ(whiteText, onWhite > onBlack)
                << b->text().toStdString() << " " << css.toStdString();
        }
        (whiteText ? dark : light)++;
    }
    // At least one button must use white text.
    EXPECT_GT(dark, 0);  // the default background is black
}

// Reuses SiteFixture's database, plot state, temporary directory and scripted prompter.
struct ColorsWindow : SiteFixture {};

TEST_F(ColorsWindow, SaveAsksBeforeOverwritingAndCancelWritesNothing) {
    plotAll();
    frmColors w(state);
    w.database = [this] { return &db; };
    w.model().colorTable = "Context";
    w.model().colorField = "CODE";
    ASSERT_TRUE(w.RefreshColors());
    EXPECT_EQ(w.windowTitle(), "Context.[CODE]");
    EXPECT_TRUE(frmColors::ColorsWindowOpen());
    const QString path = dir.filePath("group.clr");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("old");
    f.close();
    // Each save takes a queued path, then an answer to the overwrite question. Cancel must leave
    // the file holding "old".
    prompts.pushPath(path);
    prompts.pushAnswer(Answer::Cancel);
    w.save();
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "old");
    f.close();
    prompts.pushPath(path);
    // Answering No brings back the save dialog, which takes the next queued path; Yes then writes.
    // Together with the Cancel above, that makes three overwrite questions.
    prompts.pushAnswer(Answer::No);  // asks again
    prompts.pushPath(path);
    prompts.pushAnswer(Answer::Yes);
    w.Command4_Click();
    w.save();
    EXPECT_EQ(prompts.texts().count("File exists.  Overwrite?"), 3);
    EXPECT_EQ(iniValue(path, "[Colors]", "Color1"), "blade");
}

}  // namespace
