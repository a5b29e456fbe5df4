/*
 * Builds a scratch table of the current workbook plot's shots, joined with fields chosen per
 * table, and serves it to a view through a model that fetches rows a page at a time. DataGrid
 * reads the saved field choices on open and has the database build the scratch table.
 * LazyTableModel then reads the table's columns and ordered row keys, and fetches cells by key
 * into a most-recently-used page cache. Adding, removing and sorting go through the same rebuild
 * or reload path. close writes the choices back, clears selections and drops the table.
 */
#include "plot/datagrid.h"

#include "database/schema.h"
#include "shell/ini.h"
#include "shell/prompter.h"

namespace qx::plot {

namespace {

const QString kSection = QStringLiteral("[gridfields]");

// Compared without case. open skips all three when reading saved fields, while add refuses only
// unit and id.
bool isKeyField(const QString& f) {
    return f.compare(QLatin1String("unit"), Qt::CaseInsensitive) == 0 ||
           f.compare(QLatin1String("id"), Qt::CaseInsensitive) == 0 ||
           f.compare(QLatin1String("suffix"), Qt::CaseInsensitive) == 0;
}

// Names come in the catalogue's spelling, so callers can match without case and store the
// catalogue's form.
QStringList fieldNames(db::Catalogue& cat, const QString& table) {
    QStringList out;
    for (const db::FieldDef& f : cat.fields(table)) out << f.name;
    return out;
}

}  // namespace

// ---------------------------------------------------------------- lazy model

LazyTableModel::LazyTableModel(db::Database& db, QString table, QString rcColumn, QObject* parent)
    : QAbstractTableModel(parent),
      db_(db),
      table_(std::move(table)),
      rcColumn_(std::move(rcColumn)) {}

// Everything is read before the reset begins. An empty column list, or an order that cannot be
// read, returns false with the model untouched.
bool LazyTableModel::reload(const std::vector<std::pair<QString, bool>>& order) {
    db::GridQueries q(db_);
    const QStringList columns = q.columns(table_);
    auto keys = columns.isEmpty() ? std::nullopt : q.orderedRows(table_, order, rcColumn_);
    if (!keys) return false;
    beginResetModel();
    columns_ = columns;
    keys_ = std::move(*keys);
    rowOfRc_.clear();
    if (!rcColumn_.isEmpty()) {
        rowOfRc_.reserve(qsizetype(keys_.size()));
        // The first row of a record counter (a joined table may repeat it).
        for (int r = int(keys_.size()) - 1; r >= 0; --r)
            rowOfRc_.insert(keys_[std::size_t(r)].rc, r);
    }
    // Cached pages belong to the old order and are dropped. Clearing the error lets a new failure
    // signal again.
    pages_.clear();
    pageError_.clear();
    endResetModel();
    return true;
}

void LazyTableModel::clear() {
    beginResetModel();
    columns_.clear();
    keys_.clear();
    rowOfRc_.clear();
    pages_.clear();
    pageError_.clear();
    endResetModel();
}

// Matches without case and returns the first match, or -1.
int LazyTableModel::columnOf(const QString& name) const {
    for (int i = 0; i < columns_.size(); ++i)
        if (columns_[i].compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

// Gives 0 for a row outside the model.
std::int32_t LazyTableModel::recordAt(int row) const {
    return row >= 0 && row < int(keys_.size()) ? keys_[std::size_t(row)].rc : 0;
}

int LazyTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(keys_.size());
}

int LazyTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(columns_.size());
}

// Row 600 is on page 2 (600 / 256), which holds keys for rows 512..767, at index 88. The page list
// is searched linearly. A hit moves to the front, a new page goes in front, and the least recently
// used page is dropped once more than 64 are held.
const QVariantList& LazyTableModel::rowValues(int row) const {
    // A shared empty list, so every return is a reference that stays valid.
    static const QVariantList none;
    if (row < 0 || row >= int(keys_.size())) return none;
    const int page = row / kPageRows;
    auto it = pages_.begin();
    while (it != pages_.end() && it->first != page) ++it;
    if (it == pages_.end()) {
        std::vector<std::int64_t> keys;
        const int first = page * kPageRows;
        const int last = std::min(int(keys_.size()), first + kPageRows);
        for (int r = first; r < last; ++r) keys.push_back(keys_[std::size_t(r)].row);
        auto values = db::GridQueries(db_).rows(table_, keys);
        // A failed page is not cached, so it is asked for again next time. Only the first failure
        // since a reload is stored and signalled, so scrolling across failing pages signals once.
        if (!values) {
            if (pageError_.isEmpty()) {
                pageError_ = db_.lastError().description;
                Q_EMIT pageReadFailed(pageError_);
            }
            return none;
        }
        pages_.emplace_front(page, std::move(*values));
        ++pagesRead_;
        if (pages_.size() > kPagesKept) pages_.pop_back();
        it = pages_.begin();
    } else if (it != pages_.begin()) {
        pages_.splice(pages_.begin(), pages_, it);
        it = pages_.begin();
    }
    const std::size_t i = std::size_t(row - page * kPageRows);
    // A short reply leaves its missing rows empty instead of indexing past the page.
    return i < it->second.size() ? it->second[i] : none;
}

QVariant LazyTableModel::value(int row, int column) const {
    // An out-of-range column gives an invalid QVariant through QVariantList::value.
    return rowValues(row).value(column);
}

QVariant LazyTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole)) return {};
    const QVariant v = value(index.row(), index.column());
    // Database nulls are returned as a default QVariant, the same as a missing cell.
    return v.isNull() ? QVariant() : v;
}

