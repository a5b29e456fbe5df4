/*
 * Turns the find form's one-character boxes into wildcard patterns for unit, ID and coordinates,
 * and splits typed text back into boxes. Wraps the find queries: partial finds, the last ID of
 * each unit and the distinct values of a field. Lists the tables that can serve as lookups, and
 * opens the chosen one on the site through an index on Unit and id, creating that index when
 * missing. Also lists the tables of rejected records.
 */
#include "records/finding.h"

#include <algorithm>

#include "database/coretables.h"
#include "database/engine.h"
#include "records/editsession.h"
#include "selection/newplot.h"
#include "selection/tablelists.h"
#include "shell/ini.h"

namespace qx::rec {

namespace {

// Boxes past the end count as empty, and only the first character of a box is used.
QString boxChar(const QStringList& boxes, int i) {
    return i < boxes.size() ? boxes[i].left(1) : QString();
}

const QString kWorkbookPrefix = QStringLiteral("WBData_");

}  // namespace

// Inner empty boxes become "?" and trailing empty boxes collapse into one "*". For example, boxes
// A, "", C, "", "" give "A?C*"; full boxes give no star.
QString unitPattern(const QStringList& boxes) {
    int last = int(boxes.size()) - 1;
    while (last >= 0 && boxChar(boxes, last).isEmpty()) --last;
    QString p;
    for (int i = 0; i <= last; ++i) {
        const QString c = boxChar(boxes, i);
        p += c.isEmpty() ? QStringLiteral("?") : c;
    }
    if (last < int(boxes.size()) - 1) p += u'*';
    return p;
}

QString idPattern(const QStringList& boxes) {
    QString p;
    for (int i = 0; i < boxes.size(); ++i) {
        const QString c = boxChar(boxes, i);
        p += c.isEmpty() ? QStringLiteral("?") : c;
    }
    return p;
}

QString coordinatePattern(const QStringList& in) {
    QStringList boxes = in;
    while (boxes.size() < kCoordinateBoxes) boxes << QString();
    // Box 3 is always the decimal point; without a typed digit elsewhere the pattern is empty.
    boxes[3] = QStringLiteral(".");
    bool typed = false;
    for (int i = 0; i < kCoordinateBoxes; ++i)
        if (i != 3 && !boxChar(boxes, i).isEmpty()) typed = true;
    if (!typed) return {};
    int first = 0, last = kCoordinateBoxes - 1;
    while (boxChar(boxes, first).isEmpty()) ++first;
    while (boxChar(boxes, last).isEmpty()) --last;
    QString p = QStringLiteral("*");
    for (int i = first; i <= last; ++i) {
        const QString c = boxChar(boxes, i);
        p += c.isEmpty() ? QStringLiteral("?") : c;
    }
    if (last < kCoordinateBoxes - 1) p += u'*';
    return p;
}

namespace {

// "?" becomes an empty box, reversing the patterns above.
bool splitPositions(const QString& text, QStringList* out) {
    out->clear();
    for (const QChar c : text) *out << (c == u'?' ? QString() : QString(c));
    return true;
}

}  // namespace

bool unitBoxes(const QString& text, int width, QStringList* boxes) {
    if (text.size() > width) return false;
    splitPositions(text, boxes);
    while (boxes->size() < width) *boxes << QString();
    return true;
}

// The ID fills from the right: "7" at width 3 gives "", "", "7".
bool idBoxes(const QString& text, int width, QStringList* boxes) {
    if (text.size() > width) return false;
    QStringList typed;
    splitPositions(text, &typed);
    boxes->clear();
    while (boxes->size() + typed.size() < width) *boxes << QString();
    *boxes += typed;
    return true;
}

// Up to three digits may stand on each side of the dot, right-aligned before it and left-aligned
// after it: "12.5" gives "", 1, 2, ".", 5, padded to the full width.
bool coordinateBoxes(const QString& text, QStringList* boxes) {
    const int dot = int(text.indexOf(u'.'));
    const QString before = dot < 0 ? text : text.left(dot);
    const QString after = dot < 0 ? QString() : text.mid(dot + 1);
    if (before.size() > 3 || after.size() > 3 || after.contains(u'.')) return false;
    QStringList b, a;
    splitPositions(before, &b);
    splitPositions(after, &a);
    boxes->clear();
    while (boxes->size() + b.size() < 3) *boxes << QString();
    *boxes += b;
    *boxes << QStringLiteral(".");
    *boxes += a;
    while (boxes->size() < kCoordinateBoxes) *boxes << QString();
    return true;
}

db::ShotPatterns PartialFind::patterns() const {
    db::ShotPatterns p;
    p.unit = unitPattern(unit);
    p.id = idPattern(id);
    p.x = coordinatePattern(x);
    p.y = coordinatePattern(y);
    p.z = coordinatePattern(z);
    return p;
}

bool findPartial(db::Database& db, const PartialFind& f,
                 const std::function<bool(const db::ShotRow&)>& row, QString* error) {
    db::FindQueries q(db);
    const bool ok = q.findShots(f.patterns(), row);
    if (!ok && error) *error = q.lastError().description;
    return ok;
}

bool lastIdLines(db::Database& db, QStringList* lines, QString* error) {
    db::FindQueries q(db);
    std::vector<db::LastId> ids;
    lines->clear();
    if (!q.lastIds(&ids)) {
        if (error) *error = q.lastError().description;
        return false;
    }
    for (const db::LastId& l : ids) *lines << l.unit + u'-' + QString::number(l.id);
    return true;
}

std::vector<LookupEntry> lookupTables(db::Database& db) {
    std::vector<LookupEntry> out;
    const sel::TableLists& lists = sel::tableListCache().refresh(db);
    for (const QString& lower : lists.unitIdTables) {
        LookupEntry e;
        e.table = db.catalogue().tableName(lower);
        if (e.table.isEmpty()) continue;
        // The workbook prefix is dropped from the shown name, case-insensitively, and the list is
        // sorted by shown name ignoring case.
        e.workbook = e.table.startsWith(kWorkbookPrefix, Qt::CaseInsensitive);
        e.shown = e.workbook ? e.table.mid(kWorkbookPrefix.size()) : e.table;
        out.push_back(e);
    }
    std::sort(out.begin(), out.end(), [](const LookupEntry& a, const LookupEntry& b) {
        return a.shown.compare(b.shown, Qt::CaseInsensitive) < 0;
    });
    return out;
}

bool setLookupTable(db::Site& site, const QString& table, const QString& shown, QString* error) {
    // The old lookup is closed and cleared first, so any failure below leaves lookup off; a blank
    // table name just turns it off.
    site.LookupRecordset.close();
    site.LookingOn = false;
    site.LookupTableName.clear();
    if (table.trimmed().isEmpty()) return true;
    db::Database& db = site.db();
    const QString stored = db.catalogue().tableName(table);
    if (stored.isEmpty()) {
        if (error)
            *error =
                QStringLiteral("The engine cannot find the input table or query '%1'.").arg(table);
        return false;
    }
    if (!db::IndexExists(db, stored, QStringLiteral("SqidIndex"))) {
        db::IndexDef i;
        i.name = QStringLiteral("SqidIndex");
        i.fields = QStringLiteral("Unit;id");
        if (!db.catalogue().createIndex(stored, i)) {
            if (error) *error = db.catalogue().lastError().description;
            return false;
        }
        // The catalogue is refreshed after creating the index, before the table is opened by that
        // index.
        db.catalogue().refresh();
    }
    site.LookupRecordset = db.openTable(stored, QStringLiteral("sqidindex"));
    if (!site.LookupRecordset.isOpen()) {
        if (error) *error = db.lastError().description;
        return false;
    }
    // A given shown name is preferred to the stored name.
    site.LookupTableName = shown.isEmpty() ? stored : shown;
    site.LookingOn = true;
    return true;
}

bool saveLookupChoice(const QString& iniFile, const QString& table) {
    return WriteINI(iniFile, QStringLiteral("[general]"), {{QStringLiteral("Looking"), table, {}}});
}

bool discreteValues(db::Database& db, const QString& source, const QString& table,
                    const QString& field, QStringList* values, QString* error) {
    values->clear();
    const auto def = db.catalogue().field(table, field);
    db.clearError();
    // An index is ensured only for a field the catalogue knows; values are then formatted by its
    // type, or as text when the field is unknown.
    if (def) sel::EnsureFieldIndex(db, db.catalogue().tableName(table), def->name);
    db::FindQueries q(db);
    std::vector<QVariant> v;
    if (!q.distinctValues(source, table, field, &v)) {
        if (error) *error = q.lastError().description;
        return false;
    }
    for (const QVariant& x : v) *values << displayText(x, def ? def->type : db::TypeText);
    return true;
}

QStringList errorTables(db::Database& db) {
    QStringList out;
    for (const QString& t : db.catalogue().tables())
        if (t.toLower().contains(QLatin1String(" errors"))) out << t;
    return out;
}

}  // namespace qx::rec
