// The engine on real SQLite files: Jet statements with expected results, catalogue,
// record sets and the core tables.

#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

#include "database/coretables.h"
#include "database/engine.h"
#include "shell/prompter.h"
#include "support/testfiles.h"

using namespace qx::db;

namespace {

class Site : public ::testing::Test {
  protected:
    // Each test starts from a new file holding the XYZ and Context tables at widths 15 and 15.
    // ASSERT stops the test before any statement runs if creation fails, and the engine's error
    // description is printed.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath("site.mdb");
        ASSERT_TRUE(db.create(path)) << db.lastError().description.toStdString();
        ASSERT_TRUE(CreateXYZTable(db, 15, 15));
        ASSERT_TRUE(CreateContextTable(db, 15, 15));
    }
    // All rows of a Jet SELECT as "a|b;c|d" (Null as \N).
    QString rows(const QString& sql) {
        // A failing statement becomes "ERROR: " plus its description inside the returned text. The
        // comparison then shows the error as a mismatch instead of aborting the test.
        return qxtest::rowsText(
            db, sql, [](const Error& e) { return QStringLiteral("ERROR: ") + e.description; });
    }
    // A failed ASSERT here returns only from this helper, not from the test. Later statements
    // still run, but the failure is recorded along with the SQL and the engine's description.
    void exec(const QString& sql, const QVariantList& p = {}) {
        ASSERT_TRUE(db.execute(sql, p))
            << sql.toStdString() << ": " << db.lastError().description.toStdString();
    }
    // The database is declared after the directory, so it is destroyed first and closes its file
    // before QTemporaryDir removes the directory.
    QTemporaryDir dir;
    QString path;
    Database db;
};

TEST_F(Site, JetStatementsGiveJetResults) {
    // The three rows cover a leading space in id (' 7'), a time of day on '12', and a row 'B3'
    // whose n and s are Null. flag is given as True, False and 0.
    exec("CREATE TABLE T (id TEXT(15), n DOUBLE, d DATETIME, flag YESNO, s TEXT(10))");
    exec("INSERT INTO T VALUES (' 7', 1.5, '2024-01-02', True, 'abc')");
    exec("INSERT INTO T VALUES ('12', 12.0, '2024-01-02 13:05:00', False, 'ABC')");
    exec("INSERT INTO T VALUES ('B3', Null, '2023-12-31', 0, Null)");
    struct Case {
        const char* sql;
        const char* expected;
    } cases[] = {
        {"select [T].[id] from [T] where trim(id) = 'b3'", "B3"},
        {"select count(*) from T where s = \"abc\"", "2"},
        {"select count(*) from T where trim(s) = 'ABC'", "2"},
        {"select distinct s from T where s is not null", "abc"},
        {"select Len(n), Len(Null), Len(12.0) from T where id='12'", "2|\\N|2"},
        {"select Left('abc',1) & Right('abc',1), Mid('abcdef', 2, 3), Space(2) + 'x' from T where "
         "id='12'",
         "ac|bcd|  x"},
        {"select 'a' + Null, 'a' & Null, 1 + '2' from T where id='12'", "\\N|a|3"},
        {"select 7 Mod 3, 7 \\ 2, 7 / 2, 2 ^ 3 from T where id='12'", "1|3|3.5|8"},
        {"select InStr('abcB', 'b'), InStr(3, 'abcB', 'B'), Val(' 1 2abc'), Val('&H1F') from T "
         "where id='12'",
         "2|4|12|31"},
        {"select Str(5), CStr(12.0), UCase('a1'), IIf(n > 2, 'big', 'small'), Nz(s, 'none') from T "
         "where id='B3'",
         " 5|12|A1|small|none"},
        {"select count(*) from T where d >= #1/2/2024#", "2"},
        {"select count(*) from T where d > #1/2/2024#", "1"},
        {"select count(*) from T where d = #1/2/2024 13:05:00#", "1"},
        {"select count(*) from T where flag = True", "1"},
        {"select count(*) from T where flag <> 0", "1"},
        {"select count(*) from T where id like '*7'", "1"},
        {"select count(*) from T where id like '[a-c]#'", "1"},
        {"select count(*) from T where id like '[!a-c]*'", "2"},
        {"select count(*) from T where id like '#?'", "1"},
        {"select top 1 id from T order by n desc", "12"},
        {"select distinctrow id from T where id = '12'", "12"},
        {"select Year(d), Month(d), Day(d) from T where id='B3'", "2023|12|31"},
        {"select Int(-1.5), Fix(-1.5), Sgn(-3), Round(2.5), Abs(-2) from T where id='12'",
         "-2|-1|-1|2|2"},
        {"select First(id), Last(id), Max(Len(id)) from T", " 7|B3|2"},
        {"select count(*) from T where n between 1 and 2 or id in ('b3')", "2"},
        {"select count(*) from T as a where exists (select 1 from T as b where b.n > a.n)", "1"},
        {"select count(*) from T as a where not exists (select * from T as b where b.id = a.s)",
         "3"},
    };
    // Each case is checked with EXPECT, so one mismatch does not hide the rest. Worked examples:
    // "n between 1 and 2 or id in ('b3')" counts ' 7' (n 1.5) and B3 (case-insensitive IN), giving
    // 2. "d > #1/2/2024#" counts only the 13:05 row, so a date literal without a time means
    // midnight. Round(2.5) gives 2, while Int(-1.5) gives -2 and Fix(-1.5) gives -1.
    for (const Case& c : cases)
        EXPECT_EQ(rows(c.sql).toStdString(), std::string(c.expected)) << c.sql;
}