QVariant LazyTableModel::headerData(int section, Qt::Orientation o, int role) const {
    if (role != Qt::DisplayRole) return {};
    if (o == Qt::Horizontal) return columns_.value(section);
    // Vertical headers number rows from 1.
    return section + 1;
}

// ---------------------------------------------------------------- the grid

DataGrid::DataGrid(db::Database& db, CurrentPlotState& st, QString iniFile, QStringList tables)
    : db_(db), st_(st), ini_(std::move(iniFile)), tables_(std::move(tables)) {}

// Closing here still writes the settings and drops the scratch table when no one called close.
DataGrid::~DataGrid() {
    if (open_) close();
}

QString DataGrid::tableName() {
    return QStringLiteral("$$DataGrid$$");
}

// Refuses, with grid state untouched, when no plot is loaded or the plot's table lacks the WBdata_
// prefix (any case). Saved fields are kept only if their table resolves in the catalogue and the
// field exists there. Unknown names are dropped silently and stored in the catalogue's spelling.
DataGrid::Opened DataGrid::open(std::optional<int> subset) {
    Prompter& pr = prompter();
    if (st_.points.maxRecordCounter() == 0 || st_.WorkbookDataTable.isEmpty()) {
        pr.message(QStringLiteral("Must load Plotfile first."));
        return Opened::NoPlot;
    }
    if (!st_.WorkbookDataTable.startsWith(QLatin1String("WBdata_"), Qt::CaseInsensitive)) {
        pr.message(QStringLiteral("Cannot produce grid on this kind of plot."));
        return Opened::NotWorkbook;
    }
    subset_ = subset;
    fields_.clear();
    hadEntry_.clear();
    db::Catalogue& cat = db_.catalogue();
    IniRequest r;
    r.prepare(ini_, kSection, tables_);
    r.read();
    for (const QString& t : tables_) {
        const QString value = r.value(t);
        const QString table = cat.tableName(t);
        if (value.trimmed().isEmpty() || table.isEmpty()) continue;
        // A table is remembered even if none of its fields survive, so close rewrites its entry.
        hadEntry_ << table;
        const QStringList known = fieldNames(cat, table);
        for (const QString& f : value.split(QLatin1Char(','))) {
            const QString name = f.trimmed();
            if (name.isEmpty() || isKeyField(name)) continue;
            for (const QString& k : known)
                if (k.compare(name, Qt::CaseInsensitive) == 0) {
                    fields_.push_back({table, k});
                    break;
                }
        }
    }
    // Each open starts in Unit, ID order.
    order_ = defaultOrder();
    if (!rebuild()) {
        pr.message(db_.lastError().description);
        return Opened::Failed;
    }
    open_ = true;
    return Opened::Ok;
}

