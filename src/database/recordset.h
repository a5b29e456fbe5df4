#pragma once
// Record sets over a table or a Jet SELECT.

#include <QString>
#include <QVariant>
#include <memory>

#include "database/dbtypes.h"

namespace qx::db {

class Database;

enum class RecordsetType {
    Table,     // a table in the order of a chosen index; Seek
    Dynaset,   // from SQL or a table name; updatable when it reads one table
    Snapshot,  // read-only copy
    ForwardOnly
};

enum class SeekOp { Equal, GreaterEqual };

class RecordsetImpl;

class Recordset {
  public:
    Recordset();
    ~Recordset();
    Recordset(Recordset&&) noexcept;
    Recordset& operator=(Recordset&&) noexcept;

    bool isOpen() const;
    void close();

    // Table-type: in the order of `index` (empty: rowid order) of `table`.
    bool setIndex(const QString& index);
    QString index() const;
    // Equality seek on 1-3 key values of the current index; positions on the first row in
    // index order whose keys equal them (noMatch() false) or leaves no current row.
    bool seek(const QVariantList& keys, SeekOp op = SeekOp::Equal);
    bool noMatch() const;

    bool moveFirst();
    bool moveLast();
    bool moveNext();
    bool movePrevious();
    bool bof() const;
    bool eof() const;
    // Number of rows: exact for table-type and after moveLast for the others.
    qint64 recordCount();

    // Up to n rows from the current one onwards (the current row moves past them).
    Rows getRows(int n);

    int fieldCount() const;
    QString fieldName(int i) const;
    int fieldIndex(const QString& name) const;  // -1 when absent (case-insensitive)
    QVariant value(int i) const;
    QVariant value(const QString& name) const;
    bool isUpdatable() const;

    bool addNew();
    bool edit();
    // Sets a field of the edited / new row (value converted as Jet would; errors:
    // type conversion, field too small, zero-length, overflow).
    bool setValue(int i, const QVariant& v);
    bool setValue(const QString& name, const QVariant& v);
    bool update();
    void cancelUpdate();
    bool deleteRow();  // deletes the current row; no current row until the next move

    // Row identity: the rowid of the current row, and the row last added or changed.
    qint64 bookmark() const;
    bool setBookmark(qint64 rowid);
    qint64 lastModified() const;

    const Error& lastError() const;

  private:
    friend class Database;
    std::unique_ptr<RecordsetImpl> d_;
};

}  // namespace qx::db
