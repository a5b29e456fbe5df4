/*
 * Implements the Database connection over SQLite: creating, opening and compacting files, a
 * per-connection scratch database, nested transactions, error mapping, and running Jet SQL after
 * translation. Every Jet statement passes through translateCached, and its Translation kind picks
 * the path: execute runs action and DDL kinds, while forEachRow, scalar and fetchAll read Select
 * and Transform results. setSqliteError turns SQLite codes into numbered Errors and may end an
 * open transaction through noteFailure. Statements users type are prepared through prepareUser, so
 * the authorizer keeps them from changing MSys and sqlite_ tables.
 */
#include "database/database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>

#include "database/engine_p.h"
#include "database/jetexpr.h"

namespace qx::db {

Database::Database() : d_(std::make_unique<DatabaseImpl>()), catalogue_(*this) {}
Database::~Database() {
    // close also removes the scratch file, so a destroyed Database leaves no scratch file behind.
    close();
}

sqlite3* Database::handle() const {
    return d_->db;
}
bool Database::isOpen() const {
    return d_->db != nullptr;
}
QString Database::path() const {
    return d_->path;
}
Catalogue& Database::catalogue() {
    return catalogue_;
}
const Error& Database::lastError() const {
    return d_->error;
}
void Database::setError(int number, const QString& description) {
    d_->error.number = number;
    d_->error.description = description;
}
void Database::clearError() {
    // Resets to a default Error. Other code tests an Error as a truth value (`if (keep)`, `if
    // (d->aborted)`), and the default one reads as false.
    d_->error = {};
}
// Whether `column` of `table` belongs to the table's primary key.
static bool inPrimaryKey(sqlite3* h, const QString& table, const QString& column) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(h, "SELECT pk FROM pragma_table_info(?) WHERE name = ?", -1, &s,
                           nullptr) != SQLITE_OK) {
        sqlite3_finalize(s);
        return false;
    }
    const QByteArray t = table.toUtf8(), c = column.toUtf8();
    sqlite3_bind_text(s, 1, t.constData(), int(t.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(s, 2, c.constData(), int(c.size()), SQLITE_TRANSIENT);
    // The pk column is the field's 1-based position in the primary key and 0 when the field is
    // outside it.
    const bool pk = sqlite3_step(s) == SQLITE_ROW && sqlite3_column_int(s, 0) > 0;
    sqlite3_finalize(s);
    return pk;
}

// Constraint failures get Jet's numbers so callers can tell a duplicate key from other
// failures; anything else is ErrEngine with SQLite's text.
void Database::setSqliteError() {
    // Without a connection there is no SQLite message to read.
    if (!d_->db) {
        setError(ErrNotOpen, QStringLiteral("No database is open."));
        return;
    }
    const QString text = QString::fromUtf8(sqlite3_errmsg(d_->db));
    // These extended codes are checked first and return early, so they never reach noteFailure and
    // never end an open transaction.
    switch (sqlite3_extended_errcode(d_->db)) {
        case SQLITE_CONSTRAINT_UNIQUE:
        case SQLITE_CONSTRAINT_PRIMARYKEY:
        case SQLITE_CONSTRAINT_ROWID:
            setError(ErrDuplicateKey,
                     QStringLiteral("The changes were not successful because they would create "
                                    "duplicate values in the index or primary key (%1).")
                         .arg(text));
            return;
        case SQLITE_CONSTRAINT_NOTNULL: {
            // SQLite's text: "NOT NULL constraint failed: <table>.<column>".
            const QString where = text.section(u':', 1).trimmed();
            const QString table = where.section(u'.', 0, 0), column = where.section(u'.', 1);
            if (inPrimaryKey(d_->db, table, column)) {
                setError(ErrNullInKey,
                         QStringLiteral("Index or primary key cannot contain a Null value (%1).")
                             .arg(where));
            } else {
                setError(ErrRequired,
                         QStringLiteral("The field '%1' cannot contain a Null value because the "
                                        "Required property for this field is set to True.")
                             .arg(where));
            }
            return;
        }
        case SQLITE_AUTH:
            setError(ErrReadOnly,
                     QStringLiteral("Cannot update. Database or object is read-only."));
            return;
        default:
            break;
    }
    const QString file = QFileInfo(d_->path).fileName();
    // `fatal` marks failures of the file or the machine; noteFailure ends an open transaction only
    // for these, or when SQLite has already rolled it back.
    bool fatal = true;
    // The low byte of an extended code is its primary code, so every SQLITE_IOERR_* variant lands
    // in the SQLITE_IOERR case.
    switch (sqlite3_extended_errcode(d_->db) & 0xff) {
        case SQLITE_FULL:
            setError(ErrDiskFull,
                     QStringLiteral("The disk is full: '%1' cannot grow (%2).").arg(file, text));
            break;
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            setError(ErrInUse,
                     QStringLiteral("The database '%1' is in use by another program (%2).")
                         .arg(file, text));
            break;
        case SQLITE_READONLY:
            setError(ErrReadOnly,
                     QStringLiteral("The database '%1' is read-only (%2).").arg(file, text));
            break;
        case SQLITE_IOERR:
        case SQLITE_CANTOPEN:
            setError(ErrDiskIO,
                     QStringLiteral("Disk error while using '%1' (%2).").arg(file, text));
            break;
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB:
            setError(ErrDamaged, damagedText(file, text));
            break;
        case SQLITE_NOMEM:
            setError(ErrNoMemory, QStringLiteral("Out of memory (%1).").arg(text));
            break;
        // A CHECK or other constraint failure comes from the data, not the file, so the
        // transaction goes on.
        case SQLITE_CONSTRAINT:
            setError(ErrValidation, text);
            fatal = false;
            break;
        default: {
            // Errors the Jet functions raise (jet_fit among them) carry Jet's text; give
            // them Jet's numbers.
            static const QHash<QString, int> jetErrors = {
                {QStringLiteral("Overflow"), ErrOverflow},
                {QStringLiteral("Invalid procedure call or argument."), ErrInvalidCall},
                {QStringLiteral("Division by zero"), ErrDivisionByZero},
                {QStringLiteral("Invalid use of Null"), ErrInvalidNull},
                {QStringLiteral("Data type mismatch in criteria expression."), ErrTypeMismatch}};
            // The error text is the only key here. A message that is not in the table keeps its
            // text under ErrEngine.
            if (text.startsWith(QLatin1String("The field is too small to accept")))
                setError(ErrFieldTooSmall, text);
            else
                setError(jetErrors.value(text, ErrEngine), text);
            fatal = false;
        }
    }
    // Runs for every case of the second switch, with `fatal` as set there.
    noteFailure(fatal);
}

// Shared by setSqliteError and openFile, so both report a damaged file with the same recovery
// advice.
QString damagedText(const QString& file, const QString& detail) {
    return QStringLiteral(
               "The database '%1' is damaged (%2). Recover its rows into a new file "
               "with the sqlite3 program's .recover command, or repair a copy with "
               "quarrix-cli check --repair.")
        .arg(file, detail);
}

// A failure inside an open transaction ends it when SQLite already rolled it back on its
// own (it may, on a full disk, an I/O error or out of memory) or when it is a failure of
// the file or the machine: the rest of the job could only commit part of its work.
void Database::noteFailure(bool fatal) {
    // Nothing to do outside a transaction, or once a failure has already ended it; `aborted` keeps
    // the first cause.
    if (d_->txDepth == 0 || d_->aborted) return;
    // Autocommit back on means SQLite has already left the transaction on its own.
    const bool rolledBack = sqlite3_get_autocommit(d_->db) != 0;
    if (!fatal && !rolledBack) return;
    // Recorded before the ROLLBACK, so every later open or close of a level of this transaction
    // fails with this error (see openLevel and closeLevel).
    d_->aborted = d_->error;
    // A plain ROLLBACK ends the whole transaction, every savepoint inside it included; its result
    // is ignored.
    if (!rolledBack) sqlite3_exec(d_->db, "ROLLBACK", nullptr, nullptr, nullptr);
}
const Error& Database::abortedBy() const {
    return d_->aborted;
}

// Opens one transaction level. *outer tells the caller whether this level began the SQLite
// transaction, which is closed by COMMIT or ROLLBACK, or is a savepoint, which is closed by
// RELEASE or ROLLBACK TO. While an aborted transaction is still being unwound, the call fails at
// once and repeats that error.
bool openLevel(Database& db, const QString& savepoint, bool* outer) {
    DatabaseImpl* d = db.impl();
    if (d->aborted) {
        db.setError(d->aborted.number, d->aborted.description);
        return false;
    }
    *outer = !db.inTransaction();
    bool ok = false;
    // A read-only connection never runs BEGIN IMMEDIATE. It takes a savepoint instead, which
    // outside a transaction starts a deferred one.
    if (*outer && !d->readOnly) {
        ok = execNative(db, QStringLiteral("BEGIN IMMEDIATE"));
        // A file that cannot be written still allows a transaction of reads; its first
        // write fails (and ends it).
        if (!ok && db.lastError().number == ErrReadOnly) {
            *outer = false;
            ok = db.savepoint(savepoint);
        }
    } else {
        *outer = false;
        ok = db.savepoint(savepoint);
    }
    // txDepth counts open levels of both kinds; closeLevel lowers it.
    if (ok) ++d->txDepth;
    return ok;
}

bool closeLevel(Database& db, const QString& savepoint, bool outer, bool commit) {
    DatabaseImpl* d = db.impl();
    bool ok = true;
    // An aborted level does nothing to SQLite, because its savepoint or transaction is already
    // gone.
    if (d->aborted) {
        // Already rolled back; a commit reports why.
        if (commit) {
            ok = false;
            db.setError(d->aborted.number, d->aborted.description);
        }
    } else if (commit) {
        // `outer` chooses between COMMIT of the whole transaction and RELEASE of this level's
        // savepoint.
        ok = outer ? execNative(db, QStringLiteral("COMMIT")) : db.release(savepoint);
        // A failed COMMIT leaves the transaction open: undo it rather than keep part.
        if (!ok && outer && db.inTransaction() && !d->aborted) {
            // The COMMIT's error is saved and set again, so the caller sees why the commit failed.
            const Error e = db.lastError();
            sqlite3_exec(db.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
            db.setError(e.number, e.description);
        }
    } else {
        // A rollback usually follows an earlier failure, so that error is put back over any error
        // from the rollback itself. When there was no earlier error, the rollback's own error
        // stays.
        const Error keep = db.lastError();
        ok = outer ? execNative(db, QStringLiteral("ROLLBACK")) : db.rollbackTo(savepoint);
        if (keep) db.setError(keep.number, keep.description);
    }
    // Never goes below 0. Closing the last level also forgets the abort, so the next transaction
    // starts clean.
    if (d->txDepth > 0 && --d->txDepth == 0) d->aborted = {};
    return ok;
}
// execute resets this to 0, and selectInto sets it to the number of rows it copied.
qint64 Database::rowsAffected() const {
    return d_->changes;
}
qint64 Database::lastInsertRowId() const {
    return d_->db ? sqlite3_last_insert_rowid(d_->db) : 0;
}
bool Database::inTransaction() const {
    // Autocommit off means a transaction is open, whether it was begun here or by SQL text.
    return d_->db && !sqlite3_get_autocommit(d_->db);
}

// A connection is only ever used by the thread that opened it: no per-call locking.
static constexpr int kThreading = SQLITE_OPEN_NOMUTEX;

// The engine's bookkeeping tables, made when missing: saved queries, index names and flags, each
// field's AllowZeroLength, and index aliases. Their names begin with MSys, so the catalogue lists
// skip them and the authorizer keeps user SQL from changing them.
static const char* kMetaDdl[] = {
    "CREATE TABLE IF NOT EXISTS \"MSysQxQueries\"(\"Name\" TEXT PRIMARY KEY COLLATE NOCASE, "
    "\"SQL\" TEXT)",
    "CREATE TABLE IF NOT EXISTS \"MSysQxIndexes\"(\"PhysName\" TEXT PRIMARY KEY, "
    "\"Name\" TEXT COLLATE NOCASE, \"IsPrimary\" INTEGER DEFAULT 0, "
    "\"IsRequired\" INTEGER DEFAULT 0)",
    "CREATE TABLE IF NOT EXISTS \"MSysQxFields\"(\"TableName\" TEXT COLLATE NOCASE, "
    "\"FieldName\" TEXT COLLATE NOCASE, \"AllowZeroLength\" INTEGER, "
    "PRIMARY KEY(\"TableName\", \"FieldName\"))",
    // Indexes with no b-tree of their own: one on the rowid (PhysName NULL) or served by
    // the first KeyCount columns of another index of the same table.
    "CREATE TABLE IF NOT EXISTS \"MSysQxIndexAliases\"(\"TableName\" TEXT COLLATE NOCASE, "
    "\"Name\" TEXT COLLATE NOCASE, \"PhysName\" TEXT, \"KeyCount\" INTEGER, "
    "\"IsUnique\" INTEGER DEFAULT 0, \"IsPrimary\" INTEGER DEFAULT 0, "
    "\"IsRequired\" INTEGER DEFAULT 0, PRIMARY KEY(\"TableName\", \"Name\"))"};

// metaChecked limits this to once per connection for the main file; closeConnection clears it.
bool ensureMetaTables(Database& db) {
    if (db.impl()->metaChecked) return true;
    for (const char* ddl : kMetaDdl)
        if (sqlite3_exec(db.handle(), ddl, nullptr, nullptr, nullptr) != SQLITE_OK) {
            db.setSqliteError();
            return false;
        }
    db.impl()->metaChecked = true;
    return true;
}

bool ensureMetaTables(Database& db, const QString& schema) {
    // Other schemas are not remembered, so for them the DDL runs on every call.
    if (schema == QLatin1String("main")) return ensureMetaTables(db);
    for (const char* ddl : kMetaDdl) {
        QByteArray text(ddl);
        // Puts the quoted schema name before each table name, so the same DDL creates the tables
        // in that attached database.
        text.replace("EXISTS \"", "EXISTS " + quoteIdent(schema).toUtf8() + ".\"");
        if (sqlite3_exec(db.handle(), text.constData(), nullptr, nullptr, nullptr) != SQLITE_OK) {
            db.setSqliteError();
            return false;
        }
    }
    return true;
}

namespace {

constexpr char kScratchPrefix[] = "quarrix-scratch-";

// Removes the scratch files (and journals) whose owners have ended: a running program
// holds the lock on its file, so only files whose lock can be taken go.
void removeStaleScratch(const QString& dir) {
    const QStringList names =
        QDir(dir).entryList({QLatin1String(kScratchPrefix) + QStringLiteral("*.db")}, QDir::Files);
    for (const QString& n : names) {
        const QByteArray path = QFile::encodeName(dir + u'/' + n);
        // Opened without O_CREAT, so a file removed in the meantime is simply skipped.
        const int fd = ::open(path.constData(), O_RDWR | O_CLOEXEC);
        if (fd < 0) continue;
        // LOCK_NB makes a lock held by a running owner fail at once rather than wait, and that
        // file is left alone.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            ::unlink(path.constData());
            ::unlink((path + "-journal").constData());
        }
        ::close(fd);
    }
}

// Creates and locks this connection's scratch file. The lock is taken on the file the
// name refers to afterwards, so a cleaner that removed it in between is noticed.
int lockNewScratch(const QString& path) {
    const QByteArray p = QFile::encodeName(path);
    // At most three tries. When another process unlinked the file between open and flock, the
    // inode and device no longer match and the file is opened again under its name.
    for (int attempt = 0; attempt < 3; ++attempt) {
        // O_TRUNC empties a leftover file of the same name, and mode 0600 limits access to the
        // user.
        const int fd = ::open(p.constData(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0) return -1;
        struct stat held {
        }, named{};
        // On success the descriptor stays open. Closing it would drop the lock and let another
        // program's removeStaleScratch delete the file.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &held) == 0 &&
            ::stat(p.constData(), &named) == 0 && held.st_ino == named.st_ino &&
            held.st_dev == named.st_dev)
            return fd;
        ::close(fd);
    }
    return -1;
}

}  // namespace

// Attaches the connection's scratch database as `scratch`, creating and locking its file on first
// use. The path and lock survive closeConnection and are dropped only by close, so a connection
// reopened after compact attaches the same file again.
bool attachScratch(Database& db) {
    DatabaseImpl* d = db.impl();
    if (d->scratchAttached) return true;
    if (!db.isOpen()) {
        db.setError(ErrNotOpen, QStringLiteral("No database is open."));
        return false;
    }
    if (d->scratchPath.isEmpty()) {
        // The pid keeps processes apart and seq keeps connections of one process apart: the name
        // is quarrix-scratch-<pid>-<n>.db.
        static std::atomic<int> seq{0};
        const QString dir = QDir::tempPath();
        // The stale files of ended programs are removed whenever a connection makes its first
        // scratch file.
        removeStaleScratch(dir);
        const QString path = dir + u'/' + QLatin1String(kScratchPrefix) +
                             QStringLiteral("%1-%2.db").arg(::getpid()).arg(++seq);
        const int fd = lockNewScratch(path);
        if (fd < 0) {
            db.setError(ErrDiskIO,
                        QStringLiteral("Cannot make the scratch database '%1'.").arg(path));
            return false;
        }
        d->scratchPath = path;
        d->scratchLock = fd;
    }
    // Scratch tables are rebuilt from the site whenever needed: no sync, the journal in
    // memory (a rollback still works; a crash loses only the scratch file). A 32 MB cache:
    // a plot's data table is written in key order, so more would only hold written pages.
    Statement at = db.prepare(QStringLiteral("ATTACH DATABASE ? AS scratch"));
    if (!at.isValid()) return false;
    at.bindText(1, d->scratchPath);
    if (!at.exec()) return false;
    at = Statement();
    if (sqlite3_exec(db.handle(),
                     "PRAGMA scratch.journal_mode=MEMORY; PRAGMA scratch.synchronous=OFF;"
                     "PRAGMA scratch.cache_size=-32768;",
                     nullptr, nullptr, nullptr) != SQLITE_OK) {
        db.setSqliteError();
        return false;
    }
    // If the meta tables cannot be made in the scratch database, the flag is reset and hasScratch
    // reports false.
    d->scratchAttached = true;
    if (!ensureMetaTables(db, QString::fromLatin1(kScratchSchema))) {
        d->scratchAttached = false;
        return false;
    }
    return true;
}

// Closes the scratch file's lock and removes the file.
static void dropScratchFile(DatabaseImpl* d) {
    // Nothing to do when no scratch file was ever made.
    if (d->scratchPath.isEmpty()) return;
    const QByteArray p = QFile::encodeName(d->scratchPath);
    ::unlink(p.constData());
    ::unlink((p + "-journal").constData());
    // The file is unlinked before its lock is released, so no other program's cleaner finds it
    // unlocked.
    if (d->scratchLock >= 0) ::close(d->scratchLock);
    d->scratchLock = -1;
    d->scratchPath.clear();
}

static bool isSystemTable(const QString& name) {
    return name.startsWith(QLatin1String("msys"), Qt::CaseInsensitive) ||
           name.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive);
}
// Takes the names SQLite passes to the authorizer. A null name counts as not a system table, and
// both overloads ignore case.
static bool isSystemTable(const char* name) {
    return name &&
           (sqlite3_strnicmp(name, "msys", 4) == 0 || sqlite3_strnicmp(name, "sqlite_", 7) == 0);
}

