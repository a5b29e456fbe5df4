/*
 * Manages the Sighter_Units table of a site database, where each unit is a rectangle, a circle or
 * an unbounded unit, and keeps each unit's stored last ID from falling below IDs already used in
 * its data. UnitsEditor validates a UnitDef, asks the user through prompter() before overwriting,
 * removing or lowering, and writes the row. Each of its edit methods returns a UnitOutcome: ok,
 * declined when the user answered No, or an error message. OutputUnitData copies chosen units, and
 * optionally datums and poles, from the site into a field database inside one transaction on each
 * database, rolling both back on the first failed write.
 */
#include "fieldexchange/units.h"

#include <QFileInfo>
#include <algorithm>
#include <vector>

#include "database/auxtables.h"
#include "database/engine.h"
#include "fieldexchange/tablecopy.h"
#include "fieldexchange/valuefit.h"
#include "shell/prompter.h"

namespace qx::field {

using db::Database;
using db::FieldDef;
using db::quoteIdent;
using db::Statement;

namespace {

const QString kUnitsTable = QStringLiteral("Sighter_Units");

// An empty optional becomes a null QVariant, so the bound SQL parameter is stored as Null.
QVariant opt(const std::optional<double>& d) {
    return d ? QVariant(*d) : QVariant();
}

// Converts a stored value through fitValue with a date field definition and parses the first ten
// characters as an ISO date; a null or unfittable value gives an invalid QDate, which copyNamed
// treats as having no date.
QDate dayOf(const QVariant& v) {
    if (v.isNull()) return {};
    QVariant out;
    FieldDef d;
    d.type = db::TypeDate;
    if (fitValue(d, v, &out) != Fit::Ok) return {};
    return QDate::fromString(out.toString().left(10), Qt::ISODate);
}

}  // namespace

// A non-null Radius means a circle whatever MinX holds; otherwise a MinX equal to kNoLimit marks
// the unbounded unit, and anything else, including a null MinX, is read as a rectangle.
UnitShape shapeOf(const QVariant& minX, const QVariant& radius) {
    if (!radius.isNull()) return UnitShape::Circle;
    if (!minX.isNull() && minX.toDouble() == kNoLimit) return UnitShape::NoLimits;
    return UnitShape::Rectangle;
}

// The key widths are read once here; validate, idTooLongForUnits and every JustifyID call use this
// cached copy.
UnitsEditor::UnitsEditor(Database& site) : db_(site), keys_(db::readKeyWidths(site)) {}

// Returns the distinct non-null unit names in sorted order; the callback returns true so every row
// is visited.
QStringList UnitsEditor::units() {
    QStringList out;
    db_.forEachRow(QStringLiteral("SELECT DISTINCT Unit FROM [Sighter_Units] WHERE Unit IS NOT "
                                  "NULL ORDER BY Unit"),
                   {}, [&](const Statement& s) {
                       out << s.textValue(0);
                       return true;
                   });
    return out;
}

// Looks the trimmed name up and uses only the first matching row. num turns a null coordinate into
// 0.0 instead of an empty value, so a rectangle read back here always passes validate's coordinate
// check. lastId is the stored ID passed through numericId and written as a plain number. An
// unbounded unit leaves all coordinates unset.
std::optional<UnitDef> UnitsEditor::read(const QString& unit) {
    const db::Rows r = db_.fetchAll(
        QStringLiteral("SELECT Unit, ID, MinX, MinY, MaxX, MaxY, CenterX, CenterY, Radius "
                       "FROM [Sighter_Units] WHERE Unit = ?"),
        {unit.trimmed()});
    if (r.rowCount() == 0) return std::nullopt;
    auto v = [&](int c) { return r.columns[size_t(c)][0]; };
    auto num = [&](int c) { return std::optional<double>(v(c).isNull() ? 0.0 : v(c).toDouble()); };
    UnitDef u;
    u.unit = v(0).toString();
    u.lastId = QString::number(numericId(v(1)));
    u.shape = shapeOf(v(2), v(8));
    if (u.shape == UnitShape::Rectangle) {
        u.x1 = num(2);
        u.y1 = num(3);
        u.x2 = num(4);
        u.y2 = num(5);
    } else if (u.shape == UnitShape::Circle) {
        u.cx = num(6);
        u.cy = num(7);
        u.radius = v(8).toDouble();
    }
    return u;
}

// Checks run in order and the first failure's message is returned, an empty string meaning valid.
// Coordinates are tested for presence before the range checks dereference them. Because the
// comparisons use >=, a rectangle with equal X1 and X2 is rejected. The circle's radius is not
// checked here.
QString UnitsEditor::validate(const UnitDef& u) const {
    const QString name = u.unit.trimmed();
    if (name.isEmpty()) return QStringLiteral("Input Unit Name.");
    if (u.shape == UnitShape::None) return QStringLiteral("Select type of unit");
    if (name.size() > keys_.UnitWidth)
        return QStringLiteral("Unit Name too long. Maximum of %1 characters allowed")
            .arg(keys_.UnitWidth);
    if (u.shape == UnitShape::Rectangle && (!u.x1 || !u.y1 || !u.x2 || !u.y2))
        return QStringLiteral("All coordinates must be entered");
    if (u.shape == UnitShape::Circle && (!u.cx || !u.cy))
        return QStringLiteral("Center point of circle unit must be entered");
    if (u.shape == UnitShape::Rectangle && *u.x1 >= *u.x2)
        return QStringLiteral("Invalid range:  X1 corner is lower left boundary in plan view.");
    if (u.shape == UnitShape::Rectangle && *u.y1 >= *u.y2)
        return QStringLiteral("Invalid range:  Y1 corner is lower left boundary in plan view.");
    if (idTooLongForUnits(u.lastId)) return QStringLiteral("Last ID too long.");
    return {};
}

bool UnitsEditor::idTooLongForUnits(const QString& id) const {
    return db::idTooLong(id, keys_.IDWidth);
}

// Strict comparisons, so rectangles that only share an edge do not overlap: a.x1 = 0, a.x2 = 10
// against minX = 10 gives 10 > 10 false. Any shape but a rectangle returns false; the optionals
// are dereferenced, so the caller must have validated first.
bool UnitsEditor::overlaps(const UnitDef& a, double minX, double minY, double maxX, double maxY) {
    return a.shape == UnitShape::Rectangle && *a.x1<maxX&& * a.x2> minX &&
           *a.y1<maxY&& * a.y2> minY;
}

bool UnitsEditor::exists(const QString& unit) {
    return !db_.scalar(QStringLiteral("SELECT 1 FROM [Sighter_Units] WHERE Unit = ?"), {unit})
                .isNull();
}

// The order matches the MinX to Radius placeholders in add's INSERT and in kSetShape. The
// unbounded case writes kNoLimit into all four bounds, which shapeOf later reads back as NoLimits.
QVariantList UnitsEditor::shapeValues(const UnitDef& u) const {
    // MinX, MinY, MaxX, MaxY, CenterX, CenterY, Radius: the other shapes' fields Null.
    switch (u.shape) {
        case UnitShape::Rectangle:
            return {opt(u.x1), opt(u.y1), opt(u.x2), opt(u.y2), {}, {}, {}};
        case UnitShape::Circle:
            return {{}, {}, {}, {}, opt(u.cx), opt(u.cy), u.radius};
        default:
            return {kNoLimit, kNoLimit, kNoLimit, kNoLimit, {}, {}, {}};
    }
}

// Highest numeric ID already used for the unit across the Context and XYZ tables.
long long UnitsEditor::dataLastId(const QString& unit) {
    return std::max(db::lastNumericId(db_, QStringLiteral("Context"), unit.trimmed()),
                    db::lastNumericId(db_, QStringLiteral("XYZ"), unit.trimmed()));
}

namespace {
// Also resets SUFFIX to 0. Parameters are ID, the seven shape values, then Unit, the order update
// builds.
const QString kSetShape = QStringLiteral(
    "UPDATE [Sighter_Units] SET ID = ?, SUFFIX = 0, MinX = ?, MinY = ?, MaxX = ?, MaxY = ?, "
    "CenterX = ?, CenterY = ?, Radius = ? WHERE Unit = ?");
}

// The name is stored trimmed and uppercased, so existence and overlap checks compare the
// uppercased name.
UnitOutcome UnitsEditor::add(UnitDef u) {
    UnitOutcome o;
    o.message = validate(u);
    if (!o.message.isEmpty()) return o;
    u.unit = u.unit.trimmed().toUpper();
    const bool replace = exists(u.unit);
    if (replace && prompter().message(QStringLiteral("Unit already defined -- overwrite?"),
                                      Buttons::YesNo) != Answer::Yes) {
        o.declined = true;
        return o;
    }
    // Only rectangles are tested, and only against other rectangles: the query skips the unit
    // itself, so a replaced unit never clashes with its old bounds, and also skips circles and
    // unbounded units. The callback returns !clash to stop at the first overlap.
    if (u.shape == UnitShape::Rectangle) {
        bool clash = false;
        db_.forEachRow(QStringLiteral("SELECT MinX, MinY, MaxX, MaxY FROM [Sighter_Units] "
                                      "WHERE Unit <> ? AND Radius IS NULL AND MinX <> ?"),
                       {u.unit, kNoLimit}, [&](const Statement& s) {
                           clash = overlaps(u, s.doubleValue(0), s.doubleValue(1), s.doubleValue(2),
                                            s.doubleValue(3));
                           return !clash;
                       });
        if (clash) {
            o.message = QStringLiteral(
                "Unit boundaries overlap with another unit.  Re-enter "
                "coordinates.");
            return o;
        }
    }
    // Never below the numbers already used in the unit.
    const long long last = std::max(numericId(u.lastId), dataLastId(u.unit));
    // The && chain stops at the first failed step, so commit is reached only after the optional
    // DELETE and the INSERT both succeed. The stored ID is the larger of the typed last ID and the
    // data's highest: a typed 5 with 12 used stores 12, justified to IDWidth.
    db::Transaction tx(db_);
    QVariantList values = {u.unit, db::JustifyID(QString::number(last), keys_.IDWidth)};
    values += shapeValues(u);
    const bool ok =
        tx.ok() &&
        (!replace ||
         db_.execute(QStringLiteral("DELETE FROM [Sighter_Units] WHERE Unit = ?"), {u.unit})) &&
        db_.execute(QStringLiteral("INSERT INTO [Sighter_Units](Unit, ID, MinX, MinY, MaxX, "
                                   "MaxY, CenterX, CenterY, Radius, SUFFIX) "
                                   "VALUES(?,?,?,?,?,?,?,?,?,0)"),
                    values) &&
        tx.commit();
    if (!ok) {
        o.message = db_.lastError().description;
        return o;
    }
    o.ok = true;
    return o;
}

// Unlike add, update requires the unit to exist, asks nothing and skips the overlap test; shape
// and ID are rewritten by one UPDATE.
UnitOutcome UnitsEditor::update(UnitDef u) {
    UnitOutcome o;
    o.message = validate(u);
    if (!o.message.isEmpty()) return o;
    u.unit = u.unit.trimmed().toUpper();
    if (!exists(u.unit)) {
        o.message = QStringLiteral("Unit not found");
        return o;
    }
    const long long last = std::max(numericId(u.lastId), dataLastId(u.unit));
    QVariantList values = {db::JustifyID(QString::number(last), keys_.IDWidth)};
    values += shapeValues(u);
    values << u.unit;
    if (!db_.execute(kSetShape, values)) {
        o.message = db_.lastError().description;
        return o;
    }
    o.ok = true;
    return o;
}

// Only the Sighter_Units row is deleted, after a Yes to the confirmation.
UnitOutcome UnitsEditor::remove(const QString& unit) {
    UnitOutcome o;
    if (!exists(unit.trimmed())) {
        o.message = QStringLiteral("Unit not found.");
        return o;
    }
    if (prompter().message(
            QStringLiteral("Permanently remove unit ") + unit.trimmed() + QStringLiteral("?"),
            Buttons::YesNo) != Answer::Yes) {
        o.declined = true;
        return o;
    }
    if (!db_.execute(QStringLiteral("DELETE FROM [Sighter_Units] WHERE Unit = ?"),
                     {unit.trimmed()})) {
        o.message = db_.lastError().description;
        return o;
    }
    o.ok = true;
    return o;
}

// value must point to writable storage. It becomes the larger of the data's highest ID and the
// stored ID, and is set before the write, so it is filled even if the UPDATE fails. An unknown
// unit still gets a value but nothing is written.
UnitOutcome UnitsEditor::lookupLastId(const QString& unit, long long* value) {
    UnitOutcome o;
    if (unit.trimmed().isEmpty()) {
        o.message = QStringLiteral("Select or enter a unit name first.");
        return o;
    }
    const QVariant stored = db_.scalar(
        QStringLiteral("SELECT ID FROM [Sighter_Units] WHERE Unit = ?"), {unit.trimmed()});
    *value = std::max(dataLastId(unit), numericId(stored));
    if (exists(unit.trimmed()) &&
        !db_.execute(QStringLiteral("UPDATE [Sighter_Units] SET ID = ? WHERE Unit = ?"),
                     {db::JustifyID(QString::number(*value), keys_.IDWidth), unit.trimmed()})) {
        o.message = db_.lastError().description;
        return o;
    }
    o.ok = true;
    return o;
}

// A unit not yet stored is accepted without writing, since add stores its last ID later. Blank
// text becomes "0" before justifying.
UnitOutcome UnitsEditor::updateLastId(const QString& unit, const QString& text) {
    UnitOutcome o;
    if (unit.trimmed().isEmpty()) {
        o.message = QStringLiteral("Select or Add Unit first");
        return o;
    }
    if (!exists(unit.trimmed())) {
        o.ok = true;  // nothing to store yet: "Add" stores it
        return o;
    }
    if (db::idTooLong(text, keys_.IDWidth)) {
        o.message = QStringLiteral("Last ID too long.");
        return o;
    }
    const QString justified =
        db::JustifyID(text.trimmed().isEmpty() ? QStringLiteral("0") : text, keys_.IDWidth);
    const QVariant stored = db_.scalar(
        QStringLiteral("SELECT ID FROM [Sighter_Units] WHERE Unit = ?"), {unit.trimmed()});
    // Comparing justified strings means retyping the same number, with or without padding, changes
    // nothing.
    if (stored.toString() == justified) {
        o.ok = true;
        return o;
    }
    const long long typed = numericId(justified), used = dataLastId(unit);
    // With 15 used and 20 stored, typing 10 is refused here, while typing 17 reaches the question
    // below about lowering.
    if (typed < used) {
        o.message = QStringLiteral(
                        "Last ID %1 is below %2, the highest ID already used in unit "
                        "%3: new finds would get the numbers of existing ones.")
                        .arg(typed)
                        .arg(used)
                        .arg(unit.trimmed());
        return o;
    }
    if (typed < numericId(stored) &&
        prompter().message(QStringLiteral("Lower the last ID of unit %1 from %2 to %3?")
                               .arg(unit.trimmed())
                               .arg(numericId(stored))
                               .arg(typed),
                           Buttons::YesNo) != Answer::Yes) {
        o.declined = true;
        return o;
    }
    if (!db_.execute(QStringLiteral("UPDATE [Sighter_Units] SET ID = ? WHERE Unit = ?"),
                     {justified, unit.trimmed()})) {
        o.message = db_.lastError().description;
        return o;
    }
    o.ok = true;
    return o;
}

// Copies the listed units, then datums and poles when asked, from the site to the database file at
// fieldDatabase. Missing tables in the field database only add notes; only the site's missing
// Units table is an error.
OutputUnitsResult OutputUnitData(Database& site, const QString& fieldDatabase,
                                 const QStringList& units, bool datums, bool poles) {
    OutputUnitsResult r;
    // A missing file is reported before any open is tried.
    if (!QFileInfo(fieldDatabase).isFile()) {
        r.error = QStringLiteral("Datafile not found");
        return r;
    }
    Database field;
    if (!field.open(fieldDatabase)) {
        r.error = field.lastError().description;
        return r;
    }
    const db::KeyWidths keys = db::readKeyWidths(site);
    RowTable su, fu, sd, fd, sp, fp;
    if (!loadTable(site, kUnitsTable, &su)) {
        r.error = QStringLiteral("This database does not have a Units table.");
        return r;
    }
    const bool haveUnits = loadTable(field, QStringLiteral("Sighter_Units"), &fu);
    if (!haveUnits)
        r.notes << QStringLiteral("Units not sent: the field database has no Sighter_Units table.");
    // Both databases must have the table; short-circuit means the field table is not loaded when
    // the site lacks it.
    const bool haveDatums = datums && loadTable(site, QStringLiteral("Sighter_Datums"), &sd) &&
                            loadTable(field, QStringLiteral("Sighter_Datums"), &fd);
    if (datums && !haveDatums)
        r.notes << QStringLiteral("Datums not sent: a database has no Sighter_Datums table.");
    const bool havePoles = poles && loadTable(site, QStringLiteral("Sighter_Poles"), &sp) &&
                           loadTable(field, QStringLiteral("Sighter_poles"), &fp);
    if (poles && !havePoles)
        r.notes << QStringLiteral("Prisms not sent: a database has no Sighter_poles table.");

    // Both transactions begin before any write; failed reports the site's error if it has one,
    // else the field's, and rolls both back.
    db::Transaction a(site), b(field);
    if (!a.ok() || !b.ok()) {
        r.error = site.lastError() ? site.lastError().description : field.lastError().description;
        return r;
    }
    auto failed = [&] {
        r.error = site.lastError() ? site.lastError().description : field.lastError().description;
        a.rollback();
        b.rollback();
        return r;
    };
    const int sUnit = su.col(QStringLiteral("Unit")), sId = su.col(QStringLiteral("ID"));
    const int fId = fu.col(QStringLiteral("ID"));
    // With no field Units table the loop runs over an empty list.
    for (const QString& unit : haveUnits ? units : QStringList()) {
        const int row = su.find(QStringLiteral("Unit"), unit, true);
        if (row < 0 || sUnit < 0 || sId < 0) {
            r.notes << QStringLiteral("Unknown error -- Unit not found: ") + unit.trimmed();
            continue;
        }
        const int frow = fu.find(QStringLiteral("Unit"), unit, true);
        // The new last ID is the larger of the site's stored ID and its highest Context ID, raised
        // to the field's stored ID if that is higher: site 30, Context 28, field 35 gives 35,
        // noted, and written to both.
        long long last =
            std::max(db::lastNumericId(site, QStringLiteral("Context"), unit.trimmed()),
                     numericId(su.rows[size_t(row)][sId]));
        if (frow >= 0 && fId >= 0) {
            const long long inField = numericId(fu.rows[size_t(frow)][fId]);
            if (inField > last)
                r.notes << QStringLiteral("Unit %1: the field database's last ID %2 is kept.")
                               .arg(unit.trimmed())
                               .arg(inField);
            last = std::max(last, inField);
        }
        // The in-memory site row is updated so writeByName copies the new ID; a frow of -1 has
        // writeByName add a new field row.
        su.rows[size_t(row)][sId] = db::JustifyID(QString::number(last), keys.IDWidth);
        if (!site.execute(QStringLiteral("UPDATE [Sighter_Units] SET ID = ? WHERE Unit = ?"),
                          {su.rows[size_t(row)][sId], su.rows[size_t(row)][sUnit]}) ||
            !writeByName(field, r.notes, fu, frow >= 0 ? fu.rowids[size_t(frow)] : -1, su, row))
            return failed();
        ++r.units;
    }
    // Rows match by Name and blank names are skipped. A field row whose valid Day is later than
    // the site's, or whose site row has no valid Day, is kept with a note; otherwise the field row
    // is deleted by rowid and the site row written as new. A missing Name field is only a note;
    // false means a database write failed.
    auto copyNamed = [&](RowTable& s, RowTable& f, const QString& what, int* count) {
        const int sName = s.col(QStringLiteral("Name")), sDay = s.col(QStringLiteral("Day"));
        const int fDay = f.col(QStringLiteral("Day"));
        if (sName < 0 || f.col(QStringLiteral("Name")) < 0) {
            r.notes << what + QStringLiteral(" not sent: no Name field.");
            return true;
        }
        for (size_t i = 0; i < s.rows.size(); ++i) {
            const QString name = s.rows[i][sName].toString();
            if (name.trimmed().isEmpty()) continue;
            const int frow = f.find(QStringLiteral("Name"), name, true);
            if (frow >= 0 && sDay >= 0 && fDay >= 0) {
                const QDate inField = dayOf(f.rows[size_t(frow)][fDay]);
                const QDate here = dayOf(s.rows[i][sDay]);
                if (inField.isValid() && (!here.isValid() || inField > here)) {
                    r.notes << QStringLiteral("%1 %2: the field database's newer one is kept.")
                                   .arg(what, name.trimmed());
                    continue;
                }
            }
            if (frow >= 0) {
                Statement del = field.prepare(QStringLiteral("DELETE FROM ") + quoteIdent(f.name) +
                                              QStringLiteral(" WHERE rowid = ?"));
                if (!del.isValid() || !del.bindInt(1, f.rowids[size_t(frow)]) || !del.exec())
                    return false;
            }
            if (!writeByName(field, r.notes, f, -1, s, int(i))) return false;
            ++*count;
        }
        return true;
    };
    if (haveDatums && !copyNamed(sd, fd, QStringLiteral("Datum"), &r.datums)) return failed();
    if (havePoles && !copyNamed(sp, fp, QStringLiteral("Prism"), &r.poles)) return failed();
    // r.ok is set only when both commits succeed.
    if (!a.commit() || !b.commit()) return failed();
    r.ok = true;
    return r;
}

}  // namespace qx::field
