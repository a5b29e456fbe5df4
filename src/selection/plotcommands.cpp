/*
 * Runs the plot commands that fill the current plot from SQL, and keeps data tables indexed and in
 * record order. Each command builds a PlotRequest (a statement selecting xyz shots, a key query
 * and a title) and hands it to PlotValuesPlot. PlotValuesPlot starts a new plot when no workbook
 * data table is open, otherwise adds a subset, and loads it through WorkbookStore.
 * PlotTableDirectly instead opens a table as the plot by reading its extents and data.
 * RecordOrderCheck rebuilds a table whose recordcounter does not rise in Unit, ID, Suffix order,
 * and OptimizePerformance applies indexes and that check to every data table.
 */
#include "selection/plotcommands.h"

#include "database/auxtables.h"
#include "database/coretables.h"
#include "selection/tablelists.h"
#include "shell/prompter.h"

namespace qx::sel {

using db::jetIdent;

namespace {

const QString kNoRecords = QStringLiteral("No records found");

bool dropIfPresent(db::Database& db, const QString& table) {
    // The result tells whether the table existed; the drop uses the table's stored spelling.
    if (!db.catalogue().tableExists(table)) return false;
    db.catalogue().deleteTable(db.catalogue().tableName(table));
    return true;
}

// A temporary plot named after its title must not replace a workbook the user saved
// under that name: the first free of "title", "title 2", ... is used.
QString freeWorkbookName(db::Database& db, const QString& title) {
    // Names are lower-cased and suffixed from 2 upwards, so with "last import" taken the next is
    // "last import 2". A name counts as taken when either its definition table or its data table
    // exists. An empty title gives an empty name.
    const QString base = title.trimmed().toLower();
    if (base.isEmpty()) return QString();
    for (int n = 1;; ++n) {
        const QString name = n == 1 ? base : base + QStringLiteral(" %1").arg(n);
        if (!db.catalogue().tableExists(WorkbookStore::defTable(name)) &&
            !db.catalogue().tableExists(WorkbookStore::dataTable(name)))
            return name;
    }
}

}  // namespace

QString joinQuery(const QString& table) {
    const QString p = jetIdent(table);
    // The distinct subquery makes each (Unit, id) match only once, so repeated keys in the table
    // do not repeat shots.
    return QStringLiteral(
               "Select xyz.Unit, xyz.id, xyz.x, xyz.y, xyz.z, xyz.suffix from xyz inner join "
               "(select distinct Unit, id from ") +
           p + QStringLiteral(") AS p on xyz.Unit=p.Unit and xyz.id= p.id ");
}

QString semiJoinQuery(const QString& table) {
    // The EXISTS test keeps each xyz row at most once, however many rows of the table share its
    // Unit and id.
    return QStringLiteral(
               "Select xyz.Unit, xyz.id, xyz.x, xyz.y, xyz.z, xyz.suffix from xyz where exists "
               "(select 1 from ") +
           jetIdent(table) + QStringLiteral(" AS p where p.Unit=xyz.Unit and p.id=xyz.id)");
}

PlotOutcome PlotValuesPlot(db::Database& db, CurrentPlotState& state, const PlotRequest& req,
                           LoadColours colours) {
    PlotOutcome out;
    // A plot counts as open when it has a workbook data table. Only when none is open is the state
    // reset for a fresh plot; otherwise the subset is added to the open one.
    out.newPlot = state.WorkbookDataTable.isEmpty();
    if (out.newPlot) {
        state.reset();
        state.origin = req.origin;
        if (req.origin == PlotOrigin::Temporary)
            state.WorkbookName = freeWorkbookName(db, req.title);
    }
    state.PlotQuery = req.sql;
    WorkbookStore store(db, state, colours);
    store.setObjectKeys(req.keys);
    qint64 rows = 0;
    const bool loaded = store.LoadSubset(WorkbookStore::AddSubset, req.title, false, &rows);
    out.rows = rows;
    // A failed load and an empty result are handled alike, but only an empty result shows "No
    // records found".
    if (!loaded || rows == 0) {
        if (loaded) prompter().message(kNoRecords);
        if (out.newPlot) {
            // A new plot is closed again; when it had a name, its origin is first set to
            // NoRecords.
            if (!state.WorkbookName.isEmpty()) state.origin = PlotOrigin::NoRecords;
            store.ClosePlot();
        } else if (loaded && !state.subsets.empty()) {
            // The empty subset is removed again; the open plot is left as it was.
            const Subset s = state.subsets.back();
            db.execute(QStringLiteral("DELETE FROM ") +
                           jetIdent(WorkbookStore::defTable(state.WorkbookName)) +
                           QStringLiteral(" WHERE [Subset Number]=?"),
                       {s.number});
            state.subsets.pop_back();
            state.currentSubset = static_cast<int>(state.subsets.size()) - 1;
        }
        return out;
    }
    state.PlotTable = state.WorkbookDataTable;
    out.ok = true;
    return out;
}

PlotOutcome RunQuickPlot(db::Database& db, CurrentPlotState& state, QuickPlot which,
                         LoadColours colours) {
    PlotRequest req;
    req.origin = PlotOrigin::Temporary;
    if (which == QuickPlot::LastImport) {
        // Last Import is plotted straight from its table, through joinQuery, so repeated keys do
        // not repeat shots.
        if (!db.catalogue().tableExists(QStringLiteral("Last Import"))) {
            prompter().message(kNoRecords);
            return {};
        }
        req.sql = joinQuery(QStringLiteral("Last Import"));
        req.keys = {QStringLiteral("SELECT Unit, ID FROM [Last Import]"), true};
        // Titled like the other quick plots: an empty title would name it as a new workbook
        // ("workbook1") and offer to save it on closing.
        req.title = QStringLiteral("Last Import");
        return PlotValuesPlot(db, state, req, colours);
    }
    const QString s = QStringLiteral("Wrksite1");
    // Wrksite1 and any workbook tables of that name are dropped and the table is rebuilt, so each
    // quick plot starts from an empty object list.
    dropIfPresent(db, s);
    dropIfPresent(db, WorkbookStore::defTable(s));
    dropIfPresent(db, WorkbookStore::dataTable(s));
    db.catalogue().refresh();
    if (!db::CreatePlotfileTable(db, s, db::readKeyWidths(db), db::Catalogue::Storage::Scratch)) {
        prompter().message(db.lastError().description);
        return {};
    }
    // AllPoints reads every Context object; every other choice that reaches here reads
    // artifactimages.
    const QString source = which == QuickPlot::AllPoints ? QStringLiteral("context")
                                                         : QStringLiteral("artifactimages");
    if (!db.execute(QStringLiteral("insert into ") + s +
                    QStringLiteral(" (Unit, id) Select Unit, id  from ") + source)) {
        prompter().message(db.lastError().description);
        return {};
    }
    // Only the imaged list is checked for being empty. When it is, the table is dropped again so
    // no empty scratch table stays behind.
    if (which == QuickPlot::AllImagedPoints &&
        db.scalar(QStringLiteral("SELECT count(*) FROM Wrksite1")).toLongLong() == 0) {
        prompter().message(QStringLiteral("No imaged artifacts found (or none imported)"));
        dropIfPresent(db, s);
        db.catalogue().refresh();
        return {};
    }
    // Without the index each shot would scan the whole object list.
    if (!db.catalogue().createIndex(
            s, {QStringLiteral("SqidIndex"), QStringLiteral("Unit;ID"), false, false, false})) {
        prompter().message(db.lastError().description);
        return {};
    }
    req.sql = semiJoinQuery(s);
    req.keys = {QStringLiteral("SELECT Unit, ID FROM ") + jetIdent(s), true};
    req.title = which == QuickPlot::AllPoints ? QStringLiteral("All Points") : s;
    return PlotValuesPlot(db, state, req, colours);
}

// Trace: Week1 gives today minus seven days, and ThisYear gives the first of January of today's
// year. RecordedSince compares with ">", so only values after midnight of that day are kept.
QDate sinceCutoff(SincePeriod p, const QDate& today) {
    switch (p) {
        case SincePeriod::Day1:
            return today.addDays(-1);
        case SincePeriod::Days2:
            return today.addDays(-2);
        case SincePeriod::Days3:
            return today.addDays(-3);
        case SincePeriod::Week1:
            return today.addDays(-7);
        case SincePeriod::Weeks2:
            return today.addDays(-14);
        case SincePeriod::ThisYear:
            return QDate(today.year(), 1, 1);
    }
    return today;
}

QString sinceTitle(SincePeriod p) {
    switch (p) {
        case SincePeriod::Day1:
            return QStringLiteral("Last 1 Day");
        case SincePeriod::Days2:
            return QStringLiteral("Last 2 Days");
        case SincePeriod::Days3:
            return QStringLiteral("Last 3 Days");
        case SincePeriod::Week1:
            return QStringLiteral("Last Week");
        case SincePeriod::Weeks2:
            return QStringLiteral("Last 2 Weeks");
        case SincePeriod::ThisYear:
            return QStringLiteral("This Year");
    }
    return QString();
}

PlotOutcome RecordedSince(db::Database& db, CurrentPlotState& state, const QString& dateField,
                          SincePeriod p, const QDate& today, LoadColours colours) {
    const QString noField = QStringLiteral(
        "You must first identify which variable in your database holds a date ... Select "
        "Tools/Default Options to choose a date field.");
    // The setting is "table.field", split at the first ".", so "Context.Date" gives table
    // "Context" and field "Date". Text without a ".", or starting with one, shows the message
    // instead.
    const int dot = static_cast<int>(dateField.indexOf(QLatin1Char('.')));
    // The names come from a settings file: both must exist before they reach SQL.
    const QString table =
        dot > 0 ? db.catalogue().tableName(dateField.left(dot).trimmed()) : QString();
    const QString fieldName = dot > 0 ? dateField.mid(dot + 1).trimmed() : QString();
    if (table.isEmpty() || !db::FieldExists(db, table, fieldName)) {
        prompter().message(noField);
        return {};
    }
    const QString b = jetIdent(table);
    PlotRequest req;
    req.origin = PlotOrigin::Temporary;
    req.title = sinceTitle(p);
    // The cutoff is bound as a date value, independent of the user's date format.
    const QString where = QStringLiteral(" where ") + b + QLatin1Char('.') + jetIdent(fieldName) +
                          QStringLiteral(">#") +
                          sinceCutoff(p, today).toString(QStringLiteral("MM/dd/yyyy")) +
                          QLatin1Char('#');
    req.sql = QStringLiteral(
                  "Select xyz.Unit, xyz.id, xyz.x, xyz.y, xyz.z, xyz.suffix from xyz inner join ") +
              b + QStringLiteral(" on xyz.Unit=") + b + QStringLiteral(".Unit and xyz.id= ") + b +
              QStringLiteral(".id") + where;
    req.keys = {QStringLiteral("SELECT ") + b + QStringLiteral(".Unit, ") + b +
                    QStringLiteral(".ID FROM ") + b + where,
                false};
    return PlotValuesPlot(db, state, req, colours);
}

PlotOutcome PlotTableDirectly(db::Database& db, CurrentPlotState& state, const QString& table,
                              LoadColours colours) {
    PlotOutcome out;
    const QString stored = db.catalogue().tableName(table);
    // A name that is not in the catalogue returns quietly, with ok false.
    if (stored.isEmpty()) return out;
    const QVariant minRc =
        db.scalar(QStringLiteral("Select min(recordcounter) from ") + jetIdent(stored));
    // min(recordcounter) is Null for a table without rows, which ends the command before the state
    // is touched.
    if (minRc.isNull()) {
        prompter().message(kNoRecords);
        return out;
    }
    state.reset();
    state.origin = PlotOrigin::Opened;
    state.WorkbookName = stored;
    state.WorkbookDataTable = stored;
    state.PlotTable = stored;
    const TableExtents e = ReadExtents(db, stored);
    // points is indexed by recordcounter and sized to the largest counter below. That largest
    // value is therefore checked against the row count before the allocation.
    if (!PointSet::plausibleSize(e.maxRecordCounter, e.rows)) {
        prompter().message(QStringLiteral("The record order of ") + stored +
                           QStringLiteral(" must be rebuilt (Tools > Optimize Performance)."));
        return out;
    }
    state.table = Box3{};
    state.table[Axis::X] = Range(e.minX, e.maxX);
    state.table[Axis::Y] = Range(e.minY, e.maxY);
    state.table[Axis::Z] = Range(e.minZ, e.maxZ);
    state.points.redim(static_cast<std::int32_t>(e.maxRecordCounter));
    Subset s;
    s.name = stored;
    s.number = 1;
    s.first = minRc.toInt();
    // The single subset runs from the smallest counter to the largest, so counters 1 to 1000 give
    // a count of 1000.
    s.count = static_cast<std::int32_t>(e.maxRecordCounter - s.first + 1);
    s.plotted = true;
    state.subsets = {s};
    state.currentSubset = 0;
    WorkbookStore store(db, state, colours);
    out.ok = store.ReadWBdata(0);
    out.newPlot = true;
    out.rows = state.points.recordsLoaded;
    return out;
}

// Read in Unit, ID, Suffix order, the counters must never decrease, and the first decrease stops
// the scan. Equal counters pass, and a failing query leaves the answer true.
bool recordOrderOk(db::Database& db, const QString& table) {
    bool ordered = true;
    qint64 previous = 0;
    db.forEachRow(QStringLiteral("SELECT recordcounter FROM ") + jetIdent(table) +
                      QStringLiteral(" ORDER BY Unit, ID, Suffix, recordcounter"),
                  {}, [&](const db::Statement& row) {
                      const qint64 rc = row.intValue(0);
                      if (rc < previous) {
                          ordered = false;
                          return false;
                      }
                      previous = rc;
                      return true;
                  });
    return ordered;
}

bool RecordOrderCheck(db::Database& db, const QString& tableName, bool* rebuilt) {
    if (rebuilt) *rebuilt = false;
    const QString table = db.catalogue().tableName(tableName);
    // Returns false when the table is missing, when the counter field cannot be added, or when the
    // rebuild or its commit fails. Returns true without checking the order when the table has no
    // sqidsuffixindex after EnsureIndexes.
    if (table.isEmpty()) return false;
    // Leftover scratch tables are dropped so that SELECT INTO below can create $temptable$ again.
    dropIfPresent(db, QStringLiteral("$temptable$"));
    dropIfPresent(db, QStringLiteral("$temptable2$"));
    db.catalogue().refresh();
    // A table without recordcounter gets an auto-increment RecordCounter before its order is
    // checked.
    if (!db::FieldExists(db, table, QStringLiteral("recordcounter"))) {
        db::FieldDef rc;
        rc.name = QStringLiteral("RecordCounter");
        rc.type = db::TypeLong;
        rc.autoIncrement = true;
        if (!db.catalogue().addField(table, rc)) return false;
        db.catalogue().refresh();
    }
    db::EnsureIndexes(db, table);
    if (!db::IndexExists(db, table, QStringLiteral("sqidsuffixindex"))) return true;
    if (recordOrderOk(db, table)) return true;

    // Rebuild in Unit, ID, Suffix order inside one transaction: the rows are never held
    // only by a scratch table.
    db::Transaction tx(db);
    // The index found for recordcounter is deleted first, because Jet does not drop a field that
    // an index still uses.
    const auto rcIndex = db.catalogue().index(table, QStringLiteral("recordcounter"));
    if (rcIndex) db.catalogue().deleteIndex(table, rcIndex->name);
    // The counter is removed before the copy so that SELECT * does not carry it over. The copy is
    // written in Unit, ID, Suffix order, takes the table's name, and gets a fresh auto-increment
    // counter.
    bool ok = db.catalogue().deleteField(table, QStringLiteral("recordcounter"));
    db.catalogue().refresh();
    ok = ok && db.execute(QStringLiteral("select *  into [$temptable$] from ") + jetIdent(table) +
                          QStringLiteral(" order by Unit,id,suffix"));
    db.catalogue().refresh();
    ok = ok && db.catalogue().deleteTable(table);
    ok = ok && db.catalogue().renameTable(QStringLiteral("$temptable$"), table);
    db.catalogue().refresh();
    db::FieldDef rc;
    rc.name = QStringLiteral("RecordCounter");
    rc.type = db::TypeLong;
    rc.autoIncrement = true;
    ok = ok && db.catalogue().addField(table, rc);
    db.catalogue().refresh();
    if (!ok) {
        // The error text is kept before the rollback, so the message names the step that failed.
        const QString why = db.lastError().description;
        tx.rollback();
        db.catalogue().refresh();
        prompter().message(why);
        return false;
    }
    // SELECT INTO copies no indexes, so the standard ones are made again on the new table.
    db::EnsureIndexes(db, table);
    const bool committed = tx.commit();
    db.catalogue().refresh();
    if (rebuilt) *rebuilt = committed;
    return committed;
}

bool OptimizePerformance(db::Database& db, const QStringList& overlayTables, Progress& progress,
                         OptimizeSummary* summary) {
    OptimizeSummary local;
    OptimizeSummary& sum = summary ? *summary : local;
    sum = {};
    db.catalogue().refresh();
    // Overlay tables that exist are added in lower case when the list does not already hold them.
    QStringList tables = tableListCache().refresh(db, overlayTables).dataTables;
    for (const QString& o : overlayTables)
        if (db.catalogue().tableExists(o) && !tables.contains(o.toLower())) tables << o.toLower();
    progress.begin(QStringLiteral("Optimize Performance"), tables.size());
    int done = 0;
    for (const QString& t : tables) {
        // A false result from step stops the loop, and the summary then counts only the tables
        // reached.
        if (!progress.step(done++)) break;
        const QString table = db.catalogue().tableName(t);
        if (table.isEmpty()) continue;
        ++sum.tables;
        const auto indexesBefore = db.catalogue().indexes(table).size();
        auto fieldIndexes = [&db, &table] {
            db::Transaction tx(db);
            db::EnsureIndexes(db, table);
            const auto fields = db.catalogue().fields(table);
            // Besides the standard indexes, a table with fewer than 20 fields gets an index named
            // after each field that lacks one. The lambda returns the field list for the progress
            // detail.
            if (fields.size() < 20) {
                for (const auto& f : fields) {
                    if (db::IndexExists(db, table, f.name)) continue;
                    db::IndexDef i;
                    i.name = f.name;
                    i.fields = f.name;
                    db.catalogue().createIndex(table, i);
                }
            }
            tx.commit();
            db.catalogue().refresh();
            return fields;
        };
        QStringList names;
        for (const auto& f : fieldIndexes()) names << f.name;
        progress.detail(table, names);
        bool rebuilt = false;
        if (RecordOrderCheck(db, table, &rebuilt) && rebuilt) {
            sum.reordered << table;
            // The rebuilt table came back with its standard indexes only.
            fieldIndexes();
        }
        // The gain is the index count after minus the count before, floored at zero, so 5 before
        // and 12 after adds 7.
        sum.indexesAdded += int(std::max<qsizetype>(
            0, db.catalogue().indexes(table).size() - qsizetype(indexesBefore)));
    }
    progress.end();
    // The cached table lists are invalidated because tables may have been rebuilt under the same
    // names.
    tableListCache().invalidate();
    sum.cancelled = progress.cancelled();
    return !progress.cancelled();
}

QString optimizeMessage(const OptimizeSummary& s) {
    // Trace: 1 table, no index added and nothing reordered gives "Optimizing is finished: 1 table
    // checked.", then "No index was missing.", then the already-in-order line, each on its own
    // line.
    QString text =
        s.cancelled ? QStringLiteral("Optimizing was stopped after %1 of the tables.").arg(s.tables)
                    : QStringLiteral("Optimizing is finished: %1 %2 checked.")
                          .arg(s.tables)
                          .arg(s.tables == 1 ? QStringLiteral("table") : QStringLiteral("tables"));
    text += QLatin1Char('\n');
    text += s.indexesAdded == 0   ? QStringLiteral("No index was missing.")
            : s.indexesAdded == 1 ? QStringLiteral("1 index was added.")
                                  : QStringLiteral("%1 indexes were added.").arg(s.indexesAdded);
    text += QLatin1Char('\n');
    text += s.reordered.isEmpty()
                ? QStringLiteral("Every table's records were already in Unit, ID, Suffix order.")
                : QStringLiteral("Records put back into Unit, ID, Suffix order in: ") +
                      s.reordered.join(QStringLiteral(", ")) + QLatin1Char('.');
    return text;
}

}  // namespace qx::sel
