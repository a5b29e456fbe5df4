/*
 * Carries out the workbook and subset commands of the plot window: saving, renaming and deleting
 * whole workbooks, and renaming, moving, copying, deleting, recolouring, sorting and rebuilding
 * the subsets listed in a workbook's definition table. Commands that touch several rows or tables
 * run in one db::Transaction, and any step that fails goes through `failed`, which rolls back,
 * refreshes the catalogue and shows the engine's message. When the workbook changed is the open
 * plot (isOpenWorkbook), the matching entries of st_.subsets and the point colours in st_.points
 * are updated to match what was written. Loading, re-reading and keeping tables are handed to a
 * WorkbookStore built for each call on the same db_, st_ and colours_.
 */
#include "selection/workbookcommands.h"

#include <algorithm>

#include "database/site.h"
#include "shell/prompter.h"

namespace qx::sel {

using db::jetIdent;

namespace {

// Table names are pasted into the SQL text through jetIdent, while names and numbers coming from
// the user are passed as bound parameters.
QString defOf(const QString& wb) {
    return jetIdent(WorkbookStore::defTable(wb));
}
QString dataOf(const QString& wb) {
    return jetIdent(WorkbookStore::dataTable(wb));
}

// A null scalar result is taken to mean no definition row carries that subset name.
bool subsetNamed(db::Database& db, const QString& wb, const QString& name) {
    return !db.scalar(QStringLiteral("SELECT [Subset Name] FROM ") + defOf(wb) +
                          QStringLiteral(" WHERE [Subset Name]=?"),
                      {name})
                .isNull();
}

// Message for a subset whose stored Query is blank, with its Notes appended.
QString notRebuildable(const QString& notes) {
    return QStringLiteral(
               "This subset is not based on a query and cannot be rebuilt.  The notes contains "
               "the following:\n") +
           notes + u'\n';
}

// Shows the engine's message once the transaction has been rolled back.
bool failed(db::Database& db, db::Transaction& tx) {
    // Read before the rollback, so the message shown belongs to the step that failed.
    const QString why = db.lastError().description;
    tx.rollback();
    db.catalogue().refresh();
    // With an empty description no message is shown, but the command still reports failure.
    if (!why.isEmpty()) prompter().message(why);
    return false;
}

// Builds the INSERT that appends `query`'s rows tagged with `number`. The query is wrapped as the
// derived table q, so it must yield Unit, id, x, y, z and suffix, and must not end in a semicolon.
// The ORDER BY makes the new rows arrive in Unit, ID, Suffix order.
QString subsetRowsInsert(const QString& data, const QString& query, int number) {
    return QStringLiteral("INSERT INTO ") + data +
           QStringLiteral(
               " (Unit, ID, x, y, z, suffix, [Subset Number]) SELECT q.Unit, q.id, q.x, q.y, "
               "q.z, q.suffix, ") +
           QString::number(number) + QStringLiteral(" FROM (") + query +
           QStringLiteral(") AS q ORDER BY q.Unit, q.id, q.suffix");
}

}  // namespace

// Maps indexes 9 to 15 onto the seven table entries, so 9 gives the first entry and 15 the last;
// any other index gives 0.
Bgr consolePaletteColour(int index) {
    static const Bgr palette[] = {16711680, 65280, 16776960, 255, 16711935, 65535, 16777215};
    return index >= 9 && index <= 15 ? palette[index - 9] : 0;
}

// True only when a workbook name is set and the plot's data table is that workbook's data table,
// compared without case; a table plotted directly fails the second test.
bool WorkbookCommands::plotIsWorkbook() const {
    return !st_.WorkbookName.isEmpty() &&
           st_.WorkbookDataTable.compare(WorkbookStore::dataTable(st_.WorkbookName),
                                         Qt::CaseInsensitive) == 0;
}

bool WorkbookCommands::isOpenWorkbook(const QString& workbook) const {
    return plotIsWorkbook() && st_.WorkbookName.compare(workbook, Qt::CaseInsensitive) == 0;
}

// Both halves of the name must be free: a definition table rejected by CheckTableName, or an
// existing data table, gives "Duplicate File Name". A result of 1 from CheckTableName returns
// false without a message from here.
bool WorkbookCommands::workbookNameUsable(const QString& name) {
    // The name also names the title and labels file beside the database.
    if (name.contains(u'/') || name.contains(u'\\')) {
        prompter().message(QStringLiteral("A workbook name cannot contain / or \\."));
        return false;
    }
    const int check = db::CheckTableName(db_, WorkbookStore::defTable(name));
    if (check == 1) return false;
    if (check != 0 || db_.catalogue().tableExists(WorkbookStore::dataTable(name))) {
        prompter().message(QStringLiteral("Duplicate File Name"));
        return false;
    }
    return true;
}

// Asks again after blank input or an unusable name, and returns Cancelled only when the prompt
// itself is cancelled. The current name skips workbookNameUsable, because its own tables are the
// ones being kept.
WorkbookCommands::SaveResult WorkbookCommands::SaveCurrentPlotAsWorkbook() {
    if (!plotIsWorkbook()) {
        // A table plotted directly has no workbook tables to keep.
        prompter().message(
            QStringLiteral("This plot shows a table directly and cannot be saved as a workbook."));
        return SaveResult::Failed;
    }
    for (;;) {
        const auto answer = prompter().input(QStringLiteral("Save as"),
                                             QStringLiteral("Save WorkBook"), st_.WorkbookName);
        if (!answer) return SaveResult::Cancelled;
        // Names are trimmed and lower-cased before use, so "Survey A " becomes "survey a".
        const QString name = answer->trimmed().toLower();
        if (name.isEmpty()) continue;
        const bool same = name.compare(st_.WorkbookName, Qt::CaseInsensitive) == 0;
        if (!same && !workbookNameUsable(name)) continue;
        return WorkbookStore(db_, st_, colours_).KeepWorkbook(name) ? SaveResult::Saved
                                                                    : SaveResult::Failed;
    }
}

// Only a completed save closes the plot while keeping it; a cancelled or failed save leaves the
// plot open instead of dropping its tables.
WorkbookCommands::CloseChoice WorkbookCommands::askSaveOnClose() {
    const Answer a = prompter().message(QStringLiteral("Save WorkBook?"), Buttons::YesNoCancel);
    if (a == Answer::Cancel) return CloseChoice::KeepOpen;
    if (a == Answer::No) return CloseChoice::Drop;
    return SaveCurrentPlotAsWorkbook() == SaveResult::Saved ? CloseChoice::Keep
                                                            : CloseChoice::KeepOpen;
}

// Renames both tables in one transaction. A name equal to `from` apart from case is a no-op that
// reports success.
bool WorkbookCommands::renameWorkbook(const QString& from, const QString& toIn) {
    const QString to = toIn.trimmed().toLower();
    if (to.compare(from, Qt::CaseInsensitive) == 0) return true;
    if (!workbookNameUsable(to)) return false;
    auto& cat = db_.catalogue();
    db::Transaction tx(db_);
    if (!tx.ok() || !cat.renameTable(WorkbookStore::defTable(from), WorkbookStore::defTable(to)) ||
        !cat.renameTable(WorkbookStore::dataTable(from), WorkbookStore::dataTable(to)) ||
        !tx.commit())
        return failed(db_, tx);
    cat.refresh();
    // st_ still holds the old names here, so the open-plot test is still true; the state is then
    // pointed at the renamed tables. PlotTable moves only when it was the workbook's data table.
    if (isOpenWorkbook(from)) {
        if (st_.PlotTable.compare(st_.WorkbookDataTable, Qt::CaseInsensitive) == 0)
            st_.PlotTable = WorkbookStore::dataTable(to);
        st_.WorkbookName = to;
        st_.WorkbookDataTable = WorkbookStore::dataTable(to);
    }
    return true;
}

// Returns the new name, `from` when the answer matches it apart from case, and an empty string on
// cancel or when the rename fails.
QString WorkbookCommands::askRenameWorkbook(const QString& from) {
    for (;;) {
        const auto answer =
            prompter().input(QStringLiteral("Rename Workbook as"), QStringLiteral("Rename"), from);
        if (!answer) return QString();
        const QString to = answer->trimmed().toLower();
        if (to.isEmpty()) continue;
        if (to.compare(from, Qt::CaseInsensitive) == 0) return from;
        if (!workbookNameUsable(to)) continue;
        return renameWorkbook(from, to) ? to : QString();
    }
}

// Refuses the workbook of the open plot. Each of the two tables is deleted only if it exists, so a
// workbook with one half missing is still removed.
bool WorkbookCommands::deleteWorkbook(const QString& workbook) {
    if (isOpenWorkbook(workbook)) {
        prompter().message(QStringLiteral("Close the plot of this workbook first."));
        return false;
    }
    if (prompter().message(QStringLiteral("Delete Workbook '") + workbook + QStringLiteral("'?"),
                           Buttons::YesNo) != Answer::Yes)
        return false;
    auto& cat = db_.catalogue();
    db::Transaction tx(db_);
    bool ok = tx.ok();
    for (const QString& t : {WorkbookStore::defTable(workbook), WorkbookStore::dataTable(workbook)})
        if (ok && cat.tableExists(t)) ok = cat.deleteTable(cat.tableName(t));
    if (!ok || !tx.commit()) return failed(db_, tx);
    cat.refresh();
    return true;
}

// Names come back sorted; a failed query leaves the list empty or partial, since forEachRow's
// result is not checked.
QStringList WorkbookCommands::subsetNames(const QString& workbook) {
    QStringList out;
    db_.forEachRow(QStringLiteral("SELECT [Subset Name] FROM ") + defOf(workbook) +
                       QStringLiteral(" ORDER BY [Subset Name]"),
                   {}, [&](const db::Statement& s) {
                       out << s.textValue(0);
                       return true;
                   });
    return out;
}

// The subset number is looked up first because the data rows carry only the number, not the name.
// The definition row and its data rows are removed together. The open plot's state is not reloaded
// here; deleteSubsetOfPlot does that.
bool WorkbookCommands::deleteSubset(const QString& workbook, const QString& subset, bool ask) {
    if (ask && prompter().message(QStringLiteral("Delete Subset '") + subset +
                                      QStringLiteral("' from Workbook '") + workbook +
                                      QStringLiteral("'?"),
                                  Buttons::YesNo) != Answer::Yes)
        return false;
    const QVariant number =
        db_.scalar(QStringLiteral("SELECT [Subset Number] FROM ") + defOf(workbook) +
                       QStringLiteral(" WHERE [Subset Name]=?"),
                   {subset});
    if (number.isNull()) {
        prompter().message(QStringLiteral("Internal Error in Remove"));
        return false;
    }
    db::Transaction tx(db_);
    if (!tx.ok() ||
        !db_.execute(QStringLiteral("DELETE FROM ") + defOf(workbook) +
                         QStringLiteral(" WHERE [Subset Name]=?"),
                     {subset}) ||
        !db_.execute(QStringLiteral("DELETE FROM ") + dataOf(workbook) +
                         QStringLiteral(" WHERE [Subset Number]=?"),
                     {number}) ||
        !tx.commit())
        return failed(db_, tx);
    return true;
}

// The duplicate check is case-insensitive, but it is skipped when only the case of the same name
// changes. Zero affected rows means no subset had the old name.
bool WorkbookCommands::renameSubset(const QString& workbook, const QString& from,
                                    const QString& toIn) {
    const QString to = toIn.trimmed();
    if (to.isEmpty()) return false;
    if (to.compare(from, Qt::CaseInsensitive) != 0 && subsetNamed(db_, workbook, to)) {
        prompter().message(QStringLiteral("Duplicate Subset Name"));
        return false;
    }
    if (!db_.execute(QStringLiteral("UPDATE ") + defOf(workbook) +
                         QStringLiteral(" SET [Subset Name]=? WHERE [Subset Name]=?"),
                     {to, from}) ||
        db_.rowsAffected() == 0) {
        prompter().message(QStringLiteral("Internal error in Rename"));
        return false;
    }
    if (isOpenWorkbook(workbook))
        for (Subset& s : st_.subsets)
            if (s.name.compare(from, Qt::CaseInsensitive) == 0) s.name = to;
    return true;
}

// Copies the subset's rows into `target` under a fresh number, then copies its definition row with
// the new number, starting record and row count. Unless `copy` is set, the source rows and
// definition are deleted afterwards. All steps share one transaction, and both workbooks must be
// closed.
bool WorkbookCommands::moveSubset(const QString& source, const QString& subset,
                                  const QString& target, bool copy) {
    if (source.compare(target, Qt::CaseInsensitive) == 0) return false;
    if (isOpenWorkbook(source) || isOpenWorkbook(target)) {
        prompter().message(QStringLiteral("Close the plot of this workbook first."));
        return false;
    }
    if (subsetNamed(db_, target, subset)) {
        prompter().message(QStringLiteral(
            "Duplicate Subset Name -- Rename Subset before moving into this Workbook"));
        return false;
    }
    const QVariant oldNumber =
        db_.scalar(QStringLiteral("SELECT [Subset Number] FROM ") + defOf(source) +
                       QStringLiteral(" WHERE [Subset Name]=?"),
                   {subset});
    if (oldNumber.isNull()) {
        prompter().message(QStringLiteral("Internal Error in Remove"));
        return false;
    }
    // Above every number the target uses, in its rows or its definitions.
    const QVariant maxData =
        db_.scalar(QStringLiteral("SELECT max([Subset Number]) FROM ") + dataOf(target));
    const QVariant maxDef =
        db_.scalar(QStringLiteral("SELECT max([Subset Number]) FROM ") + defOf(target));
    // A null max (empty table) converts to 0, so an empty target gets number 1. With definition
    // numbers up to 3 and data numbers up to 5, the new subset gets 6, clear of orphan rows as
    // well.
    const int number = std::max(maxData.toInt(), maxDef.toInt()) + 1;
    db::Transaction tx(db_);
    bool ok =
        tx.ok() &&
        db_.execute(QStringLiteral("insert into ") + dataOf(target) +
                        QStringLiteral(" (Unit, ID, x, y, z, suffix, [Subset Number]) select Unit, "
                                       "id, x, y, z, suffix, ") +
                        QString::number(number) + QStringLiteral(" as [subset number] from ") +
                        dataOf(source) +
                        QStringLiteral(" where [subset number]=? order by Unit, id, suffix"),
                    {oldNumber});
    const db::Rows range =
        ok ? db_.fetchAll(QStringLiteral("SELECT min(recordcounter), max(recordcounter) FROM ") +
                              dataOf(target) + QStringLiteral(" WHERE [Subset Number]=?"),
                          {number})
           : db::Rows{};
    // If the insert failed, range is empty and first stays 0. A min over no rows is null, which
    // also gives 0.
    const qint64 first = range.rowCount() ? range.columns[0][0].toLongLong() : 0;
    // The count assumes the rows inserted by the single statement above got consecutive record
    // counters: min 101 and max 150 give 50 records starting at 101.
    const qint64 count = first > 0 ? range.columns[1][0].toLongLong() - first + 1 : 0;
    ok = ok &&
         db_.execute(
             QStringLiteral("INSERT INTO ") + defOf(target) +
                 QStringLiteral(" ([Subset Name], [Subset Number], [Creation Date], [Last "
                                "Modified Date], [Plot Color], Query, Notes, [Starting Record], "
                                "[N Records], Plotted) SELECT [Subset Name], ?, [Creation Date], "
                                "[Last Modified Date], [Plot Color], Query, Notes, ?, ?, Plotted "
                                "FROM ") +
                 defOf(source) + QStringLiteral(" WHERE [Subset Name]=?"),
             {number, first, count, subset});
    // Rows are removed from the source only after the target holds both its rows and its
    // definition.
    if (ok && !copy)
        ok = db_.execute(QStringLiteral("DELETE FROM ") + dataOf(source) +
                             QStringLiteral(" WHERE [Subset Number]=?"),
                         {oldNumber}) &&
             db_.execute(QStringLiteral("DELETE FROM ") + defOf(source) +
                             QStringLiteral(" WHERE [Subset Name]=?"),
                         {subset});
    if (!ok || !tx.commit()) return failed(db_, tx);
    return true;
}

// Reads one definition row into a SubsetInfo. A null Plot Color becomes -1, the value that selects
// the default point colour; Query and Notes are trimmed.
std::optional<SubsetInfo> WorkbookCommands::readProperties(const QString& workbook,
                                                           const QString& subset) {
    const db::Rows r = db_.fetchAll(
        QStringLiteral("SELECT [Subset Name], [Creation Date], [Last Modified Date], [N Records], "
                       "Query, Notes, [Plot Color] FROM ") +
            defOf(workbook) + QStringLiteral(" WHERE [Subset Name]=?"),
        {subset});
    if (r.rowCount() == 0) {
        prompter().message(QStringLiteral("Internal error"));
        return std::nullopt;
    }
    SubsetInfo p;
    p.name = r.columns[0][0].toString();
    p.created = r.columns[1][0].toString();
    p.modified = r.columns[2][0].toString();
    p.records = r.columns[3][0].toLongLong();
    p.query = r.columns[4][0].toString().trimmed();
    p.notes = r.columns[5][0].toString().trimmed();
    p.colour = r.columns[6][0].isNull() ? -1 : r.columns[6][0].toInt();
    return p;
}

// Writes the name, notes and colour back to the definition row and, for the open plot, renames and
// repaints the matching subsets.
bool WorkbookCommands::writeProperties(const QString& workbook, const QString& subset,
                                       const SubsetInfo& p) {
    const QString name = p.name.trimmed();
    if (name.isEmpty()) return false;
    // The window's OK must not give two subsets one name, as Rename does not.
    if (name.compare(subset, Qt::CaseInsensitive) != 0 && subsetNamed(db_, workbook, name)) {
        prompter().message(QStringLiteral("Duplicate Subset Name"));
        return false;
    }
    // Empty notes are stored as a single space; readProperties trims it away again.
    if (!db_.execute(QStringLiteral("UPDATE ") + defOf(workbook) +
                         QStringLiteral(" SET [Subset Name]=?, Notes=?, [Plot Color]=? WHERE "
                                        "[Subset Name]=?"),
                     {name, p.notes.isEmpty() ? QStringLiteral(" ") : p.notes, p.colour, subset}) ||
        db_.rowsAffected() == 0) {
        prompter().message(QStringLiteral("Internal error"));
        return false;
    }
    if (isOpenWorkbook(workbook))
        for (std::size_t i = 0; i < st_.subsets.size(); ++i)
            if (st_.subsets[i].name.compare(subset, Qt::CaseInsensitive) == 0) {
                st_.subsets[i].name = name;
                st_.subsets[i].colour = p.colour;
                paintSubset(i);
            }
    return true;
}

// The database row is updated first; the in-memory flag and the data extents change only once that
// write succeeds.
bool WorkbookCommands::setSubsetPlotted(std::size_t i, bool plotted) {
    if (i >= st_.subsets.size()) return false;
    if (!db_.execute(QStringLiteral("UPDATE ") + defOf(st_.WorkbookName) +
                         QStringLiteral(" SET Plotted=? WHERE [Subset Name]=?"),
                     {plotted, st_.subsets[i].name}) ||
        db_.rowsAffected() == 0) {
        prompter().message(QStringLiteral("Internal error in Plotted"));
        return false;
    }
    st_.subsets[i].plotted = plotted;
    st_.recomputeDataExtents();
    return true;
}

// All subsets get the same flag inside one transaction; the first failing subset stops the loop
// and rolls the transaction back.
bool WorkbookCommands::setAllPlotted(bool plotted) {
    db::Transaction tx(db_);
    for (std::size_t i = 0; i < st_.subsets.size(); ++i)
        if (!setSubsetPlotted(i, plotted)) {
            tx.rollback();
            return false;
        }
    return tx.commit();
}

// A negative colour selects colours_.defaultPointColor. Each valid record counter from first to
// last gets both its point colour and its colour set; counters that are not valid are skipped, and
// the count check skips empty subsets.
void WorkbookCommands::paintSubset(std::size_t i) {
    const Subset& s = st_.subsets[i];
    const Bgr c = s.colour < 0 ? colours_.defaultPointColor : Bgr(s.colour);
    PointSet& ps = st_.points;
    for (std::int32_t rc = s.first; s.count > 0 && rc <= s.last(); ++rc) {
        if (!ps.valid(rc)) continue;
        ps.setPointColor(rc, c);
        ps.setColour(rc, c);
    }
}

// Stores subset i's in-memory colour into its definition row; `procedure` names the calling
// command in the error message.
bool WorkbookCommands::writeColour(std::size_t i, const QString& procedure) {
    if (!db_.execute(QStringLiteral("UPDATE ") + defOf(st_.WorkbookName) +
                         QStringLiteral(" SET [Plot Color]=? WHERE [Subset Name]=?"),
                     {st_.subsets[i].colour, st_.subsets[i].name}) ||
        db_.rowsAffected() == 0) {
        prompter().message(QStringLiteral("Internal error in ") + procedure);
        return false;
    }
    return true;
}

// The new colour is set in memory first because writeColour reads it from there, and it is put
// back if the write fails.
bool WorkbookCommands::changeSubsetColor(std::size_t i, std::int32_t colour) {
    if (i >= st_.subsets.size()) return false;
    const std::int32_t before = st_.subsets[i].colour;
    st_.subsets[i].colour = colour;
    if (!writeColour(i, QStringLiteral("ChangColor"))) {
        st_.subsets[i].colour = before;
        return false;
    }
    paintSubset(i);
    return true;
}

// Gives subset i palette index 9 + i % 7, so subsets cycle through the seven colours: the eighth
// subset (i = 7) shares the first one's colour. Every row is written in one transaction, and
// points are repainted only after the commit. On failure all in-memory colours are restored.
bool WorkbookCommands::colorUnique() {
    db::Transaction tx(db_);
    std::vector<std::int32_t> before;
    for (const Subset& s : st_.subsets) before.push_back(s.colour);
    for (std::size_t i = 0; i < st_.subsets.size(); ++i) {
        st_.subsets[i].colour = std::int32_t(consolePaletteColour(9 + int(i % 7)));
        if (!writeColour(i, QStringLiteral("Recolor"))) {
            tx.rollback();
            for (std::size_t k = 0; k < before.size(); ++k) st_.subsets[k].colour = before[k];
            return false;
        }
    }
    if (!tx.commit()) return false;
    for (std::size_t i = 0; i < st_.subsets.size(); ++i) paintSubset(i);
    return true;
}

// One statement resets every definition row to -1; each subset is then repainted in the default
// colour.
bool WorkbookCommands::colorDefault() {
    if (!db_.execute(QStringLiteral("UPDATE ") + defOf(st_.WorkbookName) +
                     QStringLiteral(" SET [Plot Color]=-1"))) {
        prompter().message(db_.lastError().description);
        return false;
    }
    for (std::size_t i = 0; i < st_.subsets.size(); ++i) {
        st_.subsets[i].colour = -1;
        paintSubset(i);
    }
    return true;
}

// Reorders st_.subsets to follow the definition table sorted by the chosen column, with the name
// breaking ties. The database itself is not changed.
bool WorkbookCommands::sortSubsets(SortKey key) {
    const char* column = key == SortKey::Name           ? "[Subset Name]"
                         : key == SortKey::Color        ? "[Plot Color]"
                         : key == SortKey::LastModified ? "[Last Modified Date]"
                                                        : "[N Records]";
    QStringList order;
    const bool ok = db_.forEachRow(QStringLiteral("SELECT [Subset Name] FROM ") +
                                       defOf(st_.WorkbookName) + QStringLiteral(" ORDER BY ") +
                                       QLatin1String(column) + QStringLiteral(", [Subset Name]"),
                                   {}, [&](const db::Statement& s) {
                                       // Names are lower-cased here and in rank, so matching
                                       // ignores case.
                                       order << s.textValue(0).toLower();
                                       return true;
                                   });
    if (!ok) return false;
    // Each subset keeps its own extents and circle flag: only the order changes.
    auto rank = [&](const Subset& s) {
        // A subset missing from the definition table ranks after every listed one; stable_sort
        // keeps such ties in their current order.
        const qsizetype k = order.indexOf(s.name.toLower());
        return k < 0 ? order.size() : k;
    };
    std::stable_sort(st_.subsets.begin(), st_.subsets.end(),
                     [&](const Subset& a, const Subset& b) { return rank(a) < rank(b); });
    return true;
}

// Rebuilds subset i from its stored query. The subset is snapshotted first so it can be restored
// on failure. A subset with no query cannot be rebuilt, and its notes are shown instead.
bool WorkbookCommands::rebuildSubset(std::size_t i) {
    if (i >= st_.subsets.size()) return false;
    const Subset before = st_.subsets[i];
    const db::Rows r =
        db_.fetchAll(QStringLiteral("SELECT Query, Notes FROM ") + defOf(st_.WorkbookName) +
                         QStringLiteral(" WHERE [Subset Name]=?"),
                     {before.name});
    if (r.rowCount() == 0) {
        prompter().message(QStringLiteral("Internal error in Rebuild"));
        return false;
    }
    const QString query = r.columns[0][0].toString().trimmed();
    if (query.isEmpty()) {
        prompter().message(notRebuildable(r.columns[1][0].toString().trimmed()));
        return false;
    }
    // LoadSubset in RefillSubset mode refills the current subset from st_.PlotQuery, so both are
    // pointed at subset i before the call; the previous current index comes back only on failure.
    const int current = st_.currentSubset;
    st_.currentSubset = static_cast<int>(i);
    st_.PlotQuery = query;
    // LoadSubset deletes and re-inserts the rows in one transaction.
    if (!WorkbookStore(db_, st_, colours_).LoadSubset(WorkbookStore::RefillSubset, before.name)) {
        st_.subsets[i] = before;
        st_.currentSubset = current;
        return false;
    }
    const Subset& s = st_.subsets[i];
    // Points in the old range that fall outside the new one are excluded: an old range 1..100
    // refilled as 1..80 excludes counters 81..100.
    for (std::int32_t rc = before.first; before.count > 0 && rc <= before.last(); ++rc)
        if (st_.points.valid(rc) && (rc < s.first || rc > s.last())) st_.points.exclude(rc);
    st_.recomputeDataExtents();
    return true;
}

// Re-runs every subset's stored query in the order of st_.subsets. The old rows of each subset are
// deleted and its new rows appended, FixWorkbook restores contiguous record ranges, and the whole
// workbook is read again after the commit. Subsets without a query are reported and keep their
// rows.
bool WorkbookCommands::rebuildAll() {
    const QString wb = st_.WorkbookName;
    const db::Rows defs =
        db_.fetchAll(QStringLiteral("SELECT [Subset Name], [Subset Number], Query, "
                                    "Notes FROM ") +
                     defOf(wb));
    QStringList names;
    for (const Subset& s : st_.subsets) names << s.name.toLower();
    db::Transaction tx(db_);
    if (!tx.ok()) return failed(db_, tx);
    // Manager order; a subset without a query keeps its rows.
    for (const QString& name : names) {
        int row = -1;
        // Matching ignores case; a subset missing from the definition table aborts the rebuild
        // with the transaction rolled back.
        for (int k = 0; k < defs.rowCount(); ++k)
            if (defs.columns[0][k].toString().toLower() == name) row = k;
        if (row < 0) {
            tx.rollback();
            prompter().message(QStringLiteral("Internal error in Rebuild"));
            return false;
        }
        // Trailing semicolons are removed because subsetRowsInsert wraps the query in parentheses.
        QString query = defs.columns[2][row].toString().trimmed();
        while (query.endsWith(u';')) query.chop(1);
        if (query.isEmpty()) {
            prompter().message(notRebuildable(defs.columns[3][row].toString().trimmed()));
            continue;
        }
        const int number = defs.columns[1][row].toInt();
        if (!db_.execute(QStringLiteral("DELETE FROM ") + dataOf(wb) +
                             QStringLiteral(" WHERE [Subset Number]=?"),
                         {number}) ||
            !db_.execute(subsetRowsInsert(dataOf(wb), query, number)))
            return failed(db_, tx);
    }
    // The re-inserted rows land after the existing ones, so FixWorkbook is needed to make each
    // subset's range contiguous again before the definitions are read.
    WorkbookStore store(db_, st_, colours_);
    if (!store.FixWorkbook(wb)) {
        tx.rollback();
        db_.catalogue().refresh();
        return false;
    }
    if (!tx.commit()) return failed(db_, tx);
    db_.catalogue().refresh();
    return store.ReadWorkbook();
}

// Deletes without asking, then re-reads the workbook so st_.subsets and the point set match the
// tables.
bool WorkbookCommands::deleteSubsetOfPlot(std::size_t i) {
    if (i >= st_.subsets.size()) return false;
    if (!deleteSubset(st_.WorkbookName, st_.subsets[i].name, false)) return false;
    return WorkbookStore(db_, st_, colours_).ReadWorkbook();
}

}  // namespace qx::sel
