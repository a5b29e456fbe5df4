// Long work shows the progress window the program installs: what is being done, its bar and
// Cancel, from the first stage to the end; work that shows itself gets none.

#include <gtest/gtest.h>

#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>

#include "shell/program.h"
#include "shell/ui/progresswindow.h"

namespace {

using qx::EventLoopProgress;

TEST(ProgressWindow, ShowsTheStageAndItsCancelStopsTheWork) {
    qx::ProgramScope scope;
    QWidget main;
    qx::installProgressWindows(&main);
    QPointer<QProgressDialog> dialog;
    {
        EventLoopProgress work(QStringLiteral("the field import"));
        EXPECT_EQ(work.view(), nullptr);  // nothing before the first stage
        work.begin(QStringLiteral("Appending shots"), 3'000'000'000LL);
        auto* view = dynamic_cast<qx::ProgressWindow*>(work.view());
        ASSERT_TRUE(view);
        dialog = view->dialog();
        EXPECT_EQ(dialog->windowTitle(), "The field import");
        EXPECT_EQ(dialog->labelText(), "Appending shots");
        EXPECT_GT(dialog->maximum(), 0);  // a total beyond the bar's range still moves it
        EXPECT_TRUE(work.step(1'500'000'000LL));
        EXPECT_NEAR(double(dialog->value()) / dialog->maximum(), 0.5, 1e-6);
        QPushButton* cancel = dialog->findChild<QPushButton*>();
        ASSERT_TRUE(cancel);
        EXPECT_EQ(cancel->text(), "Cancel");
        cancel->click();
        EXPECT_FALSE(work.step(1'500'000'001LL));
        // A stage of one step (one long call) shows the window at once.
        work.begin(QStringLiteral("Compacting"), 1);
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(dialog->labelText(), "Compacting");
        work.end();
        EXPECT_TRUE(dialog.isNull());
    }
    EventLoopProgress itself(QStringLiteral("the optimization"),
                             EventLoopProgress::Shown::ByItself);
    itself.begin(QStringLiteral("Optimize Performance"), 4);
    EXPECT_EQ(itself.view(), nullptr);
}

TEST(ProgressWindow, NoneWithoutAnInstalledWindow) {
    qx::ProgramScope scope;
    EventLoopProgress work(QStringLiteral("the export"));
    work.begin(QStringLiteral("Writing"), 10);
    EXPECT_EQ(work.view(), nullptr);
    EXPECT_TRUE(work.step(5));
}

}  // namespace
