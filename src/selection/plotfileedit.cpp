/*
 * Implements PlotfileEditor: creating a plotfile table, listing its objects, adding objects from
 * typed IDs, from highlighted plot points or from the workbook clipboard, and deleting or renaming
 * them. Every add path calls ensureKeyIndex and then insertNew, which inserts only the (Unit, ID)
 * pairs the plotfile does not hold yet. Changes of more than one statement run inside a
 * db::Transaction. Failures show the engine's last error description through the prompter. The
 * editor keeps no state of its own besides the database reference and the unit and ID widths it
 * uses for new tables and for justifying IDs.
 */
#include "selection/plotfileedit.h"

#include <QRegularExpression>

#include "database/auxtables.h"
#include "database/checkdigit.h"
#include "database/coretables.h"
#include "database/site.h"
#include "selection/clipboard.h"
#include "selection/tablelists.h"
#include "shell/prompter.h"

namespace qx::sel {

using db::jetIdent;

namespace {

// Record counters per statement when adding highlighted objects.
constexpr int kChunk = 500;

// A table counts as a plotfile when the catalogue lists a "plotfile" field for it and its name
// does not start with "wbdata_" (in any case).
bool isPlotfile(db::Database& db, const QString& table) {
    return !table.startsWith(QLatin1String("wbdata_"), Qt::CaseInsensitive) &&
           db.catalogue().field(table, QStringLiteral("plotfile")).has_value();
}

// "Not held yet" is a look-up per object: without the (Unit, ID) index every add would
// scan the whole plotfile.
void ensureKeyIndex(db::Database& db, const QString& plotfile) {
    // EnsureIndexes runs only when no index named "SqidIndex" exists, so repeated adds do not redo
    // the index work.
    if (!db::IndexExists(db, plotfile, QStringLiteral("SqidIndex")))
        db::EnsureIndexes(db, plotfile);
}

}  // namespace

// Writes both outputs before the order check, so "105-100" sets first=105 and last=100 but returns
// false. " 100 - 105 " gives 100 and 105 and returns true. The 15-digit limit keeps toLongLong
// within qint64.
bool parseIdRange(const QString& text, qint64* first, qint64* last) {
    // Static, so the pattern is compiled once and reused by every call.
    static const QRegularExpression range(
        QStringLiteral("^\\s*(\\d{1,15})\\s*-\\s*(\\d{1,15})\\s*$"));
    const QRegularExpressionMatch m = range.match(text);
    if (!m.hasMatch()) return false;
    *first = m.captured(1).toLongLong();
    *last = m.captured(2).toLongLong();
    return *first <= *last;
}

// Refreshes the cached table list on each call, then in level mode keeps only names containing
// "->".
QStringList PlotfileEditor::plotfiles(bool levelMode) {
    QStringList out;
    for (const QString& p : tableListCache().refresh(db_).plotfiles)
        if (!levelMode || p.contains(QLatin1String("->"))) out << p;
    return out;
}

// Loops until a usable name is given or the user stops. A cancelled or blank input returns an
// empty string, and a level-mode name without "->" asks again.
QString PlotfileEditor::createPlotfile(bool levelMode) {
    for (;;) {
        const auto answer = prompter().input(QStringLiteral("Input Name of Plotfile"),
                                             QStringLiteral("Plotfile Create"));
        if (!answer || answer->trimmed().isEmpty()) return QString();
        const QString name = answer->trimmed();
        if (levelMode && !name.contains(QLatin1String("->"))) {
            prompter().message(QStringLiteral("Enter as OldLevelNames->NewLevelName"));
            continue;
        }
        // A result of 1 asks for the name again, 2 leads to the existing-table branch and 3 to the
        // saved-query overwrite question. Any other value creates the table with nothing dropped.
        const int check = db::CheckTableName(db_, name);
        if (check == 1) continue;
        bool dropTable = false, dropQuery = false;
        if (check == 2) {
            // Only a plotfile may be replaced by a new, empty one: any other table holds data.
            if (!isPlotfile(db_, name)) {
                prompter().message(QStringLiteral("A data table with this name exists"));
                return QString();
            }
            if (prompter().message(QStringLiteral("Plotfile already exists.  Overwrite?"),
                                   Buttons::YesNo) != Answer::Yes)
                return QString();
            dropTable = true;
        } else if (check == 3) {
            if (prompter().message(
                    QStringLiteral("Plotfile name already exists as query.  Overwrite?"),
                    Buttons::YesNo) != Answer::Yes)
                return QString();
            dropQuery = true;
        }
        db::Transaction tx(db_);
        auto& cat = db_.catalogue();
        // The && chain stops at the first failing step: drop only what the user agreed to, create
        // the table with the configured widths, then commit. The catalogue is refreshed after the
        // attempt and again after a rollback, so its view matches what the database holds.
        const bool ok = tx.ok() && (!dropTable || cat.deleteTable(cat.tableName(name))) &&
                        (!dropQuery || cat.deleteQuery(name)) &&
                        db::CreatePlotfileTable(db_, name, {unitWidth_, idWidth_}) && tx.commit();
        cat.refresh();
        if (!ok) {
            const QString why = db_.lastError().description;
            tx.rollback();
            cat.refresh();
            prompter().message(why);
            return QString();
        }
        return name;
    }
}

// DISTINCT collapses repeated rows of one object into a single grid entry. Rows come sorted by the
// stored text of Unit and id.
std::vector<PlotfileObject> PlotfileEditor::objects(const QString& plotfile) {
    std::vector<PlotfileObject> out;
    db_.forEachRow(QStringLiteral("select distinct Unit,id from ") + jetIdent(plotfile) +
                       QStringLiteral(" order by Unit,id"),
                   {}, [&](const db::Statement& s) {
                       out.push_back({s.textValue(0), s.textValue(1)});
                       return true;
                   });
    return out;
}

// Counts distinct (Unit, id) pairs through a derived table. An invalid scalar result converts to
// 0.
qint64 PlotfileEditor::objectCount(const QString& plotfile) {
    const QVariant n =
        db_.scalar(QStringLiteral("select count(*) from (select distinct Unit,id from ") +
                   jetIdent(plotfile) + QStringLiteral(")"));
    return n.toLongLong();
}

// DISTINCT drops pairs repeated within `select`, and NOT EXISTS skips pairs the plotfile already
// holds. For example, if P holds (A,1) and `select` yields (A,1), (A,2), (A,2), one row (A,2) is
// inserted. `params` bind to placeholders inside `select`. *added is incremented, so callers start
// it at 0.
bool PlotfileEditor::insertNew(const QString& plotfile, const QString& select,
                               const QVariantList& params, qint64* added) {
    const QString p = jetIdent(plotfile);
    if (!db_.execute(QStringLiteral("INSERT INTO ") + p +
                         QStringLiteral(" (Unit, ID) SELECT DISTINCT s.Unit, s.ID FROM (") +
                         select + QStringLiteral(") AS s WHERE NOT EXISTS (SELECT 1 FROM ") + p +
                         QStringLiteral(" AS q WHERE q.Unit = s.Unit AND q.ID = s.ID)"),
                     params))
        return false;
    *added += db_.rowsAffected();
    return true;
}

PlotfileEditor::AddResult PlotfileEditor::addTyped(const QString& plotfile, const QString& unitBox,
                                                   const QString& idBox, Progress& progress) {
    AddResult r;
    r.id = idBox;
    // An empty box returns ok=false without any message, and the ID box is left as given.
    if (unitBox.trimmed().isEmpty() || idBox.trimmed().isEmpty()) return r;
    const db::CheckedId checked = db::VerifyCheckDigit(unitBox, idBox);
    // The box takes the verified ID even on failure, so a parity error leaves the stripped ID for
    // a rescan.
    r.id = checked.id;
    if (!checked.valid) {
        prompter().message(QStringLiteral("Parity error -- rescan"));
        return r;
    }
    const QString idText = checked.id.trimmed();
    QStringList ids;
    if (idText.contains(u'-')) {
        qint64 first = 0, last = 0;
        if (!parseIdRange(idText, &first, &last)) {
            prompter().message(QStringLiteral("Invalid ID range"));
            return r;
        }
        // "100-102" yields IDs 100, 101 and 102. The prompt appears only when the count exceeds
        // kConfirmRange; a "No" adds nothing.
        if (last - first + 1 > kConfirmRange &&
            prompter().message(QStringLiteral("Add the %1 IDs from %2 to %3?")
                                   .arg(last - first + 1)
                                   .arg(first)
                                   .arg(last),
                               Buttons::YesNo) != Answer::Yes)
            return r;
        for (qint64 i = first; i <= last; ++i) ids << QString::number(i);
    } else {
        ids << idText;
    }
    ensureKeyIndex(db_, plotfile);
    const QString unit = unitBox.trimmed().toUpper();
    const QString select = QStringLiteral("SELECT Unit, ID FROM xyz WHERE Unit = ? AND ID = ?");
    db::Transaction tx(db_);
    if (!tx.ok()) {
        prompter().message(db_.lastError().description);
        return r;
    }
    progress.begin(QStringLiteral("Adding"), ids.size());
    for (qsizetype k = 0; k < ids.size(); ++k) {
        // Stopping breaks out of the loop but still commits, so IDs inserted before the stop are
        // kept.
        if (!progress.step(k)) break;
        // Each ID is upper-cased and justified to idWidth_ so it matches the stored form in XYZ
        // and in the plotfile.
        const QString id = db::JustifyID(ids[k].toUpper(), idWidth_);
        const QVariant found = db_.scalar(
            QStringLiteral("SELECT count(*) FROM xyz WHERE Unit = ? AND ID = ?"), {unit, id});
        if (found.toLongLong() == 0) {
            r.missing << unit + u'-' + id.trimmed();
            continue;
        }
        // One failed insert rolls back the whole range and reports zero added.
        if (!insertNew(plotfile, select, {unit, id}, &r.added)) {
            const QString why = db_.lastError().description;
            progress.end();
            tx.rollback();
            prompter().message(why);
            r.added = 0;
            return r;
        }
        // The box is cleared once any ID has been found in XYZ, even when the plotfile already
        // held it.
        r.id.clear();
    }
    progress.end();
    // A failed commit reports zero added, and the missing-ID report below is skipped.
    if (!tx.commit()) {
        prompter().message(db_.lastError().description);
        r.added = 0;
        return r;
    }
    // One box for all the objects a range did not find, not one per ID.
    if (!r.missing.isEmpty()) {
        QStringList lines;
        for (const QString& m : r.missing)
            lines << m + QStringLiteral(" is not an existing Unit-ID.");
        prompter().message(lines.join(u'\n'));
    }
    r.ok = true;
    return r;
}

PlotfileEditor::AddResult PlotfileEditor::addHighlighted(const QString& plotfile,
                                                         const CurrentPlotState& state,
                                                         const QString& plotTable, Bgr colour,
                                                         bool screenOnly) {
    AddResult r;
    const PointSet& ps = state.points;
    std::vector<std::int32_t> counters;
    // Record counters are scanned from 1 to the maximum. Requiring suffix 0 takes each object
    // through its first shot only, and excluded points never count.
    for (std::int32_t rc = 1; rc <= ps.maxRecordCounter(); ++rc)
        if (!ps.excluded(rc) && ps.colour(rc) == colour && ps.suffix(rc) == 0 &&
            (!screenOnly || ps.onScreen(rc)))
            counters.push_back(rc);
    ensureKeyIndex(db_, plotfile);
    db::Transaction tx(db_);
    bool ok = tx.ok();
    // Counters go into IN lists of at most kChunk numbers, for example 1201 counters give
    // statements of 500, 500 and 201. `ok` ends the loop at the first failure, and the rollback
    // below then discards earlier chunks too.
    for (std::size_t i = 0; ok && i < counters.size(); i += kChunk) {
        QStringList list;
        for (std::size_t k = i; k < std::min(counters.size(), i + kChunk); ++k)
            list << QString::number(counters[k]);
        ok = insertNew(plotfile,
                       QStringLiteral("SELECT w.Unit, w.ID FROM ") + jetIdent(plotTable) +
                           QStringLiteral(" AS w WHERE w.recordCounter IN (") + list.join(u',') +
                           u')',
                       {}, &r.added);
    }
    // Any failed chunk or commit undoes every chunk and reports zero added.
    if (!ok || !tx.commit()) {
        const QString why = db_.lastError().description;
        tx.rollback();
        prompter().message(why);
        r.added = 0;
        return r;
    }
    r.ok = true;
    return r;
}

PlotfileEditor::AddResult PlotfileEditor::pasteClipboard(const QString& plotfile) {
    AddResult r;
    if (!clipboardExists(db_)) {
        prompter().message(QStringLiteral("The WorkBook clipboard is empty."));
        return r;
    }
    ensureKeyIndex(db_, plotfile);
    // A single statement with no transaction. c.id is aliased to ID so insertNew's outer s.ID
    // resolves.
    if (!insertNew(plotfile,
                   QStringLiteral("SELECT c.Unit, c.id AS ID FROM ") + jetIdent(kClipboardTable) +
                       QStringLiteral(" AS c"),
                   {}, &r.added)) {
        prompter().message(db_.lastError().description);
        return r;
    }
    r.ok = true;
    return r;
}

// Removes every row of the object with no confirmation; the return value is the engine's result.
bool PlotfileEditor::deleteObject(const QString& plotfile, const PlotfileObject& o) {
    return db_.execute(QStringLiteral("delete * from ") + jetIdent(plotfile) +
                           QStringLiteral(" where Unit=? and id=?"),
                       {o.unit, o.id});
}

bool PlotfileEditor::deleteAll(const QString& plotfile) {
    // Declining returns false, just as an engine failure does.
    if (prompter().message(
            QStringLiteral("Delete all cases from '") + plotfile + QStringLiteral("'?"),
            Buttons::YesNo) != Answer::Yes)
        return false;
    return db_.execute(QStringLiteral("delete * from ") + jetIdent(plotfile));
}

bool PlotfileEditor::changeId(const QString& plotfile, const PlotfileObject& o,
                              const QString& newIdIn) {
    // The length check runs on the raw input before justification, with a message naming the
    // width.
    if (db::idTooLong(newIdIn, idWidth_)) {
        prompter().message(QStringLiteral("The ID is longer than %1 characters.").arg(idWidth_));
        return false;
    }
    const QString newId = db::JustifyID(newIdIn.trimmed(), idWidth_);
    // An ID that differs only in case, or not at all, counts as unchanged and returns true without
    // writing.
    if (newId.compare(o.id, Qt::CaseInsensitive) == 0) return true;
    const QString p = jetIdent(plotfile);
    // The delete runs first, only when the new ID is already held. Example: P holds (A,5) and
    // (A,7) and 5 is renamed to 7. The delete removes the (A,5) rows, and the update then matches
    // nothing, leaving one object (A,7). Otherwise the delete matches nothing and the update
    // renames the rows.
    db::Transaction tx(db_);
    // The object may be listed already under the new ID: the old rows then go.
    const bool ok =
        tx.ok() &&
        db_.execute(QStringLiteral("DELETE FROM ") + p +
                        QStringLiteral(" WHERE Unit = ? AND ID = ? AND EXISTS (SELECT 1 FROM ") +
                        p + QStringLiteral(" AS q WHERE q.Unit = ? AND q.ID = ?)"),
                    {o.unit, o.id, o.unit, newId}) &&
        db_.execute(
            QStringLiteral("UPDATE ") + p + QStringLiteral(" SET ID = ? WHERE Unit = ? AND ID = ?"),
            {newId, o.unit, o.id}) &&
        tx.commit();
    if (!ok) {
        const QString why = db_.lastError().description;
        tx.rollback();
        prompter().message(why);
    }
    return ok;
}

}  // namespace qx::sel
