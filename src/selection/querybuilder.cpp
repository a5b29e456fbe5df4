/*
 * Builds the query window's SQL as text, step by step. Table choices at four levels set the field
 * list and the FROM text, with the tables joined pairwise on Unit and id. chooseField, enterValue
 * and andOr append to conditions_, an unclosed "WHERE (" text that is copied to whereText after
 * each step. buildSql closes the last bracket and joins the three editable texts, so any edits the
 * user made to them take precedence.
 */
#include "selection/querybuilder.h"

#include <algorithm>

#include "selection/newplot.h"
#include "selection/tablelists.h"
#include "shell/prompter.h"

namespace qx::sel {

namespace {

// Each joiner closes the current group and opens the next, so the conditions always stay one
// bracket open until buildSql closes them.
const QString kAnd = QStringLiteral(") AND (");
const QString kOr = QStringLiteral(")  OR (");

// Removes a group opened by "AND"/"OR" that received no term.
QString withoutDanglingGroup(QString s) {
    // Compared case-insensitively, and at most one tail is removed. Example: "WHERE (a = 1) AND ("
    // becomes "WHERE (a = 1".
    for (const QString& tail : {kAnd, kOr})
        if (s.endsWith(tail, Qt::CaseInsensitive)) {
            // The group before it is open again; whoever goes on closes it.
            s.chop(tail.size());
            return s;
        }
    return s;
}

bool isBareWhere(const QString& w) {
    const QString s = w.simplified().toLower();
    // simplified() collapses inner blanks, so "where   (" also counts as bare.
    return s.isEmpty() || s == u"where" || s == u"where (" || s == u"where ()";
}

}  // namespace

QString opText(QueryBuilder::Op op) {
    switch (op) {
        case QueryBuilder::Op::Equal:
            return QStringLiteral(" = ");
        case QueryBuilder::Op::NotEqual:
            return QStringLiteral(" <> ");
        case QueryBuilder::Op::Greater:
            return QStringLiteral(" > ");
        case QueryBuilder::Op::Less:
            return QStringLiteral(" < ");
    }
    // Reached only for a value outside the four enumerators.
    return QStringLiteral(" = ");
}

QueryBuilder::QueryBuilder(db::Database& db) : db_(db) {
    // Level 0 lists only XYZ, and clearAll chooses it through clearCriteria.
    lists_[0] = QStringList{QStringLiteral("XYZ")};
    for (const QString& t : tableListCache().refresh(db).dataTables)
        if (t != u"xyz") lists_[1] << t;
    clearAll();
}

void QueryBuilder::chooseTable(int level, const QString& table) {
    if (level < 0 || level >= kLevels) return;
    chosen_[size_t(level)] = table;
    // A new choice high up invalidates the chain below it.
    for (int l = std::max(level + 1, level <= 1 ? 2 : level + 1); l < kLevels; ++l) {
        // Clearing starts at level 2 for a choice at level 0 or 1, and one level below the choice
        // otherwise. So a level-0 choice keeps the level-1 list, and a level-3 choice clears
        // nothing.
        chosen_[size_t(l)].clear();
        lists_[size_t(l)].clear();
    }
    // Levels 1 and 2 fill the next list with their own list minus every table already chosen at
    // any level, compared case-insensitively.
    if (level >= 1 && level + 1 < kLevels) {
        QStringList next;
        for (const QString& t : lists_[size_t(level)]) {
            const bool taken = std::any_of(chosen_.begin(), chosen_.end(), [&](const QString& c) {
                return c.compare(t, Qt::CaseInsensitive) == 0;
            });
            if (!taken) next << t;
        }
        lists_[size_t(level + 1)] = next;
    }
    fields_.clear();
    for (const QString& t : chosen_) {
        if (t.isEmpty()) continue;
        for (const db::FieldDef& f : db_.catalogue().fields(t))
            fields_ << t + u'.' + f.name.toLower();
    }
    if (level == 0)
        selectText = QStringLiteral("SELECT xyz.Unit, xyz.id, xyz.x, xyz.y, xyz.z, xyz.suffix ");
    rewriteFrom();
}

void QueryBuilder::rewriteFrom() {
    QStringList t;
    for (const QString& c : chosen_) {
        // The chain ends at the first unchosen level, so deeper choices after a gap are left out
        // of FROM.
        if (c.isEmpty()) break;
        t << db::jetIdent(c);
    }
    if (t.isEmpty()) {
        fromText = QStringLiteral("FROM ");
        return;
    }
    auto on = [&](int a, int b) {
        return QStringLiteral(" INNER JOIN ") + t[b] + QStringLiteral(" on ") + t[a] +
               QStringLiteral(".Unit=") + t[b] + QStringLiteral(".Unit and ") + t[a] +
               QStringLiteral(".id=") + t[b] + QStringLiteral(".id");
    };
    QString body = t[0];
    // Example for xyz, a, b: "(xyz INNER JOIN a on xyz.Unit=a.Unit and xyz.id=a.id) INNER JOIN b
    // on a.Unit=b.Unit and a.id=b.id", with names as jetIdent writes them.
    if (t.size() >= 2) body = QStringLiteral("(") + body + on(0, 1) + QStringLiteral(")");
    if (t.size() >= 3) body += on(1, 2);
    // The fourth table is joined to the third as the third is to the second, so criteria
    // on its fields can be met.
    if (t.size() >= 4) body = QStringLiteral("(") + body + QStringLiteral(")") + on(2, 3);
    fromText = QStringLiteral("FROM ") + body + u' ';
}

bool QueryBuilder::chooseField(const QString& tableDotField) {
    const int dot = tableDotField.indexOf(u'.');
    // A missing dot, or a dot in first place, is refused.
    if (dot <= 0) return false;
    const QString table = tableDotField.left(dot);
    const auto def = db_.catalogue().field(table, tableDotField.mid(dot + 1));
    if (!def) return false;
    fieldBox_ = db::jetIdent(table) + u'.' + db::jetIdent(def->name);
    fieldType_ = def->type;
    // Text, char and memo values take single quotes, dates take #, and other types take none.
    quote_ = def->type == db::TypeText || def->type == db::TypeChar || def->type == db::TypeMemo
                 ? QStringLiteral("'")
             : def->type == db::TypeDate ? QStringLiteral("#")
                                         : QString();
    // A group opened by "AND"/"OR" takes the term as it is.
    if (!conditions_.endsWith(u'(')) {
        // A started term is ended with ") AND ("; if no value has been entered since clearing, the
        // conditions start as "WHERE (".
        if (termStarted_)
            andOr(true);
        else
            conditions_ = QStringLiteral("WHERE (");
    }
    newTerm_ = true;
    whereText = conditions_;
    return true;
}

bool QueryBuilder::enterValue(const QString& valueIn) {
    const QString value = valueIn.trimmed();
    if (value.isEmpty()) return false;
    if (fieldBox_.isEmpty()) {
        prompter().message(QStringLiteral("Click on field to search"));
        return false;
    }
    QString problem;
    // literalFor returns an empty string and sets problem when the value does not fit the field
    // type.
    const QString lit = literalFor(fieldType_, value, &problem);
    if (lit.isEmpty()) {
        prompter().message(problem);
        return false;
    }
    if (newTerm_) {
        conditions_ += fieldBox_ + opText(op_) + lit;
        newTerm_ = false;
    } else {
        // Further values in the same term join with " or " for = and >, and with " and " for <>
        // and <. Example: x = 1, then 2, gives "xyz.x = 1 or xyz.x = 2".
        const bool either = op_ == Op::Equal || op_ == Op::Greater;
        conditions_ += (either ? QStringLiteral(" or ") : QStringLiteral(" and ")) + fieldBox_ +
                       opText(op_) + lit;
    }
    termStarted_ = true;
    whereText = conditions_;
    return true;
}

void QueryBuilder::andOr(bool isAnd) {
    conditions_ = withoutDanglingGroup(conditions_);
    // An empty text starts as "Where ("; text that is exactly "Where (" gets no joiner, because
    // its group has no term to close.
    if (conditions_.isEmpty())
        conditions_ = QStringLiteral("Where (");
    else if (conditions_ != u"Where (")
        conditions_ += isAnd ? kAnd : kOr;
    newTerm_ = true;
    whereText = conditions_;
}

QString QueryBuilder::buildSql() const {
    QString where = withoutDanglingGroup(whereText.trimmed());
    // A bare WHERE is dropped. Otherwise one bracket is added for the group the builder left open,
    // so "WHERE (a = 1) AND (b > 2" gains ")".
    if (isBareWhere(where))
        where.clear();
    else if (where.contains(u'(') && !where.endsWith(u')'))
        where += u')';
    QString select = selectText.trimmed();
    // A SELECT with nothing after it selects every column.
    if (select.compare(QLatin1String("select"), Qt::CaseInsensitive) == 0)
        select = QStringLiteral("SELECT * ");
    QString sql = select + QStringLiteral(" \r\n") + fromText + u' ';
    if (!where.isEmpty()) sql += QStringLiteral("\r\n") + where;
    return sql;
}

void QueryBuilder::clearCriteria() {
    whereText = QStringLiteral("WHERE ");
    conditions_.clear();
    fieldBox_.clear();
    quote_.clear();
    fieldType_ = 0;
    op_ = Op::Equal;
    termStarted_ = false;
    newTerm_ = false;
    // Choosing the level-0 table also resets selectText and rewrites fromText.
    if (chosen_[0].isEmpty()) chooseTable(0, lists_[0].value(0));
}

void QueryBuilder::clearAll() {
    selectText = QStringLiteral("SELECT ");
    fromText = QStringLiteral("FROM ");
    // The level 0 and 1 lists come from the constructor and are kept.
    for (int l = 2; l < kLevels; ++l) lists_[size_t(l)].clear();
    for (QString& c : chosen_) c.clear();
    fields_.clear();
    clearCriteria();
}

}  // namespace qx::sel
