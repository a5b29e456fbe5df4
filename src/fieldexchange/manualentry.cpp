/*
 * Implements hand entry of finds against one site database. open() builds rows_ from the editable
 * Context and XYZ fields and makes sure "Field Errors" exists, which decides whether save() may
 * write. save() checks the unit, ID and suffix, converts every row's text through fitValue,
 * rejects duplicate keys, then inserts the Context row (suffix 0 only) and the XYZ shot in one
 * transaction. copyFrom() fills the Context rows from an existing object, and valuesOf() and
 * units() feed pick lists. open() must run first, since save, copyFrom, anyEmpty and valuesOf work
 * on rows_.
 */
#include "fieldexchange/manualentry.h"

#include <QDateTime>
#include <cmath>

#include "database/auxtables.h"
#include "database/checkdigit.h"
#include "database/engine.h"
#include "fieldexchange/valuefit.h"
#include "shell/randomletters.h"

namespace qx::field {

using db::Database;
using db::FieldDef;

namespace {

const QString kContext = QStringLiteral("Context");
const QString kXYZ = QStringLiteral("XYZ");
const QString kFieldErrors = QStringLiteral("Field Errors");

bool isText(int type) {
    return type == db::TypeText || type == db::TypeChar || type == db::TypeMemo;
}

// Null shows as empty text. Booleans are read as integers, so any nonzero value shows "True". The
// branch is chosen by the value's own type, so a Double value goes through jetNumberText whatever
// `type` says; anything else goes through toString.
QString shown(const QVariant& v, int type) {
    if (v.isNull()) return {};
    if (type == db::TypeBoolean)
        return v.toLongLong() != 0 ? QStringLiteral("True") : QStringLiteral("False");
    if (v.metaType().id() == QMetaType::Double) return db::jetNumberText(v.toDouble());
    return v.toString();
}

}  // namespace

QString EntryRow::label() const {
    return (context ? QStringLiteral("[Context].[") : QStringLiteral("[xyz].[")) + field.name +
           QStringLiteral("]:");
}

// Surrounding blanks are ignored; text that does not parse, and infinities or NaN, give 0. For
// example " 12.5 " gives 12.5 and "abc" gives 0.
double boxNumber(const QString& text) {
    bool ok = false;
    const double d = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(d) ? d : 0.0;
}

ManualEntry::ManualEntry(Database& site) : db_(site), keys_(db::readKeyWidths(site)) {}

// rows_ is cleared first, so calling open() again does not duplicate rows. Name checks are
// case-insensitive. Key and counter fields are left out because save() writes Unit, ID, Suffix and
// the coordinates from the boxes.
bool ManualEntry::open() {
    rows_.clear();
    for (const FieldDef& f : db_.catalogue().fields(kContext)) {
        const QString n = f.name.toLower();
        if (n == u"unit" || n == u"id" || n == u"recordcounter" || f.autoIncrement) continue;
        rows_.push_back({true, f, {}});
    }
    for (const FieldDef& f : db_.catalogue().fields(kXYZ)) {
        const QString n = f.name.toLower();
        static const QStringList skip = {"unit", "id", "suffix", "recordcounter",
                                         "x",    "y",  "z",      "prism"};
        if (skip.contains(n) || f.autoIncrement) continue;
        rows_.push_back({false, f, {}});
    }
    // The Field Errors table is created only when it is absent; the catalogue is refreshed
    // afterwards so that later lookups see a newly created table.
    canSave_ = db_.catalogue().tableExists(kFieldErrors) || db::CreateFieldErrorsTable(db_);
    db_.catalogue().refresh();
    return canSave_;
}

QStringList ManualEntry::units() {
    QStringList out;
    db_.forEachRow(QStringLiteral("SELECT DISTINCT Unit FROM Context WHERE Unit IS NOT NULL "
                                  "ORDER BY Unit"),
                   {}, [&](const db::Statement& s) {
                       out << s.textValue(0);
                       return true;
                   });
    return out;
}

// If the highest numeric ID of the unit is 41 in Context and 57 in Field Errors, the result is 58.
// The unit is trimmed here but not upper-cased.
long long ManualEntry::nextId(const QString& unit) {
    const QString u = unit.trimmed();
    return std::max(db::lastNumericId(db_, kContext, u), db::lastNumericId(db_, kFieldErrors, u)) +
           1;
}

// The predicate tells RandomLetters whether a candidate code is already taken by a Context object
// of the upper-cased unit.
QString ManualEntry::letterId(const QString& unit) {
    const QString u = unit.trimmed().toUpper();
    return RandomLetters(keys_.IDWidth, [&](const QString& code) {
        return !db_.scalar(QStringLiteral("SELECT 1 FROM Context WHERE Unit = ? AND ID = ?"),
                           {u, code})
                    .isNull();
    });
}

// A box or row holding only blanks counts as empty, and a single such row makes the result true.
bool ManualEntry::anyEmpty(const QString& unit, const QString& id, const QString& suffix,
                           const QString& x, const QString& y, const QString& z) const {
    for (const QString* s : {&unit, &id, &suffix, &x, &y, &z})
        if (s->trimmed().isEmpty()) return true;
    for (const EntryRow& r : rows_)
        if (r.text.trimmed().isEmpty()) return true;
    return false;
}

EntrySave ManualEntry::save(const QString& unitText, const QString& idText,
                            const QString& suffixText, const QString& x, const QString& y,
                            const QString& z) {
    EntrySave r;
    // This return keeps the default outcome Failed, because r.outcome is set to Refused only after
    // this check.
    if (!canSave_) {
        r.message = QStringLiteral("The table \"Field Errors\" is missing; nothing can be saved.");
        return r;
    }
    const QString unit = unitText.trimmed().toUpper();
    r.outcome = EntrySave::Refused;
    if (unit.isEmpty() || unit.size() > keys_.UnitWidth) {
        r.message = QStringLiteral("Unit Name too long. Maximum of %1 characters allowed")
                        .arg(keys_.UnitWidth);
        // An empty unit replaces the too-long message, because an empty unit also passes the first
        // test.
        if (unit.isEmpty()) r.message = QStringLiteral("Input Unit Name.");
        return r;
    }
    if (idText.trimmed().isEmpty() || db::idTooLong(idText, keys_.IDWidth)) {
        r.message = idText.trimmed().isEmpty()
                        ? QStringLiteral("Enter an ID.")
                        : QStringLiteral("ID too long. Maximum of %1 characters allowed")
                              .arg(keys_.IDWidth);
        return r;
    }
    // The ID is justified once, and this same value is used by the duplicate checks and both
    // inserts.
    const QString id = db::JustifyID(idText, keys_.IDWidth);
    const double sfx = boxNumber(suffixText);
    // A blank or unreadable suffix reads as 0, so it saves a new Context row as well. For example,
    // 2.5 or 40000 is refused here.
    if (sfx != std::floor(sfx) || sfx < 0 || sfx > 32767) {
        r.message = QStringLiteral("Suffix must be a whole number from 0 to 32767.");
        return r;
    }
    const int suffix = int(sfx);

    // Every row's value as it will be written, checked against its field first.
    QVariantList ctxValues, xyzValues;
    QStringList ctxCols, xyzCols;
    const QString today = db::canonicalDate(QDateTime(QDate::currentDate(), QTime(0, 0)));
    for (const EntryRow& row : rows_) {
        QVariant v;
        const QString t = row.text.trimmed();
        if (row.context && row.field.type == db::TypeDate) {
            // A Context date that does not read as one (typed as M/d/yyyy or ISO) is today.
            QDate d = QDate::fromString(t, QStringLiteral("M/d/yyyy"));
            if (!d.isValid()) d = QDate::fromString(t.left(10), Qt::ISODate);
            // A date that cannot be read in either format becomes today's date, never Null.
            v = d.isValid() ? db::canonicalDate(QDateTime(d, QTime(0, 0))) : today;
        } else if (isText(row.field.type)) {
            // The untrimmed text is upper-cased, so surrounding blanks are kept. An empty box is
            // stored as a single space, so a text field is never written as Null.
            v = row.text.isEmpty() ? QStringLiteral(" ") : row.text.toUpper();
        } else if (!t.isEmpty()) {
            v = t;  // an empty box is Null
        }
        QVariant out;
        // The first row that does not fit stops the save before any query runs. Cut means the
        // value is too long; any other result is reported as a wrong type.
        const Fit f = fitValue(row.field, v, &out);
        if (f != Fit::Ok) {
            r.message =
                QStringLiteral("The value '%1' does not fit %2 %3")
                    .arg(row.text, row.label().chopped(1),
                         f == Fit::Cut ? QStringLiteral("(too long); nothing was saved.")
                                       : QStringLiteral("(wrong type); nothing was saved."));
            return r;
        }
        (row.context ? ctxValues : xyzValues) << out;
        (row.context ? ctxCols : xyzCols) << db::jetIdent(row.field.name);
    }

    // Only suffix 0 creates a Context row, so an existing Unit-ID is a duplicate only then. A
    // higher suffix adds a shot to an object that already exists.
    if (suffix == 0 &&
        !db_.scalar(QStringLiteral("SELECT 1 FROM Context WHERE Unit = ? AND ID = ?"), {unit, id})
             .isNull()) {
        r.outcome = EntrySave::Duplicate;
        r.message = QStringLiteral("Duplicate Unit-ID");
        return r;
    }
    if (!db_.scalar(QStringLiteral("SELECT 1 FROM XYZ WHERE Unit = ? AND ID = ? AND Suffix = ?"),
                    {unit, id, suffix})
             .isNull()) {
        r.outcome = EntrySave::DuplicateSuffix;
        r.message = QStringLiteral("Duplicate Suffix for this Unit-ID");
        return r;
    }

    // One "?" is made per column and the values are bound in the same order. For example, three
    // columns give "VALUES(?,?,?)".
    auto insert = [&](const QString& table, QStringList cols, QVariantList values) {
        QStringList marks;
        for (int i = 0; i < cols.size(); ++i) marks << QStringLiteral("?");
        return db_.execute(QStringLiteral("INSERT INTO ") + table + u'(' + cols.join(u',') +
                               QStringLiteral(") VALUES(") + marks.join(u',') + u')',
                           values);
    };
    // The Context and XYZ inserts commit together. A failure to begin, either insert, or the
    // commit reports the engine's last error and rolls everything back.
    db::Transaction tx(db_);
    bool ok = tx.ok();
    if (ok && suffix == 0)
        ok = insert(QStringLiteral("[Context]"), QStringList{"[Unit]", "[ID]"} + ctxCols,
                    QVariantList{unit, id} + ctxValues);
    if (ok)
        ok = insert(
            QStringLiteral("[XYZ]"),
            QStringList{"[Unit]", "[ID]", "[Suffix]", "[X]", "[Y]", "[Z]"} + xyzCols,
            QVariantList{unit, id, suffix, boxNumber(x), boxNumber(y), boxNumber(z)} + xyzValues);
    if (ok) ok = tx.commit();
    if (!ok) {
        r.outcome = EntrySave::Failed;
        r.message = db_.lastError().description;
        tx.rollback();
        return r;
    }
    r.outcome = EntrySave::Saved;
    r.message.clear();
    return r;
}

EntryCopy ManualEntry::copyFrom(const QString& unitText, const QString& idText) {
    EntryCopy c;
    const QString unit = unitText.trimmed();
    // c.id is the checked ID before justification. When the check digit fails, nothing else is
    // filled in.
    const db::CheckedId checked = db::VerifyCheckDigit(unit, idText);
    if (!checked.valid) {
        c.outcome = EntryCopy::ParityError;
        c.message = QStringLiteral("Parity error -- rescan");
        return c;
    }
    c.unit = unit;
    c.id = checked.id;
    const QString notFound = unit + u'-' + checked.id;
    // An ID longer than IDWidth cannot be stored, so it is reported as not found, with the default
    // outcome NotInContext.
    if (db::idTooLong(checked.id, keys_.IDWidth)) {
        c.message = notFound + QStringLiteral(" not found in Context table.");
        return c;
    }
    const QString id = db::JustifyID(checked.id, keys_.IDWidth);
    db::Recordset ctx =
        db_.openRecordset(QStringLiteral("SELECT * FROM Context WHERE Unit = ? AND ID = ?"),
                          db::RecordsetType::Snapshot, {unit, id});
    if (!ctx.isOpen() || ctx.eof()) {
        c.message = notFound + QStringLiteral(" not found in Context table.");
        return c;
    }
    // c.unit is replaced by the unit as it is stored in Context.
    c.unit = ctx.value(QStringLiteral("Unit")).toString();
    // Only the Context rows are overwritten, and this happens before the XYZ lookup, so a NotInXyz
    // result still leaves them changed.
    for (EntryRow& row : rows_)
        if (row.context) row.text = shown(ctx.value(row.field.name), row.field.type);
    const db::Rows xyz = db_.fetchAll(
        QStringLiteral("SELECT X, Y, Z FROM XYZ WHERE Unit = ? AND ID = ? AND Suffix = 0"),
        {unit, id});
    if (xyz.rowCount() == 0) {
        c.outcome = EntryCopy::NotInXyz;
        c.message = notFound + QStringLiteral(" not found in XYZ table.");
        return c;
    }
    c.outcome = EntryCopy::Copied;
    // Only the first row of the suffix-0 query is used.
    c.x = shown(xyz.columns[0][0], db::TypeDouble);
    c.y = shown(xyz.columns[1][0], db::TypeDouble);
    c.z = shown(xyz.columns[2][0], db::TypeDouble);
    return c;
}

QStringList ManualEntry::valuesOf(const EntryRow& row) {
    QStringList out;
    const QString table = row.context ? kContext : kXYZ;
    // The field and table names are placed in the SQL text, not bound, so they go through
    // jetIdent. The values are formatted by shown(), as in copyFrom.
    db_.forEachRow(QStringLiteral("SELECT DISTINCT %1 FROM %2 WHERE %1 IS NOT NULL ORDER BY %1")
                       .arg(db::jetIdent(row.field.name), db::jetIdent(table)),
                   {}, [&](const db::Statement& s) {
                       out << shown(s.value(0), row.field.type);
                       return true;
                   });
    return out;
}

}  // namespace qx::field
