/*
 * Checks TableManager, which moves or copies data tables, plotfiles, overlays, saved queries,
 * workbooks and their subsets between lists by drop, and deletes or renames them. Site builds one
 * small database once, copies it for each case, and opens a TableManager on the copy. Prompts are
 * answered by a ScriptedPrompter. The pure dropRule and rebuildOverlayEntries functions come
 * first. Drop cases then check what each conversion creates, removes, keeps and lists. Later cases
 * cover refusals, reserved names and failures that must leave source and target unchanged.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <memory>

#include "database/auxtables.h"
#include "database/coretables.h"
#include "selection/tablemanager.h"
#include "selection/workbook.h"
#include "shell/prompter.h"
#include "support/testfiles.h"

using namespace qx;
using namespace qx::sel;
using qxtest::fd;

namespace {

// Pads IDs to the stored width of 15, so key comparisons in WHERE clauses match.
QString jid(const char* id) {
    return db::JustifyID(id, 15);
}

// Shots A-1 (suffixes 0, 1), A-2, B-3. Data tables: "finds" (keys and coordinates: A-1/0,
// A-2/0), "coords" (coordinates only, two rows), "objs" (keys only: A-1, B-3). Plotfile
// "pf" (A-2). Workbook "wb": subset "s1" (number 1, A-1's two shots, with a query) and
// "s2" (number 2, B-3, no query). Saved query "q" (objects of unit B). Overlay "ov" (A-2).
struct Site {
    // Each Site owns its directory, so every case gets its own database file, removed with the
    // Site.
    QTemporaryDir dir;
    db::Database db;
    std::unique_ptr<TableManager> tm;

    void build() {
        ASSERT_TRUE(db.create(dir.filePath("s.mdb")));
        ASSERT_TRUE(db::CreateSiteTables(db, {}));
        auto exec = [&](const QString& sql, const QVariantList& p = {}) {
            ASSERT_TRUE(db.execute(sql, p))
                << sql.toStdString() << ": " << db.lastError().description.toStdString();
        };
        struct Shot {
            const char *unit, *id;
            int suffix;
            double x;
        } shots[] = {{"A", "1", 0, 1}, {"A", "1", 1, 2}, {"A", "2", 0, 3}, {"B", "3", 0, 4}};
        for (const Shot& s : shots) {
            exec("INSERT INTO XYZ (Unit, ID, Suffix, X, Y, Z) VALUES (?, ?, ?, ?, 0, 0)",
                 {s.unit, jid(s.id), s.suffix, s.x});
            if (s.suffix == 0)
                exec("INSERT INTO Context (Unit, ID) VALUES (?, ?)", {s.unit, jid(s.id)});
        }
        auto& c = db.catalogue();
        // Note is only 7 characters wide. The rows go in with A-2 first, so sorted conversions
        // that put A-1 ('first') first show the key order.
        ASSERT_TRUE(c.createTable(
            "finds", {fd("Unit", db::TypeText, 15), fd("ID", db::TypeText, 15),
                      fd("x", db::TypeDouble), fd("y", db::TypeDouble), fd("z", db::TypeDouble),
                      fd("suffix", db::TypeInteger), fd("Note", db::TypeText, 7)}));
        exec("INSERT INTO finds VALUES ('A', ?, 3, 0, 0, 0, 'second')", {jid("2")});
        exec("INSERT INTO finds VALUES ('A', ?, 1, 0, 0, 0, 'first')", {jid("1")});
        // coords has no Unit or ID, only coordinates and suffix.
        ASSERT_TRUE(
            c.createTable("coords", {fd("x", db::TypeDouble), fd("y", db::TypeDouble),
                                     fd("z", db::TypeDouble), fd("suffix", db::TypeInteger)}));
        exec("INSERT INTO coords VALUES (5, 5, 5, 1)");
        exec("INSERT INTO coords VALUES (6, 6, 6, 0)");
        ASSERT_TRUE(
            c.createTable("objs", {fd("Unit", db::TypeText, 15), fd("ID", db::TypeText, 15)}));
        exec("INSERT INTO objs VALUES ('A', ?)", {jid("1")});
        exec("INSERT INTO objs VALUES ('B', ?)", {jid("3")});
        ASSERT_TRUE(db::CreatePlotfileTable(db, "pf", {}));
        exec("INSERT INTO pf (Unit, ID) VALUES ('A', ?)", {jid("2")});
        // st serves only to create workbooks wb and wb2.
        CurrentPlotState st;
        st.origin = PlotOrigin::Opened;
        st.WorkbookName = "wb";
        ASSERT_TRUE(WorkbookStore(db, st).CreateWorkbook());
        // Subset 1 holds A-1's two shots in suffix order and subset 2 holds B-3, so WBdata_wb
        // starts with three rows.
        exec(
            "INSERT INTO WBdata_wb (Unit, ID, x, y, z, suffix, [Subset Number]) "
            "SELECT Unit, ID, X, Y, Z, Suffix, 1 FROM XYZ WHERE Unit = 'A' AND ID = ? ORDER BY "
            "Suffix",
            {jid("1")});
        exec(
            "INSERT INTO WBdata_wb (Unit, ID, x, y, z, suffix, [Subset Number]) "
            "SELECT Unit, ID, X, Y, Z, Suffix, 2 FROM XYZ WHERE Unit = 'B'");
        // s1 carries a query and plot colour 255. s2 has no query, and its notes 'pasted' reappear
        // in a refusal message.
        exec(
            "INSERT INTO WBdef_wb ([Subset Name], [Subset Number], Query, Notes, [Plot Color]) "
            "VALUES ('s1', 1, ?, 'n1', 255)",
            {"Select xyz.Unit, xyz.id\r\nfrom xyz\r\nwhere xyz.unit = 'A'"});
        exec(
            "INSERT INTO WBdef_wb ([Subset Name], [Subset Number], Notes) VALUES ('s2', 2, "
            "'pasted')");
        st.WorkbookName = "wb2";
        ASSERT_TRUE(WorkbookStore(db, st).CreateWorkbook());
        // The lower-case 'b' still matches unit B, since the engine compares text without case.
        ASSERT_TRUE(c.createQuery("q",
                                  "SELECT Context.Unit, Context.ID\r\nFROM Context\r\n"
                                  "WHERE Context.Unit = 'b';"));
        // SELECT INTO makes overlay ov from A-2's one shot.
        exec("SELECT Unit, ID, X, Y, Z, Suffix INTO ov FROM XYZ WHERE ID = ?", {jid("2")});
    }
    // Every case starts from a copy of one site built once.
    void open() {
        // The template is built on the first open() in the process; every later open copies that
        // file. The template database is closed before copying so the file is complete.
        static QTemporaryDir templateDir;
        static const QString made = [] {
            Site t;
            t.build();
            t.db.close();
            const QString path = templateDir.filePath("t.mdb");
            return QFile::copy(t.dir.filePath("s.mdb"), path) ? path : QString();
        }();
        ASSERT_FALSE(made.isEmpty());
        ASSERT_TRUE(QFile::copy(made, dir.filePath("s.mdb")));
        ASSERT_TRUE(db.open(dir.filePath("s.mdb")));
        // The overlay list is given as "OV", and the drop cases expect "ov" whenever it is left
        // untouched.
        tm = std::make_unique<TableManager>(db, db::KeyWidths{}, QStringList{"OV"});
    }
    // The catalogue is refreshed first because drops create and drop objects. Both tables and
    // saved queries count.
    bool exists(const QString& name) {
        db.catalogue().refresh();
        return db.catalogue().tableExists(name) || db.catalogue().query(name).has_value();
    }
    // The table name is bracketed so names like "$$TempTable$$" or ones with spaces work. The
    // optional WHERE narrows the count.
    qint64 rows(const QString& table, const QString& where = {}) {
        return db
            .scalar("SELECT COUNT(*) FROM [" + table + "]" +
                    (where.isEmpty() ? "" : " WHERE " + where))
            .toLongLong();
    }
};

}  // namespace

// Refusals onto DataTables explain the way round: via Plotfile for workbooks and subsets, via
// Output Table for plotfiles and queries. Other refusals carry no message, including each list
// refusing a drop of its own kind.
TEST(TableManagerRules, AcceptTable) {
    using K = TmKind;
    using L = TmList;
    const QString wbMsg =
        "To create a data table from a Workbook, first convert it to a Plotfile and then use "
        "the File/Output Table command";
    const QString pfMsg =
        "To create a data table from a Plotfile or Query, use the File/Output Table command";
    struct Case {
        K kind;
        L target;
        bool accepted;
        QString message;
    } cases[] = {
        {K::Subset, L::Workbooks, true, {}},        {K::Workbook, L::Workbooks, false, {}},
        {K::Query, L::Workbooks, true, {}},         {K::Overlay, L::Workbooks, true, {}},
        {K::DataTable, L::Subsets, false, {}},      {K::Workbook, L::PlotFiles, true, {}},
        {K::Plotfile, L::PlotFiles, false, {}},     {K::Subset, L::Queries, true, {}},
        {K::Plotfile, L::Queries, false, {}},       {K::Overlay, L::DataTables, true, {}},
        {K::Workbook, L::DataTables, false, wbMsg}, {K::Subset, L::DataTables, false, wbMsg},
        {K::Plotfile, L::DataTables, false, pfMsg}, {K::Query, L::DataTables, false, pfMsg},
        {K::DataTable, L::DataTables, false, {}},   {K::Plotfile, L::Overlays, true, {}},
        {K::Overlay, L::Overlays, false, {}},       {K::Query, L::Overlays, true, {}},
    };
    for (const Case& c : cases) {
        const DropRule r = dropRule(c.kind, c.target);
        EXPECT_EQ(r.accepted, c.accepted) << kindName(c.kind).toStdString() << " " << int(c.target);
        EXPECT_EQ(r.message, c.message) << kindName(c.kind).toStdString() << " " << int(c.target);
    }
}

// Captions read o01 to o25. Entries match list names without case, so "O03" turns on index 2 and
// "o04" stays off. "gone" has no caption and is dropped, leaving 25.
TEST(TableManagerRules, OverlayMenuRebuiltFromTheList) {
    QStringList captions;
    for (int i = 1; i <= 25; ++i) captions << QString("o%1").arg(i, 2, 10, QChar('0'));
    const auto out =
        rebuildOverlayEntries({{"O03", true}, {"o04", false}, {"gone", true}}, captions);
    ASSERT_EQ(out.size(), 25);
    EXPECT_TRUE(out[2].on);
    EXPECT_FALSE(out[3].on);
    EXPECT_EQ(out[24].caption, "o25");
}

TEST(TableManagerDrops, EveryConversion) {
    using K = TmKind;
    using L = TmList;
    const QString ord = "recordCounter";
    // A plotfile keeps one row per object: wb's three shot rows make a two-row wbpf. objs holds
    // keys only, so its overlay expands to shots: A-1's two take counters 1 and 2, and B-3 gets 3.
    // For objs into wb2, the scripted No keeps objs. A plotfile dropped on wb becomes subset 3,
    // after 1 and 2.
    struct Case {
        TmSource src;
        L target;
        bool copy;
        QString row;            // Workbooks: target row
        QStringList inputs;     // names typed
        QList<Answer> answers;  // questions answered in order (others: Yes)
        QString created;        // table, query or workbook holding the result
        QString where;          // rows of the result counted (workbooks: by subset)
        qint64 rows;
        QStringList gone, kept;  // objects after the drop
        QStringList overlays;    // the Overlays list after
    } cases[] = {
        // clang-format off
        {{K::DataTable, "finds"}, L::PlotFiles, true, {}, {"finds_pf"}, {}, "finds_pf", {}, 2, {}, {"finds"}, {"ov"}},
        {{K::DataTable, "finds"}, L::PlotFiles, false, {}, {"finds"}, {}, "finds", "plotfile IS NULL", 2, {"$$TempTable$$"}, {}, {"ov"}},
        {{K::Subset, "s1", "wb"}, L::PlotFiles, false, {}, {"s1pf"}, {}, "s1pf", {}, 1, {}, {"WBdef_wb"}, {"ov"}},
        {{K::Workbook, "wb"}, L::PlotFiles, true, {}, {"wbpf"}, {}, "wbpf", {}, 2, {}, {"WBdef_wb", "WBdata_wb"}, {"ov"}},
        {{K::Workbook, "wb"}, L::PlotFiles, false, {}, {"wbpf"}, {}, "wbpf", {}, 2, {"WBdef_wb", "WBdata_wb"}, {}, {"ov"}},
        {{K::Query, "q"}, L::PlotFiles, true, {}, {"qpf"}, {}, "qpf", "Unit = 'B'", 1, {}, {"q"}, {"ov"}},
        {{K::Overlay, "ov"}, L::PlotFiles, false, {}, {"ov"}, {}, "ov", "plotfile IS NULL", 1, {}, {}, {}},
        {{K::Plotfile, "pf"}, L::Overlays, true, {}, {"pf_ov"}, {}, "pf_ov", "recordCounter = 1", 1, {}, {"pf"}, {"ov", "pf_ov"}},
        {{K::Plotfile, "pf"}, L::Overlays, false, {}, {"pf"}, {}, "pf", "recordCounter = 1 AND x = 3", 1, {"$$TempTable$$"}, {}, {"ov", "pf"}},
        // In place: same name, every field, sorted (A-1 first), fresh counters.
        {{K::DataTable, "finds"}, L::Overlays, false, {}, {}, {}, "finds", "recordCounter = 1 AND Note = 'first'", 1, {}, {}, {"finds", "ov"}},
        {{K::DataTable, "objs"}, L::Overlays, false, {}, {"objs"}, {}, "objs", "recordCounter = 3 AND Unit = 'B'", 1, {}, {}, {"objs", "ov"}},
        {{K::DataTable, "coords"}, L::Overlays, true, {}, {"coords_ov"}, {}, "coords_ov", "recordCounter = 1 AND suffix = 0", 1, {}, {"coords"}, {"coords_ov", "ov"}},
        {{K::Subset, "s2", "wb"}, L::Overlays, true, {}, {"s2ov"}, {}, "s2ov", "Unit = 'B'", 1, {}, {}, {"ov", "s2ov"}},
        {{K::Query, "q"}, L::Overlays, false, {}, {"q"}, {}, "q", "Unit = 'B' AND x = 4", 1, {}, {}, {"ov", "q"}},
        {{K::Workbook, "wb"}, L::Overlays, false, {}, {"wbov"}, {}, "wbov", {}, 3, {"WBdef_wb"}, {}, {"ov", "wbov"}},
        {{K::Plotfile, "pf"}, L::Workbooks, true, "wb", {}, {}, "WBdata_wb", "[Subset Number] = 3", 1, {}, {"pf"}, {"ov"}},
        {{K::Subset, "s1", "wb"}, L::Workbooks, false, "wb2", {}, {}, "WBdata_wb2", "[Subset Number] = 1", 2, {}, {}, {"ov"}},
        {{K::Query, "q"}, L::Workbooks, true, "wb", {}, {}, "WBdata_wb", "[Subset Number] = 3 AND Unit = 'B'", 1, {}, {"q"}, {"ov"}},
        {{K::Overlay, "ov"}, L::Workbooks, false, "wb", {}, {}, "WBdata_wb", "[Subset Number] = 3", 1, {"ov"}, {}, {}},
        {{K::DataTable, "objs"}, L::Workbooks, false, "wb2", {}, {Answer::Yes, Answer::No}, "WBdata_wb2", {}, 3, {}, {"objs"}, {"ov"}},
        {{K::DataTable, "finds"}, L::Workbooks, true, "New Workbook", {"fresh"}, {}, "WBdata_fresh", "[Subset Number] = 1", 2, {}, {"finds"}, {"ov"}},
        {{K::Subset, "s1", "wb"}, L::Queries, false, {}, {"s1q"}, {}, {}, {}, 0, {}, {"s1q"}, {"ov"}},
        {{K::Overlay, "ov"}, L::DataTables, false, {}, {}, {}, "ov", {}, 1, {}, {"ov"}, {}},
        // clang-format on
    };
    // Cases are unnamed, so the trace shows their index.
    int i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(i++);
        Site s;
        s.open();
        ScriptedPrompter p;
        PrompterGuard g(&p);
        for (const QString& in : c.inputs) p.pushInput(in);
        for (Answer a : c.answers) p.pushAnswer(a);
        QString created;
        // The created name is not compared. Each case checks the result through the catalogue
        // instead.
        ASSERT_TRUE(s.tm->drop(c.src, c.target, c.copy, c.row, &created))
            << p.texts().join("|").toStdString();
        // An empty created name skips the count. That happens only for the subset saved as a
        // query, whose result is checked through kept.
        if (!c.created.isEmpty()) {
            ASSERT_TRUE(s.exists(c.created)) << c.created.toStdString();
            EXPECT_EQ(s.rows(c.created, c.where), c.rows) << c.where.toStdString();
        }
        for (const QString& g2 : c.gone) EXPECT_FALSE(s.exists(g2)) << g2.toStdString();
        for (const QString& k : c.kept) EXPECT_TRUE(s.exists(k)) << k.toStdString();
        // A move removes the source; a copy keeps it.
        if (c.src.kind != K::Subset && c.src.kind != K::Workbook && c.target != L::DataTables &&
            c.answers.isEmpty() && c.created.compare(c.src.name, Qt::CaseInsensitive) != 0) {
            // The check is skipped for subsets, workbooks, drops onto DataTables, cases with
            // scripted answers, and results that took the source's name. In those cases the
            // source's existence says nothing about move or copy.
            EXPECT_EQ(s.exists(c.src.name), c.copy) << c.src.name.toStdString();
        }
        if (c.src.kind == K::Subset) {
            // A subset is no object of its own, so its workbook's subset list shows whether a move
            // removed it.
            EXPECT_EQ(s.tm->subsets(c.src.workbook).contains(c.src.name), c.copy);
        }
        EXPECT_EQ(s.tm->overlays(), c.overlays);
        // overlaysChanged must be true exactly when the list differs from the starting {"ov"}.
        EXPECT_EQ(s.tm->overlaysChanged(), c.overlays != QStringList{"ov"});
    }
}

// A stray data row of subset 2 with no definition makes the new subset take number 3. It gets
// default colour 65535, a note naming the source, and counters starting at 2 after the stray row's
// 1. Its two shots are in Unit, ID, Suffix order.
TEST(TableManagerDrops, NewSubsetDefinition) {
    Site s;
    s.open();
    ScriptedPrompter p;
    PrompterGuard g(&p);
    // Subset 2 of wb2 exists only as rows of its data table: the new number passes both.
    ASSERT_TRUE(
        s.db.execute("INSERT INTO WBdata_wb2 (Unit, ID, [Subset Number]) VALUES ('Z', 'z', 2)"));
    ASSERT_TRUE(s.tm->drop({TmKind::DataTable, "finds"}, TmList::Workbooks, true, "wb2"));
    const db::Rows r = s.db.fetchAll(
        "SELECT [Subset Name], [Subset Number], [Plot Color], Notes, [Starting Record], "
        "[N Records], Plotted, Query FROM WBdef_wb2");
    ASSERT_EQ(r.rowCount(), 1);
    EXPECT_EQ(r.columns[0][0].toString(), "finds");
    EXPECT_EQ(r.columns[1][0].toInt(), 3);
    EXPECT_EQ(r.columns[2][0].toLongLong(), 65535);
    EXPECT_EQ(r.columns[3][0].toString(), "Created from Data Table finds");
    EXPECT_EQ(r.columns[4][0].toLongLong(), 2);  // after the stray row's counter 1
    EXPECT_EQ(r.columns[5][0].toLongLong(), 2);
    EXPECT_EQ(r.columns[6][0].toInt(), -1);
    // The stored query re-creates the subset's rows.
    EXPECT_EQ(s.db.fetchAll(r.columns[7][0].toString()).rowCount(), 2);
    // Shots in Unit, ID, Suffix order: A-1 gets the first counter.
    EXPECT_EQ(s.db.scalar("SELECT ID FROM WBdata_wb2 WHERE recordCounter = 2").toString().trimmed(),
              "1");
}

// Each refused drop returns false with exactly one message. A plotfile needs a target workbook
// row. A subset cannot be moved into its own workbook under the same name. An unknown subset
// yields the internal error text. s2 has no query, so its notes are quoted instead.
TEST(TableManagerDrops, RefusalsAndMessages) {
    Site s;
    s.open();
    ScriptedPrompter p;
    PrompterGuard g(&p);
    struct Case {
        TmSource src;
        TmList target;
        QString row;
        QString message;
    } cases[] = {
        {{TmKind::Plotfile, "pf"}, TmList::Workbooks, {}, "Drag onto receiving workbook"},
        {{TmKind::Subset, "s1", "wb"},
         TmList::Workbooks,
         "wb",
         "Duplicate Subset Name -- Rename Subset s1 before moving into this Workbook"},
        {{TmKind::Subset, "nope", "wb"},
         TmList::PlotFiles,
         {},
         "internal error in lstsubsets.mousedown"},
        {{TmKind::Subset, "s2", "wb"},
         TmList::Queries,
         {},
         "This subset is not based on a query and cannot be saved as one.  The notes contains "
         "the following:\r\npasted\r\n"},
        {{TmKind::Plotfile, "pf"},
         TmList::DataTables,
         {},
         "To create a data table from a Plotfile or Query, use the File/Output Table command"},
    };
    ASSERT_TRUE(s.db.catalogue().createQuery("upd", "UPDATE Context SET Unit = 'x'"));
    for (const Case& c : cases) {
        // Clearing per case lets each comparison see that case's single message.
        p.clear();
        EXPECT_FALSE(s.tm->drop(c.src, c.target, false, c.row));
        EXPECT_EQ(p.texts(), QStringList{c.message});
    }
    p.clear();
    // A stored UPDATE cannot become an overlay, even as a copy.
    EXPECT_FALSE(s.tm->drop({TmKind::Query, "upd"}, TmList::Overlays, true));
    EXPECT_EQ(p.texts(), QStringList{"Unable to produce plot from this type of query."});
}

TEST(TableManagerDrops, OwnTablesAndSourcesAreNeverOverwritten) {
    Site s;
    s.open();
    ScriptedPrompter p;
    PrompterGuard g(&p);
    // XYZ's row count before the drop proves later that a move of XYZ only copies it.
    const qint64 shots = s.rows("XYZ");
    // A move of XYZ is a copy; its own name, Context's and a workbook table are refused.
    for (const char* name : {"xyz", "Context", "wbdata_wb", "xyzpf"}) p.pushInput(QString(name));
    // xyz, Context and wbdata_wb are each refused as reserved before xyzpf is taken. XYZ's four
    // shots give three rows, one per object.
    ASSERT_TRUE(s.tm->drop({TmKind::DataTable, "xyz"}, TmList::PlotFiles, false));
    EXPECT_EQ(s.rows("XYZ"), shots);
    EXPECT_EQ(s.rows("xyzpf"), 3);
    EXPECT_EQ(p.texts().join("|").count("is a reserved name and cannot be used."), 3)
        << p.texts().join("|").toStdString();
    // A copy may not take the source's own name.
    p.clear();
    p.pushInput("finds");
    p.pushInput(QString());  // then cancels
    // The source's own name is refused for a copy, and the empty input that follows cancels. finds
    // keeps its rows and its Note field.
    EXPECT_FALSE(s.tm->drop({TmKind::DataTable, "finds"}, TmList::Overlays, true));
    EXPECT_EQ(s.rows("finds"), 2);
    EXPECT_TRUE(s.db.catalogue().field("finds", "Note").has_value());
    // Cancel on "Overwrite?" stops with nothing changed.
    p.clear();
    p.pushInput("objs");
    p.pushAnswer(Answer::Yes);     // permanently delete finds
    p.pushAnswer(Answer::Cancel);  // overwrite objs?
    // Cancel on the overwrite question makes the drop fail after the delete question was answered.
    // Neither table changes, and objs gains no plotfile field.
    EXPECT_FALSE(s.tm->drop({TmKind::DataTable, "finds"}, TmList::PlotFiles, false));
    EXPECT_EQ(s.rows("finds"), 2);
    EXPECT_EQ(s.rows("objs"), 2);
    EXPECT_FALSE(s.db.catalogue().field("objs", "plotfile").has_value());
    // A new workbook never takes an existing one's name (here the source's own).
    p.clear();
    p.pushInput("wb");
    p.pushInput("fresh2");
    // "wb" is taken, so Duplicate File Name is shown and the next input, fresh2, is used. As a
    // copy, s1 stays in wb.
    ASSERT_TRUE(s.tm->drop({TmKind::Subset, "s1", "wb"}, TmList::Workbooks, true, "New Workbook"));
    EXPECT_TRUE(p.texts().contains("Duplicate File Name"));
    EXPECT_EQ(s.tm->subsets("wb"), QStringList({"s1", "s2"}));
    EXPECT_EQ(s.tm->subsets("fresh2"), QStringList{"s1"});
}

TEST(TableManagerDrops, FailureLeavesSourceAndTargetUntouched) {
    Site s;
    s.open();
    ScriptedPrompter p;
    PrompterGuard g(&p);
    // Injected: the move fails just before it commits.
    s.tm->beforeCommit = [] { return false; };
    p.pushInput("finds");
    EXPECT_FALSE(s.tm->drop({TmKind::DataTable, "finds"}, TmList::PlotFiles, false));
    EXPECT_EQ(p.texts().last(), "The conversion was stopped.");
    EXPECT_EQ(s.rows("finds"), 2);
    EXPECT_FALSE(s.db.catalogue().field("finds", "plotfile").has_value());
    EXPECT_FALSE(s.exists("$$TempTable$$"));
    // The same hook stops a subset move, so neither workbook's data rows change.
    EXPECT_FALSE(s.tm->drop({TmKind::Subset, "s1", "wb"}, TmList::Workbooks, false, "wb2"));
    EXPECT_EQ(s.tm->subsets("wb"), QStringList({"s1", "s2"}));
    EXPECT_EQ(s.rows("WBdata_wb"), 3);
    EXPECT_EQ(s.rows("WBdata_wb2"), 0);
    // An in-place overlay conversion stopped this way leaves no recordCounter field on finds.
    EXPECT_FALSE(s.tm->drop({TmKind::DataTable, "finds"}, TmList::Overlays, false));
    EXPECT_EQ(s.tm->dataTables().contains("finds"), true);
    EXPECT_FALSE(s.db.catalogue().field("finds", "recordCounter").has_value());

    // An engine refusal: a Unit wider than the plotfile's field.
    s.tm->beforeCommit = nullptr;
    // Unit is 30 wide, and the 20-character value is one the plotfile's Unit field cannot take.
    // The engine's refusal must roll back like the injected one.
    ASSERT_TRUE(s.db.catalogue().createTable(
        "wide", {fd("Unit", db::TypeText, 30), fd("ID", db::TypeText, 15)}));
    ASSERT_TRUE(s.db.execute("INSERT INTO wide VALUES ('A', 'y')"));
    ASSERT_TRUE(s.db.execute("INSERT INTO wide VALUES ('ABCDEFGHIJKLMNOPQRST', 'x')"));
    // reload makes the manager see the table created after it was built.
    s.tm->reload();
    p.clear();
    p.pushInput("wide");
    EXPECT_FALSE(s.tm->drop({TmKind::DataTable, "wide"}, TmList::PlotFiles, false));
    EXPECT_EQ(s.rows("wide"), 2);
    EXPECT_FALSE(s.db.catalogue().field("wide", "plotfile").has_value());
    EXPECT_FALSE(s.exists("$$TempTable$$"));
}

TEST(TableManagerEdits, DeleteAndRename) {
    Site s;
    s.open();
    ScriptedPrompter p;
    PrompterGuard g(&p);
    // XYZ and Context cannot be deleted or renamed, and the names match without case ("context").
    EXPECT_FALSE(s.tm->remove({TmKind::DataTable, "xyz"}));
    EXPECT_FALSE(s.tm->rename({TmKind::DataTable, "xyz"}));
    EXPECT_FALSE(s.tm->remove({TmKind::DataTable, "context"}));
    EXPECT_EQ(p.texts(), QStringList({"Cannot delete XYZ table", "Cannot rename XYZ table",
                                      "Cannot delete CONTEXT table"}));
    // Removing s1 also deletes its two data rows, leaving B-3's one.
    ASSERT_TRUE(s.tm->remove({TmKind::Subset, "s1", "wb"}));
    EXPECT_EQ(s.tm->subsets("wb"), QStringList({"s2"}));
    EXPECT_EQ(s.rows("WBdata_wb"), 1);
    ASSERT_TRUE(s.tm->remove({TmKind::Overlay, "ov"}));
    EXPECT_FALSE(s.exists("ov"));
    EXPECT_TRUE(s.tm->overlays().isEmpty());
    p.pushInput("q2");
    ASSERT_TRUE(s.tm->rename({TmKind::Query, "q"}));
    EXPECT_FALSE(s.exists("q"));
    EXPECT_EQ(s.tm->queries(), QStringList{"q2"});
    ASSERT_TRUE(s.tm->remove({TmKind::Query, "q2"}));
    EXPECT_FALSE(s.exists("q2"));

    p.clear();
    // An empty name leaves the subset unchanged and returns false.
    p.pushInput(QString());  // an empty subset name changes nothing
    EXPECT_FALSE(s.tm->rename({TmKind::Subset, "s2", "wb"}));
    p.pushInput("Bones");
    ASSERT_TRUE(s.tm->rename({TmKind::Subset, "s2", "wb"}));
    EXPECT_EQ(s.tm->subsets("wb"), QStringList({"Bones"}));
    // wb2 is taken, so Duplicate File Name is shown before "books" is used. Both workbook tables
    // are renamed, and the new name is returned through to.
    p.pushInput("wb2");  // taken
    p.pushInput("books");
    QString to;
    ASSERT_TRUE(s.tm->rename({TmKind::Workbook, "wb"}, &to));
    EXPECT_EQ(to, "books");
    EXPECT_TRUE(s.exists("WBdef_books"));
    EXPECT_EQ(s.rows("WBdata_books"), 1);
    EXPECT_TRUE(s.tm->workbooks().contains("books"));
    EXPECT_TRUE(p.texts().contains("Duplicate File Name"));
    p.pushInput("finds2");
    ASSERT_TRUE(s.tm->rename({TmKind::DataTable, "finds"}));
    EXPECT_EQ(s.rows("finds2"), 2);
    EXPECT_TRUE(s.tm->dataTables().contains("finds2"));
}
