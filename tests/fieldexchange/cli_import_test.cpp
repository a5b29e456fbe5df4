/*
 * Runs the command-line program at QX_CLI_PATH as a child process against demo sites it generates
 * itself, and checks exit codes, tab-separated report lines and archive files. The first test
 * imports the demo field data twice into one site and then plots the last import. The second keeps
 * a write transaction open in this process and checks that the import fails without adding rows.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include "database/engine.h"

namespace {

struct CliRun {
    int code = -1;
    QString out;
};

// Waits up to two minutes; only the exit code and standard output are returned, standard error is
// dropped.
CliRun cli(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral(QX_CLI_PATH), args);
    p.waitForFinished(120000);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput())};
}

TEST(CliImportField, DemoFieldDataAppendsOnceAndPlotsAsLastImport) {
    QTemporaryDir dir;
    ASSERT_EQ(cli({"demo", dir.path(), "--shots", "2000"}).code, 0);
    const QString site = dir.filePath("demo.mdb");
    const QString cfg = dir.filePath("field/sighterce.cfg");
    const QString data = dir.filePath("field/field.mdb");
    const QString arc = dir.filePath("arc");
    QDir().mkpath(arc);

    // Each run gives extra flags, report lines that must appear and the archive file count
    // afterwards; the count going from 1 to 2 shows each import adds one archive file.
    const struct {
        QStringList extra;
        QStringList lines;  // lines expected in the output
        int archives;       // archive files after the run
    } runs[] = {
        {{},
         {"XYZ\t+35\t2035 rows", "Context\t+29", "Field Errors\t+4\t4 rows",
          "Last Import\t+29\t29 rows", "Not imported\t0"},
         1},
        // The same day again: every shot is now a duplicate; the earlier import stays listed.
        {{"--keep-last-import"},
         {"XYZ\t+0\t2035 rows", "Field Errors\t+39\t43 rows", "Last Import\t+0\t29 rows"},
         2},
    };
    for (const auto& r : runs) {
        const CliRun out =
            cli(QStringList{"import-field", site, "--cfg", cfg, "--data", data, "--archive", arc} +
                r.extra);
        EXPECT_EQ(out.code, 0) << out.out.toStdString();
        for (const QString& l : r.lines)
            EXPECT_TRUE(out.out.contains(l)) << l.toStdString() << out.out.toStdString();
        EXPECT_TRUE(out.out.contains("Archive\t" + arc + "/demo_")) << out.out.toStdString();
        EXPECT_EQ(QDir(arc).entryList(QDir::Files).size(), r.archives);
    }
    // The plot shows 35 records and 29 objects, matching the first run's XYZ and Last Import
    // additions, since the second run kept that import listed.
    const CliRun plot = cli({"plot", site, "last-import"});
    EXPECT_TRUE(plot.out.contains("records\t35")) << plot.out.toStdString();
    EXPECT_TRUE(plot.out.contains("objects\t29")) << plot.out.toStdString();

    // Leaving out --data exits with 2; a cfg path that does not exist exits with 1.
    EXPECT_EQ(cli({"import-field", site, "--cfg", cfg}).code, 2);
    EXPECT_EQ(cli({"import-field", site, "--cfg", dir.filePath("none.cfg"), "--data", data}).code,
              1);
}

// A site another program is writing to: the job waits the busy timeout, then stops with
// exit 1 and says so; nothing is appended.
TEST(CliImportField, SiteInUseByAnotherProgramAppendsNothing) {
    QTemporaryDir dir;
    ASSERT_EQ(cli({"demo", dir.path(), "--shots", "500"}).code, 0);
    const QString site = dir.filePath("demo.mdb");
    qx::db::Database holder;
    ASSERT_TRUE(holder.open(site));
    const qint64 shots = holder.scalar("SELECT Count(*) FROM XYZ").toLongLong();
    // holder's transaction stays open until the rollback below, so the whole child run happens
    // while the site is locked.
    ASSERT_TRUE(holder.begin());
    ASSERT_TRUE(holder.execute("UPDATE XYZ SET X = X WHERE 1 = 0"));
    ASSERT_TRUE(holder.execute("CREATE TABLE Busy (n LONG)"));  // holds the write lock

    QProcess p;
    p.start(QStringLiteral(QX_CLI_PATH),
            {"import-field", site, "--cfg", dir.filePath("field/sighterce.cfg"), "--data",
             dir.filePath("field/field.mdb"), "--archive", dir.path()});
    ASSERT_TRUE(p.waitForFinished(120000));
    EXPECT_EQ(p.exitCode(), 1);
    const QString err = QString::fromUtf8(p.readAllStandardError());
    // Only the first line of standard error must hold the message.
    EXPECT_TRUE(err.section(u'\n', 0, 0).contains("in use by another program"))
        << err.toStdString();
    ASSERT_TRUE(holder.rollback());
    // After rollback the shot count equals the one read before the child ran, so the import
    // appended nothing.
    EXPECT_EQ(holder.scalar("SELECT Count(*) FROM XYZ").toLongLong(), shots);
}

}  // namespace
