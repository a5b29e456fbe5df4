/*
 * Backs a table-manager window: lists of workbooks, data tables, plotfiles, saved queries and
 * overlays, and the drops, deletions and renames between them. drop checks dropRule, then hands
 * the source to one dropOn* method that asks its questions first, opens a transaction, writes the
 * new object, removes a moved source and commits through commit, which runs the beforeCommit hook.
 * Any failure goes through report, which shows the engine's last error and returns false. Overlay
 * membership lives in overlays_ alone, marked by overlaysChanged_, and is changed only after a
 * commit; reload re-reads the other lists after each operation.
 */
#include "selection/tablemanager.h"

#include <QDateTime>
#include <algorithm>

#include "database/auxtables.h"
#include "selection/tablelists.h"
#include "selection/workbook.h"
#include "shell/prompter.h"

namespace qx::sel {

using db::jetIdent;

namespace {

// The name a moved table is renamed to so the new object can take its name inside the same
// transaction; askTableName refuses it as a user name.
const QString kParked = QStringLiteral("$$TempTable$$");

QString defOf(const QString& w) {
    return WorkbookStore::defTable(w);
}
QString dataOf(const QString& w) {
    return WorkbookStore::dataTable(w);
}

// Every name match in this file ignores case.
bool same(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

void sortNames(QStringList& l) {
    std::sort(l.begin(), l.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
}

// A saved query in the three-line layout the program writes: SELECT line, FROM line,
// WHERE line. kind 0 when it cannot be plotted.
struct ParsedQuery {
    int kind = 0;  // 1 select, 2 update, 3 delete
    QString firstTable;
    QString from;
    QString where;
};

// Splits at CR and drops one LF that follows, so CR LF and CR both end lines; a text with bare LF
// line ends stays one line and, with no FROM line, ends with kind 0.
ParsedQuery parseQuery(const QString& text) {
    ParsedQuery q;
    QStringList lines;
    for (QString l : text.toLower().split(QLatin1Char('\r'))) {
        if (l.startsWith(QLatin1Char('\n'))) l.remove(0, 1);
        lines << l.trimmed();
    }
    // Only a semicolon ending the last line is removed here; earlier lines strip their own below.
    if (!lines.isEmpty() && lines.last().endsWith(QLatin1Char(';'))) lines.last().chop(1);
    if (lines.isEmpty()) return q;
    // An UPDATE, like any other first line, leaves kind 0.
    if (lines[0].startsWith(QLatin1String("select")))
        q.kind = 1;
    else if (lines[0].startsWith(QLatin1String("delete")))
        q.kind = 3;
    else
        return q;  // updates and anything else give no objects to plot
    // The FROM clause is taken only from the second line, and only when it starts with "from ".
    if (lines.size() > 1 && lines[1].startsWith(QLatin1String("from "))) {
        q.from = lines[1].mid(5).trimmed();
        if (q.from.endsWith(QLatin1Char(';'))) q.from.chop(1);
        // Opening parentheses are skipped, then a bracketed name runs to "]" and a bare one to the
        // first space: "((a inner join b ..." gives "a", "[my table] as t" gives "my table".
        QString t = q.from;
        while (t.startsWith(QLatin1Char('('))) t.remove(0, 1);
        if (t.startsWith(QLatin1Char('['))) {
            const int close = t.indexOf(QLatin1Char(']'));
            q.firstTable = close < 0 ? t.mid(1) : t.mid(1, close - 1);
        } else {
            const int sp = t.indexOf(QLatin1Char(' '));
            if (sp < 0) {
                q.firstTable = t;
            } else {
                q.firstTable = t.left(sp);
            }
        }
    }
    // The WHERE clause is taken only from the third line, keeping its "where " keyword.
    if (lines.size() > 2 && lines[2].startsWith(QLatin1String("where "))) {
        q.where = lines[2];
        if (q.where.endsWith(QLatin1Char(';'))) q.where.chop(1);
    }
    // Without a FROM or a first table even a SELECT cannot be plotted.
    if (q.from.isEmpty() || q.firstTable.isEmpty()) q.kind = 0;
    return q;
}

// The FROM part joining the query's rows to their shots in XYZ.
QString shotsFrom(const ParsedQuery& q) {
    // A FROM that already names xyz columns is used as it stands.
    if (q.from.contains(QLatin1String("xyz."))) return q.from;
    const QString t = jetIdent(q.firstTable);
    // A FROM holding a join is wrapped in parentheses so the added INNER JOIN nests around it as
    // one operand.
    const QString from = q.from.contains(QLatin1String(" join "))
                             ? QStringLiteral("(") + q.from + QLatin1Char(')')
                             : q.from;
    // Joins on the first table's Unit and ID: for FROM "plots" the result is plots INNER JOIN xyz
    // ON (plots.Unit = xyz.Unit) AND (plots.ID = xyz.ID), with plots as jetIdent gives it.
    return from + QStringLiteral(" INNER JOIN xyz ON (") + t +
           QStringLiteral(".Unit = xyz.Unit) AND (") + t + QStringLiteral(".ID = xyz.ID)");
}

const QString kShots = QStringLiteral("xyz.Unit, xyz.ID, xyz.x, xyz.y, xyz.z, xyz.suffix");
const QString kShotOrder = QStringLiteral(" ORDER BY xyz.Unit, xyz.ID, xyz.suffix");

// The shots of the objects listed in `table` (an object listed twice counts once), with
// `extra` after the shot columns.
QString objectShots(const QString& table, const QString& extra) {
    return QStringLiteral("SELECT ") + kShots + extra +
           QStringLiteral(" FROM xyz INNER JOIN (SELECT DISTINCT Unit, ID FROM ") +
           jetIdent(table) + QStringLiteral(") AS p ON xyz.Unit = p.Unit AND xyz.ID = p.ID");
}

// found stays false when the workbook or the subset row is missing.
struct SubsetRow {
    bool found = false;
    int number = 0;
    QVariant created, modified, colour, query, notes;
};

}  // namespace

// The caption used in prompts; None gives an empty string.
QString kindName(TmKind kind) {
    switch (kind) {
        case TmKind::Workbook:
            return QStringLiteral("WorkBook");
        case TmKind::Subset:
            return QStringLiteral("Subset");
        case TmKind::Plotfile:
            return QStringLiteral("Plotfile");
        case TmKind::DataTable:
            return QStringLiteral("Data Table");
        case TmKind::Query:
            return QStringLiteral("Query");
        case TmKind::Overlay:
            return QStringLiteral("Overlay");
        case TmKind::None:
            break;
    }
    return {};
}

// Data tables and None both map to the data-table list.
TmList listOf(TmKind kind) {
    switch (kind) {
        case TmKind::Workbook:
            return TmList::Workbooks;
        case TmKind::Subset:
            return TmList::Subsets;
        case TmKind::Plotfile:
            return TmList::PlotFiles;
        case TmKind::Query:
            return TmList::Queries;
        case TmKind::Overlay:
            return TmList::Overlays;
        case TmKind::DataTable:
        case TmKind::None:
            break;
    }
    return TmList::DataTables;
}

// Dropping on the source's own list, or with no source, is refused silently. Workbooks take any
// kind but a workbook, plotfiles any but a plotfile, overlays any but an overlay, queries only
// subsets, subsets nothing, and data tables only overlays; other drops on data tables are refused
// with a hint.
DropRule dropRule(TmKind source, TmList target) {
    if (source == TmKind::None || listOf(source) == target) return {};
    const bool book = source == TmKind::Workbook || source == TmKind::Subset;
    switch (target) {
        case TmList::Workbooks:
            return {source != TmKind::Workbook, {}};
        case TmList::Subsets:
            return {};
        case TmList::PlotFiles:
            return {source != TmKind::Plotfile, {}};
        case TmList::Queries:
            return {source == TmKind::Subset, {}};
        case TmList::Overlays:
            return {source != TmKind::Overlay, {}};
        case TmList::DataTables:
            if (source == TmKind::Overlay) return {true, {}};
            if (book)
                return {false, QStringLiteral(
                                   "To create a data table from a Workbook, first convert it to "
                                   "a Plotfile and then use the File/Output Table command")};
            return {false, QStringLiteral("To create a data table from a Plotfile or Query, use "
                                          "the File/Output Table command")};
    }
    return {};
}

// One entry per caption, in caption order; an entry is on when any earlier entry with that
// caption, ignoring case, was on, so a new caption starts off.
QVector<db::OverlayEntry> rebuildOverlayEntries(const QVector<db::OverlayEntry>& before,
                                                const QStringList& captions) {
    QVector<db::OverlayEntry> out;
    for (const QString& c : captions) {
        bool on = false;
        for (const db::OverlayEntry& e : before)
            if (same(e.caption, c)) on = on || e.on;
        out.push_back({c, on});
    }
    return out;
}

TableManager::TableManager(db::Database& db, const db::KeyWidths& keys, const QStringList& overlays,
                           TmColours colours)
    : db_(db), keys_(keys), colours_(colours) {
    // Overlays are held lower-cased and sorted, the form reload and setOverlay compare against.
    for (const QString& o : overlays) overlays_ << o.toLower();
    sortNames(overlays_);
    reload();
}

void TableManager::reload() {
    db_.catalogue().refresh();
    // Drops the cached version so refresh reads the catalogue again after this manager's own
    // changes.
    tableListCache().invalidate();
    const TableLists& l = tableListCache().refresh(db_, overlays_);
    // An overlay whose table has gone (deleted, or overwritten as a plotfile) leaves.
    QStringList kept;
    // An overlay stays only while its table exists and is not a plotfile.
    for (const QString& o : overlays_)
        if (db_.catalogue().tableExists(o) && !l.plotfiles.contains(o, Qt::CaseInsensitive))
            kept << o;
    // overlaysChanged_ is set only when an overlay actually left.
    if (kept != overlays_) {
        overlays_ = kept;
        overlaysChanged_ = true;
    }
    workbooks_ = l.workbooks;
    dataTables_ = l.dataTables;
    plotfiles_ = l.plotfiles;
    // Workbooks keep the cache's order; the other lists are sorted here ignoring case.
    sortNames(dataTables_);
    sortNames(plotfiles_);
    queries_.clear();
    // Crosstab queries, whose text starts with "transform", are left out of the query list.
    for (const db::QueryDef& q : db_.catalogue().queries())
        if (!q.sql.trimmed().startsWith(QLatin1String("transform"), Qt::CaseInsensitive))
            queries_ << q.name.toLower();
    sortNames(queries_);
}

QStringList TableManager::subsets(const QString& workbook) {
    QStringList out;
    // A missing definition table gives no subsets; otherwise names come in the table's row order.
    if (!db_.catalogue().tableExists(defOf(workbook))) return out;
    db_.forEachRow(QStringLiteral("SELECT [Subset Name] FROM ") + jetIdent(defOf(workbook)), {},
                   [&](const db::Statement& s) {
                       out << s.textValue(0);
                       return true;
                   });
    return out;
}

void TableManager::setOverlay(const QString& name, bool present) {
    const QString n = name.toLower();
    const bool has = overlays_.contains(n, Qt::CaseInsensitive);
    // Already in the requested state: the list and the change flag stay untouched.
    if (present == has) return;
    if (present)
        overlays_ << n;
    else
        overlays_.removeIf([&](const QString& o) { return same(o, n); });
    sortNames(overlays_);
    overlaysChanged_ = true;
}

// Shows the engine's last error, or a generic text when it has none; always false so callers can
// return report().
bool TableManager::report() {
    const QString why = db_.lastError().description;
    prompter().message(why.isEmpty() ? QStringLiteral("The conversion failed.") : why);
    return false;
}

bool TableManager::commit(db::Transaction& tx) {
    // The hook may veto the commit; its own error is kept, otherwise a cancellation error is set
    // so report has something to show.
    if (beforeCommit && !beforeCommit()) {
        if (!db_.lastError())
            db_.setError(db::ErrCancelled, QStringLiteral("The conversion was stopped."));
        tx.rollback();
        // The catalogue is re-read so its view matches the rolled-back schema.
        db_.catalogue().refresh();
        return report();
    }
    if (!tx.commit()) {
        db_.catalogue().refresh();
        return report();
    }
    return true;
}

// Asks until a name is accepted; an empty answer or cancel gives empty. `keep` is a name refused
// as reserved (the source of a copy); `parked` is the moving source's own name, given back without
// checks. replace is set when the user agrees to overwrite an existing table.
QString TableManager::askTableName(const QString& defaultName, const QString& keep,
                                   const QString& parked, bool* replace) {
    *replace = false;
    QString current = defaultName;
    for (;;) {
        const auto answer = prompter().input(QStringLiteral("Enter Name"),
                                             QStringLiteral("New or Rename"), current);
        if (!answer || answer->trimmed().isEmpty()) return {};
        const QString name = answer->trimmed().toLower();
        // The last answer, lower-cased, is the default of the next prompt.
        current = name;
        if (db::isProtectedTable(name) || name.startsWith(QLatin1String("wbdata_")) ||
            name.startsWith(QLatin1String("wbdef_")) || same(name, kParked) ||
            (!keep.isEmpty() && same(name, keep))) {
            prompter().message(name + QStringLiteral(" is a reserved name and cannot be used."));
            continue;
        }
        if (!parked.isEmpty() && same(name, parked)) return name;
        // A check of 0 means the name is free; 1 means it is refused and asked again; any other
        // value means a table has it and overwriting is offered.
        const int check = db::CheckTableName(db_, name);
        if (check == 1) continue;
        if (check == 0) return name;
        const Answer a =
            prompter().message(QStringLiteral("A table with this name already exists.  Overwrite?"),
                               Buttons::YesNoCancel);
        if (a == Answer::Yes) {
            *replace = true;
            return name;
        }
        // No asks again; only Cancel gives up.
        if (a == Answer::Cancel) return {};
    }
}

namespace {

// Deletes the table and the saved query named `name` (either may be absent).
bool dropNamed(db::Database& db, const QString& name) {
    auto& cat = db.catalogue();
    // Either part may be absent; only a failing delete of a part that exists stops it.
    if (cat.tableExists(name) && !cat.deleteTable(cat.tableName(name))) return false;
    if (cat.query(name) && !cat.deleteQuery(name)) return false;
    return true;
}

// Reads only the first matching row: the callback returns false to stop the scan.
SubsetRow findSubset(db::Database& db, const QString& workbook, const QString& name) {
    SubsetRow r;
    if (!db.catalogue().tableExists(defOf(workbook))) return r;
    db.forEachRow(QStringLiteral("SELECT [Subset Number], [Creation Date], [Last Modified Date], "
                                 "[Plot Color], Query, Notes FROM ") +
                      jetIdent(defOf(workbook)) + QStringLiteral(" WHERE [Subset Name] = ?"),
                  {name}, [&](const db::Statement& s) {
                      r.found = true;
                      r.number = int(s.intValue(0));
                      r.created = s.value(1);
                      r.modified = s.value(2);
                      r.colour = s.value(3);
                      r.query = s.value(4);
                      r.notes = s.value(5);
                      return false;
                  });
    return r;
}

// The subset or query a drop reads, with the messages of a missing subset or a query that
// cannot be plotted. Other kinds need nothing.
bool readSource(db::Database& db, const TmSource& src, SubsetRow* sub, ParsedQuery* parsed) {
    if (src.kind == TmKind::Subset) {
        *sub = findSubset(db, src.workbook, src.name);
        if (!sub->found) {
            prompter().message(QStringLiteral("internal error in lstsubsets.mousedown"));
            return false;
        }
    } else if (src.kind == TmKind::Query) {
        const auto q = db.catalogue().query(src.name);
        *parsed = parseQuery(q ? q->sql : QString());
        if (parsed->kind == 0) {
            prompter().message(QStringLiteral("Unable to produce plot from this type of query."));
            return false;
        }
    }
    return true;
}

// A moved source whose name the new object takes gives it up first, inside the
// conversion's transaction (the rollback gives it back): a table is renamed to the parking
// name `*from` then reads, a query (already read) is deleted.
bool park(db::Database& db, const TmSource& src, bool table, QString* parked, QString* from) {
    auto& cat = db.catalogue();
    if (!table) {
        *parked = src.name;
        return cat.deleteQuery(src.name);
    }
    if (!dropNamed(db, kParked) || !cat.renameTable(cat.tableName(src.name), kParked)) return false;
    *from = *parked = kParked;
    return true;
}

// A field counts only when it exists and has a non-zero size.
bool hasFields(db::Database& db, const QString& table, std::initializer_list<const char*> names) {
    for (const char* n : names) {
        const auto f = db.catalogue().field(table, QString::fromLatin1(n));
        if (!f || f->size == 0) return false;
    }
    return true;
}

bool hasCoordinates(db::Database& db, const QString& t) {
    return hasFields(db, t, {"x", "y", "z", "suffix"});
}
bool hasKeys(db::Database& db, const QString& t) {
    return hasFields(db, t, {"Unit", "ID"});
}

// The new table of an overlay: a fresh record counter numbering its rows in table order,
// and the standard overlay indexes (each step may fail: a table without keys gets no
// SqidSuffixIndex).
void finishOverlayTable(db::Database& db, const QString& table) {
    auto& cat = db.catalogue();
    if (cat.field(table, QStringLiteral("recordCounter")))
        cat.deleteField(table, QStringLiteral("recordCounter"));
    cat.addField(table, db::FieldDef::counter(QStringLiteral("recordCounter")));
    cat.createIndex(table, {QStringLiteral("RecordCounter"), QStringLiteral("recordcounter")});
    if (hasKeys(db, table))
        cat.createIndex(table,
                        {QStringLiteral("SqidSuffixIndex"), QStringLiteral("Unit;ID;suffix")});
    db.clearError();
}

// "Enter WorkBook Name" for a workbook that does not exist yet: an existing name is refused
// ("Duplicate File Name"), never overwritten, as it may hold the source. Empty when cancelled.
QString askNewWorkbookName(db::Database& db, const QString& defaultName) {
    auto& cat = db.catalogue();
    QString current = defaultName;
    for (;;) {
        const auto answer = prompter().input(QStringLiteral("Enter WorkBook Name"),
                                             QStringLiteral("New WorkBook"), current);
        if (!answer || answer->trimmed().isEmpty()) return {};
        current = answer->trimmed().toLower();
        if (db::CheckTableName(db, dataOf(current)) == 0 && !cat.tableExists(defOf(current)))
            return current;
        if (cat.tableExists(dataOf(current)) || cat.tableExists(defOf(current)))
            prompter().message(QStringLiteral("Duplicate File Name"));
    }
}

bool duplicateSubset(const QString& name) {
    prompter().message(QStringLiteral("Duplicate Subset Name -- Rename Subset ") + name +
                       QStringLiteral(" before moving into this Workbook"));
    return false;
}

// Only Yes confirms; No and closing the prompt both refuse.
bool permanentlyDelete(TmKind kind, const QString& name) {
    return prompter().message(QStringLiteral("Permanently delete ") + kindName(kind) +
                                  QLatin1Char(' ') + name +
                                  QStringLiteral("?  This may result in the loss of "
                                                 "unrecoverable data."),
                              Buttons::YesNo) == Answer::Yes;
}

}  // namespace

// Subsets lose their data rows by number, then their definition row; workbooks lose both tables. A
// parked query was already deleted by park; a parked table is deleted under the parking name.
bool TableManager::removeSource(const TmSource& src, const QString& parked) {
    auto& cat = db_.catalogue();
    switch (src.kind) {
        case TmKind::Subset: {
            const SubsetRow s = findSubset(db_, src.workbook, src.name);
            return db_.execute(QStringLiteral("DELETE FROM ") + jetIdent(dataOf(src.workbook)) +
                                   QStringLiteral(" WHERE [Subset Number] = ?"),
                               {s.number}) &&
                   db_.execute(QStringLiteral("DELETE FROM ") + jetIdent(defOf(src.workbook)) +
                                   QStringLiteral(" WHERE [Subset Name] = ?"),
                               {src.name});
        }
        case TmKind::Workbook:
            return cat.deleteTable(cat.tableName(dataOf(src.name))) &&
                   cat.deleteTable(cat.tableName(defOf(src.name)));
        case TmKind::Query:
            return parked.isEmpty() ? cat.deleteQuery(src.name) : true;
        default:
            return cat.deleteTable(parked.isEmpty() ? cat.tableName(src.name) : parked);
    }
}

bool TableManager::drop(const TmSource& src, TmList target, bool copy, const QString& targetRow,
                        QString* created) {
    if (created) created->clear();
    const DropRule rule = dropRule(src.kind, target);
    if (!rule.accepted) {
        if (!rule.message.isEmpty()) prompter().message(rule.message);
        return false;
    }
    // The program's own tables are never removed: a move of one is a copy.
    if ((src.kind == TmKind::DataTable || src.kind == TmKind::Plotfile) &&
        db::isProtectedTable(src.name))
        copy = true;
    bool changed = false;
    switch (target) {
        case TmList::Workbooks:
            changed = dropOnWorkbook(src, copy, targetRow, created);
            break;
        case TmList::PlotFiles:
            changed = dropOnPlotfiles(src, copy, created);
            break;
        case TmList::Overlays:
            changed = dropOnOverlays(src, copy, created);
            break;
        case TmList::Queries:
            changed = dropOnQueries(src, copy, created);
            break;
        case TmList::DataTables:
            changed = dropOnDataTables(src);
            break;
        case TmList::Subsets:
            break;
    }
    // Lists are re-read after every drop, including refused and failed ones.
    reload();
    return changed;
}

// Adds the source as a new subset of the workbook named by `row`, or of a new workbook when `row`
// is the new-workbook row. The subset gets the source's name, the next free subset number, its
// shots in Unit, ID, suffix order and a definition row.
bool TableManager::dropOnWorkbook(const TmSource& src, bool copy, const QString& row,
                                  QString* created) {
    if (row.isEmpty()) {
        prompter().message(QStringLiteral("Drag onto receiving workbook"));
        return false;
    }
    CurrentPlotState scratch;
    scratch.origin = PlotOrigin::Opened;  // a workbook made here is kept in the site file
    WorkbookStore store(db_, scratch);
    QString w = row.toLower();
    const bool newBook = same(row, kNewWorkbookRow);
    if (newBook) {
        if (prompter().message(QStringLiteral("Create new workbook?"), Buttons::YesNo) !=
            Answer::Yes)
            return false;
        // Empty: CreateWorkbook invents the next free name.
        scratch.WorkbookName = askNewWorkbookName(db_, src.name);
    } else if ((src.kind == TmKind::Subset && same(src.workbook, w)) ||
               findSubset(db_, w, src.name).found) {
        // The new subset takes the source's name, whatever its kind; a subset dropped on its
        // own workbook finds its own name there.
        return duplicateSubset(src.name);
    }

    SubsetRow from;
    ParsedQuery parsed;
    if (!readSource(db_, src, &from, &parsed)) return false;
    // Removing the source after a move is asked before anything is written.
    bool removeIt = !copy;
    if (removeIt && src.kind != TmKind::Subset) {
        removeIt = prompter().message(QStringLiteral("Permanently delete ") + kindName(src.kind) +
                                          QLatin1Char(' ') + src.name + QLatin1Char('?'),
                                      Buttons::YesNo) == Answer::Yes;
        if (removeIt && src.kind == TmKind::DataTable)
            removeIt = prompter().message(QStringLiteral("You will loose all data contained in "
                                                         "this table.  Delete anyway?"),
                                          Buttons::YesNo) == Answer::Yes;
    }

    // The transaction starts only after every prompt has been answered.
    db::Transaction tx(db_);
    if (!tx.ok()) return report();
    if (newBook) {
        if (!store.CreateWorkbook()) return report();
        w = scratch.WorkbookName.toLower();
    }
    const QString D = jetIdent(dataOf(w));
    const QVariant maxDef =
        db_.scalar(QStringLiteral("SELECT MAX([Subset Number]) FROM ") + jetIdent(defOf(w)));
    const QVariant maxData = db_.scalar(QStringLiteral("SELECT MAX([Subset Number]) FROM ") + D);
    if (db_.lastError()) return report();
    // One above the highest number in either table: definition max 4 and data max 6 give 7; two
    // empty tables give 1.
    const int n =
        std::max(maxDef.isNull() ? 0 : maxDef.toInt(), maxData.isNull() ? 0 : maxData.toInt()) + 1;
    const QString number = QString::number(n) + QStringLiteral(" AS [Subset Number]");
    const QString T = jetIdent(src.name);
    const QDateTime now = QDateTime::currentDateTime();
    QString insert, query, notes;
    QVariant madeOn = now, modified = now;
    qint64 colour = colours_.defaultPointColor;
    switch (src.kind) {
        case TmKind::Subset:
            insert = QStringLiteral("INSERT INTO ") + D +
                     QStringLiteral(" SELECT Unit, ID, x, y, z, suffix, ") + number +
                     QStringLiteral(" FROM ") + jetIdent(dataOf(src.workbook)) +
                     QStringLiteral(" WHERE [Subset Number] = ") + QString::number(from.number) +
                     QStringLiteral(" ORDER BY Unit, ID, suffix");
            // A moved subset keeps its dates, colour and notes; a Null colour becomes −1.
            madeOn = from.created;
            modified = from.modified;
            colour = from.colour.isNull() ? -1 : from.colour.toLongLong();
            notes = from.notes.toString();
            break;
        case TmKind::Plotfile:
            insert = QStringLiteral("INSERT INTO ") + D + QLatin1Char(' ') +
                     objectShots(src.name, QStringLiteral(", ") + number) + kShotOrder;
            notes = QStringLiteral("Created from Plotfile ") + src.name;
            break;
        case TmKind::DataTable:
        case TmKind::Overlay:
            // A table with coordinates copies its own rows; one without them supplies objects
            // whose shots come from xyz.
            if (hasCoordinates(db_, src.name)) {
                query = QStringLiteral("SELECT ") + T + QStringLiteral(".Unit, ") + T +
                        QStringLiteral(".ID, ") + T + QStringLiteral(".x, ") + T +
                        QStringLiteral(".y, ") + T + QStringLiteral(".z, ") + T +
                        QStringLiteral(".suffix, ") + number + QStringLiteral(" FROM ") + T +
                        QStringLiteral(" ORDER BY ") + T + QStringLiteral(".Unit, ") + T +
                        QStringLiteral(".ID, ") + T + QStringLiteral(".suffix");
            } else {
                query = objectShots(src.name, QStringLiteral(", ") + number);
            }
            // kShotOrder is added only to the objectShots form; the coordinate form already ends
            // with its own ORDER BY.
            insert = QStringLiteral("INSERT INTO ") + D + QLatin1Char(' ') + query +
                     (hasCoordinates(db_, src.name) ? QString() : kShotOrder);
            if (src.kind == TmKind::Overlay) {
                colour = colours_.overlayColor;
                notes = QStringLiteral("Created from Overlay ") + src.name;
            } else {
                notes = QStringLiteral("Created from Data Table ") + src.name;
            }
            break;
        case TmKind::Query:
            // The query's FROM joined to xyz, with its WHERE; this SELECT is also stored as the
            // subset's Query text.
            query = QStringLiteral("SELECT ") + kShots + QStringLiteral(", ") + number +
                    QStringLiteral(" FROM ") + shotsFrom(parsed) + QLatin1Char(' ') + parsed.where;
            insert = QStringLiteral("INSERT INTO ") + D + QLatin1Char(' ') + query + kShotOrder;
            notes = QStringLiteral("Created from Query ") + src.name;
            break;
        default:
            return false;
    }
    if (!db_.execute(insert)) return report();
    const QVariant lo = db_.scalar(QStringLiteral("SELECT MIN(recordCounter) FROM ") + D +
                                       QStringLiteral(" WHERE [Subset Number] = ?"),
                                   {n});
    const QVariant hi = db_.scalar(QStringLiteral("SELECT MAX(recordCounter) FROM ") + D +
                                       QStringLiteral(" WHERE [Subset Number] = ?"),
                                   {n});
    // Starting record and count come from the recordCounter range of the new rows: 101 to 150
    // gives 101 and 50; no rows give 0 and 0.
    const qint64 first = lo.isNull() ? 0 : lo.toLongLong();
    const qint64 count = hi.isNull() ? 0 : hi.toLongLong() - first + 1;
    if (!db_.execute(QStringLiteral("INSERT INTO ") + jetIdent(defOf(w)) +
                         QStringLiteral(" ([Subset Name], [Subset Number], [Creation Date], "
                                        "[Last Modified Date], [Plot Color], Query, Notes, "
                                        "[Starting Record], [N Records], Plotted) "
                                        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                     {src.name, n, madeOn, modified, colour, query, notes, first, count, true}))
        return report();
    // The source is removed inside the same transaction, so a failure rolls back the new subset as
    // well.
    if (removeIt && !removeSource(src, {})) return report();
    if (!commit(tx)) return false;
    // The overlay list changes only after the commit succeeded.
    if (removeIt && src.kind == TmKind::Overlay) setOverlay(src.name, false);
    if (created) *created = w;
    return true;
}

// Creates a plotfile holding the distinct Unit and ID of the source. Moved tables and workbooks
// ask to delete first; moved subsets and queries do not.
bool TableManager::dropOnPlotfiles(const TmSource& src, bool copy, QString* created) {
    const bool table = src.kind == TmKind::DataTable || src.kind == TmKind::Overlay;
    SubsetRow sub;
    ParsedQuery parsed;
    if (!readSource(db_, src, &sub, &parsed)) return false;
    if (!copy && (table || src.kind == TmKind::Workbook) && !permanentlyDelete(src.kind, src.name))
        return false;
    const bool named = table || src.kind == TmKind::Query;
    bool replace = false;
    // A copy defaults to name_PlotFile and may not reuse the source's name; a move may keep the
    // source's name.
    const QString P = askTableName(copy ? src.name + QStringLiteral("_PlotFile") : src.name,
                                   copy && named ? src.name : QString(),
                                   !copy && named ? src.name : QString(), &replace);
    if (P.isEmpty()) return false;

    db::Transaction tx(db_);
    if (!tx.ok()) return report();
    QString parked, T = src.name;
    // Moving onto its own name parks the source first, so T then reads from the parking table.
    if (!copy && named && same(P, src.name) && !park(db_, src, table, &parked, &T)) return report();
    if (replace && !dropNamed(db_, P)) return report();
    if (!db::CreatePlotfileTable(db_, P, keys_)) return report();
    // The result of EnsureIndexes is not checked.
    db::EnsureIndexes(db_, P);
    const QString head =
        QStringLiteral("INSERT INTO ") + jetIdent(P) + QStringLiteral(" (Unit, ID) ");
    QString insert;
    switch (src.kind) {
        case TmKind::Workbook:
            insert = head + QStringLiteral("SELECT DISTINCT Unit, ID FROM ") +
                     jetIdent(dataOf(src.name));
            break;
        case TmKind::Subset:
            insert = head + QStringLiteral("SELECT DISTINCT Unit, ID FROM ") +
                     jetIdent(dataOf(src.workbook)) + QStringLiteral(" WHERE [Subset Number] = ") +
                     QString::number(sub.number);
            break;
        // Objects come from the query's first table through its own FROM and WHERE, without
        // joining xyz.
        case TmKind::Query: {
            const QString t = jetIdent(parsed.firstTable);
            insert = head + QStringLiteral("SELECT DISTINCT ") + t + QStringLiteral(".Unit, ") + t +
                     QStringLiteral(".ID FROM ") + parsed.from + QLatin1Char(' ') + parsed.where;
            break;
        }
        default:
            insert = head + QStringLiteral("SELECT DISTINCT Unit, ID FROM ") + jetIdent(T);
    }
    if (!db_.execute(insert)) return report();
    if (!copy && !removeSource(src, parked)) return report();
    if (!commit(tx)) return false;
    if (!copy && src.kind == TmKind::Overlay) setOverlay(src.name, false);
    if (created) *created = P;
    return true;
}

// Creates an overlay table of shots from the source and adds it to the overlay list. A data table
// with coordinates that is moved is rebuilt in place instead, under its own name.
bool TableManager::dropOnOverlays(const TmSource& src, bool copy, QString* created) {
    auto& cat = db_.catalogue();
    const bool table = src.kind == TmKind::DataTable || src.kind == TmKind::Plotfile;
    if (!copy && src.kind == TmKind::DataTable && hasCoordinates(db_, src.name)) {
        // Converted in place: the same name and fields, sorted, with a fresh record counter.
        const QString T = cat.tableName(src.name);
        const QString order = hasKeys(db_, T) ? QStringLiteral(" ORDER BY Unit, ID, suffix")
                                              : QStringLiteral(" ORDER BY suffix");
        db::Transaction tx(db_);
        // Renamed to the parking name, copied back sorted under the original name by SELECT INTO,
        // then the parking table is deleted; any failing step reports and leaves the rollback to
        // the transaction.
        if (!tx.ok() || !dropNamed(db_, kParked) || !cat.renameTable(T, kParked) ||
            !db_.execute(QStringLiteral("SELECT * INTO ") + jetIdent(T) + QStringLiteral(" FROM ") +
                         jetIdent(kParked) + order) ||
            !cat.deleteTable(kParked))
            return report();
        finishOverlayTable(db_, T);
        if (!commit(tx)) return false;
        setOverlay(T, true);
        if (created) *created = T.toLower();
        return true;
    }
    SubsetRow sub;
    ParsedQuery parsed;
    if (!readSource(db_, src, &sub, &parsed)) return false;
    // Only moved data tables and workbooks ask before deleting.
    if (!copy && (src.kind == TmKind::DataTable || src.kind == TmKind::Workbook) &&
        !permanentlyDelete(src.kind, src.name))
        return false;
    const bool named = table || src.kind == TmKind::Query;
    bool replace = false;
    const QString O = askTableName(src.name, copy && named ? src.name : QString(),
                                   !copy && named ? src.name : QString(), &replace);
    if (O.isEmpty()) return false;

    db::Transaction tx(db_);
    if (!tx.ok()) return report();
    QString parked, T = src.name;
    if (!copy && named && same(O, src.name) && !park(db_, src, table, &parked, &T)) return report();
    if (replace && !dropNamed(db_, O)) return report();
    const QString into = QStringLiteral(" INTO ") + jetIdent(O);
    const QString six = QStringLiteral("SELECT Unit, ID, x, y, z, suffix") + into;
    const QString sixOrder = QStringLiteral(" ORDER BY Unit, ID, suffix");
    QString make;
    switch (src.kind) {
        case TmKind::Workbook:
            make = six + QStringLiteral(" FROM ") + jetIdent(dataOf(src.name)) + sixOrder;
            break;
        case TmKind::Subset:
            make = six + QStringLiteral(" FROM ") + jetIdent(dataOf(src.workbook)) +
                   QStringLiteral(" WHERE [Subset Number] = ") + QString::number(sub.number) +
                   sixOrder;
            break;
        case TmKind::Query:
            make = QStringLiteral("SELECT ") + kShots + into + QStringLiteral(" FROM ") +
                   shotsFrom(parsed) + QLatin1Char(' ') + parsed.where + kShotOrder;
            break;
        default:
            // A data table with coordinates keeps its own rows, with or without keys; plotfiles,
            // overlays and tables without coordinates give the xyz shots of their objects.
            if (src.kind == TmKind::DataTable && hasCoordinates(db_, T))
                make = hasKeys(db_, T) ? six + QStringLiteral(" FROM ") + jetIdent(T) + sixOrder
                                       : QStringLiteral("SELECT x, y, z, suffix") + into +
                                             QStringLiteral(" FROM ") + jetIdent(T) +
                                             QStringLiteral(" ORDER BY suffix");
            else
                make = objectShots(T, into) + kShotOrder;
    }
    if (!db_.execute(make)) return report();
    finishOverlayTable(db_, O);
    // After a park, removeSource deletes the parking table or skips the query.
    if (!copy && !removeSource(src, parked)) return report();
    if (!commit(tx)) return false;
    setOverlay(O, true);
    if (created) *created = O;
    return true;
}

// Only subsets reach here (dropRule); the subset's stored Query text becomes a saved query, and a
// subset without one shows its notes instead.
bool TableManager::dropOnQueries(const TmSource& src, bool copy, QString* created) {
    const SubsetRow sub = findSubset(db_, src.workbook, src.name);
    if (!sub.found) {
        prompter().message(QStringLiteral("internal error in lstsubsets.mousedown"));
        return false;
    }
    if (sub.query.toString().trimmed().isEmpty()) {
        prompter().message(QStringLiteral("This subset is not based on a query and cannot be "
                                          "saved as one.  The notes contains the following:") +
                           QStringLiteral("\r\n") + sub.notes.toString() + QStringLiteral("\r\n"));
        return false;
    }
    bool replace = false;
    const QString name = askTableName(src.name, {}, {}, &replace);
    if (name.isEmpty()) return false;
    db::Transaction tx(db_);
    // Any failing step reports; the transaction's rollback undoes the steps already done.
    if (!tx.ok() || (replace && !dropNamed(db_, name)) ||
        !db_.catalogue().createQuery(name, sub.query.toString()) ||
        (!copy && !removeSource(src, {})))
        return report();
    if (!commit(tx)) return false;
    if (created) *created = name;
    return true;
}

// Leaves the overlay list, which also takes effect when the drop was a copy.
bool TableManager::dropOnDataTables(const TmSource& src) {
    // The table stays as it is; only the lists change, in move and copy mode alike.
    setOverlay(src.name, false);
    return true;
}

// Deletes a source after confirmation; protected tables are refused before any prompt, and a
// subset that cannot be found shows a message instead.
bool TableManager::remove(const TmSource& src) {
    if (src.kind == TmKind::None || src.name.isEmpty()) return false;
    const bool table = src.kind == TmKind::DataTable || src.kind == TmKind::Plotfile ||
                       src.kind == TmKind::Overlay;
    if (table && db::isProtectedTable(src.name)) {
        prompter().message(QStringLiteral("Cannot delete ") + src.name.toUpper() +
                           QStringLiteral(" table"));
        return false;
    }
    if (prompter().message(QStringLiteral("Delete ") + kindName(src.kind) + QStringLiteral(" '") +
                               src.name + QStringLiteral("' ?"),
                           Buttons::YesNo) != Answer::Yes)
        return false;
    if (src.kind == TmKind::Subset && !findSubset(db_, src.workbook, src.name).found) {
        prompter().message(QStringLiteral("internal error in lstsubsets.mousedown"));
        return false;
    }
    db::Transaction tx(db_);
    if (!tx.ok() || !removeSource(src, {})) return report();
    if (!commit(tx)) return false;
    if (src.kind == TmKind::Overlay) setOverlay(src.name, false);
    reload();
    return true;
}

// Renames a subset, workbook, data table, plotfile or query; overlays are refused. Every name is
// asked before the transaction.
bool TableManager::rename(const TmSource& src, QString* newName) {
    if (newName) newName->clear();
    auto& cat = db_.catalogue();
    const bool table = src.kind == TmKind::DataTable || src.kind == TmKind::Plotfile;
    if (table && db::isProtectedTable(src.name)) {
        prompter().message(QStringLiteral("Cannot rename ") + src.name.toUpper() +
                           QStringLiteral(" table"));
        return false;
    }
    // The new name is asked before the transaction takes the write lock.
    QString to;
    bool replace = false;
    switch (src.kind) {
        case TmKind::Subset: {
            const auto answer = prompter().input(QStringLiteral("Rename Subset to "),
                                                 QStringLiteral("Rename"), src.name);
            if (!answer || answer->trimmed().isEmpty()) return false;
            to = answer->trimmed();
            // An identical name changes nothing; a change of case alone skips the duplicate check.
            if (to == src.name) return false;
            if (!same(to, src.name) && findSubset(db_, src.workbook, to).found)
                return duplicateSubset(src.name);
            break;
        }
        case TmKind::Workbook:
            to = askNewWorkbookName(db_, {});
            break;
        case TmKind::DataTable:
        case TmKind::Plotfile:
        case TmKind::Query:
            // The old name is passed as `keep`, so typing it again is refused as reserved.
            to = askTableName({}, src.name, {}, &replace);
            break;
        default:
            return false;  // overlays keep their names
    }
    if (to.isEmpty()) return false;

    db::Transaction tx(db_);
    if (!tx.ok() || (replace && !dropNamed(db_, to))) return report();
    bool ok = true;
    switch (src.kind) {
        case TmKind::Subset:
            ok = db_.execute(QStringLiteral("UPDATE ") + jetIdent(defOf(src.workbook)) +
                                 QStringLiteral(" SET [Subset Name] = ? WHERE [Subset Name] = ?"),
                             {to, src.name});
            break;
        case TmKind::Workbook:
            // Both workbook tables are renamed, data table first.
            ok = cat.renameTable(cat.tableName(dataOf(src.name)), dataOf(to)) &&
                 cat.renameTable(cat.tableName(defOf(src.name)), defOf(to));
            break;
        case TmKind::Query: {
            const auto q = cat.query(src.name);
            // A query is renamed by creating it under the new name, then deleting the old one.
            ok = q && cat.createQuery(to, q->sql) && cat.deleteQuery(src.name);
            break;
        }
        default:
            ok = cat.renameTable(cat.tableName(src.name), to);
    }
    if (!ok) return report();
    if (!commit(tx)) return false;
    reload();
    if (newName) *newName = to;
    return true;
}

}  // namespace qx::sel
