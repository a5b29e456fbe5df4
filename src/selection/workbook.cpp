/*
 * Keeps a plot's workbook as two tables per workbook name, a definition table with one row per
 * subset and a data table whose auto-increment recordCounter numbers each point, and keeps
 * CurrentPlotState's subset list and PointSet in step with them. The point arrays are indexed by
 * recordCounter, so each subset is read as the counter range from its Starting Record over N
 * Records, and every change rederives that pair from the minimum and maximum counters.
 * CreateWorkbook makes the pair (in scratch storage for unnamed or temporary plots), ReadWorkbook
 * loads every subset, LoadSubset adds or refills one subset inside a transaction, and FixWorkbook
 * renumbers the data table in subset order. ClosePlot and KeepWorkbook decide whether the tables
 * are dropped, renamed, or moved into the site and indexed.
 */
#include "selection/workbook.h"

#include <QDateTime>
#include <algorithm>
#include <limits>
#include <optional>
#include <set>

#include "database/auxtables.h"
#include "database/coretables.h"
#include "database/rowfeed.h"
#include "database/site.h"
#include "selection/tablelists.h"
#include "shell/prompter.h"

namespace qx::sel {

using db::jetIdent;

namespace {

db::IndexDef index(const QString& name, const QString& fields) {
    db::IndexDef i;
    i.name = name;
    i.fields = fields;
    return i;
}

QString now() {
    // Dates are written as the canonical text of local time, the same for Creation and Last
    // Modified.
    return db::canonicalDate(QDateTime::currentDateTime());
}

// Returns whether the table existed; the catalogue's own name for the table is looked up before
// deleting it.
bool dropIfPresent(db::Database& db, const QString& table) {
    if (!db.catalogue().tableExists(table)) return false;
    db.catalogue().deleteTable(db.catalogue().tableName(table));
    return true;
}

// idIsNumbered on UTF-8 text without making a QString for the (usual) ASCII ids.
bool idIsNumberedUtf8(const char* s, int n) {
    // Example traces: "  12.5" gives 12.5 and is numbered; "-3" and "0" are not, since the value
    // must be above zero; "A12" has no leading digits and is not; "12abc" reads the leading "12"
    // and is numbered; a null pointer is not.
    if (!s) return false;
    auto slow = [&] { return idIsNumbered(QString::fromUtf8(s, n)); };
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    int i = 0;
    while (i < n && (s[i] == ' ' || s[i] == '\t')) ++i;
    const int start = i;
    if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
    bool digits = false;
    while (i < n && digit(s[i])) ++i, digits = true;
    if (i < n && s[i] == '.') {
        ++i;
        while (i < n && digit(s[i])) ++i, digits = true;
    }
    // Other scripts' digits and blanks are judged as a QString would be.
    if (i < n && static_cast<unsigned char>(s[i]) >= 0x80) return slow();
    if (!digits) return false;
    bool ok = false;
    // Only the bytes from the sign up to the last digit are converted, without copying them.
    const double v = QByteArray::fromRawData(s + start, i - start).toDouble(&ok);
    return ok && v > 0;
}

}  // namespace

WorkbookStore::WorkbookStore(db::Database& db, CurrentPlotState& state, LoadColours colours)
    : db_(db), st_(state), colours_(colours) {}

bool WorkbookStore::createTables(const QString& name) {
    auto& cat = db_.catalogue();
    // A plot the user has not kept stays outside the site file until it is kept.
    const auto storage =
        st_.origin == PlotOrigin::UnnamedWorkbook || st_.origin == PlotOrigin::Temporary
            ? db::Catalogue::Storage::Scratch
            : db::Catalogue::Storage::Site;
    const bool defOk = cat.createTable(
        defTable(name),
        {db::FieldDef::text(QStringLiteral("Subset Name"), 50).zeroLength(false),
         db::FieldDef::number(QStringLiteral("Subset Number"), db::TypeInteger),
         db::FieldDef::number(QStringLiteral("Creation Date"), db::TypeDate),
         db::FieldDef::number(QStringLiteral("Last Modified Date"), db::TypeDate),
         db::FieldDef::number(QStringLiteral("Plot Color"), db::TypeLong),
         db::FieldDef::memo(QStringLiteral("Query")), db::FieldDef::memo(QStringLiteral("Notes")),
         db::FieldDef::number(QStringLiteral("Starting Record"), db::TypeLong),
         db::FieldDef::number(QStringLiteral("N Records"), db::TypeLong),
         db::FieldDef::number(QStringLiteral("Plotted"), db::TypeBoolean)},
        {index(QStringLiteral("SubSet Name"), QStringLiteral("Subset Name")),
         index(QStringLiteral("Nrecs"), QStringLiteral("N Records")),
         index(QStringLiteral("LastModified"), QStringLiteral("Last Modified Date")),
         index(QStringLiteral("Color"), QStringLiteral("Plot Color"))},
        storage);
    // When the definition table cannot be made, no data table is attempted.
    if (!defOk) {
        cat.refresh();
        return false;
    }
    // The Unit and ID widths follow the site's key widths, so every key of the core tables fits.
    const db::KeyWidths core = db::readKeyWidths(db_);
    db::FieldDef counter = db::FieldDef::number(QStringLiteral("recordCounter"), db::TypeLong);
    // In a new table the counter numbers rows from 1, which fillNewTable relies on when it writes
    // the counters itself.
    counter.autoIncrement = true;
    const bool dataOk = cat.createTable(
        dataTable(name),
        {db::FieldDef::text(QStringLiteral("Unit"), core.UnitWidth).zeroLength(false),
         db::FieldDef::text(QStringLiteral("ID"), core.IDWidth).zeroLength(false),
         db::FieldDef::number(QStringLiteral("x"), db::TypeSingle),
         db::FieldDef::number(QStringLiteral("y"), db::TypeSingle),
         db::FieldDef::number(QStringLiteral("z"), db::TypeSingle),
         db::FieldDef::number(QStringLiteral("suffix"), db::TypeSingle),
         db::FieldDef::number(QStringLiteral("plotfile"), db::TypeBoolean), counter,
         db::FieldDef::number(QStringLiteral("Subset Number"), db::TypeInteger)},
        {}, storage);
    cat.refresh();
    // The standard indexes are built after the first subset's rows are in (much faster
    // than maintaining them row by row); see LoadSubset.
    return dataOk;
}

bool WorkbookStore::CreateWorkbook() {
    auto& cat = db_.catalogue();
    cat.refresh();
    // A named workbook is rebuilt from scratch: both tables are dropped and recreated under the
    // same name, and the origin becomes Opened unless the plot is temporary.
    if (!st_.WorkbookName.isEmpty()) {
        if (st_.origin != PlotOrigin::Temporary) st_.origin = PlotOrigin::Opened;
        dropIfPresent(db_, defTable(st_.WorkbookName));
        dropIfPresent(db_, dataTable(st_.WorkbookName));
        cat.refresh();
    } else {
        st_.origin = PlotOrigin::UnnamedWorkbook;
        // Takes the first WorkBookN that is not a complete pair. Example: WorkBook1 has both
        // tables and WorkBook2 only a definition table, so that table is dropped and "workbook2"
        // is used.
        for (int n = 1;; ++n) {
            const QString candidate = QStringLiteral("WorkBook%1").arg(n);
            const bool def = cat.tableExists(defTable(candidate));
            const bool data = cat.tableExists(dataTable(candidate));
            if (def && data) continue;
            // Half a workbook is an orphan: delete it and use the name.
            if (def) dropIfPresent(db_, defTable(candidate));
            if (data) dropIfPresent(db_, dataTable(candidate));
            cat.refresh();
            st_.WorkbookName = candidate.toLower();
            break;
        }
    }
    return createTables(st_.WorkbookName);
}

QString WorkbookStore::AskWorkbookName(const QString& defaultName) {
    QString current = defaultName;
    for (;;) {
        const auto answer = prompter().input(QStringLiteral("Enter WorkBook Name"),
                                             QStringLiteral("New WorkBook"), current);
        if (!answer || answer->trimmed().isEmpty()) return QString();
        const QString name = answer->trimmed().toLower();
        current = name;
        QString trimmed;
        // A result of 1 asks again with the last answer filled in; 0 with no definition table
        // means the name is free. Any other result, or an existing definition table, asks whether
        // to overwrite.
        const int check = db::CheckTableName(db_, dataTable(name), &trimmed);
        if (check == 1) continue;
        if (check == 0 && !db_.catalogue().tableExists(defTable(name))) return name;
        const Answer a = prompter().message(
            QStringLiteral("A Workbook with this name already exists.  Overwrite?"),
            Buttons::YesNoCancel);
        // Yes drops both tables and returns the name; No falls through and asks for another name.
        if (a == Answer::Yes) {
            dropIfPresent(db_, dataTable(name));
            dropIfPresent(db_, defTable(name));
            db_.catalogue().refresh();
            return name;
        }
        // Cancel must not let the caller replace the existing workbook.
        if (a == Answer::Cancel) return QString();
    }
}

void WorkbookStore::reopenExtents() {
    // tableMax_ and tableRows_ are kept for the plausibility check and for sizing the point
    // arrays; an empty table leaves the table box empty.
    const TableExtents e = ReadExtents(db_, st_.WorkbookDataTable);
    st_.table = Box3{};
    if (e.rows > 0) {
        st_.table[Axis::X] = Range(e.minX, e.maxX);
        st_.table[Axis::Y] = Range(e.minY, e.maxY);
        st_.table[Axis::Z] = Range(e.minZ, e.maxZ);
    }
    tableMax_ = e.maxRecordCounter;
    tableRows_ = e.rows;
}

bool WorkbookStore::ReadWorkbook() {
    st_.WorkbookDataTable = dataTable(st_.WorkbookName);
    if (!db_.catalogue().tableExists(st_.WorkbookDataTable) ||
        !db_.catalogue().tableExists(defTable(st_.WorkbookName)))
        return false;
    reopenExtents();
    // The point arrays are sized by the highest counter, so a table whose highest counter does not
    // fit its row count as PointSet::plausibleSize judges it is not loaded.
    if (!PointSet::plausibleSize(tableMax_, tableRows_)) {
        prompter().message(QStringLiteral("The record order of ") + st_.WorkbookDataTable +
                           QStringLiteral(" must be rebuilt (Tools > Optimize Performance)."));
        return false;
    }
    // Sizing the arrays to the highest counter lets every row's counter be its own slot.
    st_.points.redim(static_cast<std::int32_t>(tableMax_));
    st_.points.recordsLoaded = 0;
    st_.data = Box3{};
    st_.subsets.clear();
    const db::Rows defs = db_.fetchAll(
        QStringLiteral("SELECT [Subset Name], [Subset Number], [Plot Color], [Starting Record], "
                       "[N Records], Plotted, Notes FROM ") +
        jetIdent(defTable(st_.WorkbookName)) + QStringLiteral(" ORDER BY [Subset Name]"));
    for (int r = 0; r < defs.rowCount(); ++r) {
        Subset s;
        s.name = defs.columns[0][r].toString();
        s.number = static_cast<std::int16_t>(defs.columns[1][r].toInt());
        s.colour = defs.columns[2][r].isNull() ? -1 : defs.columns[2][r].toInt();
        s.first = defs.columns[3][r].toInt();
        s.count = defs.columns[4][r].toInt();
        s.plotted = defs.columns[5][r].toInt() != 0;
        // The circle flag is kept only in the Notes text, which LoadSubset writes for such
        // subsets.
        s.circles = defs.columns[6][r].toString() == u"Spatial Distribution Data";
        st_.subsets.push_back(s);
        if (!ReadWBdata(st_.subsets.size() - 1)) return false;
    }
    // When no subset gave data extents, the whole table's extents become the data and view boxes.
    if (st_.data.empty()) {
        st_.data = st_.table;
        st_.view = st_.data;
    }
    return true;
}

bool WorkbookStore::ReadWBdata(std::size_t k) {
    return readSubset(k, nullptr);
}

bool WorkbookStore::readSubset(std::size_t k, TableExtents* seen) {
    if (k >= st_.subsets.size()) return false;
    Subset& s = st_.subsets[k];
    // A subset with no rows has nothing to read and is not an error.
    if (s.first == 0 || s.count == 0) return true;
    const std::int32_t last = s.last();
    // A range outside the point arrays means the stored counters no longer fit the table, so the
    // workbook is renumbered before reporting failure.
    if (s.first < 1 || last > st_.points.maxRecordCounter()) {
        prompter().message(
            QStringLiteral("Internal error in ReadWBdata -- Close window and retry the plot."));
        FixWorkbook(st_.WorkbookName);
        return false;
    }
    // A negative stored colour means no colour of its own; such points take the default point
    // colour.
    const Bgr colour = s.colour < 0 ? colours_.defaultPointColor : static_cast<Bgr>(s.colour);
    PointSet& ps = st_.points;
    Range seenX, seenY, seenZ;
    // Read by the subset's counter range: rows deleted inside it leave their slots
    // excluded instead of pulling in the next subset's rows.
    const bool ok = db_.forEachRow(
        QStringLiteral("SELECT recordCounter, x, y, z, suffix, id FROM ") +
            jetIdent(st_.WorkbookDataTable) +
            QStringLiteral(" WHERE recordCounter BETWEEN ? AND ? ORDER BY recordCounter"),
        {s.first, last}, [&](const db::Statement& row) {
            const auto rc = static_cast<std::int32_t>(row.intValue(0));
            auto opt = [&](int c) -> std::optional<double> {
                if (row.isNull(c)) return std::nullopt;
                return row.doubleValue(c);
            };
            std::optional<std::int32_t> suffix;
            if (!row.isNull(4)) suffix = static_cast<std::int32_t>(row.doubleValue(4));
            const auto x = opt(1), y = opt(2), z = opt(3);
            int idBytes = 0;
            const char* id = row.utf8Value(5, &idBytes);
            ps.setRow(rc, x, y, z, suffix, colour, idIsNumberedUtf8(id, idBytes));
            if (seen) {
                // Text in a number column compares as SQL does, not as read: not gathered.
                for (int c = 1; c <= 3; ++c)
                    if (!row.isNull(c) && !row.isNumber(c)) seen->rows = -1;
                if (seen->rows >= 0) ++seen->rows;
                seen->maxRecordCounter = std::max<qint64>(seen->maxRecordCounter, rc);
                if (x) seenX.include(*x);
                if (y) seenY.include(*y);
                if (z) seenZ.include(*z);
            }
            return true;
        });
    if (!ok) {
        prompter().message(db_.lastError().description);
        return false;
    }
    if (seen) {
        // min/max of a column with no values read as 0, as ReadExtents has them.
        auto lo = [](const Range& r) { return r.empty() ? 0.0 : r.lo; };
        auto hi = [](const Range& r) { return r.empty() ? 0.0 : r.hi; };
        seen->minX = lo(seenX);
        seen->maxX = hi(seenX);
        seen->minY = lo(seenY);
        seen->maxY = hi(seenY);
        seen->minZ = lo(seenZ);
        seen->maxZ = hi(seenZ);
    }
    // finishSubset runs only after every row of the subset has been placed.
    st_.finishSubset(k);
    return true;
}

int WorkbookStore::nextSubsetNumber(const std::vector<Subset>& subsets) {
    // Gives the smallest positive number not in use: with numbers 1, 2 and 4 the next is 3.
    std::set<int> used;
    for (const auto& s : subsets) used.insert(s.number);
    int n = 1;
    while (used.count(n)) ++n;
    return n;
}

// Example: in "select a, (select x from t) as b from [from list]" the inner FROM is at depth 1 and
// is skipped, so the split comes before "from [from list]". LoadSubset only uses the result to
// reject queries with no top-level FROM.
bool WorkbookStore::splitAtFrom(const QString& sql, QString* selectList, QString* fromOn) {
    // The first FROM at the top level, outside brackets, quotes and parentheses.
    const QString low = sql.toLower();
    int depth = 0;
    QChar quote;
    for (int i = 0; i < low.size(); ++i) {
        const QChar c = low[i];
        if (!quote.isNull()) {
            if (c == quote) quote = QChar();
            continue;
        }
        if (c == u'\'' || c == u'"') {
            quote = c;
            continue;
        }
        if (c == u'[') {
            quote = u']';
            continue;
        }
        if (c == u'(') ++depth;
        if (c == u')') --depth;
        // FROM must follow whitespace and be followed by whitespace, "[", "(" or the end, so names
        // such as "fromage" or "datefrom" are not taken for it.
        if (depth == 0 && low.mid(i, 4) == u"from" && i > 0 && low[i - 1].isSpace() &&
            (i + 4 >= low.size() || low[i + 4].isSpace() || low[i + 4] == u'[' ||
             low[i + 4] == u'(')) {
            *selectList = sql.left(i).trimmed();
            *fromOn = sql.mid(i);
            return true;
        }
    }
    return false;
}

bool WorkbookStore::LoadSubset(Mode mode, const QString& name, bool pasted, qint64* rowsAdded) {
    if (rowsAdded) *rowsAdded = 0;
    QString query = st_.PlotQuery.trimmed();
    while (query.endsWith(u';')) query.chop(1);
    QString selectList, fromOn;
    if (!splitAtFrom(query, &selectList, &fromOn)) {
        prompter().message(QStringLiteral("Invalid SQL statement"));
        return false;
    }

    int number = 0;
    bool created = false;  // the data table was made just now, empty, counter from 1
    if (mode == AddSubset) {
        // A workbook is created only when no plot is open; otherwise the subset joins it.
        if (st_.WorkbookDataTable.isEmpty()) {
            // A new plot gets a fresh WorkBookN name rather than rebuilding an old workbook's
            // tables.
            if (st_.origin == PlotOrigin::NewPlot) st_.WorkbookName.clear();
            if (!CreateWorkbook() || !ReadWorkbook()) {
                // The user must learn why nothing was plotted.
                const QString why = db_.lastError().description;
                prompter().message(why.isEmpty()
                                       ? QStringLiteral("The workbook tables could not be created.")
                                       : why);
                return false;
            }
            created = true;
        }
        QString subsetName = name;
        for (const auto& s : st_.subsets)
            if (s.name.compare(subsetName, Qt::CaseInsensitive) == 0) subsetName.clear();
        number = nextSubsetNumber(st_.subsets);
        Subset s;
        s.name = subsetName.isEmpty() ? QStringLiteral("Subset%1").arg(number) : subsetName;
        s.number = static_cast<std::int16_t>(number);
        s.colour = -1;
        s.plotted = true;
        st_.subsets.push_back(s);
        st_.currentSubset = static_cast<int>(st_.subsets.size()) - 1;
    } else {
        // Refilling needs a current subset; its number selects the rows to replace.
        if (st_.currentSubset < 0 || st_.currentSubset >= int(st_.subsets.size())) return false;
        number = st_.subsets[size_t(st_.currentSubset)].number;
    }
    Subset& sub = st_.subsets[size_t(st_.currentSubset)];
    const QString data = jetIdent(st_.WorkbookDataTable);
    const QString def = jetIdent(defTable(st_.WorkbookName));

    db::Transaction tx(db_);
    if (created) {
        // A new data table: one ordered read of the query fills it and the point set.
        qint64 rows = 0;
        // On failure the new subset entry is removed again, so the subset list matches the
        // definition table.
        if (!fillNewTable(query, number, &rows)) {
            const QString why = db_.lastError().description;
            tx.rollback();
            st_.subsets.pop_back();
            st_.currentSubset = static_cast<int>(st_.subsets.size()) - 1;
            prompter().message(why);
            return false;
        }
        // With the counter starting at 1, a new table's subset always starts at 1 when it has
        // rows.
        sub.first = rows > 0 ? 1 : 0;
        sub.count = static_cast<std::int32_t>(rows);
        if (rowsAdded) *rowsAdded = sub.count;
        const bool ok = db_.execute(
            QStringLiteral("INSERT INTO ") + def +
                QStringLiteral(
                    " ([Subset Name], [Subset Number], [Plot Color], [Starting Record], "
                    "[N Records], Plotted, [Creation Date], [Last Modified Date], Query, "
                    "Notes) VALUES (?, ?, -1, ?, ?, True, ?, ?, ?, ?)"),
            {sub.name, number, sub.first, sub.count, now(), now(),
             sub.circles ? QStringLiteral(" ") : (pasted ? QStringLiteral(" ") : query),
             sub.circles ? QStringLiteral("Spatial Distribution Data") : QStringLiteral(" ")});
        if (!ok || !tx.commit()) {
            const QString why = db_.lastError().description;
            if (ok) tx.rollback();
            st_.subsets.pop_back();
            st_.currentSubset = static_cast<int>(st_.subsets.size()) - 1;
            // The point arrays filled on the way are emptied, since the rows they describe were
            // not committed.
            st_.points.redim(0);
            prompter().message(why);
            return false;
        }
        st_.finishSubset(size_t(st_.currentSubset));
        return true;
    }
    // Refilling first removes the subset's old rows, so the new rows get fresh counters at the end
    // of the table.
    if (mode == RefillSubset)
        db_.execute(
            QStringLiteral("DELETE FROM ") + data + QStringLiteral(" WHERE [Subset Number]=?"),
            {number});
    // The query is wrapped, not spliced, so a trailing ORDER BY, a bracketed name holding
    // "from" or unqualified column names cannot break the insert.
    const QString insert = QStringLiteral("INSERT INTO ") + data +
                           QStringLiteral(
                               " (Unit, ID, x, y, z, suffix, [Subset Number]) "
                               "SELECT q.Unit, q.id, q.x, q.y, q.z, q.suffix, ") +
                           QString::number(number) + QStringLiteral(" FROM (") + query +
                           QStringLiteral(") AS q ORDER BY q.Unit, q.id, q.suffix");
    if (!db_.execute(insert)) {
        const QString why = db_.lastError().description;
        tx.rollback();
        if (mode == AddSubset) st_.subsets.pop_back();
        st_.currentSubset = static_cast<int>(st_.subsets.size()) - 1;
        prompter().message(why);
        return false;
    }
    qint64 first = 0, last = 0;
    const qint64 inserted = db_.rowsAffected();
    if (created && inserted > 0 && db_.lastInsertRowId() == inserted) {
        // The new table's counter numbered these rows 1..inserted; there are no others.
        first = 1;
        last = inserted;
    } else {
        const db::Rows range =
            db_.fetchAll(QStringLiteral("SELECT min(recordcounter), max(recordcounter) FROM ") +
                             data + QStringLiteral(" WHERE [Subset Number]=?"),
                         {number});
        // A subset with no rows gets min and max as null, giving first 0 and so count 0.
        first = range.rowCount() ? range.columns[0][0].toLongLong() : 0;
        last = range.rowCount() ? range.columns[1][0].toLongLong() : 0;
    }
    sub.first = static_cast<std::int32_t>(first);
    // The count spans the counter range, holes included: min 101 and max 150 give first 101 and
    // count 50.
    sub.count = first > 0 ? static_cast<std::int32_t>(last - first + 1) : 0;
    if (rowsAdded) *rowsAdded = sub.count;

    const QString storedQuery = pasted ? QStringLiteral(" ") : query;
    if (mode == RefillSubset) {
        if (!db_.execute(
                QStringLiteral("UPDATE ") + def +
                    QStringLiteral(" SET [Starting Record]=?, [N Records]=?, "
                                   "[Last Modified Date]=?, Query=? WHERE [Subset Name]=?"),
                {sub.first, sub.count, now(), storedQuery, sub.name}) ||
            db_.rowsAffected() == 0) {
            tx.rollback();
            prompter().message(QStringLiteral("internal error in editing loadsubset"));
            return false;
        }
    } else {
        const bool ok = db_.execute(
            QStringLiteral("INSERT INTO ") + def +
                QStringLiteral(
                    " ([Subset Name], [Subset Number], [Plot Color], [Starting Record], "
                    "[N Records], Plotted, [Creation Date], [Last Modified Date], Query, "
                    "Notes) VALUES (?, ?, -1, ?, ?, True, ?, ?, ?, ?)"),
            {sub.name, number, sub.first, sub.count, now(), now(),
             sub.circles ? QStringLiteral(" ") : storedQuery,
             sub.circles ? QStringLiteral("Spatial Distribution Data") : QStringLiteral(" ")});
        if (!ok) {
            const QString why = db_.lastError().description;
            tx.rollback();
            st_.subsets.pop_back();
            prompter().message(why);
            return false;
        }
    }
    if (!tx.commit()) return false;

    if (created && st_.subsets.size() == 1 && sub.first == 1) {
        // The data table holds just these rows, numbered 1..count: the read itself gives
        // the table's extents (checked against the counter range, else read as usual).
        tableMax_ = sub.last();
        tableRows_ = sub.count;
        if (!PointSet::plausibleSize(tableMax_, tableRows_)) return false;
        st_.points.redimPreserve(static_cast<std::int32_t>(tableMax_));
        TableExtents e;
        if (!readSubset(size_t(st_.currentSubset), &e)) return false;
        if (e.rows != tableRows_ || e.maxRecordCounter != tableMax_) {
            reopenExtents();
            return true;
        }
        st_.table = Box3{};
        st_.table[Axis::X] = Range(e.minX, e.maxX);
        st_.table[Axis::Y] = Range(e.minY, e.maxY);
        st_.table[Axis::Z] = Range(e.minZ, e.maxZ);
        return true;
    }
    reopenExtents();
    // A table with no rows leaves nothing to size or read.
    if (tableMax_ == 0) return true;
    if (!PointSet::plausibleSize(tableMax_, tableRows_)) return false;
    // The arrays grow to the new highest counter while keeping the points already loaded for other
    // subsets.
    st_.points.redimPreserve(static_cast<std::int32_t>(tableMax_));
    if (mode == RefillSubset) {
        // Stale rows of the old range stay excluded.
        sub.extents = Box3{};
    }
    return ReadWBdata(size_t(st_.currentSubset));
}

namespace {

// The rows of a new subset as they are written to its data table: numbered from 1 and
// handed to the point set on their way, so the table is never read back.
class SubsetRows : public db::RowSource {
  public:
    // ps is the plot's point set; number is written to every row's Subset Number column and colour
    // is given to every point.
    SubsetRows(PointSet& ps, int number, Bgr colour) : ps_(ps), number_(number), colour_(colour) {}

