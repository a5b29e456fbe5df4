#pragma once
// An editable grid model over one table of rejected records ("Field Errors", "<T> Errors").
// Such tables have no key and hold duplicates by design, so every row is addressed by its
// row id: an edit or a deletion touches exactly the row shown. Each edit is written at once,
// checked against its field's type and size first; a refused edit leaves the row as it was.

#include <QAbstractTableModel>
#include <QVector>
#include <vector>

#include "database/engine.h"

namespace qx::rec {

class ErrorTableModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    ErrorTableModel(db::Database& db, QObject* parent = nullptr);

    // Reads the table; false (lastError) when it cannot be read.
    bool load(const QString& table);
    QString table() const { return table_; }
    qint64 rowIdAt(int row) const {
        return row >= 0 && size_t(row) < rows_.size() ? rows_[size_t(row)].rowid : -1;
    }
    const QString& lastError() const { return error_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation o, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Writes the edit; an empty text is Null. False (lastError) when refused.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    // Appends empty rows at the end (any `row` appends).
    bool insertRows(int row, int count, const QModelIndex& parent = {}) override;
    // Deletes the rows shown at row..row+count-1, by row id, in one transaction.
    bool removeRows(int row, int count, const QModelIndex& parent = {}) override;

  Q_SIGNALS:
    // An edit was not written (the reason is lastError()).
    void refused(const QString& why);

  private:
    struct Row {
        qint64 rowid = 0;
        QVector<QVariant> values;
    };
    db::Database& db_;
    QString table_;
    QVector<db::FieldDef> fields_;
    std::vector<Row> rows_;
    QString error_;
};

}  // namespace qx::rec