// Statements users type may read the engine's own tables but not change them; the
// engine's internal statements are prepared with userSql off.
static int authorize(void* ctx, int action, const char* a1, const char* a2, const char*,
                     const char*) {
    // Only actions that change a table or its schema are checked; reads of MSys and sqlite_ tables
    // stay allowed.
    if (!static_cast<DatabaseImpl*>(ctx)->userSql) return SQLITE_OK;
    switch (action) {
        case SQLITE_INSERT:
        case SQLITE_UPDATE:
        case SQLITE_DELETE:
        case SQLITE_DROP_TABLE:
        case SQLITE_DROP_INDEX:
            // For DROP INDEX, SQLite passes the index name first and the table second, so the
            // table is a2. For INSERT, UPDATE, DELETE and DROP TABLE the table is a1.
            return isSystemTable(action == SQLITE_DROP_INDEX ? a2 : a1) ? SQLITE_DENY : SQLITE_OK;
        case SQLITE_CREATE_INDEX:
        case SQLITE_ALTER_TABLE:
        case SQLITE_CREATE_TRIGGER:
            // For CREATE INDEX, ALTER TABLE and CREATE TRIGGER, SQLite passes the table name as
            // the second argument.
            return isSystemTable(a2) ? SQLITE_DENY : SQLITE_OK;
        default:
            return SQLITE_OK;
    }
}

