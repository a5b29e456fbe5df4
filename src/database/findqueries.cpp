#include "database/findqueries.h"

#include <QStringList>
#include <algorithm>
#include <charconv>
#include <cmath>

#include "database/jetsql.h"
#include "database/schema.h"

namespace qx::db {

namespace {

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

namespace {

// A Jet LIKE pattern matched against UTF-8 text: patterns of only * and ? run on the bytes
// (ASCII letters compared without regard to case, "?" one character); others through the
// engine's full Jet matcher. An empty or all-"*" pattern matches anything, Null included.
struct Matcher {
    bool any = true;
    bool simple = true;
    QByteArray pattern;  // upper-cased ASCII letters
    QString jet;

    explicit Matcher(const QString& p) {
        any = p.isEmpty() || p.count(u'*') == p.size();
        for (const QChar c : p)
            if (c == u'#' || c == u'[') simple = false;
        pattern = p.toUtf8();
        for (char& c : pattern)
            if (c >= 'a' && c <= 'z') c = char(c - 32);
        jet = p;
    }

    static char fold(char c) { return c >= 'a' && c <= 'z' ? char(c - 32) : c; }
    static int charLength(const char* s, int i, int n) {
        int k = i + 1;
        while (k < n && (static_cast<unsigned char>(s[k]) & 0xC0) == 0x80) ++k;
        return k - i;
    }

