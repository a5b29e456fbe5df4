// The Images menu on the demo site: updating the folder, then browsing the imaged objects
// of a plot and opening the viewer from the Image button.

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>

#include "images/ui/frmpicture.h"
#include "images/ui/imagedisplay.h"
#include "plot/ui/frmplot.h"
#include "programfixture.h"
#include "shell/appdata.h"

namespace {

class ImagesFlow : public ProgramFixture {
  protected:
    void SetUp() override {
        saved_ = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", dir.filePath("data").toUtf8());
        ProgramFixture::SetUp();
    }
    void TearDown() override {
        ProgramFixture::TearDown();
        if (saved_.isNull())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", saved_);
    }
    QByteArray saved_;
};

TEST_F(ImagesFlow, UpdateThenBrowseTheImagedObjects) {
    ASSERT_TRUE(main->OpenDatabases(summary.databasePath));
    QAction* update = main->action("Images|Update Artifact Images Folder");
    ASSERT_TRUE(update && update->isEnabled());
    update->trigger();
    ASSERT_EQ(prompts.texts().size(), 1);
    EXPECT_TRUE(prompts.texts()[0].startsWith("Rows added: 6\nRows removed: 0\nThumbnails made: 6"))
        << prompts.texts()[0].toStdString();
    const QString trace = qx::appDataWritePath("checkimages.txt");
    EXPECT_TRUE(trace.startsWith(dir.filePath("data") + "/")) << trace.toStdString();
    EXPECT_TRUE(QFileInfo(trace).isFile());

    EXPECT_FALSE(main->action("Images|Browse Plotted Artifact Images")->isEnabled());
    main->action("Plot|All Imaged Points")->trigger();
    ASSERT_NE(session->plotWindow(), nullptr) << prompts.texts().join("|").toStdString();
    // The plotted artifact image browser opens after the plot.
    auto opened = main->findChildren<qx::img::ImageDisplay*>();
    ASSERT_EQ(opened.size(), 1) << prompts.texts().join("|").toStdString();
    delete opened[0]->parentWidget();  // its sub-window
    QAction* browse = main->action("Images|Browse Plotted Artifact Images");
    ASSERT_TRUE(browse->isEnabled());
    // What is drawn decides what is browsed: mark every plotted point as on screen.
    qx::PointSet& ps = session->plot().points;
    for (int rc = 1; rc <= ps.maxRecordCounter(); ++rc)
        if (!ps.excluded(rc)) ps.set(rc, qx::PointSet::OnScreen, true);
    prompts.clear();
    browse->trigger();
    auto displays = main->findChildren<qx::img::ImageDisplay*>();
    ASSERT_EQ(displays.size(), 1) << prompts.texts().join("|").toStdString();
    ASSERT_EQ(displays[0]->images().size(), 6u);

    // Choosing a cell picks its object; the Image button then shows its photograph.
    displays[0]->select(1);
    const auto& first = displays[0]->images()[1];
    EXPECT_EQ(session->plotWindow()->controller().picked().unit.trimmed(), first.unit);
    QPushButton* image = main->button("cmdImage");
    ASSERT_TRUE(image->isEnabled());
    image->click();
    auto pictures = main->findChildren<qx::img::frmPicture*>();
    ASSERT_EQ(pictures.size(), 1);
    EXPECT_EQ(pictures[0]->count(), 1);
    EXPECT_TRUE(pictures[0]->windowTitle().startsWith(first.fileName));
}

TEST_F(ImagesFlow, BrowsingNeedsAPlotAndNotebookNeedsItsFolder) {
    ASSERT_TRUE(main->OpenDatabases(summary.databasePath));
    main->action("Images|Notebook Image")->setVisible(true);
    main->button("cmdNotebook")->setEnabled(true);
    main->button("cmdNotebook")->click();
    EXPECT_EQ(prompts.texts(),
              QStringList{"Notebook Folder does not exist.  Set Path under Tools | "
                          "Options."});
}

}  // namespace
