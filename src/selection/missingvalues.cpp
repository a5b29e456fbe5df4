/*
 * Stores per-field missing-value rules in the "[Missing Values]" section of a settings file and
 * applies them to an exported table copy. Number rules are a comparison followed by a number, and
 * text rules are comma-separated codes. applyMissingValues matches each exported column's origin
 * to a data table and reads every needed key from one load of the file. It then runs one UPDATE
 * per field that has a rule, all inside a single transaction. distinctValues lists a field's
 * distinct non-null values, optionally only for rows present in a plot table.
 */
#include "selection/missingvalues.h"

#include "shell/ini.h"

namespace qx::sel {

using db::jetIdent;

namespace {

const QString kSection = QStringLiteral("[Missing Values]");

// "[name]" loses one leading "[" and one trailing "]".
QString unbracket(QString s) {
    // Each side is handled on its own and only once, with no trimming: "[Level]" gives "Level",
    // "[Level" gives "Level" and "[[x]]" gives "[x]".
    if (s.startsWith(QLatin1Char('['))) s.remove(0, 1);
    if (s.endsWith(QLatin1Char(']'))) s.chop(1);
    return s;
}

}  // namespace

// Both names are lower-cased, so "Context" and "Level" give "context.level" however a caller
// spells them.
QString missingValueKey(const QString& table, const QString& field) {
    return table.toLower() + QLatin1Char('.') + field.toLower();
}

QString readMissingRule(const QString& iniFile, const QString& table, const QString& field) {
    return iniValue(iniFile, kSection, missingValueKey(table, field));
}

bool writeMissingRule(const QString& iniFile, const QString& table, const QString& field,
                      const QString& value) {
    return WriteINI(iniFile, kSection, {{missingValueKey(table, field), value, {}}});
}

// Trace: "  <= 5 " trims to "<= 5" and gives LessEq, number "5" and value 5. An empty value gives
// None. "<5" and "5" give Unrecognised, because neither starts with "<=", ">=" or "=".
NumberRule parseNumberRule(const QString& stored) {
    NumberRule r;
    const QString v = stored.trimmed();
    if (v.isEmpty()) return r;
    if (v.startsWith(QLatin1String("<=")) || v.startsWith(QLatin1String(">="))) {
        r.op = v.startsWith(QLatin1Char('<')) ? MissingOp::LessEq : MissingOp::GreaterEq;
        r.number = v.mid(2).trimmed();
    } else if (v.startsWith(QLatin1Char('='))) {
        r.op = MissingOp::Eq;
        r.number = v.mid(1).trimmed();
    } else {
        r.op = MissingOp::Unrecognised;
        return r;
    }
    bool ok = false;
    r.value = iniToDouble(r.number, &ok);
    // A stored rest that is not a number is never put into a statement.
    if (!ok) r.op = MissingOp::Unrecognised;
    return r;
}

// For None the number is ignored and out becomes empty. Otherwise the trimmed number must parse,
// so (Eq, " 3.5 ") writes "=3.5", while Unrecognised returns false.
bool numberRuleText(MissingOp op, const QString& number, QString* out) {
    if (op == MissingOp::None) {
        *out = QString();
        return true;
    }
    const QString n = number.trimmed();
    bool ok = false;
    // Only the ok flag is used, so the stored text keeps the number as typed.
    iniToDouble(n, &ok);
    if (!ok || op == MissingOp::Unrecognised) return false;
    const char* head = op == MissingOp::LessEq ? "<=" : op == MissingOp::Eq ? "=" : ">=";
    *out = QString::fromLatin1(head) + n;
    return true;
}

QStringList textRuleCodes(const QString& stored) {
    // An empty value returns no codes, rather than the one empty code that QString::split would
    // give. Empty pieces elsewhere are kept, so "NA,,x" gives three codes with an empty middle
    // one.
    if (stored.isEmpty()) return {};
    return stored.split(QLatin1Char(','));
}

bool isTextType(int jetType) {
    return jetType == db::TypeText || jetType == db::TypeMemo || jetType == db::TypeChar;
}

bool distinctValues(db::Database& db, const QString& table, const QString& field,
                    QStringList* values, const QString& plotTable,
                    const std::function<bool()>& askMore) {
    values->clear();
    const QString T = jetIdent(table), F = T + QLatin1Char('.') + jetIdent(field);
    QString sql = QStringLiteral("SELECT DISTINCT ") + F + QStringLiteral(" FROM ") + T;
    if (!plotTable.isEmpty()) {
        const QString P = jetIdent(plotTable);
        sql += QStringLiteral(" INNER JOIN ") + P + QStringLiteral(" ON (") + T +
               QStringLiteral(".Unit = ") + P + QStringLiteral(".Unit) AND (") + T +
               QStringLiteral(".ID = ") + P + QStringLiteral(".ID)");
    }
    bool asked = false;
    const bool ok = db.forEachRow(sql, {}, [&](const db::Statement& row) {
        if (row.isNull(0)) return true;
        // The question comes once, when a further non-null value arrives after 99 have been
        // collected. With no callback, or a false answer, returning false ends the scan at 99
        // values.
        if (values->size() >= 99 && !asked) {
            asked = true;
            if (!askMore || !askMore()) return false;
        }
        values->append(row.textValue(0));
        return true;
    });
    if (!ok) values->clear();
    return ok;
}

bool applyMissingValues(db::Database& db, const QString& iniFile, const QString& target,
                        const QStringList& origins, const QStringList& dataTables,
                        int* statements) {
    if (statements) *statements = 0;
    // Pairs in catalogue order, then origin order.
    QVector<QPair<QString, QString>> pairs;
    // Looping over dataTables on the outside gives catalogue order. Table names compare ignoring
    // case, and each pair keeps the dataTables spelling of the table and the origin's field, so
    // "[Context].[Level]" with "context" gives ("context", "Level").
    for (const QString& table : dataTables)
        for (const QString& origin : origins) {
            const int dot = origin.indexOf(QLatin1Char('.'));
            if (dot < 0) continue;
            if (unbracket(origin.left(dot)).compare(table, Qt::CaseInsensitive) == 0)
                pairs.push_back({table, unbracket(origin.mid(dot + 1))});
        }
    IniSections ini;
    ini.load(iniFile);
    IniVars vars;
    // vars is built in the order of pairs, so vars[i] below holds the rule of pairs[i].
    for (const auto& [table, field] : pairs)
        vars.push_back({missingValueKey(table, field), {}, {}});
    ini.read(kSection, vars);

    db::Transaction tx(db);
    if (!tx.ok()) return false;
    const QString T = jetIdent(target);
    for (int i = 0; i < pairs.size(); ++i) {
        const auto& [table, field] = pairs[i];
        const auto def = db.catalogue().field(table, field);
        if (!def) continue;
        const QString F = jetIdent(field);
        const QString stored = vars[i].value;
        QString sql;
        QVariantList params;
        if (isTextType(def->type)) {
            const QStringList codes = textRuleCodes(stored);
            if (codes.isEmpty()) continue;
            sql = QStringLiteral("UPDATE ") + T + QStringLiteral(" SET ") + F +
                  QStringLiteral(" = '' WHERE ");
            // Codes are bound unchanged, so " NA" does not match "NA". Two codes give "... SET f =
            // '' WHERE f = ? OR f = ?".
            for (int c = 0; c < codes.size(); ++c) {
                if (c) sql += QStringLiteral(" OR ");
                sql += F + QStringLiteral(" = ?");
                params << codes[c];
            }
        } else {
            const NumberRule r = parseNumberRule(stored);
            if (r.op == MissingOp::None || r.op == MissingOp::Unrecognised) continue;
            const char* cmp = r.op == MissingOp::LessEq ? " <= ?"
                              : r.op == MissingOp::Eq   ? " = ?"
                                                        : " >= ?";
            sql = QStringLiteral("UPDATE ") + T + QStringLiteral(" SET ") + F +
                  QStringLiteral(" = -9999 WHERE ") + F + QString::fromLatin1(cmp);
            params << r.value;
        }
        // A failing update returns before the commit; the count then holds only the updates that
        // ran before it.
        if (!db.execute(sql, params)) return false;
        if (statements) ++*statements;
    }
    return tx.commit();
}

}  // namespace qx::sel
