#pragma once
// Saved queries: the parser that splits a query's text into its clauses, the list of
// plottable queries, checking a text without running it, turning a saved query into the
// plot's SELECT, and saving a query under a checked name.

#include <QString>
#include <QStringList>

#include "database/engine.h"
#include "selection/plotcommands.h"

namespace qx::sel {

struct ParsedQuery {
    enum Kind { Unusable = 0, Select = 1, Update = 2, Delete = 3 };
    Kind kind = Unusable;
    // All lower case, as the parser reads them; `where` includes its "where " keyword.
    QString select, firstTable, from, where, set;
    QString error;  // "Invalid Query statement" when the text was refused
};

// Splits a query's text (lower-cased) into lines at CR LF, LF or CR: line 1 is the
// SELECT / UPDATE / DELETE line, the next line the FROM line and the rest the WHERE clause.
// The first table is bare (no brackets or opening parentheses).
ParsedQuery ParseQuery(const QString& sql);

// The names of the saved queries that can be listed for plotting (crosstabs left out),
// in alphabetical order.
QStringList queryList(db::Database& db);

struct QueryCheck {
    bool ok = false;
    QString message;  // the engine's description, with " (line N)" when the line is known
};
// Prepares the Jet text without running it (nothing is read or written).
QueryCheck checkQuery(db::Database& db, const QString& sql);

// The plot SELECT of a saved query's text: its own FROM clause when it already names the
// table xyz, otherwise its FROM joined to xyz on its first table. False with the message
// to show when the text cannot be plotted.
bool plotSqlForQuery(db::Database& db, const QString& sql, QString* plotSql, QString* message);

// "Plot" for a saved query: checks and plots it through PlotValuesPlot titled with its name.
PlotOutcome PlotSavedQuery(db::Database& db, CurrentPlotState& state, const QString& name,
                           LoadColours colours = {});

// The name check before saving a query. Usable: the trimmed, lower-cased name is free.
// Stop: the name is empty, breaks the table-name rules, is a table's, or was a query that
// the user chose to overwrite (it is deleted; the save goes ahead on the next press, as
// the window's next "Save Only" or "Plot" does).
enum class QueryNameCheck { Usable, Stop };
QueryNameCheck CheckQueryName(db::Database& db, const QString& name);

// Stores `sql` as the saved query `name`, replacing its text when it exists (one
// transaction). False with the engine's lastError().
bool storeQuery(db::Database& db, const QString& name, const QString& sql);

// "CREATE VIEW [NAME] AS SELECT ...": recognised when `statement` has that form (`handled`),
// then the SELECT is checked and saved as the query NAME (a name in use is refused).
// False with `error` set on failure.
bool createViewStatement(db::Database& db, const QString& statement, bool* handled, QString* error);

}  // namespace qx::sel
