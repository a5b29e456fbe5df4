/*
 * Lets a C++ RowSource feed an INSERT … SELECT by showing it to SQLite as the eponymous virtual
 * table qx_feed. insertRows names the target columns, selects c0..cN from qx_feed(?), binds the
 * source as a typed pointer and runs the statement inside a transaction. SQLite then drives the
 * callbacks below: xFilter reads the pointer back and fetches the first row, xColumn has the
 * source write each value through a FeedValue, and xNext advances until the source ends or fails.
 * A source failure becomes the vtab error message, and insertRows then reports it through
 * Database.
 */
#include "database/rowfeed.h"

#include <sqlite3.h>

#include "database/database.h"
#include "database/engine_p.h"
#include "database/statement.h"
#include "database/transaction.h"

namespace qx::db {

// Only this friend can build a FeedValue from a result context, because FeedValue's constructor is
// private.
struct RowFeedAccess {
    static FeedValue make(sqlite3_context* ctx) { return FeedValue(ctx); }
};

// The virtual table "qx_feed(src)": an eponymous table-valued function whose hidden
// argument is a RowSource bound with sqlite3_bind_pointer under kPointerType. Any other
// argument (a typed statement cannot bind such a pointer) gives no rows.
namespace {

// The same tag goes to sqlite3_bind_pointer and sqlite3_value_pointer. A value bound under any
// other tag, or not bound as a pointer at all, reads back as null.
constexpr const char* kPointerType = "qx_row_source";
// The hidden src column comes after the visible ones, so with c0..c15 it is column 16.
constexpr int kSourceColumn = kMaxFeedColumns;

// base must stay the first member so that the sqlite3_vtab_cursor* SQLite passes back can be cast
// to FeedCursor*. eof starts true, so a cursor without a source yields no rows.
struct FeedCursor {
    sqlite3_vtab_cursor base;
    RowSource* source = nullptr;
    sqlite3_int64 rowid = 0;
    bool eof = true;
};

// Declares "CREATE TABLE x(c0,c1,…,c15,src HIDDEN)". The columns are untyped, so each value keeps
// the type the source gives it. The vtab holds no state and is zeroed, so zErrMsg starts null
// before advance frees it.
int feedConnect(sqlite3* db, void*, int, const char* const*, sqlite3_vtab** out, char**) {
    QByteArray decl("CREATE TABLE x(");
    for (int c = 0; c < kMaxFeedColumns; ++c) decl += "c" + QByteArray::number(c) + ",";
    decl += "src HIDDEN)";
    const int rc = sqlite3_declare_vtab(db, decl.constData());
    if (rc != SQLITE_OK) return rc;
    auto* v = static_cast<sqlite3_vtab*>(sqlite3_malloc(sizeof(sqlite3_vtab)));
    if (!v) return SQLITE_NOMEM;
    *v = sqlite3_vtab{};
    *out = v;
    return SQLITE_OK;
}

int feedDisconnect(sqlite3_vtab* v) {
    sqlite3_free(v);
    return SQLITE_OK;
}

// Accepts only a plan with a usable "src = ?" constraint. Its value becomes xFilter's argv[0]
// (argvIndex 1), and omit tells SQLite not to re-test it. Any other plan is refused with
// SQLITE_CONSTRAINT.
int feedBestIndex(sqlite3_vtab*, sqlite3_index_info* info) {
    for (int i = 0; i < info->nConstraint; ++i) {
        const auto& c = info->aConstraint[i];
        if (c.iColumn == kSourceColumn && c.op == SQLITE_INDEX_CONSTRAINT_EQ && c.usable) {
            info->aConstraintUsage[i].argvIndex = 1;
            info->aConstraintUsage[i].omit = 1;
            info->estimatedCost = 1;
            return SQLITE_OK;
        }
    }
    return SQLITE_CONSTRAINT;
}

int feedOpen(sqlite3_vtab*, sqlite3_vtab_cursor** out) {
    // nothrow new turns an allocation failure into SQLITE_NOMEM instead of an exception crossing
    // SQLite's C frames. feedClose frees it with the matching delete.
    auto* c = new (std::nothrow) FeedCursor;
    if (!c) return SQLITE_NOMEM;
    c->base = sqlite3_vtab_cursor{};
    *out = &c->base;
    return SQLITE_OK;
}

int feedClose(sqlite3_vtab_cursor* cur) {
    delete reinterpret_cast<FeedCursor*>(cur);
    return SQLITE_OK;
}

// Shared by xFilter for the first row and by xNext for the rest. rowid counts the rows fetched, so
// the first row gets 1. On a failed end, any earlier message is freed before the source's text
// replaces it, and SQLITE_ERROR aborts the statement. A plain end returns OK with eof set.
int advance(FeedCursor* c) {
    c->eof = !c->source->next();
    ++c->rowid;
    if (c->eof && c->source->failed()) {
        sqlite3_free(c->base.pVtab->zErrMsg);
        c->base.pVtab->zErrMsg = sqlite3_mprintf("%s", c->source->failure().toUtf8().constData());
        return SQLITE_ERROR;
    }
    return SQLITE_OK;
}

int feedFilter(sqlite3_vtab_cursor* cur, int, const char*, int argc, sqlite3_value** argv) {
    auto* c = reinterpret_cast<FeedCursor*>(cur);
    // Every field is reset because SQLite may run xFilter again on the same cursor. A text or
    // integer argument gives a null source, so no rows come out. With a source, the first row is
    // fetched at once, because SQLite asks xEof before any xNext.
    c->source =
        argc > 0 ? static_cast<RowSource*>(sqlite3_value_pointer(argv[0], kPointerType)) : nullptr;
    c->rowid = 0;
    c->eof = true;
    return c->source ? advance(c) : SQLITE_OK;
}

int feedNext(sqlite3_vtab_cursor* cur) {
    return advance(reinterpret_cast<FeedCursor*>(cur));
}

int feedEof(sqlite3_vtab_cursor* cur) {
    return reinterpret_cast<FeedCursor*>(cur)->eof ? 1 : 0;
}

int feedColumn(sqlite3_vtab_cursor* cur, sqlite3_context* ctx, int i) {
    auto* c = reinterpret_cast<FeedCursor*>(cur);
    // Asking for the hidden src column (index 16), or reading a cursor without a source, gives
    // NULL.
    if (i >= kMaxFeedColumns || !c->source) {
        sqlite3_result_null(ctx);
        return SQLITE_OK;
    }
    FeedValue v = RowFeedAccess::make(ctx);
    c->source->value(i, v);
    return SQLITE_OK;
}

int feedRowid(sqlite3_vtab_cursor* cur, sqlite3_int64* rowid) {
    *rowid = reinterpret_cast<FeedCursor*>(cur)->rowid;
    return SQLITE_OK;
}

// With xCreate null, the module is eponymous only: qx_feed exists under its own name without
// CREATE VIRTUAL TABLE. With xUpdate null, the table is read-only.
const sqlite3_module kFeedModule = {
    0,               // iVersion
    nullptr,         // xCreate: eponymous only
    feedConnect,     // xConnect
    feedBestIndex,   // xBestIndex
    feedDisconnect,  // xDisconnect
    nullptr,         // xDestroy
    feedOpen,        // xOpen
    feedClose,       // xClose
    feedFilter,      // xFilter
    feedNext,        // xNext
    feedEof,         // xEof
    feedColumn,      // xColumn
    feedRowid,       // xRowid
    nullptr,         // xUpdate
    nullptr,         // xBegin
    nullptr,         // xSync
    nullptr,         // xCommit
    nullptr,         // xRollback
    nullptr,         // xFindFunction
    nullptr,         // xRename
    nullptr,         // xSavepoint
    nullptr,         // xRelease
    nullptr,         // xRollbackTo
    nullptr,         // xShadowName
};

}  // namespace

void FeedValue::null() {
    sqlite3_result_null(ctx_);
}
void FeedValue::integer(std::int64_t v) {
    sqlite3_result_int64(ctx_, v);
}
void FeedValue::real(double v) {
    sqlite3_result_double(ctx_, v);
}
void FeedValue::text(const char* utf8, int bytes) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes before returning, so the caller may free its
    // buffer right away.
    sqlite3_result_text(ctx_, utf8, bytes, SQLITE_TRANSIENT);
}
void FeedValue::text(const QString& v) {
    // b dies when this call returns; the transient copy is what keeps the result valid.
    const QByteArray b = v.toUtf8();
    sqlite3_result_text(ctx_, b.constData(), int(b.size()), SQLITE_TRANSIENT);
}
void FeedValue::column(const Statement& s, int c) {
    // Copies the value with its storage class from s's current row, so s must be on a row while
    // value() runs.
    sqlite3_result_value(ctx_, sqlite3_column_value(s.handle(), c));
}

