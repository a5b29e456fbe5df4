#pragma once
// The quick-plot list: field combinations of the New Plot window, most recent first, kept
// in "[QuickPlots]" (QuickPlot1..QuickPlot10) of the database's settings file and shown at
// the bottom of the Plot menu. Each entry is field texts "[table].[field]" joined by "/".

#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

#include "database/site.h"

namespace qx::sel {

inline constexpr int kMaxQuickPlots = 10;

// The field texts of an entry ("/"-separated parts, trimmed); nullopt when a part has no
// "." ("Error in building Plot fields").
std::optional<QStringList> quickPlotFields(const QString& entry);

// The non-empty values of QuickPlot1..QuickPlot10, in key order.
QStringList ReadQuickPlots(const QString& iniFile);
// Writes the entries as QuickPlot1..; the keys past the list are removed.
bool WriteQuickPlots(const QString& iniFile, const QStringList& entries);

// Puts the combination first unless an entry already names exactly these fields; the
// oldest entry falls off past the tenth. True when the list changed.
bool addQuickPlot(QStringList& entries, const QStringList& fieldTexts);

// The menu entries of an opened database: the stored entries whose first field still
// exists (table and field of that first field filled in).
QVector<db::QuickPlotEntry> LoadQuickPlots(db::Database& db, const QString& iniFile);

// Records the combination in the site's QuickPlots and writes the list to its settings
// file. True when the list changed (the menu must be rebuilt).
bool UpDateQuickPlotMenu(db::Site& site, const QStringList& fieldTexts);

}  // namespace qx::sel