// Prepares a statement users typed (the authorizer guards the engine's tables).
static Statement prepareUser(Database& db, const QString& sql) {
    // SQLite consults the authorizer while it prepares a statement, so userSql needs to be on only
    // for this prepare call.
    db.impl()->userSql = true;
    Statement st = db.prepare(sql);
    db.impl()->userSql = false;
    return st;
}

// Applies the connection settings shared by create and openFile, registers the Jet SQL functions
// and the row feed, and installs the authorizer with the impl as its context.
static bool configure(Database& db) {
    // DELETE journal (one file beside the database, as users copy .mdb files around);
    // 64 MB cache and in-memory temporary b-trees for big sorts. No memory map: a mapped
    // page read once stays resident, so one plot of a 10^6-shot site kept some 130 MB of the
    // file in the process; read calls cost a few percent of such a pass.
    static const char* pragmas =
        "PRAGMA journal_mode=DELETE; PRAGMA busy_timeout=5000; PRAGMA foreign_keys=OFF;"
        "PRAGMA secure_delete=OFF; PRAGMA cache_size=-65536; PRAGMA temp_store=MEMORY;"
        "PRAGMA mmap_size=0;"
        "PRAGMA legacy_alter_table=ON;";
    // Defensive mode refuses SQL that can corrupt the file, such as writing sqlite_schema
    // directly; extension loading is turned off.
    sqlite3_db_config(db.handle(), SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db.handle(), SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
    // A quoted name that names no column is an error, not the text of the name: otherwise
    // "SELECT [NoSuchField] FROM t" would list the field's name on every row.
    sqlite3_db_config(db.handle(), SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(db.handle(), SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    // legacy_alter_table=ON makes a table rename leave references in other schema objects
    // unchanged. busy_timeout waits up to 5 s on a file another program holds.
    if (sqlite3_exec(db.handle(), pragmas, nullptr, nullptr, nullptr) != SQLITE_OK) {
        db.setSqliteError();
        return false;
    }
    // SQL functions belong to the connection, not the file, so they are registered on every
    // connection.
    registerJetFunctions(db.handle());
    registerRowFeed(db.handle());
    sqlite3_set_authorizer(db.handle(), authorize, db.impl());
    return true;
}

// Refuses a path that already exists, so no file is overwritten. A new file that cannot be
// configured or given its meta tables is removed again.
bool Database::create(const QString& path) {
    close();
    clearError();
    if (QFileInfo::exists(path)) {
        setError(ErrTableExists, QStringLiteral("Database '%1' already exists.").arg(path));
        return false;
    }
    sqlite3* h = nullptr;
    const int rc =
        sqlite3_open_v2(QFile::encodeName(path).constData(), &h,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | kThreading, nullptr);
    if (rc != SQLITE_OK) {
        setError(ErrEngine, h ? QString::fromUtf8(sqlite3_errmsg(h))
                              : QStringLiteral("Cannot create '%1'.").arg(path));
        sqlite3_close_v2(h);
        return false;
    }
    d_->db = h;
    d_->path = path;
    d_->readOnly = false;
    // page_size and encoding take effect only before the first table is written, so they run
    // before ensureMetaTables creates any.
    sqlite3_exec(h, "PRAGMA page_size=4096; PRAGMA encoding='UTF-8';", nullptr, nullptr, nullptr);
    if (!configure(*this) || !ensureMetaTables(*this)) {
        // The error is saved and put back, so the caller sees the cause whatever close and the
        // file removal leave behind.
        const Error e = lastError();
        close();
        QFile::remove(path);
        d_->error = e;
        return false;
    }
    return true;
}

// open drops the scratch file as well; compact calls openFile directly so the scratch file is
// kept.
bool Database::open(const QString& path, bool readOnly) {
    close();
    return openFile(path, readOnly);
}

bool Database::openFile(const QString& path, bool readOnly) {
    clearError();
    QFile f(path);
    if (!f.exists()) {
        setError(ErrFileNotFound, QStringLiteral("Could not find file '%1'.").arg(path));
        return false;
    }
    // Reads up to 32 bytes to tell formats apart before SQLite touches the file. A file that
    // cannot be read goes on to sqlite3_open_v2, which reports its own error.
    if (f.open(QIODevice::ReadOnly)) {
        const QByteArray head = f.read(32);
        f.close();
        // Jet and ACE files carry their format name at byte offset 4, 15 bytes long.
        if (head.size() >= 19 && head.mid(4, 15) == "Standard Jet DB") {
            setError(ErrJetFile,
                     QStringLiteral("'%1' is a Jet database of an older format. It must be "
                                    "converted before it can be opened (File > Open Database "
                                    "offers it; quarrix-cli convert-jet converts it).")
                         .arg(path));
            return false;
        }
        if (head.size() >= 19 && head.mid(4, 15) == "Standard ACE DB") {
            setError(ErrJetFile,
                     QStringLiteral("'%1' is an ACE database. It must be converted before it "
                                    "can be opened.")
                         .arg(path));
            return false;
        }
        // An empty file passes, because SQLite treats a zero-length file as a new, empty database.
        if (!head.isEmpty() && !head.startsWith("SQLite format 3")) {
            setError(ErrNotADatabase,
                     QStringLiteral("Unrecognized database format '%1'.").arg(path));
            return false;
        }
    }
    sqlite3* h = nullptr;
    // No SQLITE_OPEN_CREATE: the file was found above, and a missing one must not be created here.
    const int flags = (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | kThreading;
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &h, flags, nullptr);
    if (rc != SQLITE_OK) {
        setError(ErrEngine, h ? QString::fromUtf8(sqlite3_errmsg(h))
                              : QStringLiteral("Cannot open '%1'.").arg(path));
        sqlite3_close_v2(h);
        return false;
    }
    d_->db = h;
    d_->path = path;
    d_->readOnly = readOnly;
    sqlite3_busy_timeout(h, 5000);  // a file another program writes: wait before failing
    // A quick read of the schema shows whether the file really is a database. A journal
    // left by a crash is replayed by this read when the file is opened for writing.
    if (sqlite3_exec(h, "SELECT count(*) FROM sqlite_schema", nullptr, nullptr, nullptr) !=
        SQLITE_OK) {
        const int code = sqlite3_extended_errcode(h);
        const QString file = QFileInfo(path).fileName();
        // A read-only connection cannot replay the journal left by a crash, so the file must first
        // be opened once for writing.
        if (code == SQLITE_READONLY_ROLLBACK || code == SQLITE_READONLY_RECOVERY)
            setError(ErrLeftByCrash,
                     QStringLiteral("The database '%1' was left by a crash (open it once for "
                                    "writing).")
                         .arg(file));
        else if ((code & 0xff) == SQLITE_CORRUPT)
            setError(ErrDamaged, damagedText(file, QString::fromUtf8(sqlite3_errmsg(h))));
        else if ((code & 0xff) == SQLITE_BUSY || (code & 0xff) == SQLITE_LOCKED)
            setError(ErrInUse,
                     QStringLiteral("The database '%1' is in use by another program.").arg(file));
        else
            setError(ErrNotADatabase,
                     QStringLiteral("Unrecognized database format '%1'.").arg(path));
        // As in create, the connection is closed but its error is kept for the caller.
        const Error e = lastError();
        close();
        d_->error = e;
        return false;
    }
    if (!configure(*this)) {
        const Error e = lastError();
        close();
        d_->error = e;
        return false;
    }
    return true;
}

void Database::close() {
    // The connection is closed first, so the scratch file is unlinked only after SQLite has let go
    // of it.
    closeConnection();
    dropScratchFile(d_.get());
}

void Database::closeConnection() {
    if (!d_->db) return;
    // The set is copied before the loop, so recordsetDetach runs without the loop walking the
    // container itself; the set is cleared afterwards.
    for (RecordsetImpl* r :
         std::vector<RecordsetImpl*>(d_->recordsets.begin(), d_->recordsets.end()))
        recordsetDetach(r);
    d_->recordsets.clear();
    // Every registered Statement is finalized and unlinked, so none keeps a handle into the closed
    // connection.
    for (Statement* s : d_->statements) {
        if (s->stmt_) sqlite3_finalize(s->stmt_);
        s->stmt_ = nullptr;
        s->db_ = nullptr;
    }
    d_->statements.clear();
    // sqlite3_close_v2 defers the actual close while anything still uses the handle.
    sqlite3_close_v2(d_->db);
    d_->db = nullptr;
    // Per-connection state is reset: cached translations, transaction levels and the abort, and
    // the meta and scratch flags, so the next connection checks them again. scratchPath and
    // scratchLock are kept.
    d_->translations.clear();
    d_->begun.clear();
    d_->txDepth = 0;
    d_->aborted = {};
    d_->metaChecked = false;
    d_->scratchAttached = false;
}

bool Database::hasScratch() const {
    return d_->scratchAttached;
}

// Writes a compacted copy to target with VACUUM INTO. The target must not exist, and a failed copy
// is removed.
bool Database::compactInto(const QString& target) {
    if (!isOpen()) return setError(ErrNotOpen, QStringLiteral("No database is open.")), false;
    if (QFileInfo::exists(target)) {
        setError(ErrTableExists, QStringLiteral("Database '%1' already exists.").arg(target));
        return false;
    }
    Statement st = prepare(QStringLiteral("VACUUM INTO ?"));
    if (!st.isValid()) return false;
    st.bindText(1, target);
    if (!st.exec()) {
        QFile::remove(target);
        return false;
    }
    return true;
}

// Replaces the open file by its compacted copy: build the copy beside the file, close the
// connection, rename the copy over the file, then reopen in the same mode.
bool Database::compact() {
    if (!isOpen()) return setError(ErrNotOpen, QStringLiteral("No database is open.")), false;
    // Closing the connection below would drop an open transaction.
    if (inTransaction()) {
        setError(ErrUnsupported, QStringLiteral("Cannot compact inside a transaction."));
        return false;
    }
    const QString p = d_->path;
    const QString tmp = p + QStringLiteral(".compact-tmp");
    // A copy left by an earlier run would make compactInto refuse, so it is removed first.
    QFile::remove(tmp);
    if (!compactInto(tmp)) return false;
    const bool ro = d_->readOnly;
    // The scratch tables live on across the reopening.
    const bool scratch = d_->scratchAttached;
    // closeConnection rather than close: the scratch file and its lock survive and are attached
    // again after the reopening.
    closeConnection();
    // rename(2) replaces the target atomically; the old file stays until it succeeded.
    if (std::rename(QFile::encodeName(tmp).constData(), QFile::encodeName(p).constData()) != 0) {
        QFile::remove(tmp);
        // After a failed rename the original file is reopened, so the Database stays usable. The
        // error set next replaces any error from the reopening.
        if (openFile(p, ro) && scratch) attachScratch(*this);
        setError(ErrEngine, QStringLiteral("Cannot replace '%1' by its compacted copy.").arg(p));
        return false;
    }
    return openFile(p, ro) && (!scratch || attachScratch(*this));
}

// Prepares exactly one statement and registers the Statement in the impl, so closeConnection can
// finalize it. Every failure is also copied into the returned Statement.
Statement Database::prepare(const QString& sql) {
    Statement st;
    if (!isOpen()) {
        setError(ErrNotOpen, QStringLiteral("No database is open."));
        st.error_ = lastError();
        return st;
    }
    const QByteArray b = sql.toUtf8();
    const char* tail = nullptr;
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v3(d_->db, b.constData(), int(b.size()), SQLITE_PREPARE_PERSISTENT, &s,
                           &tail) != SQLITE_OK) {
        setSqliteError();
        st.error_ = lastError();
        return st;
    }
    // One statement per call: text after the first statement is refused unless it is blank, so
    // "SELECT 1; DROP TABLE t" fails.
    if (tail && QByteArray(tail).trimmed().size() > 0) {
        sqlite3_finalize(s);
        setError(ErrSyntax, QStringLiteral("Characters found after end of SQL statement."));
        st.error_ = lastError();
        return st;
    }
    // Text made only of blanks or comments prepares with SQLITE_OK but gives no statement.
    if (!s) {
        setError(ErrSyntax, QStringLiteral("Invalid SQL statement: empty."));
        st.error_ = lastError();
        return st;
    }
    st.stmt_ = s;
    st.db_ = this;
    d_->statements.insert(&st);
    return st;
}

// Runs engine SQL as it is, with no Jet translation and no authorizer check, because userSql stays
// off. Parameters are bound only when some are given.
bool execNative(Database& db, const QString& sql, const QVariantList& params) {
    Statement st = db.prepare(sql);
    if (!st.isValid()) return false;
    if (!params.isEmpty() && !st.bindAll(params)) return false;
    if (!st.exec()) return false;
    return true;
}

// Looks up a saved query's SQL by name for the translator. Any failure counts as no such query.
static std::optional<QString> lookupQuery(Database& db, const QString& name) {
    if (!db.isOpen()) return std::nullopt;
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db.handle(), "SELECT \"SQL\" FROM \"MSysQxQueries\" WHERE \"Name\" = ?",
                           -1, &s, nullptr) != SQLITE_OK) {
        sqlite3_finalize(s);
        return std::nullopt;
    }
    const QByteArray n = name.toUtf8();
    sqlite3_bind_text(s, 1, n.constData(), int(n.size()), SQLITE_TRANSIENT);
    std::optional<QString> r;
    // Name is declared COLLATE NOCASE, so the lookup ignores case.
    if (sqlite3_step(s) == SQLITE_ROW)
        r = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
    sqlite3_finalize(s);
    // A table of the same name wins (the namespaces are kept apart by the catalogue).
    if (r && db.catalogue().tableExists(name)) return std::nullopt;
    return r;
}