// Wildcard characters inside the data: a "_" or "%" in a pattern matches only itself, next
// to rows that differ just there. InStr, like every Jet text comparison, ignores case.
TEST_F(Site, LiteralWildcardsAndCaseInTextSearch) {
    exec("CREATE TABLE W (s TEXT(10))");
    // The five values differ from one another only at the wildcard position or in case. Each
    // pattern can therefore match exactly the row it names.
    for (const char* v : {"A_1", "AB1", "a%1", "aX1", "xbC"}) exec("INSERT INTO W VALUES (?)", {v});
    struct Case {
        const char* sql;
        const char* expected;
    } cases[] = {
        {"select s from W where s like 'a_*' order by s", "A_1"},
        {"select s from W where s like '*[_]1' order by s", "A_1"},
        {"select s from W where s like 'A%1' order by s", "a%1"},
        {"select s from W where s like 'a?1' order by s", "a%1;A_1;AB1;aX1"},
        {"select s from W where InStr(s, 'b') = 2 order by s", "AB1;xbC"},
        {"select s from W where InStr(2, s, 'C') = 3 order by s", "xbC"},
    };
    // 'a?1' matches all four three-character rows from a to 1 regardless of case. Their order
    // a%1;A_1;AB1;aX1 shows '%' sorting before '_' and '_' sorting before the letters. InStr(2, s,
    // 'C') starts looking at position 2 but reports 3, a position counted from the start of the
    // string.
    for (const Case& c : cases)
        EXPECT_EQ(rows(c.sql).toStdString(), std::string(c.expected)) << c.sql;
}

TEST_F(Site, UpdateWithTextPlusRightAndQualifiedTarget) {
    exec("CREATE TABLE T (id TEXT(5))");
    for (const char* v : {" 7", "12", "B3"}) exec("INSERT INTO T VALUES (?)", {v});
    // Padding with five spaces and keeping the rightmost five right-justifies every id. For
    // example, ' 7' becomes six spaces then 7, and Right keeps "    7". Sorting then puts "    7"
    // before "   12".
    exec("Update [T] set [T].[id]=right(space(5) + [T].[id],5)");
    EXPECT_EQ(db.rowsAffected(), 3);
    EXPECT_EQ(rows("select id from T order by id"), "    7;   12;   B3");
}

TEST_F(Site, SelectIntoKeepsTypesSizesAndNocase) {
    exec("CREATE TABLE units (unit TEXT(12), n SHORT)");
    for (const char* u : {"a1", "A1", "b2"}) exec("INSERT INTO units (unit, n) VALUES (?, 1)", {u});
    // DISTINCT compares case-insensitively, so 'a1' and 'A1' collapse into one row and 2 rows are
    // written. The new table keeps TEXT(12) and case-insensitive comparison, so 'B2' finds 'b2'.
    exec("Select distinct unit into [$$U$$] from units");
    EXPECT_EQ(db.rowsAffected(), 2);
    const auto f = db.catalogue().field("$$U$$", "unit");
    ASSERT_TRUE(f);
    EXPECT_EQ(f->type, TypeText);
    EXPECT_EQ(f->size, 12);
    EXPECT_EQ(rows("select count(*) from [$$U$$] where unit = 'B2'"), "1");
    // SELECT * INTO copies each field's type and size from XYZ: Suffix stays integer, and ID keeps
    // the width 15 it was created with.
    exec("select * into T2 from XYZ order by Unit, ID, Suffix");
    EXPECT_EQ(db.catalogue().field("T2", "Suffix")->type, TypeInteger);
    EXPECT_EQ(db.catalogue().field("T2", "ID")->size, 15);
}

