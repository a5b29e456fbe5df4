#pragma once
// TablesFields: the small modal window that asks for one field of one plottable data table.
// The caller sets the caption and reads the result right after the window closes; the
// choice is also kept program-wide (PickedTable, PickedField) for the callers that read it
// later. Returned names are catalogue names in lower case: quote them before use in SQL.

#include <QDialog>
#include <QString>
#include <optional>

#include "database/engine.h"
#include "database/site.h"

class QListWidget;

namespace qx::rec {

struct PickedTableField {
    QString table;  // lower case
    QString field;  // lower case
    int type = 0;   // Jet type code
};

// Program-wide state of the record editing subsystem.
struct RecordsState {
    QString PickedTable, PickedField;  // empty after a cancel
    int PickedFieldType = 0;
};
RecordsState& recordsState();

class TablesFields : public QDialog {
    Q_OBJECT
  public:
    TablesFields(db::Site& site, const QString& caption, QWidget* parent = nullptr);

    // Shows the window modally; the choice, or nullopt when cancelled (also when OK was
    // pressed with no field to choose).
    static std::optional<PickedTableField> pick(db::Site& site, const QString& caption,
                                                QWidget* parent = nullptr);

    std::optional<PickedTableField> choice() const { return choice_; }
    QListWidget* tables() const { return tables_; }
    QListWidget* fields() const { return fields_; }

    void ok();  // "OK" and double-clicking a field
    void done(int r) override;

  private:
    void tableChosen();

    db::Database& db_;
    QListWidget* tables_;
    QListWidget* fields_;
    std::optional<PickedTableField> choice_;
};

}  // namespace qx::rec
