/*
 * Examines a site database's structure and repairs what it finds. examine() makes two passes over
 * the tables, skipping names starting with wrksite. The first pass reads ID and Unit sizes from
 * XYZ and Context and completes the listed support tables. settleWidths() then picks one ID width
 * and one Unit width, and the second pass checks every other table against them and handles the
 * standard indexes. Each finding becomes a CheckItem keyed by its caption, and opOf() maps that
 * caption back to a repair, so repair() must follow an examine() on the same object. repair()
 * wraps every item in one outer transaction with a nested one per table; checkIntegrity(),
 * looksLikeSite() and checkMessage() stand alone.
 */
#include "database/dbcheck.h"

#include <QFileInfo>

#include <algorithm>
#include <functional>

#include "database/auxtables.h"
#include "database/coretables.h"
#include "shell/ini.h"
#include "shell/progress.h"
#include "shell/prompter.h"

namespace qx::db {

namespace {

// The captions are both the text shown to the user and the keys opOf() dispatches on, so a caption
// queued in one place must match the constant compared in opOf() exactly.
const QString kXyzToText = QStringLiteral("XYZ ID field converted to text variable");
const QString kContextToText = QStringLiteral("Context ID field converted to text variable");
const QString kXyzJustify = QStringLiteral("Right-justify XYZ ID");
const QString kContextJustify = QStringLiteral("Right-justify Context ID");
const QString kXyzSquare = QStringLiteral("Convert Square to Unit in XYZ table");
const QString kContextSquare = QStringLiteral("Convert Square to Unit in Context table");
const QString kXyzNoUnit = QStringLiteral("No Unit (or Square) field in XYZ table");
const QString kXyzNoId = QStringLiteral("No ID field in XYZ table");
const QString kContextNoUnit = QStringLiteral("No Unit (or Square) field in Context table");
const QString kContextNoId = QStringLiteral("No ID field in Context table");
const QString kXyzResetId = QStringLiteral("Reset field length for ID in XYZ");
const QString kContextResetId = QStringLiteral("Reset field length for ID in Context");
const QString kXyzResetUnit = QStringLiteral("Reset field length for Unit in XYZ");
const QString kContextResetUnit = QStringLiteral("Reset field length for Unit in Context");
// This must stay identical to the Suffix caption in kMissingXyz: examineXYZ queues that one, but
// opOf() compares against this constant, and a mismatch would map the item to Op::None.
const QString kNoSuffix = QStringLiteral("No Suffix field in XYZ table");
const QString kNoCounter = QStringLiteral("No RecordCounter field in XYZ table");
// The full caption is this prefix plus the table name, ": " and the field list, so each table gets
// its own item and opOf() can only match it with startsWith().
const QString kRemovePrefix = QStringLiteral("Remove fields not used by Sighter from ");

// missingData is passed to queue() and is true only for X, Y and Z. opOf() matches the first four
// entries by their index, so reordering them changes which field a repair adds.
struct MissingXyzField {
    const char* field;
    const char* caption;
    bool missingData;
};
// In the order they are queued.
const MissingXyzField kMissingXyz[] = {
    {"X", "No X field in XYZ table", true},
    {"Y", "No Y field in XYZ table", true},
    {"Z", "No Z field in XYZ table", true},
    {"Prism", "No Prism field in XYZ table", false},
    {"Suffix", "No Suffix field in XYZ table", false},
    {"RecordCounter", "No RecordCounter field in XYZ table", false},
};

// One expected field of a Sighter_ table. size matters only for text fields and is 0 for the
// others.
struct SighterField {
    const char* name;
    int type;
    int size;
};
// expectedFields() picks one of these three lists by table name; completeSighterTable() adds any
// entry a table lacks, and extraFields() treats names not listed here as unused.
const SighterField kDatumFields[] = {{"Name", TypeText, 20}, {"Day", TypeDate, 0},
                                     {"Time", TypeDate, 0},  {"x", TypeDouble, 0},
                                     {"y", TypeDouble, 0},   {"z", TypeDouble, 0}};
const SighterField kPoleFields[] = {
    {"Name", TypeText, 20}, {"Height", TypeDouble, 0}, {"Offset", TypeDouble, 0}};
const SighterField kUnitFields[] = {{"Unit", TypeText, 40},     {"ID", TypeText, 40},
                                    {"Suffix", TypeInteger, 0}, {"minx", TypeDouble, 0},
                                    {"miny", TypeDouble, 0},    {"maxx", TypeDouble, 0},
                                    {"maxy", TypeDouble, 0},    {"centerx", TypeDouble, 0},
                                    {"centery", TypeDouble, 0}, {"radius", TypeDouble, 0}};

// Text and Char both count as text, so a Char ID needs no type conversion, only width and
// justification.
bool isText(const FieldDef& f) {
    return f.type == TypeText || f.type == TypeChar;
}

// Case-insensitive, because catalogue field names may be stored as "ID", "id" or any other casing.
bool same(const QString& a, const char* b) {
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

// Returns the first case-insensitive match. The pointer points into fs, so it is valid only while
// that vector lives unchanged.
const FieldDef* fieldOf(const QVector<FieldDef>& fs, const char* name) {
    for (const FieldDef& f : fs)
        if (same(f.name, name)) return &f;
    return nullptr;
}

// Longest and shortest length of the non-empty values of a field; a number counts with the
// length of its Jet text ("12", not "12.0"). Zeros when there are none or on error.
struct Lengths {
    int longest = 0;
    int shortest = 0;
};

// Example: ID values "7", "   12" and "" give longest 5 and shortest 1, because the WHERE clause
// leaves out empty strings and Nulls. Text fields are measured with plain SQLite; other types go
// through the Jet translator so that a number is measured by its Jet text.
Lengths measure(Database& db, const QString& table, const FieldDef& f) {
    Lengths r;
    if (isText(f)) {
        // Text affinity: SQLite's character count is Len's, and runs without the translator.
        const QString c = quoteIdent(f.name);
        // length() counts leading spaces, so a right-justified "   7" counts as 4. That is how
        // shortest < size reveals values that are not padded to the full width.
        Statement st = db.prepare(QStringLiteral("SELECT max(length(%1)), min(length(%1)) FROM "
                                                 "%2 WHERE length(%1) > 0")
                                      .arg(c, quoteIdent(table)));
        // If preparing the statement fails, both results stay at zero, and the callers then queue
        // no justification.
        if (st.isValid() && st.next()) {
            r.longest = static_cast<int>(st.intValue(0));
            r.shortest = static_cast<int>(st.intValue(1));
        }
    } else {
        const QString c = jetIdent(f.name);
        // fetchAll returns the result column by column, so columns[0][0] holds Max and
        // columns[1][0] holds Min.
        const Rows rows = db.fetchAll(
            QStringLiteral("SELECT Max(Len(%1)), Min(Len(%1)) FROM %2 WHERE Len(%1) > 0")
                .arg(c, jetIdent(table)));
        if (rows.rowCount() > 0) {
            r.longest = rows.columns[0][0].toInt();
            r.shortest = rows.columns[1][0].toInt();
        }
    }
    // Any error from the measurement is cleared so that it does not remain in lastError for later
    // code to read as its own failure.
    db.clearError();
    return r;
}

// Longest stored value of a field, trimmed or as stored, in Jet's text form.
int longestValue(Database& db, const QString& table, const QString& field, bool trimmed) {
    // ID is measured trimmed because the ID repair trims values before padding them; Unit is
    // measured as stored. Example: "  AB " measures 2 trimmed and 5 as stored. An empty table
    // gives Null, which becomes 0.
    const QString c = jetIdent(field);
    const QVariant v =
        db.scalar(QStringLiteral("SELECT Max(Len(%1)) FROM %2")
                      .arg(trimmed ? QStringLiteral("Trim(%1)").arg(c) : c, jetIdent(table)));
    db.clearError();
    return v.isNull() ? 0 : v.toInt();
}

// The repair a caption stands for. Op::Id covers type conversion, justification and width reset
// together; Op::None makes repairItem() return false.
enum class Op {
    None,
    AddX,
    AddY,
    AddZ,
    AddPrism,
    AddSuffix,
    AddCounter,
    Id,
    Unit,
    Square,
    AddUnit,
    AddId,
    Tables,
    RemoveExtra
};

// Every comparison is exact, except for RemoveExtra, whose caption includes the table and field
// names.
Op opOf(const QString& caption) {
    if (caption == QLatin1String(kMissingXyz[0].caption)) return Op::AddX;
    if (caption == QLatin1String(kMissingXyz[1].caption)) return Op::AddY;
    if (caption == QLatin1String(kMissingXyz[2].caption)) return Op::AddZ;
    if (caption == QLatin1String(kMissingXyz[3].caption)) return Op::AddPrism;
    if (caption == kNoSuffix) return Op::AddSuffix;
    if (caption == kNoCounter) return Op::AddCounter;
    if (caption == kXyzToText || caption == kContextToText || caption == kXyzJustify ||
        caption == kContextJustify || caption == kXyzResetId || caption == kContextResetId ||
        caption == check::kOtherToText || caption == check::kOtherJustify ||
        caption == check::kOtherReset)
        return Op::Id;
    if (caption == kXyzResetUnit || caption == kContextResetUnit) return Op::Unit;
    if (caption == kXyzSquare || caption == kContextSquare || caption == check::kOtherSquare)
        return Op::Square;
    if (caption == kXyzNoUnit || caption == kContextNoUnit) return Op::AddUnit;
    if (caption == kXyzNoId || caption == kContextNoId) return Op::AddId;
    if (caption == check::kAddTables) return Op::Tables;
    if (caption.startsWith(kRemovePrefix)) return Op::RemoveExtra;
    return Op::None;
}

// For any other table it returns nullptr with *n = 0, so loops over the result run zero times.
const SighterField* expectedFields(const QString& table, int* n) {
    if (same(table, "Sighter_Datums")) {
        *n = int(std::size(kDatumFields));
        return kDatumFields;
    }
    if (same(table, "Sighter_Poles")) {
        *n = int(std::size(kPoleFields));
        return kPoleFields;
    }
    if (same(table, "Sighter_Units")) {
        *n = int(std::size(kUnitFields));
        return kUnitFields;
    }
    *n = 0;
    return nullptr;
}

// Fields of a field-program table that the field program does not use.
QStringList extraFields(Database& db, const QString& table) {
    // The count and list come from expectedFields() for the three Sighter_ tables only. For any
    // other name every field would count as extra, and callers pass only Sighter_ tables.
    int n = 0;
    const SighterField* exp = expectedFields(table, &n);
    QStringList extra;
    // Sighter_Units is checked only for missing fields; its other fields are never queued for
    // removal.
    if (same(table, "Sighter_Units")) return extra;  // its other fields are kept
    for (const FieldDef& f : db.catalogue().fields(table)) {
        bool known = false;
        for (int i = 0; i < n; ++i) known = known || same(f.name, exp[i].name);
        if (!known) extra << f.name;
    }
    return extra;
}

// Adds the expected fields a field-program table lacks, then its unique name index.
bool completeSighterTable(Database& db, const QString& table) {
    // Fields are matched by name only. An existing field with a different type or size is left as
    // it is.
    int n = 0;
    const SighterField* exp = expectedFields(table, &n);
    for (int i = 0; i < n; ++i) {
        if (FieldExists(db, table, QLatin1String(exp[i].name))) continue;
        FieldDef f;
        f.name = QLatin1String(exp[i].name);
        f.type = exp[i].type;
        f.size = exp[i].size;
        db.catalogue().addField(table, f);
    }
    // Only Datums and Poles get a name index; Sighter_Units gets none.
    const char* ix = same(table, "Sighter_Datums")  ? "DatumName"
                     : same(table, "Sighter_Poles") ? "PoleName"
                                                    : nullptr;
    if (ix && !IndexExists(db, table, QLatin1String(ix)))
        db.catalogue().createIndex(table,
                                   {QLatin1String(ix), QStringLiteral("Name"), false, true, false});
    // Errors from addField() and createIndex() are cleared, and the result is true whatever those
    // calls reported.
    db.clearError();
    return true;
}

}  // namespace

// Writes DBCheck under [options] in the program's INI file: "False" when the user declined future
// checks, otherwise "true".
bool recordCheckChoice(const QString& programIni, bool noFutureChecking) {
    return WriteINI(programIni, QStringLiteral("[options]"),
                    {{QStringLiteral("DBCheck"),
                      noFutureChecking ? QStringLiteral("False") : QStringLiteral("true"),
                      {}}});
}

// Keeps a reference, so the Database must outlive this object.
DatabaseCheck::DatabaseCheck(Database& db) : db_(db) {}

// A linear search by exact caption. The returned pointer points into items_ and becomes invalid
// once items_ grows.
CheckItem* DatabaseCheck::find(const QString& caption) {
    for (CheckItem& i : items_)
        if (i.caption == caption) return &i;
    return nullptr;
}

// Keeps one item per caption and adds each table to it once. missingData is taken only when the
// item is created; later calls do not change it. An empty table name, as with the add-tables item,
// creates the item with no tables.
void DatabaseCheck::queue(const QString& caption, const QString& table, bool missingData) {
    CheckItem* item = find(caption);
    if (!item) {
        items_.push_back({caption, missingData, {}, {}, false});
        item = &items_.back();
    }
    if (!table.isEmpty() && !item->tables.contains(table)) item->tables << table;
}

// Moves the table from the item's work list into refused, together with the reason. The item stays
// in the list even with no tables left, and a non-empty refused list keeps repair() from marking
// it done.
void DatabaseCheck::refuse(const QString& caption, const QString& table, const QString& reason) {
    CheckItem* item = find(caption);
    if (!item) return;
    item->tables.removeAll(table);
    item->refused << table + QStringLiteral(": ") + reason;
}

// what is always recorded, even in a check-only run, so the report lists what would be changed.
// The change is made only when apply_ is set, inside its own transaction, and committed only when
// change() returns true. Callers in this file ignore the result.
bool DatabaseCheck::automatic(const QString& what, const std::function<bool()>& change) {
    automatic_ << what;
    if (!apply_) return true;
    Transaction tx(db_);
    const bool ok = tx.ok() && change() && tx.commit();
    db_.clearError();
    return ok;
}

// A text Unit gives the Unit size; without Unit, a text Square gives it. A non-text Unit leaves
// xyz_.unit at 0. xyz_.id takes the ID size whatever its type, and idText takes it only when the
// ID is text.
void DatabaseCheck::examineXYZ(const QString& t) {
    xyz_.exists = true;
    const QVector<FieldDef> fs = db_.catalogue().fields(t);
    const FieldDef* unit = fieldOf(fs, "unit");
    const FieldDef* id = fieldOf(fs, "id");
    if (unit && isText(*unit)) xyz_.unit = unit->size;
    // Square becomes Unit keeping its size.
    if (const FieldDef* sq = fieldOf(fs, "square"); !unit && sq && isText(*sq))
        xyz_.unit = sq->size;
    if (id) {
        xyz_.id = id->size;
        if (isText(*id)) xyz_.idText = id->size;
        if (!isText(*id)) queue(kXyzToText, t);
        // longestID_ collects the longest ID value from both XYZ and Context. Example: an ID
        // declared 10 wide whose shortest value is "7" (1 < 10) is queued for justification.
        const Lengths len = measure(db_, t, *id);
        longestID_ = std::max(longestID_, len.longest);
        if (len.shortest > 0 && len.shortest < id->size) queue(kXyzJustify, t);
    }
    // Each missing field gets its own item, in kMissingXyz order.
    for (const MissingXyzField& m : kMissingXyz)
        if (!fieldOf(fs, m.field)) queue(QLatin1String(m.caption), t, m.missingData);
    // Without Unit, a Square field is renamed to Unit; without either, a Unit field is added.
    if (!unit) {
        if (fieldOf(fs, "square"))
            queue(kXyzSquare, t);
        else
            queue(kXyzNoUnit, t, true);
    }
    if (!id) queue(kXyzNoId, t, true);
}

// Works like examineXYZ, except that Context is not checked for X, Y, Z and the others, and a
// RecordCounter field is removed without asking.
void DatabaseCheck::examineContext(const QString& t) {
    context_.exists = true;
    // The removal runs before fields() is read, so fs no longer lists RecordCounter once it has
    // been applied. An index with that name is deleted first, in the same transaction.
    if (FieldExists(db_, t, QStringLiteral("recordcounter"))) {
        automatic(QStringLiteral("Removed the RecordCounter field of ") + t, [&] {
            if (IndexExists(db_, t, QStringLiteral("recordcounter")) &&
                !db_.catalogue().deleteIndex(t, QStringLiteral("recordcounter")))
                return false;
            return db_.catalogue().deleteField(t, QStringLiteral("recordcounter"));
        });
    }
    const QVector<FieldDef> fs = db_.catalogue().fields(t);
    const FieldDef* unit = fieldOf(fs, "unit");
    const FieldDef* id = fieldOf(fs, "id");
    if (unit && isText(*unit)) context_.unit = unit->size;
    if (const FieldDef* sq = fieldOf(fs, "square"); !unit && sq && isText(*sq))
        context_.unit = sq->size;
    if (id) {
        context_.id = id->size;
        if (isText(*id)) context_.idText = id->size;
        if (!isText(*id)) queue(kContextToText, t);
        const Lengths len = measure(db_, t, *id);
        longestID_ = std::max(longestID_, len.longest);
        if (len.shortest > 0 && len.shortest < id->size) queue(kContextJustify, t);
    }
    if (!unit) {
        if (fieldOf(fs, "square"))
            queue(kContextSquare, t);
        else
            queue(kContextNoUnit, t, true);
    }
    if (!id) queue(kContextNoId, t, true);
}

// Adds ImageNumber (Long), Processed (Boolean) and a non-unique ImageNumber index, each only when
// missing. f is reused, so the second field overwrites only name and type.
void DatabaseCheck::completeArtifactImages(const QString& t) {
    const bool number = FieldExists(db_, t, QStringLiteral("imagenumber"));
    const bool processed = FieldExists(db_, t, QStringLiteral("Processed"));
    const bool index = IndexExists(db_, t, QStringLiteral("ImageNumber"));
    if (number && processed && index) return;
    automatic(QStringLiteral("Completed ") + t, [&] {
        FieldDef f;
        if (!number) {
            f.name = QStringLiteral("ImageNumber");
            f.type = TypeLong;
            db_.catalogue().addField(t, f);
        }
        if (!processed) {
            f.name = QStringLiteral("Processed");
            f.type = TypeBoolean;
            db_.catalogue().addField(t, f);
        }
        if (!IndexExists(db_, t, QStringLiteral("ImageNumber")))
            db_.catalogue().createIndex(t, {QStringLiteral("ImageNumber"),
                                            QStringLiteral("ImageNumber"), false, false, false});
        return true;
    });
}

// The table counts as complete when every expected field exists and, for Datums and Poles, the
// name index exists too. An incomplete table is completed automatically.
void DatabaseCheck::checkSighterFields(const QString& t) {
    int n = 0;
    const SighterField* exp = expectedFields(t, &n);
    bool complete = true;
    for (int i = 0; i < n; ++i)
        complete = complete && FieldExists(db_, t, QLatin1String(exp[i].name));
    if (same(t, "Sighter_Datums"))
        complete = complete && IndexExists(db_, t, QStringLiteral("DatumName"));
    if (same(t, "Sighter_Poles"))
        complete = complete && IndexExists(db_, t, QStringLiteral("PoleName"));
    if (!complete)
        automatic(QStringLiteral("Completed ") + t, [&] { return completeSighterTable(db_, t); });
    // Deleting the user's own columns is shown first rather than done without asking.
    const QStringList extra = extraFields(db_, t);
    if (!extra.isEmpty())
        queue(kRemovePrefix + t + QStringLiteral(": ") + extra.join(QStringLiteral(", ")), t);
}

// Must run after the first pass, which fills xyz_, context_ and longestID_, and before
// examineOther(), which reads idWidth_. Example: longestID_ 8, Context idText 10 and XYZ idText 12
// give 12, so a Context ID sized 10 is queued for reset.
void DatabaseCheck::settleWidths() {
    // Widening only: one ID stored unjustified ("7") must not shrink every ID field below
    // the width the next field import needs.
    int longest = std::max({longestID_, context_.idText, xyz_.idText});
    // When no ID was found or measured, the width falls back to Context's ID size, then XYZ's,
    // then 15.
    if (longest == 0) longest = context_.id > 0 ? context_.id : xyz_.id > 0 ? xyz_.id : 15;
    const QString xyz = db_.catalogue().tableName(QStringLiteral("XYZ"));
    const QString context = db_.catalogue().tableName(QStringLiteral("Context"));
    if (context_.id > 0 && context_.id != longest) queue(kContextResetId, context);
    if (xyz_.id > 0 && xyz_.id != longest) queue(kXyzResetId, xyz);
    idWidth_ = longest;

    const int cu = context_.unit, xu = xyz_.unit;
    // Example: Context Unit 20 and XYZ Unit 40 give a width of 40, and Context is queued for
    // widening. When one table has 0, no reset is queued and the known size is used.
    if (cu > 0 && cu < xu) {
        unitWidth_ = xu;
        queue(kContextResetUnit, context);
    } else if (xu > 0 && xu < cu) {
        unitWidth_ = cu;
        queue(kXyzResetUnit, xyz);
    } else {
        // The larger known size: a missing table must not force its 0 on the other.
        unitWidth_ = std::max(cu, xu) > 0 ? std::max(cu, xu) : 15;
    }
}

// Runs on every table except XYZ and Context, the Sighter_ tables included. A table without an ID
// field is checked only for Square.
void DatabaseCheck::examineOther(const QString& t) {
    const QVector<FieldDef> fs = db_.catalogue().fields(t);
    if (fieldOf(fs, "square") && !fieldOf(fs, "unit")) queue(check::kOtherSquare, t);
    const FieldDef* id = fieldOf(fs, "id");
    if (!id) return;
    if (!isText(*id)) queue(check::kOtherToText, t);
    const Lengths len = measure(db_, t, *id);
    // A size other than idWidth_ queues a reset. The Op::Id repair also justifies values, so no
    // separate justify item is needed in that case.
    if (id->size == idWidth_) {
        if (len.shortest > 0 && len.shortest < id->size) queue(check::kOtherJustify, t);
    } else {
        queue(check::kOtherReset, t);
    }
}

// All state is cleared first, so examine() can run again on the same object. Progress counts 2n
// steps because both passes step once per table.
CheckOutcome DatabaseCheck::examine(Progress& progress, bool applyAutomatic) {
    apply_ = applyAutomatic;
    items_.clear();
    automatic_.clear();
    present_.clear();
    xyz_ = context_ = Sizes{};
    longestID_ = 0;
    tables_.clear();
    // Scratch plot tables are deleted as soon as the database opens: not worth a scan.
    for (const QString& t : db_.catalogue().tables())
        if (!t.startsWith(QLatin1String("wrksite"), Qt::CaseInsensitive)) tables_ << t;

    // Compared against the upper-cased table name; present_ stores names in upper case.
    static const QStringList presence = {
        QStringLiteral("PICTUREDATA"),      QStringLiteral("BAD IMAGES"),
        QStringLiteral("PICTURESUBJECTS"),  QStringLiteral("PICTURESSELECTED"),
        QStringLiteral("ARTIFACTIMAGES"),   QStringLiteral("SIGHTER_POLES"),
        QStringLiteral("SIGHTER_DATUMS"),   QStringLiteral("SIGHTER_UNITS"),
        QStringLiteral("LAST IMPORT"),      QStringLiteral("REFITS"),
        QStringLiteral("TRAY-BOX CONTENTS")};

    const int n = static_cast<int>(tables_.size());
    progress.begin(QStringLiteral("Checking database.  Please wait ...."), 2 * n);
    int step = 0;
    for (const QString& t : tables_) {
        // The comma expression ends the progress display before returning Stopped.
        if (!progress.step(++step)) return progress.end(), CheckOutcome::Stopped;
        const QString up = t.toUpper();
        if (up == u"XYZ") {
            examineXYZ(t);
        } else if (up == u"CONTEXT") {
            examineContext(t);
        } else if (presence.contains(up)) {
            present_ << up;
            if (up == u"ARTIFACTIMAGES") completeArtifactImages(t);
            if (up.startsWith(QLatin1String("SIGHTER_"))) checkSighterFields(t);
        }
    }
    // The ID and Unit widths are settled between the two passes.
    settleWidths();

    for (const QString& t : tables_) {
        if (!progress.step(++step)) return progress.end(), CheckOutcome::Stopped;
        const QString up = t.toUpper();
        if (up != u"XYZ" && up != u"CONTEXT") examineOther(t);
        // Counting indexes before and after EnsureIndexes() tells whether it added any.
        if (apply_) {
            const auto before = db_.catalogue().indexes(t).size();
            EnsureIndexes(db_, t);
            if (db_.catalogue().indexes(t).size() > before)
                automatic_ << QStringLiteral("Standard indexes added to ") + t;
        }
    }
    progress.end();
    // In a check-only run, each table is probed inside a transaction that is rolled back, so the
    // report can list the indexes that would be added without writing them.
    if (!apply_) {
        for (const QString& t : tables_) {
            // What EnsureIndexes would add, reported without writing.
            Transaction probe(db_);
            const int before = static_cast<int>(db_.catalogue().indexes(t).size());
            EnsureIndexes(db_, t);
            const int after = static_cast<int>(db_.catalogue().indexes(t).size());
            probe.rollback();
            if (after > before) automatic_ << QStringLiteral("Standard indexes added to ") + t;
        }
    }

    // Only when neither XYZ nor Context exists does the user decide. Any answer but Yes ends the
    // check; Yes continues, and the add-tables item is then queued.
    if (!xyz_.exists && !context_.exists &&
        prompter().message(QStringLiteral("This database is not prepared for Quarrix.  Use either "
                                          "File | New menu option or Sighter Windows to define "
                                          "your tables.  Continue anyway?"),
                           Buttons::YesNo) != Answer::Yes)
        return CheckOutcome::NotPrepared;

    // ArtifactImages, PictureData, PicturesSelected and Last Import are not required here, but the
    // Tables repair still creates them when they are missing.
    static const char* required[] = {"PICTURESUBJECTS",  "SIGHTER_POLES",  "BAD IMAGES",
                                     "SIGHTER_UNITS",    "SIGHTER_DATUMS", "REFITS",
                                     "TRAY-BOX CONTENTS"};
    bool missing = !xyz_.exists || !context_.exists;
    for (const char* r : required) missing = missing || !present_.contains(QLatin1String(r));
    if (missing) queue(check::kAddTables);

    // Any Context field other than the key fields that also exists in XYZ, compared
    // case-insensitively, stops the check with a message.
    if (xyz_.exists && context_.exists) {
        const QVector<FieldDef> cf = db_.catalogue().fields(QStringLiteral("Context"));
        const QVector<FieldDef> xf = db_.catalogue().fields(QStringLiteral("XYZ"));
        for (const FieldDef& f : cf) {
            const QString low = f.name.toLower();
            if (low == u"square" || low == u"unit" || low == u"id" || low == u"recordcounter")
                continue;
            if (fieldOf(xf, f.name.toUtf8().constData())) {
                prompter().message(
                    QStringLiteral("Duplicate field names in Context and XYZ.  "
                                   "Remove duplicate fields from one or the other "
                                   "table, then restart Quarrix."));
                return CheckOutcome::Duplicate;
            }
        }
    }

    // A change that would cut stored values is listed with its reason instead of being made.
    for (CheckItem& item : items_) {
        // Only width items are screened. Example: idWidth_ 10 and a trimmed stored ID of 12
        // characters refuse that table with "a stored ID has 12 characters, more than the width
        // 10".
        const Op op = opOf(item.caption);
        if (op != Op::Id && op != Op::Unit) continue;
        const QString field = op == Op::Id ? QStringLiteral("ID") : QStringLiteral("Unit");
        const int width = op == Op::Id ? idWidth_ : unitWidth_;
        // The loop iterates over a copy because refuse() removes the table from item.tables.
        for (const QString& t : QStringList(item.tables)) {
            const int longest = longestValue(db_, t, field, op == Op::Id);
            if (longest > width)
                refuse(item.caption, t,
                       QStringLiteral("a stored %1 has %2 characters, more than the width %3")
                           .arg(field)
                           .arg(longest)
                           .arg(width));
        }
    }
    // Automatic changes alone still count as Clean; only queued items call for a repair.
    return items_.isEmpty() ? CheckOutcome::Clean : CheckOutcome::NeedsRepair;
}

// perTable() runs the change once per table in a nested transaction. A table that fails is
// recorded in refused with the last error description, and the other tables still run. The
// catalogue is refreshed afterwards, because the changes alter its tables.
bool DatabaseCheck::repairItem(CheckItem& item, Progress& progress) {
    const Op op = opOf(item.caption);
    auto addTo = [&](const QString& t, const QString& name, int type, int size) {
        FieldDef f;
        f.name = name;
        f.type = type;
        f.size = size;
        // RecordCounter is always added as an auto-increment Long, whatever type the caller
        // passed.
        if (same(name, "recordcounter")) {
            f.type = TypeLong;
            f.autoIncrement = true;
        }
        return db_.catalogue().addField(t, f);
    };
    auto perTable = [&](const std::function<bool(const QString&)>& change) {
        bool all = true;
        int k = 0;
        // The result of step() is ignored, so a repair cannot be stopped midway.
        progress.begin(item.caption, item.tables.size());
        for (const QString& t : item.tables) {
            Transaction tx(db_);
            const bool ok = tx.ok() && change(t) && tx.commit();
            if (!ok) {
                item.refused << t + QStringLiteral(": ") + db_.lastError().description;
                all = false;
                // Once the outer transaction has ended, every later statement would fail, so the
                // loop stops.
                if (db_.abortedBy()) break;  // the whole repair has failed
            }
            progress.step(++k);
        }
        progress.end();
        db_.catalogue().refresh();
        return all;
    };

    switch (op) {
        case Op::AddX:
        case Op::AddY:
        case Op::AddZ:
        case Op::AddPrism: {
            const char* name = op == Op::AddX   ? "X"
                               : op == Op::AddY ? "Y"
                               : op == Op::AddZ ? "Z"
                                                : "Prism";
            // X, Y, Z and Prism are all added as Single.
            return perTable(
                [&](const QString& t) { return addTo(t, QLatin1String(name), TypeSingle, 0); });
        }
        case Op::AddSuffix:
            return perTable([&](const QString& t) {
                // Existing rows are set to 0 so that they do not hold Null in the new field.
                return addTo(t, QStringLiteral("Suffix"), TypeInteger, 0) &&
                       db_.execute(QStringLiteral("UPDATE %1 SET [Suffix] = 0").arg(jetIdent(t)));
            });
        case Op::AddCounter:
            return perTable([&](const QString& t) {
                return addTo(t, QStringLiteral("RecordCounter"), TypeLong, 0);
            });
        case Op::AddUnit:
            return perTable([&](const QString& t) {
                return addTo(t, QStringLiteral("Unit"), TypeText, unitWidth_);
            });
        case Op::AddId:
            return perTable([&](const QString& t) {
                return addTo(t, QStringLiteral("ID"), TypeText, idWidth_);
            });
        case Op::Square:
            return perTable([&](const QString& t) {
                // The rename keeps Square's type and size.
                return db_.catalogue().renameField(t, QStringLiteral("square"),
                                                   QStringLiteral("Unit"));
            });
        // A table without Unit fails and is listed as refused. A text Unit already at unitWidth_
        // is left unchanged. examine() has already refused any table whose values are longer than
        // the width.
        case Op::Unit:
            return perTable([&](const QString& t) {
                auto f = db_.catalogue().field(t, QStringLiteral("unit"));
                if (!f) return false;
                if (isText(*f) && f->size == unitWidth_) return true;
                FieldDef d = FieldDef::text(f->name, unitWidth_);
                return db_.catalogue().alterField(t, f->name, d);
            });
        case Op::Id:
            // Type, width and justification of an ID are settled together, so the items that
            // touch the same table may run in any order and a second run changes nothing.
            return perTable([&](const QString& t) {
                auto f = db_.catalogue().field(t, QStringLiteral("id"));
                if (!f) return false;
                // Steps: trim text values, convert the type or width if needed, then pad on the
                // left. Example with width 6: "42" becomes Right("      42", 6) = "    42". Values
                // longer than the width would be cut, but examine() refused those tables.
                const QString c = jetIdent(f->name), tt = jetIdent(t);
                if (isText(*f) &&
                    !db_.execute(QStringLiteral("UPDATE %1 SET %2 = Trim(%2) WHERE %2 IS NOT NULL")
                                     .arg(tt, c)))
                    return false;
                if (!isText(*f) || f->size != idWidth_) {
                    // A converted non-text field is renamed ID; a text field keeps its own
                    // spelling.
                    FieldDef d =
                        FieldDef::text(isText(*f) ? f->name : QStringLiteral("ID"), idWidth_);
                    if (!db_.catalogue().alterField(t, f->name, d)) return false;
                }
                const QString w = QString::number(idWidth_);
                return db_.execute(QStringLiteral("UPDATE %1 SET %2 = Right(Space(%3) & Trim(%2), "
                                                  "%3) WHERE %2 IS NOT NULL")
                                       .arg(tt, c, w));
            });
        case Op::RemoveExtra:
            // The extra fields are worked out again at repair time rather than taken from the
            // caption. An index named like a field is deleted before that field.
            return perTable([&](const QString& t) {
                for (const QString& f : extraFields(db_, t)) {
                    if (IndexExists(db_, t, f) && !db_.catalogue().deleteIndex(t, f)) return false;
                    if (!db_.catalogue().deleteField(t, f)) return false;
                }
                return true;
            });
        case Op::Tables: {
            // A single transaction covers every table created. Once a creation fails, the
            // remaining ones are skipped and the whole item is undone.
            Transaction tx(db_);
            const KeyWidths keys{unitWidth_, idWidth_};
            Catalogue& cat = db_.catalogue();
            auto missing = [&](const char* n) { return !cat.tableExists(QLatin1String(n)); };
            bool ok = tx.ok();
            if (ok && missing("XYZ")) ok = CreateXYZTable(db_, unitWidth_, idWidth_);
            if (ok && missing("Context")) ok = CreateContextTable(db_, unitWidth_, idWidth_);
            using Make = std::function<bool(Database&)>;
            // Adapts the two-argument creators to Make. keys is captured by reference, which is
            // valid because the lambdas are used only inside this block.
            auto keyed = [&keys](bool (*make)(Database&, const KeyWidths&)) -> Make {
                return [make, &keys](Database& d) { return make(d, keys); };
            };
            const std::pair<const char*, Make> creators[] = {
                {"PictureData", CreatePictureDataTable},
                {"PictureSubjects", CreatePictureSubjectsTable},
                {"PicturesSelected", CreatePicturesSelectedTable},
                {"ArtifactImages", keyed(CreateArtifactImagesTable)},
                {"Sighter_Poles", CreatePolesTable},
                {"Sighter_Datums", CreateDatumsTable},
                {"Sighter_Units", keyed(CreateUnitsTable)},
                {"Last Import",
                 [&keys](Database& d) {
                     return CreatePlotfileTable(d, QStringLiteral("Last Import"), keys);
                 }},
                {"Bad Images", CreateBadImagesTable},
                {"Refits", keyed(CreateRefitsTable)},
                {"tray-box contents", keyed(CreateTrayBoxTable)}};
            for (const auto& [name, make] : creators) {
                if (!ok || !missing(name)) continue;
                ok = make(db_);
            }
            // Older tables taken over under the field program's names get its fields too.
            for (const char* t : {"Sighter_Poles", "Sighter_Datums", "Sighter_Units"})
                if (ok) completeSighterTable(db_, QLatin1String(t));
            if (ok) ok = tx.commit();
            // This refusal carries no table name, because the item covers all tables.
            if (!ok) item.refused << db_.lastError().description;
            cat.refresh();
            return ok;
        }
        case Op::None:
            break;
    }
    return false;
}

// items_ and the widths from examine() must still be in place. Items already done are skipped, so
// a second call retries only what is left.
bool DatabaseCheck::repair(Progress& progress, const std::function<void(int)>& itemDone) {
    failure_ = {};
    // Each table's change is a savepoint of one transaction around the whole repair: a
    // table's own refusal undoes that table only, a full disk (or any failure of the file)
    // undoes everything.
    Transaction whole(db_);
    if (!whole.ok()) {
        failure_ = db_.lastError();
        return false;
    }
    bool all = true;
    QVector<int> done;
    for (int i = 0; i < items_.size() && !db_.abortedBy(); ++i) {
        CheckItem& item = items_[i];
        if (item.done) continue;
        // An item that examine() already refused for some table still runs on its remaining
        // tables, but is never marked done and makes the result false.
        const bool refusedBefore = !item.refused.isEmpty();
        const bool ok = repairItem(item, progress);
        if (ok && !refusedBefore) done << i;
        all = all && ok && !refusedBefore;
    }
    const QStringList tables = db_.catalogue().tables();
    progress.begin(QStringLiteral("Adding indexes"), tables.size());
    int k = 0;
    for (const QString& t : tables) {
        if (db_.abortedBy()) break;
        EnsureIndexes(db_, t);
        progress.step(++k);
    }
    progress.end();
    // When the commit fails, everything is undone and no item is marked done.
    if (!whole.commit()) {
        failure_ = db_.lastError();
        db_.catalogue().refresh();
        return false;
    }
    db_.catalogue().refresh();
    // Items are marked done and reported only after the commit succeeds, so the indexes given to
    // itemDone match items whose changes were kept.
    for (int i : done) {
        items_[i].done = true;
        if (itemDone) itemDone(i);
    }
    return all;
}

Error checkIntegrity(Database& db) {
    // quick_check(5) returns either one row "ok" or up to five lines describing problems.
    Statement st = db.prepare(QStringLiteral("PRAGMA quick_check(5)"));
    QStringList problems;
    while (st.isValid() && st.next()) {
        const QString line = st.textValue(0);
        if (line != u"ok") problems << line;
    }
    const QString file = QFileInfo(db.path()).fileName();
    auto damaged = [&](const QString& detail) {
        return Error{ErrDamaged,
                     QStringLiteral("The database '%1' is damaged (%2). Recover its rows into a "
                                    "new file with the sqlite3 program's .recover command.")
                         .arg(file, detail)};
    };
    // A failed prepare or step counts as damage. An error already numbered ErrDamaged is returned
    // unchanged; any other is wrapped with its description. An empty Error means the file passed.
    if (!st.isValid() || !st.ok()) {
        const Error e = st.isValid() ? st.lastError() : db.lastError();
        return e.number == ErrDamaged ? e : damaged(e.description);
    }
    if (!problems.isEmpty()) return damaged(problems.join(QStringLiteral("; ")));
    return {};
}

// True when either XYZ or Context exists.
bool looksLikeSite(Database& db) {
    return db.catalogue().tableExists(QStringLiteral("XYZ")) ||
           db.catalogue().tableExists(QStringLiteral("Context"));
}

// Stopped, NotPrepared and Duplicate return fixed text without the automatic list. Clean and
// NeedsRepair append at most ten automatic changes; for example, 13 changes show 10 lines and "and
// 3 more".
QString checkMessage(const CheckReport& r) {
    const QString tables =
        r.tables == 1 ? QStringLiteral("1 table") : QStringLiteral("%1 tables").arg(r.tables);
    QString text;
    switch (r.outcome) {
        case CheckOutcome::Stopped:
            return QStringLiteral(
                "The database check was stopped; the database is used unchecked.");
        case CheckOutcome::NotPrepared:
        case CheckOutcome::Duplicate:
            return QStringLiteral(
                "The database check found a problem (see the previous message); "
                "the database was closed.");
        case CheckOutcome::Clean:
            text = QStringLiteral("The database check examined %1 and found nothing to repair.")
                       .arg(tables);
            break;
        case CheckOutcome::NeedsRepair:
            text = QStringLiteral("The database check examined %1 and listed %2 %3:")
                       .arg(tables)
                       .arg(r.needed.size())
                       .arg(r.needed.size() == 1 ? QStringLiteral("change")
                                                 : QStringLiteral("changes"));
            for (const QString& n : r.needed) text += QStringLiteral("\n  - ") + n;
            // repaired chooses between "All were repaired" and the closing message.
            text += r.repaired ? QStringLiteral("\nAll were repaired.")
                               : QStringLiteral("\nThey were not made; the database was closed.");
            break;
    }
    if (!r.automatic.isEmpty()) {
        // A site of many tables may have changed them all: the message stays readable.
        constexpr int kListed = 10;
        text += QStringLiteral("\nChanged without asking:");
        for (int i = 0; i < r.automatic.size() && i < kListed; ++i)
            text += QStringLiteral("\n  - ") + r.automatic[i];
        if (r.automatic.size() > kListed)
            text += QStringLiteral("\n  and %1 more").arg(r.automatic.size() - kListed);
    }
    return text;
}

}  // namespace qx::db