TEST_F(Site, InsertSelectMapsByNameAndDeleteForms) {
    exec("INSERT INTO XYZ (Unit, ID, Suffix, X) VALUES ('A', '1', 0, 1)");
    exec("CREATE TABLE S (ID TEXT(15), Unit TEXT(15), Extra LONG)");
    // The target's field order is ID, Unit, Extra. Values are matched by name, and Extra, which is
    // not selected, is left Null.
    exec("INSERT INTO S SELECT ID, Unit FROM XYZ");
    EXPECT_EQ(rows("select Unit, ID, Extra from S"), "A|1|\\N");
    // X has no field of the same name in S, so the insert fails with ErrNoSuchField instead of
    // filling a column by position.
    EXPECT_FALSE(db.execute("INSERT INTO S SELECT X FROM XYZ"));
    EXPECT_EQ(db.lastError().number, ErrNoSuchField);
    exec("INSERT INTO Context (Unit, ID) VALUES ('A', '1')");
    // The joined update changes only XYZ rows with a matching Context row, so the single X of 1
    // becomes -1.
    exec(
        "UPDATE XYZ INNER JOIN Context ON (XYZ.Unit = Context.Unit) AND (XYZ.ID = Context.ID) "
        "SET XYZ.X = XYZ.X * -1");
    EXPECT_EQ(rows("select X from XYZ"), "-1");
    exec(
        "DELETE XYZ.* FROM XYZ INNER JOIN Context ON XYZ.Unit = Context.Unit WHERE Context.ID = "
        "'1'");
    EXPECT_EQ(db.rowsAffected(), 1);
    exec("DELETE * FROM S");
    EXPECT_EQ(rows("select count(*) from S"), "0");
    // The named table loses its joined rows even when it is the second of the join.
    exec("INSERT INTO XYZ (Unit, ID, Suffix) VALUES ('B', '2', 0)");
    exec("INSERT INTO Context (Unit, ID) VALUES ('B', '2')");
    exec("INSERT INTO Context (Unit, ID) VALUES ('C', '3')");
    // XYZ now holds only B, and Context holds A, B and C. The join matches B alone, so one Context
    // row goes and XYZ keeps its row.
    exec("DELETE Context.* FROM XYZ INNER JOIN Context ON XYZ.Unit = Context.Unit");
    EXPECT_EQ(db.rowsAffected(), 1);
    EXPECT_EQ(rows("select Unit from Context order by Unit"), "A;C");
    EXPECT_EQ(rows("select Unit from XYZ"), "B");
}

TEST_F(Site, BadSqlFailsWithDescription) {
    for (const char* bad :
         {"select from", "select * from NoSuch", "select 1; drop table XYZ",
          "select * from XYZ where unit = 'unterminated", "PARAMETERS x Long; select 1",
          // An unknown name, bracketed or not, is not read as the text of the name.
          "select [NoSuchField] from XYZ", "select Unit from XYZ where [NoSuch] = 'NoSuch'"}) {
        // The && means that a statement returnsRows already rejects never reaches forEachRow.
        // Either way, a description must be left in lastError.
        EXPECT_FALSE(db.returnsRows(bad) && db.forEachRow(bad, {}, [](const Statement&) {
            return true;
        })) << bad;
        EXPECT_FALSE(db.lastError().description.isEmpty()) << bad;
    }
    // The table still exists, so the "drop table" after the semicolon in the batch never ran.
    EXPECT_TRUE(db.catalogue().tableExists("XYZ"));
}

TEST_F(Site, TransformRunsAsCrosstab) {
    exec("CREATE TABLE F (k TEXT(5), c TEXT(5))");
    for (auto [k, c] : {std::pair{"a", "x"}, {"a", "y"}, {"b", "x"}, {"a", "x"}})
        exec("INSERT INTO F VALUES (?, ?)", {k, c});
    // Rows (a,x),(a,y),(b,x),(a,x) give a with x=2 and y=1, and b with x=1 and y Null. A constant
    // pivot gives a single total column: 3 for a and 1 for b.
    EXPECT_EQ(rows("TRANSFORM Count([k]) select [k] from [F] GROUP BY [k] PIVOT c"),
              "a|2|1;b|1|\\N");
    EXPECT_EQ(rows("TRANSFORM Count([k]) select [k] from [F] GROUP BY [k] PIVOT 'Count'"),
              "a|3;b|1");
    // The IN list fixes the columns and their order. 'Y' collects the 'y' row case-insensitively,
    // and 'z' collects nothing, so b still appears with two Nulls.
    EXPECT_EQ(rows("TRANSFORM Count(k) SELECT k FROM F GROUP BY k PIVOT c IN ('Y', 'z')"),
              "a|1|\\N;b|\\N|\\N");
}

TEST_F(Site, PerTableIndexNamesAndRename) {
    // Table and index names are looked up without regard to case.
    EXPECT_TRUE(IndexExists(db, "xyz", "sqidindex"));
    exec("CREATE TABLE Unit (Unit TEXT(15), ID TEXT(15), Suffix SHORT, X SINGLE)");
    // A table with Unit, ID, Suffix and X fields receives seven named indexes. Running
    // EnsureIndexes a second time adds none, so the count stays at 7.
    EnsureIndexes(db, "Unit");
    QStringList names;
    for (const IndexDef& i : db.catalogue().indexes("Unit")) names << i.name;
    names.sort();
    EXPECT_EQ(names.join(','), "ID,SqidIndex,SqidSuffixIndex,Unit,UnitName,UnitSuffix,X");
    EnsureIndexes(db, "Unit");
    EXPECT_EQ(db.catalogue().indexes("Unit").size(), 7);

    // Index names belong to their table: after the rename, XYZold keeps its SqidIndex and the new
    // XYZ can have its own.
    ASSERT_TRUE(db.catalogue().renameTable("XYZ", "XYZold"));
    EXPECT_TRUE(IndexExists(db, "XYZold", "SqidIndex"));
    ASSERT_TRUE(CreateXYZTable(db, 15, 15));
    EXPECT_TRUE(IndexExists(db, "XYZ", "SqidIndex"));
    EXPECT_EQ(db.catalogue().index("XYZ", "SqidSuffixIndex")->fields, "Unit;ID;Suffix");

    exec("CREATE TABLE N (Name TEXT(15))");
    EnsureIndexes(db, "N");
    // A Name field receives both a DatumName and a PoleName index.
    EXPECT_TRUE(IndexExists(db, "N", "DatumName"));
    EXPECT_TRUE(IndexExists(db, "N", "PoleName"));
    // A missing table gives false from both checks instead of an error.
    EXPECT_FALSE(IndexExists(db, "NoSuch", "X"));
    EXPECT_FALSE(FieldExists(db, "NoSuch", "X"));
}

