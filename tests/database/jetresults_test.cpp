// Jet expressions and statements run on a real file, with Access's results on an English
// (United States) system. Each table holds one family; values are chosen so that a
// plausible near miss (banker's instead of arithmetic rounding, 1 instead of -1, the ISO
// text instead of the US date, a month end not clamped) fails.

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "database/coretables.h"
#include "database/engine.h"
#include "support/testfiles.h"

using namespace qx::db;

// Test messages name the statement that failed.
static std::ostream& operator<<(std::ostream& o, const QString& s) {
    // Lets the gtest `<<` chain take a QString, so every failure message can carry the SQL text
    // that failed. Being static, it stays local to this test file.
    return o << s.toStdString();
}

namespace {

// Each test gets its own temporary directory holding a new r.mdb, so no test sees another's tables
// or rows.
class JetResults : public ::testing::Test {
  protected:
    void SetUp() override {
        // If the directory could not be made, the test stops here, before a database is created at
        // a path inside it.
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(db.create(dir.filePath("r.mdb"))) << db.lastError().description;
        // One gets exactly one row (k = 1), so eval of a constant expression returns a single
        // value with no ';' separator.
        exec("CREATE TABLE One (k LONG)");
        exec("INSERT INTO One VALUES (1)");
    }
    // A failed ASSERT inside this helper ends only the helper, not the calling test, so later
    // checks in the same test may report follow-on failures.
    void exec(const QString& sql, const QVariantList& p = {}) {
        ASSERT_TRUE(db.execute(sql, p)) << sql << ": " << db.lastError().description;
    }
    // All rows of a SELECT as "a|b;c|d" (Null as \N), or "ERROR <number>".
    QString rows(const QString& sql) {
        // The error callback turns a failing statement into "ERROR n", so an expected error is
        // compared as text like any other result.
        return qxtest::rowsText(
            db, sql, [](const Error& e) { return QStringLiteral("ERROR %1").arg(e.number); });
    }
    // Wraps the expression in a one-row SELECT; for example eval("1 + 1") runs "SELECT 1 + 1 FROM
    // One".
    QString eval(const QString& expr) { return rows("SELECT " + expr + " FROM One"); }
    // The number of the error a statement fails with (0 when it runs).
    int failure(const QString& sql) { return db.execute(sql) ? 0 : db.lastError().number; }
    // Pairs a Jet expression with the exact text rows() must produce for it.
    struct Case {
        const char* expr;
        const char* expected;
    };
    // Uses EXPECT, not ASSERT, so every case is checked and each failing case is reported with its
    // own expression.
    void evalAll(std::initializer_list<Case> cases) {
        for (const Case& c : cases) EXPECT_EQ(eval(c.expr), c.expected) << c.expr;
    }
    // db is declared after dir, so it is destroyed first, as members are destroyed in reverse
    // order of declaration.
    QTemporaryDir dir;
    Database db;
};

// A date minus or plus a number stays a date, while a date minus a date is a number of days.
TEST_F(JetResults, DateArithmetic) {
    exec("CREATE TABLE D (dt DATETIME)");
    // #1/2/2024# is read month first, so it is January 2; dates come back as ISO text.
    exec("INSERT INTO D VALUES (#1/2/2024#)");
    // Traces: "dt - 1.5" is Jan 2 00:00 minus 1 day 12 hours, giving 2023-12-31 12:00:00.
    // "#1/10/2024# - dt" is 10 − 2 = 8 days. "dt - #1/1/2024 12:00#" leaves half a day, 0.5.
    for (const Case& c : std::initializer_list<Case>{
             {"dt - 1", "2024-01-01"},
             {"dt + 1", "2024-01-03"},
             {"dt - 1.5", "2023-12-31 12:00:00"},
             {"#1/10/2024# - dt", "8"},
             {"dt - #1/1/2024 12:00#", "0.5"},
             {"1 + dt", "2024-01-03"},
             // A date compared with a number compares dates (45292 is 2024-01-01).
             {"DateValue(dt) > 45292", "-1"},
             {"DateValue(dt) > 45293", "0"},
             {"DateAdd('d', 0, dt) = 45293", "-1"},
         })
        EXPECT_EQ(rows(QStringLiteral("SELECT %1 FROM D").arg(c.expr)), c.expected) << c.expr;
    // A week back from today finds the row of three days ago only.
    exec("DELETE FROM D");
    // The rows are stored relative to today, so the result does not depend on the day the test
    // runs.
    exec("INSERT INTO D VALUES (Date() - 3)");
    exec("INSERT INTO D VALUES (Date() - 30)");
    // Three days ago is later than today minus 7, but thirty days ago is not, so exactly one row
    // passes.
    EXPECT_EQ(rows("SELECT count(*) FROM D WHERE dt > Date() - 7"), "1");
    // The same filter written as a day difference: 3 > 7 fails and 30 > 7 passes, which again
    // counts one row.
    EXPECT_EQ(rows("SELECT count(*) FROM D WHERE Date() - dt > 7"), "1");
}

// A true comparison yields -1, so it can be summed. Over n = 1..5, n > 3 is true for 4 and 5,
// giving -1 + -1 = -2.
TEST_F(JetResults, ComparisonsAreMinusOne) {
    exec("CREATE TABLE N (n LONG)");
    for (int i = 1; i <= 5; ++i) exec("INSERT INTO N VALUES (?)", {i});
    EXPECT_EQ(rows("SELECT Sum(n > 3) FROM N"), "-2");
    // True equals -1, so comparing the comparison with True finds the same two rows.
    EXPECT_EQ(rows("SELECT count(*) FROM N WHERE (n > 3) = True"), "2");
    // At n = 4, Not(-1) is 0, and the Or is -1 because its left side is true.
    EXPECT_EQ(rows("SELECT n > 3, Not (n > 3), (n > 3) Or (n < 2) FROM N WHERE n = 4"), "-1|0|-1");
    // Concatenating a true comparison gives the text "-1", and Abs turns the true n = 5 into 1.
    EXPECT_EQ(rows("SELECT 'x' & (n > 3), Abs(n = 5) FROM N WHERE n = 5"), "x-1|1");
    EXPECT_EQ(rows("SELECT IIf(n > 3, 'big', 'small') FROM N WHERE n = 1"), "small");
}

// Format rounds half upward: 2.5 with '0' gives 3, unlike Round and CInt below. A trailing comma
// divides by 1000, so 1234567 becomes 1234.567, shown as 1,235. Sections are
// positive;negative;zero;null. 'q y w' on Thursday 1/2/2003 gives quarter 1, day of year 2 and
// weekday 5. A number formatted as a date counts days from 12/30/1899. '@' fills from the right
// unless '!' is given.
TEST_F(JetResults, Format) {
    evalAll({
        {"Format(1.5, '0.00')", "1.50"},
        {"Format(1234.5, '#,##0.00')", "1,234.50"},
        {"Format(2.5, '0')", "3"},
        {"Format(1.005, '0.00')", "1.01"},
        {"Format(5, '00000')", "00005"},
        {"Format(0.5, '#.##')", ".5"},
        {"Format(0.5, '0%')", "50%"},
        {"Format(1234567, '#,##0,')", "1,235"},
        {"Format(12345.678, '0.00E+00')", "1.23E+04"},
        {"Format(0.000123, '0.0E-0')", "1.2E-4"},
        {"Format(-5, '0;(0)')", "(5)"},
        {"Format(-5, '0.0')", "-5.0"},
        {"Format(0, '0;(0);\"zero\"')", "zero"},
        {"Format(Null, '0;(0);0;\"none\"')", "none"},
        {"Format(Null, '0')", "\\N"},
        {"Format(1234.5, 'Currency')", "$1,234.50"},
        {"Format(-1234.5, 'Currency')", "($1,234.50)"},
        {"Format(1234.5, 'Fixed')", "1234.50"},
        {"Format(1234.5, 'Standard')", "1,234.50"},
        {"Format(0.1234, 'Percent')", "12.34%"},
        {"Format(1234.5, 'Scientific')", "1.23E+03"},
        {"Format(1234.5, 'General Number')", "1234.5"},
        {"Format(0, 'Yes/No') & Format(-1, 'True/False') & Format(1, 'On/Off')", "NoTrueOn"},
        {"Format(1.5)", "1.5"},
        {"Format('1.5', '0.00')", "1.50"},
        {"Format(#1/2/2003 7:05:09 AM#)", "1/2/2003 7:05:09 AM"},
        {"Format(#1/2/2003 7:05:09 AM#, 'mm/dd/yyyy')", "01/02/2003"},
        {"Format(#1/2/2003 7:05:09 AM#, 'dddd, mmmm d, yyyy')", "Thursday, January 2, 2003"},
        {"Format(#1/2/2003 7:05:09 AM#, 'ddd mmm yy')", "Thu Jan 03"},
        {"Format(#1/2/2003 7:05:09 AM#, 'h:nn AM/PM')", "7:05 AM"},
        {"Format(#1/2/2003 7:05:09 PM#, 'hh:mm:ss a/p')", "07:05:09 p"},
        {"Format(#13:10:00#, 'hh:mm:ss')", "13:10:00"},
        {"Format(#1/2/2003#, 'q y w')", "1 2 5"},
        {"Format(#12/31/2003#, 'ww')", "53"},
        {"Format(#1/2/2003 7:05:09 AM#, 'General Date')", "1/2/2003 7:05:09 AM"},
        {"Format(#1/2/2003 7:05:09 AM#, 'Long Date')", "Thursday, January 2, 2003"},
        {"Format(#1/2/2003 7:05:09 AM#, 'Medium Date')", "02-Jan-03"},
        {"Format(#1/2/2003 7:05:09 AM#, 'Short Date')", "1/2/2003"},
        {"Format(#1/2/2003 7:05:09 AM#, 'Long Time')", "7:05:09 AM"},
        {"Format(#1/2/2003 7:05:09 PM#, 'Medium Time')", "07:05 PM"},
        {"Format(#1/2/2003 7:05:09 PM#, 'Short Time')", "19:05"},
        {"Format(1.5, 'mm/dd/yyyy hh:nn')", "12/31/1899 12:00"},
        {"Format('abc', '>')", "ABC"},
        {"Format('ABC', '<')", "abc"},
        {"Format('abc', '@@@@@')", "  abc"},
        {"Format('abc', '!@@@@@')", "abc  "},
        {"Format('5551234', '@@@-@@@@')", "555-1234"},
        {"Format('50%d', '@@@@@')", " 50%d"},
    });
}

// DateAdd clamps to the month's end: Jan 31 + 1 month is Feb 29 in 2024. DateDiff counts
// boundaries crossed, not elapsed time: 12/31/2023 to 1/1/2024 is 1 year. With Monday as the first
// day (2), Saturday to Sunday crosses no week start, so the result is 0. DatePart('y', 3/1/2024)
// is 31 + 29 + 1 = 61. DateSerial(2024, 3, 0) is the day before March 1. A bad interval such as
// 'x' is an error. Weekday of Thursday 1/2/2003 is 5 counting from Sunday and 4 counting from
// Monday.
TEST_F(JetResults, DateFunctions) {
    evalAll({
        {"DateAdd('m', 1, #1/31/2024#)", "2024-02-29"},
        {"DateAdd('yyyy', 1, #2/29/2024#)", "2025-02-28"},
        {"DateAdd('q', 1, #11/30/2023#)", "2024-02-29"},
        {"DateAdd('d', -1, #3/1/2024#)", "2024-02-29"},
        {"DateAdd('ww', 2, #1/1/2024#)", "2024-01-15"},
        {"DateAdd('h', 25, #1/1/2024#)", "2024-01-02 01:00:00"},
        {"DateAdd('n', 90, #1/1/2024 23:00#)", "2024-01-02 00:30:00"},
        {"DateAdd('s', -1, #1/1/2024#)", "2023-12-31 23:59:59"},
        {"DateAdd('x', 1, #1/1/2024#)", "ERROR 5"},
        {"DateDiff('yyyy', #12/31/2023#, #1/1/2024#)", "1"},
        {"DateDiff('m', #1/31/2024#, #2/1/2024#)", "1"},
        {"DateDiff('q', #3/31/2024#, #4/1/2024#)", "1"},
        {"DateDiff('d', #1/1/2024 23:00#, #1/2/2024 01:00#)", "1"},
        {"DateDiff('d', #1/10/2024#, #1/1/2024#)", "-9"},
        {"DateDiff('h', #1/1/2024 1:59#, #1/1/2024 2:00#)", "1"},
        {"DateDiff('n', #1/1/2024 1:59:59#, #1/1/2024 2:00:00#)", "1"},
        {"DateDiff('s', #1/1/2024#, #1/1/2024 0:01#)", "60"},
        {"DateDiff('w', #1/1/2024#, #1/14/2024#)", "1"},
        {"DateDiff('ww', #1/6/2024#, #1/7/2024#)", "1"},
        {"DateDiff('ww', #1/6/2024#, #1/7/2024#, 2)", "0"},
        {"DatePart('q', #8/15/2024#)", "3"},
        {"DatePart('y', #3/1/2024#)", "61"},
        {"DatePart('w', #1/7/2024#)", "1"},
        {"DatePart('w', #1/7/2024#, 2)", "7"},
        {"DatePart('ww', #12/31/2024#)", "53"},
        {"DatePart('ww', #1/1/2021#, 2, 2)", "53"},
        {"DatePart('ww', #1/1/2021#, 2, 3)", "52"},
        {"DatePart('h', #1/2/2003 7:05:09 PM#)", "19"},
        {"Weekday(#1/2/2003#) & Weekday(#1/2/2003#, 2)", "54"},
        {"Year(#1/2/2003 7:05:09#) & Month(#1/2/2003#) & Day(#1/2/2003#)", "200312"},
        {"Hour(#7:05:09 PM#) & ':' & Minute(#7:05:09#) & ':' & Second(#7:05:09#)", "19:5:9"},
        {"MonthName(2) & MonthName(2, True)", "FebruaryFeb"},
        {"WeekdayName(1) & WeekdayName(1, True, 2)", "SundayMon"},
        {"DateSerial(2024, 13, 1)", "2025-01-01"},
        {"DateSerial(2024, 3, 0)", "2024-02-29"},
        {"DateSerial(99, 1, 1)", "1999-01-01"},
        {"TimeSerial(13, 10, 0)", "1899-12-30 13:10:00"},
        {"DateValue(#1/2/2003 7:05:09#)", "2003-01-02"},
        {"TimeValue(#1/2/2003 7:05:09#)", "1899-12-30 07:05:09"},
        {"IsDate('1/2/2003') & IsDate('abc')", "-10"},
    });
}

// CStr of a date uses the US form and drops a midnight time or a zero date. CInt rounds half to
// even: 2.5 gives 2 and 3.5 gives 4, and Round does the same. InStr ignores case by default ('B'
// is found at 2) unless compare 0 is given (4). InStrRev and Replace match case by default, so
// lowercase 'x' is left alone. Replace with a start position returns only the text from that
// position on. Val skips spaces and stops at the first non-digit, so ' 1 2 3abc' gives 123. Choose
// and Switch give Null when nothing applies.
TEST_F(JetResults, ConversionsTextAndNumbers) {
    evalAll({
        {"CStr(#1/2/2003 7:00:00 AM#)", "1/2/2003 7:00:00 AM"},
        {"#1/2/2003 7:00:00 AM# & ''", "1/2/2003 7:00:00 AM"},
        {"'on ' & DateAdd('d', 1, #1/2/2003#)", "on 1/3/2003"},
        {"CStr(#13:10:00#)", "1:10:00 PM"},
        {"CStr(#1/2/2003#)", "1/2/2003"},
        {"CStr(TimeSerial(13, 10, 0))", "1:10:00 PM"},
        {"CStr(1.5)", "1.5"},
        {"CInt(2.5) & CInt(3.5)", "24"},
        {"CInt(32768)", "ERROR 6"},
        {"CInt('abc')", "ERROR 3464"},
        {"CLng('12') + 1", "13"},
        {"CDbl('1.5')", "1.5"},
        {"CCur(1.23456789)", "1.2346"},
        {"CBool(5) & CBool('False')", "-10"},
        {"CDate('1/2/2003')", "2003-01-02"},
        {"InStr('abcB', 'B')", "2"},
        {"InStr(1, 'abcB', 'B', 0)", "4"},
        {"InStr(3, 'abcabc', 'a')", "4"},
        {"InStrRev('abcabc', 'b')", "5"},
        {"InStrRev('abcabc', 'b', 4)", "2"},
        {"InStrRev('abcABC', 'b')", "2"},
        {"InStrRev('abcABC', 'b', -1, 1)", "5"},
        {"StrComp('abc', 'ABC') & StrComp('abc', 'ABC', 0) & StrComp('a', 'b')", "01-1"},
        {"StrConv('hello wORLD', 3)", "Hello World"},
        {"StrConv('abc', 1)", "ABC"},
        {"Replace('aXbXc', 'X', '-')", "a-b-c"},
        {"Replace('aXbXc', 'X', '-', 3)", "b-c"},
        {"Replace('aXbXc', 'X', '-', 1, 1)", "a-bXc"},
        {"Replace('axbXc', 'X', '-')", "axb-c"},
        {"String(3, 'xy') & String(2, 65)", "xxxAA"},
        {"'[' & LTrim('  a ') & '|' & RTrim(' a  ') & ']'", "[a | a]"},
        {"UCase('aB') & LCase('aB')", "ABab"},
        {"Str(5) & '|' & Str(-5) & '|' & Str$(1.5)", " 5|-5| 1.5"},
        {"Val('&H1F') & ' ' & Val('&O17') & ' ' & Val(' 1 2 3abc') & ' ' & Val('1.5e2')",
         "31 15 123 150"},
        {"Int(-1.5) & ' ' & Fix(-1.5)", "-2 -1"},
        {"Round(2.5) & ' ' & Round(3.5) & ' ' & Round(-2.5) & ' ' & Round(1.2345, 2)",
         "2 4 -2 1.23"},
        {"Sgn(-3) & ' ' & Sqr(16) & ' ' & Exp(0) & ' ' & Log(1)", "-1 4 1 0"},
        {"Log(0)", "ERROR 5"},
        {"IsNull(Null) & IsNull(1) & IsNumeric('1.5') & IsNumeric('x')", "-10-10"},
        {"Nz(Null, 'd')", "d"},
        {"Choose(2, 'a', 'b', 'c')", "b"},
        {"Choose(4, 'a', 'b')", "\\N"},
        {"Switch(1 > 2, 'a', 2 > 1, 'b')", "b"},
        {"Switch(1 > 2, 'a')", "\\N"},
    });
}

// Text expressions compare without regard to case wherever rows are compared.
TEST_F(JetResults, CaseIgnoredForExpressions) {
    // Both columns hold the same values; "abc " and "ABC" differ only by case and a trailing
    // space.
    exec("CREATE TABLE C (a TEXT(10), Unit TEXT(10))");
    for (const char* v : {"abc ", "ABC", "b2", "a1"}) exec("INSERT INTO C VALUES (?, ?)", {v, v});
    // LIKE 'ab*' matches "abc " and "ABC" regardless of case. After Trim, DISTINCT folds them into
    // one row.
    EXPECT_EQ(rows("SELECT count(*) FROM (SELECT DISTINCT Trim(a) FROM C WHERE a LIKE 'ab*')"),
              "1");
    // Grouping folds abc/ABC into one group, which with b2 and a1 makes 3 groups.
    EXPECT_EQ(rows("SELECT count(*) FROM (SELECT Trim(a) AS t FROM C GROUP BY Trim(a))"), "3");
    // Both spellings of abc are excluded, leaving a1 and b2, which are ordered by the expression.
    EXPECT_EQ(rows("SELECT Trim(Unit) & 'x' FROM C WHERE Unit <> 'ABC' AND Unit <> 'abc ' "
                   "ORDER BY Trim(Unit) & 'x'"),
              "a1x;b2x");
    // Ordering by the alias u in descending order puts B before A.
    EXPECT_EQ(rows("SELECT UCase(Left(Unit, 1)) AS u FROM C WHERE Unit IN ('b2', 'a1') ORDER BY "
                   "u DESC"),
              "B;A");
    // UNION removes "ABC" and "abc" as duplicates when case is ignored, leaving one row.
    EXPECT_EQ(rows("SELECT count(*) FROM (SELECT Trim(a) FROM C WHERE Unit = 'ABC' UNION SELECT "
                   "LCase(a) FROM C WHERE Unit = 'ABC')"),
              "1");
}

// TOP n includes the rows tied with the n-th; TOP n PERCENT rounds up, ties included.
TEST_F(JetResults, TopWithTiesAndPercent) {
    // In descending order the values are 9, 9, 8, 7, 7, 5, 4, 3, 2, 1.
    exec("CREATE TABLE S (u TEXT(5), n LONG)");
    int i = 0;
    for (int v : {5, 9, 7, 9, 3, 7, 1, 2, 8, 4})
        exec("INSERT INTO S VALUES (?, ?)", {QString("u%1").arg(i++), v});
    // The 2nd row is 9 and nothing else ties with it, so exactly two rows come back.
    EXPECT_EQ(rows("SELECT TOP 2 n FROM S ORDER BY n DESC"), "9;9");
    EXPECT_EQ(rows("SELECT TOP 3 n FROM S ORDER BY n DESC"), "9;9;8");
    // The 4th row is a 7 and the 5th is the tied 7, so five rows come back.
    EXPECT_EQ(rows("SELECT TOP 4 n FROM S ORDER BY n DESC"), "9;9;8;7;7");
    // 25% of 10 is 2.5, which rounds up to 3 rows: 1, 2, 3.
    EXPECT_EQ(rows("SELECT TOP 25 PERCENT n FROM S ORDER BY n"), "1;2;3");
    // 40% of 10 is 4 rows, and the tie on 7 adds a fifth.
    EXPECT_EQ(rows("SELECT TOP 40 PERCENT n FROM S ORDER BY n DESC"), "9;9;8;7;7");
    // Without ORDER BY there is nothing to tie on, so 10% of 10 is exactly 1 row.
    EXPECT_EQ(rows("SELECT count(*) FROM (SELECT TOP 10 PERCENT u FROM S)"), "1");
    // Ties count on the whole ORDER BY, an alias standing for its expression.
    EXPECT_EQ(rows("SELECT TOP 1 n, Count(*) AS c FROM S GROUP BY n ORDER BY Count(*) DESC, n"),
              "7|2");
    // Ordered by c alone, the groups 9 and 7 both have a count of 2 and tie, so TOP 1 returns two
    // rows. The earlier query breaks the tie with n.
    EXPECT_EQ(rows("SELECT count(*) FROM (SELECT TOP 1 n, Count(*) AS c FROM S GROUP BY n ORDER "
                   "BY c DESC)"),
              "2");
}

TEST_F(JetResults, CrosstabAliasAndEmptyCounts) {
    exec("CREATE TABLE F (k TEXT(5), c TEXT(5))");
    for (auto [k, c] : {std::pair{"a", "x"}, {"a", "y"}, {"b", "x"}})
        exec("INSERT INTO F VALUES (?, ?)", {k, c});
    // Key b has no 'y' row, so its cell is Null rather than 0; pivot columns x and y follow in
    // order.
    EXPECT_EQ(rows("TRANSFORM Count(k) AS n SELECT k FROM F GROUP BY k PIVOT c"), "a|1|1;b|1|\\N");
}

// SELECT ... INTO types an expression column by what it yields, not by its first row.
TEST_F(JetResults, SelectIntoTypesExpressionsFromAllRows) {
    // Row k = 1 gives Null in every IIf column, so a type taken from the first row alone would
    // have nothing to go on.
    exec("CREATE TABLE V (k LONG, n LONG, s TEXT(20))");
    exec("INSERT INTO V VALUES (1, 5, Null)");
    exec("INSERT INTO V VALUES (2, 100, 'abc')");
    exec("INSERT INTO V VALUES (3, 12, 'x')");
    exec(
        "SELECT k, IIf(k = 1, Null, n) AS N, Len(s) AS L, IIf(k = 1, Null, n / 4) AS Q, "
        "IIf(k = 1, Null, #1/2/2024# + k) AS D INTO W FROM V ORDER BY k");
    // These checks show N holds numbers: as text, "100" would sort before "12" and would not
    // compare numerically with 20.
    EXPECT_EQ(rows("SELECT N FROM W WHERE N > 20"), "100");
    EXPECT_EQ(rows("SELECT N FROM W WHERE N Is Not Null ORDER BY N"), "12;100");
    // The fields are in SELECT order, k, N, L, Q and D, so indexes 1 to 4 are the expression
    // columns: Len gives Long and n / 4 gives Double.
    const QVector<FieldDef> f = db.catalogue().fields("W");
    ASSERT_EQ(f.size(), 5);
    EXPECT_EQ(f[1].type, TypeLong);
    EXPECT_EQ(f[2].type, TypeLong);
    EXPECT_EQ(f[3].type, TypeDouble);
    EXPECT_EQ(f[4].type, TypeDate);
}

// INSERT and UPDATE refuse what the fields cannot hold, as record sets do.
TEST_F(JetResults, ActionStatementsCheckFields) {
    // Builds the XYZ table that the cases below insert into and update.
    ASSERT_TRUE(CreateXYZTable(db, 15, 15));
    ASSERT_TRUE(CreateContextTable(db, 15, 15));
    exec("CREATE TABLE Stage (Unit TEXT(30), ID TEXT(15), Suffix LONG)");
    // Stage's Unit holds 20 characters, which fits its TEXT(30) but, as the last case shows, is
    // refused by XYZ.Unit.
    exec("INSERT INTO Stage VALUES ('A1234567890123456789', '5', 0)");
    struct {
        const char* sql;
        int error;
    } cases[] = {
        {"INSERT INTO XYZ (Unit, ID, Suffix, X) VALUES ('A1234567890123456789', '1', 0, 1)",
         ErrFieldTooSmall},
        {"INSERT INTO XYZ (Unit, ID, Suffix, X) VALUES ('A1', '1', 70000, 1)", ErrOverflow},
        {"INSERT INTO XYZ (Unit, ID, Suffix, X) VALUES ('A1', '1', 0, 'abc')", ErrTypeMismatch},
        {"INSERT INTO XYZ (Unit, ID, Suffix, X) VALUES ('A1', '1', -32769, 1)", ErrOverflow},
        {"INSERT INTO XYZ (Unit, ID, Suffix, X) SELECT 'A1' & Space(20), '1', 0, 1 FROM One",
         ErrFieldTooSmall},
        {"INSERT INTO XYZ SELECT 'A1' AS Unit, '1' AS ID, 99999 AS Suffix FROM One", ErrOverflow},
        {"INSERT INTO XYZ (Unit, ID, Suffix, X) VALUES ('A1', '1', 1, 1)", 0},
        {"INSERT INTO XYZ (Unit, ID, Suffix, X) VALUES ('A1', '2', '7', '2.5')", 0},
        {"UPDATE XYZ SET ID = Space(20) & ID", ErrFieldTooSmall},
        {"UPDATE XYZ SET Suffix = Suffix * 40000", ErrOverflow},
        {"UPDATE XYZ SET X = 'n/a' WHERE ID = '1'", ErrTypeMismatch},
        {"INSERT INTO XYZ SELECT * FROM Stage", ErrFieldTooSmall},
    };
    // Only the two cases expecting 0 add rows, with ID '1' and ID '2'. The UPDATE multiplies their
    // Suffix values 1 and 7 by 40000 and is refused.
    for (const auto& c : cases) EXPECT_EQ(failure(c.sql), c.error) << c.sql;
    // Nothing of a refused statement stays; text numbers were stored as numbers.
    EXPECT_EQ(rows("SELECT Unit, ID, Suffix, X FROM XYZ ORDER BY ID, RecordCounter"),
              "A1|1|1|1;A1|2|7|2.5");
    // A prepared statement checks its bound values too.
    Statement st = db.prepareJet("INSERT INTO XYZ (Unit, ID) VALUES (?, ?)");
    // A 16-character ID built from '9's must be refused through bound values, just as literals
    // are.
    ASSERT_TRUE(st.isValid());
    st.bindAll({QString("U"), QString(16, u'9')});
    EXPECT_FALSE(st.exec());
    EXPECT_EQ(db.lastError().number, ErrFieldTooSmall);
}

// Currency keeps four decimals and rounds when storing.
TEST_F(JetResults, CurrencyKeepsFourDecimals) {
    exec("CREATE TABLE M (c CURRENCY, s SINGLE)");
    // The text '0.5' is stored as a number in the SINGLE column.
    exec("INSERT INTO M VALUES (1.23456789, '0.5')");
    // The copied row gets c = 1.2346 × 3 = 3.7038 and s = 1.5.
    exec("INSERT INTO M (c, s) SELECT c * 3, s * 3 FROM M");
    // Only the copy has s > 1, and 3.7038 / 7 = 0.52911…, which is stored as 0.5291.
    exec("UPDATE M SET c = c / 7 WHERE s > 1");
    EXPECT_EQ(rows("SELECT c, s FROM M"), "1.2346|0.5;0.5291|1.5");
}

// First/Last follow the order the rows were stored in, not the index SQLite scans.
TEST_F(JetResults, FirstLastFollowStoredOrder) {
    // The index on s lets SQLite scan in the order a, b, c, while the rows were inserted b, c, a.
    exec("CREATE TABLE L (s TEXT(5), g LONG)");
    exec("CREATE INDEX ix ON L (s)");
    for (const char* v : {"b", "c", "a"}) exec("INSERT INTO L VALUES (?, 1)", {v});
    // The WHERE on s invites use of the index; First and Last must still give b and a, the first
    // and last rows stored.
    EXPECT_EQ(rows("SELECT First(s), Last(s) FROM L WHERE s > ''"), "b|a");
    EXPECT_EQ(rows("SELECT g, First(s), Last(s) FROM L WHERE s > '' GROUP BY g"), "1|b|a");
}

// The engine's own tables are read-only to statements users type.
TEST_F(JetResults, SystemTablesAreReadOnly) {
    // Creating the index puts a row in MSysQxIndexes, which the check after the loop relies on.
    exec("CREATE TABLE T (a LONG, b COUNTER)");
    exec("CREATE INDEX ia ON T (a)");
    for (const char* sql :
         {"DELETE FROM MSysQxIndexAliases", "DELETE FROM MSysQxIndexes",
          "UPDATE MSysQxFields SET AllowZeroLength = 0",
          "INSERT INTO MSysQxQueries (Name, SQL) VALUES ('q', 'SELECT 1')",
          "DROP TABLE MSysQxFields", "DELETE FROM sqlite_sequence",
          "SELECT * INTO MSysQxQueries FROM T", "CREATE INDEX x ON MSysQxQueries (SQL)",
          "UPDATE T SET a = 1 WHERE a IN (SELECT 1 FROM MSysQxIndexes)",
          "DELETE FROM T WHERE EXISTS (SELECT 1 FROM sqlite_schema)"}) {
        // Statements that only read a system table in a subquery, while writing a user table, run.
        // Every write aimed at the engine's tables is refused.
        const int e = failure(sql);
        if (QString(sql).startsWith("UPDATE T") || QString(sql).startsWith("DELETE FROM T"))
            EXPECT_EQ(e, 0) << sql;
        else
            EXPECT_EQ(e, ErrReadOnly) << sql;
    }
    // The refused DELETE left the index rows in place.
    EXPECT_NE(rows("SELECT count(*) FROM MSysQxIndexes"), "0");
    // The engine itself still writes them.
    exec("CREATE INDEX ib ON T (b)");
    exec("INSERT INTO T (a) VALUES (5)");
    EXPECT_EQ(db.catalogue().indexes("T").size(), 2);
}

// A plain column brings its collation; the other operand stays bare so the column's index
// serves the comparison (an explicit NOCASE on a parameter kept numeric indexes unused).
TEST_F(JetResults, ComparisonsWithAColumnUseItsIndex) {
    // n and s each get an index so the query plans below can show them in use.
    exec("CREATE TABLE P (n LONG, s TEXT(10))");
    exec("CREATE INDEX pn ON P (n)");
    exec("CREATE INDEX ps ON P (s)");
    exec("INSERT INTO P VALUES (1, 'Ab')");
    for (const char* sql : {"SELECT * FROM P WHERE n = ?", "SELECT * FROM P WHERE s = ?",
                            "SELECT * FROM P WHERE n BETWEEN ? AND ?"}) {
        // translate gives the SQLite text; column 3 of each EXPLAIN QUERY PLAN row carries the
        // plan detail.
        Statement st = db.prepare("EXPLAIN QUERY PLAN " + db.translate(sql));
        ASSERT_TRUE(st.isValid()) << sql;
        QString plan;
        while (st.next()) plan += st.textValue(3);
        EXPECT_TRUE(plan.contains("USING INDEX")) << sql << ": " << plan;
    }
    // 'Ab' equals 'aB' through the column's own collation, and Trim(s) = 'AB' through NOCASE on
    // the literal.
    EXPECT_EQ(rows("SELECT n FROM P WHERE s = 'aB' AND Trim(s) = 'AB'"), "1");
}

}  // namespace
