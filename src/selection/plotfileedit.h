#pragma once
// The "PlotFile Edit" window's work without its widgets: creating plotfiles, listing their
// objects, adding objects typed as Unit-ID or an ID range, highlighted on the plot or held
// by the workbook clipboard, and deleting them. A plotfile never holds an object twice:
// every add inserts only the objects it does not hold yet.

#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

#include "database/engine.h"
#include "selection/pointset.h"
#include "shell/progress.h"

namespace qx::sel {

struct PlotfileObject {
    QString unit, id;  // as stored (ID right-justified)
    bool operator==(const PlotfileObject&) const = default;
};

class PlotfileEditor {
  public:
    // Ranges longer than this are confirmed first.
    static constexpr qint64 kConfirmRange = 10000;

    PlotfileEditor(db::Database& db, int unitWidth, int idWidth)
        : db_(db), unitWidth_(unitWidth), idWidth_(idWidth) {}

    // The plotfiles of the catalogue (lower case); in level mode the "->" ones only.
    QStringList plotfiles(bool levelMode = false);

    // "New": asks "Input Name of Plotfile" until the name is usable; an existing plotfile
    // or saved query of that name is replaced only when the user agrees, any other table
    // never. The created name (empty when nothing was created).
    QString createPlotfile(bool levelMode = false);

    // The grid: the distinct objects of P in Unit, ID order.
    std::vector<PlotfileObject> objects(const QString& plotfile);
    qint64 objectCount(const QString& plotfile);

    struct AddResult {
        bool ok = false;      // false: refused (message shown) or an engine failure
        qint64 added = 0;     // objects that were not in P before
        QStringList missing;  // "Unit-ID" of typed objects not in XYZ
        QString id;           // the ID box after the add (the stripped ID on a parity error)
    };
    // Manual entry: Unit box and ID box (a single ID or "first-last"). Each object found in
    // XYZ is added once; each missing one is reported. One transaction; `progress` can
    // stop a long range (what was added until then is kept).
    AddResult addTyped(const QString& plotfile, const QString& unit, const QString& idText,
                       Progress& progress);

    // "Add" from the plot: the objects whose first shot (suffix 0) shows in `colour`, on
    // screen only or anywhere in the point set, looked up by record counter in `plotTable`.
    AddResult addHighlighted(const QString& plotfile, const CurrentPlotState& state,
                             const QString& plotTable, Bgr colour, bool screenOnly);

    // "Paste Work- Book Data": the clipboard's objects (a plain message when it is empty).
    AddResult pasteClipboard(const QString& plotfile);

    // "Delete Current Record": every row of that object. False on an engine failure.
    bool deleteObject(const QString& plotfile, const PlotfileObject& o);
    // "Delete All Records", after asking.
    bool deleteAll(const QString& plotfile);
    // An edited grid ID: every row of the object takes the new ID, justified.
    bool changeId(const QString& plotfile, const PlotfileObject& o, const QString& newId);

  private:
    // Inserts the distinct (Unit, id) rows of `select` that P does not hold yet.
    bool insertNew(const QString& plotfile, const QString& select, const QVariantList& params,
                   qint64* added);
    db::Database& db_;
    int unitWidth_, idWidth_;
};

// Parses "first-last" (whole numbers, first <= last) of an ID range.
bool parseIdRange(const QString& text, qint64* first, qint64* last);

}  // namespace qx::sel
