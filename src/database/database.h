#pragma once
// One site database file: Jet-dialect statements, prepared statements, record sets,
// transactions and the catalogue.

#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

#include "database/catalogue.h"
#include "database/dbtypes.h"
#include "database/recordset.h"
#include "database/statement.h"

struct sqlite3;

namespace qx::db {

struct DatabaseImpl;

class Database {
  public:
    Database();
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // A new file (refused when it exists): metadata tables, UTF-8, NOCASE text sort order.
    bool create(const QString& path);
    // An existing file only; a real Jet file is refused with a message to convert it.
    bool open(const QString& path, bool readOnly = false);
    void close();  // finalises every statement and record set; removes the scratch tables
    bool isOpen() const;
    // Whether the scratch database (tables outside the site file, see Catalogue) is in use.
    bool hasScratch() const;
    QString path() const;

    // Compacts into `target` (VACUUM INTO). compact() compacts in place: into a temporary
    // file, then swapped in atomically only when that succeeded.
    bool compactInto(const QString& target);
    bool compact();

    // One Jet-dialect statement (a trailing ";" allowed). Action statements report
    // rowsAffected(); SELECT ... INTO creates the table keeping source types and sizes.
    bool execute(const QString& jetSql, const QVariantList& params = {});
    qint64 rowsAffected() const;
    qint64 lastInsertRowId() const;
    // First column of the first row of a Jet SELECT; Null when no row (or on error).
    QVariant scalar(const QString& jetSql, const QVariantList& params = {});
    // Translates and prepares without running (the "test a query definition" check).
    bool check(const QString& jetSql);
    // The translated SQLite text of a Jet statement (empty + lastError on failure).
    QString translate(const QString& jetSql);
    // True when the statement returns rows (SELECT without INTO, TRANSFORM).
    bool returnsRows(const QString& jetSql);

    // Prepared statements. prepareJet translates first; prepare takes SQLite's dialect.
    Statement prepare(const QString& sqliteSql);
    Statement prepareJet(const QString& jetSql);

    // Bulk read of a Jet SELECT, row by row, without QVariant boxing. The callback gets the
    // statement positioned on each row and returns false to stop.
    bool forEachRow(const QString& jetSql, const QVariantList& params,
                    const std::function<bool(const Statement&)>& row);
    // All rows column-wise (GetRows of the whole result).
    Rows fetchAll(const QString& jetSql, const QVariantList& params = {});

    // Record sets.
    Recordset openTable(const QString& table, const QString& index = {});
    Recordset openRecordset(const QString& tableOrSql, RecordsetType type = RecordsetType::Dynaset,
                            const QVariantList& params = {});

    // Transactions. begin() nests: outermost it runs BEGIN IMMEDIATE, inside a transaction it
    // makes a savepoint; each commit()/rollback() ends the innermost begin() (ErrNoTransaction
    // when none is open). After a failure that ended the transaction (see abortedBy()) every
    // statement fails and every commit() reports that failure until the last level ends.
    bool begin();
    bool commit();
    bool rollback();
    bool inTransaction() const;
    bool savepoint(const QString& name);
    bool release(const QString& name);
    bool rollbackTo(const QString& name);

    Catalogue& catalogue();

    const Error& lastError() const;
    void setError(int number, const QString& description);
    void clearError();
    // From the connection's last SQLite error; constraint failures as ErrDuplicateKey,
    // ErrRequired or ErrNullInKey; a full disk, a lock, a read-only file, a disk error,
    // damage and lack of memory with their own numbers (see isRowError()).
    void setSqliteError();
    // The failure that ended the open transaction; none while it goes on (or none is open).
    const Error& abortedBy() const;

    sqlite3* handle() const;  // engine-internal use only
    DatabaseImpl* impl() const { return d_.get(); }

  private:
    bool openFile(const QString& path, bool readOnly);
    void closeConnection();  // keeps the scratch file
    void noteFailure(bool fatal);
    bool endBegun(bool commit);
    std::unique_ptr<DatabaseImpl> d_;
    Catalogue catalogue_;
};

}  // namespace qx::db