// Translations are cached per connection, keyed by the exact Jet text, so texts that differ only
// in case or spacing are translated separately.
static bool translateCached(Database& db, const QString& jetSql, jet::Translation* t) {
    auto& cache = db.impl()->translations;
    const auto it = cache.constFind(jetSql);
    if (it != cache.cend()) {
        *t = it.value();
        return true;
    }
    Error e;
    if (!jet::translate(jetSql, t, &e, [&db](const QString& n) { return lookupQuery(db, n); })) {
        db.setError(e.number, e.description);
        return false;
    }
    // Once the cache holds more than 256 entries it is emptied entirely, rather than losing one
    // entry at a time.
    if (cache.size() > 256) cache.clear();
    // Statements that read saved queries are not cached: the query text may change.
    cache.insert(jetSql, *t);
    return true;
}

// For SELECT INTO and INSERT ... SELECT this returns only the SELECT part. A translation error
// gives an empty string, with the cause in lastError.
QString Database::translate(const QString& jetSql) {
    jet::Translation t;
    clearError();
    if (!translateCached(*this, jetSql, &t)) return {};
    switch (t.kind) {
        case jet::Translation::SelectInto:
        case jet::Translation::InsertSelect:
            return t.selectSql;
        default:
            return t.sql;
    }
}

