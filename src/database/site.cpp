/*
 * Opens a site database and fills a Site from it and from its settings file; it also checks new
 * table names and compacts the file. OpenDatabases works in a fixed order: derive paths, open the
 * file, optionally run the check hook, read key widths, then drop scratch tables. After that it
 * loads datums, image settings, the look-up table, the Sighter_Units recordset, quick plots and
 * overlays. Every failure goes through fail(), which releases the Site, so no half-opened state
 * remains. CompactDatabase also releases the Site and hands the path to a reopen callback
 * afterwards.
 */
#include "database/site.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "database/auxtables.h"
#include "database/coretables.h"
#include "shell/ini.h"
#include "shell/progress.h"
#include "shell/prompter.h"

namespace qx::db {

namespace {

// Shown when Sighter_Datums or Sighter_Units is missing, or when the units recordset will not
// open.
const QString kDamaged = QStringLiteral(
    "There are problems with this database that must be repaired.  Re-open the database and let "
    "the program find and repair them.");

QString chopSeparator(QString p) {
    // Drops one trailing separator but leaves a lone one: "/img/" becomes "/img", and "/" stays
    // "/".
    if (p.size() > 1 && (p.endsWith(QLatin1Char('/')) || p.endsWith(QLatin1Char('\\')))) p.chop(1);
    return p;
}

// Characters a table name may not hold; the same rule guards names read from settings.
bool nameCharsOk(const QString& name) {
    // Rejects the same five characters that CheckTableName refuses, plus any control character. An
    // empty name passes.
    for (QChar c : name) {
        if (c == u'.' || c == u'!' || c == u'`' || c == u'[' || c == u']') return false;
        if (c.unicode() < 32) return false;
    }
    return true;
}

// Appends to the lists, which release() at the start of OpenDatabases has emptied. Returns false
// only for a missing table or a failed query. DatumCount is set from the names read, even when the
// query fails.
bool loadDatums(Site& s) {
    Database& db = *s.MainDB;
    if (!db.catalogue().tableExists(QStringLiteral("Sighter_Datums"))) return false;
    bool ok = db.forEachRow(QStringLiteral("SELECT name, x, y, z FROM Sighter_Datums"), {},
                            [&](const Statement& st) {
                                s.DatumNames << st.textValue(0);
                                // A missing coordinate counts as 0 rather than failing the open.
                                s.DatumCoords.push_back({st.isNull(1) ? 0.0 : st.doubleValue(1),
                                                         st.isNull(2) ? 0.0 : st.doubleValue(2),
                                                         st.isNull(3) ? 0.0 : st.doubleValue(3)});
                                return true;
                            });
    s.DatumCount = static_cast<int>(s.DatumNames.size());
    return ok;
}

void loadLookup(Site& s, const QString& looking) {
    Database& db = *s.MainDB;
    // Look-up is switched off first, so every early return leaves it off. tableName gives the
    // stored spelling of the setting, or empty when there is no such table.
    s.LookingOn = false;
    s.LookupTableName.clear();
    if (looking.isEmpty()) return;
    const QString table = db.catalogue().tableName(looking);
    if (table.isEmpty() || !nameCharsOk(looking)) {
        // A stale setting must not lock the user out of the database.
        prompter().message(QStringLiteral("The look-up table ") + looking +
                           QStringLiteral(" named in the database settings file was not found.  "
                                          "\"Look for Records\" is switched off."));
        return;
    }
    // The index is created before opening and the catalogue refreshed, so openTable can find it.
    // The lower-case "sqidindex" below still matches, because Jet ignores case in names.
    if (!IndexExists(db, table, QStringLiteral("SqidIndex"))) {
        IndexDef i;
        i.name = QStringLiteral("SqidIndex");
        i.fields = QStringLiteral("Unit;id");
        db.catalogue().createIndex(table, i);
        db.catalogue().refresh();
    }
    s.LookupRecordset = db.openTable(table, QStringLiteral("sqidindex"));
    if (!s.LookupRecordset.isOpen()) {
        prompter().message(QStringLiteral("The look-up table ") + table +
                           QStringLiteral(" cannot be used: ") + db.lastError().description);
        return;
    }
    // The name and flag are set only after the recordset opened.
    s.LookupTableName = table;
    s.LookingOn = true;
}

// Reads QuickPlot1..QuickPlot10 and keeps the whole value of each entry whose first field exists.
// For example, "[XYZ].[Z]" gives dot = 6 and tableLen = 3, so mid(1,3) is "XYZ"; fieldLen = 9-6-2
// = 1, so mid(7,1) is "Z". The bracket characters themselves are never checked; only their
// positions are assumed.
void loadQuickPlots(Site& s) {
    Database& db = *s.MainDB;
    s.QuickPlots.clear();
    IniVars v;
    for (int i = 1; i <= 10; ++i) v.push_back({QStringLiteral("QuickPlot%1").arg(i), {}, {}});
    ReadINI(s.paths.DatabaseINIFile, QStringLiteral("[QuickPlots]"), v);
    for (const auto& p : v) {
        const QString value = p.value.trimmed();
        if (value.isEmpty()) continue;
        // An entry names up to three fields joined by "/"; the first decides whether it shows.
        const QString first = value.section(QLatin1Char('/'), 0, 0).trimmed();
        // indexOf returns -1 when there is no dot, which makes dot 0 and skips the entry.
        const int dot = first.indexOf(QLatin1Char('.')) + 1;  // 1-based position
        if (dot <= 0) continue;
        // "[table].[field]": names inside the brackets; malformed values are skipped.
        const int tableLen = dot - 3;
        const int fieldLen = static_cast<int>(first.size()) - dot - 2;
        if (tableLen <= 0 || fieldLen <= 0) continue;
        const QString table = first.mid(1, tableLen);
        const QString field = first.mid(dot + 1, fieldLen);
        if (!FieldExists(db, table, field)) continue;
        s.QuickPlots.push_back({value, table, field});
    }
}

void loadOverlays(Site& s) {
    s.Overlays.clear();
    IniVars v;
    // Twenty-one variables are read: Overlay1..Overlay20 at indexes 0..19, then "Units" at index
    // 20. An entry such as "Roads,True" splits into the name "Roads" and the flag iniTrue("True");
    // without a comma, the flag is false.
    for (int i = 1; i <= 20; ++i) v.push_back({QStringLiteral("Overlay%1").arg(i), {}, {}});
    v.push_back({QStringLiteral("Units"), {}, {}});
    ReadINI(s.paths.DatabaseINIFile, QStringLiteral("[OverLays]"), v);
    for (int i = 0; i < 20; ++i) {
        const QString value = v[i].value;
        if (value.isEmpty()) continue;
        const int comma = value.indexOf(QLatin1Char(','));
        if (comma < 0)
            s.Overlays.push_back({value, false});
        else
            s.Overlays.push_back({value.left(comma), iniTrue(value.mid(comma + 1))});
    }
    // Only the word True, in any case and with surrounding spaces, switches the units overlay on.
    s.UnitsOverlay = v[20].value.trimmed().compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
}

OpenResult fail(Site& s, OpenOutcome o, const QString& message) {
    // The Site is released before the message shows. An empty message, as with Declined, shows
    // nothing.
    s.release();
    OpenResult r;
    r.outcome = o;
    r.message = message;
    if (!message.isEmpty()) prompter().message(message);
    return r;
}

}  // namespace

void Site::release() {
    // Closes the recordsets before the database they were opened on.
    UnitsRecordset.close();
    LookupRecordset.close();
    if (MainDB) MainDB->close();
    MainDB.reset();
    keys = {};
    DatumCount = 0;
    DatumNames.clear();
    DatumCoords.clear();
    LookupTableName.clear();
    LookingOn = false;
    QuickPlots.clear();
    Overlays.clear();
    UnitsOverlay = false;
}

// "/home/u/Site" becomes MainFileName "/home/u/Site.mdb", DataPath "/home/u", DatabaseName "site"
// and DatabaseINIFile "/home/u/site.ini". Any other extension, or a bare ".mdb", returns false. A
// name without a slash lands in the current directory, and "/Site.mdb" gets DataPath "/".
bool derivePaths(const QString& chosen, SitePaths* out) {
    QString path = QDir::fromNativeSeparators(chosen.trimmed());
    const int slash = static_cast<int>(path.lastIndexOf(QLatin1Char('/')));
    QString dir = slash >= 0 ? path.left(slash) : QString();
    QString file = slash >= 0 ? path.mid(slash + 1) : path;
    if (!file.contains(QLatin1Char('.'))) {
        file += QStringLiteral(".mdb");
        path += QStringLiteral(".mdb");
    }
    if (!file.endsWith(QLatin1String(".mdb"), Qt::CaseInsensitive) || file.size() <= 4)
        return false;
    if (slash < 0) {
        dir = QDir::currentPath();
        path = dir + QLatin1Char('/') + file;
    }
    if (dir.isEmpty()) dir = QStringLiteral("/");
    out->MainFileName = path;
    out->DataPath = dir;
    out->DatabaseName = file.left(file.size() - 4).toLower();
    out->DatabaseINIFile = (dir.endsWith(QLatin1Char('/')) ? dir : dir + QLatin1Char('/')) +
                           out->DatabaseName + ".ini";
    out->DataDrive.clear();
    return true;
}

OpenResult OpenDatabases(Site& s, const QString& chosen, const OpenHooks& hooks) {
    s.release();

    SitePaths paths;
    if (!derivePaths(chosen, &paths))
        return fail(s, OpenOutcome::ImproperName, QStringLiteral("Improper Database name."));

    if (!QFileInfo(paths.MainFileName).isFile()) {
        OpenResult r =
            fail(s, OpenOutcome::NotFound,
                 QStringLiteral("Database (") + paths.MainFileName + QStringLiteral(") not found"));
        // Blanks Datapath and Database under [Last Paths] in the program settings.
        if (!hooks.programIni.isEmpty())
            WriteINI(hooks.programIni, QStringLiteral("[Last Paths]"),
                     {{QStringLiteral("Datapath"), {}, {}}, {QStringLiteral("Database"), {}, {}}});
        return r;
    }

    // wait.restore() comes before every fail(), so its message is not shown under the wait cursor.
    WaitCursor wait;
    s.paths = paths;
    s.MainDB = std::make_unique<Database>();
    if (!s.MainDB->open(paths.MainFileName)) {
        const QString why = s.MainDB->lastError().description;
        wait.restore();
        return fail(s, OpenOutcome::CannotOpen, why);
    }
    Database& db = *s.MainDB;

    const QString dbCheck =
        hooks.programIni.isEmpty()
            ? QString()
            : iniValue(hooks.programIni, QStringLiteral("[options]"), QStringLiteral("DBCheck"));
    // An empty or absent DBCheck counts as on. The check runs only when a runCheck hook is given.
    const bool checkOn = hooks.runCheck && (dbCheck.trimmed().isEmpty() || iniTrue(dbCheck));
    bool checked = false;
    if (checkOn) {
        checked = hooks.runCheck(db);
        if (!checked) {
            wait.restore();
            return fail(s, OpenOutcome::Declined, QString());
        }
    }
    // Widths must match the stored keys whether or not the check ran to its end.
    s.keys = readKeyWidths(db);

    // Deletes tables starting with Wrksite, and wbdef_workbook1, in any case; CheckTableName
    // reserves the Wrksite prefix too. The refresh lets later lookups see the shortened list.
    for (const QString& t : db.catalogue().tables()) {
        if (t.startsWith(QLatin1String("Wrksite"), Qt::CaseInsensitive) ||
            t.compare(QLatin1String("wbdef_workbook1"), Qt::CaseInsensitive) == 0)
            db.catalogue().deleteTable(t);
    }
    db.catalogue().refresh();

    // Runs before the datum and units checks, so a database later found damaged is still added.
    if (hooks.addRecent) hooks.addRecent(paths);

    if (!loadDatums(s)) {
        wait.restore();
        return fail(s, OpenOutcome::Damaged, kDamaged);
    }

    IniVars img{{QStringLiteral("NoteBookPath"), {}, {}},
                {QStringLiteral("ImagePath"), {}, {}},
                {QStringLiteral("ImageType"), {}, {}},
                {QStringLiteral("OtherImagePath"), {}, {}}};
    ReadINI(paths.DatabaseINIFile, QStringLiteral("[images]"), img);
    s.NoteBookPath = chopSeparator(img[0].value);
    s.ImagePath = chopSeparator(img[1].value);
    s.ImageType = img[2].value;
    s.OtherImagePath = chopSeparator(img[3].value);

    IniVars gen{{QStringLiteral("DateField"), {}, {}}, {QStringLiteral("Looking"), {}, {}}};
    ReadINI(paths.DatabaseINIFile, QStringLiteral("[general]"), gen);
    s.DateField = gen[0].value;
    // The trimmed setting is passed on; an empty one leaves look-up off.
    loadLookup(s, gen[1].value.trimmed());

    if (!db.catalogue().tableExists(QStringLiteral("Sighter_Units"))) {
        wait.restore();
        return fail(s, OpenOutcome::Damaged, kDamaged);
    }
    // Databases made elsewhere may lack the "Unit" index the look-up needs.
    EnsureIndexes(db, QStringLiteral("Sighter_Units"));
    db.catalogue().refresh();
    s.UnitsRecordset = db.openTable(QStringLiteral("Sighter_Units"), QStringLiteral("Unit"));
    if (!s.UnitsRecordset.isOpen()) {
        wait.restore();
        return fail(s, OpenOutcome::Damaged, kDamaged);
    }

    loadQuickPlots(s);
    loadOverlays(s);
    wait.restore();

    OpenResult r;
    r.outcome = OpenOutcome::Opened;
    r.notebook = !s.NoteBookPath.isEmpty();
    r.recordedSince = !s.DateField.isEmpty();

    // The caller may then ask askOptimize().
    r.offerOptimize = !IndexExists(db, QStringLiteral("XYZ"), QStringLiteral("sqidindex"));
    return r;
}

// True only for a Yes answer.
bool askOptimize() {
    return prompter().message(QStringLiteral("Program performance would be enhanced if this "
                                             "database were optimized.  Optimize now?"),
                              Buttons::YesNo) == Answer::Yes;
}

// Returns 0 for a usable name, 1 after showing why it was refused, 2 when a table and 3 when a
// query has that name. *trimmed gets the trimmed name even when it is refused. Because the
// existing-table test comes first, "XYZ" gives 2 when that table exists.
int CheckTableName(Database& db, const QString& name, QString* trimmed) {
    const QString n = name.trimmed();
    if (trimmed) *trimmed = n;
    auto refuse = [](const QString& msg) {
        prompter().message(msg);
        return 1;
    };
    // The length is measured after trimming, in QString units.
    if (n.size() > 50) return refuse(QStringLiteral("Table name must be 50 characters or less"));
    for (QChar c : n)
        if (c == u'.' || c == u'!' || c == u'`' || c == u'[' || c == u']')
            return refuse(QStringLiteral(
                "Table name cannot contain a period (.), an exclamation mark (!), a backquote "
                "character (`), or brackets ([ ])."));
    for (QChar c : n)
        if (c.unicode() < 32)
            return refuse(QStringLiteral("Table name cannot contain control characters"));
    // Refreshed so that tables made since the last refresh count as taken.
    db.catalogue().refresh();
    if (db.catalogue().tableExists(n)) return 2;
    if (db.catalogue().query(n)) return 3;
    // Names the engine keeps for itself or hides from every list, and the scratch prefixes
    // the program deletes without asking, are reserved too.
    const QString low = n.toLower();
    // "xyz" must match exactly; the rest are prefixes, so "$$Refit1$$" and "temptable7" are both
    // refused.
    if (low == u"xyz" || low.startsWith(QLatin1String("wrksite")) ||
        low.startsWith(QLatin1String("msys")) || low.startsWith(QLatin1String("sqlite_")) ||
        low.startsWith(QLatin1String("$$")) || low.startsWith(QLatin1String("temptable")) ||
        low.startsWith(QLatin1String("$temptable")))
        return refuse(n + QStringLiteral(" is a reserved name and cannot be used."));
    return 0;
}

bool mayReplaceTable(const QString& name) {
    // When isProtectedTable says the name is protected, it shows a message and returns false.
    if (!isProtectedTable(name)) return true;
    prompter().message(
        name.trimmed() +
        QStringLiteral(" is one of the program's own tables and cannot be replaced."));
    return false;
}

bool CompactDatabase(Site& s, const std::function<void(const QString&)>& reopen,
                     Progress& progress) {
    // Returns false without closing anything when the Site is not open, the user does not answer
    // Yes, or progress.step(0) cancels.
    if (!s.isOpen()) return false;
    if (prompter().message(QStringLiteral("This may take a few minutes ... Continue?"),
                           Buttons::YesNo) != Answer::Yes)
        return false;
    const QString path = s.paths.MainFileName;
    bool ok = false;
    QString why;
    {
        progress.begin(QStringLiteral("Compacting"), 1);
        if (!progress.step(0)) {
            progress.end();
            return false;
        }
        // The Site is released so that none of its handles keep the file open. A separate Database
        // does the compacting.
        s.release();
        Database db;
        // The compacted copy replaces the file by an atomic rename only after it succeeded.
        ok = db.open(path) && db.compact();
        if (!ok) why = db.lastError().description;
        db.close();
        progress.step(1);
        progress.end();
    }
    if (ok) {
        prompter().message(QStringLiteral("File compacted"));
    } else {
        QString text = QStringLiteral(
            "File is in use.  Please restart the program and then try compacting it again.");
        if (!why.isEmpty()) text += QStringLiteral("\n\n") + why;
        prompter().message(text);
    }
    // reopen runs whether compacting succeeded or not, and receives the path copied before
    // release.
    if (reopen) reopen(path);
    return ok;
}

}  // namespace qx::db