// Indexes that another b-tree (or the rowid) already serves are catalogue entries only;
// they list, order record sets, and delete like any other.
TEST_F(Site, IndexesServedByAnotherBtree) {
    // Counts the real SQLite indexes of a table as recorded in sqlite_schema. These are separate
    // from the engine's catalogue entries.
    auto btrees = [&](const char* table) {
        Statement st =
            db.prepare("SELECT count(*) FROM sqlite_schema WHERE type = 'index' AND tbl_name = ?");
        st.bindText(1, table);
        return st.next() ? st.intValue(0) : -1;
    };
    // Renders each catalogue index as name=fields, with "!" appended when the index is unique,
    // sorted so that the comparisons do not depend on listing order.
    auto listed = [&](const char* table) {
        QStringList r;
        for (const IndexDef& i : db.catalogue().indexes(table))
            r << i.name + u'=' + i.fields + (i.unique ? "!" : "");
        r.sort();
        return r.join(',');
    };
    EXPECT_EQ(listed("XYZ"),
              "RecordCounter=RecordCounter,SqidIndex=Unit;ID,SqidSuffixIndex=Unit;ID;Suffix");
    // XYZ lists three indexes but SQLite holds only one for it. SqidIndex's fields Unit;ID are a
    // prefix of SqidSuffixIndex's fields.
    EXPECT_EQ(btrees("XYZ"), 1);
    for (int i = 0; i < 3; ++i)
        exec("INSERT INTO XYZ (Unit, ID, Suffix) VALUES ('A', ?, ?)", {QString::number(2 - i), i});
    Recordset t = db.openTable("XYZ", "SqidIndex");
    ASSERT_TRUE(t.seek({"A", "1"}));
    EXPECT_EQ(t.value("Suffix").toInt(), 1);

    ASSERT_TRUE(db.catalogue().renameTable("XYZ", "Old"));
    EXPECT_EQ(listed("Old"),
              "RecordCounter=RecordCounter,SqidIndex=Unit;ID,SqidSuffixIndex=Unit;ID;Suffix");
    // Deleting the index whose fields cover SqidIndex leaves SqidIndex listed and still present.
    ASSERT_TRUE(db.catalogue().deleteIndex("Old", "SqidSuffixIndex"));
    EXPECT_EQ(listed("Old"), "RecordCounter=RecordCounter,SqidIndex=Unit;ID");
    ASSERT_TRUE(db.catalogue().deleteIndex("Old", "RecordCounter"));
    EXPECT_FALSE(IndexExists(db, "Old", "RecordCounter"));
    // A second delete of the same index fails because the entry is already gone.
    EXPECT_FALSE(db.catalogue().deleteIndex("Old", "RecordCounter"));
    ASSERT_TRUE(db.catalogue().createIndex("Old", {"RecordCounter", "RecordCounter", false, true}));
    // An index name already in use on the table is refused even for a different field.
    EXPECT_FALSE(db.catalogue().createIndex("Old", {"RecordCounter", "ID", false, false}));
    EXPECT_EQ(listed("Old"), "RecordCounter=RecordCounter!,SqidIndex=Unit;ID");
    // After the deletions and the re-creation, SQLite still holds exactly one index for the table.
    EXPECT_EQ(btrees("Old"), 1);

    // Two names for one field share a b-tree; either goes without taking the other along.
    exec("CREATE TABLE N (Name TEXT(15), RecordCounter COUNTER)");
    EnsureIndexes(db, "N");
    // DatumName and PoleName both index Name and rest on a single SQLite index. Deleting one of
    // them must leave the other listed.
    EXPECT_EQ(listed("N"), "DatumName=Name,PoleName=Name,RecordCounter=RecordCounter");
    EXPECT_EQ(btrees("N"), 1);
    ASSERT_TRUE(db.catalogue().deleteIndex("N", "DatumName"));
    EXPECT_EQ(listed("N"), "PoleName=Name,RecordCounter=RecordCounter");
    // Deleting the table also removes its catalogue index entries, so a table re-created under the
    // same name lists none.
    ASSERT_TRUE(db.catalogue().deleteTable("N"));
    exec("CREATE TABLE N (Name TEXT(15), RecordCounter COUNTER)");
    EXPECT_EQ(listed("N"), "");
}

