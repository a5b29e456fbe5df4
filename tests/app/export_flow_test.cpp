// The export commands through the program's menus: Amira without a plot, the DXF of the
// plotted demo through the file dialog and the layering window, and the Surfer window.

#include <gtest/gtest.h>

#include <QAction>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>

#include "app/mdimain.h"
#include "app/programfixture.h"
#include "app/session.h"
#include "export/ui/exportwindows.h"
#include "shell/prompter.h"
#include "shell/ui/modal.h"

using namespace qx;

namespace {

class ExportFlow : public ProgramFixture {};

TEST_F(ExportFlow, DxfAndAmiraFromTheMenus) {
    main->startUp(summary.databasePath);
    ASSERT_TRUE(session->site().isOpen());
    QAction* amira = main->action("File|Export|Save Plot Image as Amira");
    ASSERT_TRUE(amira && amira->isEnabled());
    amira->trigger();
    EXPECT_EQ(prompts.texts().last(), "Create a plot first and then export the plotted points.");

    main->action("Plot|All Points")->trigger();
    ASSERT_NE(session->plotWindow(), nullptr);
    const QString dxf = dir.filePath("plan");
    prompts.pushPath(dxf);
    QString title;
    bool colorsEnabled = true;
    {
        DialogRunnerGuard runner([&](QDialog& d) {
            title = d.windowTitle();
            colorsEnabled = d.findChild<QRadioButton*>("optColors")->isEnabled();
            return int(QDialog::Accepted);
        });
        main->action("File|Export|Save Plot Image as DXFfile")->trigger();
    }
    EXPECT_EQ(title, "DXF Color Options");
    EXPECT_FALSE(colorsEnabled);  // the Colors window is closed
    ASSERT_TRUE(QFile::exists(dxf + ".dxf")) << prompts.texts().join("|").toStdString();
    const QByteArray text = [&] {
        QFile f(dxf + ".dxf");
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    // One subset: every point a circle on the single points layer.
    EXPECT_EQ(text.count("\r\nCIRCLE\r\n  8\r\nAll Points\r\n"),
              session->plotWindow()->controller().counters().pointsOnScreen);

    // The Amira window of the plot writes the mesh and its colour file, then closes.
    const QString mesh = dir.filePath("plot.hx");
    {
        DialogRunnerGuard runner([&](QDialog& d) {
            auto* w = qobject_cast<xport::frmAmira*>(&d);
            if (!w) return int(QDialog::Rejected);
            w->fileBox()->setText(mesh);
            w->exportAs(xport::AmiraKind::AllPoints);
            return w->result();
        });
        amira->trigger();
    }
    EXPECT_TRUE(QFile::exists(mesh));
    EXPECT_TRUE(QFile::exists(dir.filePath("plot-colorcodes.hx")));
}

}  // namespace
