/*
 * Supports the final-label window: it checks an entered Unit-ID against the database, keeps a
 * chosen table and field whose value selects label designs, and builds the labels queued for a
 * sheet. chooseField caches the LabelDefs rows for "table:field" in assignments_, keyed by the
 * trimmed, case-folded value. assign and unassign run their statement first and touch the cache
 * only when it succeeds. enter sets unit_, id_ and value_ and ticks the matching designs, and
 * labelsForEntry and updateValue then work from that state; ticked must stay as long as designs,
 * as loadDesigns leaves it.
 */
#include "labels/finaldesk.h"

#include "database/checkdigit.h"
#include "database/coretables.h"
#include "database/dbtypes.h"
#include "shell/prompter.h"

namespace qx::labels {

namespace {

// Null gives an empty string, doubles are formatted by jetNumberText, and anything else is
// returned as trimmed text.
QString valueText(const QVariant& v) {
    if (v.isNull()) return {};
    if (v.metaType().id() == QMetaType::Double) return db::jetNumberText(v.toDouble());
    return v.toString().trimmed();
}

}  // namespace

bool FinalLabelDesk::open() {
    // LabelDefs is only created when the first call succeeds.
    return ensureDoneLabelsTable(site_.db(), site_.keys) && ensureLabelDefsTable(site_.db());
}

void FinalLabelDesk::loadDesigns() {
    designs = sheetDesignNames(site_.paths.DatabaseINIFile);
    ticked = QVector<bool>(designs.size(), false);
}

bool FinalLabelDesk::chooseField(const QString& table, const QString& field) {
    db::Catalogue& cat = site_.db().catalogue();
    const QString t = cat.tableName(table);
    const auto f = t.isEmpty() ? std::nullopt : cat.field(t, field);
    // The cache is cleared even when the choice fails, so a failed choice leaves no stale
    // assignments.
    assignments_.clear();
    if (!f) {
        table_.clear();
        field_.clear();
        return false;
    }
    table_ = t;
    field_ = f->name;
    loadAssignments();
    return true;
}

void FinalLabelDesk::loadAssignments() {
    site_.db().forEachRow(
        QStringLiteral("SELECT Value, LabelName FROM LabelDefs WHERE TableField = ?"),
        {table_ + u':' + field_}, [&](const db::Statement& s) {
            // The key is built as in assigned(), and a design name repeated in different case is
            // kept once.
            QStringList& list = assignments_[s.textValue(0).trimmed().toCaseFolded()];
            const QString name = s.textValue(1);
            if (!list.contains(name, Qt::CaseInsensitive)) list << name;
            return true;
        });
}

QStringList FinalLabelDesk::values() {
    QStringList out;
    if (table_.isEmpty()) return out;
    site_.db().forEachRow(QStringLiteral("SELECT DISTINCT ") + db::jetIdent(field_) +
                              QStringLiteral(" FROM ") + db::jetIdent(table_),
                          {}, [&](const db::Statement& s) {
                              const QString v = valueText(s.value(0));
                              // Because values are trimmed and compared ignoring case, rows that
                              // differ only in case or in surrounding blanks collapse to the first
                              // form seen.
                              if (!out.contains(v, Qt::CaseInsensitive)) out << v;
                              return true;
                          });
    return out;
}

QStringList FinalLabelDesk::assigned(const QString& value) const {
    return assignments_.value(value.trimmed().toCaseFolded());
}

void FinalLabelDesk::tickFor(const QString& value) {
    const QStringList names = assigned(value);
    for (int i = 0; i < designs.size(); ++i)
        ticked[i] = names.contains(designs[i], Qt::CaseInsensitive);
}

bool FinalLabelDesk::assign(const QString& value, const QString& design) {
    if (table_.isEmpty()) return false;
    QStringList& list = assignments_[value.trimmed().toCaseFolded()];
    // A design already assigned returns true without writing a row.
    if (list.contains(design, Qt::CaseInsensitive)) return true;
    if (!site_.db().execute(
            QStringLiteral("INSERT INTO LabelDefs (TableField, Value, LabelName) VALUES (?, ?, ?)"),
            {table_ + u':' + field_, value.trimmed(), design}))
        return false;
    list << design;
    return true;
}

bool FinalLabelDesk::unassign(const QString& value, const QString& design) {
    if (table_.isEmpty()) return false;
    if (!site_.db().execute(QStringLiteral("DELETE FROM LabelDefs WHERE TableField = ? AND Value "
                                           "= ? AND LabelName = ?"),
                            {table_ + u':' + field_, value.trimmed(), design}))
        return false;
    // operator[] creates an empty list for a value that had none.
    QStringList& list = assignments_[value.trimmed().toCaseFolded()];
    list.removeIf([&](const QString& n) { return n.compare(design, Qt::CaseInsensitive) == 0; });
    return true;
}

FinalLabelDesk::Entry FinalLabelDesk::enter(const QString& code) {
    // Blank input is ignored without any message.
    if (code.trimmed().isEmpty()) return Entry::Ignored;
    // A full sheet refuses the entry before the code is even parsed.
    if (full()) {
        prompter().message(QStringLiteral("Print Sheet Before Continuing"));
        return Entry::Refused;
    }
    QString unit, id;
    if (!splitObjectCode(code, &unit, &id)) {
        prompter().message(QStringLiteral("Input as Unit-ID"));
        return Entry::Refused;
    }
    const db::CheckedId checked = db::VerifyCheckDigit(unit, id);
    if (!checked.valid) {
        if (prompter().message(QStringLiteral("Parity Error -- ") + unit + u'-' + id,
                               Buttons::YesNo) != Answer::Yes)
            return Entry::Refused;
        id = checked.id;  // a wrong suffix is not printed into the barcode
    }
    // From here on, checked.id is used whether or not the parity check passed.
    db::CheckLookupTable(site_, unit, checked.id);
    const int w = site_.keys.IDWidth;
    // An ID longer than IDWidth counts as not found, without a query.
    const bool known = !db::idTooLong(checked.id, w) &&
                       site_.db()
                               .scalar(QStringLiteral("SELECT COUNT(*) FROM Context WHERE Unit = ? "
                                                      "AND ID = ?"),
                                       {unit, db::JustifyID(checked.id, w)})
                               .toLongLong() > 0;
    if (!known) {
        prompter().message(QStringLiteral("Error -- Artifact not found in Database"));
        return Entry::Refused;
    }
    QString value;
    // The value is read only when the chosen table has both Unit and ID fields; otherwise it stays
    // empty.
    if (!table_.isEmpty() && site_.db().catalogue().field(table_, QStringLiteral("Unit")) &&
        site_.db().catalogue().field(table_, QStringLiteral("ID")))
        value = valueText(site_.db().scalar(QStringLiteral("SELECT ") + db::jetIdent(field_) +
                                                QStringLiteral(" FROM ") + db::jetIdent(table_) +
                                                QStringLiteral(" WHERE Unit = ? AND ID = ?"),
                                            {unit, db::JustifyID(checked.id, w)}));
    const DoneState done = doneState(site_, unit, checked.id);
    if (done.done) {
        // The Tamis question applies only when tamisCheck is at least 2 and the value,
        // upper-cased, is exactly "TAMIS".
        const bool tamis = done.tamisCheck >= 2 && value.toUpper() == u"TAMIS";
        const QString q = tamis ? QStringLiteral(
                                      "Three labels already printed for this Tamis. "
                                      "Continue anyway?")
                                : QStringLiteral("Artifact already labeled. Continue anyway?");
        if (prompter().message(q, Buttons::YesNo) != Answer::Yes) return Entry::Refused;
    }
    // The entry state is set only on acceptance, so a refused entry leaves the previous object in
    // place.
    unit_ = unit;
    id_ = id;
    value_ = value;
    if (!table_.isEmpty()) tickFor(value);
    return Entry::Accepted;
}

bool FinalLabelDesk::updateValue(const QString& value) {
    if (table_.isEmpty() || unit_.isEmpty()) return false;
    const auto f = site_.db().catalogue().field(table_, field_);
    if (!f) return false;
    QVariant v = value;
    if (db::isNumericType(f->type)) {
        bool ok = false;
        const double d = value.trimmed().toDouble(&ok);
        if (!ok) {
            prompter().message(QStringLiteral("\"") + value +
                               QStringLiteral("\" is not a number."));
            return false;
        }
        v = d;
    }
    // The ID is checked again here so the row is found by the same ID that enter() looked up.
    const QString pid = db::VerifyCheckDigit(unit_, id_).id;
    if (!site_.db().execute(QStringLiteral("UPDATE ") + db::jetIdent(table_) +
                                QStringLiteral(" SET ") + db::jetIdent(field_) +
                                QStringLiteral(" = ? WHERE Unit = ? AND ID = ?"),
                            {v, unit_, db::JustifyID(pid, site_.keys.IDWidth)})) {
        prompter().message(site_.db().lastError().description);
        return false;
    }
    // value_ keeps the typed text even when a number was stored.
    value_ = value;
    return true;
}

QVector<FinalLabel> FinalLabelDesk::labelsForEntry() const {
    QVector<FinalLabel> out;
    if (unit_.isEmpty()) return out;
    for (int i = 0; i < designs.size(); ++i)
        if (ticked.value(i))
            out << FinalLabel{unit_, id_, value_, mode == FinalMode::Designs ? designs[i] : value_};
    return out;
}

void FinalLabelDesk::remove(int position) {
    // An out-of-range position is ignored.
    if (position >= 0 && position < queue.size()) queue.remove(position);
}

}  // namespace qx::labels
