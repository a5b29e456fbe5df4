#pragma once
// The pairs of the refits table, edited series by series: a parent object, a child object
// and the kind of join ("Refit", "Conjoin" or "Block"). Both objects must exist in XYZ;
// units are stored upper-cased and IDs right-aligned to the ID width. Values always reach
// SQL bound. Messages go through the prompter.

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "database/coretables.h"
#include "database/engine.h"

namespace qx::plot {

// The four boxes of the edit window, and the option button chosen.
struct RefitBoxes {
    QString parentUnit, parentId, childUnit, childId;
    QString type = QStringLiteral("Refit");
    bool operator==(const RefitBoxes&) const = default;
};

// One stored pair of a series; rowid identifies it for "Save" and the deletes.
struct RefitRecord {
    qint64 rowid = 0;
    RefitBoxes boxes;
};

// The box that should take the focus after a refusal.
enum class RefitBox { None, ParentUnit, ParentId, ChildUnit, ChildId };

class RefitEdit {
  public:
    // The key widths are read from the site's Context once.
    explicit RefitEdit(db::Database& db) : db_(db), keys_(db::readKeyWidths(db)) {}

    static constexpr const char* kTypes[3] = {"Refit", "Conjoin", "Block"};
    // The option button for a stored type, matched without regard to case; 0 ("Refit") for
    // anything else.
    static int typeIndex(const QString& type);

    // Creates the refits table when it is missing.
    bool ensureTable();
    // The series names, in case-insensitive order.
    QStringList series();
    // "Series-" + the first number from (series count + 1) upward that no series uses,
    // padded to four digits.
    QString newSeriesName();
    // Asks for a new series name with newSeriesName() offered; nullopt when cancelled or
    // left blank. An existing name comes back in its stored spelling.
    std::optional<QString> askNewSeries();

    // The pairs of one series in parent Unit, ID order.
    std::vector<RefitRecord> records(const QString& series);

    // Checks a pair: all four boxes filled, IDs no longer than the ID width, both objects
    // present in XYZ. Shows the refusal and returns the box to focus; None when sound.
    RefitBox check(const RefitBoxes& b);
    // Adds a checked pair to the series. False when refused (the box to focus in `refused`)
    // or on a database error (shown).
    bool add(const QString& series, const RefitBoxes& b, RefitBox* refused = nullptr);
    // Replaces pair `rowid` by the edited one: checked first, then delete and insert in one
    // transaction, so a refused or failed save keeps the original pair.
    bool replace(const QString& series, qint64 rowid, const RefitBoxes& b,
                 RefitBox* refused = nullptr);
    bool remove(qint64 rowid);
    // Asks "Delete all cases for series '...'?" and deletes the series' pairs on Yes.
    bool removeAll(const QString& series);

    // The boxes after an add: with moveChild the child becomes the next parent and the child
    // ID is cleared (its unit too unless keepUnit); otherwise both IDs are cleared, and both
    // units unless keepUnit.
    static RefitBoxes afterAdd(const RefitBoxes& added, bool moveChild, bool keepUnit);

  private:
    bool insert(const QString& series, const RefitBoxes& b);
    bool objectExists(const QString& unit, const QString& id);
    void showError();
    db::Database& db_;
    db::KeyWidths keys_;
};

}  // namespace qx::plot
