#pragma once
// The final-label window's work without its widgets: checking a scanned or typed object,
// the value-to-design assignments of a chosen field (table "LabelDefs"), and the queue of
// labels for one sheet. Questions go through the prompter.

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>

#include "database/site.h"
#include "labels/finallabels.h"

namespace qx::labels {

class FinalLabelDesk {
  public:
    explicit FinalLabelDesk(db::Site& site) : site_(site) {}

    // Creates "Done Labels" and "LabelDefs" when missing.
    bool open();

    // --- Designs and the label field
    QStringList designs;  // [sheetLabelNames]
    QVector<bool> ticked;
    void loadDesigns();
    // Chooses the table and field whose value picks the designs; false when either is not in
    // the catalogue (the choice is then cleared).
    bool chooseField(const QString& table, const QString& field);
    QString table() const { return table_; }
    QString field() const { return field_; }
    // Distinct values of the chosen field, Null as "".
    QStringList values();
    // Designs assigned to a value (compared without regard to case).
    QStringList assigned(const QString& value) const;
    // Ticks exactly the designs assigned to the value.
    void tickFor(const QString& value);
    bool assign(const QString& value, const QString& design);
    bool unassign(const QString& value, const QString& design);

    // --- Entering an object
    enum class Entry { Ignored, Refused, Accepted };
    // Steps 1-6 of entering a code; on Accepted, unit(), id() and value() describe it.
    Entry enter(const QString& code);
    QString unit() const { return unit_; }
    QString id() const { return id_; }
    QString value() const { return value_; }
    // Writes a chosen value into the object's row of the chosen table, converted to the
    // field's type; false (after a message) when it does not convert.
    bool updateValue(const QString& value);

    // --- The sheet's queue
    FinalMode mode = FinalMode::Designs;
    int positions = 0;  // positions of one sheet
    QVector<FinalLabel> queue;
    bool full() const { return positions > 0 && queue.size() >= positions; }
    // The labels "OK" queues for the accepted object: one per ticked design, in order.
    QVector<FinalLabel> labelsForEntry() const;
    // Removes the label at `position`; later ones move back one.
    void remove(int position);

  private:
    void loadAssignments();
    db::Site& site_;
    QString table_, field_;
    QHash<QString, QStringList> assignments_;  // case-folded value -> designs
    QString unit_, id_, value_;
};

}  // namespace qx::labels
