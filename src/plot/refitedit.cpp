/*
 * Serves the refit edit window, editing the refits table one series at a time. check() refuses a
 * pair whose boxes are blank, whose IDs exceed the ID width or whose objects are absent, and
 * returns the box to focus. insert() upper-cases units, right-aligns IDs and writes the pair in
 * the style its series already has. add(), replace() and remove() wrap these steps and show any
 * database error through the prompter. The key widths are read once at construction and used by
 * every ID check and justification.
 */
#include "plot/refitedit.h"

#include "database/refitqueries.h"
#include "database/shotqueries.h"

#include <QSet>
#include <tuple>

#include "database/auxtables.h"
#include "database/coretables.h"
#include "shell/prompter.h"

namespace qx::plot {

namespace {
// askNewSeries refuses a longer name rather than cutting it, so the stored name is always the one
// typed.
constexpr int kSeriesNameWidth = 50;  // width of the SeriesName field
}

// The input is trimmed and compared with each of the three kTypes, so " conjoin " gives 1; an
// unmatched type gives 0, and insert then stores "Refit".
int RefitEdit::typeIndex(const QString& type) {
    for (int i = 0; i < 3; ++i)
        if (type.trimmed().compare(QLatin1String(kTypes[i]), Qt::CaseInsensitive) == 0) return i;
    return 0;
}

bool RefitEdit::ensureTable() {
    if (db::RefitQueries(db_).tableExists()) return true;
    return db::CreateRefitsTable(db_, keys_);
}

QStringList RefitEdit::series() {
    return db::RefitQueries(db_).seriesNames();
}

// The search starts at the series count plus one. For example, with the names "Series-0003" and
// "A", k starts at 3; "series-0003" is already used, so the result is "Series-0004". The
// comparison is case-insensitive, and the loop ends because only finitely many names exist.
QString RefitEdit::newSeriesName() {
    const QStringList names = series();
    QSet<QString> used;
    for (const QString& n : names) used.insert(n.trimmed().toLower());
    for (int k = int(names.size()) + 1;; ++k) {
        const QString name = QStringLiteral("Series-%1").arg(k, 4, 10, QLatin1Char('0'));
        if (!used.contains(name.toLower())) return name;
    }
}

std::optional<QString> RefitEdit::askNewSeries() {
    const auto answer = prompter().input(QStringLiteral("Input New Refit Series Name"),
                                         QStringLiteral("Series Name"), newSeriesName());
    if (!answer) return std::nullopt;
    const QString name = answer->trimmed();
    if (name.isEmpty()) return std::nullopt;
    // The limit is checked on the trimmed name, so surrounding blanks do not count towards it.
    if (name.size() > kSeriesNameWidth) {
        prompter().message(
            QStringLiteral("A series name is at most %1 characters.").arg(kSeriesNameWidth));
        return std::nullopt;
    }
    // Returning the stored spelling makes the new pairs join that series rather than start a
    // second one differing only in case.
    for (const QString& s : series())
        if (s.compare(name, Qt::CaseInsensitive) == 0) return s;
    return name;
}

std::vector<RefitRecord> RefitEdit::records(const QString& series) {
    std::vector<RefitRecord> out;
    for (const db::RefitQueries::Pair& p : db::RefitQueries(db_).pairs(series))
        out.push_back({p.rowid, {p.objUnit, p.objId, p.refUnit, p.refId, p.type}});
    return out;
}

bool RefitEdit::objectExists(const QString& unit, const QString& id) {
    return db::ShotQueries(db_).objectExists(unit.trimmed().toUpper(),
                                             db::JustifyID(id, keys_.IDWidth));
}

// The checks run in order: blanks first, then ID lengths, then existence, and the parent before
// the child. The first failure decides the box returned, and only one message is shown.
RefitBox RefitEdit::check(const RefitBoxes& b) {
    if (b.parentUnit.trimmed().isEmpty() || b.parentId.trimmed().isEmpty() ||
        b.childUnit.trimmed().isEmpty() || b.childId.trimmed().isEmpty()) {
        prompter().message(QStringLiteral("Fill in Unit-IDs for both objects (Parent and Child)"));
        if (b.parentUnit.trimmed().isEmpty()) return RefitBox::ParentUnit;
        if (b.parentId.trimmed().isEmpty()) return RefitBox::ParentId;
        if (b.childUnit.trimmed().isEmpty()) return RefitBox::ChildUnit;
        return RefitBox::ChildId;
    }
    // An over-long ID would lose its leading characters and could name another object.
    for (const auto& [id, box] :
         {std::pair{b.parentId, RefitBox::ParentId}, std::pair{b.childId, RefitBox::ChildId}})
        if (db::idTooLong(id, keys_.IDWidth)) {
            prompter().message(QStringLiteral("The ID '%1' is longer than %2 characters.")
                                   .arg(id.trimmed())
                                   .arg(keys_.IDWidth));
            return box;
        }
    for (const auto& [unit, id, box] : {std::tuple{b.parentUnit, b.parentId, RefitBox::ParentUnit},
                                        std::tuple{b.childUnit, b.childId, RefitBox::ChildUnit}})
        if (!objectExists(unit, id)) {
            prompter().message(unit.trimmed().toUpper() + QStringLiteral("-") + id.trimmed() +
                               QStringLiteral(" is not an existing Unit-ID."));
            return box;
        }
    return RefitBox::None;
}

bool RefitEdit::insert(const QString& series, const RefitBoxes& b) {
    // A new pair takes the spelling, colour and plotted flag its series already has, so the
    // series keeps one name and one colour whichever of its rows is read first.
    db::RefitQueries refits(db_);
    // For a series with no rows yet, the style is empty and the pair is written under the name as
    // given, with no colour or plotted flag.
    const auto style = refits.seriesStyle(series);
    db::RefitQueries::Pair p;
    p.objUnit = b.parentUnit.trimmed().toUpper();
    p.objId = db::JustifyID(b.parentId, keys_.IDWidth);
    p.refUnit = b.childUnit.trimmed().toUpper();
    p.refId = db::JustifyID(b.childId, keys_.IDWidth);
    p.type = QLatin1String(kTypes[typeIndex(b.type)]);
    return style ? refits.insert(style->name, p, style->colour, style->plotted)
                 : refits.insert(series, p, {}, {});
}

void RefitEdit::showError() {
    prompter().message(db_.lastError().description);
}

bool RefitEdit::add(const QString& series, const RefitBoxes& b, RefitBox* refused) {
    const RefitBox r = check(b);
    if (refused) *refused = r;
    if (r != RefitBox::None) return false;
    if (insert(series, b)) return true;
    showError();
    return false;
}

bool RefitEdit::replace(const QString& series, qint64 rowid, const RefitBoxes& b,
                        RefitBox* refused) {
    const RefitBox r = check(b);
    if (refused) *refused = r;
    if (r != RefitBox::None) return false;
    db::Transaction tx(db_);
    // The && chain stops at the first failing step, so commit is reached only when the removal and
    // the insert both succeeded.
    const bool ok =
        tx.ok() && db::RefitQueries(db_).removePair(rowid) && insert(series, b) && tx.commit();
    if (!ok) showError();
    return ok;
}

bool RefitEdit::remove(qint64 rowid) {
    if (db::RefitQueries(db_).removePair(rowid)) return true;
    showError();
    return false;
}

bool RefitEdit::removeAll(const QString& series) {
    // On No the method returns false with no message and leaves the database untouched.
    if (prompter().message(
            QStringLiteral("Delete all cases for series '") + series + QStringLiteral("'?"),
            Buttons::YesNo) != Answer::Yes)
        return false;
    if (db::RefitQueries(db_).removeSeries(series)) return true;
    showError();
    return false;
}

// The type always carries over. For example, after adding parent A-12 and child B-7 with moveChild
// and keepUnit, the parent becomes B-7 and the child unit stays B with its ID blank.
RefitBoxes RefitEdit::afterAdd(const RefitBoxes& added, bool moveChild, bool keepUnit) {
    RefitBoxes b;
    b.type = added.type;
    if (moveChild) {
        b.parentUnit = added.childUnit;
        b.parentId = added.childId;
        if (keepUnit) b.childUnit = added.childUnit;
    } else if (keepUnit) {
        b.parentUnit = added.parentUnit;
        b.childUnit = added.childUnit;
    }
    return b;
}

}  // namespace qx::plot
