// The Jet translator on its own: Jet text in, SQLite text (or an error number) out. Every
// rewrite it performs has a row here; values are chosen so that a near miss (a lost escape,
// a dropped NOCASE, the wrong table of a join, the first instead of the last item) fails.

#include <gtest/gtest.h>

#include "database/jetsql.h"

using namespace qx::db;

namespace {

// The translated text a caller would run: sql, or the SELECT of SELECT INTO / INSERT SELECT.
std::string translated(const QString& jet, const jet::QueryLookup& queries = {}) {
    // translate returns false and fills e when the text is refused; that outcome comes back as
    // "ERROR n: description".
    jet::Translation t;
    Error e;
    if (!jet::translate(jet, &t, &e, queries))
        return "ERROR " + std::to_string(e.number) + ": " + e.description.toStdString();
    // SelectInto and InsertSelect keep their SELECT in selectSql; every other kind puts the whole
    // statement in sql.
    switch (t.kind) {
        case jet::Translation::SelectInto:
            // The IN part is printed only when a target file was given, for example "INTO Out IN
            // other.mdb: …".
            return "INTO " + t.intoTable.toStdString() +
                   (t.intoFile.isEmpty() ? "" : " IN " + t.intoFile.toStdString()) + ": " +
                   t.selectSql.toStdString();
        case jet::Translation::InsertSelect:
            return "INSERT BY NAME " + t.intoTable.toStdString() + ": " + t.selectSql.toStdString();
        default:
            return t.sql.toStdString();
    }
}

// Pairs a Jet statement with the exact SQLite text, or the error string, that translated() must
// return for it.
struct Case {
    const char* jet;
    const char* sqlite;
};

// Runs every case with no saved-query lookup.
void checkAll(std::initializer_list<Case> cases) {
    for (const Case& c : cases) EXPECT_EQ(translated(c.jet), c.sqlite) << c.jet;
}

// Bracketed and backquoted names become double-quoted. Unnamed non-column items are numbered
// Expr1000, Expr1001 and so on in order. Double-quoted Jet strings become single-quoted, with
// quotes inside doubled. Month-first dates become ISO text, and a time alone falls on 1899-12-30.
// An impossible date such as Feb 30 is an error, and != becomes <>.
TEST(JetTranslate, NamesLiteralsAndDates) {
    checkAll({
        {"SELECT [Unit], [My Field], `odd]name` FROM [XYZ]",
         R"(SELECT "Unit", "My Field", "odd]name" FROM "XYZ")"},
        {"select T.Unit, [T].[ID] from T", R"(SELECT "T"."Unit", "T"."ID" FROM "T")"},
        {"SELECT a AS [Sum Of A], b AS 'B b' FROM T",
         R"(SELECT "a" AS "Sum Of A", "b" AS "B b" FROM "T")"},
        {"SELECT \"it's\", 'say \"\"hi\"\"', 'O''Neil' FROM T",
         R"(SELECT 'it''s' AS "Expr1000", 'say ""hi""' AS "Expr1001", 'O''Neil' AS "Expr1002" FROM "T")"},
        {"SELECT * FROM T WHERE d = #1/2/2024#", R"(SELECT * FROM "T" WHERE ("d" = '2024-01-02'))"},
        {"SELECT * FROM T WHERE d < #2024-12-31 23:59:59#",
         R"(SELECT * FROM "T" WHERE ("d" < '2024-12-31 23:59:59'))"},
        {"SELECT * FROM T WHERE d >= #5-Mar-99 1:05 PM#",
         R"(SELECT * FROM "T" WHERE ("d" >= '1999-03-05 13:05:00'))"},
        {"SELECT * FROM T WHERE d = #12:00 AM#", R"(SELECT * FROM "T" WHERE ("d" = '1899-12-30'))"},
        {"SELECT * FROM T WHERE d = #2/30/2024#",
         "ERROR 3075: Syntax error in date in query expression '#2/30/2024#'."},
        {"SELECT * FROM T WHERE a = ? AND b = ?",
         R"(SELECT * FROM "T" WHERE (("a" = ?) AND ("b" = ?)))"},
        {"SELECT * FROM T WHERE a != 1", R"(SELECT * FROM "T" WHERE ("a" <> 1))"},
    });
}

