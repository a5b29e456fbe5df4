#include "plot/refitedit.h"

#include <QSet>
#include <tuple>

#include "database/auxtables.h"
#include "database/coretables.h"
#include "shell/prompter.h"

namespace qx::plot {

namespace {
constexpr int kSeriesNameWidth = 50;  // width of the SeriesName field
}

int RefitEdit::typeIndex(const QString& type) {
    for (int i = 0; i < 3; ++i)
        if (type.trimmed().compare(QLatin1String(kTypes[i]), Qt::CaseInsensitive) == 0) return i;
    return 0;
}

bool RefitEdit::ensureTable() {
    if (db_.catalogue().tableExists(QStringLiteral("Refits"))) return true;
    return db::CreateRefitsTable(db_, keys_);
}

QStringList RefitEdit::series() {
    QStringList out;
    db_.forEachRow(QStringLiteral("SELECT DISTINCT SeriesName FROM Refits WHERE SeriesName IS "
                                  "NOT NULL ORDER BY SeriesName"),
                   {}, [&](const db::Statement& st) {
                       out << st.textValue(0);
                       return true;
                   });
    return out;
}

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
    if (name.size() > kSeriesNameWidth) {
        prompter().message(
            QStringLiteral("A series name is at most %1 characters.").arg(kSeriesNameWidth));
        return std::nullopt;
    }
    for (const QString& s : series())
        if (s.compare(name, Qt::CaseInsensitive) == 0) return s;
    return name;
}

std::vector<RefitRecord> RefitEdit::records(const QString& series) {
    std::vector<RefitRecord> out;
    db_.forEachRow(QStringLiteral("SELECT rowid, ObjUnit, ObjID, RefUnit, RefID, RefitType FROM "
                                  "Refits WHERE SeriesName = ? ORDER BY ObjUnit, ObjID"),
                   {series}, [&](const db::Statement& st) {
                       RefitRecord r;
                       r.rowid = st.intValue(0);
                       r.boxes = {st.textValue(1), st.textValue(2), st.textValue(3),
                                  st.textValue(4), st.textValue(5)};
                       out.push_back(r);
                       return true;
                   });
    return out;
}

bool RefitEdit::objectExists(const QString& unit, const QString& id) {
    return db_.scalar(QStringLiteral("SELECT count(*) FROM XYZ WHERE Unit = ? AND ID = ?"),
                      {unit.trimmed().toUpper(), db::JustifyID(id, keys_.IDWidth)})
               .toLongLong() > 0;
}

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
    QString name = series;
    QVariant colour, plotted;
    db_.forEachRow(QStringLiteral("SELECT SeriesName, Color, Plotted FROM Refits WHERE "
                                  "SeriesName = ? ORDER BY Color DESC, Plotted DESC"),
                   {series}, [&](const db::Statement& st) {
                       name = st.textValue(0);
                       colour = st.value(1);
                       plotted = st.value(2);
                       return false;
                   });
    return db_.execute(
        QStringLiteral("INSERT INTO Refits(ObjUnit, ObjID, RefUnit, RefID, RefitType, SeriesName, "
                       "Color, Plotted) VALUES(?, ?, ?, ?, ?, ?, ?, ?)"),
        {b.parentUnit.trimmed().toUpper(), db::JustifyID(b.parentId, keys_.IDWidth),
         b.childUnit.trimmed().toUpper(), db::JustifyID(b.childId, keys_.IDWidth),
         QLatin1String(kTypes[typeIndex(b.type)]), name, colour, plotted});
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
    const bool ok = tx.ok() &&
                    db_.execute(QStringLiteral("DELETE FROM Refits WHERE rowid = ?"), {rowid}) &&
                    insert(series, b) && tx.commit();
    if (!ok) showError();
    return ok;
}

bool RefitEdit::remove(qint64 rowid) {
    if (db_.execute(QStringLiteral("DELETE FROM Refits WHERE rowid = ?"), {rowid})) return true;
    showError();
    return false;
}

bool RefitEdit::removeAll(const QString& series) {
    if (prompter().message(
            QStringLiteral("Delete all cases for series '") + series + QStringLiteral("'?"),
            Buttons::YesNo) != Answer::Yes)
        return false;
    if (db_.execute(QStringLiteral("DELETE FROM Refits WHERE SeriesName = ?"), {series}))
        return true;
    showError();
    return false;
}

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