TEST_F(Site, CatalogueListsJetTypesAndSizes) {
    exec(
        "CREATE TABLE K (b BYTE, i SHORT, l LONG, s SINGLE, d DOUBLE, c CURRENCY, t DATETIME, "
        "y YESNO, x TEXT(7), m MEMO)");
    QStringList got;
    for (const FieldDef& f : db.catalogue().fields("K"))
        got << QStringLiteral("%1=%2/%3").arg(f.name).arg(f.type).arg(f.size);
    // Each field is shown as name=type/size. TEXT(7) reports its declared length of 7, and MEMO
    // reports 0.
    EXPECT_EQ(got.join(' '), "b=2/1 i=3/2 l=4/4 s=6/4 d=7/8 c=5/8 t=8/8 y=1/1 x=10/7 m=12/0");
}

// begin() nests through savepoints: an inner rollback undoes only its own work and only
// the outermost commit makes anything durable.
TEST_F(Site, BeginCommitRollbackNest) {
    auto units = [&] { return rows("select Unit from Context order by Unit"); };
    ASSERT_TRUE(db.begin());
    // A is written at the outer level. B is undone by its own inner rollback, and C is committed
    // into the outer level, which stays open.
    exec("INSERT INTO Context (Unit) VALUES ('A')");
    ASSERT_TRUE(db.begin());
    exec("INSERT INTO Context (Unit) VALUES ('B')");
    ASSERT_TRUE(db.rollback());
    ASSERT_TRUE(db.begin());
    exec("INSERT INTO Context (Unit) VALUES ('C')");
    ASSERT_TRUE(db.commit());
    EXPECT_TRUE(db.inTransaction());
    EXPECT_EQ(units(), "A;C");
    ASSERT_TRUE(db.commit());
    EXPECT_FALSE(db.inTransaction());
    EXPECT_EQ(units(), "A;C");

    ASSERT_TRUE(db.begin());
    ASSERT_TRUE(db.begin());
    exec("INSERT INTO Context (Unit) VALUES ('D')");
    ASSERT_TRUE(db.commit());
    // The inner commit folded D into the outer level, so rolling back the outer level removes D as
    // well.
    ASSERT_TRUE(db.rollback());  // takes the committed inner level with it
    EXPECT_EQ(units(), "A;C");

    {
        // The Transaction object is never committed, so leaving this scope undoes E along with the
        // inner level opened by begin().
        Transaction tx(db);  // begin() inside a Transaction is a level of its own
        ASSERT_TRUE(db.begin());
        exec("INSERT INTO Context (Unit) VALUES ('E')");
        ASSERT_TRUE(db.commit());
        EXPECT_TRUE(db.inTransaction());
    }
    EXPECT_EQ(units(), "A;C");
    // With no level open, both commit and rollback fail and report ErrNoTransaction.
    EXPECT_FALSE(db.commit());
    EXPECT_EQ(db.lastError().number, ErrNoTransaction);
    EXPECT_FALSE(db.rollback());
    EXPECT_EQ(db.lastError().number, ErrNoTransaction);
}

// Constraint failures carry Jet's numbers, through SQL and through record sets alike.
TEST_F(Site, ConstraintFailuresHaveTheirOwnNumbers) {
    // k compares exactly (BINARY) and u compares without case. The unique index uix on u is what
    // the case-insensitive duplicate cases run into.
    ASSERT_TRUE(db.prepare("CREATE TABLE K (k TEXT PRIMARY KEY NOT NULL, v TEXT NOT NULL, u TEXT "
                           "COLLATE NOCASE)")
                    .exec());
    ASSERT_TRUE(db.catalogue().createIndex("K", {"uix", "u", false, true, false}));
    exec("INSERT INTO K VALUES ('a', 'x', 'p')");
    // This insert succeeds because the key compares exactly.
    exec("INSERT INTO K VALUES ('A', 'x', 'q')");  // a BINARY key: not a duplicate of 'a'
    struct {
        const char* sql;
        int number;
    } cases[] = {{"INSERT INTO K VALUES ('a', 'x', 'r')", ErrDuplicateKey},
                 {"INSERT INTO K VALUES ('b', 'x', 'P')", ErrDuplicateKey},  // NOCASE index
                 {"UPDATE K SET u = 'q' WHERE k = 'a'", ErrDuplicateKey},
                 {"INSERT INTO K (k, u) VALUES ('c', 's')", ErrRequired},
                 {"INSERT INTO K (v) VALUES ('x')", ErrNullInKey}};
    for (const auto& c : cases) {
        EXPECT_FALSE(db.execute(c.sql)) << c.sql;
        EXPECT_EQ(db.lastError().number, c.number) << c.sql;
    }
    Recordset rs = db.openRecordset("K");
    ASSERT_TRUE(rs.addNew());
    ASSERT_TRUE(rs.setValue("k", "z"));
    ASSERT_TRUE(rs.setValue("v", "x"));
    ASSERT_TRUE(rs.setValue("u", "P"));
    // Through a record set, the same conflict on u is reported on the record set's own lastError.
    EXPECT_FALSE(rs.update());
    EXPECT_EQ(rs.lastError().number, ErrDuplicateKey);
}

