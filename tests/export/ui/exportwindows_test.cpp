// The export windows: the DXF layering choice, the Surfer rows' checks and the Amira buttons.

#include <gtest/gtest.h>

#include <QDir>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>

#include "export/exportfixture.h"
#include "export/ui/exportwindows.h"
#include "shell/prompter.h"
#include "shell/ui/modal.h"
#include "support/testfiles.h"

using namespace qx;
using namespace qx::xport;
using namespace exfixture;

namespace {

// Each case gives whether the colours window is open, the subset count and the button the window
// starts on: with the window open Colors is always preselected; otherwise two subsets preselect
// Subsets and one preselects One.
TEST(DxfColorOptions, PreselectsAndOffersColoursOnlyWithTheColorsWindow) {
    struct Case {
        bool colorsOpen;
        std::size_t subsets;
        DxfLayering preselected;
    };
    const Case cases[] = {{false, 2, DxfLayering::Subsets},
                          {false, 1, DxfLayering::One},
                          {true, 1, DxfLayering::Colors},
                          {true, 3, DxfLayering::Colors}};
    for (const Case& c : cases) {
        frmDXFWriter w(c.colorsOpen, c.subsets);
        EXPECT_EQ(w.choice(), c.preselected) << c.subsets;
        // optColors is enabled exactly when colorsOpen is true, so with the colours window closed
        // the option is shown but cannot be picked.
        EXPECT_EQ(w.findChild<QRadioButton*>(QStringLiteral("optColors"))->isEnabled(),
                  c.colorsOpen);
        EXPECT_EQ(w.windowTitle(), QStringLiteral("DXF Color Options"));
    }
    // OK gives the choice; Cancel nothing.
    {
        // The guard replaces the modal run with this lambda, which checks optSingle and accepts,
        // so ask returns One even though two subsets would preselect Subsets.
        DialogRunnerGuard runner([](QDialog& d) {
            d.findChild<QRadioButton*>(QStringLiteral("optSingle"))->setChecked(true);
            return int(QDialog::Accepted);
        });
        EXPECT_EQ(frmDXFWriter::ask(false, 2), DxfLayering::One);
    }
    // A rejected run makes ask return an empty optional instead of the preselected choice.
    DialogRunnerGuard runner([](QDialog&) { return int(QDialog::Rejected); });
    EXPECT_EQ(frmDXFWriter::ask(false, 2), std::nullopt);
}

// writeFile returns false with a prompt before any file work when the box is empty; for an
// existing file it asks first, and a No leaves the old contents untouched.
TEST(SurferWindow, ChecksTheFileBoxBeforeWriting) {
    QTemporaryDir dir;
    CurrentPlotState st;
    loadShots(st, {{1, 2, 3, 0}, {4, 5, 6, 1}});
    SurferSources src;
    src.scene = sceneFor(st, ViewPlane::Plan, 0, 10, 0, 10);
    // The rows callback visits two records and returns true only if both visits do, so both loaded
    // shots take part in the export.
    src.rows = [](const SurferExport::UnitIdVisitor& visit) {
        return visit(1, "A1", "1") && visit(2, "A1", "1");
    };
    ScriptedPrompter prompts;
    PrompterGuard guard(&prompts);
    frmSurfer w(std::move(src));
    EXPECT_FALSE(w.writeFile(frmSurfer::Points));
    EXPECT_EQ(prompts.texts(), QStringList{QStringLiteral("Supply a filename first.")});

    const QString lines = dir.filePath(QStringLiteral("lines.bln"));
    qxtest::writeAll(lines, "old");
    w.fileBox(frmSurfer::Lines)->setText(lines);
    prompts.clear();
    prompts.pushAnswer(Answer::No);
    EXPECT_FALSE(w.writeFile(frmSurfer::Lines));
    EXPECT_EQ(prompts.texts(), QStringList{QStringLiteral("Overwrite existing file?")});
    EXPECT_EQ(qxtest::readAll(lines), "old");
    prompts.pushAnswer(Answer::Yes);
    EXPECT_TRUE(w.writeFile(frmSurfer::Lines));
    // The expected text is a header line followed by one x,y,z line per loaded shot, each ending
    // in CRLF.
    EXPECT_EQ(qxtest::readAll(lines), "2,1\r\n1,2,3\r\n4,5,6\r\n");
}

// An empty box makes exportAs return false with no prompt and no file; once a name is set, a
// Suffix0 export writes plot.hx plus plot-colorcodes.hx beside it and closes the window.
TEST(AmiraWindow, EmptyBoxDoesNothingAndAnExportCloses) {
    QTemporaryDir dir;
    CurrentPlotState st;
    loadShots(st, {{1, 2, 3, 0}, {4, 5, 6, 1, 255}});
    ScriptedPrompter prompts;
    PrompterGuard guard(&prompts);
    frmAmira w(sceneFor(st, ViewPlane::Plan, 0, 10, 0, 10));
    EXPECT_FALSE(w.exportAs(AmiraKind::AllPoints));
    EXPECT_TRUE(prompts.calls().empty());
    // QTemporaryDir starts empty, so any file here could only have come from exportAs.
    EXPECT_TRUE(QDir(dir.path()).isEmpty());

    w.fileBox()->setText(dir.filePath(QStringLiteral("plot.hx")));
    EXPECT_TRUE(w.exportAs(AmiraKind::Suffix0));
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files),
              (QStringList{QStringLiteral("plot-colorcodes.hx"), QStringLiteral("plot.hx")}));
}

}  // namespace