// The model is created once and reads the scratch table by name. On any failure it is cleared,
// because its row keys would point into a table that was just rebuilt or lost.
bool DataGrid::rebuild() {
    if (!model_)
        model_ = std::make_unique<LazyTableModel>(db_, tableName(), db::schema::kRecordCounter);
    if (!db::GridQueries(db_).build(tableName(), st_.WorkbookDataTable, fields_, subset_)) {
        model_->clear();
        return false;
    }
    if (model_->reload(order_)) return true;
    model_->clear();  // its keys were the old table's
    return false;
}

// The swaps leave the old fields and order in the parameters. After a failure the error is shown,
// they are restored and rebuilt, and if that also fails rebuild leaves the model empty.
bool DataGrid::changeFields(std::vector<db::GridField> fields, std::vector<SortKey> order) {
    std::swap(fields_, fields);
    std::swap(order_, order);
    if (rebuild()) return true;
    prompter().message(db_.lastError().description);
    fields_ = std::move(fields);
    order_ = std::move(order);
    rebuild();
    return false;
}

QString DataGrid::caption() const {
    return QStringLiteral("Grid View (") + QString::number(model_ ? model_->rowCount() : 0) +
           QStringLiteral(" records)");
}

// Table and field resolve through the catalogue without case. Unit and ID count as already shown
// because they are always columns.
bool DataGrid::add(const QString& table, const QString& field) {
    const QString t = db_.catalogue().tableName(table);
    QString f;
    for (const QString& k : fieldNames(db_.catalogue(), t))
        if (k.compare(field, Qt::CaseInsensitive) == 0) f = k;
    if (t.isEmpty() || f.isEmpty()) return false;
    bool shown = isKeyField(f) && f.compare(QLatin1String("suffix"), Qt::CaseInsensitive) != 0;
    for (const db::GridField& g : fields_)
        shown = shown || (g.table.compare(t, Qt::CaseInsensitive) == 0 &&
                          g.field.compare(f, Qt::CaseInsensitive) == 0);
    if (shown) {
        prompter().message(field + QStringLiteral(" already displayed in Grid."));
        return false;
    }
    std::vector<db::GridField> next = fields_;
    next.push_back({t, f});
    return changeFields(std::move(next), order_);
}

bool DataGrid::remove(int column) {
    if (isKeyColumn(column)) {
        prompter().message(QStringLiteral("Unit and ID cannot be removed from GridView"));
        return false;
    }
    // Columns 0..2 are the keys, so column 3 is fields_[0].
    const std::size_t i = std::size_t(column - 3);
    if (column < 3 || i >= fields_.size()) return false;
    const QString name = fields_[i].column();
    std::vector<db::GridField> next = fields_;
    next.erase(next.begin() + std::ptrdiff_t(i));
    std::vector<SortKey> order = order_;
    // Sort keys on the removed column go. If none remain, the order falls back to Unit, ID.
    std::erase_if(order, [&](const SortKey& o) { return o.first == name; });
    if (order.empty()) order = defaultOrder();
    return changeFields(std::move(next), std::move(order));
}

// Unit and ID both sort by Unit then ID, reversing only Unit. order_ changes only after a
// successful reload.
bool DataGrid::sort(int column, bool descending) {
    if (!model_ || column < 0 || column >= model_->columnCount()) return false;
    std::vector<SortKey> order;
    if (column == 1 || column == 2)
        order = {{db::schema::kUnit, descending}, {db::schema::kID, false}};
    else
        order = {{model_->columnNames().value(column), descending}};
    if (model_->reload(order)) {
        order_ = std::move(order);
        return true;
    }
    prompter().message(db_.lastError().description);  // the rows stay in their order
    return false;
}

