#pragma once
// Entering finds by hand: the next free ID of a unit (a number, or a code of random
// letters), the further Context and XYZ fields as rows of text, saving an object's Context
// row and its shots, and copying the provenience of an existing object. Widget-free.
//
// Invariants:
// - The unit (trimmed, upper case) and the ID (JustifyID once) are the same for the
//   duplicate checks and the write; keys too long for their fields are refused.
// - Every row is checked against its field before anything is written; Context and XYZ are
//   written in one transaction, so an object is never half-saved.

#include <QString>
#include <QStringList>
#include <QVector>

#include "database/coretables.h"

namespace qx::db {
class Database;
}

namespace qx::field {

struct EntryRow {
    bool context = true;  // a Context field (else an XYZ field)
    db::FieldDef field;
    QString text;
    // "[Context].[Level]:" / "[xyz].[Shooter]:"
    QString label() const;
};

struct EntrySave {
    enum Outcome { Saved, Duplicate, DuplicateSuffix, Refused, Failed } outcome = Failed;
    QString message;  // shown for every outcome but Saved
};

struct EntryCopy {
    enum Outcome { Copied, ParityError, NotInContext, NotInXyz } outcome = NotInContext;
    QString message;
    QString unit, id;  // the source as found (ID without check suffix, trimmed)
    QString x, y, z;   // from the source's first shot (Copied)
};

class ManualEntry {
  public:
    explicit ManualEntry(db::Database& site);

    // Builds the field rows and makes sure "Field Errors" exists; false (with the creator's
    // message shown) when it could not be created: saving is then off.
    bool open();
    bool canSave() const { return canSave_; }
    const db::KeyWidths& keys() const { return keys_; }

    QStringList units();  // distinct non-null units of Context
    QVector<EntryRow>& rows() { return rows_; }

    // The unit's next numeric ID: one above the highest numeric ID in Context and in
    // "Field Errors" (letter codes and other text not counted).
    long long nextId(const QString& unit);
    // A code of IDWidth random capital letters that no Context object of the unit has.
    QString letterId(const QString& unit);

    // Any of the boxes or rows empty ("Empty Fields.  Continue anyway?" is asked then).
    bool anyEmpty(const QString& unit, const QString& id, const QString& suffix, const QString& x,
                  const QString& y, const QString& z) const;

    // Saves one shot: with suffix 0 also the object's Context row.
    EntrySave save(const QString& unit, const QString& id, const QString& suffix, const QString& x,
                   const QString& y, const QString& z);

    // Copies the Context values of unit-id (a check suffix ".d" is verified) into the
    // Context rows and returns the coordinates of its suffix-0 shot.
    EntryCopy copyFrom(const QString& unit, const QString& id);

    // The distinct values of a row's field, for picking one.
    QStringList valuesOf(const EntryRow& row);

  private:
    db::Database& db_;
    db::KeyWidths keys_;
    QVector<EntryRow> rows_;
    bool canSave_ = false;
};

// A coordinate or suffix box as stored: its number, 0 when it holds none ("." is 0).
double boxNumber(const QString& text);

}  // namespace qx::field