// & becomes jet_cat. + on columns becomes jet_add, but two literals stay plain. / casts its left
// side to REAL, so SQLite does not divide integers with truncation. ^ groups to the left, so 2 ^ 3
// ^ 2 is pow(pow(2, 3), 2). True and Yes become -1. Xor compares each side with 0 and then the two
// results with <>. NOCASE goes only on an expression compared with a literal; a bare column keeps
// its own collation.
TEST(JetTranslate, Operators) {
    checkAll({
        {"SELECT a & 'x' & b FROM T",
         R"(SELECT jet_cat(jet_cat("a", 'x'), "b") AS "Expr1000" FROM "T")"},
        {"SELECT a + b, 1 + 2, a - 1 FROM T",
         R"(SELECT jet_add("a", "b") AS "Expr1000", (1 + 2) AS "Expr1001", jet_sub("a", 1) AS "Expr1002" FROM "T")"},
        {"SELECT a Mod 3, a \\ 2, a / 2, 2 ^ 3 ^ 2, a * -b FROM T",
         R"(SELECT jet_mod("a", 3) AS "Expr1000", jet_idiv("a", 2) AS "Expr1001", (CAST("a" AS REAL) / 2) AS "Expr1002", pow(pow(2, 3), 2) AS "Expr1003", ("a" * (-"b")) AS "Expr1004" FROM "T")"},
        {"SELECT * FROM T WHERE f = True OR f = Yes OR g = False OR g = Off",
         R"(SELECT * FROM "T" WHERE (((("f" = -1) OR ("f" = -1)) OR ("g" = 0)) OR ("g" = 0)))"},
        {"SELECT * FROM T WHERE a Is Null AND b IS NOT NULL",
         R"(SELECT * FROM "T" WHERE (("a" IS NULL) AND ("b" IS NOT NULL)))"},
        // Xor binds like Or, below And.
        {"SELECT * FROM T WHERE NOT a = 1 AND a Xor b",
         R"(SELECT * FROM "T" WHERE ((((NOT ("a" = 1)) AND "a")) <> 0) <> (("b") <> 0))"},
        {"SELECT * FROM T WHERE n BETWEEN 1 AND 9 AND s NOT BETWEEN 'a' AND 'M'",
         R"(SELECT * FROM "T" WHERE (("n" BETWEEN 1 AND 9) AND ("s" NOT BETWEEN 'a' AND 'M')))"},
        {"SELECT * FROM T WHERE s IN ('a', 'B') AND Trim(s) NOT IN ('c')",
         R"(SELECT * FROM "T" WHERE (("s" IN ('a', 'B')) AND (jet_trim("s") COLLATE NOCASE NOT IN ('c'))))"},
        {"SELECT * FROM T WHERE Trim(s) = 'Ab'",
         R"(SELECT * FROM "T" WHERE (jet_trim("s") = 'Ab' COLLATE NOCASE))"},
        {"SELECT * FROM T WHERE s IN (SELECT u FROM U)",
         R"(SELECT * FROM "T" WHERE ("s" IN (SELECT "u" FROM "U")))"},
        {"SELECT * FROM T AS a WHERE EXISTS (SELECT 1 FROM T AS b WHERE b.n > a.n)",
         R"(SELECT * FROM "T" AS "a" WHERE EXISTS (SELECT 1 AS "Expr1000" FROM "T" AS "b" WHERE ("b"."n" > "a"."n")))"},
        {"SELECT (SELECT Max(n) FROM U) AS m FROM T",
         R"(SELECT (SELECT max("n") AS "Expr1000" FROM "U") AS "m" FROM "T")"},
    });
}

