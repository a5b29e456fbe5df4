// The catalogue over SQLite's schema. Jet index names are per table while SQLite's share
// one namespace with tables: an index is stored under the physical name "<table>.<index>"
// (with "~n" appended when that is taken, e.g. by a renamed table's index) and its Jet name
// and primary/required flags live in MSysQxIndexes. Jet names cannot contain ".", so the
// physical names never collide with the program's tables.
//
// Tables live in the site file ("main") or in the connection's scratch database
// ("scratch"), each schema with its own metadata tables. A name is used by at most one
// table across both, so unqualified SQL finds either; the catalogue qualifies its own.

#include <sqlite3.h>

#include "database/engine_p.h"

namespace qx::db {

namespace {

// Records the error on the connection and returns false, so a caller can write return fail(...).
bool fail(Database& db, int number, const QString& text) {
    db.setError(number, text);
    return false;
}

// The message names the table as the caller gave it, not as stored.
bool noSuchTable(Database& db, const QString& name) {
    return fail(db, ErrNoSuchTable,
                QStringLiteral("The engine cannot find the input table or query '%1'.").arg(name));
}

// `name` in `schema`, quoted.
QString in(const QString& schema, const QString& name) {
    // Both parts are quoted, so names with spaces or dashes, such as tray-box contents, work.
    return quoteIdent(schema) + u'.' + quoteIdent(name);
}
QString in(const QString& schema, const char* name) {
    return in(schema, QString::fromLatin1(name));
}

// True only when the schema holds MSysQxIndexes, which serves as the sign that the metadata tables
// exist there; a failed prepare counts as absent.
bool metaExists(Database& db, const QString& schema) {
    Statement st = db.prepare(QStringLiteral("SELECT 1 FROM ") + in(schema, "sqlite_schema") +
                              QStringLiteral(" WHERE type='table' AND name='MSysQxIndexes'"));
    return st.isValid() && st.next();
}

// A metadata row wins and supplies the primary and required flags; otherwise the "<table>." prefix
// is stripped without regard to case and both flags stay false. Example: "Refits.Name" with no row
// gives "Name", while an index made by a constraint keeps SQLite's own name.
QString logicalIndexName(Database& db, const QString& schema, const QString& table,
                         const QString& phys, bool haveMeta, bool* primary, bool* required) {
    *primary = *required = false;
    if (haveMeta) {
        Statement st =
            db.prepare(QStringLiteral("SELECT \"Name\", \"IsPrimary\", \"IsRequired\" FROM ") +
                       in(schema, "MSysQxIndexes") + QStringLiteral(" WHERE \"PhysName\" = ?"));
        st.bindText(1, phys);
        if (st.next()) {
            *primary = st.intValue(1) != 0;
            *required = st.intValue(2) != 0;
            return st.textValue(0);
        }
    }
    const QString prefix = table + u'.';
    if (phys.startsWith(prefix, Qt::CaseInsensitive)) return phys.mid(prefix.size());
    return phys;
}

// Column text for CREATE TABLE or ADD COLUMN. A counter becomes the table's INTEGER PRIMARY KEY
// AUTOINCREMENT and ignores type, required and default.
QString fieldDdl(const FieldDef& f) {
    QString s = quoteIdent(f.name) + u' ';
    if (f.autoIncrement) return s + QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
    s += declaredType(f);
    // Text columns collate without case, so equality, ordering and unique indexes on them ignore
    // case.
    if (f.type == TypeText || f.type == TypeMemo || f.type == TypeChar)
        s += QStringLiteral(" COLLATE NOCASE");
    if (f.required) s += QStringLiteral(" NOT NULL");
    if (!f.defaultValue.isNull()) {
        const QVariant& v = f.defaultValue;
        // String defaults are quoted as literals, a boolean becomes -1 or 0, and any other value
        // is written in its text form.
        if (v.metaType().id() == QMetaType::QString)
            s += QStringLiteral(" DEFAULT ") + quoteLiteral(v.toString());
        else if (v.metaType().id() == QMetaType::Bool)
            s += v.toBool() ? QStringLiteral(" DEFAULT -1") : QStringLiteral(" DEFAULT 0");
        else
            s += QStringLiteral(" DEFAULT ") + v.toString();
    }
    return s;
}

// Only text, memo and char fields get an MSysQxFields row, holding whether an empty string is
// allowed; other types return true untouched. INSERT OR REPLACE lets a rebuilt table overwrite its
// old row.
bool writeFieldMeta(Database& db, const QString& schema, const QString& table, const FieldDef& f) {
    if (f.type != TypeText && f.type != TypeMemo && f.type != TypeChar) return true;
    if (!ensureMetaTables(db, schema)) return false;
    return execNative(db,
                      QStringLiteral("INSERT OR REPLACE INTO ") + in(schema, "MSysQxFields") +
                          QStringLiteral(" VALUES (?, ?, ?)"),
                      {table, f.name, f.allowZeroLength ? 1 : 0});
}

bool aliasTableExists(Database& db, const QString& schema) {
    Statement st = db.prepare(QStringLiteral("SELECT 1 FROM ") + in(schema, "sqlite_schema") +
                              QStringLiteral(" WHERE type='table' AND name='MSysQxIndexAliases'"));
    return st.isValid() && st.next();
}

// An index with no b-tree of its own: it uses the first `keys` key columns of b-tree `phys`, or
// the rowid when phys is empty.
struct Alias {
    QString name;
    QString phys;  // empty: the table's rowid
    int keys = 1;
    bool unique = false, primary = false, required = false;
};

// Alias rows of one table, in the order they were written; empty when the schema has no alias
// table. A NULL PhysName becomes an empty string, which stands for the rowid.
QVector<Alias> aliasesOf(Database& db, const QString& schema, const QString& table) {
    QVector<Alias> r;
    if (!aliasTableExists(db, schema)) return r;
    Statement st =
        db.prepare(QStringLiteral("SELECT \"Name\", \"PhysName\", \"KeyCount\", \"IsUnique\", "
                                  "\"IsPrimary\", \"IsRequired\" FROM ") +
                   in(schema, "MSysQxIndexAliases") +
                   QStringLiteral(" WHERE \"TableName\" = ? ORDER BY rowid"));
    st.bindText(1, table);
    while (st.next())
        r << Alias{st.textValue(0),     st.isNull(1) ? QString() : st.textValue(1),
                   int(st.intValue(2)), st.intValue(3) != 0,
                   st.intValue(4) != 0, st.intValue(5) != 0};
    return r;
}

// With no alias table there is nothing to delete, which counts as success.
bool deleteAliasRow(Database& db, const QString& schema, const QString& table,
                    const QString& name) {
    if (!aliasTableExists(db, schema)) return true;
    return execNative(db,
                      QStringLiteral("DELETE FROM ") + in(schema, "MSysQxIndexAliases") +
                          QStringLiteral(" WHERE \"TableName\" = ? AND \"Name\" = ?"),
                      {table, name});
}

// The seven values follow the alias table's column order: table, name, physical name (NULL for the
// rowid), key count, then the unique, primary and required flags as 1 or 0.
bool writeAlias(Database& db, const QString& schema, const QString& table, const IndexDef& ix,
                const QString& phys, int keys) {
    return execNative(db,
                      QStringLiteral("INSERT OR REPLACE INTO ") + in(schema, "MSysQxIndexAliases") +
                          QStringLiteral(" VALUES (?, ?, ?, ?, ?, ?, ?)"),
                      {table, ix.name, phys.isEmpty() ? QVariant() : QVariant(phys), keys,
                       ix.unique ? 1 : 0, ix.primary ? 1 : 0, ix.required ? 1 : 0});
}

// The column that is the table's rowid (an INTEGER PRIMARY KEY), empty when none.
QString rowidColumn(Database& db, const QString& table) {
    // Only a single-column primary key declared INTEGER (any case) makes SQLite use that column as
    // the rowid. A composite key counts two columns and gives empty; a key declared INT also gives
    // empty.
    Statement st = db.prepare(
        QStringLiteral("SELECT name, type FROM pragma_table_xinfo(?) WHERE hidden = 0 AND pk > 0"));
    st.bindText(1, table);
    QString col;
    int n = 0;
    while (st.next()) {
        if (st.textValue(1).compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0)
            col = st.textValue(0);
        ++n;
    }
    if (n != 1 || col.isEmpty()) return {};
    // A WITHOUT ROWID table has no rowid to alias.
    if (!db.prepare(QStringLiteral("SELECT rowid FROM %1 LIMIT 0").arg(quoteIdent(table)))
             .isValid()) {
        // The failed prepare left an error on the connection; it is cleared so the caller does not
        // report it.
        db.clearError();
        return {};
    }
    return col;
}

// Key columns of a physical index, a leading "-" marking descending ones.
QStringList physicalKeys(Database& db, const QString& phys) {
    // key = 1 leaves out the rowid column SQLite adds to every index, and seqno keeps the declared
    // key order.
    Statement cols = db.prepare(QStringLiteral(
        "SELECT name, \"desc\" FROM pragma_index_xinfo(?) WHERE key = 1 ORDER BY seqno"));
    cols.bindText(1, phys);
    QStringList f;
    while (cols.next()) f << (cols.intValue(1) ? u'-' + cols.textValue(0) : cols.textValue(0));
    return f;
}

// Same count and order; names compare without case, but a "-" prefix must match, so "-ID" and "ID"
// differ.
bool sameKeys(const QStringList& a, const QStringList& b) {
    if (a.size() != b.size()) return false;
    for (int i = 0; i < a.size(); ++i)
        if (a[i].compare(b[i], Qt::CaseInsensitive) != 0) return false;
    return true;
}

// A non-unique index on `want` is served by a b-tree on `have` when `want` is `have` or
// `have` less its last key (of two or more: a one-field index stays compact on its own).
bool servesAsPrefix(const QStringList& have, const QStringList& want) {
    // Examples: have Unit;ID;suffix serves want Unit;ID;suffix and Unit;ID, but not Unit, which is
    // two keys short. have Unit;ID does not serve Unit.
    if (want.isEmpty() || want.size() > have.size()) return false;
    if (want.size() < have.size() && (want.size() + 1 != have.size() || want.size() < 2))
        return false;
    for (int i = 0; i < want.size(); ++i)
        if (have[i].compare(want[i], Qt::CaseInsensitive) != 0) return false;
    return true;
}

// A b-tree made by CREATE INDEX, its keys in physicalKeys form.
struct PhysIndex {
    QString name;
    QStringList keys;
    bool unique = false;
};

// The table's b-trees made by CREATE INDEX (not those of constraints).
QVector<PhysIndex> physicalIndexes(Database& db, const QString& table) {
    // origin 'c' leaves out the b-trees SQLite builds for PRIMARY KEY and UNIQUE constraints, so
    // only the catalogue's own b-trees are offered for sharing. Keys are read once the list is
    // complete.
    QVector<PhysIndex> r;
    Statement st = db.prepare(QStringLiteral(
        "SELECT name, \"unique\" FROM pragma_index_list(?) WHERE origin = 'c' ORDER BY seq DESC"));
    st.bindText(1, table);
    while (st.next()) r << PhysIndex{st.textValue(0), {}, st.intValue(1) != 0};
    for (PhysIndex& p : r) p.keys = physicalKeys(db, p.name);
    return r;
}

// Matches the Jet name without regard to case.
std::optional<Alias> aliasNamed(Database& db, const QString& schema, const QString& table,
                                const QString& name) {
    for (const Alias& a : aliasesOf(db, schema, table))
        if (a.name.compare(name, Qt::CaseInsensitive) == 0) return a;
    return std::nullopt;
}

}  // namespace

// Tables of both schemas, as (name, schema) rows, for the lookups below.
static QString allTablesSql(Database& db, const QString& columns, const QString& where) {
    // With a scratch database attached, the same selection from its schema is appended by UNION
    // ALL and tagged 'scratch'. Where callers use ?1, one binding feeds both halves.
    QString sql = QStringLiteral("SELECT %1, 'main' AS sch FROM main.sqlite_schema AS m WHERE %2")
                      .arg(columns, where);
    if (db.impl()->scratchAttached)
        sql += QStringLiteral(
                   " UNION ALL SELECT %1, 'scratch' FROM scratch.sqlite_schema AS m WHERE %2")
                   .arg(columns, where);
    return sql;
}

// Tries "<table>.<index>", then "~2", "~3" and so on until no object in either schema has the
// name, compared without case. Example: after Refits is renamed to OldRefits its b-tree is still
// "Refits.Name", so a new Refits table's index Name is stored as "Refits.Name~2".
QString physicalIndexName(Database& db, const QString& table, const QString& index) {
    const QString base = table + u'.' + index;
    QString name = base;
    for (int n = 2;; ++n) {
        Statement st = db.prepare(
            allTablesSql(db, QStringLiteral("1"), QStringLiteral("m.name = ?1 COLLATE NOCASE")));
        st.bindText(1, name);
        if (!st.next()) return name;
        name = base + QStringLiteral("~%1").arg(n);
    }
}

// main when no scratch database is attached, or when the table is in neither schema.
QString schemaOf(Database& db, const QString& table) {
    if (!db.impl()->scratchAttached) return QStringLiteral("main");
    Statement st =
        db.prepare(allTablesSql(db, QStringLiteral("m.name"),
                                QStringLiteral("m.type='table' AND m.name = ?1 COLLATE NOCASE")));
    st.bindText(1, table);
    return st.next() ? st.textValue(1) : QStringLiteral("main");
}

const Error& Catalogue::lastError() const {
    return db_.lastError();
}
// Every lookup reads the schema tables afresh, so there is no cached state to reload.
void Catalogue::refresh() {}

// Hides the metadata tables (MSys...) and SQLite's own sqlite_ tables; the backslash escapes _,
// which LIKE would otherwise take as any one character.
static const QString kListed = QStringLiteral(
    "m.type='table' AND m.name NOT LIKE 'MSys%' AND m.name NOT LIKE 'sqlite\\_%' ESCAPE '\\'");

// Tables of both schemas, sorted without regard to case.
QStringList Catalogue::tables() {
    QStringList r;
    Statement st = db_.prepare(allTablesSql(db_, QStringLiteral("m.name AS name"), kListed) +
                               QStringLiteral(" ORDER BY 1 COLLATE NOCASE"));
    while (st.next()) r << st.textValue(0);
    return r;
}

// Each listed table with its column names in column order. Rows arrive sorted by table, so a new
// pair starts whenever the name changes.
QVector<QPair<QString, QStringList>> Catalogue::tableFieldNames() {
    QVector<QPair<QString, QStringList>> r;
    Statement st = db_.prepare(QStringLiteral("SELECT t.name, p.name FROM (") +
                               allTablesSql(db_, QStringLiteral("m.name AS name"), kListed) +
                               QStringLiteral(") AS t, pragma_table_xinfo(t.name, t.sch) AS p "
                                              "ORDER BY t.name COLLATE NOCASE, p.cid"));
    while (st.next()) {
        const QString table = st.textValue(0);
        if (r.isEmpty() || r.last().first != table) r.push_back({table, {}});
        r.last().second << st.textValue(1);
    }
    return r;
}

// The name as stored, found without regard to case in either schema; empty when absent or when the
// lookup cannot be prepared. Callers use its result so later SQL carries the exact spelling.
QString Catalogue::tableName(const QString& table) {
    Statement st =
        db_.prepare(allTablesSql(db_, QStringLiteral("m.name"),
                                 QStringLiteral("m.type='table' AND m.name = ?1 COLLATE NOCASE")));
    if (!st.isValid()) return {};
    st.bindText(1, table);
    return st.next() ? st.textValue(0) : QString();
}

// True only for a table that exists and lives in the attached scratch database.
bool Catalogue::isScratch(const QString& table) {
    return db_.impl()->scratchAttached && !tableName(table).isEmpty() &&
           schemaOf(db_, table) == QLatin1String(kScratchSchema);
}

bool Catalogue::tableExists(const QString& table) {
    return !tableName(table).isEmpty();
}

// Types and sizes are mapped back by jetTypeOf, and a default comes back as its SQL text, so a
// boolean true reads "-1". allowZeroLength starts true and an MSysQxFields row overrides it for
// text, memo and char fields. A missing table records a no-such-table error and yields an empty
// list.
QVector<FieldDef> Catalogue::fields(const QString& tableIn) {
    QVector<FieldDef> r;
    const QString table = tableName(tableIn);
    if (table.isEmpty()) {
        noSuchTable(db_, tableIn);
        return r;
    }
    const QString schema = schemaOf(db_, table);
    const bool haveMeta = metaExists(db_, schema);
    Statement st =
        db_.prepare(QStringLiteral("SELECT name, type, \"notnull\", dflt_value, pk FROM "
                                   "pragma_table_xinfo(?, ?) WHERE hidden = 0"));
    st.bindText(1, table);
    st.bindText(2, schema);
    Statement zl;
    if (haveMeta)
        zl = db_.prepare(QStringLiteral("SELECT \"AllowZeroLength\" FROM ") +
                         in(schema, "MSysQxFields") +
                         QStringLiteral(" WHERE \"TableName\" = ? AND \"FieldName\" = ?"));
    // Kept outside the loop so its bytes stay valid for each metadata call.
    const QByteArray tb = table.toUtf8();
    while (st.next()) {
        FieldDef f;
        f.name = st.textValue(0);
        jetTypeOf(st.textValue(1), &f.type, &f.size);
        f.required = st.intValue(2) != 0;
        if (!st.isNull(3)) f.defaultValue = st.textValue(3);
        // Only primary key columns are asked whether they carry AUTOINCREMENT, which marks a
        // counter field.
        if (st.intValue(4) > 0) {
            int autoinc = 0;
            const QByteArray fb = f.name.toUtf8();
            const QByteArray sb = schema.toUtf8();
            sqlite3_table_column_metadata(db_.handle(), sb.constData(), tb.constData(),
                                          fb.constData(), nullptr, nullptr, nullptr, nullptr,
                                          &autoinc);
            f.autoIncrement = autoinc != 0;
        }
        f.allowZeroLength = true;
        if (zl.isValid() && (f.type == TypeText || f.type == TypeMemo || f.type == TypeChar)) {
            // One prepared metadata query is reset and rebound for each field.
            zl.reset();
            zl.bindText(1, table);
            zl.bindText(2, f.name);
            if (zl.next()) f.allowZeroLength = zl.intValue(0) != 0;
        }
        r << f;
    }
    return r;
}

std::optional<FieldDef> Catalogue::field(const QString& table, const QString& name) {
    for (const FieldDef& f : fields(table))
        if (f.name.compare(name, Qt::CaseInsensitive) == 0) return f;
    return std::nullopt;
}

QVector<IndexDef> Catalogue::indexes(const QString& tableIn) {
    QVector<IndexDef> r;
    const QString table = tableName(tableIn);
    if (table.isEmpty()) return r;
    const QString schema = schemaOf(db_, table);
    const bool haveMeta = metaExists(db_, schema);
    Statement st = db_.prepare(QStringLiteral(
        "SELECT name, \"unique\", origin FROM pragma_index_list(?, ?) ORDER BY seq DESC"));
    st.bindText(1, table);
    st.bindText(2, schema);
    QVector<QPair<QString, QPair<bool, QString>>> list;
    while (st.next()) list.append({st.textValue(0), {st.intValue(1) != 0, st.textValue(2)}});
    for (const auto& [phys, info] : list) {
        IndexDef ix;
        ix.unique = info.first;
        ix.name = logicalIndexName(db_, schema, table, phys, haveMeta, &ix.primary, &ix.required);
        if (info.second == u"pk") {
            ix.name = QStringLiteral("PrimaryKey");
            ix.primary = ix.required = true;
        }
        ix.fields = physicalKeys(db_, phys).join(u';');
        r << ix;
    }
    QString rowid;
    bool rowidKnown = false;
    // The rowid column is looked up once, on the first rowid alias.
    for (const Alias& a : aliasesOf(db_, schema, table)) {
        QStringList keys;
        if (a.phys.isEmpty()) {
            if (!rowidKnown) rowid = rowidColumn(db_, table);
            rowidKnown = true;
            if (!rowid.isEmpty()) keys << rowid;
        } else {
            // An alias takes the first a.keys keys of its b-tree; when the b-tree now has fewer,
            // the alias is left out of the result.
            keys = physicalKeys(db_, a.phys).mid(0, a.keys);
            if (keys.size() < a.keys) keys.clear();
        }
        if (keys.isEmpty()) continue;  // stale: its b-tree or rowid column is gone
        IndexDef ix;
        ix.name = a.name;
        ix.fields = keys.join(u';');
        ix.unique = a.unique;
        ix.primary = a.primary;
        ix.required = a.required;
        r << ix;
    }
    return r;
}

std::optional<IndexDef> Catalogue::index(const QString& table, const QString& name) {
    for (const IndexDef& i : indexes(table))
        if (i.name.compare(name, Qt::CaseInsensitive) == 0) return i;
    return std::nullopt;
}

// Physical name of a per-table index name; empty when absent.
static QString physicalOf(Database& db, const QString& schema, const QString& table,
                          const QString& name) {
    const bool haveMeta = metaExists(db, schema);
    Statement st = db.prepare(QStringLiteral("SELECT name FROM pragma_index_list(?, ?)"));
    st.bindText(1, table);
    st.bindText(2, schema);
    while (st.next()) {
        bool p, r;
        const QString phys = st.textValue(0);
        if (logicalIndexName(db, schema, table, phys, haveMeta, &p, &r)
                .compare(name, Qt::CaseInsensitive) == 0)
            return phys;
    }
    return {};
}

// Saved queries live only in main; none when main has no metadata.
QVector<QueryDef> Catalogue::queries() {
    QVector<QueryDef> r;
    if (!metaExists(db_, QStringLiteral("main"))) return r;
    Statement st = db_.prepare(QStringLiteral(
        "SELECT \"Name\", \"SQL\" FROM main.\"MSysQxQueries\" ORDER BY \"Name\" COLLATE NOCASE"));
    while (st.next()) r << QueryDef{st.textValue(0), st.textValue(1)};
    return r;
}

std::optional<QueryDef> Catalogue::query(const QString& name) {
    for (const QueryDef& q : queries())
        if (q.name.compare(name, Qt::CaseInsensitive) == 0) return q;
    return std::nullopt;
}

// Tables and saved queries share one name space, and a clash sets ErrTableExists or
// ErrObjectExists. `except` lets a rename keep a name that differs only in case, e.g. Refits to
// REFITS.
static bool nameTaken(Database& db, const QString& name, const QString& except = {}) {
    if (!except.isEmpty() && name.compare(except, Qt::CaseInsensitive) == 0) return false;
    if (db.catalogue().tableExists(name)) {
        db.setError(ErrTableExists, QStringLiteral("Table '%1' already exists.").arg(name));
        return true;
    }
    if (db.catalogue().query(name)) {
        db.setError(ErrObjectExists, QStringLiteral("Object '%1' already exists.").arg(name));
        return true;
    }
    return false;
}

// Field metadata and each index (through createIndex) are written in the same transaction as the
// table. An empty name or field list fails with ErrSyntax before anything is written; a later
// failure returns false before the commit.
bool Catalogue::createTable(const QString& table, const QVector<FieldDef>& fields,
                            const QVector<IndexDef>& indexes, Storage storage) {
    db_.clearError();
    if (table.trimmed().isEmpty() || fields.isEmpty())
        return fail(db_, ErrSyntax, QStringLiteral("A table needs a name and at least one field."));
    // Scratch is attached before the name check, so the check also sees the scratch tables.
    if (storage == Storage::Scratch && !attachScratch(db_)) return false;
    if (nameTaken(db_, table)) return false;
    const QString schema = QLatin1String(storage == Storage::Scratch ? kScratchSchema : "main");
    QStringList cols;
    for (const FieldDef& f : fields) cols << fieldDdl(f);
    Transaction tx(db_);
    if (!tx.ok() || !ensureMetaTables(db_, schema)) return false;
    // Alias rows already filed under this table name are removed so they cannot attach to the new
    // table.
    if (!execNative(db_, QStringLiteral("CREATE TABLE %1(%2)")
                             .arg(in(schema, table), cols.join(QStringLiteral(", ")))) ||
        !execNative(db_,
                    QStringLiteral("DELETE FROM ") + in(schema, "MSysQxIndexAliases") +
                        QStringLiteral(" WHERE \"TableName\" = ?"),
                    {table}))
        return false;
    for (const FieldDef& f : fields)
        if (!writeFieldMeta(db_, schema, table, f)) return false;
    for (const IndexDef& ix : indexes)
        if (!createIndex(table, ix)) return false;
    return tx.commit();
}

bool Catalogue::createIndex(const QString& tableIn, const IndexDef& ix) {
    db_.clearError();
    const QString table = tableName(tableIn);
    if (table.isEmpty()) return noSuchTable(db_, tableIn);
    if (ix.name.isEmpty() || ix.name.contains(u'.'))
        return fail(db_, ErrSyntax, QStringLiteral("Invalid index name '%1'.").arg(ix.name));
    const QString schema = schemaOf(db_, table);
    // A name is taken when a b-tree or an alias of this table already carries it; either case
    // fails with error 3375.
    if (!physicalOf(db_, schema, table, ix.name).isEmpty())
        return fail(
            db_, 3375,
            QStringLiteral("Table '%1' already has an index named '%2'.").arg(table, ix.name));
    if (aliasNamed(db_, schema, table, ix.name))
        return fail(
            db_, 3375,
            QStringLiteral("Table '%1' already has an index named '%2'.").arg(table, ix.name));
    const QVector<FieldDef> fs = fields(table);
    QStringList cols, keys;
    // Each ';'-separated entry is a field name with an optional leading '-' (descending) or '+'
    // (ascending, the default); empty entries are skipped. Example: " Unit ; -ID" gives Unit
    // ascending and ID descending.
    for (QString f : ix.fields.split(u';', Qt::SkipEmptyParts)) {
        f = f.trimmed();
        bool desc = false;
        if (f.startsWith(u'-')) {
            desc = true;
            f.remove(0, 1);
        } else if (f.startsWith(u'+')) {
            f.remove(0, 1);
        }
        const auto known = std::find_if(fs.begin(), fs.end(), [&](const FieldDef& d) {
            return d.name.compare(f, Qt::CaseInsensitive) == 0;
        });
        // Every field must exist; keys take the stored spelling so later comparisons and the
        // metadata match the table.
        if (known == fs.end())
            return fail(db_, ErrItemNotFound,
                        QStringLiteral("Item not found in this collection: field '%1'.").arg(f));
        cols << quoteIdent(f) + (desc ? QStringLiteral(" DESC") : QString());
        keys << (desc ? u'-' + known->name : known->name);
    }
    if (cols.isEmpty()) return fail(db_, ErrSyntax, QStringLiteral("An index needs fields."));
    Transaction tx(db_);
    if (!tx.ok() || !ensureMetaTables(db_, schema)) return false;
    // No second b-tree when one already orders the rows this way: every row insert pays
    // for each b-tree. Record sets order by the index's fields, never by a b-tree's name.
    const bool unique = ix.unique || ix.primary;
    // An ascending index on the rowid column alone needs no b-tree: it becomes an alias with no
    // physical name.
    if (keys.size() == 1 && !keys[0].startsWith(u'-') &&
        keys[0].compare(rowidColumn(db_, table), Qt::CaseInsensitive) == 0)
        return writeAlias(db_, schema, table, ix, QString(), 1) && tx.commit();
    const QVector<PhysIndex> existing = physicalIndexes(db_, table);
    for (const PhysIndex& p : existing) {
        // A unique index reuses only a unique b-tree with exactly its keys; a plain one may reuse
        // any b-tree whose keys are its own or those plus one more. Example: a plain Unit;ID index
        // on a table with a b-tree on Unit;ID;suffix becomes a two-key alias of that b-tree.
        const bool serves =
            unique ? p.unique && sameKeys(p.keys, keys) : servesAsPrefix(p.keys, keys);
        if (serves)
            return writeAlias(db_, schema, table, ix, p.name, int(keys.size())) && tx.commit();
    }
    // UNIQUE is added for primary indexes as well.
    const QString phys = physicalIndexName(db_, table, ix.name);
    if (!execNative(db_,
                    QStringLiteral("CREATE %1INDEX %2 ON %3(%4)")
                        .arg(ix.unique || ix.primary ? QStringLiteral("UNIQUE ") : QString(),
                             in(schema, phys), quoteIdent(table), cols.join(QStringLiteral(", ")))))
        return false;
    if (!execNative(db_,
                    QStringLiteral("INSERT OR REPLACE INTO ") + in(schema, "MSysQxIndexes") +
                        QStringLiteral(" VALUES (?, ?, ?, ?)"),
                    {phys, ix.name, ix.primary ? 1 : 0, ix.required ? 1 : 0}))
        return false;
    // A plain index that the new one extends by one key is folded into it.
    const QVector<Alias> aliases = aliasesOf(db_, schema, table);
    // Folding example: a plain b-tree on Unit;ID exists and the new one is on Unit;ID;suffix. The
    // old b-tree is dropped, its Jet name becomes an alias of the new b-tree's first two keys, and
    // aliases that used it move across. Unique b-trees and one-key b-trees are never folded.
    for (const PhysIndex& p : existing) {
        if (p.unique || p.keys.size() + 1 != keys.size() || !servesAsPrefix(keys, p.keys)) continue;
        // Folding is skipped when an alias uses fewer keys of the old b-tree than it has, since
        // the new b-tree would then have to serve that alias two keys short.
        const bool onlyExact = std::all_of(aliases.begin(), aliases.end(), [&](const Alias& a) {
            return a.phys.compare(p.name, Qt::CaseInsensitive) != 0 || a.keys == p.keys.size();
        });
        if (!onlyExact) continue;
        IndexDef old;
        bool primary = false, required = false;
        // The old b-tree's Jet name and flags are read before its metadata row is deleted.
        old.name = logicalIndexName(db_, schema, table, p.name, true, &primary, &required);
        old.primary = primary;
        old.required = required;
        if (!execNative(db_, QStringLiteral("DROP INDEX ") + in(schema, p.name)) ||
            !execNative(db_,
                        QStringLiteral("DELETE FROM ") + in(schema, "MSysQxIndexes") +
                            QStringLiteral(" WHERE \"PhysName\" = ?"),
                        {p.name}) ||
            !writeAlias(db_, schema, table, old, phys, int(p.keys.size())) ||
            !execNative(db_,
                        QStringLiteral("UPDATE ") + in(schema, "MSysQxIndexAliases") +
                            QStringLiteral(" SET \"PhysName\" = ? WHERE \"TableName\" = ? AND "
                                           "\"PhysName\" = ?"),
                        {phys, table, p.name}))
            return false;
    }
    return tx.commit();
}

// Deleting an alias removes only its row, leaving every b-tree. Deleting a b-tree drops it and its
// metadata, then makes each alias it served again through createIndex, which shares another b-tree
// or builds one.
bool Catalogue::deleteIndex(const QString& tableIn, const QString& index) {
    db_.clearError();
    const QString table = tableName(tableIn);
    const QString schema = schemaOf(db_, table);
    if (!table.isEmpty()) {
        if (const auto a = aliasNamed(db_, schema, table, index)) {
            Transaction tx(db_);
            return deleteAliasRow(db_, schema, table, a->name) && tx.commit();
        }
    }
    const QString phys = table.isEmpty() ? QString() : physicalOf(db_, schema, table, index);
    if (phys.isEmpty())
        return fail(db_, ErrItemNotFound, QStringLiteral("Item not found in this collection."));
    // Indexes served by this b-tree are made again on their own.
    QVector<IndexDef> served;
    // Aliases of the b-tree are gathered through indexes() so their full field lists are known
    // before the drop.
    for (const IndexDef& d : indexes(table))
        for (const Alias& a : aliasesOf(db_, schema, table))
            if (a.name.compare(d.name, Qt::CaseInsensitive) == 0 &&
                a.phys.compare(phys, Qt::CaseInsensitive) == 0)
                served << d;
    Transaction tx(db_);
    if (!execNative(db_, QStringLiteral("DROP INDEX ") + in(schema, phys))) return false;
    if (metaExists(db_, schema))
        execNative(db_,
                   QStringLiteral("DELETE FROM ") + in(schema, "MSysQxIndexes") +
                       QStringLiteral(" WHERE \"PhysName\" = ?"),
                   {phys});
    for (const IndexDef& d : served)
        if (!deleteAliasRow(db_, schema, table, d.name) || !createIndex(table, d)) return false;
    return tx.commit();
}

// Drops the table and clears its rows from all three metadata tables.
bool Catalogue::deleteTable(const QString& tableIn) {
    db_.clearError();
    const QString table = tableName(tableIn);
    if (table.isEmpty()) return noSuchTable(db_, tableIn);
    const QString schema = schemaOf(db_, table);
    QStringList phys;
    {
        Statement st = db_.prepare(QStringLiteral("SELECT name FROM pragma_index_list(?, ?)"));
        st.bindText(1, table);
        st.bindText(2, schema);
        while (st.next()) phys << st.textValue(0);
    }
    Transaction tx(db_);
    if (!execNative(db_, QStringLiteral("DROP TABLE ") + in(schema, table))) return false;
    if (metaExists(db_, schema)) {
        for (const QString& p : phys)
            execNative(db_,
                       QStringLiteral("DELETE FROM ") + in(schema, "MSysQxIndexes") +
                           QStringLiteral(" WHERE \"PhysName\" = ?"),
                       {p});
        execNative(db_,
                   QStringLiteral("DELETE FROM ") + in(schema, "MSysQxFields") +
                       QStringLiteral(" WHERE \"TableName\" = ?"),
                   {table});
    }
    if (aliasTableExists(db_, schema) &&
        !execNative(db_,
                    QStringLiteral("DELETE FROM ") + in(schema, "MSysQxIndexAliases") +
                        QStringLiteral(" WHERE \"TableName\" = ?"),
                    {table}))
        return false;
    return tx.commit();
}

// Moves the table's field and alias metadata to the new name as well. A missing source gives
// no-such-table; an empty or taken target sets ErrSyntax unless nameTaken already recorded an
// error.
bool Catalogue::renameTable(const QString& fromIn, const QString& to) {
    db_.clearError();
    const QString from = tableName(fromIn);
    if (from.isEmpty()) return noSuchTable(db_, fromIn);
    if (to.trimmed().isEmpty() || nameTaken(db_, to, from)) {
        if (!lastError()) fail(db_, ErrSyntax, QStringLiteral("Invalid table name."));
        return false;
    }
    const QVector<IndexDef> ixs = indexes(from);
    const QString schema = schemaOf(db_, from);
    Transaction tx(db_);
    if (!tx.ok() || !ensureMetaTables(db_, schema)) return false;
    // Physical index names stay; their Jet names are pinned in the metadata first.
    for (const IndexDef& ix : ixs) {
        // After the rename the physical names still begin with the old table name, so the prefix
        // rule in logicalIndexName would no longer strip them; each Jet name is written to
        // MSysQxIndexes first. Example: "Refits.Name" still reads as Name once Refits becomes
        // Refits2. PrimaryKey is skipped, since its name comes from the constraint.
        const QString phys = physicalOf(db_, schema, from, ix.name);
        if (phys.isEmpty() || ix.name == u"PrimaryKey") continue;
        if (!execNative(db_,
                        QStringLiteral("INSERT OR REPLACE INTO ") + in(schema, "MSysQxIndexes") +
                            QStringLiteral(" VALUES (?, ?, ?, ?)"),
                        {phys, ix.name, ix.primary ? 1 : 0, ix.required ? 1 : 0}))
            return false;
    }
    // SQLite's rename updates the index definitions, and MSysQxIndexes is keyed by physical name,
    // so it needs no change.
    if (!execNative(
            db_,
            QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(in(schema, from), quoteIdent(to))))
        return false;
    if (!execNative(db_,
                    QStringLiteral("UPDATE ") + in(schema, "MSysQxFields") +
                        QStringLiteral(" SET \"TableName\" = ? WHERE \"TableName\" = ?"),
                    {to, from}) ||
        !execNative(db_,
                    QStringLiteral("UPDATE ") + in(schema, "MSysQxIndexAliases") +
                        QStringLiteral(" SET \"TableName\" = ? WHERE \"TableName\" = ?"),
                    {to, from}))
        return false;
    return tx.commit();
}

// Rebuilds a table with new field definitions. `exprs` gives, per new field, the SQL that
// computes it from the old row (empty: NULL). Rows keep their order and rowids when the
// new table keeps an auto-increment field; indexes and the counter are carried over.
static bool rebuildTable(Database& db, const QString& table, const QVector<FieldDef>& newFields,
                         const QStringList& exprs, const QStringList& dropIndexesOn) {
    // Indexes and the counter's last value are read before the rebuild, since deleteTable removes
    // them; a schema without sqlite_sequence leaves seq at -1.
    Catalogue& cat = db.catalogue();
    const QVector<IndexDef> ixs = cat.indexes(table);
    const QString schema = schemaOf(db, table);
    qint64 seq = -1;
    {
        Statement st =
            db.prepare(QStringLiteral("SELECT seq FROM ") + in(schema, "sqlite_sequence") +
                       QStringLiteral(" WHERE name = ?"));
        if (st.isValid()) {
            st.bindText(1, table);
            if (st.next()) seq = st.intValue(0);
        }
    }
    Transaction tx(db);
    if (!tx.ok()) return false;
    // The new table is built as "qx_rebuild_<table>" in the same schema and takes the old name
    // once the old table is gone.
    const QString tmp = QStringLiteral("qx_rebuild_") + table;
    QStringList cols, names, sel;
    for (int i = 0; i < newFields.size(); ++i) {
        cols << fieldDdl(newFields[i]);
        names << quoteIdent(newFields[i].name);
        // exprs.value(i) is empty past the list's end, so a short exprs list fills the remaining
        // fields with NULL.
        sel << (exprs.value(i).isEmpty() ? QStringLiteral("NULL") : exprs[i]);
    }
    if (!execNative(db,
                    QStringLiteral("CREATE TABLE %1(%2)").arg(in(schema, tmp), cols.join(", "))) ||
        !execNative(db,
                    QStringLiteral("INSERT INTO %1(%2) SELECT %3 FROM %4 ORDER BY rowid")
                        .arg(quoteIdent(tmp), names.join(", "), sel.join(", "), quoteIdent(table))))
        return false;
    if (!cat.deleteTable(table)) return false;
    if (!execNative(
            db,
            QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(in(schema, tmp), quoteIdent(table))))
        return false;
    // max keeps the counter from going back, so numbers already handed out are not reused even
    // when the highest rows were deleted.
    if (seq >= 0)
        execNative(db,
                   QStringLiteral("UPDATE ") + in(schema, "sqlite_sequence") +
                       QStringLiteral(" SET seq = max(seq, ?) WHERE name = ?"),
                   {seq, table});
    for (const FieldDef& f : newFields)
        if (!writeFieldMeta(db, schema, table, f)) return false;
    // Indexes are made again from their saved definitions; PrimaryKey comes from the column
    // definitions, and any index touching a field in dropIndexesOn is left out.
    for (const IndexDef& ix : ixs) {
        if (ix.name == u"PrimaryKey") continue;
        bool skip = false;
        for (const QString& f : ix.fields.split(u';'))
            if (dropIndexesOn.contains(f.startsWith(u'-') ? f.mid(1) : f, Qt::CaseInsensitive))
                skip = true;
        if (!skip && !cat.createIndex(table, ix)) return false;
    }
    return tx.commit();
}

// A name already used by a field, in any case, fails with 3191.
bool Catalogue::addField(const QString& tableIn, const FieldDef& f) {
    db_.clearError();
    const QString table = tableName(tableIn);
    if (table.isEmpty()) return noSuchTable(db_, tableIn);
    const QVector<FieldDef> fs = fields(table);
    for (const FieldDef& e : fs)
        if (e.name.compare(f.name, Qt::CaseInsensitive) == 0)
            return fail(db_, 3191,
                        QStringLiteral("Cannot define field more than once: '%1'.").arg(f.name));
    // The rebuild copies every old field and gives the counter NULL, so SQLite numbers the rows in
    // rowid order: three rows become 1, 2 and 3.
    if (f.autoIncrement) {
        // SQLite cannot add a primary key column: rebuild, numbering rows in table order.
        QVector<FieldDef> nf = fs;
        QStringList ex;
        for (const FieldDef& e : fs) ex << quoteIdent(e.name);
        nf << f;
        ex << QString();
        return rebuildTable(db_, table, nf, ex, {});
    }
    const QString schema = schemaOf(db_, table);
    Transaction tx(db_);
    // Otherwise ALTER TABLE adds the column in place, and its metadata row follows in the same
    // transaction.
    if (!execNative(
            db_,
            QStringLiteral("ALTER TABLE %1 ADD COLUMN %2").arg(in(schema, table), fieldDdl(f))) ||
        !writeFieldMeta(db_, schema, table, f))
        return false;
    return tx.commit();
}

// A missing table or field fails with ErrItemNotFound, and the only field of a table cannot be
// removed.
bool Catalogue::deleteField(const QString& tableIn, const QString& field) {
    db_.clearError();
    const QString table = tableName(tableIn);
    const QVector<FieldDef> fs = fields(tableIn);
    const auto it = std::find_if(fs.begin(), fs.end(), [&](const FieldDef& d) {
        return d.name.compare(field, Qt::CaseInsensitive) == 0;
    });
    if (table.isEmpty() || it == fs.end())
        return fail(db_, ErrItemNotFound, QStringLiteral("Item not found in this collection."));
    if (fs.size() == 1)
        return fail(db_, ErrUnsupported,
                    QStringLiteral("Cannot delete the only field of a table."));
    const QString name = it->name;
    const bool needsRebuild = it->autoIncrement;
    Transaction tx(db_);
    // Indexes using the field go first, as SQLite does not drop a column that an index uses;
    // PrimaryKey is left to the rebuild.
    for (const IndexDef& ix : indexes(table)) {
        for (QString f : ix.fields.split(u';')) {
            if (f.startsWith(u'-')) f.remove(0, 1);
            if (f.compare(name, Qt::CaseInsensitive) == 0 && ix.name != u"PrimaryKey") {
                if (!deleteIndex(table, ix.name)) return false;
                break;
            }
        }
    }
    const QString schema = schemaOf(db_, table);
    bool done = false;
    // A counter is the primary key, which DROP COLUMN cannot remove, so it goes straight to the
    // rebuild; a failed DROP COLUMN also falls back to the rebuild with its error cleared.
    if (!needsRebuild)
        done = execNative(db_, QStringLiteral("ALTER TABLE %1 DROP COLUMN %2")
                                   .arg(in(schema, table), quoteIdent(name)));
    if (!done) {
        db_.clearError();
        QVector<FieldDef> nf;
        QStringList ex;
        for (const FieldDef& e : fs)
            if (e.name != name) {
                nf << e;
                ex << quoteIdent(e.name);
            }
        if (!rebuildTable(db_, table, nf, ex, {name})) return false;
    }
    if (metaExists(db_, schema))
        execNative(db_,
                   QStringLiteral("DELETE FROM ") + in(schema, "MSysQxFields") +
                       QStringLiteral(" WHERE \"TableName\" = ? AND \"FieldName\" = ?"),
                   {table, name});
    return tx.commit();
}

// SQLite updates the index definitions itself, so only the MSysQxFields row needs the new field
// name.
bool Catalogue::renameField(const QString& tableIn, const QString& from, const QString& to) {
    db_.clearError();
    const QString table = tableName(tableIn);
    const auto f = field(tableIn, from);
    if (table.isEmpty() || !f)
        return fail(db_, ErrItemNotFound, QStringLiteral("Item not found in this collection."));
    const QString schema = schemaOf(db_, table);
    Transaction tx(db_);
    if (!execNative(db_, QStringLiteral("ALTER TABLE %1 RENAME COLUMN %2 TO %3")
                             .arg(in(schema, table), quoteIdent(f->name), quoteIdent(to))))
        return false;
    if (metaExists(db_, schema))
        execNative(db_,
                   QStringLiteral("UPDATE ") + in(schema, "MSysQxFields") +
                       QStringLiteral(" SET \"FieldName\" = ? WHERE \"TableName\" = ? AND "
                                      "\"FieldName\" = ?"),
                   {to, table, f->name});
    return tx.commit();
}

// Replaces one field's definition by rebuilding the table and converting the old values; NULL
// stays NULL through the CASE.
bool Catalogue::alterField(const QString& tableIn, const QString& field, const FieldDef& def) {
    db_.clearError();
    const QString table = tableName(tableIn);
    const QVector<FieldDef> fs = fields(tableIn);
    if (table.isEmpty())
        return fail(db_, ErrItemNotFound, QStringLiteral("Item not found in this collection."));
    QVector<FieldDef> nf;
    QStringList ex;
    bool found = false;
    for (const FieldDef& e : fs) {
        if (e.name.compare(field, Qt::CaseInsensitive) == 0) {
            found = true;
            // The new definition may carry a new name; the old column's values fill it.
            nf << def;
            QString x = quoteIdent(e.name);
            // Text and char values go through jet_cstr and are cut to the new size, memo values go
            // through jet_cstr uncut, and other types are copied as stored. Example: text of size
            // 10 turns "Excavation Unit A" into "Excavation".
            if (def.type == TypeText || def.type == TypeChar)
                x = QStringLiteral("substr(jet_cstr(%1), 1, %2)").arg(x).arg(def.size);
            else if (def.type == TypeMemo)
                x = QStringLiteral("jet_cstr(%1)").arg(x);
            ex << QStringLiteral("CASE WHEN %1 IS NULL THEN NULL ELSE %2 END")
                      .arg(quoteIdent(e.name), x);
        } else {
            nf << e;
            ex << quoteIdent(e.name);
        }
    }
    if (!found)
        return fail(db_, ErrItemNotFound, QStringLiteral("Item not found in this collection."));
    return rebuildTable(db_, table, nf, ex, {});
}

// The query's Jet SQL is stored in main's MSysQxQueries under a name no table or query uses.
bool Catalogue::createQuery(const QString& name, const QString& jetSql) {
    db_.clearError();
    if (name.trimmed().isEmpty())
        return fail(db_, ErrSyntax, QStringLiteral("Invalid query name."));
    if (nameTaken(db_, name)) return false;
    if (!ensureMetaTables(db_)) return false;
    // The connection's translations are cleared whenever the saved queries change.
    db_.impl()->translations.clear();
    return execNative(db_, QStringLiteral("INSERT INTO main.\"MSysQxQueries\" VALUES (?, ?)"),
                      {name, jetSql});
}

// The DELETE removes the table's sqlite_sequence row only while NOT EXISTS finds the table empty,
// so a table with rows keeps counting. A schema with no sqlite_sequence has no counter and returns
// true.
bool Catalogue::resetCounter(const QString& table) {
    db_.clearError();
    const QString stored = tableName(table);
    if (stored.isEmpty())
        return fail(db_, ErrItemNotFound, QStringLiteral("Item not found in this collection."));
    // The engine makes its sequence table with the first counter field.
    const QString schema = schemaOf(db_, stored);
    Statement any =
        db_.prepare(QStringLiteral("SELECT 1 FROM ") + in(schema, "sqlite_schema") +
                    QStringLiteral(" WHERE type = 'table' AND name = 'sqlite_sequence'"));
    if (!any.isValid()) return false;
    if (!any.next()) return true;
    // The lookup statement is released before the DELETE runs.
    any = Statement();
    return execNative(db_,
                      QStringLiteral("DELETE FROM %1 WHERE name = ? AND NOT EXISTS "
                                     "(SELECT 1 FROM %2)")
                          .arg(in(schema, "sqlite_sequence"), in(schema, stored)),
                      {stored});
}

bool Catalogue::deleteQuery(const QString& name) {
    db_.clearError();
    if (!query(name))
        return fail(db_, ErrItemNotFound, QStringLiteral("Item not found in this collection."));
    db_.impl()->translations.clear();
    return execNative(db_, QStringLiteral("DELETE FROM main.\"MSysQxQueries\" WHERE \"Name\" = ?"),
                      {name});
}

// Moves a scratch table into the site file under the same name, with its rows, counter, field
// metadata and indexes; a table already in main is left as it is and returns true.
bool Catalogue::keepTable(const QString& tableIn) {
    db_.clearError();
    const QString table = tableName(tableIn);
    if (table.isEmpty()) return noSuchTable(db_, tableIn);
    if (schemaOf(db_, table) != QLatin1String(kScratchSchema)) return true;
    const QVector<FieldDef> fs = fields(table);
    const QVector<IndexDef> ixs = indexes(table);
    // No fields means the table could not be read, and nothing is moved.
    if (fs.isEmpty()) return false;
    qint64 seq = -1;
    {
        Statement st =
            db_.prepare(QStringLiteral("SELECT seq FROM scratch.sqlite_sequence WHERE name = ?"));
        if (st.isValid()) {
            st.bindText(1, table);
            if (st.next()) seq = st.intValue(0);
        } else {
            // A scratch database without sqlite_sequence fails the prepare; the error is cleared
            // and no counter is copied.
            db_.clearError();
        }
    }
    const QString main = QStringLiteral("main");
    QStringList cols;
    for (const FieldDef& f : fs) cols << fieldDdl(f);
    // The rows are copied in their rowid order; the indexes are built after the copy, and
    // the scratch table goes in the same transaction, so the name is never in both files.
    Transaction tx(db_);
    if (!tx.ok() || !ensureMetaTables(db_, main)) return false;
    // SELECT * relies on the new table having the same columns in the same order, which holds
    // because cols came from fields() in column order.
    if (!execNative(db_, QStringLiteral("CREATE TABLE %1(%2)")
                             .arg(in(main, table), cols.join(QStringLiteral(", ")))) ||
        !execNative(db_, QStringLiteral("INSERT INTO %1 SELECT * FROM %2")
                             .arg(in(main, table), in(QLatin1String(kScratchSchema), table))))
        return false;
    if (seq >= 0 &&
        !execNative(db_,
                    QStringLiteral("INSERT OR REPLACE INTO main.sqlite_sequence(name, seq) "
                                   "VALUES (?, ?)"),
                    {table, seq}))
        return false;
    for (const FieldDef& f : fs)
        if (!writeFieldMeta(db_, main, table, f)) return false;
    // Dropped through the scratch schema's own name: the unqualified name is ambiguous
    // until then.
    {
        // Physical names are gathered from the scratch schema before the drop removes those
        // indexes.
        QStringList phys;
        Statement st =
            db_.prepare(QStringLiteral("SELECT name FROM pragma_index_list(?, 'scratch')"));
        st.bindText(1, table);
        while (st.next()) phys << st.textValue(0);
        st = Statement();
        const QString sc = QLatin1String(kScratchSchema);
        if (!execNative(db_, QStringLiteral("DROP TABLE ") + in(sc, table))) return false;
        for (const QString& p : phys)
            if (!execNative(db_,
                            QStringLiteral("DELETE FROM ") + in(sc, "MSysQxIndexes") +
                                QStringLiteral(" WHERE \"PhysName\" = ?"),
                            {p}))
                return false;
        if (!execNative(db_,
                        QStringLiteral("DELETE FROM ") + in(sc, "MSysQxFields") +
                            QStringLiteral(" WHERE \"TableName\" = ?"),
                        {table}) ||
            !execNative(db_,
                        QStringLiteral("DELETE FROM ") + in(sc, "MSysQxIndexAliases") +
                            QStringLiteral(" WHERE \"TableName\" = ?"),
                        {table}))
            return false;
    }
    // Indexes are built once the table exists only in main, so createIndex resolves to main.
    // PrimaryKey is skipped when a counter exists, since the counter's column definition already
    // makes it the key.
    for (const IndexDef& ix : ixs) {
        if (ix.name == u"PrimaryKey" &&
            fs.end() != std::find_if(fs.begin(), fs.end(),
                                     [](const FieldDef& f) { return f.autoIncrement; }))
            continue;
        if (!createIndex(table, ix)) return false;
    }
    return tx.commit();
}

}  // namespace qx::db
