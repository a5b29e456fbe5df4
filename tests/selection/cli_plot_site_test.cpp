// The plot and render jobs leave the site file as it was unless asked to keep the plot.

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "database/engine.h"

namespace {

struct CliRun {
    int code = -1;
    QString out, err;
};

// Runs the command-line tool at the path set by the build and waits up to 120000 ms (two minutes).
// Returns the exit code, standard output and standard error.
CliRun cli(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral(QX_CLI_PATH), args);
    p.waitForFinished(120000);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

// Returns the SHA-256 of the whole file, or an empty array if the file cannot be opened.
QByteArray digest(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

TEST(CliPlotSite, PlotsLeaveTheSiteUnchangedUnlessKept) {
    QTemporaryDir dir;
    // Builds a demo site with 3000 shots in the temporary folder.
    ASSERT_EQ(cli({"demo", dir.path(), "--shots", "3000"}).code, 0);
    const QString site = dir.filePath("demo.mdb");
    // Digest taken before the runs; every plain plot or render must leave the file byte for byte
    // the same.
    const QByteArray before = digest(site);
    const struct {
        QStringList args;
    } runs[] = {{{"plot", site, "all"}},
                {{"plot", site, "where:Context.CODE = 'LITHIC'"}},
                {{"render", site, "all", "--size", "200x150", "--out", dir.filePath("p.png")}}};
    for (const auto& r : runs) {
        const CliRun run = cli(r.args);
        EXPECT_EQ(run.code, 0) << r.args.join(' ').toStdString() << run.err.toStdString();
        EXPECT_EQ(digest(site), before) << r.args.join(' ').toStdString();
    }

    // Kept: the workbook is in the site with its rows, whichever place --keep takes.
    CliRun kept = cli({"plot", site, "--keep", "Lithics A", "where:Context.CODE = 'LITHIC'"});
    ASSERT_EQ(kept.code, 0) << kept.err.toStdString();
    // The kept name is reported in lower case, after a tab.
    EXPECT_TRUE(kept.out.contains("kept\tlithics a")) << kept.out.toStdString();
    kept = cli({"render", site, "all", "--size", "200x150", "--out", dir.filePath("q.png"),
                "--keep", "everything"});
    ASSERT_EQ(kept.code, 0) << kept.err.toStdString();
    {
        qx::db::Database db;
        ASSERT_TRUE(db.open(site, true));
        auto& cat = db.catalogue();
        // A kept workbook is stored as a definition table and a data table, named WBdef_ and
        // WBdata_ followed by the lower-cased name.
        EXPECT_TRUE(cat.tableExists("WBdef_lithics a"));
        EXPECT_TRUE(cat.index("WBdata_lithics a", "SqidSuffixIndex"));
        // The data table holds one row per LITHIC shot, counted with the same join that the where
        // clause implies.
        EXPECT_EQ(db.scalar("SELECT Count(*) FROM [WBdata_lithics a]").toLongLong(),
                  db.scalar("SELECT Count(*) FROM XYZ INNER JOIN Context ON XYZ.Unit = "
                            "Context.Unit AND XYZ.ID = Context.ID WHERE Context.CODE = 'LITHIC'")
                      .toLongLong());
        // The definition's record count equals the number of rows in its data table.
        EXPECT_EQ(db.scalar("SELECT [N Records] FROM [WBdef_everything]").toLongLong(),
                  db.scalar("SELECT Count(*) FROM [WBdata_everything]").toLongLong());
        // Runs without --keep leave no workbook tables under the default name.
        for (const QString& t : cat.tables())
            EXPECT_FALSE(t.startsWith("WBdata_workbook", Qt::CaseInsensitive)) << t.toStdString();
    }
    // A name in use is refused and nothing is added.
    const QByteArray keptState = digest(site);
    // "LITHICS A" differs from the kept name only in case, yet still counts as a duplicate: exit
    // code 1 and an unchanged site.
    const CliRun dup = cli({"plot", site, "all", "--keep", "LITHICS A"});
    EXPECT_EQ(dup.code, 1);
    EXPECT_TRUE(dup.err.contains("Duplicate File Name")) << dup.err.toStdString();
    EXPECT_EQ(digest(site), keptState);
    // --keep with no name following it gives exit code 2.
    EXPECT_EQ(cli({"plot", site, "all", "--keep"}).code, 2);
}

TEST(CliPlotSite, SavedQueriesPlotfilesAndTablesPlotByName) {
    QTemporaryDir dir;
    ASSERT_EQ(cli({"demo", dir.path(), "--shots", "3000"}).code, 0);
    const QString site = dir.filePath("demo.mdb");
    // Reads the count from the plot output's "records" line, or -1 when there is no such line.
    auto records = [](const CliRun& r) {
        for (const QString& line : r.out.split(u'\n'))
            if (line.startsWith("records\t")) return line.mid(8).toLongLong();
        return -1LL;
    };
    const QString bones =
        "SELECT Count(*) FROM XYZ INNER JOIN Context ON XYZ.Unit = Context.Unit "
        "AND XYZ.ID = Context.ID WHERE Context.CODE = 'BONE'";
    // "Bones" was saved by the query builder's logic when the demo was made.
    const CliRun shipped = cli({"sql", site, "Bones"});
    ASSERT_EQ(shipped.code, 0) << shipped.err.toStdString();
    // The sql output starts with a header line, so the number of lines minus one is the row count.
    const qint64 bonesShots = shipped.out.count(u'\n') - 1;
    // The second output line of a count query holds the count.
    EXPECT_EQ(cli({"sql", site, bones}).out.section(u'\n', 1, 1).toLongLong(), bonesShots);
    EXPECT_EQ(records(cli({"plot", site, "query:bones"})), bonesShots);

    // Saved in the three-line layout (SELECT, FROM, WHERE) that plotting reads.
    const CliRun view = cli({"sql", site,
                             "CREATE VIEW [Upper Ones] AS SELECT Unit, ID\nFROM Context\n"
                             "WHERE LEVEL = '1'"});
    ASSERT_EQ(view.code, 0) << view.err.toStdString();
    const qint64 upper =
        cli({"sql", site,
             "SELECT Count(*) FROM XYZ INNER JOIN [Upper Ones] AS u ON XYZ.Unit = u.Unit AND "
             "XYZ.ID = u.ID"})
            .out.section(u'\n', 1, 1)
            .toLongLong();
    EXPECT_GT(upper, 0);
    EXPECT_EQ(records(cli({"plot", site, "query:Upper Ones"})), upper);
    // Creating a view named after the existing xyz table fails with exit code 1.
    EXPECT_EQ(cli({"sql", site, "CREATE VIEW xyz AS SELECT * FROM Context"}).code, 1);

    // SELECT INTO makes a plain table of object keys, which the next line plots as a plotfile.
    ASSERT_EQ(
        cli({"sql", site, "SELECT DISTINCT Unit, ID INTO few FROM Context WHERE CODE = 'BONE'"})
            .code,
        0);
    EXPECT_EQ(records(cli({"plot", site, "plotfile:few"})), bonesShots);
    const qint64 all = cli({"sql", site, "SELECT * FROM xyz"}).out.count(u'\n') - 1;
    // Plotting a table by name covers all of its rows.
    EXPECT_EQ(records(cli({"plot", site, "table:XYZ"})), all);
    const CliRun missing = cli({"plot", site, "query:nothing"});
    EXPECT_EQ(missing.code, 1);
    EXPECT_TRUE(missing.err.contains("Query 'nothing' not found.")) << missing.err.toStdString();
}

}  // namespace
