/*
 * Turns up to three criteria on catalogue fields into one Jet SELECT of the xyz shots of the
 * matching objects, and supplies the parts that statement needs. resolveField looks names up in
 * the catalogue, and valueInputFor decides by type whether a value is typed or picked from a list.
 * literalFor turns each value into a literal checked against the field's type. BuildNewPlotSql
 * first checks every slot, then joins the slots' tables through newPlotFrom and builds the WHERE
 * from one parenthesised group per slot. Refusals are shown through the prompter, and the returned
 * query then keeps its default Refused status.
 */
#include "selection/newplot.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <cmath>

#include "database/jetsql.h"
#include "shell/prompter.h"

namespace qx::sel {

using db::jetIdent;

namespace {

const QString kNotNumber = QStringLiteral("This field requires a numeric argument.");
const QString kNotYesNo = QStringLiteral("This field requires True or False.");
const QString kNotDate = QStringLiteral("not date");
const QString kUnrecognized = QStringLiteral("Unrecognized field type");

bool isTextType(int type) {
    return type == db::TypeText || type == db::TypeChar || type == db::TypeMemo;
}

// A name inside its brackets (or back-quotes), or the trimmed text when it has none.
QString unbracket(const QString& s) {
    // Only a matching pair is removed after trimming: "[Unit]" and "`Unit`" give "Unit", while
    // "[Unit" and a lone "[" come back unchanged.
    const QString t = s.trimmed();
    if (t.size() >= 2 &&
        ((t.front() == u'[' && t.back() == u']') || (t.front() == u'`' && t.back() == u'`')))
        return t.mid(1, t.size() - 2);
    return t;
}

// Numbers count as true when nonzero. Text is trimmed and lower-cased, so "Yes", "ON", "-1" and
// "1" are true, and "0" or "off" are false. Any other text gives no answer, which callers report
// or show as it stands.
std::optional<bool> yesNoOf(const QVariant& v) {
    if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int ||
        v.typeId() == QMetaType::Double)
        return v.toDouble() != 0;
    if (v.typeId() == QMetaType::Bool) return v.toBool();
    const QString t = v.toString().trimmed().toLower();
    if (t == u"true" || t == u"yes" || t == u"on" || t == u"-1" || t == u"1") return true;
    if (t == u"false" || t == u"no" || t == u"off" || t == u"0") return false;
    return std::nullopt;
}

// Jet's date literal of canonical ISO text ("yyyy-mm-dd" or "yyyy-mm-dd hh:mm:ss").
QString jetDate(const QString& iso) {
    // Ten-character date text gets " 00:00:00" appended, so one format parses both forms. The
    // literal is written month/day/year between "#", with the time added only when it is not
    // midnight. Invalid text gives an empty result.
    const QDateTime dt =
        QDateTime::fromString(iso.size() > 10 ? iso : iso + QStringLiteral(" 00:00:00"),
                              QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!dt.isValid()) return {};
    QString s = dt.date().toString(QStringLiteral("MM/dd/yyyy"));
    if (dt.time() != QTime(0, 0)) s += dt.time().toString(QStringLiteral(" HH:mm:ss"));
    return u'#' + s + u'#';
}

}  // namespace

QString opText(CompareOp op) {
    switch (op) {
        case CompareOp::Equal:
            return QStringLiteral("=");
        case CompareOp::Unequal:
            return QStringLiteral("<>");
        case CompareOp::Greater:
            return QStringLiteral(">");
        case CompareOp::Less:
            return QStringLiteral("<");
    }
    return QStringLiteral("=");
}

QString fieldText(const QString& table, const QString& field) {
    return jetIdent(table) + u'.' + jetIdent(field);
}

bool splitFieldText(const QString& textIn, QString* table, QString* field) {
    const QString text = textIn.trimmed();
    qsizetype dot = -1;
    if (!text.isEmpty() && (text.front() == u'[' || text.front() == u'`')) {
        const QChar close = text.front() == u'[' ? u']' : u'`';
        const qsizetype end = text.indexOf(close, 1);
        // A bracketed table name must be followed directly by "." after its closing bracket. So
        // "[a.b].[c]" splits into "a.b" and "c", while "[a]x.c" is refused.
        if (end < 0 || end + 1 >= text.size() || text[end + 1] != u'.') return false;
        dot = end + 1;
    } else {
        // Without brackets the first "." splits, so "a.b.c" gives table "a" and field "b.c".
        dot = text.indexOf(u'.');
    }
    if (dot <= 0) return false;
    *table = unbracket(text.left(dot));
    *field = unbracket(text.mid(dot + 1));
    return !table->isEmpty() && !field->isEmpty();
}