// Backslash escaping, with ESCAPE '\', is added only when the pattern holds a literal % or _ or a
// backslash; the first case needs none. Patterns with # or real classes, and a parameter whose
// text is not known at translation time, go to jet_like instead of LIKE.
TEST(JetTranslate, LikePatterns) {
    checkAll({
        // * and ? become % and _; a literal % or _ in the data is escaped.
        {"SELECT * FROM T WHERE s LIKE 'Ab*c?'", R"(SELECT * FROM "T" WHERE ("s" LIKE 'Ab%c_'))"},
        {"SELECT * FROM T WHERE s LIKE 'A_1*'",
         R"(SELECT * FROM "T" WHERE ("s" LIKE 'A\_1%' ESCAPE '\'))"},
        {"SELECT * FROM T WHERE s LIKE '*100%'",
         R"(SELECT * FROM "T" WHERE ("s" LIKE '%100\%' ESCAPE '\'))"},
        {"SELECT * FROM T WHERE s LIKE 'a\\b'",
         R"(SELECT * FROM "T" WHERE ("s" LIKE 'a\\b' ESCAPE '\'))"},
        // [x] of one character is that character, wildcard or not.
        {"SELECT * FROM T WHERE s LIKE '[*]x[?][_]'",
         R"(SELECT * FROM "T" WHERE ("s" LIKE '*x?\_' ESCAPE '\'))"},
        {"SELECT * FROM T WHERE s NOT LIKE 'x*'", R"(SELECT * FROM "T" WHERE ("s" NOT LIKE 'x%'))"},
        // # and real classes are Jet's own: the engine's jet_like runs them.
        {"SELECT * FROM T WHERE s LIKE 'A#'", R"(SELECT * FROM "T" WHERE (jet_like("s", 'A#')))"},
        {"SELECT * FROM T WHERE s LIKE '[a-c]*' AND s NOT LIKE '[!x]*'",
         R"(SELECT * FROM "T" WHERE ((jet_like("s", '[a-c]*')) AND (NOT jet_like("s", '[!x]*'))))"},
        {"SELECT * FROM T WHERE s LIKE ?", R"(SELECT * FROM "T" WHERE (jet_like("s", ?)))"},
    });
}

// IIf becomes CASE and must have three arguments. First and Last get the table's rowid as a second
// argument, which lets them follow stored order. Min with two arguments stays SQLite's
// two-argument min.
TEST(JetTranslate, Functions) {
    checkAll({
        {"SELECT IIf(n > 2, 'big', 'small') FROM T",
         R"(SELECT (CASE WHEN ("n" > 2) THEN 'big' ELSE 'small' END) AS "Expr1000" FROM "T")"},
        {"SELECT IIf(n > 2, 'big') FROM T",
         "ERROR 3075: Wrong number of arguments used with function in query expression 'IIf'."},
        {"SELECT Left(s, 1), RIGHT(s, 2), Mid(s, 2, 3), InStr(s, 'b'), Len(s), Nz(s, '') FROM T",
         R"(SELECT jet_left("s", 1) AS "Expr1000", jet_right("s", 2) AS "Expr1001", jet_mid("s", 2, 3) AS "Expr1002", jet_instr("s", 'b') AS "Expr1003", jet_len("s") AS "Expr1004", jet_nz("s", '') AS "Expr1005" FROM "T")"},
        {"SELECT UCase$(s), CDbl(n), Format(n) FROM T",
         R"(SELECT jet_ucase("s") AS "Expr1000", jet_cdbl("n") AS "Expr1001", jet_format("n") AS "Expr1002" FROM "T")"},
        {"SELECT Count(*), Count(DISTINCT s), First(s), Last(s), StDev(n), Max(n), Min(a, b) FROM "
         "T",
         R"(SELECT count(*) AS "Expr1000", count(DISTINCT "s") AS "Expr1001", jet_first("s", "T".rowid) AS "Expr1002", jet_last("s", "T".rowid) AS "Expr1003", jet_stdev("n") AS "Expr1004", max("n") AS "Expr1005", min("a", "b") AS "Expr1006" FROM "T")"},
    });
}

