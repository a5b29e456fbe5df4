/*
 * Manages the clipboard table of (Unit, id) rows. Copying fills it from the plotted subsets' rows
 * inside a window. Pasting plots the xyz shots of its objects as a new plot or refills one subset,
 * and each paste path drops the table when it succeeds. clipboardExists refreshes the catalogue
 * before checking, so tables made or dropped through SQL are seen.
 */
#include "selection/clipboard.h"

#include "shell/prompter.h"

namespace qx::sel {

using db::jetIdent;

namespace {

// Limits are compared as the single-precision numbers the window's edges are.
double single(double v) {
    // For example, 0.1 becomes 0.100000001490116..., the float nearest to it.
    return double(float(v));
}

}  // namespace

bool clipboardExists(db::Database& db) {
    db.catalogue().refresh();
    return db.catalogue().tableExists(kClipboardTable);
}

void dropClipboard(db::Database& db) {
    if (clipboardExists(db)) db.catalogue().deleteTable(kClipboardTable);
    db.catalogue().refresh();
    // The engine error is cleared afterwards, so lastError() no longer reports anything from this
    // step.
    db.clearError();
}

qint64 CopyToClipboard(db::Database& db, const CurrentPlotState& state, const QString& hName,
                       const QString& vName, const Range& h, const Range& v) {
    QStringList numbers;
    // Each plotted subset adds one condition; for example, subsets 2 and 5 give [SubSet Number] =
    // 2 or [SubSet Number] = 5.
    for (const Subset& s : state.subsets)
        if (s.plotted) numbers << QStringLiteral("[SubSet Number] = ") + QString::number(s.number);
    // When nothing is plotted, or there is no data table, 0 is returned and any existing clipboard
    // is kept.
    if (numbers.isEmpty() || state.WorkbookDataTable.isEmpty()) return 0;
    dropClipboard(db);
    const QString hf = jetIdent(hName), vf = jetIdent(vName);
    // Select into creates the table. The comparisons are strict, so a point lying exactly on an
    // edge is not copied.
    QString sql = QStringLiteral("Select Unit,id into ") + jetIdent(kClipboardTable) +
                  QStringLiteral(" from ") + jetIdent(state.WorkbookDataTable) +
                  QStringLiteral(" where (%1 > ? and %1 < ? and %2 > ? and %2 < ?)").arg(hf, vf);
    // A table plotted directly has no subset numbers: its one subset is all of it.
    if (db.catalogue().field(state.WorkbookDataTable, QStringLiteral("Subset Number")))
        sql +=
            QStringLiteral(" AND ( ") + numbers.join(QStringLiteral(" or ")) + QStringLiteral(")");
    // The bound values follow the placeholders' order: horizontal low and high, then vertical low
    // and high.
    if (!db.execute(sql, {single(h.lo), single(h.hi), single(v.lo), single(v.hi)})) return -1;
    db.catalogue().refresh();
    const QVariant n =
        db.scalar(QStringLiteral("SELECT count(*) FROM ") + jetIdent(kClipboardTable));
    return n.isNull() ? -1 : n.toLongLong();
}

QString pasteQuery() {
    // Joining on the distinct (Unit, id) pairs returns every xyz shot of each object once, however
    // many of its shots were copied.
    return QStringLiteral(
               "select xyz.Unit, xyz.id, xyz.suffix, xyz.x, xyz.y, xyz.z from xyz inner join "
               "(select distinct Unit, id from ") +
           jetIdent(kClipboardTable) + QStringLiteral(") AS c on xyz.Unit=c.Unit and xyz.id=c.id");
}

PlotOutcome PasteWorkbookData(db::Database& db, CurrentPlotState& state, LoadColours colours) {
    if (!clipboardExists(db)) {
        prompter().message(QStringLiteral("The WorkBook clipboard is empty."));
        return {};
    }
    PlotRequest req;
    req.sql = pasteQuery();
    const PlotOutcome out = PlotValuesPlot(db, state, req, colours);
    // On a failed plot the clipboard is kept for another try.
    if (!out.ok) return out;
    // Pasted objects have no query that would find them again.
    if (!state.subsets.empty())
        db.execute(QStringLiteral("UPDATE ") +
                       jetIdent(WorkbookStore::defTable(state.WorkbookName)) +
                       QStringLiteral(" SET Query = ' ' WHERE [Subset Number] = ?"),
                   {state.subsets.back().number});
    dropClipboard(db);
    return out;
}

bool PasteIntoSubset(db::Database& db, CurrentPlotState& state, std::size_t index,
                     LoadColours colours) {
    // An out-of-range index returns false with no message.
    if (index >= state.subsets.size()) return false;
    if (!clipboardExists(db)) {
        prompter().message(QStringLiteral("The WorkBook clipboard is empty."));
        return false;
    }
    // Copies of the subset and the current index restore state if any later step fails.
    const Subset before = state.subsets[index];
    const int current = state.currentSubset;
    db::Transaction tx(db);
    // Adds the subset's present objects to the clipboard inside the transaction, so the paste
    // query covers both the old objects and the copied ones.
    if (!tx.ok() || !db.execute(QStringLiteral("Insert into ") + jetIdent(kClipboardTable) +
                                    QStringLiteral(" (Unit, id) Select Unit, id from ") +
                                    jetIdent(state.WorkbookDataTable) +
                                    QStringLiteral(" where [subset number]=?"),
                                {before.number})) {
        prompter().message(db.lastError().description);
        return false;
    }
    // The state is pointed at the subset and at the paste query before the store refills it.
    state.currentSubset = static_cast<int>(index);
    state.PlotQuery = pasteQuery();
    WorkbookStore store(db, state, colours);
    // Each step runs only if the one before it succeeded, and the commit comes last.
    const bool ok = store.LoadSubset(WorkbookStore::RefillSubset, before.name, true) &&
                    db.execute(QStringLiteral("UPDATE ") +
                                   jetIdent(WorkbookStore::defTable(state.WorkbookName)) +
                                   QStringLiteral(" SET Plotted = True WHERE [Subset Number] = ?"),
                               {before.number}) &&
                    tx.commit();
    if (!ok) {
        tx.rollback();
        state.subsets[index] = before;
        state.currentSubset = current;
        return false;
    }
    // The old rows are gone from the table; their slots must not be drawn.
    Subset& s = state.subsets[index];
    // Excludes each valid slot of the old range that lies outside the new one. For example, old
    // 10..19 refilled as 15..30 excludes 10 to 14. The count test skips an empty old range.
    for (std::int32_t rc = before.first; before.count > 0 && rc <= before.last(); ++rc)
        if (state.points.valid(rc) && (rc < s.first || rc > s.last())) state.points.exclude(rc);
    s.plotted = true;
    state.recomputeDataExtents();
    dropClipboard(db);
    return true;
}

}  // namespace qx::sel
