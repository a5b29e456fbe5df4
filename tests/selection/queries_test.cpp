// The query builder's statements, the saved-query parser and saved queries as plots.

#include "selection/querybuilder.h"
#include "selection/savedqueries.h"
#include "selection/sitefixture.h"

using namespace qx;
using namespace qx::sel;

namespace {

// Four shots: A1-1 with suffixes 0 and 1, A1-2 and B2-7. Data tables hold rows keyed by Unit and
// ID, and xyzold starts out empty.
class Queries : public test::SiteFixture {
  protected:
    void SetUp() override {
        SiteFixture::SetUp();
        shot("A1", "1", 0, 1, 1);
        shot("A1", "1", 1, 1.5, 1);
        shot("A1", "2", 0, 2, 2);
        shot("B2", "7", 0, 7, 7);
        // Every DDL statement must succeed before any row is added, and the engine's error text is
        // reported on failure.
        for (const char* ddl :
             {"CREATE TABLE lithics (Unit TEXT(15), ID TEXT(15), Code TEXT(10), Length DOUBLE)",
              "CREATE TABLE fauna (Unit TEXT(15), ID TEXT(15), Taxon TEXT(20))",
              "CREATE TABLE notes (Unit TEXT(15), ID TEXT(15), Note TEXT(20))",
              "CREATE TABLE xyzold (Unit TEXT(15), ID TEXT(15), x DOUBLE, y DOUBLE, z DOUBLE, "
              "suffix INTEGER)"})
            ASSERT_TRUE(db.execute(ddl)) << db.lastError().description.toStdString();
        // Codes differ in case only: Jet's comparisons ignore it.
        add("lithics", "A1", "1", "'Flake', 12");
        add("lithics", "A1", "2", "'blade', 30");
        add("lithics", "B2", "7", "'FLAKE', 5");
        add("fauna", "A1", "1", "'Bos'");
        add("fauna", "B2", "7", "'Equus'");
        add("notes", "A1", "1", "'burnt'");
        // The doubled quote stores the value O'Neil. The builder has to escape it the same way
        // later.
        add("notes", "B2", "7", "'O''Neil'");
        // The catalogue is refreshed only after every table exists, so builders made later in the
        // tests list them.
        db.catalogue().refresh();
    }
    // Unit and the justified ID go in as bound parameters. rest is spliced in as literal SQL, so
    // any text in it carries its own quotes.
    void add(const QString& t, const QString& unit, const QString& i, const QString& rest) {
        ASSERT_TRUE(db.execute("INSERT INTO " + t + " VALUES (?, ?, " + rest + ")", {unit, id(i)}))
            << db.lastError().description.toStdString();
    }
    // The objects (Unit-ID) a saved query text plots, in order, each once per shot.
    QStringList plotted(const QString& sql) {
        // Wraps the converted plot SQL as a subquery sorted by Unit, id and suffix, so the query's
        // own order does not matter. A row A1, padded 1, suffix 1 reads "A1-1/1" because the
        // fixture's row helper trims cells.
        QString plotSql, message;
        EXPECT_TRUE(plotSqlForQuery(db, sql, &plotSql, &message)) << message.toStdString();
        QStringList out;
        for (const QString& r : rows("SELECT q.Unit, q.id, q.suffix FROM (" + plotSql +
                                     ") AS q ORDER BY q.Unit, q.id, q.suffix")) {
            const QStringList c = r.split(u'|');
            out << c[0] + u'-' + c[1] + u'/' + c[2];
        }
        return out;
    }
};

// These are the exact texts buildSql must produce. The SELECT line ends in CRLF, and each join
// matches on both Unit and id. kJoin2 puts a second join after the parenthesised first one.
const QString kSelect = "SELECT xyz.Unit, xyz.id, xyz.x, xyz.y, xyz.z, xyz.suffix \r\n";
const QString kJoin1 =
    "([XYZ] INNER JOIN [lithics] on [XYZ].Unit=[lithics].Unit and "
    "[XYZ].id=[lithics].id)";
const QString kJoin2 =
    kJoin1 + " INNER JOIN [fauna] on [lithics].Unit=[fauna].Unit and [lithics].id=[fauna].id";

}  // namespace