ValueInput valueInputFor(int type) {
    // Currency is numeric but is not typed here; like Memo, it falls through to Unrecognized.
    if (db::isNumericType(type) && type != db::TypeCurrency) return ValueInput::Number;
    if (type == db::TypeBoolean || type == db::TypeDate || type == db::TypeText ||
        type == db::TypeChar)
        return ValueInput::List;
    return ValueInput::Unrecognized;
}

std::optional<ResolvedField> resolveField(db::Database& db, const QString& text) {
    QString table, field;
    if (!splitFieldText(text, &table, &field)) return std::nullopt;
    // tableName gives the stored spelling, or empty text when there is no such table. The field is
    // then looked up under that spelling, and def->name gives the field's stored spelling.
    const QString storedTable = db.catalogue().tableName(table);
    if (storedTable.isEmpty()) return std::nullopt;
    const auto def = db.catalogue().field(storedTable, field);
    if (!def) return std::nullopt;
    return ResolvedField{storedTable, def->name, def->type};
}

bool parseNumber(const QString& textIn, double* value) {
    // The pattern accepts "1.", ".5" and "-2e3", and refuses "1,000", "inf", hex and blank text.
    // isfinite also refuses a match that overflows, such as "1e999".
    static const QRegularExpression re(
        QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
    const QString text = textIn.trimmed();
    if (!re.match(text).hasMatch()) return false;
    bool ok = false;
    const double d = QLocale::c().toDouble(text, &ok);
    if (!ok || !std::isfinite(d)) return false;
    *value = d;
    return true;
}

QString literalFor(int type, const QVariant& value, QString* problem) {
    if (db::isNumericType(type)) {
        const QString text = value.toString().trimmed();
        static const QRegularExpression integer(QStringLiteral("^[+-]?\\d+$"));
        bool ok = false;
        // Integer text that fits a qlonglong is re-emitted exactly, so "+007" gives "7"; larger
        // integers fall through to the double parse. Other numbers come back in their shortest
        // round-trip form, so "1.50" gives "1.5".
        if (integer.match(text).hasMatch()) {
            const qlonglong n = text.toLongLong(&ok);
            if (ok) return QString::number(n);
        }
        double d = 0;
        if (!parseNumber(text, &d)) {
            *problem = kNotNumber;
            return {};
        }
        return QString::number(d, 'g', QLocale::FloatingPointShortest);
    }
    if (type == db::TypeBoolean) {
        const auto b = yesNoOf(value);
        if (!b) {
            *problem = kNotYesNo;
            return {};
        }
        return *b ? QStringLiteral("True") : QStringLiteral("False");
    }
    if (type == db::TypeDate) {
        const QString iso = db::jet::dateLiteralText(value.toString());
        const QString lit = iso.isEmpty() ? QString() : jetDate(iso);
        if (lit.isEmpty()) *problem = kNotDate;
        return lit;
    }
    return db::quoteLiteral(value.toString());
}

std::optional<QString> FormatValueLiteral(db::Database& db, const QString& text,
                                          const QString& value) {
    const auto f = resolveField(db, text);
    if (!f) {
        prompter().message(kUnrecognized);
        return std::nullopt;
    }
    QString problem;
    const QString lit = literalFor(f->type, value, &problem);
    if (lit.isEmpty()) {
        prompter().message(problem);
        return std::nullopt;
    }
    return lit;
}

void EnsureFieldIndex(db::Database& db, const QString& tableIn, const QString& fieldIn) {
    const QString table = db.catalogue().tableName(unbracket(tableIn));
    const QString field = unbracket(fieldIn);
    if (table.isEmpty() || field.isEmpty()) return;
    // An existing index counts when its name equals the field name ignoring case, whatever columns
    // it covers. An index on the field under another name does not count.
    for (const db::IndexDef& i : db.catalogue().indexes(table))
        if (i.name.compare(field, Qt::CaseInsensitive) == 0) return;
    const auto def = db.catalogue().field(table, field);
    if (!def) return;
    db::IndexDef index;
    index.name = def->name;
    index.fields = def->name;
    // The result of createIndex is not checked. The refresh lets later lookups see the new index,
    // and clearError drops any error it left, so callers do not find it in lastError.
    db.catalogue().createIndex(table, index);
    db.catalogue().refresh();
    db.clearError();
}

QString listText(int type, const QVariant& value) {
    // A null value gives empty text, which is the text of the empty entry. A yes/no value that
    // yesNoOf cannot read is shown as it stands.
    if (value.isNull()) return QString();
    if (type == db::TypeBoolean) {
        const auto b = yesNoOf(value);
        return b ? (*b ? QStringLiteral("True") : QStringLiteral("False")) : value.toString();
    }
    if (value.typeId() == QMetaType::Double) return db::jetNumberText(value.toDouble());
    return value.toString();
}

QVector<ListValue> ListFieldValues(db::Database& db, const ResolvedField& f) {
    EnsureFieldIndex(db, f.table, f.field);
    const QString F = fieldText(f.table, f.field);
    const bool text = isTextType(f.type);
    QVector<ListValue> out;
    bool emptyListed = false;
    db.forEachRow(QStringLiteral("Select distinct ") + F + QStringLiteral(" from ") +
                      jetIdent(f.table) + QStringLiteral(" order by ") + F,
                  {}, [&](const db::Statement& row) {
                      QVariant v = row.value(0);
                      // For text fields the empty text is folded into Null, and only the first
                      // Null row is kept, so Null and '' together produce a single empty entry.
                      if (text && !v.isNull() && v.toString().isEmpty()) v = QVariant();
                      if (v.isNull()) {
                          if (emptyListed) return true;
                          emptyListed = true;
                      }
                      out.push_back({listText(f.type, v), v});
                      return true;
                  });
    // The result of forEachRow is not checked, so a failing query returns whatever was collected.
    return out;
}

QString newPlotFrom(const QStringList& t) {
    // Trace for tables A and B without xyz: " FROM (A inner join B ON A.Unit=B.Unit and A.id=B.id)
    // inner join xyz ON A.Unit=xyz.Unit and A.id=xyz.id". A third table is joined to the first,
    // and the parentheses nest the joins as Jet requires for chained joins.
    const auto on = [](const QString& a, const QString& b) {
        return QStringLiteral(" ON ") + a + QStringLiteral(".Unit=") + b +
               QStringLiteral(".Unit and ") + a + QStringLiteral(".id=") + b +
               QStringLiteral(".id");
    };
    const auto join = [&](const QString& a, const QString& b) {
        return a + QStringLiteral(" inner join ") + b + on(a, b);
    };
    bool xyz = false;
    for (const QString& s : t)
        if (s.compare(QLatin1String("[xyz]"), Qt::CaseInsensitive) == 0) xyz = true;
    const QString xyzJoin = QStringLiteral(" inner join xyz ON ") + t.value(0) +
                            QStringLiteral(".Unit=xyz.Unit and ") + t.value(0) +
                            QStringLiteral(".id=xyz.id");
    QString from;
    switch (t.size()) {
        case 1:
            from = t[0];
            break;
        case 2:
            from = xyz ? join(t[0], t[1]) : u'(' + join(t[0], t[1]) + u')';
            break;
        case 3: {
            const QString two = u'(' + join(t[0], t[1]) + u')' + QStringLiteral(" inner join ") +
                                t[2] + on(t[2], t[0]);
            from = xyz ? two : u'(' + two + u')';
            break;
        }
        default:
            // No tables, or more than three, give an empty FROM part.
            return QString();
    }
    return QStringLiteral(" FROM ") + from + (xyz ? QString() : xyzJoin);
}

namespace {

// One listed value as a condition on F.
QString valueTerm(const QString& F, int type, CompareOp op, const ListValue& v, QString* problem) {
    if (v.isEmpty()) {
        // The empty entry selects the rows without a value; nothing orders before or after it.
        const bool text = isTextType(type);
        switch (op) {
            case CompareOp::Equal:
                return text ? u'(' + F + QStringLiteral(" IS NULL OR ") + F + QStringLiteral("='')")
                            : F + QStringLiteral(" IS NULL");
            case CompareOp::Unequal:
                return text ? u'(' + F + QStringLiteral(" IS NOT NULL AND ") + F +
                                  QStringLiteral("<>'')")
                            : F + QStringLiteral(" IS NOT NULL");
            default:
                return F + opText(op) + QStringLiteral("NULL");
        }
    }
    // A non-empty entry becomes F, then the operator, then the checked literal. The result is
    // empty text when the literal does not fit the type.
    const QString lit = literalFor(type, v.value, problem);
    return lit.isEmpty() ? QString() : F + opText(op) + lit;
}

}  // namespace

// The first loop checks every slot in use before any SQL is built. The field must resolve to a
// Number or List type; a Number slot needs non-blank text, and a List slot needs "<ALL>" or a
// picked value. fields[i] stays empty for unused slots, which the later loops use to skip them.
NewPlotQuery BuildNewPlotSql(db::Database& db, const Criteria& criteria,
                             const QString& subsetNameBox) {
    NewPlotQuery q;
    std::array<std::optional<ResolvedField>, 3> fields;
    bool anyInUse = false;
    for (std::size_t i = 0; i < criteria.size(); ++i) {
        const Criterion& c = criteria[i];
        if (!c.inUse()) continue;
        anyInUse = true;
        fields[i] = resolveField(db, c.fieldText);
        const ValueInput input =
            fields[i] ? valueInputFor(fields[i]->type) : ValueInput::Unrecognized;
        if (input == ValueInput::Unrecognized) {
            prompter().message(kUnrecognized);
            return q;
        }
        const bool hasValue = input == ValueInput::Number ? !c.textValue.trimmed().isEmpty()
                                                          : (c.allSelected || !c.values.isEmpty());
        if (!hasValue) {
            prompter().message(QStringLiteral("No values selected for ") + c.fieldText.trimmed());
            return q;
        }
    }
    if (!anyInUse) {
        q.status = NewPlotQuery::NoVariable;
        return q;
    }

    QStringList tables;
    for (std::size_t i = 0; i < criteria.size(); ++i) {
        if (!fields[i]) continue;
        const QString t = jetIdent(fields[i]->table);
        // Tables are kept once each, compared ignoring case, in first-use order. There are
        // therefore at most three, and newPlotFrom never returns empty here.
        if (!tables.contains(t, Qt::CaseInsensitive)) tables << t;
        q.fieldTexts << criteria[i].fieldText.trimmed();
    }
    QString sql = QStringLiteral("SELECT xyz.Unit, xyz.id, xyz.x, xyz.y, xyz.z, xyz.suffix") +
                  newPlotFrom(tables);

    QString where;
    int listValuesPicked = 0;
    QString onlyValue;
    for (std::size_t i = 0; i < criteria.size(); ++i) {
        if (!fields[i]) continue;
        const Criterion& c = criteria[i];
        const ResolvedField& f = *fields[i];
        const QString F = fieldText(f.table, f.field);
        const bool number = valueInputFor(f.type) == ValueInput::Number;
        // Picked values are counted across all list slots before the "<ALL>" skip. onlyValue ends
        // as the last one picked and is used for the subset name.
        if (!number) {
            for (const ListValue& v : c.values) {
                ++listValuesPicked;
                onlyValue = v.text;
            }
        }
        // A slot with "<ALL>" adds no condition, and its connector is then not used.
        if (!number && c.allSelected) continue;
        QString group;
        QString problem;
        if (number) {
            const QString lit = literalFor(f.type, c.textValue, &problem);
            if (lit.isEmpty()) {
                prompter().message(problem);
                return q;
            }
            // Trace: op Greater with text "2.50" on F gives " F>2.5".
            group = u' ' + F + opText(c.op) + lit;
        } else {
            for (int k = 0; k < c.values.size(); ++k) {
                // Further values widen "=" (OR) and narrow the other operators (AND).
                const QString term = valueTerm(F, f.type, c.op, c.values[k], &problem);
                if (term.isEmpty()) {
                    prompter().message(problem);
                    return q;
                }
                // With Equal and picks "A" and "B" the group is " F='A' OR F='B'". With Unequal it
                // is " F<>'A' AND F<>'B'", which excludes both values.
                if (k == 0)
                    group = u' ' + term;
                else
                    group += (c.op == CompareOp::Equal ? QStringLiteral(" OR ")
                                                       : QStringLiteral(" AND ")) +
                             term;
            }
        }
        // Each group is parenthesised, so ORs inside a group stay there. Between groups, mixed
        // connectors follow SQL precedence (AND before OR), not slot order.
        if (where.isEmpty())
            where = u'(' + group + u')';
        else
            where += (c.connector == Connector::Or ? QStringLiteral(" OR (")
                                                   : QStringLiteral(" AND (")) +
                     group + u')';
    }
    // When every slot is "<ALL>" there is no WHERE, and every shot of the joined tables is
    // selected.
    if (!where.isEmpty()) sql += QStringLiteral(" WHERE ") + where;

    q.sql = sql;
    q.status = NewPlotQuery::Ok;
    if (!subsetNameBox.trimmed().isEmpty()) {
        q.subsetName = subsetNameBox.trimmed();
    } else if (listValuesPicked == 1 && !onlyValue.isEmpty()) {
        q.subsetName = onlyValue.left(1).toUpper() + onlyValue.mid(1).toLower();
    }
    return q;
}

QString conditionQuery(const QString& condition) {
    // The condition text is inserted as given, inside parentheses.
    return QStringLiteral("SELECT xyz.Unit, xyz.id, xyz.x, xyz.y, xyz.z, xyz.suffix") +
           newPlotFrom({jetIdent(QStringLiteral("Context"))}) + QStringLiteral(" WHERE (") +
           condition + u')';
}

ObjectKeys conditionKeys(const QString& condition) {
    // A condition naming XYZ's columns does not prepare here; the merge then declines.
    return {QStringLiteral("SELECT Context.Unit, Context.ID FROM ") +
                jetIdent(QStringLiteral("Context")) + QStringLiteral(" WHERE (") + condition + u')',
            false};
}

}  // namespace qx::sel
