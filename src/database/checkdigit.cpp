/*
 * Computes and checks the one-digit check suffix of object numbers, and warns when an object
 * already exists in the site's look-up table. VerifyCheckDigit splits the suffix off and
 * recomputes it with CheckDigit. CheckLookupTable right-justifies the ID with JustifyID so that
 * the seek key has the same form as the IDs stored in the look-up table.
 */
#include "database/checkdigit.h"

#include "database/coretables.h"
#include "database/site.h"
#include "shell/prompter.h"

namespace qx::db {

QString CheckDigit(const QString& unit, const QString& id) {
    const QString text = unit.trimmed().toUpper() + id.trimmed().toUpper();
    unsigned sum = 0;
    // Worked example: unit "A" with id "1" gives 65 + 49 = 114, so the suffix is ".4".
    for (const QChar c : text) sum += c.unicode();
    return QStringLiteral(".") + QString::number(sum % 10);
}

CheckedId VerifyCheckDigit(const QString& unit, const QString& id) {
    const QString t = id.trimmed();
    const int dot = int(t.indexOf(u'.'));
    // Without a dot, the whole trimmed text is the ID and it counts as valid.
    if (dot < 0) return {t, true};
    CheckedId r;
    r.id = t.left(dot);
    const QString check = t.mid(dot + 1);
    r.valid = check.size() == 1 && check[0].isDigit() &&
              CheckDigit(unit, r.id) == QStringLiteral(".") + check;
    return r;
}

bool CheckLookupTable(Site& s, const QString& unit, const QString& id) {
    if (!s.LookingOn || !s.LookupRecordset.isOpen()) return false;
    // JustifyID would cut an over-long ID and could then match a different stored object, so such
    // an ID is treated as not found.
    if (idTooLong(id, s.keys.IDWidth)) return false;
    if (!s.LookupRecordset.seek({unit.trimmed(), JustifyID(id, s.keys.IDWidth)}) ||
        s.LookupRecordset.noMatch())
        return false;
    prompter().message(QStringLiteral("This artifact (") + unit.trimmed() + QStringLiteral("-") +
                       id.trimmed() + QStringLiteral(") exists in lookup table '") +
                       s.LookupTableName + QStringLiteral("'."));
    return true;
}

}  // namespace qx::db
