#include "database/findqueries.h"

#include <QStringList>

#include "database/jetsql.h"
#include "database/schema.h"

namespace qx::db {

namespace {

// The condition matching `expr` against a Jet pattern: SQLite's own LIKE when the pattern
// uses only * and ?, else the engine's full Jet matcher.
QString likeTerm(const QString& expr, const QString& jetPattern, QVariantList* params) {
    QString sqlite;
    bool escape = false;
    if (jet::simpleLikePattern(jetPattern, &sqlite, &escape)) {
        *params << sqlite;
        return expr + (escape ? QStringLiteral(" LIKE ? ESCAPE '\\'") : QStringLiteral(" LIKE ?"));
    }
    *params << jetPattern;
    return QStringLiteral("jet_like(%1, ?)").arg(expr);
}

// The characters before the first wildcard of a Jet pattern.
QString literalPrefix(const QString& jetPattern) {
    QString p;
    for (const QChar c : jetPattern) {
        if (c == u'*' || c == u'?' || c == u'#' || c == u'[') break;
        p += c;
    }
    return p;
}

// Whether two UTF-8 texts are equal under SQLite's NOCASE (ASCII letters folded only).
bool sameNoCase(const char* a, int na, const QByteArray& b) {
    if (na != b.size()) return false;
    for (int i = 0; i < na; ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = char(x - 32);
        if (y >= 'a' && y <= 'z') y = char(y - 32);
        if (x != y) return false;
    }
    return true;
}

// The number of an ID whose text, blanks around it removed, is all digits; -1 otherwise.
long long numericId(const char* s, int n) {
    int b = 0, e = n;
    while (b < e && s[b] == ' ') ++b;
    while (e > b && s[e - 1] == ' ') --e;
    if (b == e || e - b > 18) return -1;
    long long v = 0;
    for (int i = b; i < e; ++i) {
        if (s[i] < '0' || s[i] > '9') return -1;
        v = v * 10 + (s[i] - '0');
    }
    return v;
}

}  // namespace

bool FindQueries::findShots(const ShotPatterns& p,
                            const std::function<bool(const ShotRow&)>& row) {
    error_ = {};
    QStringList where;
    QVariantList params;
    auto any = [](const QString& pattern) {
        return pattern.isEmpty() || pattern.count(u'*') == pattern.size();
    };
    if (!any(p.unit)) {
        // The index range of units beginning with the pattern's literal characters.
        const QString prefix = literalPrefix(p.unit);
        if (!prefix.isEmpty()) {
            where << QStringLiteral("\"Unit\" >= ? AND \"Unit\" < ?");
            params << prefix << prefix + QString::fromUcs4(U"\U0010FFFF", 1);
        }
        where << likeTerm(QStringLiteral("\"Unit\""), p.unit, &params);
    }
    if (!any(p.id)) where << likeTerm(QStringLiteral("\"ID\""), p.id, &params);
    const QString coords[3] = {p.x, p.y, p.z};
    const char* names[3] = {"X", "Y", "Z"};
    for (int i = 0; i < 3; ++i)
        if (!any(coords[i]))
            where << likeTerm(QStringLiteral("jet_str(\"%1\")").arg(QLatin1String(names[i])),
                              coords[i], &params);
    const QString sql = QStringLiteral("SELECT \"Unit\", \"ID\", \"Suffix\", \"X\", \"Y\", \"Z\" "
                                       "FROM \"XYZ\"") +
                        (where.isEmpty() ? QString()
                                         : QStringLiteral(" WHERE ") +
                                               where.join(QStringLiteral(" AND "))) +
                        QStringLiteral(" ORDER BY \"Unit\", \"ID\", \"Suffix\"");
    if (!db_.catalogue().tableExists(schema::kXYZ)) {
        error_ = db_.catalogue().lastError();
        if (!error_) error_ = {ErrNoSuchTable, QStringLiteral("The engine cannot find the input "
                                                              "table or query 'XYZ'.")};
        return false;
    }
    Statement s = db_.prepare(sql);
    if (!s.isValid() || !s.bindAll(params)) {
        error_ = s.isValid() ? s.lastError() : db_.lastError();
        return false;
    }
    ShotRow r;
    while (s.next()) {
        r.unit = s.textValue(0);
        r.id = s.textValue(1);
        r.suffix = int(s.intValue(2));
        r.x = s.value(3);
        r.y = s.value(4);
        r.z = s.value(5);
        if (!row(r)) return true;
    }
    if (!s.ok()) error_ = s.lastError();
    return s.ok();
}

bool FindQueries::lastIds(std::vector<LastId>* out) {
    error_ = {};
    out->clear();
    // Through the Unit-ID index alone: one pass, whatever the number of units.
    Statement s = db_.prepare(
        QStringLiteral("SELECT \"Unit\", \"ID\" FROM \"XYZ\" WHERE \"Unit\" IS NOT NULL "
                       "ORDER BY \"Unit\""));
    if (!s.isValid()) {
        error_ = db_.lastError();
        return false;
    }
    QByteArray current;
    bool have = false;
    long long best = 0;
    auto flush = [&] {
        if (have) out->push_back({QString::fromUtf8(current), best});
    };
    while (s.next()) {
        int nu = 0, ni = 0;
        const char* u = s.utf8Value(0, &nu);
        if (!have || !sameNoCase(u, nu, current)) {
            flush();
            current = QByteArray(u, nu);
            have = true;
            best = 0;
        }
        const char* id = s.isNull(1) ? nullptr : s.utf8Value(1, &ni);
        if (id) best = std::max(best, numericId(id, ni));
    }
    flush();
    if (!s.ok()) error_ = s.lastError();
    return s.ok();
}

bool FindQueries::distinctValues(const QString& source, const QString& table,
                                 const QString& field, std::vector<QVariant>* out) {
    error_ = {};
    out->clear();
    Catalogue& c = db_.catalogue();
    const QString src = c.tableName(source), tab = c.tableName(table);
    const auto f = tab.isEmpty() ? std::nullopt : c.field(tab, field);
    if (src.isEmpty() || tab.isEmpty()) {
        error_ = {ErrNoSuchTable,
                  QStringLiteral("The engine cannot find the input table or query '%1'.")
                      .arg(src.isEmpty() ? source : table)};
        return false;
    }
    if (!f) {
        error_ = {ErrItemNotFound, QStringLiteral("Item not found in this collection.")};
        return false;
    }
    // Aliased: the plotted table may be the chosen table itself.
    const QString col = QStringLiteral("t.") + quoteIdent(f->name);
    Statement s = db_.prepare(QStringLiteral("SELECT DISTINCT ") + col + QStringLiteral(" FROM ") +
                              quoteIdent(src) + QStringLiteral(" AS s JOIN ") + quoteIdent(tab) +
                              QStringLiteral(" AS t ON s.\"Unit\" = t.\"Unit\" AND s.\"ID\" = "
                                             "t.\"ID\" WHERE ") +
                              col + QStringLiteral(" IS NOT NULL ORDER BY ") + col);
    if (!s.isValid()) {
        error_ = db_.lastError();
        return false;
    }
    while (s.next()) out->push_back(s.value(0));
    if (!s.ok()) error_ = s.lastError();
    return s.ok();
}

}  // namespace qx::db