    // Takes the rows from a merge (started) or from an ordered query statement.
    void from(ShotMerge* merge, db::Statement* query) {
        merge_ = merge;
        query_ = query;
    }

    bool next() override {
        // Counters are 32-bit, so the row after the largest value fails instead of wrapping.
        if (rc_ == std::numeric_limits<std::int32_t>::max()) {
            fail(QStringLiteral("Too many rows for one plot."));
            return false;
        }
        // A merge gives rows with the same column positions as the ordered query: Unit, id, x, y,
        // z, suffix.
        row_ = merge_ ? merge_->next() : (query_->next() ? query_ : nullptr);
        if (!row_) {
            if (merge_ && merge_->unsupported())
                fail(QStringLiteral("unsupported key"));
            else if (merge_ ? merge_->failed() : !query_->ok())
                fail((merge_ ? merge_->error() : query_->lastError()).description);
            return false;
        }
        ++rc_;
        // The arrays grow geometrically: with room for 10000 points, row 10001 makes room for
        // max(10001, 2 * 10000 + 4096) = 24096.
        if (rc_ > ps_.maxRecordCounter())
            ps_.redimPreserve(std::max<std::int32_t>(rc_, ps_.maxRecordCounter() * 2 + 4096));
        // Stored with the table's affinity: numbers stay numbers, text that reads as one
        // is stored as the number.
        auto num = [&](int c) -> std::optional<double> {
            if (row_->isNull(c)) return std::nullopt;
            // One non-number value makes the gathered extents unusable; fillNewTable then reads
            // them with SQL.
            if (!row_->isNumber(c)) numeric = false;
            return row_->doubleValue(c);
        };
        const auto x = num(2), y = num(3), z = num(4);
        std::optional<std::int32_t> suffix;
        if (!row_->isNull(5)) suffix = static_cast<std::int32_t>(row_->doubleValue(5));
        int idBytes = 0;
        const char* id = row_->utf8Value(1, &idBytes);
        ps_.setRow(rc_, x, y, z, suffix, colour_, idIsNumberedUtf8(id, idBytes));
        if (x) seenX.include(*x);
        if (y) seenY.include(*y);
        if (z) seenZ.include(*z);
        return true;
    }