// TOP n with ORDER BY sets LIMIT to the number of rows ranked at most n, so ties are kept; without
// ORDER BY it is a plain LIMIT. PERCENT takes ceil(count × n / 100.0) and is refused when the
// statement has parameters. DISTINCTROW is dropped on a single table and becomes DISTINCT on a
// join. A trailing semicolon is allowed, but any statement after it is refused.
TEST(JetTranslate, SelectForms) {
    checkAll({
        // TOP n keeps the rows tied with the n-th; TOP n PERCENT rounds the count up.
        {"SELECT TOP 5 * FROM T ORDER BY n DESC",
         R"(SELECT * FROM "T" ORDER BY "n" DESC LIMIT (SELECT count(*) FROM (SELECT rank() OVER (ORDER BY "n" DESC) AS qx_rank FROM "T") WHERE qx_rank <= 5))"},
        {"SELECT TOP 5 * FROM T", R"(SELECT * FROM "T" LIMIT 5)"},
        {"SELECT TOP 5 PERCENT * FROM T",
         R"(SELECT * FROM "T" LIMIT (SELECT CAST(ceil(count(*) * 5 / 100.0) AS INTEGER) FROM (SELECT 1 FROM "T")))"},
        {"SELECT TOP 5 PERCENT * FROM T WHERE a = ?",
         "ERROR 3251: TOP n PERCENT cannot be used with parameters in the FROM, WHERE or HAVING "
         "clause."},
        {"SELECT DISTINCTROW a FROM T", R"(SELECT "a" FROM "T")"},
        {"SELECT DISTINCTROW T.a FROM T INNER JOIN U ON T.k = U.k",
         R"(SELECT DISTINCT "T"."a" FROM "T" INNER JOIN "U" ON ("T"."k" = "U"."k"))"},
        {"SELECT DISTINCT a FROM T", R"(SELECT DISTINCT "a" FROM "T")"},
        {"SELECT a FROM (T LEFT JOIN U ON T.k = U.k) RIGHT OUTER JOIN V ON U.k = V.k",
         R"(SELECT "a" FROM ("T" LEFT JOIN "U" ON ("T"."k" = "U"."k")) RIGHT JOIN "V" ON ("U"."k" = "V"."k"))"},
        {"SELECT a, Count(*) AS n FROM T GROUP BY a HAVING Count(*) > 1 ORDER BY a",
         R"(SELECT "a", count(*) AS "n" FROM "T" GROUP BY "a" HAVING (count(*) > 1) ORDER BY "a")"},
        {"SELECT a FROM T UNION ALL SELECT b FROM U ORDER BY 1",
         R"(SELECT "a" FROM "T" UNION ALL SELECT "b" FROM "U" ORDER BY 1)"},
        {"SELECT * INTO [$$U$$] FROM T WHERE a = 1",
         R"(INTO $$U$$: SELECT * FROM "T" WHERE ("a" = 1))"},
        {"SELECT a INTO Out IN 'other.mdb' FROM T",
         R"(INTO Out IN other.mdb: SELECT "a" FROM "T")"},
        {"SELECT * FROM T;", R"(SELECT * FROM "T")"},
        {"SELECT * FROM T; DROP TABLE T",
         "ERROR 3075: Characters found after end of SQL statement."},
    });
}

// A qualified column in the INSERT list loses its table name. INSERT with no column list becomes
// an insert matched by name. UPDATE through an inner join becomes UPDATE … FROM, with the ON
// condition moved into WHERE; outer joins are refused. DELETE through a join removes the named
// table's rows by rowid, using its alias (x.rowid) inside the subquery.
TEST(JetTranslate, ActionStatements) {
    checkAll({
        {"INSERT INTO T (a, [T].[b]) VALUES (1, 'x')",
         R"(INSERT INTO "T" ("a", "b") VALUES (1, 'x'))"},
        {"INSERT INTO T (a) SELECT b FROM U", R"(INSERT INTO "T" ("a") SELECT "b" FROM "U")"},
        {"INSERT INTO T SELECT b, c FROM U", R"(INSERT BY NAME T: SELECT "b", "c" FROM "U")"},
        {"UPDATE T SET T.a = a + 1 WHERE b = 2",
         R"(UPDATE "T" SET "a" = jet_add("a", 1) WHERE ("b" = 2))"},
        // The qualified target picks the updated table, the last of the join here.
        {"UPDATE T INNER JOIN U ON T.k = U.k SET U.a = T.a",
         R"(UPDATE "U" SET "a" = "T"."a" FROM "T" WHERE ("T"."k" = "U"."k"))"},
        {"UPDATE T LEFT JOIN U ON T.k = U.k SET T.a = 1",
         "ERROR 3251: Updates through outer joins are not supported."},
        {"DELETE * FROM T WHERE a = 1", R"(DELETE FROM "T" WHERE ("a" = 1))"},
        {"DELETE FROM T", R"(DELETE FROM "T")"},
        // Through a join, the rows of the named table go, whichever side of the join it is.
        {"DELETE U.* FROM T INNER JOIN U ON T.k = U.k WHERE T.a = 1",
         R"(DELETE FROM "U" WHERE rowid IN (SELECT "U".rowid FROM "T" INNER JOIN "U" ON ("T"."k" = "U"."k") WHERE ("T"."a" = 1)))"},
        {"DELETE x.* FROM T AS t INNER JOIN Finds AS x ON t.k = x.k",
         R"(DELETE FROM "Finds" WHERE rowid IN (SELECT "x".rowid FROM "T" AS "t" INNER JOIN "Finds" AS "x" ON ("t"."k" = "x"."k")))"},
        {"DROP TABLE [Old T]", R"(DROP TABLE "Old T")"},
    });
}

