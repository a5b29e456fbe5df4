// The Tools menu's label and tray commands on the demo site: the stock catalogue offered
// for creation in the user's data folder, the windows opened, and closed with the windows.

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QFileInfo>
#include <QTabWidget>

#include "labels/ui/fieldlabelswindow.h"
#include "labels/ui/findobjectinfo.h"
#include "labels/ui/sheetartifactlabels.h"
#include "programfixture.h"
#include "shell/appdata.h"

using namespace qx;

namespace {

// Points XDG_DATA_HOME at a temporary folder for each test, so the label database the program
// creates lands there and not in the user's real data folder.
class LabelsFlow : public ProgramFixture {
  protected:
    void SetUp() override {
        // Saved and replaced before the base SetUp, so the program it starts already sees the
        // temporary folder; a null value means the variable was unset.
        savedHome_ = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", data.path().toUtf8());
        ProgramFixture::SetUp();
    }
    void TearDown() override {
        // Restored only after the program is torn down, and unset again when it had no value
        // before.
        ProgramFixture::TearDown();
        if (savedHome_.isNull())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", savedHome_);
    }
    QTemporaryDir data;

  private:
    QByteArray savedHome_;
};

}  // namespace

TEST_F(LabelsFlow, ToolsMenuOpensTheLabelAndTrayWindows) {
    main->startUp(summary.databasePath);
    ASSERT_TRUE(session->site().isOpen());
    QAction* field = main->action("Tools|Print Field Labels");
    ASSERT_TRUE(field && field->isEnabled());

    // The first trigger finds no label database. Answering Yes creates it, but the command then
    // refuses because no sheet labels are defined, so no window opens yet.
    prompts.clear();
    prompts.pushAnswer(Answer::Yes);
    field->trigger();
    EXPECT_EQ(prompts.texts(),
              (QStringList{"Label database ('LabelSizes.mdb') not found.  Create one now?",
                           "You must define sheet labels before printing field labels"}));
    EXPECT_TRUE(QFileInfo::exists(appDataFolder() + "/LabelSizes.mdb"));
    EXPECT_TRUE(appDataFolder().startsWith(data.path()));
    EXPECT_EQ(main->findChild<labels::FieldLabels*>(), nullptr);

    // With the catalogue now in the data folder, the same command opens the field label window.
    field->trigger();
    auto* fw = main->findChild<labels::FieldLabels*>();
    ASSERT_NE(fw, nullptr);
    EXPECT_TRUE(fw->isVisible());
    main->action("Tools|Print Lab Labels")->trigger();
    auto* lab = main->findChild<labels::SheetArtifactLabels*>();
    ASSERT_NE(lab, nullptr);
    main->action("Tools|Display Info")->trigger();
    auto* info = main->findChild<labels::FindObjectInfo*>();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->pages()->currentIndex(), labels::FindObjectInfo::InfoPage);

    // Clearing the windows closes them (they delete themselves).
    EXPECT_TRUE(main->ViewClear_Click());
    // Runs the pending deleteLater calls, so windows that deleted themselves are really gone
    // before findChild looks for them.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(main->findChild<labels::FieldLabels*>(), nullptr);
    EXPECT_EQ(main->findChild<labels::FindObjectInfo*>(), nullptr);
}
