#pragma once
// The workbook clipboard: the table "$$clipboard$$" of (Unit, id) rows copied from the
// visible part of the plot, pasted into a new plot, a new subset, a subset or a plotfile.
// It lives from a copy until the next paste.

#include <QString>
#include <vector>

#include "database/engine.h"
#include "selection/plotcommands.h"

namespace qx::sel {

inline const QString kClipboardTable = QStringLiteral("$$clipboard$$");

bool clipboardExists(db::Database& db);
void dropClipboard(db::Database& db);

// Copies the shots of the plotted subsets strictly inside the visible window (hName and
// vName are the view's axis fields; limits as single-precision numbers) into a new
// clipboard table. Returns the rows copied: 0 and nothing made when no subset is plotted,
// -1 on an engine failure (lastError()).
qint64 CopyToClipboard(db::Database& db, const CurrentPlotState& state, const QString& hName,
                       const QString& vName, const Range& h, const Range& v);

// The shots of the clipboard's objects, each object once however many of its shots were
// copied.
QString pasteQuery();

// "Paste WorkBook Data": the clipboard's objects as a new plot, or as a new subset of the
// open one whose stored Query is blank; the clipboard table is gone afterwards.
PlotOutcome PasteWorkbookData(db::Database& db, CurrentPlotState& state, LoadColours colours = {});

// The subset menu's "Paste WorkBook Data": subset `index` is refilled with the union of
// its objects and the clipboard's (same name and number, stored Query blank), in one
// transaction; its old record range stays excluded in the point set. The clipboard table
// is gone afterwards. False with a message on failure, the tables unchanged.
bool PasteIntoSubset(db::Database& db, CurrentPlotState& state, std::size_t index,
                     LoadColours colours = {});

}  // namespace qx::sel
