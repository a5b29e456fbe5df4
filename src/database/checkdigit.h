#pragma once
// The check digit that guards typed and scanned object numbers: "." followed by the last
// decimal digit of the sum of the character codes of the upper-cased, trimmed unit and ID.
// It catches a mistyped character, not two swapped ones.

#include <QString>

#include "database/site.h"

namespace qx::db {

// ".d" for (unit, id); both are trimmed and upper-cased first.
QString CheckDigit(const QString& unit, const QString& id);

struct CheckedId {
    QString id;  // the trimmed ID without its check suffix
    bool valid = true;
};

// An ID without "." is always valid. Otherwise the text after the first "." must be exactly
// one digit equal to CheckDigit(unit, text before it).
CheckedId VerifyCheckDigit(const QString& unit, const QString& id);

// With "Look for Records" on, seeks (unit, id) in the look-up table and, when the object is
// there, tells the user "This artifact (unit-ID) exists in lookup table '<table>'.".
// Returns true when found.
bool CheckLookupTable(Site& site, const QString& unit, const QString& id);

}  // namespace qx::db
