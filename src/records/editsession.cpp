/*
 * Backs the edit form for one object, found by unit, id and suffix. A field list of table and
 * field rows is read from and written to the site's settings file, each listed table's record is
 * found through a key index, and its values are shown as text. setFields or find picks the object
 * and loads values, setRowText records typing and moves z with a changed prism, and chkUpdate
 * writes every change in one transaction. Anything that would drop unsaved text first calls
 * chkUpdate with a question: a new object, clearing, opening another list, closing. Deleting
 * removes either one xyz point or the whole object from every table.
 */
#include "records/editsession.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <array>

#include "database/coretables.h"
#include "database/site.h"
#include "records/checkdigit.h"
#include "selection/tablelists.h"
#include "shell/prompter.h"

namespace qx::rec {

namespace {

// Table names in rows are lower case, so comparing r.ref.table with this name needs no case
// folding.
const QString kXyz = QStringLiteral("xyz");

bool isTextType(int type) {
    return type == db::TypeText || type == db::TypeChar || type == db::TypeMemo;
}

// Rows for key columns, such as "unit", "square" or any name ending in "id", are read-only, so the
// key used to find the record is never edited from the form.
bool isKeyField(const QString& field) {
    const QString f = field.toLower();
    return f.endsWith(QLatin1String("id")) || f == u"unit" || f == u"square";
}

// The whole trimmed text must parse: "12a" gives nullopt here, where leadingNumber would give 12.
std::optional<double> number(const QString& s) {
    bool ok = false;
    const double d = s.trimmed().toDouble(&ok);
    return ok ? std::optional<double>(d) : std::nullopt;
}

// A name usable as one path component: no separators, no NUL, not "." or "..".
bool singleComponent(const QString& s) {
    return !s.isEmpty() && s != u"." && s != u".." && !s.contains(u'/') && !s.contains(u'\\') &&
           !s.contains(QChar(0));
}

// `name` inside `dir`, matched without regard to case; empty when absent.
QString childNoCase(const QString& dir, const QString& name) {
    // An exact name is tried first; otherwise the first entry that matches regardless of case, in
    // entryList order, wins.
    const QDir d(dir);
    if (d.exists(name)) return d.filePath(name);
    for (const QString& e : d.entryList(QDir::AllEntries | QDir::NoDotAndDotDot))
        if (e.compare(name, Qt::CaseInsensitive) == 0) return d.filePath(e);
    return {};
}

}  // namespace

const sel::TableLists& siteTableLists(db::Site& site) {
    QStringList overlays;
    for (const db::OverlayEntry& o : site.Overlays) overlays << o.caption;
    // Overlay captions go to the cache along with the database, and the reference returned points
    // into the shared cache.
    return sel::tableListCache().refresh(site.db(), overlays);
}

QString displayText(const QVariant& v, int type) {
    // A Null value shows as an empty box, which chkUpdate turns back into Null or a blank when
    // saving.
    if (v.isNull()) return {};
    switch (type) {
        case db::TypeSingle:
            // Single values are rounded to float first and printed with 7 significant digits, so a
            // stored 0.1 shows as "0.1" rather than as its float expansion.
            return QString::number(double(float(v.toDouble())), 'g', 7);
        case db::TypeDouble:
        case db::TypeFloat:
        case db::TypeCurrency:
        case db::TypeNumeric:
        case db::TypeDecimal:
            return db::jetNumberText(v.toDouble());
        case db::TypeBoolean:
            return v.toLongLong() != 0 ? QStringLiteral("True") : QStringLiteral("False");
        case db::TypeByte:
        case db::TypeInteger:
        case db::TypeLong:
        case db::TypeBigInt:
            return QString::number(v.toLongLong());
        default:
            return v.toString();
    }
}

// Reads an optional sign, then digits and dots only: "12A" gives 12 and "A12" gives 0; "1.2.3"
// fails to parse and also gives 0.
double leadingNumber(const QString& s) {
    const QString t = s.trimmed();
    int n = 0;
    if (n < t.size() && (t[n] == u'-' || t[n] == u'+')) ++n;
    while (n < t.size() && (t[n].isDigit() || t[n] == u'.')) ++n;
    bool ok = false;
    const double d = t.left(n).toDouble(&ok);
    return ok ? d : 0.0;
}

// dataPath is the settings file's folder; tables_ is filled before any field list is read, because
// reading filters rows by it.
EditSession::EditSession(db::Site& site)
    : site_(site), db_(site.db()), settingsFile_(site.paths.DatabaseINIFile) {
    dataPath = QFileInfo(settingsFile_).absolutePath();
    refreshTables();
}

// ------------------------------------------------------------------------ field rows

void EditSession::refreshTables() {
    // tables_ holds the data tables that field lists and addFields may use.
    tables_ = siteTableLists(site_).dataTables;
}

QStringList EditSession::fieldsOf(const QString& table) const {
    QStringList out;
    for (const auto& f : db_.catalogue().fields(table)) out << f.name.toLower();
    return out;
}

// The catalogue supplies the stored spelling and type of the field; an unknown field keeps the
// name it was given and the row's default type.
EditRow EditSession::makeRow(const FieldRef& r) const {
    EditRow row;
    row.ref = r;
    if (const auto f = db_.catalogue().field(r.table, r.field)) {
        row.storedField = f->name;
        row.type = f->type;
    } else {
        row.storedField = r.field;
    }
    row.readOnly = isKeyField(r.field);
    return row;
}

// Replaces the rows with the list saved in the settings file; the list now matches the file, and
// values are reloaded with all typed text dropped.
void EditSession::loadFieldList() {
    rows_.clear();
    for (const FieldRef& r : ReadFieldList(db_, settingsFile_, tables_))
        rows_.push_back(makeRow(r));
    listChanged_ = false;
    if (hasObject_) loadValues(false);
}

// Rows marked for removal are left out of the list that is written.
FieldList EditSession::fieldList() const {
    FieldList out;
    for (const EditRow& r : rows_)
        if (!r.marked) out.push_back(r.ref);
    return out;
}

bool EditSession::tableHasRows(const QString& table) const {
    // Row table names are lower case, so the argument is lowered before comparing.
    return std::any_of(rows_.begin(), rows_.end(),
                       [&](const EditRow& r) { return r.ref.table == table.toLower(); });
}

// Compares exactly, so callers pass lower-case names; -1 when there is no such row.
int EditSession::rowOf(const QString& table, const QString& field) const {
    for (int i = 0; i < rows_.size(); ++i)
        if (rows_[i].ref.table == table && rows_[i].ref.field == field) return i;
    return -1;
}

void EditSession::writeList() {
    // listChanged_ stays true when WriteCFG fails, so close() tries the write again.
    listChanged_ = true;
    if (WriteCFG(settingsFile_, tables_, fieldList())) listChanged_ = false;
}

// Example: "XYZ" with "X, Q, X" adds only "x" when "q" is not a field of xyz; listed, unknown and
// unlistable fields are skipped. Values reload with keepChanged true, so text typed in other rows
// survives.
int EditSession::addFields(const QString& tableIn, const QStringList& fields) {
    const QString table = tableIn.toLower();
    if (!tables_.contains(table) || !listableTable(table)) return 0;
    const QStringList known = fieldsOf(table);
    int added = 0;
    for (const QString& f : fields) {
        const QString field = f.trimmed().toLower();
        if (!known.contains(field) || !listableField(field) || rowOf(table, field) >= 0) continue;
        rows_.push_back(makeRow({table, field}));
        ++added;
    }
    if (added) {
        writeList();
        if (hasObject_) loadValues(true);
    }
    return added;
}

void EditSession::removeRow(int i) {
    if (i < 0 || i >= rows_.size()) return;
    rows_[i].marked = true;
    // The row is marked and then every marked row is erased in one pass.
    rows_.erase(
        std::remove_if(rows_.begin(), rows_.end(), [](const EditRow& r) { return r.marked; }),
        rows_.end());
    // When no prism row remains, the prism shift and any pending z change it caused are dropped.
    if (rowOf(kXyz, QStringLiteral("prism")) < 0) resetShift();
    writeList();
}

// Pending edits are saved, with a question, before the rows are replaced; the new list is then
// written to the settings file so it becomes the current one.
bool EditSession::openFieldList(const QString& file) {
    if (!QFileInfo(file).isFile()) return false;
    if (hasObject_ && hasChanges()) chkUpdate(true);
    rows_.clear();
    for (const FieldRef& r : ReadFieldList(db_, file, tables_)) rows_.push_back(makeRow(r));
    lastFile_ = file;
    writeList();
    resetShift();
    if (hasObject_) loadValues(false);
    return true;
}

bool EditSession::openFieldListDialog() {
    const QString file = prompter().openFile(QStringLiteral("Open Variable List for Edit Form"),
                                             dataPath, QStringLiteral("Field lists (*.fld)"));
    return !file.isEmpty() && openFieldList(file);
}

bool EditSession::saveFieldListAs() {
    Prompter& pr = prompter();
    const QString start = lastFile_.isEmpty() ? dataPath : lastFile_;
    // "No" asks for another name, while "Cancel" or any answer other than "Yes" gives up; a name
    // without a suffix gets ".fld".
    for (;;) {
        QString file = pr.saveFile(QStringLiteral("Save Variable List"), start,
                                   QStringLiteral("Field lists (*.fld)"));
        if (file.isEmpty()) return false;
        if (QFileInfo(file).suffix().isEmpty()) file += QStringLiteral(".fld");
        if (QFileInfo::exists(file)) {
            const Answer a =
                pr.message(QStringLiteral("File exists.  Overwrite?"), Buttons::YesNoCancel);
            if (a == Answer::No) continue;
            if (a != Answer::Yes) return false;
        }
        if (!SaveFieldListFile(file, tables_, fieldList())) {
            pr.message(QStringLiteral("Could not write ") + file);
            return false;
        }
        lastFile_ = file;
        return true;
    }
}

// ------------------------------------------------------------------------ typing

int EditSession::setRowText(int i, const QString& text) {
    // Returns the index of the z row when its text changed as a side effect, so the form can
    // refresh it; otherwise -1. Read-only or out-of-range rows are left as they are, and the prism
    // and z handling is skipped while values are loading.
    if (i < 0 || i >= rows_.size() || rows_[i].readOnly) return -1;
    EditRow& r = rows_[i];
    r.text = text;
    r.changed = r.text != r.loaded;
    if (loading_ || r.ref.table != kXyz) return -1;

    if (r.ref.field == u"z") {
        // Typed z replaces the base, so a later prism change shifts from the typed value.
        const auto z = number(text);
        // The base is the typed z plus the current shift, so a later shift is taken from the same
        // point. Example: with a shift of 0.5, typing 10 stores 10.5, and a new shift of 0.7 then
        // shows 9.8.
        zBase_ =
            z ? std::optional<QString>(displayText(*z + zShift_, db::TypeDouble)) : std::nullopt;
        return -1;
    }
    if (r.ref.field != u"prism") return -1;
    const auto p = number(r.text), p0 = number(r.loaded);
    if (!p || !p0) return -1;  // incomplete text: wait; saving refuses what stays invalid
    // Example: loaded prism 1.5, z 100; typing prism 2.0 gives a shift of 0.5, and z is shown as
    // 99.5.
    zShift_ = *p - *p0;
    const int zi = rowOf(kXyz, QStringLiteral("z"));
    // With no z row listed, a non-zero shift stays pending and chkUpdate subtracts it from the
    // stored z.
    if (zi < 0) {
        zShiftPending_ = zShift_ != 0;
        return -1;
    }
    EditRow& z = rows_[zi];
    // The first shift takes its base from whatever z shows at that moment.
    if (!zBase_) zBase_ = z.text;
    const auto base = number(*zBase_);
    if (!base) return -1;
    z.text = displayText(*base - zShift_, z.type);
    z.changed = z.text != z.loaded;
    zShiftPending_ = false;
    return zi;
}

int EditSession::restoreRow(int i) {
    if (i < 0 || i >= rows_.size()) return -1;
    // Going through setRowText means restoring the prism row sets the shift back to 0 and puts z
    // back as well.
    return setRowText(i, rows_[i].loaded);
}

bool EditSession::hasChanges() const {
    // A pending shift counts as a change even though no z row is listed.
    return zShiftPending_ ||
           std::any_of(rows_.begin(), rows_.end(), [](const EditRow& r) { return r.changed; });
}

void EditSession::resetShift() {
    zShift_ = 0;
    zShiftPending_ = false;
    zBase_.reset();
}

// ------------------------------------------------------------------------ showing

QString EditSession::chooseIndex(const QString& table) {
    // Prefers an existing "sqidsuffixindex", then "sqidindex"; otherwise creates "SqidIndex" on
    // Unit;id when both fields exist. Empty when no index can be had.
    db::Catalogue& cat = db_.catalogue();
    if (const auto ix = cat.index(table, QStringLiteral("sqidsuffixindex"))) return ix->name;
    if (const auto ix = cat.index(table, QStringLiteral("sqidindex"))) return ix->name;
    if (!cat.field(table, QStringLiteral("unit")) || !cat.field(table, QStringLiteral("id")))
        return {};
    if (!cat.createIndex(
            table, {QStringLiteral("SqidIndex"), QStringLiteral("Unit;id"), false, false, false}))
        return {};
    return QStringLiteral("SqidIndex");
}

QVariantList EditSession::keysFor(const QString& table, const QString& index) const {
    QVariantList keys;
    const auto ix = db_.catalogue().index(table, index);
    if (!ix) return keys;
    // Index fields are matched in order, with a leading '-' dropped, and matching stops at the
    // first field that is not unit, id or suffix. "Unit;id;Suffix" gives three keys;
    // "Unit;Date;id" gives one, which callers treat as not found.
    for (QString f : ix->fields.split(u';')) {
        f = f.toLower();
        if (f.startsWith(u'-')) f.remove(0, 1);
        if (f == u"unit")
            keys << unit_;
        else if (f == u"id")
            keys << id_;
        else if (f == u"suffix")
            keys << suffix_;
        else
            break;
    }
    return keys;
}

// Each table is opened and sought once, on its first row; the value rows of tables with no usable
// index or no match are left empty. With keepChanged, rows holding typed text are not overwritten.
void EditSession::loadValues(bool keepChanged) {
    loading_ = true;
    QStringList done;
    for (const EditRow& first : rows_) {
        const QString table = first.ref.table;
        if (done.contains(table)) continue;
        done << table;
        const QString index = chooseIndex(table);
        db::Recordset rs;
        bool match = false;
        if (!index.isEmpty()) {
            rs = db_.openTable(table, index);
            const QVariantList keys = keysFor(table, index);
            // At least unit and id must be keys, or the seek could match some other object.
            match = rs.isOpen() && keys.size() >= 2 && rs.seek(keys) && !rs.noMatch();
        }
        for (EditRow& r : rows_) {
            if (r.ref.table != table || (keepChanged && r.changed)) continue;
            r.loaded = match ? displayText(rs.value(r.storedField), r.type) : QString();
            r.text = r.loaded;
            r.changed = false;
        }
    }
    loading_ = false;
}

// Forgets the values and the object without saving anything.
void EditSession::clearRows() {
    for (EditRow& r : rows_) {
        r.text.clear();
        r.loaded.clear();
        r.changed = false;
    }
    resetShift();
    hasObject_ = false;
    currentPoint_ = 0;
}

void EditSession::clearFields() {
    if (hasObject_ && hasChanges()) chkUpdate(true);
    clearRows();
}

int EditSession::GetMaxID(const QString& unit) {
    // The maximum is taken over the text of ids that sort before 'A'; its leading number is
    // clamped to 0..32767, and no matching row gives 0.
    const QVariant v = db_.scalar(
        QStringLiteral("SELECT max([id]) AS maxid FROM [xyz] WHERE [id] < 'A' AND [unit] = ?"),
        {unit.trimmed()});
    if (v.isNull()) return 0;
    return int(std::clamp(leadingNumber(v.toString()), 0.0, 32767.0));
}

QString EditSession::idFromArrow(int pos) const {
    // Arrow position 1 is maxId and each step down is one less: maxId 50 and pos 3 give "48",
    // justified.
    return db::JustifyID(QString::number(idBox_.maxId - pos + 1), site_.keys.IDWidth);
}

ShowResult EditSession::setFields(const QString& unit, const QString& id, int suffix,
                                  std::int32_t recordCounter) {
    // A too-long id is refused before anything is saved or cleared.
    if (db::idTooLong(id, site_.keys.IDWidth)) {
        prompter().message(QStringLiteral("The ID '%1' is longer than %2 characters.")
                               .arg(id.trimmed())
                               .arg(site_.keys.IDWidth));
        return ShowResult::Refused;
    }
    if (hasObject_ && hasChanges()) chkUpdate(true);
    clearRows();
    unit_ = unit.trimmed();
    id_ = db::JustifyID(id, site_.keys.IDWidth);
    suffix_ = suffix;

    // maxId is looked up again only when the unit differs, ignoring case, from the last one.
    if (unit_.compare(lastUnit_, Qt::CaseInsensitive) != 0) {
        idBox_.maxId = std::max(1, GetMaxID(unit_));
        lastUnit_ = unit_;
    }
    // Example with maxId 50: id "12" enables the arrows, is not red and sets position 39; "60"
    // disables them, turns red and keeps the old position.
    const double idValue = leadingNumber(id_);
    idBox_.idArrowsEnabled = idValue <= idBox_.maxId;
    idBox_.idRed = idValue >= idBox_.maxId;
    idBox_.idArrowPos = idValue > 0 && idValue <= idBox_.maxId ? idBox_.maxId - int(idValue) + 1
                                                               : idBox_.idArrowPos;

    const QVariant ms =
        db_.scalar(QStringLiteral("SELECT max([suffix]) AS maxsuffix FROM [xyz] WHERE [id] = ? "
                                  "AND [unit] = ?"),
                   {id_, unit_});
    idBox_.maxSuffix = ms.isNull() ? 0 : int(ms.toLongLong());
    // A suffix beyond the stored maximum returns with the rows already cleared and no object
    // shown.
    if (suffix_ > idBox_.maxSuffix) {
        prompter().message(QStringLiteral("Artifact not in database"));
        return ShowResult::NotInDatabase;
    }
    idBox_.suffixRed = suffix_ == idBox_.maxSuffix;
    // Example: maxSuffix 3 and suffix 1 give arrow position 2.
    idBox_.suffixArrowPos = idBox_.maxSuffix - suffix_;

    loadValues(false);
    currentPoint_ = recordCounter;
    hasObject_ = true;
    return ShowResult::Shown;
}

QString EditSession::thumbnailPath() const {
    if (!imagesEnabled || imagePath.isEmpty() || !hasObject_) return {};
    const QString u = unit_.trimmed(), i = id_.trimmed();
    // The path is imagePath/Thumbnails/<unit>/<unit>-<id>.bmp, each part matched regardless of
    // case; unit and id must each be a single path component.
    if (!singleComponent(u) || !singleComponent(i)) return {};
    QString dir = childNoCase(imagePath, QStringLiteral("Thumbnails"));
    if (!dir.isEmpty()) dir = childNoCase(dir, u);
    if (dir.isEmpty()) return {};
    const QString file = childNoCase(dir, u + QLatin1Char('-') + i + QStringLiteral(".bmp"));
    return QFileInfo(file).isFile() ? file : QString();
}

// ------------------------------------------------------------------------ saving

bool EditSession::propagateCoordinates(double x, double y, double z) {
    // Updates x, y and z of this object in every other table that has unit, id, x, y and z. It
    // runs inside chkUpdate's transaction and always returns true.
    db::Catalogue& cat = db_.catalogue();
    for (const QString& stored : cat.tables()) {
        const QString t = stored.toLower();
        // Error tables hold rejected duplicates under the same key: never rewrite them.
        if (t == kXyz || t.contains(QLatin1String(" errors"))) continue;
        QStringList names;
        for (const auto& f : cat.fields(stored)) names << f.name.toLower();
        if (!names.contains(u"unit") || !names.contains(u"id") || !names.contains(u"x") ||
            !names.contains(u"y") || !names.contains(u"z"))
            continue;
        const bool hasSuffix = names.contains(u"suffix");
        // Example: suffix 2 skips a table without a suffix column, while suffix 0 updates it by
        // unit and id alone.
        if (!hasSuffix && suffix_ != 0) continue;  // such a table holds first shots only
        QString sql = QStringLiteral(
                          "UPDATE %1 SET [x] = ?, [y] = ?, [z] = ? WHERE [unit] = ? "
                          "AND [id] = ?")
                          .arg(db::jetIdent(stored));
        QVariantList params{x, y, z, unit_, id_};
        if (hasSuffix) {
            sql += QStringLiteral(" AND [suffix] = ?");
            params << suffix_;
        }
        db_.execute(sql, params);  // a failing table is skipped; the others go on
    }
    return true;
}

SaveResult EditSession::chkUpdate(bool ask) {
    // Order: the question, one transaction, each changed table written, the pending shift, the
    // coordinates passed on, commit, then the plot and the rows. Each failure returns before
    // commit.
    if (!hasObject_ || !hasChanges()) return SaveResult::NothingChanged;
    Prompter& pr = prompter();
    if (ask && pr.message(QStringLiteral("Save Changes?"), Buttons::YesNo) != Answer::Yes)
        return SaveResult::Declined;

    unsavedTables_.clear();
    bool coords = false;
    db::Transaction tx(db_);
    if (!tx.ok()) {
        pr.message(db_.lastError().description);
        return SaveResult::Failed;
    }
    QStringList done;
    for (const EditRow& first : rows_) {
        const QString table = first.ref.table;
        if (!first.changed || done.contains(table)) continue;
        done << table;
        const QString index = chooseIndex(table);
        db::Recordset rs;
        if (!index.isEmpty()) rs = db_.openTable(table, index);
        const QVariantList keys = keysFor(table, index);
        // A table with no record for the object is noted and reported after commit, and the other
        // tables are still saved.
        if (!rs.isOpen() || keys.size() < 2 || !rs.seek(keys) || rs.noMatch()) {
            unsavedTables_ << table;
            continue;
        }
        if (!rs.edit()) {
            pr.message(rs.lastError().description);
            return SaveResult::Failed;
        }
        for (const EditRow& r : rows_) {
            if (r.ref.table != table || !r.changed) continue;
            // An emptied box: a blank for text (other code tests "not empty"), else Null.
            const QVariant v = !r.text.isEmpty()    ? QVariant(r.text)
                               : isTextType(r.type) ? QVariant(QStringLiteral(" "))
                                                    : QVariant();
            if (!rs.setValue(r.storedField, v)) {
                pr.message(QStringLiteral("The value '%1' cannot be saved in %2: %3")
                               .arg(r.text, r.label(), rs.lastError().description));
                return SaveResult::Refused;
            }
            if (table == kXyz &&
                (r.ref.field == u"x" || r.ref.field == u"y" || r.ref.field == u"z"))
                coords = true;
        }
        if (!rs.update()) {
            pr.message(rs.lastError().description);
            return SaveResult::Failed;
        }
    }

    // The pending shift is subtracted from the stored z. A Null z is left as it is, and a missing
    // point gives a message but the save goes on.
    if (zShiftPending_) {
        db::Recordset rs = db_.openTable(kXyz, QStringLiteral("sqidsuffixindex"));
        if (!rs.isOpen() || !rs.seek({unit_, id_, suffix_}) || rs.noMatch()) {
            pr.message(QStringLiteral("Database error in frmEdit chkUpdate"));
        } else {
            const QVariant z = rs.value(QStringLiteral("z"));
            if (!z.isNull()) {
                if (!rs.edit() || !rs.setValue(QStringLiteral("z"), z.toDouble() - zShift_) ||
                    !rs.update()) {
                    pr.message(rs.lastError().description);
                    return SaveResult::Failed;
                }
                coords = true;
            }
        }
    }

    // The coordinates are read back after all writes, so other tables and the plot get the stored
    // values, shift included.
    std::optional<std::array<double, 3>> xyz;
    if (coords) {
        const db::Rows r = db_.fetchAll(QStringLiteral("SELECT [x], [y], [z] FROM [xyz] WHERE "
                                                       "[unit] = ? AND [id] = ? AND [suffix] = ?"),
                                        {unit_, id_, suffix_});
        if (r.rowCount() > 0 && !r.columns[0][0].isNull() && !r.columns[1][0].isNull() &&
            !r.columns[2][0].isNull()) {
            xyz = std::array<double, 3>{r.columns[0][0].toDouble(), r.columns[1][0].toDouble(),
                                        r.columns[2][0].toDouble()};
            caption(QStringLiteral("Updating coordinates in all tables"));
            propagateCoordinates((*xyz)[0], (*xyz)[1], (*xyz)[2]);
            caption(QStringLiteral("Edit"));
        }
    }
    if (!tx.commit()) {
        pr.message(db_.lastError().description);
        return SaveResult::Failed;
    }

    // The plot point changes only after commit, and only when the point shown has this object's
    // suffix.
    if (xyz && plot && plot->points.valid(currentPoint_) &&
        plot->points.suffix(currentPoint_) == suffix_) {
        for (int a = 0; a < 3; ++a) plot->points.setCoord(Axis(a), currentPoint_, (*xyz)[a]);
        if (onPlotChanged) onPlotChanged();
    }
    // Typed text becomes the loaded text, so hasChanges is false until the next edit.
    for (EditRow& r : rows_) {
        r.loaded = r.text;
        r.changed = false;
    }
    resetShift();
    if (!unsavedTables_.isEmpty())
        pr.message(QStringLiteral("No record of this object in %1: the values typed there were "
                                  "not saved.")
                       .arg(unsavedTables_.join(QStringLiteral(", "))));
    return SaveResult::Saved;
}

// ------------------------------------------------------------------------ finding

EditSession::FindResult EditSession::find(const QString& unitIn, const QString& idIn, int suffix) {
    // Trailing '-' and '/' are cut from the unit: "B7-/" becomes "B7". An empty unit returns the
    // default result.
    QString unit = unitIn.trimmed();
    while (unit.endsWith(u'-') || unit.endsWith(u'/')) unit.chop(1);
    const QString idText = idIn.trimmed();
    FindResult out;
    if (unit.isEmpty()) return out;
    // With no id, only the unit's highest id is reported and the arrows are reset; no object is
    // loaded.
    if (idText.isEmpty()) {
        const int max = GetMaxID(unit);
        idBox_.maxId = std::max(1, max);
        lastUnit_ = unit;
        idBox_.idRed = true;
        idBox_.idArrowPos = 1;
        out.kind = FindResult::MaxId;
        out.idText = db::JustifyID(QString::number(max), site_.keys.IDWidth);
        return out;
    }
    // The check digit is verified before the length and parity tests, and those tests use the id
    // that comes back.
    const CheckedId checked = VerifyCheckDigit(unit, idText);
    if (db::idTooLong(checked.id, site_.keys.IDWidth)) {
        prompter().message(QStringLiteral("The ID '%1' is longer than %2 characters.")
                               .arg(checked.id)
                               .arg(site_.keys.IDWidth));
        out.kind = FindResult::Refused;
        out.idText = checked.id;
        return out;
    }
    if (!checked.valid) {
        prompter().message(QStringLiteral("Parity error -- verify number"));
        out.kind = FindResult::ParityError;
        out.idText = db::JustifyID(checked.id, site_.keys.IDWidth);
        return out;
    }
    // Without locateInPlot the record counter is 0.
    const std::int32_t rc = locateInPlot ? locateInPlot(unit, checked.id, suffix) : 0;
    const ShowResult r = setFields(unit, checked.id, suffix, rc);
    out.kind = r == ShowResult::Shown           ? FindResult::Shown
               : r == ShowResult::NotInDatabase ? FindResult::NotInDatabase
                                                : FindResult::Refused;
    out.idText = db::JustifyID(checked.id, site_.keys.IDWidth);
    // The lookup table is checked only for an object actually shown.
    if (r == ShowResult::Shown && site_.LookingOn) CheckLookupTable(site_, unit, checked.id);
    return out;
}

// ------------------------------------------------------------------------ deleting

DeleteOption EditSession::defaultDeleteOption() const {
    // ThisPoint is proposed only for a later point (suffix above 0) when pointOnlyAllowed is true.
    return suffix_ > 0 && pointOnlyAllowed() ? DeleteOption::ThisPoint : DeleteOption::EntireObject;
}

bool EditSession::deleteRecord(DeleteOption option) {
    if (!hasObject_ || option == DeleteOption::Cancel) return false;
    Prompter& pr = prompter();
    // Deletes the xyz row and moves later suffixes down by one in a single transaction: with
    // suffixes 0 to 3, deleting 1 turns 2 into 1 and 3 into 2.
    if (option == DeleteOption::ThisPoint) {
        db::Transaction tx(db_);
        db::Recordset rs = db_.openTable(kXyz, QStringLiteral("sqidsuffixindex"));
        if (!rs.isOpen() || !rs.seek({unit_, id_, suffix_}) || rs.noMatch()) {
            pr.message(QStringLiteral("Point not found in XYZ database"));
            return false;
        }
        const bool ok =
            rs.deleteRow() &&
            db_.execute(QStringLiteral("UPDATE [xyz] SET [suffix] = [suffix] - 1 WHERE [unit] = ? "
                                       "AND [id] = ? AND [suffix] > ?"),
                        {unit_, id_, suffix_});
        // The recordset's error is preferred to the database's, and it is read before the
        // recordset is closed.
        const QString msg =
            rs.lastError() ? rs.lastError().description : db_.lastError().description;
        rs.close();
        if (!ok || !tx.commit()) {
            pr.message(ok ? db_.lastError().description : msg);
            return false;
        }
    } else {
        if (pr.message(QStringLiteral("This will permanently remove this artifact from all "
                                      "tables.  Continue?"),
                       Buttons::YesNo) != Answer::Yes)
            return false;
        // Every row with this unit and id, all suffixes included, goes from each plot file and
        // data table that has both columns.
        const sel::TableLists& lists = siteTableLists(site_);
        const QStringList tables = lists.plotfiles + lists.dataTables;
        // One transaction: the object goes from every table or from none.
        db::Transaction tx(db_);
        for (const QString& t : tables) {
            if (!db_.catalogue().field(t, QStringLiteral("unit")) ||
                !db_.catalogue().field(t, QStringLiteral("id")))
                continue;
            if (!db_.execute(QStringLiteral("DELETE FROM %1 WHERE [unit] = ? AND [id] = ?")
                                 .arg(db::jetIdent(t)),
                             {unit_, id_})) {
                const QString msg = db_.lastError().description;
                tx.rollback();
                pr.message(msg);
                return false;
            }
        }
        if (!tx.commit()) {
            pr.message(db_.lastError().description);
            return false;
        }
    }
    // The deleted object's values are dropped without saving, and the plot is asked to redraw.
    clearRows();
    if (onPlotRedraw) onPlotRedraw();
    return true;
}

// ------------------------------------------------------------------------ other

QStringList EditSession::distinctValues(int row) {
    // Every distinct value of the row's column in its table, in the database's order and formatted
    // as in the boxes; empty for a bad row or an unknown table or field.
    QStringList out;
    if (row < 0 || row >= rows_.size()) return out;
    const EditRow& r = rows_[row];
    const QString table = db_.catalogue().tableName(r.ref.table);
    const auto f = db_.catalogue().field(r.ref.table, r.ref.field);
    if (table.isEmpty() || !f) return out;
    db_.forEachRow(QStringLiteral("SELECT DISTINCT %1 AS TempVar FROM %2 ORDER BY %1")
                       .arg(db::jetIdent(f->name), db::jetIdent(table)),
                   {}, [&](const db::Statement& st) {
                       out << displayText(st.value(0), f->type);
                       return true;
                   });
    return out;
}

void EditSession::close() {
    // Pending edits are saved after a question; the list is written again when the last write
    // failed.
    if (hasObject_ && hasChanges()) chkUpdate(true);
    if (listChanged_) writeList();
}

}  // namespace qx::rec
