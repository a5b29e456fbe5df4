// Saved queries of a Jet file are stored as rows of parts (tables, columns, joins,
// criteria, ...), not as text; this rebuilds the Jet SQL they stand for.

#include <QHash>

#include "database/jetreader.h"

namespace qx::db {

namespace {

// Attribute codes of the definition rows.
enum Attribute : int {
    kStart = 0,
    kKind = 1,       // flag: the kind of query; name1: the target table of an INTO
    kParameter = 2,  // name1: name; flag: type code
    kOptions = 3,    // flag: option bits; name1: the TOP count
    kTable = 5,      // name1: table, name2: alias, expression: a subquery's SQL
    kColumn = 6,     // expression [AS name1]; the flag tells a crosstab's parts apart
    kJoin = 7,       // name1 JOIN name2 ON expression; the flag gives the join's kind
    kWhere = 8,
    kGroupBy = 9,
    kHaving = 10,
    kOrderBy = 11,  // name1 "D" for descending
    kEnd = 255
};

// Kinds of query (the flag of the kKind row).
enum Kind : int {
    kSelect = 1,
    kMakeTable = 2,
    kAppend = 3,
    kUpdate = 4,
    kDelete = 5,
    kCrosstab = 6,
    kDdl = 7,
    kPassThrough = 8,
    kUnion = 9
};

// Option bits (the flag of the kOptions row).
enum Option : int {
    kAllFields = 1,
    kDistinct = 2,
    kOwnerAccess = 4,
    kDistinctRow = 8,
    kTop = 16,
    kPercent = 32
};

// Parts of a crosstab (the flag of its kColumn and kGroupBy rows).
enum CrosstabPart : int { kValue = 0, kPivot = 1, kRowHeading = 2 };

// Type names of PARAMETERS declarations by the engine's type code.
QString parameterType(int code) {
    // Unknown type codes, including the text type, fall back to "Text".
    switch (code) {
        case TypeBoolean:
            return QStringLiteral("Bit");
        case TypeByte:
            return QStringLiteral("Byte");
        case TypeInteger:
            return QStringLiteral("Short");
        case TypeLong:
            return QStringLiteral("Long");
        case TypeCurrency:
            return QStringLiteral("Currency");
        case TypeSingle:
            return QStringLiteral("IEEESingle");
        case TypeDouble:
            return QStringLiteral("IEEEDouble");
        case TypeDate:
            return QStringLiteral("DateTime");
        case TypeBinary:
            return QStringLiteral("LongBinary");
        case TypeMemo:
            return QStringLiteral("Memo");
        case TypeGuid:
            return QStringLiteral("Guid");
        default:
            return QStringLiteral("Text");
    }
}

struct Table {
    QString name, alias, subquery;
};

struct Join {
    QString left, right, on;
    int kind = 1;  // 1 inner, 2 left, 3 right
};

// When the join's own right-hand table is already in the group, the new table has to be written on
// the right instead. Swapping LEFT and RIGHT then keeps the same table preserved. For example,
// with B already placed, "A LEFT JOIN B" is written as "(…B…) RIGHT JOIN A".
QString joinWord(int kind, bool flipped) {
    if (kind == 2) return flipped ? QStringLiteral(" RIGHT JOIN ") : QStringLiteral(" LEFT JOIN ");
    if (kind == 3) return flipped ? QStringLiteral(" LEFT JOIN ") : QStringLiteral(" RIGHT JOIN ");
    return QStringLiteral(" INNER JOIN ");
}

// Joins that share tables are chained into one nested expression. For instance, A-B inner and B-C
// left give "(A INNER JOIN B ON x) LEFT JOIN C ON y". Groups that share no table, and tables named
// in no join, are listed with commas between them.
QString fromClause(const QVector<Table>& tables, const QVector<Join>& joins) {
    // A table is named in joins by its alias when it has one.
    auto key = [](const Table& t) { return (t.alias.isEmpty() ? t.name : t.alias).toLower(); };
    QHash<QString, int> byKey;
    // If two tables share a key, the later one wins.
    for (int i = 0; i < tables.size(); ++i) byKey.insert(key(tables[i]), i);
    auto ref = [&](const QString& n) {
        const auto it = byKey.constFind(n.toLower());
        // A name matching no table row is written as a plain identifier.
        if (it == byKey.constEnd()) return jetIdent(n);
        const Table& t = tables[*it];
        const QString base =
            t.subquery.isEmpty() ? jetIdent(t.name) : u'(' + t.subquery.trimmed() + u')';
        return t.alias.isEmpty() ? base : base + QStringLiteral(" AS ") + jetIdent(t.alias);
    };

    QStringList groups;
    QSet<QString> joined;  // lower-case keys of tables inside a join group
    QVector<bool> used(joins.size(), false);
    for (int start = 0; start < joins.size(); ++start) {
        if (used[start]) continue;
        const Join& j0 = joins[start];
        used[start] = true;
        QString expr = ref(j0.left) + joinWord(j0.kind, false) + ref(j0.right) +
                       QStringLiteral(" ON ") + j0.on;
        QSet<QString> inGroup{j0.left.toLower(), j0.right.toLower()};
        // The scan is repeated until a full pass adds nothing. A join listed early may only
        // connect to the group after a later join has brought in its table.
        for (bool grew = true; grew;) {
            grew = false;
            for (int i = 0; i < joins.size(); ++i) {
                if (used[i]) continue;
                const Join& j = joins[i];
                const bool l = inGroup.contains(j.left.toLower());
                const bool r = inGroup.contains(j.right.toLower());
                if (l && r)  // a second condition between tables already joined
                    expr += QStringLiteral(" AND ") + j.on;
                else if (l)
                    expr = u'(' + expr + u')' + joinWord(j.kind, false) + ref(j.right) +
                           QStringLiteral(" ON ") + j.on;
                else if (r)
                    expr = u'(' + expr + u')' + joinWord(j.kind, true) + ref(j.left) +
                           QStringLiteral(" ON ") + j.on;
                else
                    continue;
                inGroup << j.left.toLower() << j.right.toLower();
                used[i] = grew = true;
            }
        }
        joined.unite(inGroup);
        groups << expr;
    }
    for (const Table& t : tables)
        if (!joined.contains(key(t))) groups << ref(key(t));
    return groups.join(QStringLiteral(", "));
}

QString withAlias(const QString& expr, const QString& alias) {
    return alias.isEmpty() ? expr : expr + QStringLiteral(" AS ") + jetIdent(alias);
}

}  // namespace

// A first pass reads the kind, because what kTable, kColumn and kGroupBy rows mean depends on it.
// A second pass fills the clause lists, and the text is then assembled per kind. Queries that
// cannot be rebuilt return an empty string, with a reason in *problem when problem is not null.
QString rebuildJetQuery(const QVector<JetQueryPart>& parts, QString* problem) {
    int kind = kSelect;
    int options = 0;
    QString target, top;
    QStringList parameters, columns, where, groupBy, having, orderBy;
    QStringList unionParts;
    QString transformValue, pivot;
    QStringList setList, appendFields;
    QVector<Table> tables;
    QVector<Join> joins;

    // The kind comes first in the stored order, but the rows are not relied on to be sorted.
    for (const JetQueryPart& p : parts)
        if (p.attribute == kKind) {
            // A kind row with a null flag leaves the kind as select.
            if (!p.flag.isNull()) kind = p.flag.toInt();
            target = p.name1;
        }
    if (kind == kDdl || kind == kPassThrough) {
        if (problem)
            *problem = kind == kDdl ? QStringLiteral("a data-definition query")
                                    : QStringLiteral("a pass-through query to another server");
        return {};
    }
    for (const JetQueryPart& p : parts) {
        // A null flag reads as 0, which for a crosstab column means the value part.
        const int flag = p.flag.isNull() ? 0 : p.flag.toInt();
        switch (p.attribute) {
            case kParameter:
                parameters << jetIdent(p.name1) + u' ' + parameterType(flag);
                break;
            case kOptions:
                // If several option rows exist, the last one wins for both the bits and the TOP
                // count.
                options = flag;
                top = p.name1;
                break;
            case kTable:
                // In a union, each table row that carries SQL is one member. Rows without SQL go
                // into tables, which the union text does not use.
                if (kind == kUnion && !p.expression.isEmpty())
                    unionParts << p.expression.trimmed();
                else
                    tables.push_back({p.name1, p.name2, p.expression});
                break;
            case kColumn:
                if (kind == kCrosstab && flag == kValue)
                    transformValue = withAlias(p.expression, p.name1);
                else if (kind == kCrosstab && flag == kPivot)
                    pivot = p.expression;
                else if (kind == kUpdate)
                    setList << p.name1 + QStringLiteral(" = ") + p.expression;
                else if (kind == kAppend) {
                    // name1 is the destination field and the expression is the value selected for
                    // it, so the SELECT list carries no alias.
                    appendFields << p.name1;
                    columns << p.expression;
                } else
                    columns << withAlias(p.expression, p.name1);
                break;
            case kJoin:
                joins.push_back({p.name1, p.name2, p.expression, flag});
                break;
            case kWhere:
                where << p.expression;
                break;
            case kGroupBy:
                // A crosstab's pivot row is left out of GROUP BY, because it is emitted after
                // PIVOT.
                if (!(kind == kCrosstab && flag == kPivot)) groupBy << p.expression;
                break;
            case kHaving:
                having << p.expression;
                break;
            case kOrderBy:
                orderBy << p.expression +
                               (p.name1.compare(QLatin1String("D"), Qt::CaseInsensitive) == 0
                                    ? QStringLiteral(" DESC")
                                    : QString());
                break;
            default:
                break;
        }
    }

    // UPDATE and DELETE pass false, so they get only WHERE. WHERE and HAVING conditions are joined
    // with AND.
    auto tail = [&](bool withGroups) {
        QString s;
        if (!where.isEmpty()) s += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
        if (withGroups && !groupBy.isEmpty())
            s += QStringLiteral(" GROUP BY ") + groupBy.join(QStringLiteral(", "));
        if (withGroups && !having.isEmpty())
            s += QStringLiteral(" HAVING ") + having.join(QStringLiteral(" AND "));
        return s;
    };
    auto orderClause = [&] {
        return orderBy.isEmpty()
                   ? QString()
                   : QStringLiteral(" ORDER BY ") + orderBy.join(QStringLiteral(", "));
    };
    auto selectHead = [&] {
        QString s = QStringLiteral("SELECT ");
        if (options & kDistinct) s += QStringLiteral("DISTINCT ");
        if (options & kDistinctRow) s += QStringLiteral("DISTINCTROW ");
        if ((options & kTop) && !top.isEmpty()) {
            s += QStringLiteral("TOP ") + top + u' ';
            if (options & kPercent) s += QStringLiteral("PERCENT ");
        }
        QStringList cols = columns;
        // With the all-fields bit set, "*" comes before any listed columns: options 1 with columns
        // [a] gives "SELECT *, a". With no columns, it gives "SELECT *".
        if ((options & kAllFields) || cols.isEmpty()) cols.prepend(QStringLiteral("*"));
        return s + cols.join(QStringLiteral(", "));
    };
    // Built for every kind, though union and update do not use it.
    const QString from = QStringLiteral(" FROM ") + fromClause(tables, joins);

    QString sql;
    switch (kind) {
        case kUnion:
            if (unionParts.isEmpty()) {
                if (problem) *problem = QStringLiteral("a union query without its parts");
                return {};
            }
            // The distinct bit picks UNION; without it the members are joined with UNION ALL. A
            // trailing ORDER BY applies to the whole union.
            sql = unionParts.join((options & kDistinct) ? QStringLiteral(" UNION ")
                                                        : QStringLiteral(" UNION ALL ")) +
                  orderClause();
            break;
        case kCrosstab:
            // Jet's crosstab order is TRANSFORM value, the SELECT with its FROM, WHERE, GROUP BY,
            // HAVING and ORDER BY, and finally PIVOT.
            sql = QStringLiteral("TRANSFORM ") + transformValue + u' ' + selectHead() + from +
                  tail(true) + orderClause() + QStringLiteral(" PIVOT ") + pivot;
            break;
        case kMakeTable: {
            QString head = selectHead();
            // For a make-table query, INTO goes between the select list and FROM.
            sql = head + QStringLiteral(" INTO ") + jetIdent(target) + from + tail(true) +
                  orderClause();
            break;
        }
        case kAppend: {
            QStringList fields;
            for (const QString& f : appendFields) fields << f;
            // The all-fields bit is cleared so that the selected values line up one-to-one with
            // the field list.
            options &= ~kAllFields;
            sql = QStringLiteral("INSERT INTO ") + jetIdent(target) +
                  (fields.isEmpty()
                       ? QString()
                       : QStringLiteral(" (") + fields.join(QStringLiteral(", ")) + u')') +
                  u' ' + selectHead() + from + tail(true) + orderClause();
            break;
        }
        case kUpdate:
            // UPDATE names its tables and joins directly, with no FROM keyword.
            sql = QStringLiteral("UPDATE ") + fromClause(tables, joins) + QStringLiteral(" SET ") +
                  setList.join(QStringLiteral(", ")) + tail(false);
            break;
        case kDelete:
            sql = QStringLiteral("DELETE ") +
                  (columns.isEmpty() ? QStringLiteral("*") : columns.join(QStringLiteral(", "))) +
                  from + tail(false);
            break;
        default:
            // Covers kSelect and any kind code not handled above.
            sql = selectHead() + from + tail(true) + orderClause();
            break;
    }
    // OWNERACCESS is appended after the whole statement, including ORDER BY or PIVOT.
    if (options & kOwnerAccess) sql += QStringLiteral(" WITH OWNERACCESS OPTION");
    if (!parameters.isEmpty())
        sql = QStringLiteral("PARAMETERS ") + parameters.join(QStringLiteral(", ")) +
              QStringLiteral(";\n") + sql;
    return sql;
}

}  // namespace qx::db