    // recordCounter, Unit, ID, x, y, z, suffix, Subset Number
    void value(int c, db::FeedValue& out) override {
        // The source row's columns 0 to 5 land in data columns 1 to 6; counter and subset number
        // are written here, so kDataColumns must keep this order.
        if (c == 0)
            out.integer(rc_);
        else if (c == 7)
            out.integer(number_);
        else
            out.column(*row_, c - 1);
    }

    std::int32_t rows() const { return rc_; }
    Range seenX, seenY, seenZ;
    bool numeric = true;  // text in a number column: the extents are read as SQL has them

  private:
    PointSet& ps_;
    const int number_;
    const Bgr colour_;
    ShotMerge* merge_ = nullptr;
    db::Statement* query_ = nullptr;
    const db::Statement* row_ = nullptr;
    std::int32_t rc_ = 0;
};

const QStringList kDataColumns = {QStringLiteral("recordCounter"),
                                  QStringLiteral("Unit"),
                                  QStringLiteral("ID"),
                                  QStringLiteral("x"),
                                  QStringLiteral("y"),
                                  QStringLiteral("z"),
                                  QStringLiteral("suffix"),
                                  QStringLiteral("Subset Number")};

}  // namespace

bool WorkbookStore::fillNewTable(const QString& query, int number, qint64* rows) {
    *rows = 0;
    PointSet& ps = st_.points;
    ps.redim(0);
    std::optional<SubsetRows> feed;
    bool done = false;
    ShotMerge merge;
    // The merge path is tried only when keys are set and the merge can start; otherwise the query
    // path below is used.
    if (keys_.isSet() && merge.start(db_, query, keys_)) {
        // Shots of listed objects: mostly no more than XYZ holds, so the point set is
        // sized once instead of growing by copies.
        const qint64 shots =
            db_.scalar(QStringLiteral("SELECT max(recordCounter) FROM XYZ")).toLongLong();
        // Sizing from XYZ's highest counter is skipped when it is none or near the 32-bit limit.
        if (shots > 0 && shots < std::numeric_limits<std::int32_t>::max() / 2)
            ps.redimPreserve(static_cast<std::int32_t>(shots));
        feed.emplace(ps, number, colours_.defaultPointColor);
        feed->from(&merge, nullptr);
        done = db::insertRows(db_, st_.WorkbookDataTable, kDataColumns, *feed);
        // A key the merge cannot order like the engine: the query gives the rows instead.
        if (!done && !merge.unsupported()) {
            ps.redim(0);
            return false;
        }
    }
    if (!done) {
        // The point arrays are emptied so nothing left from the merge attempt stays loaded.
        ps.redim(0);
        db::Statement q =
            db_.prepareJet(QStringLiteral("SELECT q.Unit, q.id, q.x, q.y, q.z, q.suffix FROM (") +
                           query + QStringLiteral(") AS q ORDER BY q.Unit, q.id, q.suffix"));
        if (!q.isValid()) return false;
        feed.emplace(ps, number, colours_.defaultPointColor);
        feed->from(nullptr, &q);
        if (!db::insertRows(db_, st_.WorkbookDataTable, kDataColumns, *feed)) {
            ps.redim(0);
            return false;
        }
    }
    const std::int32_t rc = feed->rows();
    // The arrays shrink to the rows written, so the highest counter equals the row count.
    ps.redimPreserve(rc);
    *rows = rc;
    // Counters ran from 1 without gaps, so the table's highest counter and row count are both rc.
    tableMax_ = tableRows_ = rc;
    // Extents gathered from values that were not numbers could differ from SQL's own min and max,
    // so they are read from the table.
    if (!feed->numeric) {
        reopenExtents();
        return true;
    }
    st_.table = Box3{};
    if (rc > 0) {
        auto lo = [](const Range& r) { return r.empty() ? 0.0 : r.lo; };
        auto hi = [](const Range& r) { return r.empty() ? 0.0 : r.hi; };
        st_.table[Axis::X] = Range(lo(feed->seenX), hi(feed->seenX));
        st_.table[Axis::Y] = Range(lo(feed->seenY), hi(feed->seenY));
        st_.table[Axis::Z] = Range(lo(feed->seenZ), hi(feed->seenZ));
    }
    return true;
}

bool WorkbookStore::FixWorkbook(const QString& workbook) {
    const QString data = dataTable(workbook);
    const QString def = defTable(workbook);
    // Without a data table nothing is fixed, and false is returned with no message.
    if (!db_.catalogue().tableExists(data)) return false;
    const QString d = jetIdent(data);
    db::Transaction tx(db_);
    const QString tmp = QStringLiteral("$$temptable$$");
    dropIfPresent(db_, tmp);
    db_.catalogue().refresh();
    // Rebuild into a fresh table in subset order; shots of XYZ objects are taken afresh,
    // rows that are not XYZ shots are carried over as they are.
    bool ok = db_.execute(QStringLiteral("SELECT * INTO [$$temptable$$] FROM ") + d +
                          QStringLiteral(" WHERE 1=0"));
    // The temporary copy has no counter column, so the rows inserted back later get new counters
    // in order.
    ok = ok && db_.catalogue().deleteField(tmp, QStringLiteral("recordCounter"));
    db_.catalogue().refresh();
    // Each Unit and id pair of the workbook gets fresh coordinates from xyz, once per subset it
    // belongs to; pairs in two subsets are copied for each.
    ok =
        ok && db_.execute(
                  QStringLiteral(
                      "INSERT INTO [$$temptable$$] (Unit, ID, x, y, z, suffix, [Subset Number]) "
                      "SELECT xyz.Unit, xyz.id, xyz.x, xyz.y, xyz.z, xyz.suffix, k.[Subset Number] "
                      "FROM xyz INNER JOIN (SELECT DISTINCT Unit, id, [Subset Number] FROM ") +
                  d + QStringLiteral(") AS k ON xyz.Unit = k.Unit AND xyz.id = k.id"));
    // Rows with no matching xyz shot are kept with their stored values.
    ok = ok &&
         db_.execute(
             QStringLiteral(
                 "INSERT INTO [$$temptable$$] (Unit, ID, x, y, z, suffix, [Subset Number]) "
                 "SELECT w.Unit, w.ID, w.x, w.y, w.z, w.suffix, w.[Subset Number] FROM ") +
             d +
             QStringLiteral(" AS w WHERE NOT EXISTS (SELECT 1 FROM xyz WHERE xyz.Unit = w.Unit AND "
                            "xyz.id = w.ID)"));
    ok = ok && db_.execute(QStringLiteral("DELETE FROM ") + d);
    // Counters restart at 1: the point arrays are sized by the highest counter.
    ok = ok && db_.catalogue().resetCounter(data);
    ok = ok && db_.execute(QStringLiteral("INSERT INTO ") + d +
                           QStringLiteral(
                               " (Unit, ID, x, y, z, suffix, [Subset Number]) SELECT Unit, ID, x, "
                               "y, z, suffix, [Subset Number] FROM [$$temptable$$] ORDER BY "
                               "[Subset Number], Unit, ID, suffix"));
    if (ok) dropIfPresent(db_, tmp);
    if (ok && db_.catalogue().tableExists(def)) {
        const db::Rows defs =
            db_.fetchAll(QStringLiteral("SELECT [Subset Number] FROM ") + jetIdent(def));
        // Each definition row gets its new range, or is deleted when its subset no longer has
        // rows: rows now at counters 41 to 75 give Starting Record 41 and N Records 35.
        for (int r = 0; r < defs.rowCount() && ok; ++r) {
            const QVariant n = defs.columns[0][r];
            const db::Rows m =
                db_.fetchAll(QStringLiteral("SELECT min(recordcounter), max(recordcounter) FROM ") +
                                 d + QStringLiteral(" WHERE [Subset Number]=?"),
                             {n});
            if (m.rowCount() == 0 || m.columns[0][0].isNull())
                ok = db_.execute(QStringLiteral("DELETE FROM ") + jetIdent(def) +
                                     QStringLiteral(" WHERE [Subset Number]=?"),
                                 {n});
            else
                ok = db_.execute(
                    QStringLiteral("UPDATE ") + jetIdent(def) +
                        QStringLiteral(
                            " SET [Starting Record]=?, [N Records]=? WHERE [Subset Number]=?"),
                    {m.columns[0][0],
                     m.columns[1][0].toLongLong() - m.columns[0][0].toLongLong() + 1, n});
        }
    }
    // Any failed step rolls back the whole rebuild, so the data table keeps its old rows and
    // counters.
    if (!ok) {
        const QString why = db_.lastError().description;
        tx.rollback();
        db_.catalogue().refresh();
        prompter().message(why);
        return false;
    }
    const bool committed = tx.commit();
    db_.catalogue().refresh();
    return committed;
}

void WorkbookStore::ClosePlot(const std::function<bool()>& askSave) {
    const QString name = st_.WorkbookName;
    bool drop = false;
    switch (st_.origin) {
        case PlotOrigin::Temporary:
        case PlotOrigin::NoRecords:
            drop = true;
            break;
        case PlotOrigin::UnnamedWorkbook:
            // An unnamed workbook is dropped only when a save question is given and answered no;
            // without one it is kept.
            drop = askSave && !askSave();
            break;
        default:
            break;
    }
    if (drop && !name.isEmpty()) {
        dropIfPresent(db_, defTable(name));
        dropIfPresent(db_, dataTable(name));
        db_.catalogue().refresh();
    } else if (!name.isEmpty() && !keepTables(name)) {
        prompter().message(QStringLiteral("The workbook ") + name +
                           QStringLiteral(" could not be kept: ") + db_.lastError().description);
    }
    // The plot state is reset whether or not keeping succeeded.
    st_.reset();
}

bool WorkbookStore::keepTables(const QString& name) {
    auto& cat = db_.catalogue();
    // With no data table there is nothing to keep, which counts as success.
    if (!cat.tableExists(dataTable(name))) return true;
    if (cat.isScratch(dataTable(name)) || cat.isScratch(defTable(name))) {
        db::Transaction tx(db_);
        // Both tables move in one transaction, so a workbook is never left half in scratch.
        if (!tx.ok() || !cat.keepTable(defTable(name)) || !cat.keepTable(dataTable(name)))
            return false;
        if (!tx.commit()) return false;
    }
    // A new workbook's data table gets its standard indexes once it is kept: building
    // them while plotting would double the time of every plot, and temporary plots
    // never need them.
    if (!db::IndexExists(db_, dataTable(name), QStringLiteral("SqidSuffixIndex")))
        db::EnsureIndexes(db_, dataTable(name));
    cat.refresh();
    return true;
}

bool WorkbookStore::KeepWorkbook(const QString& newName) {
    const QString from = st_.WorkbookName;
    const QString to = newName.trimmed().toLower();
    if (from.isEmpty() || to.isEmpty()) return false;
    auto& cat = db_.catalogue();
    // The tables are renamed only for a name that differs in more than case.
    if (to.compare(from, Qt::CaseInsensitive) != 0) {
        // An existing table of either kind under the new name stops the rename.
        if (cat.tableExists(defTable(to)) || cat.tableExists(dataTable(to))) {
            prompter().message(QStringLiteral("Duplicate File Name"));
            return false;
        }
        db::Transaction tx(db_);
        if (!tx.ok() || !cat.renameTable(defTable(from), defTable(to)) ||
            !cat.renameTable(dataTable(from), dataTable(to)) || !tx.commit()) {
            prompter().message(db_.lastError().description);
            return false;
        }
        cat.refresh();
        st_.WorkbookName = to;
        // The plot table follows the rename only when it was this workbook's data table.
        if (st_.PlotTable.compare(st_.WorkbookDataTable, Qt::CaseInsensitive) == 0)
            st_.PlotTable = dataTable(to);
        st_.WorkbookDataTable = dataTable(to);
    }
    if (!keepTables(to)) {
        prompter().message(db_.lastError().description);
        return false;
    }
    st_.origin = PlotOrigin::Opened;
    return true;
}

bool WorkbookStore::removeArea(const QString& hName, const QString& vName, const Range& h,
                               const Range& v, const std::vector<std::int16_t>& subsets,
                               bool keepInside) {
    QStringList numbers;
    for (std::int16_t n : subsets) numbers << QString::number(n);
    const QString hf = db::jetIdent(hName), vf = db::jetIdent(vName);
    // keepInside deletes rows outside the rectangle; otherwise rows inside it, bounds included,
    // are deleted. Only rows of the listed subset numbers are touched.
    const QString where =
        keepInside ? QStringLiteral("(%1 < ? or %1 > ? or %2 < ? or %2 > ?)").arg(hf, vf)
                   : QStringLiteral("%1 between ? and ? and %2 between ? and ?").arg(hf, vf);
    db::Transaction tx(db_);
    const bool ok =
        tx.ok() &&
        db_.execute(QStringLiteral("delete * from ") + db::jetIdent(st_.WorkbookDataTable) +
                        QStringLiteral(" where ") + where +
                        QStringLiteral(" AND [SubSet Number] IN (") +
                        numbers.join(QStringLiteral(", ")) + QStringLiteral(")"),
                    {h.lo, h.hi, v.lo, v.hi}) &&
        db_.execute(QStringLiteral("UPDATE ") + db::jetIdent(defTable(st_.WorkbookName)) +
                    QStringLiteral(" SET Query = ' '"));
    if (!ok) {
        // The error is saved before the rollback and restored after it, so lastError describes the
        // failed statement.
        const db::Error why = db_.lastError();
        tx.rollback();
        db_.setError(why.number, why.description);
        return false;
    }
    return tx.commit();
}

}  // namespace qx::sel