TEST_F(Site, QueriesShareTheTableNamespace) {
    ASSERT_TRUE(db.catalogue().createQuery("Q", "select Unit from XYZ where Suffix = 0"));
    // Tables and queries share one namespace compared without case. Query Q blocks table q, and
    // table XYZ blocks query xyz.
    EXPECT_FALSE(db.catalogue().createTable("q", {FieldDef::text("a", 10)}));
    EXPECT_FALSE(db.catalogue().createQuery("xyz", "select 1"));
    ASSERT_TRUE(db.catalogue().createQuery(
        "CT", "TRANSFORM Count(ID) SELECT Unit FROM XYZ GROUP BY Unit PIVOT Suffix"));
    exec("INSERT INTO XYZ (Unit, ID, Suffix) VALUES ('A', '1', 0)");
    EXPECT_EQ(rows("select count(*) from Q"), "1");
    EXPECT_EQ(db.catalogue().queries().size(), 2);
    // Only tables are listed, so both queries are left out.
    EXPECT_EQ(db.catalogue().tables().join(','), "Context,XYZ");  // no views, no MSys tables
}

TEST_F(Site, FieldChangesKeepRowsIndexesAndCounter) {
    exec("INSERT INTO XYZ (Unit, ID) VALUES ('A', '1')");
    exec("INSERT INTO XYZ (Unit, ID) VALUES ('A', '2')");
    // Rows 1 and 2 are inserted and row 2 is deleted. The later insert gets counter 3, because a
    // deleted counter value is not handed out again.
    exec("DELETE FROM XYZ WHERE ID = '2'");
    FieldDef wide = FieldDef::text("ID", 20);
    // Widening ID to 20 keeps the existing rows and keeps SqidSuffixIndex, which includes ID.
    ASSERT_TRUE(db.catalogue().alterField("XYZ", "ID", wide))
        << db.lastError().description.toStdString();
    EXPECT_EQ(db.catalogue().field("XYZ", "ID")->size, 20);
    EXPECT_TRUE(IndexExists(db, "XYZ", "SqidSuffixIndex"));
    exec("INSERT INTO XYZ (Unit, ID) VALUES ('A', '3')");
    EXPECT_EQ(rows("select RecordCounter from XYZ order by RecordCounter"), "1;3");  // never reused
    // Dropping Suffix also drops SqidSuffixIndex, which uses it. SqidIndex, which covers Unit and
    // ID only, stays.
    ASSERT_TRUE(db.catalogue().deleteField("XYZ", "Suffix"));
    EXPECT_FALSE(IndexExists(db, "XYZ", "SqidSuffixIndex"));
    EXPECT_TRUE(IndexExists(db, "XYZ", "SqidIndex"));
    exec("CREATE TABLE P (a TEXT(5))");
    exec("INSERT INTO P VALUES ('x')");
    exec("INSERT INTO P VALUES ('y')");
    // Adding a counter to a table that already has rows numbers those rows 1 and 2 in their
    // existing order.
    ASSERT_TRUE(db.catalogue().addField("P", FieldDef::counter("RecordCounter")));
    EXPECT_EQ(rows("select a, RecordCounter from P"), "x|1;y|2");
}

TEST_F(Site, TableRecordsetSeekAndWalkInIndexOrder) {
    const char* data[][3] = {
        {"B", "2", "0"}, {"A", "1", "1"}, {"A", "1", "0"}, {"a", "1", "0"}, {"A", "3", "0"}};
    for (auto& r : data)
        exec("INSERT INTO XYZ (Unit, ID, Suffix) VALUES (?, ?, ?)", {r[0], r[1], r[2]});
    Recordset rs = db.openTable("XYZ", "SqidSuffixIndex");
    ASSERT_TRUE(rs.isOpen());
    // The seek matches Unit without regard to case. It lands on the first of the tied rows 3 and
    // 4, and the walk then continues to the end of the index.
    ASSERT_TRUE(rs.seek({"a", "1", 0}));
    ASSERT_FALSE(rs.noMatch());
    QStringList walk;
    for (; !rs.eof(); rs.moveNext())
        walk << rs.value("ID").toString() + rs.value("Suffix").toString() +
                    rs.value("RecordCounter").toString();
    // Each entry is ID, then Suffix, then RecordCounter. For example, "104" is the 'a' row with ID
    // 1, Suffix 0 and counter 4.
    EXPECT_EQ(walk.join(','), "103,104,112,305,201");  // ties by RecordCounter
    ASSERT_TRUE(rs.seek({"Z"}));
    EXPECT_TRUE(rs.noMatch());
    // recordCount reports every row of the table, not just the rows passed since the seek.
    EXPECT_EQ(rs.recordCount(), 5);
    rs.moveLast();
    EXPECT_EQ(rs.value("Unit").toString(), "B");
    rs.movePrevious();
    EXPECT_EQ(rs.value("ID").toString(), "3");
    // Two identical shots are accepted.
    exec("INSERT INTO XYZ (Unit, ID, Suffix) VALUES ('B', '2', 0)");
}