    bool match(const char* s, int n) const {
        if (any) return true;
        if (!s) return false;
        if (!simple) return jet::jetLike(QString::fromUtf8(s, n), jet);
        const char* p = pattern.constData();
        const int m = int(pattern.size());
        int i = 0, j = 0, starJ = -1, starI = 0;
        while (i < n) {
            if (j < m && p[j] == '?') {
                i += charLength(s, i, n);
                ++j;
            } else if (j < m && p[j] == '*') {
                starJ = j++;
                starI = i;
            } else if (j < m && fold(s[i]) == p[j]) {
                ++i;
                ++j;
            } else if (starJ >= 0) {
                j = starJ + 1;
                starI += charLength(s, starI, n);
                i = starI;
            } else {
                return false;
            }
        }
        while (j < m && p[j] == '*') ++j;
        return j == m;
    }
};

// Str of a number as the engine writes it (jet_str): a leading blank when not negative.
QByteArray strOf(double d) {
    char buf[64];
    buf[0] = d >= 0 ? ' ' : '-';
    const double a = std::fabs(d);
    auto [end, ec] = std::to_chars(buf + 1, buf + sizeof buf, a);
    int digits = 0;
    bool exponent = false;
    for (const char* c = buf + 1; c < end; ++c) {
        if (*c >= '0' && *c <= '9') ++digits;
        if (*c == 'e') exponent = true;
    }
    // Beyond 15 digits, or in exponent form, the engine's own text decides.
    if (ec != std::errc() || exponent || digits > 15) {
        const QString t = jetNumberText(d);
        return (d >= 0 ? QByteArray(" ") : QByteArray()) + t.toUtf8();
    }
    return QByteArray(buf, int(end - buf));
}

int compareNoCase(const QString& a, const QString& b) {
    const int n = int(std::min(a.size(), b.size()));
    for (int i = 0; i < n; ++i) {
        char16_t x = a[i].unicode(), y = b[i].unicode();
        // As NOCASE: upper-case ASCII letters folded to lower case ("_" sorts before "b").
        if (x >= 'A' && x <= 'Z') x = char16_t(x + 32);
        if (y >= 'A' && y <= 'Z') y = char16_t(y + 32);
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

}  // namespace

bool FindQueries::findShots(const ShotPatterns& p, const std::function<bool(const ShotRow&)>& row) {
    error_ = {};
    if (!db_.catalogue().tableExists(schema::kXYZ)) {
        error_ = {ErrNoSuchTable,
                  QStringLiteral("The engine cannot find the input table or query 'XYZ'.")};
        return false;
    }
    const Matcher unit(p.unit), id(p.id);
    const Matcher coord[3] = {Matcher(p.x), Matcher(p.y), Matcher(p.z)};
    // The keys are read through the Unit-ID index when the unit or the ID is known in part
    // (the shot's row is read only for keys that match); with only coordinates known, the
    // table is read once. A literal beginning of the unit pattern narrows the index range.
    bool anyCoord = false;
    for (const Matcher& m : coord) anyCoord = anyCoord || !m.any;
    auto literal = [](const QString& pattern) {
        for (const QChar c : pattern)
            if (c != u'*' && c != u'?') return true;
        return false;
    };
    const bool keysFirst = !anyCoord || literal(p.unit) || literal(p.id);
    QString sql = keysFirst
                      ? QStringLiteral("SELECT \"Unit\", \"ID\", \"Suffix\", rowid FROM \"XYZ\"")
                      : QStringLiteral(
                            "SELECT \"Unit\", \"ID\", \"Suffix\", rowid, \"X\", "
                            "\"Y\", \"Z\" FROM \"XYZ\"");
    QVariantList params;
    const QString prefix = unit.any ? QString() : literalPrefix(p.unit);
    if (!prefix.isEmpty()) {
        sql += QStringLiteral(" WHERE \"Unit\" >= ? AND \"Unit\" < ?");
        params << prefix << prefix + QString::fromUcs4(U"\U0010FFFF", 1);
    }
    Statement s = db_.prepare(sql);
    Statement shot =
        db_.prepare(QStringLiteral("SELECT \"X\", \"Y\", \"Z\" FROM \"XYZ\" WHERE rowid = ?"));
    if (!s.isValid() || !shot.isValid() || !s.bindAll(params)) {
        error_ = s.isValid() && shot.isValid() ? s.lastError() : db_.lastError();
        return false;
    }
    std::vector<ShotRow> found;
    while (s.next()) {
        int n = 0;
        const char* u = s.isNull(0) ? nullptr : s.utf8Value(0, &n);
        if (!unit.match(u, n)) continue;
        const char* i = s.isNull(1) ? nullptr : s.utf8Value(1, &n);
        if (!id.match(i, n)) continue;
        const Statement* xyz = &s;
        int first = 4;
        if (keysFirst) {
            shot.reset();
            shot.bindInt(1, s.intValue(3));
            if (!shot.next()) {
                if (!shot.ok()) {
                    error_ = shot.lastError();
                    return false;
                }
                continue;
            }
            xyz = &shot;
            first = 0;
        }
        bool ok = true;
        for (int c = 0; c < 3 && ok; ++c) {
            if (coord[c].any) continue;
            if (!xyz->isNumber(first + c)) {
                ok = false;
                continue;
            }
            const QByteArray t = strOf(xyz->doubleValue(first + c));
            ok = coord[c].match(t.constData(), int(t.size()));
        }
        if (!ok) continue;
        ShotRow r;
        r.unit = s.textValue(0);
        r.id = s.textValue(1);
        r.suffix = int(s.intValue(2));
        r.x = xyz->value(first);
        r.y = xyz->value(first + 1);
        r.z = xyz->value(first + 2);
        found.push_back(std::move(r));
    }
    if (!s.ok()) {
        error_ = s.lastError();
        return false;
    }
    std::sort(found.begin(), found.end(), [](const ShotRow& a, const ShotRow& b) {
        if (const int c = compareNoCase(a.unit, b.unit)) return c < 0;
        if (const int c = compareNoCase(a.id, b.id)) return c < 0;
        return a.suffix < b.suffix;
    });
    for (const ShotRow& r : found)
        if (!row(r)) break;
    return true;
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

bool FindQueries::distinctValues(const QString& source, const QString& table, const QString& field,
                                 std::vector<QVariant>* out) {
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
