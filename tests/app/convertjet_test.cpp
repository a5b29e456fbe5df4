// Opening a Jet file in the window offers its conversion; the converted file opens as a
// site. And the batch job convert-jet.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include "app/mdimain.h"
#include "app/programfixture.h"
#include "app/session.h"
#include "database/engine.h"
#include "database/jetconvert.h"
#include "database/ui/frmupdatedb.h"
#include "shell/prompter.h"
#include "shell/ui/modal.h"
#include "support/testfiles.h"

#include <QPushButton>

using namespace qx;

namespace {

// Fixture files are found under the directory set at build time in QX_JET_FIXTURES.
QString fixture(const char* name) {
    return QStringLiteral(QX_JET_FIXTURES) + u'/' + QString::fromLatin1(name);
}

// Every Jet test is skipped when this sample file is absent.
bool haveFixtures() {
    return QFileInfo::exists(fixture("nwind.mdb"));
}

// Records where the save dialog would have started (the proposed name).
class SavePrompter : public ScriptedPrompter {
  public:
    // This is the directory argument of the last save dialog, which the test compares with the
    // name it expects to be proposed.
    QString proposed;
    QString saveFile(const QString& title, const QString& dir, const QString& filter) override {
        proposed = dir;
        // The call is passed on so the scripted path is still returned.
        return ScriptedPrompter::saveFile(title, dir, filter);
    }
};

// The Jet sample is copied into an "old" folder while a site is already open, so each test can
// check what happens to that site.
class ConvertJetOpen : public ProgramFixture {
  protected:
    void SetUp() override {
        // The skip comes before the base SetUp, so nothing is built without the fixtures.
        if (!haveFixtures()) GTEST_SKIP() << "no Jet fixtures";
        ProgramFixture::SetUp();
        QDir(dir.path()).mkdir("old");
        jet = dir.filePath("old/nwind.mdb");
        ASSERT_TRUE(QFile::copy(fixture("nwind.mdb"), jet));
        // The copy is made owner read-write whatever permissions the fixture file carries.
        QFile::setPermissions(jet, QFile::ReadOwner | QFile::WriteOwner);
        // The original bytes are kept to prove the conversion never writes to the source.
        original = qxtest::readAll(jet);
        main->startUp(summary.databasePath);
        ASSERT_TRUE(session->site().isOpen());
        // Prompts from start-up are dropped, so calls() holds only the test's own.
        p.clear();
    }
    QString jet;
    QByteArray original;
    SavePrompter p;
    PrompterGuard mine{&p};
};

TEST_F(ConvertJetOpen, DeclinedOfferKeepsTheOpenSite) {
    // Answering No declines the offered conversion.
    p.pushAnswer(Answer::No);
    EXPECT_FALSE(main->OpenDatabases(jet));
    ASSERT_EQ(p.calls().size(), 1u);
    EXPECT_TRUE(p.calls()[0].text.contains(jet + " is a Jet 3 database"))
        << p.calls()[0].text.toStdString();
    EXPECT_TRUE(session->site().isOpen());
    EXPECT_EQ(main->windowTitle(), summary.databasePath);
    // Hidden files are listed too, so no stray file may be left beside the source.
    EXPECT_EQ(QDir(dir.filePath("old")).entryList(QDir::Files | QDir::Hidden),
              QStringList{"nwind.mdb"});
}

TEST_F(ConvertJetOpen, ConvertedFileOpensAsASiteAfterTheCheck) {
    // This is the name expected to be proposed for the converted copy, beside the source.
    const QString target = dir.filePath("old/nwind (converted).mdb");
    p.pushPath(target);
    // The check asks whether to go on with a file that is no site (Yes), then lists the
    // tables a site needs: Repair.
    DialogRunnerGuard repair([](QDialog& d) {
        auto* w = qobject_cast<db::frmUpdateDB*>(&d);
        EXPECT_NE(w, nullptr);
        if (!w) return int(QDialog::Rejected);
        w->repairButton()->click();
        return w->result();
    });
    ASSERT_TRUE(main->OpenDatabases(jet)) << p.texts().join("\n").toStdString();
    EXPECT_EQ(p.proposed, target);
    EXPECT_EQ(main->windowTitle(), target);
    ASSERT_TRUE(session->site().isOpen());
    db::Database& d = session->site().db();
    EXPECT_EQ(d.path(), target);
    EXPECT_TRUE(d.catalogue().tableExists("XYZ"));
    EXPECT_TRUE(d.catalogue().tableExists("Sighter_Units"));
    // All 830 Orders rows survive the conversion.
    EXPECT_EQ(d.scalar("SELECT Count(*) FROM Orders").toInt(), 830);
    const QString all = p.texts().join("\n");
    EXPECT_TRUE(all.contains("Tables: 9\nRows: ")) << all.toStdString();
    EXPECT_TRUE(all.contains("Converted; not a site")) << all.toStdString();
    // The source file is unchanged byte for byte.
    EXPECT_EQ(qxtest::readAll(jet), original);
}

// ---------------------------------------------------------------------------------------
// quarrix-cli convert-jet

struct CliRun {
    // The code stays at -1 unless the process reports one.
    int code = -1;
    QString out, err;
};

// Runs the command-line binary, waits up to 120000 ms, and decodes both output streams as UTF-8.
CliRun cli(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral(QX_CLI_PATH), args);
    p.waitForFinished(120000);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

TEST(CliConvertJet, ConvertsRefusesAnExistingFileAndListsTheQueries) {
    if (!haveFixtures()) GTEST_SKIP() << "no Jet fixtures";
    QTemporaryDir dir;
    const QString jet = dir.filePath("nwind.mdb");
    ASSERT_TRUE(QFile::copy(fixture("nwind.mdb"), jet));
    const QString out = dir.filePath("new.mdb");

    const CliRun first = cli({"convert-jet", jet, out});
    // 0 means all was copied, and 3 means something was listed as not copied.
    ASSERT_TRUE(first.code == 0 || first.code == 3) << first.err.toStdString();
    // 3 exactly when something is listed as not copied.
    EXPECT_EQ(first.code == 3, first.out.contains("\nnot-copied\t")) << first.out.toStdString();
    // The tab-separated lines include a non-ASCII table name, so each is decoded from UTF-8 before
    // searching.
    for (const char* line :
         {"table\tOrders\t830\t", "table\tUmsätze\t830\t", "table\tProducts\t77\t",
          "query\tTen Most Expensive Products\tkept\n", "tables\t9\n", "rows\t4032\n",
          "queries\t22\n", "result\tconverted; not a site\n"})
        EXPECT_TRUE(first.out.contains(QString::fromUtf8(line))) << line << "\n"
                                                                 << first.out.toStdString();
    // Each of the 22 queries is on its own line.
    EXPECT_EQ(first.out.count("\nquery\t"), 22);

    // The first output is kept to show that a refused run leaves it untouched.
    const QByteArray made = qxtest::readAll(out);
    const CliRun again = cli({"convert-jet", jet, out});
    EXPECT_EQ(again.code, 1);
    EXPECT_TRUE(again.err.contains("exists already")) << again.err.toStdString();
    EXPECT_EQ(qxtest::readAll(out), made);
    // With --force the existing file is replaced and the exit code is the same as the first run's.
    EXPECT_EQ(cli({"convert-jet", "--force", jet, out}).code, first.code);

    // The saved queries are in the new file's catalogue.
    const CliRun tables = cli({"tables", out});
    EXPECT_EQ(tables.code, 0);
    EXPECT_TRUE(
        tables.out.contains("query\tTen Most Expensive Products\tSELECT DISTINCTROW TOP 10 "))
        << tables.out.toStdString();
    EXPECT_EQ(tables.out.count("query\t"), 22);

    // Without an output path the exit code is 2.
    EXPECT_EQ(cli({"convert-jet", jet}).code, 2);
    // A converted file is no longer Jet, so it is refused with code 1 and no output file is
    // created.
    const CliRun notJet = cli({"convert-jet", out, dir.filePath("x.mdb")});
    EXPECT_EQ(notJet.code, 1);
    EXPECT_TRUE(notJet.err.contains("is not a Jet database file")) << notJet.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("x.mdb")));
}

}  // namespace