// A crosstab comes back in pieces: an aggregate template with %1 where the value goes, the head,
// the rest, and GROUP BY followed by ORDER BY on the same key. The IN list keeps its literals as
// text, in the order given.
TEST(JetTranslate, CrosstabAndDdlParts) {
    jet::Translation t;
    Error e;
    ASSERT_TRUE(jet::translate(
        "TRANSFORM Sum(n) SELECT k FROM T WHERE n > 0 GROUP BY k PIVOT c IN ('x', 'Y')", &t, &e));
    EXPECT_EQ(t.kind, jet::Translation::Transform);
    EXPECT_EQ(t.transformAgg, "sum(%1)");
    EXPECT_EQ(t.transformValue, "\"n\"");
    EXPECT_EQ(t.transformHead, "SELECT \"k\"");
    EXPECT_EQ(t.transformRest, "FROM \"T\" WHERE (\"n\" > 0)");
    EXPECT_EQ(t.transformOrder, " GROUP BY \"k\" ORDER BY \"k\"");
    EXPECT_EQ(t.pivotExpr, "\"c\"");
    EXPECT_EQ(t.pivotValues, QStringList({"'x'", "'Y'"}));

    // SHORT maps to TypeInteger, NOT NULL sets required, COUNTER sets autoIncrement, and TEXT(7)
    // gives size 7.
    ASSERT_TRUE(
        jet::translate("CREATE TABLE P (a TEXT(7), n SHORT NOT NULL, c COUNTER, m MEMO)", &t, &e));
    EXPECT_EQ(t.kind, jet::Translation::CreateTable);
    ASSERT_EQ(t.fields.size(), 4);
    EXPECT_EQ(t.fields[0].size, 7);
    EXPECT_EQ(t.fields[1].type, TypeInteger);
    EXPECT_TRUE(t.fields[1].required);
    EXPECT_TRUE(t.fields[2].autoIncrement);
    EXPECT_EQ(t.fields[3].type, TypeMemo);

    // The index fields come back as "-a;n", where the minus marks DESC. WITH PRIMARY also sets
    // unique and required.
    ASSERT_TRUE(jet::translate("CREATE UNIQUE INDEX ix ON P (a DESC, n) WITH PRIMARY", &t, &e));
    EXPECT_EQ(t.kind, jet::Translation::CreateIndex);
    EXPECT_EQ(t.index.fields, "-a;n");
    EXPECT_TRUE(t.index.primary && t.index.unique && t.index.required);
    ASSERT_TRUE(jet::translate("ALTER TABLE P ADD COLUMN z DOUBLE", &t, &e));
    EXPECT_EQ(t.kind, jet::Translation::AlterAdd);
    EXPECT_EQ(t.fields.value(0).type, TypeDouble);
    // DROP INDEX reports its table through intoTable.
    ASSERT_TRUE(jet::translate("DROP INDEX ix ON P", &t, &e));
    EXPECT_EQ(t.kind, jet::Translation::DropIndex);
    EXPECT_EQ(t.intoTable, "P");

    // A plain one-table SELECT carries the keyset an updatable record set walks.
    ASSERT_TRUE(jet::translate("SELECT a, n FROM P AS q WHERE n > ? ORDER BY a", &t, &e));
    EXPECT_EQ(t.baseTable, "P");
    EXPECT_EQ(t.keysetSql, R"(SELECT "q".rowid FROM "P" AS "q" WHERE ("n" > ?) ORDER BY "a")");
    EXPECT_EQ(t.rowSql, R"(SELECT "a", "n" FROM "P" AS "q" WHERE "q".rowid = ?)");
}