TEST_F(Queries, BuilderChainsOneToFourTablesAndPlotsTheirRows) {
    struct Case {
        QStringList tables;  // levels 1..3 after XYZ
        QString field, value;
        QString sql;
        QStringList objects;
    };
    // With no table chosen, all four shots plot. 'flake' selects A1-1's two shots and B2-7,
    // because the comparison ignores case and only 'blade' misses.
    const std::vector<Case> cases = {
        {{}, {}, {}, kSelect + "FROM [XYZ]  ", {"A1-1/0", "A1-1/1", "A1-2/0", "B2-7/0"}},
        {{"lithics"},
         "lithics.code",
         "flake",
         kSelect + "FROM " + kJoin1 + "  \r\nWHERE ([lithics].[Code] = 'flake')",
         {"A1-1/0", "A1-1/1", "B2-7/0"}},
        {{"lithics", "fauna"},
         "fauna.taxon",
         "equus",
         kSelect + "FROM " + kJoin2 + "  \r\nWHERE ([fauna].[Taxon] = 'equus')",
         {"B2-7/0"}},
        // The fourth table is joined too, so a criterion on its field selects.
        {{"lithics", "fauna", "notes"},
         "notes.note",
         "O'Neil",
         kSelect + "FROM (" + kJoin2 +
             ") INNER JOIN [notes] on [fauna].Unit=[notes].Unit and [fauna].id=[notes].id  "
             "\r\nWHERE ([notes].[Note] = 'O''Neil')",
         {"B2-7/0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tables.join(",").toStdString());
        QueryBuilder b(db);
        // Level 0 always offers XYZ alone. Each deeper level must offer the next table before it
        // is chosen.
        EXPECT_EQ(b.levelTables(0), QStringList{"XYZ"});
        for (int level = 1; level <= c.tables.size(); ++level) {
            ASSERT_TRUE(b.levelTables(level).contains(c.tables[level - 1]));
            b.chooseTable(level, c.tables[level - 1]);
        }
        // Cases without a field add no criterion, so the built SQL has no WHERE.
        if (!c.field.isEmpty()) {
            ASSERT_TRUE(b.fields().contains(c.field)) << b.fields().join(",").toStdString();
            ASSERT_TRUE(b.chooseField(c.field));
            ASSERT_TRUE(b.enterValue(c.value)) << texts().join("|").toStdString();
        }
        const QString sql = b.buildSql();
        EXPECT_EQ(sql, c.sql);
        // checkQuery runs a second time only to supply the failure message.
        EXPECT_TRUE(checkQuery(db, sql).ok) << checkQuery(db, sql).message.toStdString();
        EXPECT_EQ(plotted(sql), c.objects);
    }
    // No case may have shown a prompt.
    EXPECT_TRUE(texts().isEmpty()) << texts().join("|").toStdString();
}

TEST_F(Queries, BuilderGroupsValuesAndRefusesBadOnes) {
    QueryBuilder b(db);
    b.chooseTable(1, "lithics");
    // A deeper level lists the tables above it not chosen yet.
    EXPECT_FALSE(b.levelTables(2).contains("lithics"));
    EXPECT_TRUE(b.levelTables(2).contains("fauna"));
    // A value entered before any field is chosen is refused with a prompt.
    EXPECT_FALSE(b.enterValue("3")) << "no field yet";
    EXPECT_EQ(texts(), QStringList{"Click on field to search"});
    ASSERT_TRUE(b.chooseField("lithics.length"));
    // Length is a DOUBLE column, so text is refused with the numeric-argument message.
    EXPECT_FALSE(b.enterValue("abc"));
    EXPECT_EQ(texts().last(), "This field requires a numeric argument.");
    ASSERT_TRUE(b.enterValue("3"));
    // With "=", repeated values join the open group with " or ". whereText lacks the closing
    // parenthesis until the statement is built.
    ASSERT_TRUE(b.enterValue("5"));  // "=": one group joined by " or "
    EXPECT_EQ(b.whereText, "WHERE ([lithics].[Length] = 3 or [lithics].[Length] = 5");
    // andOr(false) closes the group and starts an OR group. A second press adds no empty "()".
    b.andOr(false);
    b.andOr(false);  // a second press does not open an empty group
    ASSERT_TRUE(b.chooseField("lithics.code"));
    b.chooseOperator(QueryBuilder::Op::NotEqual);
    ASSERT_TRUE(b.enterValue("blade"));
    ASSERT_TRUE(b.enterValue("flake"));  // "<>": " and "
    b.andOr(true);                       // left dangling: dropped when built
    // Section 2 of the CRLF split is the WHERE line. The dangling AND from andOr(true) is gone,
    // and each group is closed.
    EXPECT_EQ(b.buildSql().section("\r\n", 2),
              "WHERE ([lithics].[Length] = 3 or [lithics].[Length] = 5)  OR ([lithics].[Code] <> "
              "'blade' and [lithics].[Code] <> 'flake')");
    // The Length group picks B2-7 (length 5). The Code group picks nothing, since every code
    // equals blade or flake once case is ignored.
    EXPECT_EQ(plotted(b.buildSql()), QStringList{"B2-7/0"});  // its length is 5
    // clearCriteria keeps the lithics join but drops the WHERE. clearAll also resets the tables to
    // XYZ alone.
    b.clearCriteria();
    EXPECT_EQ(b.buildSql(), kSelect + "FROM " + kJoin1 + "  ");  // no bare "WHERE"
    b.clearAll();
    EXPECT_EQ(b.buildSql(), kSelect + "FROM [XYZ]  ");
}

// ParseQuery lower-cases clauses, drops a trailing semicolon and joins a WHERE continued on later
// lines. It accepts CRLF or LF breaks. firstTable loses SELECT brackets but UPDATE's "[t]" keeps
// them. A one-line SELECT yields no clauses. UPDATE without SET is Unusable with an error, and
// TRANSFORM is Unusable without one.
TEST_F(Queries, ParserReadsEachKindOfText) {
    struct Case {
        QString text;
        ParsedQuery::Kind kind;
        QString firstTable, from, where, set, error;
    };
    const QString from = "[lithics] inner join xyz on lithics.unit = xyz.unit";
    const std::vector<Case> cases = {
        {"SELECT xyz.Unit\r\nFROM [Lithics] INNER JOIN xyz ON Lithics.Unit = xyz.Unit\r\nWHERE "
         "Lithics.Code = 'Flake';",
         ParsedQuery::Select,
         "lithics",
         from,
         "where lithics.code = 'flake'",
         {},
         {}},
        {"SELECT xyz.Unit\nFROM [Lithics] INNER JOIN xyz ON Lithics.Unit = xyz.Unit\nWHERE "
         "Lithics.Code = 'Flake'",
         ParsedQuery::Select,
         "lithics",
         from,
         "where lithics.code = 'flake'",
         {},
         {}},
        {"select * from xyz where x > 1", ParsedQuery::Select, {}, {}, {}, {}, {}},
        {"SELECT *\r\nFROM (lithics inner join xyz on lithics.id = xyz.id)\r\nWHERE x > 1\r\nAND "
         "y < 2",
         ParsedQuery::Select,
         "lithics",
         "(lithics inner join xyz on lithics.id = xyz.id)",
         "where x > 1 and y < 2",
         {},
         {}},
        {"SELECT *\r\nFROM lithics", ParsedQuery::Select, "lithics", "lithics", {}, {}, {}},
        {"UPDATE DISTINCTROW [t] SET a = 1;", ParsedQuery::Update, "[t]", {}, {}, "a = 1", {}},
        {"update t", ParsedQuery::Unusable, {}, {}, {}, {}, "Invalid Query statement"},
        {"DELETE * FROM t\r\nWHERE a = 1", ParsedQuery::Delete, {}, {}, "where a = 1", {}, {}},
        {"TRANSFORM count(*) SELECT a FROM t GROUP BY a PIVOT b",
         ParsedQuery::Unusable,
         {},
         {},
         {},
         {},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        // Every case checks all six outputs, so an empty expected field asserts that nothing was
        // read.
        const ParsedQuery q = ParseQuery(c.text);
        EXPECT_EQ(q.kind, c.kind);
        EXPECT_EQ(q.firstTable, c.firstTable);
        EXPECT_EQ(q.from, c.from);
        EXPECT_EQ(q.where, c.where);
        EXPECT_EQ(q.set, c.set);
        EXPECT_EQ(q.error, c.error);
    }
}

TEST_F(Queries, SavedQueriesPlotWithTheirOwnOrAnAddedJoin) {
    // FROM names a table that only starts like xyz: the join on xyz is still added.
    ASSERT_TRUE(db.execute("INSERT INTO xyzold VALUES (?, ?, 9, 9, 9, 0)", {"B2", id("7")}));
    // xyzold's row B2-7 with x = 9 joins B2-7's single shot, which shows the added join on xyz.
    EXPECT_EQ(plotted("SELECT *\r\nFROM [xyzold]\r\nWHERE xyzold.x > 5"), QStringList{"B2-7/0"});
    // Its own join on xyz is used as it is (an added one would double every shot).
    EXPECT_EQ(plotted("SELECT xyz.Unit\nFROM lithics INNER JOIN xyz ON lithics.Unit = xyz.Unit "
                      "AND lithics.ID = xyz.ID\nWHERE lithics.Length < 20"),
              (QStringList{"A1-1/0", "A1-1/1", "B2-7/0"}));

    QString sql, message;
    // This one-line SELECT is refused, and the message ends with the standard plot warning. An
    // UPDATE and a bare word are refused as well.
    EXPECT_FALSE(plotSqlForQuery(db, "select * from lithics where length > 1", &sql, &message));
    EXPECT_TRUE(message.endsWith(
        ".  This query may contain SQL errors or be invalid for producing a plot."))
        << message.toStdString();
    EXPECT_FALSE(plotSqlForQuery(db, "update lithics set length = 0", &sql, &message));
    EXPECT_FALSE(plotSqlForQuery(db, "banana", &sql, &message));

    // storeQuery saves LF breaks as CRLF. Lookup by name ignores case, so "flakes" finds "Flakes".
    ASSERT_TRUE(storeQuery(db, "Flakes", "SELECT *\nFROM lithics\nWHERE code = 'flake'"));
    EXPECT_EQ(db.catalogue().query("flakes")->sql,
              "SELECT *\r\nFROM lithics\r\nWHERE code = 'flake'");
    ASSERT_TRUE(storeQuery(db, "Totals",
                           "TRANSFORM count(*) AS n SELECT Unit FROM lithics "
                           "GROUP BY Unit PIVOT Code"));
    // The stored TRANSFORM does not appear in queryList, which lists only Flakes.
    EXPECT_EQ(queryList(db), QStringList{"Flakes"});
    // Plotting by the lower-case name loads the three flake shots into one subset named with the
    // stored case.
    const PlotOutcome out = PlotSavedQuery(db, st, "flakes");
    ASSERT_TRUE(out.ok) << texts().join("|").toStdString();
    EXPECT_EQ(out.rows, 3);
    ASSERT_EQ(st.subsets.size(), 1u);
    EXPECT_EQ(st.subsets[0].name, "Flakes");
}

// checkQuery validates without running: a DELETE passes yet lithics keeps its rows. A second
// statement after a semicolon fails. Errors name the line, and CRLF, LF or a bare CR each count as
// a break.
TEST_F(Queries, CheckingNeverRunsAndReportsTheLine) {
    const QStringList before = rows("SELECT Unit, ID FROM lithics ORDER BY Unit, ID");
    EXPECT_TRUE(checkQuery(db, "DELETE * FROM lithics").ok);
    // One statement only: a second one is refused, not run.
    EXPECT_FALSE(checkQuery(db, "SELECT * FROM xyz; DELETE * FROM lithics").ok);
    EXPECT_EQ(rows("SELECT Unit, ID FROM lithics ORDER BY Unit, ID"), before);
    const struct {
        QString sql, message;
    } failing[] = {
        {"SELECT xyz.Unit\r\nFROM xyz\r\nWHERE xyz.bogus = 1",
         "no such column: xyz.bogus (line 3)"},
        {"SELECT xyz.Unit\nFROM nowhere\nWHERE x = 1", "no such table: nowhere (line 2)"},
        {"SELECT xyz.Unit\rFROM xyz\rWHERE x = = 1",
         "Syntax error in query expression near '='. (line 3)"},
    };
    for (const auto& f : failing) {
        const QueryCheck c = checkQuery(db, f.sql);
        EXPECT_FALSE(c.ok);
        EXPECT_EQ(c.message, f.message);
    }
}

TEST_F(Queries, NamesOfTablesAreNeverOverwrittenByQueries) {
    // A blank name, a table's name in any case and a name with a dot all stop. Only the first two
    // messages are compared.
    EXPECT_EQ(CheckQueryName(db, "  "), QueryNameCheck::Stop);
    EXPECT_EQ(CheckQueryName(db, "Lithics"), QueryNameCheck::Stop);
    EXPECT_EQ(CheckQueryName(db, "a.b"), QueryNameCheck::Stop);
    EXPECT_EQ(texts().mid(0, 2),
              (QStringList{"No name given.", "A table with this name already exists"}));
    EXPECT_TRUE(tableExists("lithics"));
    ASSERT_TRUE(storeQuery(db, "flakes", "SELECT * FROM lithics"));
    // Clearing here leaves only the two overwrite questions for the check below.
    prompts.clear();
    prompts.pushAnswer(Answer::No);
    // No keeps the query. Yes deletes it but still returns Stop, and only the next call finds the
    // name Usable.
    EXPECT_EQ(CheckQueryName(db, "FLAKES"), QueryNameCheck::Stop);
    EXPECT_TRUE(db.catalogue().query("flakes").has_value());
    prompts.pushAnswer(Answer::Yes);
    EXPECT_EQ(CheckQueryName(db, "FLAKES"), QueryNameCheck::Stop);
    EXPECT_FALSE(db.catalogue().query("flakes").has_value());
    EXPECT_EQ(texts(), QStringList(2, "Query already exists.  Overwrite?"));
    EXPECT_EQ(CheckQueryName(db, "Flakes"), QueryNameCheck::Usable);
}

// Text that is not CREATE VIEW leaves handled false. A bracketed view name is saved as a query
// without its semicolon, and it reads like a table: lengths 30 and 12 exceed 10, giving blade and
// Flake.
TEST_F(Queries, CreateViewSavesOnlyAReadingSelect) {
    bool handled = false;
    QString error;
    EXPECT_FALSE(createViewStatement(db, "SELECT * FROM xyz", &handled, &error));
    EXPECT_FALSE(handled);
    EXPECT_TRUE(createViewStatement(
        db, "CREATE VIEW [Long Ones] AS SELECT * FROM lithics WHERE Length > 10;", &handled,
        &error))
        << error.toStdString();
    EXPECT_EQ(db.catalogue().query("long ones")->sql, "SELECT * FROM lithics WHERE Length > 10");
    EXPECT_EQ(rows("SELECT Code FROM [Long Ones] ORDER BY Code"), (QStringList{"blade", "Flake"}));
    const struct {
        QString statement, error;
    } refused[] = {
        {"create view lithics as select * from xyz", "'lithics' already exists."},
        {"create view [long ones] as select * from xyz", "'long ones' already exists."},
        {"create view copy as select * into copy from lithics",
         "A view must be a SELECT that returns rows."},
    };
    // Each refusal sets handled, so the caller does not run the statement another way. The SELECT
    // INTO never creates "copy".
    for (const auto& r : refused) {
        EXPECT_FALSE(createViewStatement(db, r.statement, &handled, &error));
        EXPECT_TRUE(handled);
        EXPECT_EQ(error, r.error);
    }
    EXPECT_FALSE(tableExists("copy"));
}

TEST_F(Queries, TableListsFollowNewTables) {
    // Each new builder reads the current catalogue, so a table created after the fixture shows up
    // in level 1.
    EXPECT_FALSE(QueryBuilder(db).levelTables(1).contains("bones"));
    ASSERT_TRUE(db.execute("CREATE TABLE bones (Unit TEXT(15), ID TEXT(15))"));
    EXPECT_TRUE(QueryBuilder(db).levelTables(1).contains("bones"));
}
