/*
 * Tests the new-plot query builder and its neighbours: the FROM join over up to three tables plus
 * xyz, criteria turned into SQL, value literals by field type, listing a field's values (which
 * also makes an index), subset names, the quick-plot list and its settings file, and the
 * command-line "where:" plot. NewPlotSite builds a site with extra Context fields and a Notes
 * table, then adds five objects and seven shots. plotted() runs a statement through
 * PlotValuesPlot, reads back each workbook row as Unit-ID-Suffix, sorts the list and closes the
 * plot. A ScriptedPrompter records every message, so tests can check that a refusal shows one
 * exact text and a good query shows none.
 */
#include <gtest/gtest.h>

#include <QProcess>
#include <QSet>
#include <QTemporaryDir>

#include "database/auxtables.h"
#include "database/coretables.h"
#include "database/site.h"
#include "selection/newplot.h"
#include "selection/plotcommands.h"
#include "selection/quickplots.h"
#include "selection/workbook.h"
#include "shell/ini.h"
#include "shell/prompter.h"

using namespace qx;
using namespace qx::sel;
using db::Database;

namespace {

// A small site: six objects with text, date, yes/no and number fields on Context (nulls,
// an empty text, a quote and mixed case among them), a one-row-per-object Notes table and a
// shot whose object has no Context row.
class NewPlotSite : public ::testing::Test {
  protected:
    QTemporaryDir dir;
    Database db;
    CurrentPlotState st;
    ScriptedPrompter prompts;
    // guard is declared after prompts, so it is built after the prompter exists and destroyed
    // before it.
    PrompterGuard guard{&prompts};

    void SetUp() override {
        ASSERT_TRUE(db.create(dir.filePath("site.mdb")));
        ASSERT_TRUE(db::CreateSiteTables(db, {}));
        // add() puts one field on an existing table; ASSERT_TRUE inside the lambda ends only the
        // lambda, so the test keeps going after a failure here.
        const auto add = [&](const QString& t, const QString& name, int type, int size = 0) {
            db::FieldDef f;
            f.name = name;
            f.type = type;
            f.size = size;
            ASSERT_TRUE(db.catalogue().addField(t, f));
        };
        add("Context", "Level", db::TypeText, 10);
        add("Context", "Code", db::TypeText, 30);
        add("Context", "Found", db::TypeDate);
        add("Context", "Bagged", db::TypeBoolean);
        add("Context", "Weight", db::TypeDouble);
        add("Context", "Remarks", db::TypeMemo);
        // text() sets only name and size, leaving the type at FieldDef's default.
        const auto text = [](const char* name, int size) {
            db::FieldDef f;
            f.name = name;
            f.size = size;
            return f;
        };
        ASSERT_TRUE(db.catalogue().createTable(
            "Notes", {text("Unit", 15), text("ID", 15), text("Note", 20)}));
        // The catalogue is refreshed after the schema changes, before rows go in and fields are
        // resolved.
        db.catalogue().refresh();

        // N is a null QVariant. It gives a null Level, Code or Weight where the data calls for
        // one.
        const QVariant N;
        // Object B-1 differs from A-1 in level (null against "B") and bagged, and A-2 has level
        // "b", so tests can tell case-blind matches from null matches.
        object("A", "1", "B", "Bone", "#05/01/2026#", "True", 1.5);
        object("A", "2", "b", "O'Brien flint", "#05/02/2026#", "False", 10);
        object("A", "3", "C", N, "Null", "Null", -2);
        object("A", "4", "", "Lithic", "#06/01/2026#", "True", N);
        object("B", "1", N, "Bone", "#05/01/2026#", "False", 300);
        shot("A", "1", 0, 1);
        shot("A", "1", 1, 2);
        shot("A", "2", 0, 3);
        shot("A", "3", 0, 4);
        shot("A", "4", 0, 5);
        shot("B", "1", 0, 6);
        shot("Z", "9", 0, 7);  // no Context row: never plotted
        // Only A-1, A-2 and B-1 get a note, so a join through Notes drops A-3 and A-4.
        for (const auto& [u, i, n] :
             {std::tuple{"A", "1", "dry"}, {"A", "2", "wet"}, std::tuple{"B", "1", "dry"}})
            ASSERT_TRUE(db.execute("INSERT INTO Notes (Unit, ID, Note) VALUES (?, ?, ?)",
                                   {u, db::JustifyID(i, 15), n}));
    }
    void object(const QString& unit, const QString& id, const QVariant& level, const QVariant& code,
                const QString& found, const QString& bagged, const QVariant& weight) {
        // Found and Bagged are spliced into the SQL as literal text (a #mm/dd/yyyy# date, True,
        // False or Null), while the other values are bound. The ID is padded to width 15 like
        // every stored ID.
        ASSERT_TRUE(
            db.execute("INSERT INTO Context (Unit, ID, Level, Code, Found, Bagged, Weight) "
                       "VALUES (?, ?, ?, ?, " +
                           found + ", " + bagged + ", ?)",
                       {unit, db::JustifyID(id, 15), level, code, weight}))
            << db.lastError().description.toStdString();
    }
    void shot(const QString& unit, const QString& id, int suffix, double z) {
        ASSERT_TRUE(
            db.execute("INSERT INTO XYZ (Unit, ID, Suffix, X, Y, Z) VALUES (?, ?, ?, 1, 1, ?)",
                       {unit, db::JustifyID(id, 15), suffix, z}));
    }

