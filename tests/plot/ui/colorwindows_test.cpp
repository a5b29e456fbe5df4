// The Options and Colors windows driven through their public operations.

#include <QFile>
#include <QLineEdit>

#include "plot/overlayfixture.h"
#include "plot/ui/frmcolordefaults.h"
#include "plot/ui/frmcolors.h"
#include "shell/ini.h"
#include "shell/program.h"

namespace {

using namespace ovfixture;

TEST(OptionsWindow, RefusesBadGridWidthAndSamplingAndReportsTheRate) {
    QTemporaryDir dir;
    const QString ini = dir.filePath("quarrix.ini");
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
            EXPECT_EQ(prompts.texts(), QStringList{c.message});
        }
    }
}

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
    prompts.pushPath(path);
    prompts.pushAnswer(Answer::Cancel);
    w.save();
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "old");
    f.close();
    prompts.pushPath(path);
    prompts.pushAnswer(Answer::No);  // asks again
    prompts.pushPath(path);
    prompts.pushAnswer(Answer::Yes);
    w.Command4_Click();
    w.save();
    EXPECT_EQ(prompts.texts().count("File exists.  Overwrite?"), 3);
    EXPECT_EQ(iniValue(path, "[Colors]", "Color1"), "blade");
}

}  // namespace
