// The global-change batch job on a small site: dry run, the change, and its refusals.

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "database/auxtables.h"
#include "database/coretables.h"
#include "support/clirun.h"
#include "support/testfiles.h"

using namespace qx;

namespace {

using qxtest::CliRun;

// Builds a four-row Context table and a plotfile that names one object, then drives the
// global-change command through cli, which runs the built tool at QX_CLI_PATH and captures its
// exit code and output. The runs build on each other: the dry run must leave the data alone for
// the later counts to hold, and each change alters what the next run matches. A final read of
// Level after the refused runs shows that none of them wrote anything.
CliRun cli(const QStringList& args) {
    return qxtest::runCli(QStringLiteral(QX_CLI_PATH), args);
}

}  // namespace

TEST(CliGlobalChange, DryRunChangeAndRefusals) {
    QTemporaryDir dir;
    const QString path = dir.filePath("s.mdb");
    {
        db::Database db;
        ASSERT_TRUE(db.create(path));
        ASSERT_TRUE(db::CreateSiteTables(db, {}));
        ASSERT_TRUE(db.catalogue().addField("Context", qxtest::fd("Level", db::TypeText, 6)));
        // Levels x and X differ only in case, and the dry run lists both, so matching ignores
        // case.
        for (const char* row : {"1,x", "2,X", "3,y", "4,z"}) {
            const QStringList r = QString(row).split(',');
            ASSERT_TRUE(db.execute("INSERT INTO Context (Unit, ID, Level) VALUES ('A', ?, ?)",
                                   {db::JustifyID(r[0], 15), r[1]}));
        }
        ASSERT_TRUE(db::CreatePlotfileTable(db, "pf", {}));
        ASSERT_TRUE(
            db.execute("INSERT INTO pf (Unit, ID) VALUES ('A', ?)", {db::JustifyID("2", 15)}));
    }
    CliRun r =
        cli({"global-change", path, "Context", "Level", "--from", "x,y", "--to", "Q", "--dry-run"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, "A\t1\tx\nA\t2\tX\nA\t3\ty\nrows\t3\n");
    // Only object 2 is in pf, so of the rows matching x only its X becomes Q, giving changed 1;
    // had the dry run written, row 2 would already hold Q and nothing would match here.
    r = cli(
        {"global-change", path, "Context", "Level", "--from", "x", "--to", "Q", "--plotted", "pf"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, "changed\t1\n");
    // The options work in either order, and an empty --to blanks row 1 (x), row 2 (now Q) and row
    // 3 (y), giving changed 3.
    r = cli({"global-change", path, "Context", "Level", "--to", "", "--from", "x,y,Q"});
    EXPECT_EQ(r.out, "changed\t3\n");
    struct Refusal {
        QStringList args;
        int code;
        QString err;
    } refusals[] = {
        {{"Context", "ID", "--from", "1", "--to", "2"},
         1,
         "Unit and ID cannot be changed by a global change.\n"},
        {{"Context", "Level", "--from", "z", "--to", "TOOLONG"},
         1,
         "The new value exceeds the field size 6.\n"},
        {{"Context", "Level", "--from", "z"}, 2, {}},
    };
    // The last refusal, with no --to, exits 2 and its message is not checked.
    for (const Refusal& f : refusals) {
        r = cli(QStringList{"global-change", path} + f.args);
        EXPECT_EQ(r.exitCode, f.code) << f.args.join(' ').toStdString();
        if (!f.err.isEmpty()) {
            EXPECT_EQ(r.err, f.err);
        }
    }
    db::Database db;
    ASSERT_TRUE(db.open(path));
    QStringList levels;
    db.forEachRow("SELECT Level FROM Context ORDER BY ID", {}, [&](const db::Statement& s) {
        levels << s.textValue(0);
        return true;
    });
    EXPECT_EQ(levels, QStringList({"", "", "", "z"}));
}