bool Database::returnsRows(const QString& jetSql) {
    jet::Translation t;
    clearError();
    if (!translateCached(*this, jetSql, &t)) return false;
    return t.kind == jet::Translation::Select || t.kind == jet::Translation::Transform;
}

static QString writeSql(Database& db, const jet::Translation& t);

Statement Database::prepareJet(const QString& jetSql) {
    jet::Translation t;
    clearError();
    if (!translateCached(*this, jetSql, &t)) {
        Statement st;
        return st;
    }
    // Only plain selects and actions become a single statement. SELECT INTO, INSERT ... SELECT,
    // TRANSFORM and DDL need several steps or catalogue calls.
    if (t.kind != jet::Translation::Select && t.kind != jet::Translation::Action) {
        setError(ErrUnsupported, QStringLiteral("This statement cannot be prepared; run it with "
                                                "execute()."));
        return Statement();
    }
    // The same guard as execute: an action on an MSys or sqlite_ table is refused.
    if (t.kind == jet::Translation::Action && isSystemTable(t.intoTable)) {
        setError(ErrReadOnly, QStringLiteral("Cannot update. Database or object is read-only."));
        return Statement();
    }
    // An action is prepared in its checked form from writeSql, so its values are fitted to their
    // fields as execute does.
    return prepareUser(*this, t.kind == jet::Translation::Action ? writeSql(*this, t) : t.sql);
}

// Checks a Jet statement by translating and preparing it, without running it.
bool Database::check(const QString& jetSql) {
    jet::Translation t;
    clearError();
    if (!isOpen()) return setError(ErrNotOpen, QStringLiteral("No database is open.")), false;
    if (!translateCached(*this, jetSql, &t)) return false;
    QString sql = t.sql;
    if (t.kind == jet::Translation::SelectInto || t.kind == jet::Translation::InsertSelect)
        sql = t.selectSql;
    // TRANSFORM is checked without its pivot columns, since those need the pivot values from a run
    // of the query.
    if (t.kind == jet::Translation::Transform)
        sql = t.transformHead + QStringLiteral(" ") + t.transformRest + t.transformOrder;
    // A kind whose translation gives no SQL text passes on the translation alone.
    if (sql.isEmpty()) return true;
    Statement st = prepare(sql);
    return st.isValid();
}

// The fields of a table, cached for as long as the schema does not change (INSERT and
// UPDATE look them up for every statement).
static QVector<FieldDef> tableFields(Database& db, const QString& table) {
    DatabaseImpl* d = db.impl();
    int schema = -1;
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(d->db, "PRAGMA schema_version", -1, &s, nullptr) == SQLITE_OK &&
        sqlite3_step(s) == SQLITE_ROW)
        schema = sqlite3_column_int(s, 0);
    sqlite3_finalize(s);
    // schema_version changes with every schema change in the file, so a different value empties
    // the whole cache. A failed read gives -1.
    if (schema != d->fieldCacheSchema) {
        d->fieldCache.clear();
        d->fieldCacheSchema = schema;
    }
    const QString key = table.toLower();
    const auto it = d->fieldCache.constFind(key);
    if (it != d->fieldCache.cend()) return it.value();
    // An empty result, for a missing table or an error, is cached too until the schema changes.
    const QVector<FieldDef> f = db.catalogue().fields(table);
    d->fieldCache.insert(key, f);
    return f;
}

static const FieldDef* fieldNamed(const QVector<FieldDef>& fields, const QString& name) {
    for (const FieldDef& f : fields)
        if (f.name.compare(name, Qt::CaseInsensitive) == 0) return &f;
    return nullptr;
}

// The type and size arguments of jet_fit. A counter is checked as a long integer, and an unknown
// field gives "0, 0".
static QString fitArgs(const FieldDef* f) {
    if (!f) return QStringLiteral("0, 0");
    return QStringLiteral("%1, %2").arg(f->autoIncrement ? TypeLong : f->type).arg(f->size);
}

// Whether every value of a column declared `decl` fits field `f` as it is (bulk copies
// between tables of the same layout then run without a check per value).
static bool alreadyFits(const QString& decl, const FieldDef& f) {
    // A column with no declared type, such as an expression, always gets a check.
    if (decl.isEmpty()) return false;
    int type = 0, size = 0;
    jetTypeOf(decl, &type, &size);
    const int target = f.autoIncrement ? TypeLong : f.type;
    // Integer kinds are ranked by width, and a narrower or equal kind fits: Integer into Long
    // fits, Long into Integer does not.
    auto rank = [](int t) {
        switch (t) {
            case TypeByte:
                return 1;
            case TypeInteger:
                return 2;
            case TypeLong:
                return 3;
            case TypeBigInt:
                return 4;
            default:
                return 0;
        }
    };
    switch (target) {
        case TypeText:
        case TypeChar:
            // Text fits only when its declared size is known and not larger: text(10) fits
            // text(20), but text(30) or unsized text does not.
            return (type == TypeText || type == TypeChar) && size > 0 && size <= f.size;
        case TypeMemo:
            return type == TypeText || type == TypeChar || type == TypeMemo;
        case TypeByte:
        case TypeInteger:
        case TypeLong:
        case TypeBigInt:
            return rank(type) > 0 && rank(type) <= rank(target);
        case TypeDouble:
            // Double accepts every integer kind except BigInt, whose large values a double cannot
            // hold exactly.
            return type == TypeDouble || type == TypeSingle ||
                   (rank(type) > 0 && type != TypeBigInt);
        case TypeSingle:
        case TypeCurrency:
        case TypeDate:
        case TypeBoolean:
            return type == target;
        default:
            return false;
    }
}