// finding_ is raised around the pick, so rowForPick answers -1 for the pick the grid itself
// causes.
int DataGrid::click(PlotController& c, int row, int column, Bgr highlight) {
    if (!model_ || row < 0 || row >= model_->rowCount()) return 0;
    PointSet& ps = st_.points;
    if (column == 1 || column == 2) {
        const QString unit = model_->value(row, 1).toString();
        const QString id = model_->value(row, 2).toString().trimmed();
        c.eraseMark();
        finding_ = true;
        c.getSquid(unit, id, 0);
        finding_ = false;
        return 0;
    }
    // Column 0, the record counter, does nothing.
    if (column < 3) return 0;
    c.eraseMark();
    if (c.onCaption) c.onCaption(QStringLiteral("Searching Database ...."));
    const QVariant v = model_->value(row, column);
    if (v.isNull()) {
        prompter().message(QStringLiteral("Can't search on NULL value"));
        return 0;
    }
    // Every record counter from 1 to the highest loses Selected, so only this search's hits stay
    // selected.
    ps.clearFlag(PointSet::Selected, 1, ps.maxRecordCounter());
    const QString name = model_->columnNames().value(column);
    const std::vector<std::int32_t> hits = db::GridQueries(db_).recordsWhere(tableName(), name, v);
    std::vector<std::pair<std::int32_t, Bgr>> kept;
    kept.reserve(hits.size());
    // Counters outside the point set are skipped. Each kept shot stores its colour before taking
    // the highlight.
    for (std::int32_t rc : hits) {
        if (!ps.valid(rc)) continue;
        kept.emplace_back(rc, ps.colour(rc));
        ps.setColour(rc, highlight);
        ps.set(rc, PointSet::Selected, true);
    }
    c.refresh();
    // The picture keeps the highlight; the colours in memory go back.
    for (const auto& [rc, colour] : kept) ps.setColour(rc, colour);
    if (c.onCaption)
        c.onCaption(QStringLiteral("Highlighting where ") + name + QLatin1Char('=') + v.toString());
    return int(kept.size());
}

int DataGrid::rowForPick(std::int32_t rc) const {
    if (finding_ || !model_) return -1;
    return model_->rowOf(rc);
}

std::vector<std::pair<QVariant, qint64>> DataGrid::counts(int column) {
    if (!model_ || column < 0 || column >= model_->columnCount()) return {};
    return db::GridQueries(db_).valueCounts(tableName(), model_->columnNames().value(column));
}

// The choices are written even when nothing changed. Selections from click are cleared, and the
// model is destroyed before its table is dropped.
void DataGrid::close() {
    if (!open_) return;
    open_ = false;
    // Every table that had an entry or shows a column is written; an empty value removes
    // the entry, so removed columns stay removed.
    QStringList written;
    IniVars vars;
    auto entry = [&](const QString& table) {
        // Each table is written once, compared without case. A table with no columns left gets an
        // empty value.
        if (written.contains(table, Qt::CaseInsensitive)) return;
        written << table;
        QStringList names;
        for (const db::GridField& g : fields_)
            if (g.table.compare(table, Qt::CaseInsensitive) == 0) names << g.field;
        vars.push_back({table, names.join(QLatin1Char(',')), {}});
    };
    for (const QString& t : hadEntry_) entry(t);
    for (const db::GridField& g : fields_) entry(g.table);
    if (!vars.isEmpty()) WriteINI(ini_, kSection, vars);
    st_.points.clearFlag(PointSet::Selected, 1, st_.points.maxRecordCounter());
    model_.reset();
    db::GridQueries(db_).drop(tableName());
}

}  // namespace qx::plot
