/*
 * Keeps the inventory of trays, boxes and objects in the "tray-box contents" table through the
 * site's database, and reads the object information page's display list from an INI file.
 * parseScanCode sorts a scanned code into tray, box or object, and the TrayInventory methods then
 * read or rewrite rows keyed by TrayID, BoxID and Unit with ID. Every failed statement goes
 * through fail(), which copies the database's last error into error_ for error(). Tray numbers are
 * bound as their decimal text and box numbers as integers. Changes to several rows run in one
 * transaction that is rolled back at the first failed statement.
 */
#include "labels/trays.h"

#include <algorithm>

#include "database/auxtables.h"
#include "database/checkdigit.h"
#include "database/coretables.h"
#include "database/dbtypes.h"
#include "shell/ini.h"

namespace qx::labels {

namespace {

// Used only by ensureTable; the statements below spell out the bracketed table name themselves.
const QString kTable = QString::fromLatin1(kTrayBoxTable);

// "7", "07" and " 7" are 7; anything but a whole number 1..32767 is 0.
int containerNumber(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return 0;
    // Only ASCII 0-9 pass, so a sign, an inner space or a non-ASCII digit gives 0: "+7" and "1 2"
    // are refused.
    for (const QChar c : t)
        if (!c.isDigit() || c.unicode() > 127) return 0;
    bool ok = false;
    const int n = t.toInt(&ok);
    // "0" and "40000" both give 0, the same value that stands for 'in no tray'; leading zeros
    // vanish, so "07" gives 7.
    return ok && n >= 1 && n <= 32767 ? n : 0;
}

// Unpadded decimal text, so a tray scanned as "TRAY-07" is stored and searched as "7".
QString trayText(int tray) {
    return QString::number(tray);
}

}  // namespace

ScanCode parseScanCode(const QString& text) {
    ScanCode c;
    // Upper-casing first makes "tray-7" a tray and makes the unit and ID of an object upper case.
    const QString t = text.trimmed().toUpper();
    // Only the first dash splits the code: "AB-12-3" gives unit "AB" and ID "12-3".
    const int dash = int(t.indexOf(u'-'));
    if (dash < 0) {
        c.message = QStringLiteral("Input as Unit-ID, Tray-ID, or Box-ID");
        return c;
    }
    const QString prefix = t.left(dash).trimmed(), number = t.mid(dash + 1).trimmed();
    // A TRAY or BOX prefix never falls through to the object case, even when its number is bad.
    if (prefix == u"TRAY" || prefix == u"BOX") {
        const bool tray = prefix == u"TRAY";
        c.number = containerNumber(number);
        if (c.number == 0) {
            c.message = (tray ? QStringLiteral("Bad ID entered as tray ")
                              : QStringLiteral("Bad ID entered as box ")) +
                        number;
            return c;
        }
        c.kind = tray ? CodeKind::Tray : CodeKind::Box;
        return c;
    }
    // For an object both halves must be non-empty, so "-12" and "AB-" get the general prompt.
    if (prefix.isEmpty() || number.isEmpty()) {
        c.message = QStringLiteral("Input as Unit-ID, Tray-ID, or Box-ID");
        return c;
    }
    c.kind = CodeKind::Object;
    c.unit = prefix;
    c.id = number;
    return c;
}

// Returns false, so callers can write `step || fail()` to record the error and fail in one
// expression.
bool TrayInventory::fail() {
    error_ = site_.db().lastError().description;
    return false;
}

bool TrayInventory::ensureTable() {
    if (site_.db().catalogue().tableExists(kTable)) return true;
    return db::CreateTrayBoxTable(site_.db(), site_.keys) || fail();
}

// Column 0 is read as text and passed through containerNumber, so empty, zero or non-numeric
// values are dropped, and "07" and "7" collapse into one entry before the ascending sort.
QList<int> TrayInventory::distinctNumbers(const QString& jetSql, const QVariantList& params) {
    QList<int> out;
    site_.db().forEachRow(jetSql, params, [&](const db::Statement& s) {
        const int n = containerNumber(s.textValue(0));
        if (n > 0 && !out.contains(n)) out << n;
        return true;
    });
    std::sort(out.begin(), out.end());
    return out;
}

// Any row carrying the tray's text counts, whether it marks an empty tray, a box or an object.
bool TrayInventory::trayExists(int tray) {
    return site_.db()
               .scalar(QStringLiteral("SELECT COUNT(*) FROM [tray-box contents] WHERE TrayID = ?"),
                       {trayText(tray)})
               .toLongLong() > 0;
}

bool TrayInventory::addTray(int tray) {
    return site_.db().execute(QStringLiteral("INSERT INTO [tray-box contents] (TrayID) VALUES (?)"),
                              {trayText(tray)}) ||
           fail();
}

QList<int> TrayInventory::boxesOfTray(int tray) {
    return distinctNumbers(QStringLiteral("SELECT DISTINCT BoxID FROM [tray-box contents] WHERE "
                                          "TrayID = ? AND BoxID IS NOT NULL"),
                           {trayText(tray)});
}

QList<int> TrayInventory::trays() {
    return distinctNumbers(
        QStringLiteral("SELECT DISTINCT TrayID FROM [tray-box contents] WHERE TrayID IS NOT NULL"),
        {});
}

QList<int> TrayInventory::boxes() {
    return distinctNumbers(
        QStringLiteral("SELECT DISTINCT BoxID FROM [tray-box contents] WHERE BoxID IS NOT NULL"),
        {});
}

bool TrayInventory::boxExists(int box) {
    return site_.db()
               .scalar(QStringLiteral("SELECT COUNT(*) FROM [tray-box contents] WHERE BoxID = ?"),
                       {box})
               .toLongLong() > 0;
}

// Tray "0" puts the new box in no tray.
bool TrayInventory::addBox(int box) {
    return site_.db().execute(
               QStringLiteral("INSERT INTO [tray-box contents] (TrayID, BoxID) VALUES ('0', ?)"),
               {box}) ||
           fail();
}

// An empty or non-numeric TrayID gives 0, the same as 'in no tray'.
int TrayInventory::trayOfBox(int box) {
    return containerNumber(
        site_.db()
            .scalar(QStringLiteral("SELECT TrayID FROM [tray-box contents] WHERE BoxID = ? AND "
                                   "TrayID IS NOT NULL"),
                    {box})
            .toString());
}

// The box's own marker row has no Unit or ID and is skipped; both parts are trimmed before they
// are joined with a dash.
QStringList TrayInventory::objectsOfBox(int box) {
    QStringList out;
    site_.db().forEachRow(
        QStringLiteral("SELECT Unit, ID FROM [tray-box contents] WHERE BoxID = ? "
                       "AND Unit IS NOT NULL AND ID IS NOT NULL ORDER BY Unit, ID"),
        {box}, [&](const db::Statement& s) {
            out << s.textValue(0).trimmed() + u'-' + s.textValue(1).trimmed();
            return true;
        });
    return out;
}

// A box with no rows gets one marker row. Otherwise every row of the box, objects included, takes
// the new tray, so all rows of a box keep sharing one tray.
bool TrayInventory::putBoxInTray(int box, int tray) {
    if (!boxExists(box))
        return site_.db().execute(
                   QStringLiteral("INSERT INTO [tray-box contents] (TrayID, BoxID) VALUES (?, ?)"),
                   {trayText(tray), box}) ||
               fail();
    return site_.db().execute(
               QStringLiteral("UPDATE [tray-box contents] SET TrayID = ? WHERE BoxID = ?"),
               {trayText(tray), box}) ||
           fail();
}

// Either every box leaves its tray or, after the first failed update is recorded and rolled back,
// none does; an empty list only commits.
bool TrayInventory::removeBoxesFromTray(const QList<int>& boxes) {
    db::Database& db = site_.db();
    if (!db.begin()) return fail();
    for (int b : boxes)
        if (!db.execute(
                QStringLiteral("UPDATE [tray-box contents] SET TrayID = '0' WHERE BoxID = ?"),
                {b})) {
            fail();
            db.rollback();
            return false;
        }
    return db.commit() || fail();
}

bool TrayInventory::setObject(const QString& unit, const QString& justifiedId, int box, int tray) {
    db::Database& db = site_.db();
    if (!db.execute(QStringLiteral("UPDATE [tray-box contents] SET BoxID = ?, TrayID = ? WHERE "
                                   "Unit = ? AND ID = ?"),
                    {box, trayText(tray), unit, justifiedId}))
        return fail();
    // No row was updated, so the object has no row yet; inserting only in that case keeps one row
    // per object.
    if (db.rowsAffected() > 0) return true;
    return db.execute(QStringLiteral("INSERT INTO [tray-box contents] (TrayID, BoxID, Unit, ID) "
                                     "VALUES (?, ?, ?, ?)"),
                      {trayText(tray), box, unit, justifiedId}) ||
           fail();
}

TrayInventory::Added TrayInventory::addObjectToBox(const QString& code, int box) {
    Added a;
    const ScanCode c = parseScanCode(code);
    // A tray or box code, even a malformed one, is a scan of the wrong label.
    const QString prefix = code.trimmed().toUpper().section(u'-', 0, 0).trimmed();
    // This test comes before the parse result is used, so "BOX-abc" gives "Rescan" and not the
    // bad-ID message.
    if (code.contains(u'-') && (prefix == u"TRAY" || prefix == u"BOX")) {
        a.message = QStringLiteral("Rescan");
        return a;
    }
    if (c.kind != CodeKind::Object) {
        a.message = c.message;
        return a;
    }
    // checked.id is the form that is justified for the queries and shown in `listed`.
    const db::CheckedId checked = db::VerifyCheckDigit(c.unit, c.id);
    if (!checked.valid) {
        a.message = QStringLiteral("Parity Error -- ") + c.unit + u'-' + c.id +
                    QStringLiteral(".  This object should be relabeled.");
        return a;
    }
    // An ID wider than the site's IDWidth is reported as not found without any query.
    if (db::idTooLong(checked.id, site_.keys.IDWidth)) {
        a.message = QStringLiteral("Error -- Artifact not found in Database");
        return a;
    }
    const QString jid = db::JustifyID(checked.id, site_.keys.IDWidth);
    const bool known =
        site_.db()
            .scalar(QStringLiteral("SELECT COUNT(*) FROM Context WHERE Unit = ? AND ID = ?"),
                    {c.unit, jid})
            .toLongLong() > 0;
    if (!known) {
        a.message = QStringLiteral("Error -- Artifact not found in Database");
        return a;
    }
    // The box must already have at least one row.
    if (!boxExists(box)) {
        a.message = QStringLiteral("Internal error looking for boxid");
        return a;
    }
    // The object takes the box's current tray, which keeps it in line with the box's other rows.
    if (!setObject(c.unit, jid, box, trayOfBox(box))) {
        a.message = error_;
        return a;
    }
    a.ok = true;
    a.listed = c.unit + u'-' + checked.id;
    return a;
}

// The box's tray is read once, before the transaction, and given to every object.
bool TrayInventory::moveObjects(const QStringList& objects, int box) {
    return setContents(objects, box, trayText(trayOfBox(box)));
}

bool TrayInventory::removeObjects(const QStringList& objects) {
    return setContents(objects, 0, QStringLiteral("0"));
}

// Entries without a dash or with an over-wide ID are skipped. An object that has no row is left
// unchanged, because only updates run. A failed update rolls back the whole list.
bool TrayInventory::setContents(const QStringList& objects, int box, const QString& tray) {
    db::Database& db = site_.db();
    if (!db.begin()) return fail();
    for (const QString& o : objects) {
        const int dash = int(o.indexOf(u'-'));
        if (dash < 0) continue;
        const QString id = o.mid(dash + 1).trimmed();
        if (db::idTooLong(id, site_.keys.IDWidth)) continue;
        if (!db.execute(
                QStringLiteral("UPDATE [tray-box contents] SET BoxID = ?, TrayID = ? "
                               "WHERE Unit = ? AND ID = ?"),
                {box, tray, o.left(dash).trimmed(), db::JustifyID(id, site_.keys.IDWidth)})) {
            fail();
            db.rollback();
            return false;
        }
    }
    return db.commit() || fail();
}

QStringList readDisplayFields(const QString& iniFile) {
    IniVars vars{{QStringLiteral("SortField"), QString(), {}}};
    ReadINI(iniFile, QStringLiteral("[SortFields]"), vars);
    QStringList out;
    for (const QString& f : SplitINIList(vars[0].value))
        if (!f.trimmed().isEmpty() && out.size() < kMaxDisplayFields) out << f.trimmed();
    return out;
}

bool writeDisplayFields(const QString& iniFile, const QStringList& fields) {
    IniVars vars{{QStringLiteral("SortField"), QString(), fields}};
    return WriteINI(iniFile, QStringLiteral("[SortFields]"), vars);
}

namespace {

// "table.field" split at the last "." (table names may hold dots, field names do not here).
bool splitEntry(const QString& entry, QString* table, QString* field) {
    const int dot = int(entry.lastIndexOf(u'.'));
    // dot <= 0 refuses a missing table and a final dot refuses an empty field; "a.b.c" gives table
    // "a.b" and field "c".
    if (dot <= 0 || dot == entry.size() - 1) return false;
    *table = entry.left(dot);
    *field = entry.mid(dot + 1);
    return true;
}

}  // namespace

QString checkDisplayField(db::Database& db, const QStringList& fields, const QString& entry) {
    // The count is checked first, so a full list refuses even a valid entry.
    if (fields.size() >= kMaxDisplayFields)
        return QStringLiteral("A maximum of 10 fields can be displayed");
    QString table, field;
    if (!splitEntry(entry, &table, &field) || !db.catalogue().field(table, field))
        return QStringLiteral("The field \"") + entry +
               QStringLiteral("\" is not in the database.");
    return {};
}

ObjectInfo lookUpObject(db::Site& site, const QStringList& fields, const QString& unit,
                        const QString& id) {
    ObjectInfo info;
    db::Catalogue& cat = site.db().catalogue();
    // Only the ID part of the check-digit result is used for the lookup.
    const QString pid = db::VerifyCheckDigit(unit, id).id;
    // An over-wide ID skips every query, leaving all values empty and inAnyTable false.
    const bool fits = !db::idTooLong(pid, site.keys.IDWidth);
    const QVariantList key{unit.trimmed().toUpper(), db::JustifyID(pid, site.keys.IDWidth)};
    for (const QString& entry : fields) {
        QString value, table, field;
        if (fits && splitEntry(entry, &table, &field)) {
            const QString t = cat.tableName(table);
            const auto f = t.isEmpty() ? std::nullopt : cat.field(t, field);
            // Only a table that has Unit and ID columns can be searched by object; any other
            // leaves the entry's value empty.
            if (f && cat.field(t, QStringLiteral("Unit")) && cat.field(t, QStringLiteral("ID")))
                site.db().forEachRow(QStringLiteral("SELECT ") + db::jetIdent(f->name) +
                                         QStringLiteral(" FROM ") + db::jetIdent(t) +
                                         QStringLiteral(" WHERE Unit = ? AND ID = ?"),
                                     key, [&](const db::Statement& s) {
                                         // Any returned row sets this, even one whose value is
                                         // Null.
                                         info.inAnyTable = true;
                                         const QVariant v = s.value(0);
                                         // Doubles are formatted by jetNumberText; other values
                                         // become trimmed text.
                                         value = v.isNull() ? QString()
                                                 : v.metaType().id() == QMetaType::Double
                                                     ? db::jetNumberText(v.toDouble())
                                                     : v.toString().trimmed();
                                         // Returning false stops after the first row.
                                         return false;
                                     });
        }
        // One value is appended for each entry, found or not, so values[k] always belongs to
        // fields[k].
        info.values << value;
    }
    return info;
}

}  // namespace qx::labels