// The SQL of an INSERT or UPDATE that checks every value against its field as record
// sets do: too long for a text field (3163), out of range for a number (6), not a number
// or date where one is needed (3464). `targets` names the field of each value in order.
static QString checkedWrite(Database& db, const jet::Translation& t, QStringList targets) {
    // Builds the checked SQL in one of two ways. With the translator's checkedSql, each numbered
    // marker pair around a value is replaced. Otherwise the SELECT is wrapped in a CTE and each of
    // its output columns is fitted. An empty result means no checked form could be made.
    const QVector<FieldDef> fields = tableFields(db, t.intoTable);
    if (fields.isEmpty()) return {};
    // Without a column list, the values go to the fields in table order.
    if (targets.isEmpty())
        for (const FieldDef& f : fields) targets << f.name;
    if (!t.checkedSql.isEmpty()) {
        // Columns of an INSERT ... SELECT that copy a column of a fitting type stay bare.
        QStringList decls;
        if (!t.selectSql.isEmpty()) {
            Statement sel = db.prepare(t.selectSql);
            for (int i = 0; i < sel.columnCount(); ++i) decls << sel.columnDeclType(i);
        }
        QString s = t.checkedSql;
        // Marker pairs are numbered from 0 in value order, and the loop stops at the first number
        // not present. A pair becomes jet_fit(value, type, size), or is removed when the copied
        // column already fits.
        for (int i = 0; s.contains(jet::fitOpen(i)); ++i) {
            const FieldDef* f = fieldNamed(fields, targets.value(i));
            if (f && alreadyFits(decls.value(i), *f)) {
                s.replace(jet::fitOpen(i), QString());
                s.replace(jet::fitClose(i), QString());
            } else {
                s.replace(jet::fitOpen(i), QStringLiteral("jet_fit("));
                s.replace(jet::fitClose(i), QStringLiteral(", %1)").arg(fitArgs(f)));
            }
        }
        return s;
    }
    if (t.selectSql.isEmpty()) return {};
    // The SELECT's items are not known one by one (*, UNION): check its output columns.
    Statement sel = db.prepare(t.selectSql);
    if (!sel.isValid()) return {};
    QStringList names, fitted, cols;
    for (int i = 0; i < sel.columnCount(); ++i) {
        const QString n = sel.columnName(i);
        // A repeated output name cannot be referred to unambiguously through qx_src, so no checked
        // form is made.
        if (names.contains(n, Qt::CaseInsensitive)) return {};
        names << n;
        const QString target = targets.value(i);
        cols << quoteIdent(target);
        const FieldDef* f = fieldNamed(fields, target);
        if (f && alreadyFits(sel.columnDeclType(i), *f))
            fitted << QStringLiteral("qx_src.%1").arg(quoteIdent(n));
        else
            fitted << QStringLiteral("jet_fit(qx_src.%1, %2)").arg(quoteIdent(n), fitArgs(f));
    }
    // Every SELECT column is read through the CTE as qx_src."name" and inserted into the target
    // field at the same position.
    return QStringLiteral("WITH qx_src AS (%1) INSERT INTO %2(%3) SELECT %4 FROM qx_src")
        .arg(t.selectSql, quoteIdent(t.intoTable), cols.join(QStringLiteral(", ")),
             fitted.join(QStringLiteral(", ")));
}

// What an action statement runs: INSERT and UPDATE in their checked form.
static QString writeSql(Database& db, const jet::Translation& t) {
    // Statements with neither a checked form nor a SELECT part, for example DELETE, run as
    // translated.
    if (t.checkedSql.isEmpty() && t.selectSql.isEmpty()) return t.sql;
    const QString s = checkedWrite(db, t, t.columns);
    // When no checked form can be built, for example for an unknown table or repeated column
    // names, the plain translation runs.
    return s.isEmpty() ? t.sql : s;
}

// The field type for an expression column of SELECT ... INTO: the translator's result
// type, else the widest kind among the column's non-Null values (integer < real < text;
// text that is all dates makes a Date).
static FieldDef intoType(int exType) {
    switch (exType) {
        case jet::Ex::Long:
            return FieldDef::number(QString(), TypeLong);
        case jet::Ex::Double:
            return FieldDef::number(QString(), TypeDouble);
        case jet::Ex::Currency:
            return FieldDef::number(QString(), TypeCurrency);
        case jet::Ex::Text:
            return FieldDef::text(QString(), 255);
        case jet::Ex::Date:
            return FieldDef::number(QString(), TypeDate);
        case jet::Ex::Bool:
            return FieldDef::number(QString(), TypeBoolean);
        default:
            return FieldDef::typed(QString(), 0);
    }
}

// Accepts yyyy-mm-dd, optionally followed by a space and hh:mm:ss. The digits are not
// range-checked.
static bool isIsoDate(const QString& s) {
    static const QRegularExpression re(
        QStringLiteral("^\\d{4}-\\d{2}-\\d{2}( \\d{2}:\\d{2}:\\d{2})?$"));
    return re.match(s).hasMatch();
}