TEST_F(Site, DynasetEditsAndJetConversions) {
    Recordset rs = db.openRecordset("XYZ");
    ASSERT_TRUE(rs.isOpen());
    EXPECT_TRUE(rs.eof());
    ASSERT_TRUE(rs.addNew());
    ASSERT_TRUE(rs.setValue("Unit", "A1"));
    // Each rejected value gives its own error number: text into SHORT, 40000 beyond SHORT's range,
    // and 16 characters into TEXT(15). The row under construction stays open for further setValue
    // calls.
    EXPECT_FALSE(rs.setValue("Suffix", "abc"));
    EXPECT_EQ(rs.lastError().number, ErrTypeConversion);
    EXPECT_FALSE(rs.setValue("Suffix", 40000));
    EXPECT_EQ(rs.lastError().number, ErrOverflow);
    EXPECT_FALSE(rs.setValue("ID", QString(16, 'x')));
    EXPECT_EQ(rs.lastError().number, ErrFieldTooSmall);
    ASSERT_TRUE(rs.setValue("X", 0.1));
    ASSERT_TRUE(rs.update());
    // lastModified gives the new row's RecordCounter, which is 1 in the empty table.
    const qint64 id = rs.lastModified();
    EXPECT_EQ(id, 1);
    EXPECT_EQ(db.scalar("select X from XYZ").toDouble(), 0.1);  // 0.1f as its shortest decimal
    EXPECT_EQ(db.scalar("select Suffix from XYZ").toInt(), 0);  // default
    Recordset q =
        db.openRecordset("select Unit, X from XYZ where Unit = ?", RecordsetType::Dynaset, {"a1"});
    ASSERT_TRUE(q.isUpdatable());
    ASSERT_FALSE(q.eof());
    ASSERT_TRUE(q.edit());
    // The column is given by its position in the SELECT list, so 1 is X.
    ASSERT_TRUE(q.setValue(1, 5));
    ASSERT_TRUE(q.update());
    EXPECT_EQ(db.scalar("select X from XYZ").toDouble(), 5.0);
    ASSERT_TRUE(q.deleteRow());
    EXPECT_EQ(db.scalar("select count(*) from XYZ").toInt(), 0);
    // A grouped query cannot be traced back to single rows, so its record set is not updatable.
    Recordset snap = db.openRecordset("select Unit, count(*) from XYZ group by Unit");
    EXPECT_FALSE(snap.isUpdatable());
    EXPECT_TRUE(snap.eof());
}

TEST_F(Site, GetRowsAndFetchAll) {
    db.begin();
    for (int i = 0; i < 50; ++i)
        exec("INSERT INTO XYZ (Unit, ID, Suffix, X) VALUES ('A', ?, 0, ?)",
             {JustifyID(QString::number(i), 15), i});
    db.commit();
    Recordset rs = db.openRecordset("select ID, X from XYZ order by X");
    // After reading 20 rows, the record set is left on the 21st row, whose X is 20.
    Rows r = rs.getRows(20);
    EXPECT_EQ(r.rowCount(), 20);
    EXPECT_EQ(rs.value("X").toInt(), 20);
    EXPECT_EQ(db.fetchAll("select X from XYZ").rowCount(), 50);
    // Moving to the last row lets recordCount report all 50 rows.
    rs.moveLast();
    EXPECT_EQ(rs.recordCount(), 50);
}

TEST_F(Site, FieldErrorsTable) {
    ASSERT_TRUE(db.catalogue().addField("Context", FieldDef::text("Square", 15)));
    ASSERT_TRUE(db.catalogue().addField("XYZ", FieldDef::text("Square", 15)));
    ASSERT_TRUE(CreateFieldErrorsTable(db));
    QStringList names;
    for (const FieldDef& f : db.catalogue().fields("Field Errors")) names << f.name;
    // Description comes first, followed by XYZ's core fields and RecordCounter. Square is added
    // last because both Context and XYZ now have it.
    EXPECT_EQ(names.join(','), "Description,Unit,ID,Suffix,Prism,X,Y,Z,RecordCounter,Square");
    // In the errors table, RecordCounter is an ordinary field that is not numbered automatically.
    EXPECT_FALSE(db.catalogue().field("Field Errors", "RecordCounter")->autoIncrement);
    EXPECT_TRUE(IndexExists(db, "Field Errors", "Field Errors"));
    ASSERT_TRUE(db.catalogue().deleteTable("Field Errors"));

    ASSERT_TRUE(db.catalogue().addField("Context", FieldDef::text("Level", 10)));
    ASSERT_TRUE(db.catalogue().addField("XYZ", FieldDef::text("Level", 10)));
    qx::ScriptedPrompter p;
    // While the guard is in scope, messages go to p, which records them instead of showing them.
    qx::PrompterGuard g(&p);
    // With Level added to both tables, creation fails and leaves no table behind. It shows exactly
    // one message, whose text ends with the advice quoted below.
    EXPECT_FALSE(CreateFieldErrorsTable(db));
    EXPECT_FALSE(db.catalogue().tableExists("Field Errors"));
    ASSERT_EQ(p.calls().size(), 1u);
    EXPECT_TRUE(p.calls()[0].text.endsWith(
        ".  Check both Context and XYZ tables and fix problem before continuing."));

    // An errors table for a single table is named after it with " Errors" added, and carries an
    // index named after that table.
    ASSERT_TRUE(CreateErrorsTable(db, "Context"));
    EXPECT_TRUE(IndexExists(db, "Context Errors", "Context"));
}

