#pragma once
// The edit form's logic without widgets: the chosen field rows, the shot they show, typing,
// the prism shift, saving, coordinate propagation, deleting and the field lists.
//
// Invariants:
// - Saving is keyed by the shot last loaded (unit, ID, suffix), never by what the unit and
//   ID boxes hold, and nothing is written by typing alone: changes are written by
//   chkUpdate(), which asks first when leaving the shot.
// - Every write of one save (rows, prism shift, copies of the coordinates) is one
//   transaction: a value that does not fit its field refuses the whole save.
// - The prism shift is computed from the z text as it was before the first prism change,
//   so retyping the prism never shifts z twice.

#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <optional>

#include "database/engine.h"
#include "database/site.h"
#include "records/fieldlists.h"
#include "selection/pointset.h"
#include "selection/tablelists.h"

namespace qx::rec {

struct EditRow {
    FieldRef ref;         // table and field, lower case
    QString storedField;  // the field's stored spelling
    int type = db::TypeText;
    bool readOnly = false;  // key fields: names ending in "id", and unit / square
    bool marked = false;    // marked for removal (red label)
    QString text;           // what the box holds
    QString loaded;         // RowLoaded
    bool changed = false;   // RowChanged
    QString label() const { return ref.table + QLatin1Char('.') + ref.field; }
};

enum class ShowResult { Shown, NotInDatabase, Refused };
enum class SaveResult { NothingChanged, Saved, Declined, Refused, Failed };
enum class DeleteOption { Cancel = -1, ThisPoint = 0, EntireObject = 1 };

// State of the ID and suffix boxes and their arrows after a shot is shown.
struct IdBoxState {
    int maxId = 1;  // the ID arrows' maximum
    bool idRed = false;
    bool idArrowsEnabled = true;
    int idArrowPos = 0;
    int maxSuffix = 0;  // the suffix arrows' maximum
    bool suffixRed = false;
    int suffixArrowPos = 0;
};

// The table catalogue's lists for the open site (its overlay tables left out).
const sel::TableLists& siteTableLists(db::Site& site);

// Display text of a stored value for a field of Jet type `type` ("" for Null).
QString displayText(const QVariant& v, int type);
// Leading number of a text after blanks, as Jet's Val reads it ("  12A" -> 12; "A1" -> 0).
double leadingNumber(const QString& s);

class EditSession {
  public:
    // Field lists are kept in the site's settings file.
    explicit EditSession(db::Site& site);

    // --- Host connections (all optional)
    QString dataPath;            // start folder of the ".fld" dialogs
    QString imagePath;           // ImagePath; thumbnails live under it
    bool imagesEnabled = false;  // the main window's "Image" button is enabled
    CurrentPlotState* plot = nullptr;
    // Marks (unit, id, suffix) on the plot and returns its record counter there (0 when
    // it is not plotted).
    std::function<std::int32_t(const QString& unit, const QString& id, int suffix)> locateInPlot;
    std::function<void()> onPlotChanged;  // coordinates in the point set changed: repaint
    std::function<void()> onPlotRedraw;   // records were deleted: reload the plot's tables
    std::function<void(const QString&)> onCaption;

    // --- Field rows
    void refreshTables();  // the catalogue's plottable data tables
    const QStringList& dataTables() const { return tables_; }
    QStringList fieldsOf(const QString& table) const;  // lower case, stored order
    void loadFieldList();                              // from the database settings file
    const QVector<EditRow>& rows() const { return rows_; }
    FieldList fieldList() const;  // rows not marked for removal
    bool tableHasRows(const QString& table) const;
    // Adds the fields not yet shown as rows at the end; writes the list and shows the
    // current shot again. Returns how many rows were added.
    int addFields(const QString& table, const QStringList& fields);
    // Marks row i and removes every marked row; writes the list.
    void removeRow(int i);
    bool fieldListChanged() const { return listChanged_; }
    QString lastFieldListFile() const { return lastFile_; }
    // "Save Field List as ..." and "Open Saved Field List" through the prompter.
    bool saveFieldListAs();
    bool openFieldListDialog();
    bool openFieldList(const QString& file);  // replaces the rows from a ".fld" file

    // --- Typing
    // Sets row i's text; returns the index of another row the change rewrote (the z row of
    // a prism shift) or -1.
    int setRowText(int i, const QString& text);
    int restoreRow(int i);  // Escape; returns as setRowText
    bool hasChanges() const;
    double zShift() const { return zShift_; }
    bool zShiftPending() const { return zShiftPending_; }

    // --- The shot shown
    // Shows a shot. Pending changes of the shot shown before are offered for saving first;
    // either way they never carry over.
    ShowResult setFields(const QString& unit, const QString& id, int suffix,
                         std::int32_t recordCounter);
    // Forgets the shot shown (its pending changes are offered for saving first).
    void clearFields();
    bool hasObject() const { return hasObject_; }
    QString unit() const { return unit_; }
    QString id() const { return id_; }  // right-justified
    int suffix() const { return suffix_; }
    std::int32_t currentPoint() const { return currentPoint_; }
    const IdBoxState& idBox() const { return idBox_; }
    QString thumbnailPath() const;  // empty when there is none
    QStringList unsavedTables() const { return unsavedTables_; }

    // Writes the changed rows. With ask, "Save Changes?" comes first.
    SaveResult chkUpdate(bool ask);

    // --- Finding
    struct FindResult {
        enum Kind { Shown, NotInDatabase, ParityError, MaxId, Refused, Nothing } kind = Nothing;
        QString idText;  // what the ID box shows afterwards
    };
    FindResult find(const QString& unit, const QString& id, int suffix = 0);
    // The unit's highest numeric ID below "A" in XYZ (0 when none).
    int GetMaxID(const QString& unit);
    QString idFromArrow(int pos) const;
    int suffixFromArrow(int pos) const { return idBox_.maxSuffix - pos; }

    // --- Deleting
    DeleteOption defaultDeleteOption() const;
    bool pointOnlyAllowed() const { return idBox_.maxSuffix > 0; }
    bool deleteRecord(DeleteOption option);

    // --- Values of a row's field in its table ("Current Values")
    QStringList distinctValues(int row);

    // Closing: offers pending changes and writes the field list when it changed.
    void close();

  private:
    QString chooseIndex(const QString& table);
    QVariantList keysFor(const QString& table, const QString& index) const;
    void loadValues(bool keepChanged);
    void clearRows();
    EditRow makeRow(const FieldRef& r) const;
    void writeList();
    void caption(const QString& c) {
        if (onCaption) onCaption(c);
    }
    int rowOf(const QString& table, const QString& field) const;
    void resetShift();
    bool propagateCoordinates(double x, double y, double z);

    db::Site& site_;
    db::Database& db_;
    QString settingsFile_;
    QStringList tables_;
    QVector<EditRow> rows_;
    bool listChanged_ = false;
    QString lastFile_;

    bool hasObject_ = false;
    QString unit_, id_, lastUnit_;
    int suffix_ = 0;
    std::int32_t currentPoint_ = 0;
    IdBoxState idBox_;
    QStringList unsavedTables_;

    bool loading_ = false;
    double zShift_ = 0;
    bool zShiftPending_ = false;
    std::optional<QString> zBase_;  // z text before the first prism change
};

}  // namespace qx::rec