// SELECT ... INTO: the new table takes each column's declared type from its origin.
static bool selectInto(Database& db, const jet::Translation& t, const QVariantList& params) {
    QString schema;
    bool attached = false;
    if (!t.intoFile.isEmpty()) {
        if (!QFileInfo::exists(t.intoFile)) {
            db.setError(ErrFileNotFound,
                        QStringLiteral("Could not find file '%1'.").arg(t.intoFile));
            return false;
        }
        if (!execNative(db, QStringLiteral("ATTACH DATABASE ? AS qx_into"), {t.intoFile}))
            return false;
        attached = true;
        schema = QStringLiteral("qx_into.");
    }
    auto detach = [&] {
        if (attached) execNative(db, QStringLiteral("DETACH DATABASE qx_into"));
    };
    Statement sel = prepareUser(db, t.selectSql);
    if (!sel.isValid()) return detach(), false;
    QStringList cols;
    QStringList names;
    const int nc = sel.columnCount();
    QVector<FieldDef> types(nc);
    bool scan = false;
    for (int i = 0; i < nc; ++i) {
        const QString decl = sel.columnDeclType(i);
        // A column read straight from a table keeps that column's declared type.
        if (!decl.isEmpty()) {
            jetTypeOf(decl, &types[i].type, &types[i].size);
            continue;
        }
        // itemTypes is used only when it has exactly one entry per output column.
        types[i] = intoType(t.itemTypes.size() == nc ? t.itemTypes[i] : int(jet::Ex::Unknown));
        if (types[i].type == 0) scan = true;
    }
    if (scan) {
        // 0 none yet, 1 integer, 2 real, 3 date text, 4 text, 5 blob
        QVector<int> widest(nc, 0);
        QVector<int> longest(nc, 0);
        if (!params.isEmpty() && !sel.bindAll(params)) return detach(), false;
        while (sel.next()) {
            for (int i = 0; i < nc; ++i) {
                if (types[i].type != 0) continue;
                int k = 0;
                switch (sel.sqliteType(i)) {
                    case SQLITE_INTEGER:
                        k = 1;
                        break;
                    case SQLITE_FLOAT:
                        k = 2;
                        break;
                    case SQLITE_TEXT: {
                        const QString v = sel.textValue(i);
                        longest[i] = std::max(longest[i], int(v.size()));
                        // Date text counts as a date only while the column has seen nothing else.
                        // Values 5, 2.5 and Null give widest 2 (Double); values 5 and then date
                        // text give 4 (text).
                        k = widest[i] <= 3 && isIsoDate(v) ? 3 : 4;
                        if (k == 3 && widest[i] > 0 && widest[i] < 3) k = 4;
                        break;
                    }
                    case SQLITE_BLOB:
                        k = 5;
                        break;
                    default:
                        break;
                }
                if (k == 0) continue;
                // Numbers and dates together make text.
                if ((widest[i] == 3 && k < 3 && k > 0) ||
                    (k == 3 && widest[i] > 0 && widest[i] < 3))
                    k = 4;
                // The kinds only grow, so one blob value (5) makes the column binary even after
                // text.
                widest[i] = std::max(widest[i], k);
            }
        }
        // The scan runs the SELECT to its end once; a step error stops here.
        if (!sel.ok()) return detach(), false;
        for (int i = 0; i < nc; ++i) {
            if (types[i].type != 0) continue;
            switch (widest[i]) {
                case 1:
                    types[i] = FieldDef::number(QString(), TypeLong);
                    break;
                case 2:
                    types[i] = FieldDef::number(QString(), TypeDouble);
                    break;
                case 3:
                    types[i] = FieldDef::number(QString(), TypeDate);
                    break;
                case 5:
                    types[i] = FieldDef::number(QString(), TypeBinary);
                    break;
                // A column holding only Nulls (widest 0) or any plain text becomes text(255), or
                // memo once a value passes 255 characters.
                default:
                    types[i] = longest[i] > 255 ? FieldDef::memo(QString())
                                                : FieldDef::text(QString(), 255);
                    break;
            }
        }
    }
    for (int i = 0; i < nc; ++i) {
        QString name = sel.columnName(i);
        // Jet names an unnamed expression "Expr1000", "Expr1001", ...
        if (name.contains(u'(') || name.isEmpty()) name = QStringLiteral("Expr%1").arg(1000 + i);
        QString base = name;
        for (int k = 2; names.contains(name, Qt::CaseInsensitive); ++k)
            name = base + QString::number(k);
        names << name;
        const FieldDef& f = types[i];
        QString colDecl = declaredType(f);
        // An auto-increment source becomes a plain long integer (Jet does the same).
        if (f.type == TypeText || f.type == TypeMemo || f.type == TypeChar)
            colDecl += QStringLiteral(" COLLATE NOCASE");
        // Text kinds get COLLATE NOCASE, so comparisons on the new table ignore case.
        cols << quoteIdent(name) + u' ' + colDecl;
    }
    sel.reset();
    Transaction tx(db);
    if (!tx.ok()) return detach(), false;
    // A target in the open file is removed through the catalogue's deleteTable. One in another
    // file is dropped by plain SQL, and that result is not checked.
    if (t.intoFile.isEmpty() && db.catalogue().tableExists(t.intoTable)) {
        // Jet's SELECT INTO replaces an existing table.
        if (!db.catalogue().deleteTable(t.intoTable)) return detach(), false;
    } else if (!t.intoFile.isEmpty()) {
        execNative(
            db, QStringLiteral("DROP TABLE IF EXISTS %1%2").arg(schema, quoteIdent(t.intoTable)));
    }
    if (!execNative(db, QStringLiteral("CREATE TABLE %1%2(%3)")
                            .arg(schema, quoteIdent(t.intoTable), cols.join(QStringLiteral(", ")))))
        return detach(), false;
    QStringList quoted;
    for (const QString& n : names) quoted << quoteIdent(n);
    // The copy runs the SELECT again inside the INSERT, with the same parameters bound.
    Statement ins = db.prepare(
        QStringLiteral("INSERT INTO %1%2(%3) %4")
            .arg(schema, quoteIdent(t.intoTable), quoted.join(QStringLiteral(", ")), t.selectSql));
    if (!ins.isValid() || (!params.isEmpty() && !ins.bindAll(params)) || !ins.exec())
        return detach(), false;
    // Read before commit and detach run statements of their own, then stored at the end, so the
    // caller's row count is that of the copy.
    const qint64 n = db.rowsAffected();
    ins = Statement();
    sel = Statement();
    if (!tx.commit()) return detach(), false;
    detach();
    db.impl()->changes = n;
    return true;
}

// INSERT INTO t SELECT ... without a column list maps the SELECT's columns by name.
static bool insertSelect(Database& db, const jet::Translation& t, const QVariantList& params) {
    const QVector<FieldDef> fields = db.catalogue().fields(t.intoTable);
    if (fields.isEmpty()) {
        db.setError(
            ErrNoSuchTable,
            QStringLiteral("The engine cannot find the output table '%1'.").arg(t.intoTable));
        return false;
    }
    Statement sel = prepareUser(db, t.selectSql);
    if (!sel.isValid()) return false;
    QStringList cols;
    // Each output column must name a target field, ignoring case, and the field's stored spelling
    // is used.
    for (int i = 0; i < sel.columnCount(); ++i) {
        const QString n = sel.columnName(i);
        auto it = std::find_if(fields.begin(), fields.end(), [&](const FieldDef& f) {
            return f.name.compare(n, Qt::CaseInsensitive) == 0;
        });
        if (it == fields.end()) {
            db.setError(ErrNoSuchField,
                        QStringLiteral("The INSERT INTO statement contains the following unknown "
                                       "field name: '%1'.")
                            .arg(n));
            return false;
        }
        cols << quoteIdent(it->name);
    }
    QStringList targets;
    for (int i = 0; i < sel.columnCount(); ++i) targets << sel.columnName(i);
    // The SELECT statement is released before the INSERT is built and prepared.
    sel = Statement();
    jet::Translation checked = t;
    // checkedSql here holds only the SELECT part. It is wrapped into the INSERT with the mapped
    // column list, so checkedWrite pairs each marker with targets in the same order.
    if (!t.checkedSql.isEmpty())
        checked.checkedSql =
            QStringLiteral("INSERT INTO %1(%2) %3")
                .arg(quoteIdent(t.intoTable), cols.join(QStringLiteral(", ")), t.checkedSql);
    QString sql = checkedWrite(db, checked, targets);
    // Without a checked form, the rows are copied unchecked under the mapped column list.
    if (sql.isEmpty())
        sql = QStringLiteral("INSERT INTO %1(%2) %3")
                  .arg(quoteIdent(t.intoTable), cols.join(QStringLiteral(", ")), t.selectSql);
    Statement ins = prepareUser(db, sql);
    if (!ins.isValid() || (!params.isEmpty() && !ins.bindAll(params))) return false;
    return ins.exec();
}

// Gives the SQL literal the pivot is compared with, and puts the column heading in *label. Null
// gets the heading "<>". A real compares with 17 significant digits, enough to carry a double
// exactly, while its heading uses Jet's number text.
static QString pivotLiteral(const Statement& s, int i, QString* label) {
    switch (s.sqliteType(i)) {
        case SQLITE_NULL:
            *label = QStringLiteral("<>");
            return QStringLiteral("NULL");
        case SQLITE_INTEGER:
            *label = QString::number(s.intValue(i));
            return *label;
        case SQLITE_FLOAT:
            *label = jetNumberText(s.doubleValue(i));
            return QString::number(s.doubleValue(i), 'g', 17);
        default:
            *label = s.textValue(i);
            return quoteLiteral(*label);
    }
}

