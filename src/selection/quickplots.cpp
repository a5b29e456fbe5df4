/*
 * Converts between stored quick-plot strings and menu entries. ReadQuickPlots and WriteQuickPlots
 * move the list to and from the settings file, and addQuickPlot keeps it free of repeats and in
 * order. LoadQuickPlots and UpDateQuickPlotMenu turn strings into entries whose table and field
 * come from the first part.
 */
#include "selection/quickplots.h"

#include <algorithm>

#include "database/coretables.h"
#include "selection/newplot.h"
#include "shell/ini.h"

namespace qx::sel {

namespace {

QString key(int i) {
    return QStringLiteral("QuickPlot%1").arg(i);
}

db::QuickPlotEntry entryOf(const QString& caption) {
    db::QuickPlotEntry e;
    e.caption = caption;
    const auto parts = quickPlotFields(caption);
    // The caption stays whole; table and field stay empty when the entry does not parse.
    if (parts && !parts->isEmpty()) splitFieldText(parts->first(), &e.table, &e.field);
    return e;
}

}  // namespace

std::optional<QStringList> quickPlotFields(const QString& entry) {
    QStringList out;
    for (const QString& raw : entry.split(u'/')) {
        const QString part = raw.trimmed();
        // An empty entry splits into one empty part, so it is refused too.
        if (!part.contains(u'.')) return std::nullopt;
        out << part;
    }
    return out;
}

QStringList ReadQuickPlots(const QString& iniFile) {
    IniVars v;
    for (int i = 1; i <= kMaxQuickPlots; ++i) v.push_back({key(i), {}, {}});
    ReadINI(iniFile, QStringLiteral("[QuickPlots]"), v);
    QStringList out;
    // Empty keys are skipped, so later entries move up in the list.
    for (const IniPair& p : v)
        if (!p.value.trimmed().isEmpty()) out << p.value.trimmed();
    return out;
}

bool WriteQuickPlots(const QString& iniFile, const QStringList& entries) {
    IniVars v;
    // Past the end of the list, value() gives an empty string for each remaining key.
    for (int i = 1; i <= kMaxQuickPlots; ++i) v.push_back({key(i), entries.value(i - 1), {}});
    return WriteINI(iniFile, QStringLiteral("[QuickPlots]"), v);
}

bool addQuickPlot(QStringList& entries, const QStringList& fieldTexts) {
    if (fieldTexts.isEmpty()) return false;
    for (const QString& e : entries) {
        const QStringList parts = quickPlotFields(e).value_or(QStringList());
        if (parts.size() != fieldTexts.size()) continue;
        // Order and case are ignored, so "a.x/b.y" matches ["B.Y", "a.x"].
        const bool all = std::all_of(fieldTexts.begin(), fieldTexts.end(), [&](const QString& f) {
            return parts.contains(f.trimmed(), Qt::CaseInsensitive);
        });
        if (all) return false;
    }
    entries.prepend(fieldTexts.join(u'/'));
    while (entries.size() > kMaxQuickPlots) entries.removeLast();
    return true;
}

QVector<db::QuickPlotEntry> LoadQuickPlots(db::Database& db, const QString& iniFile) {
    QVector<db::QuickPlotEntry> out;
    for (const QString& value : ReadQuickPlots(iniFile)) {
        const db::QuickPlotEntry e = entryOf(value);
        // An entry whose first table or field no longer exists is left out of the menu but stays
        // in the file.
        if (e.table.isEmpty() || !db::FieldExists(db, e.table, e.field)) continue;
        out.push_back(e);
    }
    return out;
}

bool UpDateQuickPlotMenu(db::Site& site, const QStringList& fieldTexts) {
    QStringList entries;
    for (const db::QuickPlotEntry& e : site.QuickPlots) entries << e.caption;
    if (!addQuickPlot(entries, fieldTexts)) return false;
    site.QuickPlots.clear();
    for (const QString& e : entries) site.QuickPlots.push_back(entryOf(e));
    // Without a settings file, the list changes only in memory; the write result is not checked.
    if (!site.paths.DatabaseINIFile.isEmpty()) WriteQuickPlots(site.paths.DatabaseINIFile, entries);
    return true;
}

}  // namespace qx::sel
