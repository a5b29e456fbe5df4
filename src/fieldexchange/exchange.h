#pragma once
// Units, datums and prism poles kept alike in the site database and a field database, so
// that the field program goes on numbering each unit after the highest ID already used.

#include <QString>
#include <QStringList>
#include <functional>

namespace qx::db {
class Database;
}

namespace qx::field {

struct ExchangeResult {
    bool ok = true;     // false when a stage failed (that stage changed nothing)
    QStringList notes;  // stages skipped, units refused, stage failures
};

// Each stage is one transaction on each database; a stage whose table is missing on
// either side is skipped with a note. A unit's last ID becomes the highest numeric ID among
// Context, "Field Errors", the site's units row and the field's units row, never lower.
ExchangeResult ExchangeReferenceTables(
    db::Database& site, db::Database& field,
    const std::function<void(const QString&)>& status = [](const QString&) {});

}  // namespace qx::field