    // A criterion choosing listed values by their text ("<ALL>" for the first entry).
    Criterion pick(const QString& field, CompareOp op, const QStringList& texts,
                   Connector c = Connector::And) {
        // Each text is matched exactly against the listed entries, so the criterion holds the
        // listed values in the form the listing gives them. An unlisted text fails the test but is
        // skipped, and "<ALL>" only sets allSelected.
        Criterion k;
        k.fieldText = field;
        k.op = op;
        k.connector = c;
        const auto f = resolveField(db, field);
        EXPECT_TRUE(f) << field.toStdString();
        // If the field does not resolve, the criterion goes back with no values, which the builder
        // refuses.
        if (!f) return k;
        const QVector<ListValue> listed = ListFieldValues(db, *f);
        for (const QString& t : texts) {
            if (t == "<ALL>") {
                k.allSelected = true;
                continue;
            }
            bool found = false;
            for (const ListValue& v : listed)
                if (v.text == t) k.values.push_back(v), found = true;
            EXPECT_TRUE(found) << "not listed: " << t.toStdString();
        }
        return k;
    }
    Criterion typed(const QString& field, CompareOp op, const QString& text,
                    Connector c = Connector::And) {
        // The typed text is left unchecked and the field unresolved; parsing, trimming and refusal
        // all happen in BuildNewPlotSql.
        Criterion k;
        k.fieldText = field;
        k.op = op;
        k.connector = c;
        k.textValue = text;
        return k;
    }