// TRANSFORM runs in two phases: the pivot values, then one aggregate column per value.
QString transformSql(Database& db, const jet::Translation& t, const QVariantList& params) {
    // With pivot values 'A' and 'B' and aggregate Sum, the result is the head, then Sum(CASE WHEN
    // (p) = 'A' THEN v END) AS "A" and the same for "B", then the rest and the ORDER BY.
    QStringList lits, labels;
    if (!t.pivotValues.isEmpty()) {
        for (const QString& v : t.pivotValues) {
            lits << v;
            QString l = v;
            // A quoted fixed value loses its outer quotes and doubled inner quotes for its
            // heading, so 'It''s' is headed It's.
            if (l.startsWith(u'\''))
                l = l.mid(1, l.size() - 2).replace(QStringLiteral("''"), QStringLiteral("'"));
            labels << l;
        }
    } else {
        // Without fixed values, the distinct pivot values are read with the query's own FROM/WHERE
        // and parameters; ORDER BY 1 sorts the columns by value.
        Statement st = db.prepare(
            QStringLiteral("SELECT DISTINCT %1 %2 ORDER BY 1").arg(t.pivotExpr, t.transformRest));
        if (!st.isValid()) return {};
        if (!params.isEmpty() && !st.bindAll(params)) return {};
        while (st.next()) {
            QString label;
            lits << pivotLiteral(st, 0, &label);
            labels << label;
        }
        if (!st.ok()) return {};
    }
    QString s = t.transformHead;
    for (int i = 0; i < lits.size(); ++i) {
        // Null never equals anything, so its column tests IS NULL instead.
        const QString cond = lits[i] == u"NULL"
                                 ? QStringLiteral("(%1) IS NULL").arg(t.pivotExpr)
                                 : QStringLiteral("(%1) = %2").arg(t.pivotExpr, lits[i]);
        s += QStringLiteral(", ") +
             t.transformAgg.arg(
                 QStringLiteral("CASE WHEN %1 THEN %2 END").arg(cond, t.transformValue)) +
             QStringLiteral(" AS ") + quoteIdent(labels[i]);
    }
    return s + u' ' + t.transformRest + t.transformOrder;
}

// DDL kinds are carried out by Catalogue calls. A kind not listed here returns false without
// setting an error.
static bool runDdl(Database& db, const jet::Translation& t) {
    Catalogue& c = db.catalogue();
    switch (t.kind) {
        case jet::Translation::CreateIndex:
            return c.createIndex(t.intoTable, t.index);
        case jet::Translation::DropIndex:
            return c.deleteIndex(t.intoTable, t.index.name);
        case jet::Translation::CreateTable:
            return c.createTable(t.intoTable, t.fields);
        case jet::Translation::AlterAdd:
            return c.addField(t.intoTable, t.fields.value(0));
        case jet::Translation::AlterDrop:
            return c.deleteField(t.intoTable, t.fieldName);
        default:
            return false;
    }
}

// Runs an action or DDL statement. Select and Transform are refused with ErrUnsupported, and
// execute clears the error and the row count first.
bool Database::execute(const QString& jetSql, const QVariantList& params) {
    clearError();
    d_->changes = 0;
    if (!isOpen()) return setError(ErrNotOpen, QStringLiteral("No database is open.")), false;
    jet::Translation t;
    if (!translateCached(*this, jetSql, &t)) return false;
    // Every kind that writes is refused when it targets an MSys or sqlite_ table.
    if (t.kind != jet::Translation::Select && t.kind != jet::Translation::Transform &&
        isSystemTable(t.intoTable)) {
        setError(ErrReadOnly, QStringLiteral("Cannot update. Database or object is read-only."));
        return false;
    }
    switch (t.kind) {
        case jet::Translation::SelectInto:
            return selectInto(*this, t, params);
        case jet::Translation::InsertSelect:
            return insertSelect(*this, t, params);
        case jet::Translation::Transform:
            setError(ErrUnsupported, QStringLiteral("A crosstab query returns rows; open it as a "
                                                    "record set."));
            return false;
        case jet::Translation::Select:
            setError(ErrUnsupported,
                     QStringLiteral("Cannot execute a select query; open it as a record set."));
            return false;
        case jet::Translation::Action:
            // DROP TABLE goes through the catalogue's deleteTable rather than running as SQL.
            if (t.sql.startsWith(QLatin1String("DROP TABLE")))
                return catalogue_.deleteTable(t.intoTable);
            break;
        default:
            return runDdl(*this, t);
    }
    Statement st = prepareUser(*this, writeSql(*this, t));
    if (!st.isValid()) return false;
    if (!st.bindAll(params)) return false;
    return st.exec();
}

// The callback returns false after the first row, so only the first column of the first row is
// read. No row, or an error, gives a null QVariant.
QVariant Database::scalar(const QString& jetSql, const QVariantList& params) {
    QVariant v;
    forEachRow(jetSql, params, [&](const Statement& s) {
        v = s.value(0);
        return false;
    });
    return v;
}

bool Database::forEachRow(const QString& jetSql, const QVariantList& params,
                          const std::function<bool(const Statement&)>& row) {
    clearError();
    jet::Translation t;
    if (!isOpen()) return setError(ErrNotOpen, QStringLiteral("No database is open.")), false;
    if (!translateCached(*this, jetSql, &t)) return false;
    QString sql = t.sql;
    if (t.kind == jet::Translation::Transform) {
        sql = transformSql(*this, t, params);
        if (sql.isEmpty()) return false;
    } else if (t.kind != jet::Translation::Select) {
        setError(ErrUnsupported, QStringLiteral("Not a select query."));
        return false;
    }
    Statement st = prepareUser(*this, sql);
    if (!st.isValid()) return false;
    if (!st.bindAll(params)) return false;
    // Stopping early at the callback's request counts as success.
    while (st.next())
        if (!row(st)) return true;
    return st.ok();
}

// Names and column vectors are set up on the first row, so a query with no rows gives no names
// either.
Rows Database::fetchAll(const QString& jetSql, const QVariantList& params) {
    Rows r;
    bool first = true;
    forEachRow(jetSql, params, [&](const Statement& s) {
        if (first) {
            for (int i = 0; i < s.columnCount(); ++i) r.names << s.columnName(i);
            r.columns.resize(size_t(s.columnCount()));
            first = false;
        }
        for (int i = 0; i < s.columnCount(); ++i) r.columns[size_t(i)].push_back(s.value(i));
        return true;
    });
    return r;
}

// begin/commit/rollback nest: the outermost begin() runs BEGIN IMMEDIATE, one inside a
// transaction (its own or a Transaction's) makes a savepoint that its commit() releases and
// its rollback() undoes. Only the outermost commit() makes the changes durable.
bool Database::begin() {
    if (!isOpen()) return setError(ErrNotOpen, QStringLiteral("No database is open.")), false;
    clearError();
    // With no transaction open and no abort pending, every level begin() recorded has ended. For
    // example, txDepth 3 with 2 begun entries leaves txDepth 1.
    if (!inTransaction() && !d_->aborted) {
        // Levels of a transaction ended by SQL text.
        d_->txDepth = std::max(0, d_->txDepth - int(d_->begun.size()));
        d_->begun.clear();
    }
    // Each call gets a fresh name, so nested savepoints never share a name.
    const QString name = QStringLiteral("qx_begin%1").arg(++d_->savepointSeq);
    bool outer = false;
    if (!openLevel(*this, name, &outer)) return false;
    // An empty entry marks the outer level, and endBegun then runs COMMIT or ROLLBACK rather than
    // using a savepoint.
    d_->begun << (outer ? QString() : name);
    return true;
}
bool Database::commit() {
    return endBegun(true);
}
bool Database::rollback() {
    return endBegun(false);
}
bool Database::endBegun(bool commit) {
    if (!isOpen()) return setError(ErrNotOpen, QStringLiteral("No database is open.")), false;
    clearError();
    // Nothing was begun, or the transaction ended without an abort: the stale levels are dropped
    // and the call fails with ErrNoTransaction.
    if (d_->begun.isEmpty() || (!inTransaction() && !d_->aborted)) {
        d_->txDepth = std::max(0, d_->txDepth - int(d_->begun.size()));
        d_->begun.clear();
        return setError(ErrNoTransaction, commit
                                              ? QStringLiteral("Commit without a transaction.")
                                              : QStringLiteral("Rollback without a transaction.")),
               false;
    }
    // Levels close last-in, first-out.
    const QString name = d_->begun.takeLast();
    return closeLevel(*this, name, name.isEmpty(), commit);
}
bool Database::savepoint(const QString& name) {
    return execNative(*this, QStringLiteral("SAVEPOINT ") + quoteIdent(name));
}
bool Database::release(const QString& name) {
    return execNative(*this, QStringLiteral("RELEASE ") + quoteIdent(name));
}
bool Database::rollbackTo(const QString& name) {
    // ROLLBACK TO undoes the work but leaves the savepoint open, and the RELEASE that follows ends
    // it, so rollback() closes its level just as commit() does.
    return execNative(*this, QStringLiteral("ROLLBACK TO ") + quoteIdent(name)) && release(name);
}

}  // namespace qx::db
