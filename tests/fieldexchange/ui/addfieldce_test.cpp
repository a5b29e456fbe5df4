/*
 * Tests the AddFieldCE window, which appends a field database's data into the site using paths
 * taken from an ini file and a cfg file. SetUp writes the site, a field database, a cfg naming
 * Points as the point table keyed by Unit and ID, an archive folder, and the ini entries that
 * point at them. The window reaches the device through a folder-based link. Prompts are answered
 * from a queue in the order they are asked, and their texts are recorded for the checks.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

#include "fieldexchange/fieldfixture.h"
#include "fieldexchange/ui/addfieldce.h"
#include "shell/ini.h"
#include "shell/prompter.h"

using namespace qx;
using namespace qx::field;
using fixture::count;

namespace {

class WindowTest : public ::testing::Test {
  protected:
    QTemporaryDir dir;
    ScriptedPrompter prompts;
    PrompterGuard guard{&prompts};
    db::Database site;
    QString ini;

    void SetUp() override {
        fixture::makeSite(site, dir.filePath("cave7.mdb"));
        {
            db::Database f;
            fixture::makeField(f, dir.filePath("field.mdb"));
        }
        QFile cfg(dir.filePath("sighterce.cfg"));
        cfg.open(QIODevice::WriteOnly);
        cfg.write("[Sighter]\r\nPointTable=Points\r\nunitfields=Unit,ID\r\n[Unit]\r\n[ID]\r\n");
        cfg.close();
        QDir().mkpath(dir.filePath("arc"));
        ini = dir.filePath("cave7.ini");
        WriteINI(ini, "[Field Transfer]",
                 {{"CFGfile", dir.filePath("sighterce.cfg"), {}},
                  {"Datafile", dir.filePath("field.mdb"), {}},
                  {"Arcpath", dir.filePath("arc"), {}}});
        WriteINI(ini, "[Fields]", {{"WordCode", "Code", {}}});
    }
    AddFieldCE* window() {
        // Returns a raw pointer. The first test lets closing the window dispose of it, while the
        // second owns it and turns delete-on-close off to avoid a second delete.
        return new AddFieldCE(site, ini, "cave7",
                              std::make_unique<FolderDeviceLink>(dir.filePath("device")));
    }
};

TEST_F(WindowTest, AppendAsksItsQuestionsAndKeepsPointsThatWereCut) {
    AddFieldCE* w = window();
    ASSERT_TRUE(w->ready());
    EXPECT_TRUE(prompts.texts().isEmpty());
    // The answers are consumed in asking order. The queued path answers the third prompt, which
    // picks where the archive copy goes.
    prompts.pushAnswer(Answer::Yes);  // overwrite Last Import
    prompts.pushAnswer(Answer::Yes);  // archive now
    const QString archive = dir.filePath("arc/day.txt");
    prompts.pushPath(archive);
    prompts.pushAnswer(Answer::OK);  // points kept
    prompts.pushAnswer(Answer::No);  // no copy back
    w->appendData();
    const QStringList texts = prompts.texts();
    ASSERT_EQ(texts.size(), 5) << texts.join("|").toStdString();
    EXPECT_EQ(texts[0], "Overwrite Last Import table?");
    EXPECT_EQ(texts[1], "You have not yet archived this file.  Would you like to archive it now?");
    EXPECT_TRUE(texts[3].contains("were kept")) << texts[3].toStdString();
    EXPECT_EQ(texts[4], "Would you like to transfer the datafile back to field computer?");
    const AddFieldCE::Counters c = w->counters();
    EXPECT_EQ(
        (QList<qint64>{c.addContext, c.totalContext, c.addXYZ, c.totalXYZ, c.addBad, c.totalBad}),
        (QList<qint64>{4, 12, 7, 16, 6, 6}));
    EXPECT_EQ(w->statusText(), "Done.");
    EXPECT_TRUE(QFile::exists(archive));
    {
        db::Database f;
        ASSERT_TRUE(f.open(dir.filePath("field.mdb")));
        // Points cut during the append are kept, so all 13 stay in the field database.
        EXPECT_EQ(count(f, "Points"), 13);
    }
    // Cleared so that only the reminder raised on closing is checked.
    prompts.clear();
    w->close();
    EXPECT_EQ(prompts.texts(),
              QStringList{"If you are transferring files from multiple computers, be sure to "
                          "copy field database back to all of them."});
    EXPECT_EQ(iniValue(ini, "[Field Transfer]", "Arcpath"), dir.filePath("arc"));
}

TEST_F(WindowTest, ModesShowTheirSteps) {
    std::unique_ptr<AddFieldCE> w(window());
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    auto label = [&](const QString& start) {
        for (QLabel* l : w->findChildren<QLabel*>())
            if (l->text().startsWith(start)) return l;
        return static_cast<QLabel*>(nullptr);
    };
    auto button = [&](const QString& text) {
        for (QPushButton* b : w->findChildren<QPushButton*>())
            if (b->text() == text) return b;
        return static_cast<QPushButton*>(nullptr);
    };
    // The PC mode hides the upload button and numbers the location step 2. The device mode shows
    // the button and shifts that step to 3. Bad-case mode disables CFG selection but keeps
    // appending and editing bad cases available.
    w->setMode(AddFieldCE::Mode::WindowsPC);
    EXPECT_TRUE(button("Upload Files from Pocket PC")->isHidden());
    ASSERT_TRUE(label("Step 2 - Set the local file locations"));
    EXPECT_TRUE(label("Step 3"));
    w->setMode(AddFieldCE::Mode::BadCases);
    EXPECT_FALSE(button("Select CFG File")->isEnabled());
    EXPECT_TRUE(button("Append Data")->isEnabled());
    EXPECT_FALSE(button("Edit Bad Cases")->isHidden());
    w->setMode(AddFieldCE::Mode::PocketPC);
    EXPECT_FALSE(button("Upload Files from Pocket PC")->isHidden());
    EXPECT_TRUE(label("Step 3 - Set the local file locations"));
    EXPECT_TRUE(label("Step 5"));
}

}  // namespace
