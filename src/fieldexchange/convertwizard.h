#pragma once
// The work of the new-database wizard, without its window: opening or creating the
// database, reading the field program's handheld configuration, building XYZ and Context
// from it or from an existing table (whose records are copied), converting coordinates,
// and completing the database so that the check finds nothing to repair.

#include <QHash>
#include <QString>
#include <QStringList>
#include <memory>

#include "database/engine.h"

namespace qx {
class Progress;
}

namespace qx::field {

// Jet's rule for names pasted into table definitions: 1-64 characters, none of . ! ` [ ]
// and no control characters.
bool validFieldName(const QString& name);

// Width of a text field from a configuration Length: 15 when missing or not positive,
// at most 255.
int cfgTextWidth(const QString& length);

// The field boxes of pages 2 and 3: box caption -> field name (lower case, empty when
// unassigned), the two "Optional" lists and the unassigned "Fields" list.
struct FieldMap {
    QString xyzUnit, xyzId, prism, suffix, x, y, z;
    QString contextUnit, contextId;
    QStringList xyzOptional, contextOptional;
    QStringList fields;

    // Moves unit, id, x, y, z, suffix and prism (any case) out of `fields` into their boxes;
    // unit and id go into both groups.
    void autoMap();
    // Dropping a name on the Unit or ID box of either group sets both.
    void setUnit(const QString& name) { xyzUnit = contextUnit = name; }
    void setId(const QString& name) { xyzId = contextId = name; }
    // Everything "Create Context and XYZ Tables" needs.
    bool readyForCfg() const;
};

struct Conversion {
    bool invertX = false, invertY = false, invertZ = false;
    bool units = false;  // "Coordinate units must be in meters.  Convert from:"
    int divisor = 0;     // 100 (cm), 1000 (mm), 0 when neither is chosen
    bool x = false, y = false, z = false;
};

class ConvertWizardModel {
  public:
    ConvertWizardModel();
    ~ConvertWizardModel();

    // Page 1. `chosen` as typed: ".mdb" is appended when missing; a missing file is created
    // after "Create new database?". False when nothing was opened.
    bool openDatabase(const QString& chosen);
    bool isOpen() const;
    QString path() const { return path_; }
    db::Database& database() { return *db_; }
    void release();

    // The program's tables that already exist ("Warning:  This database already contains
    // Quarrix system files.").
    QStringList systemTablesPresent();
    // "Delete and Rebuild": deletes them after a second confirmation that gives the row
    // counts. False when the user kept them.
    bool deleteSystemTables();

    // The handheld configuration. False (with a message) when it holds no field section.
    bool readCfg(const QString& path);
    const QStringList& cfgFieldNames() const { return cfgNames_; }
    // Tables a source may come from (not "msys..."), and a table's fields in lower case.
    QStringList sourceTables();
    QStringList sourceFields(const QString& table);

    // Page 2: "Create Context and XYZ Tables". Fields of a type that is not NUMERIC,
    // INSTRUMENT, TEXT or MENU, and names Jet cannot hold, are left out and named in
    // `skipped`.
    bool createFromCfg(const FieldMap& map, QStringList* skipped);

    // Page 3: "Transfer Data". Returns the number of records copied, -1 on a failure (the
    // engine's message has been shown). Records copied before a record refused for its own
    // values stay; any other failure (full disk, lock, damage) copies nothing.
    qint64 transfer(const QString& table, const FieldMap& map, Progress& progress,
                    QStringList* skipped);

    // Page 4. False with the message when the unit conversion is incomplete.
    bool convert(const Conversion& c);
    // Creates every missing table of a site database and the standard indexes.
    bool finish();

    int unitWidth() const { return unitWidth_; }
    int idWidth() const { return idWidth_; }

  private:
    int sourceWidth(const QString& table, const QString& field);
    std::unique_ptr<db::Database> db_;
    QString path_;
    QStringList cfgNames_;               // as written in the configuration
    QHash<QString, QString> cfgType_;    // lower-case name -> upper-case Type
    QHash<QString, QString> cfgLength_;  // lower-case name -> Length text
    int unitWidth_ = 15, idWidth_ = 15;
};

}  // namespace qx::field