    // The shots a statement plots, as "Unit-ID-Suffix", through the workbook layer.
    QStringList plotted(const QString& sql) {
        PlotRequest req;
        req.sql = sql;
        const PlotOutcome out = PlotValuesPlot(db, st, req);
        QStringList shots;
        if (out.ok) {
            // IDs come back padded, so they are trimmed before "A-1-0" style names are formed.
            db.forEachRow("SELECT Unit, ID, Suffix FROM [" + st.WorkbookDataTable + "]", {},
                          [&](const db::Statement& r) {
                              shots << r.textValue(0) + "-" + r.textValue(1).trimmed() + "-" +
                                           QString::number(r.intValue(2));
                              return true;
                          });
            WorkbookStore(db, st).ClosePlot([] { return false; });
        }
        // Sorting makes the check independent of the order in which the query returns rows.
        shots.sort();
        return shots;
    }
};

// The first table always anchors the joins: [b] and [c] each join back to [a], and each earlier
// join is put in parentheses. If xyz is listed, it takes its place in the chain with the first
// table as the other side of its ON. If xyz is not listed, it is joined last, again against [a].
TEST(NewPlotSql, FromPartJoinsUpToThreeTablesAndXyz) {
    const QString on12 = " ON [a].Unit=[b].Unit and [a].id=[b].id";
    const QString on31 = " ON [c].Unit=[a].Unit and [c].id=[a].id";
    const QString xyzOn = " inner join xyz ON [a].Unit=xyz.Unit and [a].id=xyz.id";
    const struct {
        QStringList tables;
        QString from;
    } cases[] = {
        {{"[xyz]"}, " FROM [xyz]"},
        {{"[a]", "[xyz]"}, " FROM [a] inner join [xyz] ON [a].Unit=[xyz].Unit and [a].id=[xyz].id"},
        {{"[a]", "[b]", "[XYZ]"},
         " FROM ([a] inner join [b]" + on12 +
             ") inner join [XYZ] ON [XYZ].Unit=[a].Unit and [XYZ].id=[a].id"},
        {{"[a]"}, " FROM [a]" + xyzOn},
        {{"[a]", "[b]"}, " FROM ([a] inner join [b]" + on12 + ")" + xyzOn},
        {{"[a]", "[b]", "[c]"},
         " FROM (([a] inner join [b]" + on12 + ") inner join [c]" + on31 + ")" + xyzOn},
    };
    for (const auto& c : cases)
        EXPECT_EQ(newPlotFrom(c.tables), c.from) << c.tables.join(",").toStdString();
}

TEST_F(NewPlotSite, StatementTextOfOneAndOfSeveralValues) {
    // One "=" value, then two "<>" values under AND on the same table.
    Criteria c;
    // A single "=" value is put in parentheses alone. The two "<>" values are joined by AND, the
    // quote in O'Brien is doubled, and field names take the catalogue's case ([Level]) while
    // fieldTexts keep the typed text.
    c[0] = pick("[Context].[level]", CompareOp::Equal, {"B"});
    c[1] = pick("[Context].[code]", CompareOp::Unequal, {"Bone", "O'Brien flint"});
    NewPlotQuery q = BuildNewPlotSql(db, c);
    ASSERT_EQ(q.status, NewPlotQuery::Ok);
    EXPECT_EQ(q.sql,
              "SELECT xyz.Unit, xyz.id, xyz.x, xyz.y, xyz.z, xyz.suffix FROM [Context] inner join "
              "xyz ON [Context].Unit=xyz.Unit and [Context].id=xyz.id WHERE ( "
              "[Context].[Level]='B') AND ( [Context].[Code]<>'Bone' AND "
              "[Context].[Code]<>'O''Brien flint')");
    EXPECT_EQ(q.fieldTexts, QStringList({"[Context].[level]", "[Context].[code]"}));

    // "<ALL>" alone restricts nothing: no WHERE.
    c = {};
    c[0] = pick("[Context].[level]", CompareOp::Equal, {"<ALL>"});
    q = BuildNewPlotSql(db, c);
    ASSERT_EQ(q.status, NewPlotQuery::Ok);
    EXPECT_FALSE(q.sql.contains("WHERE"));
}

// Traced against the fixture: "B" also matches "b" (A-2). The empty entry matches the empty text
// of A-4 and the null of B-1. "> B" leaves only C (A-3), because "b" counts as equal. "15e-1" is
// 1.5 (A-1's two shots). Between 0 and 5 drops A-3's -2 and B-1's 300. "<ALL>" makes its whole
// slot match everything, even with "C" picked, so only Lithic (A-4) is left. With Notes "dry" (A-1
// and B-1), z > 1.5 (drops A-1-0) and a non-empty level (drops B-1), only A-1-1 is left. Z-9 never
// shows, since it has no Context row.
TEST_F(NewPlotSite, CriteriaPlotExactlyTheMatchingShots) {
    const QString level = "[Context].[level]", code = "[Context].[code]",
                  found = "[Context].[found]", bagged = "[Context].[bagged]",
                  weight = "[Context].[weight]";
    const auto E = CompareOp::Equal, U = CompareOp::Unequal, G = CompareOp::Greater,
               L = CompareOp::Less;
    const struct {
        const char* what;
        Criteria c;
        QStringList shots;
    } cases[] = {
        {"text, any case", {pick(level, E, {"B"})}, {"A-1-0", "A-1-1", "A-2-0"}},
        {"text with a quote", {pick(code, E, {"O'Brien flint"})}, {"A-2-0"}},
        {"two values under = (OR)",
         {pick(code, E, {"Bone", "Lithic"})},
         {"A-1-0", "A-1-1", "A-4-0", "B-1-0"}},
        {"two values under <> (AND)", {pick(code, U, {"Bone", "Lithic"})}, {"A-2-0"}},
        {"empty entry: null and empty text", {pick(level, E, {""})}, {"A-4-0", "B-1-0"}},
        {"not the empty entry", {pick(level, U, {""})}, {"A-1-0", "A-1-1", "A-2-0", "A-3-0"}},
        {"greater than a text", {pick(level, G, {"B"})}, {"A-3-0"}},
        {"number greater", {typed(weight, G, "2")}, {"A-2-0", "B-1-0"}},
        {"number less, signed", {typed(weight, L, " -1 ")}, {"A-3-0"}},
        {"number equal, exponent", {typed(weight, E, "15e-1")}, {"A-1-0", "A-1-1"}},
        {"between (two slots)", {typed(weight, G, "0"), typed(weight, L, "5")}, {"A-1-0", "A-1-1"}},
        {"date equal", {pick(found, E, {"2026-05-01"})}, {"A-1-0", "A-1-1", "B-1-0"}},
        {"date after", {pick(found, G, {"2026-05-01"})}, {"A-2-0", "A-4-0"}},
        {"date empty", {pick(found, E, {""})}, {"A-3-0"}},
        {"yes", {pick(bagged, E, {"True"})}, {"A-1-0", "A-1-1", "A-4-0"}},
        {"no", {pick(bagged, E, {"False"})}, {"A-2-0", "B-1-0"}},
        {"AND between slots", {pick(level, E, {"B"}), pick(code, E, {"Bone"})}, {"A-1-0", "A-1-1"}},
        {"OR between slots",
         {pick(level, E, {"B"}), pick(code, E, {"Bone"}, Connector::Or)},
         {"A-1-0", "A-1-1", "A-2-0", "B-1-0"}},
        {"<ALL> restricts nothing",
         {pick(level, E, {"<ALL>"})},
         {"A-1-0", "A-1-1", "A-2-0", "A-3-0", "A-4-0", "B-1-0"}},
        {"<ALL> with a value",
         {pick(level, E, {"<ALL>", "C"}), pick(code, E, {"Lithic"})},
         {"A-4-0"}},
        {"two tables",
         {pick("[Notes].[note]", E, {"dry"}), pick(code, E, {"Bone"})},
         {"A-1-0", "A-1-1", "B-1-0"}},
        {"xyz among three tables",
         {pick("[Notes].[note]", E, {"dry"}), typed("[xyz].[z]", G, "1.5"), pick(level, U, {""})},
         {"A-1-1"}},
    };
    for (const auto& c : cases) {
        const NewPlotQuery q = BuildNewPlotSql(db, c.c);
        ASSERT_EQ(q.status, NewPlotQuery::Ok) << c.what << prompts.texts().join("|").toStdString();
        EXPECT_EQ(plotted(q.sql), c.shots) << c.what << "\n" << q.sql.toStdString();
    }
    // None of the good queries above may raise a message.
    EXPECT_TRUE(prompts.calls().empty()) << prompts.texts().join("|").toStdString();
}

TEST_F(NewPlotSite, RefusalsStopBeforeAnyPlot) {
    const struct {
        Criteria c;
        NewPlotQuery::Status status;
        QString message;
    } cases[] = {
        {{}, NewPlotQuery::NoVariable, ""},
        {{typed("[Context].[weight]", CompareOp::Equal, "1 or 1=1")},
         NewPlotQuery::Refused,
         "This field requires a numeric argument."},
        {{typed("[Context].[weight]", CompareOp::Equal, "1,5")},
         NewPlotQuery::Refused,
         "This field requires a numeric argument."},
        {{typed("[Context].[weight]", CompareOp::Equal, " ")},
         NewPlotQuery::Refused,
         "No values selected for [Context].[weight]"},
        {{pick("[Context].[level]", CompareOp::Equal, {})},
         NewPlotQuery::Refused,
         "No values selected for [Context].[level]"},
        {{typed("[Context].[remarks]", CompareOp::Equal, "x")},
         NewPlotQuery::Refused,
         "Unrecognized field type"},
        {{typed("[Context].[level]) OR (1=1", CompareOp::Equal, "x")},
         NewPlotQuery::Refused,
         "Unrecognized field type"},
    };
    for (const auto& c : cases) {
        prompts.clear();
        const NewPlotQuery q = BuildNewPlotSql(db, c.c);
        EXPECT_EQ(q.status, c.status) << c.message.toStdString();
        EXPECT_TRUE(q.sql.isEmpty());
        EXPECT_EQ(prompts.texts(), c.message.isEmpty() ? QStringList() : QStringList{c.message});
    }
}

TEST_F(NewPlotSite, ValueLiteralsByFieldType) {
    const struct {
        const char* field;
        QString value;
        std::optional<QString> literal;  // nullopt: refused with `message`
        QString message;
    } cases[] = {
        {"[Context].[code]", "O'Brien", "'O''Brien'", ""},
        {"Context.Code", "it''s", "'it''''s'", ""},
        {"[Context].[found]", "5/1/2026", "#05/01/2026#", ""},
        {"[Context].[found]", "2026-05-01 13:05", "#05/01/2026 13:05:00#", ""},
        {"[Context].[found]", "2026-13-45", std::nullopt, "not date"},
        {"[Context].[found]", "1/1/2026# OR 1=1 OR #1/1/2026", std::nullopt, "not date"},
        {"[Context].[weight]", "-1.25E2", "-125", ""},
        {"[Context].[weight]", "7", "7", ""},
        {"[Context].[weight]", "7; DROP TABLE XYZ", std::nullopt,
         "This field requires a numeric argument."},
        {"[Context].[bagged]", "-1", "True", ""},
        {"[Context].[bagged]", "maybe", std::nullopt, "This field requires True or False."},
    };
    for (const auto& c : cases) {
        prompts.clear();
        EXPECT_EQ(FormatValueLiteral(db, c.field, c.value), c.literal) << c.value.toStdString();
        EXPECT_EQ(prompts.texts(), c.message.isEmpty() ? QStringList() : QStringList{c.message});
    }
}

TEST_F(NewPlotSite, ListingMakesTheFieldIndexAndMergesEmptyEntries) {
    EXPECT_FALSE(db::IndexExists(db, "Context", "level"));
    const auto indexes = db.catalogue().indexes("Context").size();
    // The field resolves in any case and comes back with the catalogue's table name "Context".
    const auto f = resolveField(db, "[context].[LEVEL]");
    ASSERT_TRUE(f);
    EXPECT_EQ(f->table, "Context");
    QStringList texts;
    for (const ListValue& v : ListFieldValues(db, *f)) texts << v.text;
    // The null and the empty text merge into one "" entry first, and "B" and "b" appear once as
    // "B".
    EXPECT_EQ(texts, QStringList({"", "B", "C"}));
    EXPECT_TRUE(db::IndexExists(db, "Context", "level"));
    EXPECT_EQ(db.catalogue().indexes("Context").size(), indexes + 1);
    // Bracketed names are taken to be the same field, so no second index is made.
    EnsureFieldIndex(db, "[Context]", "[Level]");  // bracketed names: no second index
    EXPECT_EQ(db.catalogue().indexes("Context").size(), indexes + 1);

    texts.clear();
    for (const ListValue& v : ListFieldValues(db, *resolveField(db, "[Context].[bagged]")))
        texts << v.text;
    // Bagged lists its null as "" first, then True and False.
    EXPECT_EQ(texts, QStringList({"", "True", "False"}));  // in stored order: -1, 0
}

TEST_F(NewPlotSite, SubsetNameFromTheBoxOrTheOnlyValue) {
    const struct {
        Criteria c;
        QString box;
        QString name;
    } cases[] = {
        {{pick("[Context].[code]", CompareOp::Equal, {"O'Brien flint"})}, "", "O'brien flint"},
        {{pick("[Context].[code]", CompareOp::Equal, {"Bone"})}, " Mine ", "Mine"},
        {{pick("[Context].[code]", CompareOp::Equal, {"Bone", "Lithic"})}, "", ""},
        {{pick("[Context].[code]", CompareOp::Equal, {"Bone"}),
          typed("[xyz].[z]", CompareOp::Greater, "1")},
         "",
         "Bone"},
    };
    for (const auto& c : cases) EXPECT_EQ(BuildNewPlotSql(db, c.c, c.box).subsetName, c.name);
}

TEST_F(NewPlotSite, QuickPlotListRoundTripsAndSurvivesReopening) {
    QStringList list;
    const QStringList three = {"[Context].[level]", "[Context].[code]", "[xyz].[z]"};
    // A set that differs only in order or case (the second call) is not added again; a set with
    // fewer fields counts as new.
    EXPECT_TRUE(addQuickPlot(list, three));
    EXPECT_FALSE(addQuickPlot(list, {"[xyz].[Z]", "[Context].[level]", "[Context].[code]"}));
    EXPECT_EQ(list.size(), 1);
    EXPECT_TRUE(addQuickPlot(list, {"[Context].[level]", "[Context].[code]"}));  // fewer fields
    // Three entries plus ten more against a cap of 10 drops the two oldest, and new entries go to
    // the front.
    for (int i = 0; i < 10; ++i) addQuickPlot(list, {QString("[Context].[f%1]").arg(i)});
    EXPECT_EQ(list.size(), 10);
    EXPECT_EQ(list.first(), "[Context].[f9]");
    EXPECT_EQ(list.last(), "[Context].[f0]");  // the two oldest fell off

    const QString ini = dir.filePath("site.ini");
    const QStringList stored = {"[Context].[level]/[xyz].[z]", "[Gone].[level]/[Context].[code]",
                                "[Context].[Missing]", "[Context].[code]"};
    ASSERT_TRUE(WriteQuickPlots(ini, list));
    // The second, shorter write must leave the file holding exactly the four stored entries.
    ASSERT_TRUE(WriteQuickPlots(ini, stored));  // a shorter list removes the later keys
    EXPECT_EQ(ReadQuickPlots(ini), stored);

    // Reopening: an entry is shown when its first field exists.
    db.close();
    ASSERT_TRUE(db.open(dir.filePath("site.mdb")));
    QStringList shown;
    for (const db::QuickPlotEntry& e : LoadQuickPlots(db, ini)) shown << e.caption;
    // Only entries whose first field exists on the reopened database are loaded: [Gone] and
    // [Context].[Missing] are dropped, and the second field of stored[0] is not checked.
    EXPECT_EQ(shown, QStringList({stored[0], stored[3]}));
    EXPECT_EQ(LoadQuickPlots(db, ini).first().field, "level");

    // Recording through the site state writes the file, newest first.
    db::Site site;
    site.paths.DatabaseINIFile = ini;
    site.QuickPlots = LoadQuickPlots(db, ini);
    EXPECT_TRUE(UpDateQuickPlotMenu(site, {"[Context].[found]"}));
    // This set reorders stored[0], so it is not recorded again and the file gets only
    // "[Context].[found]" at the front.
    EXPECT_FALSE(UpDateQuickPlotMenu(site, {"[xyz].[z]", "[Context].[level]"}));
    EXPECT_EQ(ReadQuickPlots(ini), QStringList({"[Context].[found]", stored[0], stored[3]}));
    // Spaces around each part are trimmed, and any part without a dot makes the whole text
    // invalid.
    EXPECT_EQ(quickPlotFields(" [a].[b] / [c].[d] "), QStringList({"[a].[b]", "[c].[d]"}));
    EXPECT_EQ(quickPlotFields("[a].[b]/nodot"), std::nullopt);
}

TEST_F(NewPlotSite, CliWherePlotsTheMatchingShots) {
    // The database is closed so the command-line process can open the same file.
    db.close();
    const struct {
        QString word;
        int code;
        QString records;
    } cases[] = {
        {"where:Context.Level='b' AND xyz.Suffix=0", 0, "records\t2"},
        {"where:Context.Code='O''Brien flint'", 0, "records\t1"},
        {"where:Context.Level='none'", 1, ""},
    };
    for (const auto& c : cases) {
        QProcess p;
        p.start(QX_CLI_PATH, {"plot", dir.filePath("site.mdb"), c.word});
        ASSERT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitCode(), c.code) << c.word.toStdString();
        if (!c.records.isEmpty()) {
            EXPECT_TRUE(QString::fromUtf8(p.readAllStandardOutput()).contains(c.records))
                << c.word.toStdString();
        }
    }
}

}  // namespace