TEST(JetTranslate, SavedQueriesAreInlined) {
    // Matches only "Recent", ignoring case; other names get nullopt and are left as table names.
    const jet::QueryLookup q = [](const QString& n) -> std::optional<QString> {
        if (n.compare("Recent", Qt::CaseInsensitive) == 0)
            return QString("SELECT * FROM T WHERE d > #1/1/2024#");
        return std::nullopt;
    };
    // The saved query is inlined as a subquery aliased by the name as the statement wrote it, and
    // its date literal is translated too.
    EXPECT_EQ(translated("SELECT a FROM recent", q),
              R"(SELECT "a" FROM (SELECT * FROM "T" WHERE ("d" > '2024-01-01')) AS "recent")");
}

// Every bad input must fail with the expected number and a description that is not empty. Empty
// text and a lone ';' are syntax errors, while PARAMETERS is reported as unsupported.
TEST(JetTranslate, Errors) {
    struct {
        const char* jet;
        int number;
    } cases[] = {{"", ErrSyntax},
                 {"   ;", ErrSyntax},
                 {"SELECT 'open FROM T", ErrSyntax},
                 {"SELECT [open FROM T", ErrSyntax},
                 {"SELECT a FROM T WHERE d = #1/2/2024", ErrSyntax},
                 {"SELECT a FROM T WHERE a = @x", ErrSyntax},
                 {"SELECT FROM T", ErrSyntax},
                 {"PARAMETERS x Long; SELECT x FROM T", ErrUnsupported},
                 {"MERGE INTO T", ErrSyntax},
                 {"CREATE TABLE P (a BLOBBY)", ErrSyntax}};
    for (const auto& c : cases) {
        jet::Translation t;
        Error e;
        EXPECT_FALSE(jet::translate(c.jet, &t, &e)) << c.jet;
        EXPECT_EQ(e.number, c.number) << c.jet;
        EXPECT_FALSE(e.description.isEmpty()) << c.jet;
    }
}

// jetLike ignores case, so 'A_1' matches 'a[_]#'. # matches one digit, [!…] negates a class, *
// also matches empty text, and [*] matches a literal asterisk.
TEST(JetTranslate, LikeMatchingAndDateBodies) {
    struct {
        const char* value;
        const char* pattern;
        bool match;
    } likes[] = {{"A_1", "a[_]#", true},  {"AB1", "a[_]#", false}, {"b7", "[A-C]#", true},
                 {"d7", "[A-C]#", false}, {"d7", "[!A-C]?", true}, {"ab", "*b", true},
                 {"abc", "*b", false},    {"", "*", true},         {"x*y", "x[*]y", true},
                 {"xzy", "x[*]y", false}};
    for (const auto& c : likes)
        EXPECT_EQ(jet::jetLike(c.value, c.pattern), c.match) << c.value << " " << c.pattern;
    // Two-digit years go to 1900s or 2000s: 99 becomes 1999 and 29 becomes 2029.
    EXPECT_EQ(jet::dateLiteralText("12/31/99"), "1999-12-31");
    EXPECT_EQ(jet::dateLiteralText("1/1/29"), "2029-01-01");
    EXPECT_EQ(jet::dateLiteralText("2024-02-29 12:00 PM"), "2024-02-29 12:00:00");
    // An impossible date or time gives empty text rather than an adjusted value.
    EXPECT_EQ(jet::dateLiteralText("2023-02-29"), "");
    EXPECT_EQ(jet::dateLiteralText("25:00"), "");
}

}  // namespace