TEST(JustifyIDTest, Cases) {
    struct {
        const char* in;
        int width;
        const char* out;
    } cases[] = {{"12", 15, "             12"},
                 {" 12 ", 15, "             12"},
                 {"", 15, "               "},
                 {"1234567890123456", 15, "234567890123456"},
                 {"1007", 3, "007"}};
    // The input is trimmed and then right-aligned to the width. When it is longer than the width,
    // only its rightmost characters are kept: "1007" at width 3 becomes "007".
    for (auto& c : cases)
        EXPECT_EQ(JustifyID(c.in, c.width).toStdString(), std::string(c.out)) << c.in;
    EXPECT_TRUE(idTooLong("1007", 3));
    // The length is judged after trimming, so " 100 " fits in 3 while "1007" does not.
    EXPECT_FALSE(idTooLong(" 100 ", 3));
}

TEST(DatabaseFiles, OpenCreateCompact) {
    QTemporaryDir dir;
    Database db;
    // Opening a path that does not exist fails with ErrFileNotFound and does not create the file.
    EXPECT_FALSE(db.open(dir.filePath("missing.mdb")));
    EXPECT_EQ(db.lastError().number, ErrFileNotFound);
    EXPECT_FALSE(QFile::exists(dir.filePath("missing.mdb")));
    QFile jet(dir.filePath("old.mdb"));
    ASSERT_TRUE(jet.open(QIODevice::WriteOnly));
    // The file is given the opening bytes that the engine reports as an older Jet database, so
    // that open refuses it with ErrJetFile and a description that mentions conversion.
    jet.write(QByteArray("\x00\x01\x00\x00Standard Jet DB\x00", 20) + QByteArray(2000, '\0'));
    jet.close();
    EXPECT_FALSE(db.open(jet.fileName()));
    EXPECT_EQ(db.lastError().number, ErrJetFile);
    EXPECT_TRUE(db.lastError().description.contains("converted"));
    ASSERT_TRUE(db.create(dir.filePath("a.mdb")));
    // create refuses a path that already holds a database.
    EXPECT_FALSE(Database().create(dir.filePath("a.mdb")));
    ASSERT_TRUE(CreateXYZTable(db, 15, 15));
    ASSERT_TRUE(db.execute("INSERT INTO XYZ (Unit) VALUES ('A')"));
    // Compacting keeps the data: the one inserted row is still counted afterwards.
    ASSERT_TRUE(db.compact());
    EXPECT_EQ(db.scalar("select count(*) from XYZ").toInt(), 1);
    {
        // The Transaction is never committed, so leaving the scope rolls back the delete.
        Transaction tx(db);
        ASSERT_TRUE(db.execute("DELETE FROM XYZ"));
    }  // rolled back
    EXPECT_EQ(db.scalar("select count(*) from XYZ").toInt(), 1);
}

// Runs the command-line program at QX_CLI_PATH and returns its standard output. The exit code is
// reported as -1 if the process did not exit normally, and standard error is captured only when
// err is given.
QString runCli(const QStringList& args, int* code, QString* err = nullptr) {
    QProcess p;
    p.start(QX_CLI_PATH, args);
    p.waitForFinished(30000);
    *code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    if (err) *err = QString::fromUtf8(p.readAllStandardError());
    return QString::fromUtf8(p.readAllStandardOutput());
}

TEST(Cli, CreateSqlTables) {
    QTemporaryDir dir;
    const QString f = dir.filePath("s.mdb");
    int code = 0;
    runCli({"create", f}, &code);
    ASSERT_EQ(code, 0);
    // The insert reports how many rows it affected. The select prints a tab-separated header, then
    // one line per row, with Null shown as \N.
    EXPECT_EQ(runCli({"sql", f, "insert into XYZ (Unit, ID, X) values ('A', '1', 2.5)"}, &code),
              "1 rows affected\n");
    EXPECT_EQ(runCli({"sql", f, "select Unit, ID, X, Prism from XYZ"}, &code),
              "Unit\tID\tX\tPrism\nA\t1\t2.5\t\\N\n");
    // The catalogue is printed one tab-separated line per table, field or index, each line
    // starting with its kind.
    const QString tables = runCli({"tables", f}, &code);
    EXPECT_TRUE(tables.contains("table\tXYZ\n"));
    EXPECT_TRUE(tables.contains("field\tXYZ\tRecordCounter\t4\t4\t1\n"));
    EXPECT_TRUE(tables.contains("field\tXYZ\tUnit\t10\t15\t0\n"));
    EXPECT_TRUE(tables.contains("index\tXYZ\tSqidIndex\tUnit;ID\t0\t0\t0\n"));
    QString err;
    // A syntax error gives a non-zero exit code and a message on standard error.
    runCli({"sql", f, "select * from"}, &code, &err);
    EXPECT_NE(code, 0);
    EXPECT_TRUE(err.contains("Syntax error"));
}

}  // namespace
