#pragma once
// The inventory of trays, boxes and the objects in them, kept in "tray-box contents", and
// the object information shown for a scanned Unit-ID. Codes are "TRAY-n", "BOX-n" or an
// object's "unit-ID"; a unit literally named TRAY or BOX cannot be scanned as an object.
//
// Rows: a box is the rows with its BoxID, all carrying the box's tray (0: in no tray); an
// object is a row with its Unit and justified ID, its box and that box's tray; a row with
// only a TrayID (or only a BoxID) records an empty tray (box). Tray numbers are stored as
// the integer's decimal text, so "TRAY-07" and "TRAY-7" are one tray.

#include <QList>
#include <QString>
#include <QStringList>

#include "database/site.h"

namespace qx::labels {

inline constexpr const char* kTrayBoxTable = "tray-box contents";
inline constexpr int kMaxDisplayFields = 10;

enum class CodeKind { Invalid, Tray, Box, Object };

struct ScanCode {
    CodeKind kind = CodeKind::Invalid;
    int number = 0;   // trays and boxes: 1..32767
    QString unit;     // objects: upper case, trimmed
    QString id;       // objects: upper case, trimmed, as scanned (check suffix kept)
    QString message;  // why the code was refused
};

// Reads a code; the prefix is compared in upper case. Refusals carry the window's message.
ScanCode parseScanCode(const QString& text);

class TrayInventory {
  public:
    explicit TrayInventory(db::Site& site) : site_(site) {}

    bool ensureTable();

    bool trayExists(int tray);
    bool addTray(int tray);
    QList<int> boxesOfTray(int tray);  // distinct boxes other than 0, ascending
    QList<int> trays();                // distinct trays other than 0, ascending
    QList<int> boxes();                // distinct boxes other than 0, ascending

    bool boxExists(int box);
    bool addBox(int box);  // a new, empty box in no tray
    int trayOfBox(int box);
    QStringList objectsOfBox(int box);  // "unit-ID", ordered by unit and ID

    // Puts the box (all its rows) into the tray, creating the box when it has no rows.
    bool putBoxInTray(int box, int tray);
    bool removeBoxesFromTray(const QList<int>& boxes);  // tray 0

    struct Added {
        bool ok = false;
        QString message;  // the refusal shown to the user
        QString listed;   // "unit-ID" as the box list shows it
    };
    // "Add Objects to this Box": the code must be an object whose check digit passes and
    // which is in Context; an object already in the inventory is moved, keeping one row.
    Added addObjectToBox(const QString& code, int box);
    // Moves objects given as "unit-ID" into the box, with its tray.
    bool moveObjects(const QStringList& objects, int box);
    bool removeObjects(const QStringList& objects);  // box 0, tray 0

    QString error() const { return error_; }

  private:
    // Puts the objects ("UNIT-ID") in `box` of `tray` in one transaction.
    bool setContents(const QStringList& objects, int box, const QString& tray);
    bool setObject(const QString& unit, const QString& justifiedId, int box, int tray);
    QList<int> distinctNumbers(const QString& jetSql, const QVariantList& params);
    bool fail();
    db::Site& site_;
    QString error_;
};

// The display list of the object information page: "table.field" entries kept under
// "[SortFields]" as repeated "SortField" keys.
QStringList readDisplayFields(const QString& iniFile);
bool writeDisplayFields(const QString& iniFile, const QStringList& fields);
// Empty when `entry` may be appended to `fields`; else the message ("A maximum of 10 fields
// can be displayed", or a table or field that is not in the catalogue).
QString checkDisplayField(db::Database& db, const QStringList& fields, const QString& entry);

struct ObjectInfo {
    QStringList values;  // per display entry; "" for Null or not found
    bool inAnyTable = false;
};
// Looks the object up in every entry's table (unit and justified ID bound).
ObjectInfo lookUpObject(db::Site& site, const QStringList& fields, const QString& unit,
                        const QString& id);

}  // namespace qx::labels
