#pragma once
// Bulk changes of stored values: the global change (chosen values of a text field replaced
// by a new value, in a whole table or only for the objects of a plotfile) and the level
// changes (level fields of Context set from plotfiles named "OLD->NEW"). Each change is
// counted before it runs, runs in one transaction, and keeps the old values of the rows it
// changed in a scratch table so that the latest change can be undone once.

#include <QString>
#include <QStringList>
#include <QVector>

#include "database/engine.h"

namespace qx::rec {

// Values per UPDATE statement of a global change.
inline constexpr int kValuesPerStatement = 40;

// Old values of the rows changed by the latest bulk change, by rowid of the changed table,
// in a scratch table outside the site file (gone when the database closes). Only the
// changed rows and fields are kept, and only for one change: the next change replaces it,
// so its size is bounded by the rows of that one change. A change records into a second
// table, made before its transaction, which replaces the held one only when the change
// committed; a failed change leaves the previous undo in place.
class UndoStore {
  public:
    // Whether an undo is held for `db` (its scratch table still exists).
    bool available(db::Database& db);
    // What Edit > "Undo" would undo ("" when nothing).
    QString description() const { return description_; }
    // Restores the old values in one transaction and forgets them. False with the engine's
    // error (nothing restored) or when nothing is held.
    bool undo(db::Database& db, qint64* rows = nullptr);
    // Forgets the held change (drops its scratch table).
    void clear(db::Database& db);

    // Used by the changes. start(), outside their transaction: a new record of `table`'s
    // `fields`. capture(), inside: copies the current values of the rows matched by `where`
    // (a Jet condition over the changed table, `params` bound); with `skipHeld` only those
    // not yet held (needed when an earlier statement of the change may match them again).
    // finish(), after it ended: the new record replaces the held one when `committed`,
    // else it is dropped.
    bool start(db::Database& db, const QString& table, const QStringList& fields,
               const QString& description);
    bool capture(db::Database& db, const QString& where, const QVariantList& params, bool skipHeld);
    void finish(db::Database& db, bool committed);

  private:
    struct Record {
        QString store;  // the scratch table
        QString table;
        QStringList fields;
        QString description;
    };
    Record held_, pending_;
    QString description_;
};

// ---------------------------------------------------------------------------------------
// Global change

struct TextField {
    QString name;  // as the table declares it
    int size = 0;  // characters (0 for memo)
};
// Text fields of `table` a global change may touch: every text field but Unit and ID.
QVector<TextField> changeableFields(db::Database& db, const QString& table);

struct GlobalChange {
    QString table;
    QString field;
    QStringList values;  // the values to replace
    QString newValue;    // stored as given ("" for the empty text)
    QString plotTable;   // empty: the whole table; else only objects listed in it
};

// Checks a global change before it runs: a known table, a changeable text field, at least
// one value, a new value that fits the field, a plot table with Unit and ID. "" when sound,
// else the message to show.
QString checkGlobalChange(db::Database& db, const GlobalChange& c);
// Rows the change would set (-1 on an engine failure).
qint64 countGlobalChange(db::Database& db, const GlobalChange& c);
// Unit, ID and the current value of each row the change would set, in Unit, ID order.
bool previewGlobalChange(db::Database& db, const GlobalChange& c, QVector<QStringList>* rows);

// "Plot": the shots of the objects holding the chosen values (the data-set choice is not
// applied), as a query for the plot commands; the values are written as quoted literals.
// Empty when no value is chosen or more than kValuesPerStatement are.
QString globalChangePlotQuery(const GlobalChange& c);
// The plot's title: the values joined by ", ", or "Global Change" when that is long.
QString globalChangePlotTitle(const GlobalChange& c);

struct ChangeResult {
    bool ok = false;
    qint64 rows = 0;     // rows changed
    int statements = 0;  // UPDATE statements run
    QString error;       // the check's message or the engine's description
};
// Runs the change, kValuesPerStatement values per statement, in one transaction; `undo`
// (optional) receives the old values.
ChangeResult applyGlobalChange(db::Database& db, const GlobalChange& c, UndoStore* undo);

// ---------------------------------------------------------------------------------------
// Level changes

// Fields of Context whose lower-case name contains "level", in field order.
QStringList levelFields(db::Database& db);
// The new level of a plotfile named "OLD->NEW": the text after the first "->" in upper
// case; "" when the name holds no "->".
QString newLevelOf(const QString& plotfile);
// Plotfiles whose name contains "->", from `plotfiles`, in order.
QStringList levelPlotfiles(const QStringList& plotfiles);

struct LevelStep {
    QString plotfile;
    QString newLevel;
};
// Context rows the steps would set (each object counted once per step and field).
qint64 countLevelChanges(db::Database& db, const QVector<LevelStep>& steps,
                         const QStringList& fields);
// Sets each field of `fields` to the step's new level for every Context object listed in
// the step's plotfile, step by step, all in one transaction; `undo` (optional) keeps the
// old values of every row touched (the first value seen, so the whole run is undone).
ChangeResult applyLevelChanges(db::Database& db, const QVector<LevelStep>& steps,
                               const QStringList& fields, UndoStore* undo);
// "Update All": one step per plotfile named with "->"; the others are returned in `skipped`.
QVector<LevelStep> levelSteps(const QStringList& plotfiles, QStringList* skipped);

}  // namespace qx::rec
