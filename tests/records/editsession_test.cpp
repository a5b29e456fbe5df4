/*
 * Exercises the record editor: check digits on object IDs, the per-database field list and its
 * .fld copies, and an EditSession over the EditFixture site that shows an object, saves typed
 * values, shifts z with the prism height, deletes shots or whole objects, and offers thumbnails.
 * Most tests call setFields or find first, because edits, saves and deletes act on the object
 * currently shown. Scripted answers are queued before the call that asks for them, and the texts
 * the prompter was shown are checked afterwards.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "database/coretables.h"
#include "database/engine.h"
#include "editfixture.h"
#include "records/checkdigit.h"
#include "records/editsession.h"
#include "records/fieldlists.h"
#include "shell/ini.h"
#include "shell/prompter.h"

using namespace qx;
using namespace qx::rec;

using recfixture::EditFixture;

// Every expected digit is the last digit of the summed character codes of the upper-cased, trimmed
// unit and ID: A, 1, 2 and 7 give 65+49+50+55 = 219, hence .9, and a trailing space on the unit
// changes nothing.
TEST(CheckDigit, SumsCharacterCodes) {
    const struct {
        const char *unit, *id, *digit;
    } cases[] = {{"A12", "7", ".9"},   {"a12", " 7 ", ".9"}, {"D12", "123", ".7"},
                 {"A12", "345", ".0"}, {"A12", "70", ".7"},  {"A12", "07", ".7"},
                 {"A21", "7", ".9"},  // swapped characters are not caught, by design
                 {"A12 ", "7", ".9"},  {"A12", "b7", ".5"},  // letters of the ID count upper-cased
                 {"A12", "B7", ".5"}};
    for (const auto& c : cases) EXPECT_EQ(CheckDigit(c.unit, c.id), c.digit) << c.unit << c.id;
}

// The part before the dot comes back as id either way; an ID with no dot counts as valid, while a
// dot followed by anything but one correct digit does not.
TEST(CheckDigit, Verify) {
    const struct {
        const char *unit, *id, *base;
        bool valid;
    } cases[] = {{"A12", "7.9", "7", true},   {"A12", "7.3", "7", false},
                 {"A12", "7.99", "7", false}, {"A12", "7", "7", true},
                 {"a12", " 7.9 ", "7", true}, {"A12", "7.", "7", false},
                 {"A12", "7.x", "7", false},  {"D12", "123.7", "123", true}};
    for (const auto& c : cases) {
        const CheckedId r = VerifyCheckDigit(c.unit, c.id);
        EXPECT_EQ(r.id, c.base) << c.id;
        EXPECT_EQ(r.valid, c.valid) << c.id;
    }
}

// The ini lists xyz first and includes an unknown field and table, yet the rows come out in the
// order context, finds, xyz, lower-cased and without the unknowns.
TEST_F(EditFixture, FieldListReadsKnownFieldsInLowerCase) {
    QStringList labels;
    for (const EditRow& r : session->rows()) labels << r.label();
    EXPECT_EQ(labels, QStringList({"context.unit", "context.id", "context.level", "context.weight",
                                   "context.found", "context.washed", "context.pieces",
                                   "finds.note", "xyz.unit", "xyz.id", "xyz.suffix", "xyz.prism",
                                   "xyz.x", "xyz.y", "xyz.z"}));
    // Key rows are locked: ID rows by the "ends in id" rule, and the unit rows.
    for (const EditRow& r : session->rows())
        EXPECT_EQ(r.readOnly, r.ref.field == u"unit" || r.ref.field == u"id")
            << r.label().toStdString();
}

TEST_F(EditFixture, FieldListWrittenPerDatabaseAndToFldFiles) {
    // Each change rewrites this database's own ini key in lower case.
    session->removeRow(row("context.pieces"));
    // note is already shown and bogus is no field of Finds, so only Unit is added, placed after
    // the existing note.
    EXPECT_EQ(session->addFields("Finds", {"Unit", "note", "bogus"}), 1);
    EXPECT_EQ(iniValue(ini, "[editfields]", "context"), "unit,id,level,weight,found,washed");
    EXPECT_EQ(iniValue(ini, "[editfields]", "finds"), "note,unit");

    // Removing a table's last row removes its key.
    session->removeRow(row("finds.note"));
    session->removeRow(row("finds.unit"));
    EXPECT_EQ(iniValue(ini, "[editfields]", "finds"), "");
    QFile f(ini);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_FALSE(f.readAll().toLower().contains("finds="));
    f.close();

    // Save as ".fld" (an existing file: No asks again, Yes overwrites), then open another.
    const QString fld = dir.filePath("mine.fld");
    QFile(fld).open(QIODevice::WriteOnly);
    // Queued in the order of asking: the existing mine.fld, No to overwriting it, then a second
    // path without an extension, which is saved as other.fld.
    prompts.pushPath(fld);
    prompts.pushAnswer(Answer::No);
    prompts.pushPath(dir.filePath("other"));
    ASSERT_TRUE(session->saveFieldListAs());
    EXPECT_EQ(prompts.texts().count("File exists.  Overwrite?"), 1);
    const QString other = dir.filePath("other.fld");
    QFile o(other);
    ASSERT_TRUE(o.open(QIODevice::ReadOnly));
    const QString written = QString::fromLatin1(o.readAll());
    EXPECT_TRUE(written.startsWith("[editfields]")) << written.toStdString();
    EXPECT_TRUE(written.contains("xyz=unit,id,suffix,prism,x,y,z"));
    o.close();

    QFile g(fld);
    ASSERT_TRUE(g.open(QIODevice::WriteOnly));
    g.write("[editfields]\r\nfinds=NOTE\r\nxyz=z\r\n");
    g.close();
    // Opening a .fld replaces every row and rewrites the database's ini, so context loses its key,
    // xyz keeps only z, and NOTE is read back lower-cased.
    ASSERT_TRUE(session->openFieldList(fld));
    ASSERT_EQ(session->rows().size(), 2);
    EXPECT_EQ(iniValue(ini, "[editfields]", "xyz"), "z");
    EXPECT_EQ(iniValue(ini, "[editfields]", "context"), "");
    EXPECT_EQ(ReadFieldList(db, ini, session->dataTables()),
              FieldList({{"finds", "note"}, {"xyz", "z"}}));
}

TEST_F(EditFixture, ShowsPickedShotAndIndexesBareTables) {
    ASSERT_FALSE(db.catalogue().index("Finds", "SqidIndex"));
    // Suffix 1 of object 7 is shown, so X reads 11, and 42 is kept as the current plot point.
    ASSERT_EQ(session->setFields("A12", "7", 1, 42), ShowResult::Shown);
    EXPECT_EQ(session->id(), id7);
    EXPECT_EQ(session->currentPoint(), 42);
    EXPECT_EQ(text("xyz.suffix"), "1");
    EXPECT_EQ(text("xyz.x"), "11");
    EXPECT_EQ(text("xyz.z"), "101.23");
    EXPECT_EQ(text("context.level"), "L1");
    EXPECT_EQ(text("context.weight"), "2.5");
    EXPECT_EQ(text("context.found"), "2023-07-14");
    EXPECT_EQ(text("context.washed"), "True");
    EXPECT_EQ(text("finds.note"), "burnt");
    // Showing the object created the index that Finds lacked.
    EXPECT_TRUE(db.catalogue().index("Finds", "SqidIndex"));
    // Object 7's shots run from 0 to 2, and the unit's highest ID is 8.
    EXPECT_EQ(session->idBox().maxSuffix, 2);
    EXPECT_FALSE(session->idBox().suffixRed);
    EXPECT_EQ(session->idBox().maxId, 8);

    // A suffix above the object's last shot.
    EXPECT_EQ(session->setFields("A12", "7", 3, 0), ShowResult::NotInDatabase);
    EXPECT_EQ(prompts.texts().back(), "Artifact not in database");
    EXPECT_FALSE(session->hasObject());
    EXPECT_EQ(text("xyz.z"), "");
}

TEST_F(EditFixture, FindsTypedUnitId) {
    const struct {
        const char *unit, *id;
        EditSession::FindResult::Kind kind;
        const char* message;
    } cases[] = {
        {"a12-", "7.9", EditSession::FindResult::Shown, nullptr},
        {"A12", "8", EditSession::FindResult::Shown, nullptr},
        {"A12", "7.3", EditSession::FindResult::ParityError, "Parity error -- verify number"},
        {"A12", "1234567890123456", EditSession::FindResult::Refused,
         "The ID '1234567890123456' is longer than 15 characters."},
        {"A12", "", EditSession::FindResult::MaxId, nullptr},
    };
    // a12- with 7.9 is found, so the unit's case and a trailing dash are tolerated and 9 is the
    // right check digit; a wrong digit gives ParityError and shows nothing, and an empty ID asks
    // for the unit's highest ID without a message.
    for (const auto& c : cases) {
        prompts.clear();
        session->clearFields();
        const auto r = session->find(c.unit, c.id);
        EXPECT_EQ(r.kind, c.kind) << c.id;
        EXPECT_EQ(session->hasObject(), c.kind == EditSession::FindResult::Shown) << c.id;
        if (c.message)
            EXPECT_EQ(prompts.texts(), QStringList{c.message});
        else
            EXPECT_TRUE(prompts.texts().isEmpty()) << prompts.texts().join("|").toStdString();
    }
    session->clearFields();
    EXPECT_EQ(session->find("A12", "7.9").idText, id7);
    EXPECT_EQ(session->unit(), "A12");
    EXPECT_EQ(text("context.level"), "L1");
    // An empty ID yields the unit's highest ID, 8, justified to 15.
    EXPECT_EQ(session->find("A12", "").idText, db::JustifyID("8", 15));
    // Even a failed parity check hands back the base ID for the box.
    EXPECT_EQ(session->find("A12", "7.3").idText, id7);
}

TEST_F(EditFixture, SavesTypedValuesByFieldType) {
    ASSERT_EQ(session->setFields("A12", "7", 0, 0), ShowResult::Shown);
    type("context.level", "L9");
    type("context.weight", "3.75");
    type("context.found", "2024-01-02");
    type("context.washed", "False");
    type("context.pieces", "");  // an emptied number box stores Null
    type("finds.note", "");      // an emptied text box stores a blank
    EXPECT_TRUE(session->hasChanges());
    EXPECT_EQ(session->chkUpdate(false), SaveResult::Saved)
        << prompts.texts().join("|").toStdString();
    EXPECT_FALSE(session->hasChanges());
    // Reads go by object 7's key only; the check on object 8 at the end shows that the update did
    // not spread to other objects.
    const QVariantList k{"A12", id7};
    EXPECT_EQ(value("SELECT Level FROM Context WHERE Unit=? AND ID=?", k), "L9");
    EXPECT_DOUBLE_EQ(value("SELECT Weight FROM Context WHERE Unit=? AND ID=?", k).toDouble(), 3.75);
    EXPECT_EQ(value("SELECT Found FROM Context WHERE Unit=? AND ID=?", k), "2024-01-02");
    EXPECT_EQ(value("SELECT Washed FROM Context WHERE Unit=? AND ID=?", k).toInt(), 0);
    EXPECT_TRUE(value("SELECT Pieces FROM Context WHERE Unit=? AND ID=?", k).isNull());
    EXPECT_EQ(value("SELECT Note FROM Finds WHERE Unit=? AND ID=?", k), " ");
    EXPECT_EQ(value("SELECT Level FROM Context WHERE Unit=? AND ID=?", {"A12", id8}), "L2");
    EXPECT_TRUE(prompts.texts().isEmpty());

    // A table without the object's record: the user hears the value was not saved.
    exec("DELETE FROM Finds");
    session->setFields("A12", "7", 0, 0);
    type("finds.note", "x");
    EXPECT_EQ(session->chkUpdate(false), SaveResult::Saved);
    ASSERT_FALSE(prompts.texts().isEmpty());
    EXPECT_TRUE(prompts.texts().back().contains("finds")) << prompts.texts().back().toStdString();
}

TEST_F(EditFixture, RefusesValuesThatDoNotFitAndWritesNothing) {
    // 1,5 uses a comma for the decimal point, 70000 does not fit Pieces, and too long has 8
    // characters against Level's 4.
    const struct {
        const char *label, *text;
    } cases[] = {{"xyz.x", "abc"},
                 {"context.weight", "1,5"},
                 {"context.found", "someday"},
                 {"context.pieces", "70000"},
                 {"context.level", "too long"}};
    // Each bad value refuses the whole save, so the valid finds.note edit is not written either:
    // one message names the row, and every table keeps its stored value.
    for (const auto& c : cases) {
        ASSERT_EQ(session->setFields("A12", "7", 0, 0), ShowResult::Shown);
        prompts.clear();
        type("finds.note", "changed");
        type(c.label, c.text);
        EXPECT_EQ(session->chkUpdate(false), SaveResult::Refused) << c.label;
        ASSERT_EQ(prompts.texts().size(), 1u);
        EXPECT_TRUE(prompts.texts()[0].contains(c.label)) << prompts.texts()[0].toStdString();
        EXPECT_EQ(value("SELECT Note FROM Finds"), "burnt");
        EXPECT_DOUBLE_EQ(value("SELECT X FROM XYZ WHERE Suffix=0 AND ID=?", {id7}).toDouble(), 10);
        EXPECT_DOUBLE_EQ(value("SELECT X FROM Copies WHERE Suffix=0").toDouble(), 10);
        EXPECT_EQ(value("SELECT Level FROM Context WHERE ID=?", {id7}), "L1");
        prompts.pushAnswer(Answer::No);  // leave the refused edits behind
    }
}

TEST_F(EditFixture, SwitchingShotsAsksAndNeverCarriesEdits) {
    // Whatever the answer, object 8 shows its own L2 with no pending changes; only Yes writes NEW,
    // and only to object 7.
    for (const Answer a : {Answer::No, Answer::Yes}) {
        ASSERT_EQ(session->setFields("A12", "7", 0, 0), ShowResult::Shown);
        type("context.level", "NEW");
        prompts.clear();
        prompts.pushAnswer(a);
        // The ID box changes to 8: the edits belong to 7, whatever the box holds.
        ASSERT_EQ(session->find("A12", "8").kind, EditSession::FindResult::Shown);
        EXPECT_EQ(prompts.texts(), QStringList{"Save Changes?"});
        EXPECT_EQ(text("context.level"), "L2");
        EXPECT_FALSE(session->hasChanges());
        EXPECT_EQ(value("SELECT Level FROM Context WHERE ID=?", {id8}), "L2");
        EXPECT_EQ(value("SELECT Level FROM Context WHERE ID=?", {id7}),
                  a == Answer::Yes ? "NEW" : "L1");
    }
}

TEST_F(EditFixture, PrismShiftAppliesOnceAndReachesEveryCopy) {
    CurrentPlotState plot;
    // Plot row 3 holds shot 1 of object 7, and setFields below ties the form to that row.
    plot.points.redim(5);
    plot.points.setRow(3, 11, 20, 101.23, 1, 0, true);
    int repaints = 0;
    session->plot = &plot;
    session->onPlotChanged = [&] { ++repaints; };

    ASSERT_EQ(session->setFields("A12", "7", 1, 3), ShowResult::Shown);
    // Each keystroke re-evaluates the prism, but the final shift is measured from the stored 1.5,
    // not added up over the partial entries: 1.75 gives 0.25 and z 101.23 - 0.25 = 100.98.
    for (const char* t : {"", "1", "1.", "1.7", "1.75", "1.750"}) type("xyz.prism", t);
    EXPECT_EQ(text("xyz.z"), "100.98");
    EXPECT_DOUBLE_EQ(session->zShift(), 0.25);
    EXPECT_EQ(session->chkUpdate(false), SaveResult::Saved);

    // The stored and plotted z are compared at float precision.
    const float z = 101.23f - 0.25f;
    const auto zOf = [&](const QString& table, int suffix) {
        return value("SELECT Z FROM [" + table + "] WHERE ID=? AND Suffix=?", {id7, suffix})
            .toDouble();
    };
    EXPECT_FLOAT_EQ(float(zOf("XYZ", 1)), z);
    EXPECT_FLOAT_EQ(float(zOf("Copies", 1)), z);
    EXPECT_DOUBLE_EQ(zOf("Copies", 0), 101.23);      // other shots keep theirs
    EXPECT_DOUBLE_EQ(zOf("XYZ Errors", 0), 101.23);  // rejected duplicates are never rewritten
    EXPECT_DOUBLE_EQ(value("SELECT Z FROM FirstShots").toDouble(), 101.23);  // holds shot 0 only
    EXPECT_FLOAT_EQ(float(plot.points.z(3)), z);
    EXPECT_EQ(repaints, 1);

    // Without a z row the shift waits for the save and is applied to the stored z once.
    session->removeRow(row("xyz.z"));
    ASSERT_EQ(session->setFields("A12", "7", 0, 0), ShowResult::Shown);
    // Lowering the prism from 1.5 to 1.25 raises z by 0.25; with no z row, nothing shows the shift
    // until the save.
    for (const char* t : {"1", "1.2", "1.25", "1.250"}) type("xyz.prism", t);
    EXPECT_TRUE(session->zShiftPending());
    EXPECT_EQ(session->chkUpdate(false), SaveResult::Saved);
    EXPECT_FLOAT_EQ(float(zOf("XYZ", 0)), 101.23f + 0.25f);
    // FirstShots holds shot 0, so this time its copy is shifted as well.
    EXPECT_FLOAT_EQ(float(value("SELECT Z FROM FirstShots").toDouble()), 101.23f + 0.25f);
}

TEST_F(EditFixture, DeletesOneShotRenumberingTheRest) {
    ASSERT_EQ(session->setFields("A12", "7", 1, 0), ShowResult::Shown);
    EXPECT_EQ(session->defaultDeleteOption(), DeleteOption::ThisPoint);
    int redraws = 0;
    session->onPlotRedraw = [&] { ++redraws; };
    // Removing shot 1 of three closes the gap: the former shot 2 (X 12) becomes suffix 1, the form
    // empties, and the plot is redrawn once.
    ASSERT_TRUE(session->deleteRecord(DeleteOption::ThisPoint));
    const db::Rows r = db.fetchAll("SELECT Suffix, X FROM XYZ WHERE ID=? ORDER BY Suffix", {id7});
    ASSERT_EQ(r.rowCount(), 2);
    EXPECT_EQ(r.columns[0][1].toInt(), 1);
    EXPECT_DOUBLE_EQ(r.columns[1][1].toDouble(), 12);  // the former shot 2
    EXPECT_FALSE(session->hasObject());
    EXPECT_EQ(redraws, 1);

    // A single-shot object offers only the whole-object delete.
    ASSERT_EQ(session->setFields("A12", "8", 0, 0), ShowResult::Shown);
    EXPECT_FALSE(session->pointOnlyAllowed());
    EXPECT_EQ(session->defaultDeleteOption(), DeleteOption::EntireObject);
}

TEST_F(EditFixture, DeletesWholeObjectInOneTransaction) {
    // Counts object 7's rows in the four tables that hold it, to show that a delete touches all of
    // them or none.
    const auto counts = [&] {
        QList<int> n;
        for (const char* t : {"XYZ", "Context", "Finds", "Copies"})
            n << value(QString("SELECT COUNT(*) FROM [%1] WHERE ID=?").arg(t), {id7}).toInt();
        return n;
    };
    const QList<int> before = counts();
    ASSERT_EQ(session->setFields("A12", "7", 0, 0), ShowResult::Shown);

    // No to the confirmation cancels before anything is deleted.
    prompts.pushAnswer(Answer::No);
    EXPECT_FALSE(session->deleteRecord(DeleteOption::EntireObject));
    EXPECT_EQ(counts(), before);

    // One table refuses: every table keeps the object and the engine's message is shown.
    ASSERT_TRUE(db.prepare("CREATE TRIGGER keep BEFORE DELETE ON Finds "
                           "BEGIN SELECT RAISE(ABORT, 'Finds are locked'); END")
                    .exec());
    prompts.clear();
    // The trigger aborts only the Finds delete, yet XYZ, Context and Copies keep their rows too,
    // and the object stays loaded.
    EXPECT_FALSE(session->deleteRecord(DeleteOption::EntireObject));
    EXPECT_EQ(counts(), before);
    EXPECT_TRUE(prompts.texts().back().contains("Finds are locked"));
    EXPECT_TRUE(session->hasObject());

    ASSERT_TRUE(db.prepare("DROP TRIGGER keep").exec());
    prompts.clear();
    // With no answer queued the confirmation goes through, and object 8's shot is left in place.
    EXPECT_TRUE(session->deleteRecord(DeleteOption::EntireObject));
    EXPECT_EQ(
        prompts.texts(),
        QStringList{"This will permanently remove this artifact from all tables.  Continue?"});
    EXPECT_EQ(counts(), QList<int>({0, 0, 0, 0}));
    EXPECT_EQ(value("SELECT COUNT(*) FROM XYZ WHERE ID=?", {id8}).toInt(), 1);
}

TEST_F(EditFixture, EscapeRestoresAndValueListIsDistinct) {
    ASSERT_EQ(session->setFields("A12", "7", 0, 0), ShowResult::Shown);
    type("xyz.prism", "2");
    // A prism of 2 against the stored 1.5 shifts z by 0.5, from 101.23 to 100.73; restoring the
    // prism row undoes that shift and clears the pending change.
    EXPECT_EQ(text("xyz.z"), "100.73");
    session->restoreRow(row("xyz.prism"));
    EXPECT_EQ(text("xyz.z"), "101.23");
    EXPECT_FALSE(session->hasChanges());
    // Each list holds every value once: L1 and L2 from the two Context rows, and 1.5 from all four
    // XYZ shots.
    EXPECT_EQ(session->distinctValues(row("context.level")), QStringList({"L1", "L2"}));
    EXPECT_EQ(session->distinctValues(row("xyz.prism")), QStringList({"1.5"}));
}

TEST_F(EditFixture, ThumbnailOnlyForPlainNames) {
    QDir(dir.path()).mkpath("img/thumbnails/A12");
    QFile(dir.filePath("img/thumbnails/A12/A12-7.bmp")).open(QIODevice::WriteOnly);
    session->imagePath = dir.filePath("img");
    session->imagesEnabled = true;
    // The lower-case unit still finds the upper-case A12 folder and file name.
    ASSERT_EQ(session->setFields("a12", "7", 0, 0), ShowResult::Shown);
    EXPECT_EQ(session->thumbnailPath(), dir.filePath("img/thumbnails/A12/A12-7.bmp"));
    // A unit of .. yields an empty path instead of a file outside the unit folders.
    session->setFields("..", "7", 0, 0);
    EXPECT_EQ(session->thumbnailPath(), QString());
}
