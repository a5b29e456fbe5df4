#pragma once
// The open site database: deriving its paths, opening it and loading what the program
// keeps in memory while it is open, compacting it, and the rules for new table names.
// Widget-free: the main window applies the outcome to its menus.

#include <QString>
#include <QStringList>
#include <QVector>
#include <array>
#include <functional>
#include <memory>

#include "database/coretables.h"
#include "database/engine.h"
#include "shell/progress.h"

namespace qx::db {

struct SitePaths {
    QString MainFileName;     // the full path as chosen (".mdb" appended when it had no extension)
    QString DataPath;         // folder, no trailing separator
    QString DatabaseName;     // file name in lower case without ".mdb"
    QString DatabaseINIFile;  // DataPath + "/" + DatabaseName + ".ini"
    QString DataDrive;        // always empty: there are no drive letters here
};

// Derives the paths. False when the name does not end in ".mdb" (any case).
bool derivePaths(const QString& chosen, SitePaths* out);

struct QuickPlotEntry {
    QString caption;  // "[table].[field]"
    QString table;
    QString field;
};

struct OverlayEntry {
    QString caption;
    bool on = false;
};

// The open site: its database and everything kept in memory while it is open. Owned by
// the session (or a batch job) and handed to the windows and jobs that work on it; two
// sites may be open at once.
struct Site {
    Site() = default;
    ~Site() { release(); }
    Site(const Site&) = delete;
    Site& operator=(const Site&) = delete;

    std::unique_ptr<Database> MainDB;
    SitePaths paths;
    KeyWidths keys;  // as Context declares them once opened

    int DatumCount = 0;
    QStringList DatumNames;
    QVector<std::array<double, 3>> DatumCoords;  // x, y, z

    Recordset UnitsRecordset;  // Sighter_Units in its "Unit" index

    QString LookupTableName;
    bool LookingOn = false;
    Recordset LookupRecordset;  // LookupTableName in "SqidIndex"

    QString NoteBookPath, ImagePath, ImageType, OtherImagePath;
    QString DateField;  // "table.field" of the "Recorded  Since" plots

    QVector<QuickPlotEntry> QuickPlots;
    QVector<OverlayEntry> Overlays;
    bool UnitsOverlay = false;

    bool isOpen() const { return MainDB && MainDB->isOpen(); }
    Database& db() { return *MainDB; }
    // Closes the record sets and the database, and forgets what was loaded.
    void release();
};

enum class OpenOutcome {
    Opened,
    ImproperName,  // "Improper Database name."
    NotFound,      // "Database (<path>) not found"
    CannotOpen,    // not a database, a Jet file, locked: the engine's description
    Declined,      // the check was refused
    Damaged        // "There are problems with this database ..."
};

// What the main window does around an open; every hook is optional.
struct OpenHooks {
    QString programIni;  // quarrix.ini (for DBCheck and [Last Paths])
    // Runs the database check; returns false when the user declined it (database unusable).
    // Not set: the open behaves as with the check switched off.
    std::function<bool(Database&)> runCheck;
    // Updates the recent list and writes [Last Paths] (step after a successful open).
    std::function<void(const SitePaths&)> addRecent;
};

struct OpenResult {
    OpenOutcome outcome = OpenOutcome::CannotOpen;
    QString message;             // what the user was shown (empty when opened)
    bool notebook = false;       // "Notebook" button and "Notebook Image" item
    bool recordedSince = false;  // "Recorded  Since" submenu shown
    // XYZ lacks its SqidIndex: once the menus are on, the caller offers "Optimize
    // Performance" with askOptimize().
    bool offerOptimize = false;
};

// "Program performance would be enhanced ...  Optimize now?"; true on Yes.
bool askOptimize();

// Opens the database at `path` into `site` (releasing what it held), loading the key
// widths, datums, image folders, the date field, the look-up table, the units record set,
// quick plots and overlays. Messages go through the prompter. On any failure no database
// is open in `site`.
OpenResult OpenDatabases(Site& site, const QString& path, const OpenHooks& hooks);

// Checks a name for a new table. 0 usable, 1 invalid (the user has been told why),
// 2 a table of that name exists, 3 a saved query of that name exists. `trimmed` receives
// the name without blanks around it.
int CheckTableName(Database& db, const QString& name, QString* trimmed = nullptr);

// Guard for every "replace the existing table" path: refuses the program's own tables
// with a message. True when `name` may be replaced.
bool mayReplaceTable(const QString& name);

// Compacts the open database after asking; the database is closed, compacted into a copy
// beside it which replaces the original only when it succeeded, and opened again either way
// (through `reopen`). Returns true when compacted. Stopped through `progress` before the
// database was closed, nothing happens and `reopen` is not called.
bool CompactDatabase(Site& site, const std::function<void(const QString&)>& reopen,
                     Progress& progress = silentProgress());

}  // namespace qx::db
