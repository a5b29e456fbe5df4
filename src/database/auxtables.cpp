/*
 * Builds the auxiliary tables of a site database through the catalogue, and fills Sighter_Units
 * from an older unit table. Most creators pass field and index definitions to one of three
 * helpers: create, which makes the table and its indexes in one call; createLenient, which keeps
 * the table even when an index fails; or renameIfPresent, which adopts an older table under the
 * new name instead of creating one. CreateSiteTables runs the creators for the missing tables
 * inside one transaction in a fixed order, stopping at the first failure, then optionally ensures
 * the standard indexes on every table. lastNumericId supplies a unit's highest numeric object ID,
 * used here for the units takeover.
 */
#include "database/auxtables.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "database/coretables.h"
#include "shell/progress.h"
#include "shell/prompter.h"

namespace qx::db {

namespace {

// A primary index is always unique and required, so index(n, f, true, true) and index(n, f, false,
// true) give the same definition.
IndexDef index(const QString& name, const QString& fields, bool unique = false,
               bool primary = false) {
    IndexDef i;
    i.name = name;
    i.fields = fields;
    i.unique = unique || primary;
    i.primary = primary;
    i.required = primary;
    return i;
}

// Table and indexes go to the catalogue in one call, so any index failure makes the whole call
// return false; the catalogue is refreshed whether or not it succeeded.
bool create(Database& db, const QString& table, const QVector<FieldDef>& fields,
            const QVector<IndexDef>& indexes) {
    const bool ok = db.catalogue().createTable(table, fields, indexes);
    db.catalogue().refresh();
    return ok;
}

// Creation that goes on past a failed step, leaving what it could for the check to complete.
bool createLenient(Database& db, const QString& table, const QVector<FieldDef>& fields,
                   const QVector<IndexDef>& indexes) {
    // The table is made without indexes so that an index failure does not make this call fail;
    // false only when the table itself could not be made.
    if (!db.catalogue().createTable(table, fields, {})) {
        db.catalogue().refresh();
        return false;
    }
    // Each index is tried on its own and its result ignored: a name already taken or a missing
    // field skips just that index.
    for (const auto& i : indexes) db.catalogue().createIndex(table, i);
    db.catalogue().refresh();
    return true;
}

// oldName is found without regard to case. Absent: true with *done false, so the caller goes on to
// create the table. Present: the stored spelling is renamed, *done is true, and the result is the
// rename's, with the table keeping its existing fields.
bool renameIfPresent(Database& db, const QString& oldName, const QString& newName, bool* done) {
    *done = false;
    const QString stored = db.catalogue().tableName(oldName);
    if (stored.isEmpty()) return true;
    *done = true;
    const bool ok = db.catalogue().renameTable(stored, newName);
    db.catalogue().refresh();
    return ok;
}

// NULL cells count as 0, so a row with a missing suffix or coordinate compares as 0 below.
double num(const QVariant& v) {
    return v.isNull() ? 0.0 : v.toDouble();
}

// Takes the closed four-corner outlines of the older "units" table over into Sighter_Units.
void takeOverUnitOutlines(Database& db, const QString& unitsTable, const KeyWidths& keys) {
    // Nothing is taken over unless the user answers OK; Sighter_Units then stays empty.
    if (prompter().message(QStringLiteral("Update Sighter_Units table with existing Unit info?"),
                           Buttons::OKCancel) != Answer::OK)
        return;
    const QString t = jetIdent(unitsTable);
    // A helper table left with this name is dropped first so the SELECT INTO below can create it.
    db.execute(QStringLiteral("DROP TABLE [$$TempUnits$$]"));
    db.catalogue().refresh();
    db.execute(QStringLiteral("Select distinct unit into [$$TempUnits$$] from ") + t);
    db.catalogue().refresh();

    // The unit value is used the same way (as stored, compared without regard to case)
    // when testing the outline and when walking its corners.
    QStringList kept;
    const Rows units = db.fetchAll(QStringLiteral("SELECT unit FROM [$$TempUnits$$]"));
    // A unit is kept only when its rows, ordered by suffix, end at suffix 4 and the first and last
    // rows share x, y and z. Example: suffixes 0 to 4 where corner 4 repeats corner 0 are kept;
    // suffixes 0 to 3, or a last corner that differs in z, are skipped.
    for (int r = 0; r < units.rowCount(); ++r) {
        const QString unit = units.columns[0][r].toString();
        const Rows c = db.fetchAll(QStringLiteral("select x, y, z, suffix from ") + t +
                                       QStringLiteral(" where Unit=? order by suffix"),
                                   {unit});
        const int n = c.rowCount();
        if (n == 0) continue;
        if (num(c.columns[3][n - 1]) != 4) continue;
        bool closed = true;
        for (int k = 0; k < 3; ++k)
            if (num(c.columns[k][0]) != num(c.columns[k][n - 1])) closed = false;
        if (closed) kept << unit;
    }

    // The per-unit queries filter on Unit and order by suffix; a Unit;suffix index is added to the
    // old table when IndexExists finds no UnitSuffix there.
    if (!IndexExists(db, unitsTable, QStringLiteral("UnitSuffix"))) {
        db.catalogue().createIndex(
            unitsTable, index(QStringLiteral("UnitSuffix"), QStringLiteral("Unit;suffix")));
        db.catalogue().refresh();
    }

    Recordset out = db.openTable(QStringLiteral("Sighter_Units"));
    for (const QString& unit : kept) {
        // Corners of this unit from its suffix-0 row onwards; the walk ends at the next
        // suffix 0 or where another unit begins.
        const Rows c =
            db.fetchAll(QStringLiteral("select x, y, suffix from ") + t +
                            QStringLiteral(" where Unit=? and suffix>=0 order by suffix"),
                        {unit});
        // The outline starts at the first suffix-0 row; rows with a negative suffix were filtered
        // out by the query.
        int start = -1;
        for (int r = 0; r < c.rowCount(); ++r)
            if (num(c.columns[2][r]) == 0) {
                start = r;
                break;
            }
        if (start < 0) {
            prompter().message(QStringLiteral("Unknown error -- Unit not found"));
            continue;
        }
        // Extremes start inverted (minimum at the largest double, maximum at its negation) so the
        // first corner sets all four. Example: corners (10,5), (12,5), (12,8), (10,8) give MinX
        // 10, MaxX 12, MinY 5, MaxY 8.
        double minX = std::numeric_limits<double>::max(), maxX = -minX;
        double minY = minX, maxY = -minX;
        for (int r = start; r < c.rowCount(); ++r) {
            // A later suffix-0 row starts a second outline of the same unit and ends this one.
            if (r > start && num(c.columns[2][r]) == 0) break;
            const double x = num(c.columns[0][r]), y = num(c.columns[1][r]);
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            minY = std::min(minY, y);
            maxY = std::max(maxY, y);
        }
        // ID is the unit's highest numeric ID in Context, justified to the site's ID width; 0 when
        // Context has none or is missing.
        const long long last = lastNumericId(db, QStringLiteral("Context"), unit);
        // A row that cannot be added is skipped; one that cannot be saved is cancelled before the
        // next unit is written.
        if (!out.addNew()) continue;
        out.setValue(QStringLiteral("Unit"), unit.trimmed());
        out.setValue(QStringLiteral("ID"), JustifyID(QString::number(last), keys.IDWidth));
        out.setValue(QStringLiteral("MinX"), minX);
        out.setValue(QStringLiteral("MaxX"), maxX);
        out.setValue(QStringLiteral("MinY"), minY);
        out.setValue(QStringLiteral("MaxY"), maxY);
        if (!out.update()) out.cancelUpdate();
    }
    out.close();
    // The helper table is dropped again only after the record set is closed.
    db.execute(QStringLiteral("DROP TABLE [$$TempUnits$$]"));
    db.catalogue().refresh();
}

}  // namespace

// Scans every row of the unit and keeps the largest ID that parses as a whole number. Description
// is read as the second column only when a cut reason is given and the field exists; otherwise
// Null fills that column, so one callback serves both cases.
long long lastNumericId(Database& db, const QString& table, const QString& unit,
                        const QString& cutReason, int cutWidth) {
    if (!db.catalogue().tableExists(table)) return 0;
    const bool described =
        !cutReason.isEmpty() && FieldExists(db, table, QStringLiteral("Description"));
    long long best = 0;
    db.forEachRow(QStringLiteral("SELECT id, %1 FROM %2 WHERE unit=?")
                      .arg(described ? QStringLiteral("Description") : QStringLiteral("Null"),
                           jetIdent(table)),
                  {unit}, [&](const Statement& s) {
                      const QString id = s.textValue(0).trimmed();
                      // Empty IDs and IDs beginning with a letter are never counted.
                      if (id.isEmpty() || id[0].isLetter()) return true;
                      // Example with cutWidth 6 and a matching Description: ID "123456" is
                      // skipped, while "12345" with the same Description still counts.
                      if (described && id.size() >= cutWidth &&
                          s.textValue(1).compare(cutReason, Qt::CaseInsensitive) == 0)
                          return true;
                      // IDs that are not whole numbers after trimming, such as "12A", fail
                      // toLongLong and are passed over.
                      bool ok = false;
                      const long long v = id.toLongLong(&ok);
                      if (ok) best = std::max(best, v);
                      return true;
                  });
    return best;
}

bool CreateUnitsTable(Database& db, const KeyWidths& keys) {
    WaitCursor wait;
    // Unit and ID take the site's key widths, and ID is marked as not allowing empty strings. The
    // seven double fields hold a bounding box, a centre and a radius; the takeover fills only the
    // box.
    QVector<FieldDef> f{FieldDef::text(QStringLiteral("Unit"), keys.UnitWidth),
                        FieldDef::text(QStringLiteral("ID"), keys.IDWidth).zeroLength(false),
                        FieldDef::number(QStringLiteral("SUFFIX"), TypeInteger)};
    for (const char* n : {"MinX", "MaxX", "MinY", "MaxY", "CenterX", "CenterY", "Radius"})
        f << FieldDef::number(QString::fromLatin1(n), TypeDouble);
    // Unit is unique, so each unit has at most one outline row.
    const bool ok = create(db, QStringLiteral("Sighter_Units"), f,
                           {index(QStringLiteral("UnitName"), QStringLiteral("Unit"), true)});
    // The takeover runs only after a successful creation and only when a table named units (any
    // case) exists; it does not change the result.
    if (ok) {
        const QString old = db.catalogue().tableName(QStringLiteral("units"));
        if (!old.isEmpty()) takeOverUnitOutlines(db, old, keys);
    }
    return ok;
}

bool CreatePolesTable(Database& db) {
    bool renamed = false;
    // An existing prisms table becomes Sighter_Poles as it stands; only when there is none is a
    // fresh table made, with a unique Name of up to 15 characters.
    if (!renameIfPresent(db, QStringLiteral("prisms"), QStringLiteral("Sighter_Poles"), &renamed))
        return false;
    if (renamed) return true;
    return create(db, QStringLiteral("Sighter_Poles"),
                  {FieldDef::text(QStringLiteral("Name"), 15).zeroLength(false),
                   FieldDef::number(QStringLiteral("Height"), TypeSingle),
                   FieldDef::number(QStringLiteral("Offset"), TypeSingle)},
                  {index(QStringLiteral("PoleName"), QStringLiteral("Name"), true)});
}

bool CreateDatumsTable(Database& db) {
    bool renamed = false;
    // Same pattern as the poles: an existing datums table is adopted, otherwise a fresh table with
    // a unique 20-character Name is made.
    if (!renameIfPresent(db, QStringLiteral("datums"), QStringLiteral("Sighter_Datums"), &renamed))
        return false;
    if (renamed) return true;
    return create(db, QStringLiteral("Sighter_Datums"),
                  {FieldDef::text(QStringLiteral("Name"), 20).zeroLength(false),
                   FieldDef::number(QStringLiteral("Day"), TypeDate),
                   FieldDef::number(QStringLiteral("Time"), TypeDate),
                   FieldDef::number(QStringLiteral("x"), TypeSingle),
                   FieldDef::number(QStringLiteral("y"), TypeSingle),
                   FieldDef::number(QStringLiteral("z"), TypeSingle)},
                  {index(QStringLiteral("DatumName"), QStringLiteral("Name"), true)});
}

// Lenient, so Refits survives an index that cannot be made. The object and the referenced piece
// each get a Unit;ID index, both non-unique, so one object may appear in many rows.
bool CreateRefitsTable(Database& db, const KeyWidths& keys) {
    return createLenient(
        db, QStringLiteral("Refits"),
        {FieldDef::text(QStringLiteral("ObjUnit"), keys.UnitWidth).zeroLength(false),
         FieldDef::text(QStringLiteral("ObjID"), keys.IDWidth).zeroLength(false),
         FieldDef::text(QStringLiteral("RefUnit"), keys.UnitWidth).zeroLength(false),
         FieldDef::text(QStringLiteral("RefID"), keys.IDWidth).zeroLength(false),
         FieldDef::text(QStringLiteral("RefitType"), 10).zeroLength(false),
         FieldDef::text(QStringLiteral("SeriesName"), 50).zeroLength(false),
         FieldDef::number(QStringLiteral("Color"), TypeDouble),
         FieldDef::number(QStringLiteral("Plotted"), TypeBoolean)},
        {index(QStringLiteral("ObjSqid"), QStringLiteral("ObjUnit;ObjID")),
         index(QStringLiteral("RefSqid"), QStringLiteral("RefUnit;RefID")),
         index(QStringLiteral("Name"), QStringLiteral("SeriesName"))});
}

bool CreateArtifactImagesTable(Database& db, const KeyWidths& keys) {
    // ImageNumber is 32-bit: a 16-bit field would stop at 32767 photographs.
    return createLenient(
        db, QStringLiteral("ArtifactImages"),
        {FieldDef::text(QStringLiteral("Unit"), keys.UnitWidth).zeroLength(false),
         FieldDef::text(QStringLiteral("ID"), keys.IDWidth).zeroLength(false),
         FieldDef::number(QStringLiteral("Suffix"), TypeInteger),
         FieldDef::number(QStringLiteral("Checked"), TypeBoolean),
         FieldDef::number(QStringLiteral("TbNlCheck"), TypeBoolean),
         FieldDef::number(QStringLiteral("ImageNumber"), TypeLong),
         FieldDef::number(QStringLiteral("Processed"), TypeBoolean)},
        {index(QStringLiteral("SqidIndex"), QStringLiteral("Unit;ID")),
         index(QStringLiteral("SqidSuffixIndex"), QStringLiteral("Unit;ID;suffix")),
         index(QStringLiteral("ImageNumber"), QStringLiteral("ImageNumber"))});
}

// PicID is the primary index, unique and required; DupCheck is not unique. Its field list is
// matched to the fields without regard to case, so "Filename" finds FileName.
bool CreatePictureDataTable(Database& db) {
    return create(
        db, QStringLiteral("PictureData"),
        {FieldDef::text(QStringLiteral("PicID"), 10).zeroLength(false),
         FieldDef::text(QStringLiteral("PicPath"), 50).zeroLength(false),
         FieldDef::text(QStringLiteral("Caption"), 255),
         FieldDef::text(QStringLiteral("ImageType"), 5).zeroLength(false),
         FieldDef::text(QStringLiteral("FileName"), 50).zeroLength(false),
         FieldDef::text(QStringLiteral("VolumeName"), 50).zeroLength(false),
         FieldDef::number(QStringLiteral("CreationDate"), TypeDate)},
        {index(QStringLiteral("DupCheck"), QStringLiteral("Filename;Volumename;Creationdate")),
         index(QStringLiteral("Creation"), QStringLiteral("CreationDate")),
         index(QStringLiteral("PicID"), QStringLiteral("PicID"), true, true)});
}

// All three indexes are plain, so a picture may have many subject rows.
bool CreatePictureSubjectsTable(Database& db) {
    return create(db, QStringLiteral("PictureSubjects"),
                  {FieldDef::text(QStringLiteral("PicID"), 10),
                   FieldDef::text(QStringLiteral("Keyword"), 50).zeroLength(false),
                   FieldDef::text(QStringLiteral("Category"), 255).zeroLength(false)},
                  {index(QStringLiteral("Category"), QStringLiteral("Category")),
                   index(QStringLiteral("Keyword"), QStringLiteral("Keyword")),
                   index(QStringLiteral("PicID"), QStringLiteral("PicID"))});
}

// PicID is primary; ImageNumber is indexed without uniqueness.
bool CreatePicturesSelectedTable(Database& db) {
    return create(db, QStringLiteral("PicturesSelected"),
                  {FieldDef::text(QStringLiteral("PicID"), 10).zeroLength(false),
                   FieldDef::number(QStringLiteral("ImageNumber"), TypeLong)},
                  {index(QStringLiteral("ImageNumber"), QStringLiteral("ImageNumber")),
                   index(QStringLiteral("PicID"), QStringLiteral("PicID"), true, true)});
}

// The table name contains a space; the catalogue quotes every identifier it writes.
bool CreateBadImagesTable(Database& db) {
    return create(db, QStringLiteral("Bad Images"), {FieldDef::text(QStringLiteral("Squid"), 50)},
                  {index(QStringLiteral("Squid"), QStringLiteral("Squid"))});
}

// The indexes are made in the order listed. SQuID repeats SQIDIndex's keys, so the catalogue
// records it as a second name for SQIDIndex's b-tree instead of a second b-tree. The one-field
// Unit index is not folded into SQIDIndex, since a one-key index keeps its own b-tree.
bool CreateTrayBoxTable(Database& db, const KeyWidths& keys) {
    return create(db, QStringLiteral("tray-box contents"),
                  {FieldDef::text(QStringLiteral("TrayID"), 10).zeroLength(false),
                   FieldDef::number(QStringLiteral("BoxID"), TypeInteger),
                   FieldDef::text(QStringLiteral("Unit"), keys.UnitWidth).zeroLength(false),
                   FieldDef::text(QStringLiteral("ID"), keys.IDWidth).zeroLength(false)},
                  {index(QStringLiteral("TrayID"), QStringLiteral("TrayID")),
                   index(QStringLiteral("BoxID"), QStringLiteral("boxID")),
                   index(QStringLiteral("Unit"), QStringLiteral("Unit")),
                   index(QStringLiteral("ID"), QStringLiteral("ID")),
                   index(QStringLiteral("SQIDIndex"), QStringLiteral("unit;ID")),
                   index(QStringLiteral("SQuID"), QStringLiteral("unit;ID"))});
}

// One non-unique index over all three fields.
bool CreateLabelDefsTable(Database& db) {
    return create(
        db, QStringLiteral("LabelDefs"),
        {FieldDef::text(QStringLiteral("TableField"), 50).zeroLength(false),
         FieldDef::text(QStringLiteral("Value"), 50).zeroLength(false),
         FieldDef::text(QStringLiteral("LabelName"), 50).zeroLength(false)},
        {index(QStringLiteral("LabelDefs"), QStringLiteral("tablefield;value;labelname"))});
}

// Uses the catalogue directly so the caller chooses where the table lives (the site file by
// default); no indexes are made.
bool CreatePlotfileTable(Database& db, const QString& table, const KeyWidths& keys,
                         Catalogue::Storage storage) {
    FieldDef counter = FieldDef::counter(QStringLiteral("recordCounter"));
    const bool ok = db.catalogue().createTable(
        table,
        {FieldDef::text(QStringLiteral("Unit"), keys.UnitWidth).zeroLength(false),
         FieldDef::text(QStringLiteral("ID"), keys.IDWidth).zeroLength(false),
         FieldDef::number(QStringLiteral("x"), TypeSingle),
         FieldDef::number(QStringLiteral("y"), TypeSingle),
         FieldDef::number(QStringLiteral("z"), TypeSingle),
         FieldDef::number(QStringLiteral("suffix"), TypeSingle),
         FieldDef::number(QStringLiteral("plotfile"), TypeBoolean), counter},
        {}, storage);
    db.catalogue().refresh();
    return ok;
}

// Kept in the same order as the creation calls in CreateSiteTables.
QStringList siteTableNames() {
    return {QStringLiteral("XYZ"),
            QStringLiteral("Context"),
            QStringLiteral("PictureData"),
            QStringLiteral("PictureSubjects"),
            QStringLiteral("PicturesSelected"),
            QStringLiteral("ArtifactImages"),
            QStringLiteral("Sighter_Poles"),
            QStringLiteral("Sighter_Datums"),
            QStringLiteral("Sighter_Units"),
            QStringLiteral("Last Import"),
            QStringLiteral("Refits"),
            QStringLiteral("Bad Images"),
            QStringLiteral("tray-box contents")};
}

// Built once; names are compared trimmed and without case, so " xyz " counts as protected.
// LabelDefs and Field Errors are in this list though CreateSiteTables does not make them, and Last
// Import is not in it.
bool isProtectedTable(const QString& name) {
    static const QStringList names = {
        "XYZ",        "Context",           "Sighter_Units", "Sighter_Poles",   "Sighter_Datums",
        "Refits",     "ArtifactImages",    "PictureData",   "PictureSubjects", "PicturesSelected",
        "Bad Images", "tray-box contents", "LabelDefs",     "Field Errors"};
    return names.contains(name.trimmed(), Qt::CaseInsensitive);
}

// One Transaction covers every creation and the indexing; each exit before the commit returns
// false.
bool CreateSiteTables(Database& db, const KeyWidths& keys, bool standardIndexes) {
    Transaction tx(db);
    if (!tx.ok()) return false;
    auto& cat = db.catalogue();
    auto missing = [&](const char* n) { return !cat.tableExists(QString::fromLatin1(n)); };
    bool ok = true;
    // Each creator runs only when its table is missing, and once ok is false the && skips every
    // later creator. Context is made before Sighter_Units, whose takeover reads Context's IDs.
    if (missing("XYZ")) ok = ok && CreateXYZTable(db, keys.UnitWidth, keys.IDWidth);
    if (missing("Context")) ok = ok && CreateContextTable(db, keys.UnitWidth, keys.IDWidth);
    if (missing("PictureData")) ok = ok && CreatePictureDataTable(db);
    if (missing("PictureSubjects")) ok = ok && CreatePictureSubjectsTable(db);
    if (missing("PicturesSelected")) ok = ok && CreatePicturesSelectedTable(db);
    if (missing("ArtifactImages")) ok = ok && CreateArtifactImagesTable(db, keys);
    if (missing("Sighter_Poles")) ok = ok && CreatePolesTable(db);
    if (missing("Sighter_Datums")) ok = ok && CreateDatumsTable(db);
    if (missing("Sighter_Units")) ok = ok && CreateUnitsTable(db, keys);
    if (missing("Last Import"))
        ok = ok && CreatePlotfileTable(db, QStringLiteral("Last Import"), keys);
    if (missing("Refits")) ok = ok && CreateRefitsTable(db, keys);
    if (missing("Bad Images")) ok = ok && CreateBadImagesTable(db);
    if (missing("tray-box contents")) ok = ok && CreateTrayBoxTable(db, keys);
    if (!ok) return false;
    // With standardIndexes false, tables keep only the indexes their creators made; otherwise
    // EnsureIndexes runs on every listed table except names starting with msys in any case.
    if (standardIndexes)
        for (const QString& t : cat.tables())
            if (!t.startsWith(QLatin1String("msys"), Qt::CaseInsensitive)) EnsureIndexes(db, t);
    cat.refresh();
    return tx.commit();
}

}  // namespace qx::db