void registerRowFeed(sqlite3* db) {
    // Must run on a connection before insertRows uses it there; the SQL names the module as
    // main.qx_feed.
    sqlite3_create_module_v2(db, "qx_feed", &kFeedModule, nullptr, nullptr);
}

bool insertRows(Database& db, const QString& table, const QStringList& columns, RowSource& source,
                qint64* rows) {
    // rows is reset first, so every false return leaves it at 0.
    if (rows) *rows = 0;
    // Only c0..c15 exist, so an empty list or one longer than 16 is refused before any SQL is
    // built.
    if (columns.isEmpty() || columns.size() > kMaxFeedColumns) {
        db.setError(ErrUnsupported,
                    QStringLiteral("insertRows: 1 to %1 columns").arg(kMaxFeedColumns));
        return false;
    }
    // For columns {"Unit","ID"} this builds INSERT INTO <table> (<Unit>,<ID>) SELECT c0,c1 FROM
    // main.qx_feed(?), so columns[i] is filled from ci.
    QString sql = QStringLiteral("INSERT INTO ") + quoteIdent(table) + QStringLiteral(" (");
    QString select;
    for (qsizetype c = 0; c < columns.size(); ++c) {
        if (c) {
            sql += u',';
            select += u',';
        }
        sql += quoteIdent(columns[c]);
        select += QStringLiteral("c%1").arg(c);
    }
    sql += QStringLiteral(") SELECT ") + select + QStringLiteral(" FROM main.qx_feed(?)");
    // The transaction is opened before the statement runs, so a failure part-way through is rolled
    // back and nothing is written.
    Transaction tx(db);
    if (!tx.ok()) return false;
    Statement st = db.prepare(sql);
    if (!st.isValid()) return false;
    // The null destructor means SQLite never frees the source; it is only borrowed and must
    // outlive exec.
    sqlite3_bind_pointer(st.handle(), 1, &source, kPointerType, nullptr);
    if (!st.exec()) {
        // The source's own text is preferred, because the engine's error then only carries a copy
        // of it.
        if (source.failed())
            db.setError(ErrUnsupported, source.failure());
        else
            db.setError(st.lastError().number, st.lastError().description);
        tx.rollback();
        return false;
    }
    // Read straight after exec, because sqlite3_changes64 counts the rows of the most recent
    // INSERT on the connection. rows is set only once the commit succeeds.
    const qint64 n = sqlite3_changes64(db.handle());
    if (!tx.commit()) return false;
    if (rows) *rows = n;
    return true;
}

}  // namespace qx::db
