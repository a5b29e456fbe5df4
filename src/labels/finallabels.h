#pragma once
// Final (laboratory) labels: one label per queued object on the positions of a sheet,
// painted from a label design or as three centred lines ("Unit-ID only"). Objects are
// recorded in "Done Labels" once their sheet has gone to the device without error.

#include <QHash>
#include <QPagedPaintDevice>
#include <QString>
#include <QVector>
#include <map>
#include <memory>

#include "database/site.h"
#include "labels/design.h"
#include "labels/fieldlabels.h"
#include "labels/stocks.h"

namespace qx::labels {

inline constexpr const char* kDoneLabelsTable = "Done Labels";

bool ensureDoneLabelsTable(db::Database& db, const db::KeyWidths& keys);
bool ensureLabelDefsTable(db::Database& db);

// An object code as typed or scanned: "/" stands for "-"; unit before the first "-", ID
// after it, both trimmed and in upper case. False without a "-" or with an empty part.
bool splitObjectCode(const QString& code, QString* unit, QString* id);

struct FinalLabel {
    QString unit;     // trimmed, upper case
    QString id;       // trimmed, upper case, with its check suffix when it was given one
    QString value;    // the label field's value ("" when none)
    QString content;  // the design's name, or in Unit-ID-only mode the value printed
};

enum class FinalMode { Designs, UnitIdOnly };

// A design ready for printing many labels: fonts chosen and the linked fields' look-ups
// prepared once. Linked elements whose table or field is not in the catalogue print nothing
// and are listed in `problems`.
class DesignPlan {
  public:
    DesignPlan(db::Site& site, const LabelDesign& design);
    ~DesignPlan();
    const LabelDesign& design() const { return design_; }
    QStringList problems;
    // The value of linked element `i` for the object; "" when missing or Null.
    QString linkedValue(int element, const QString& unit, const QString& id);

  private:
    struct Lookup;
    db::Site& site_;
    LabelDesign design_;
    QVector<std::shared_ptr<Lookup>> lookups_;  // per element; null for other kinds
};

struct FinalSheetJob {
    Stock stock;
    FinalMode mode = FinalMode::Designs;
    QVector<FinalLabel> labels;
    int startPosition = 0;  // 0-based position of the first label on the first sheet
    QString siteName;       // the title of Unit-ID-only labels
};

// Checks before anything prints: the layout, the start position, every barcode text and
// that each design's barcode fits a label. Empty when fine, else the message.
QString checkFinalSheetJob(db::Site& site, const FinalSheetJob& job);

// Prints the labels from the start position on, continuing on further sheets, and once the
// job ended without error records every object in "Done Labels" (a new row with
// TamisCheck 0; an object already there whose value is "TAMIS" counts one more).
PrintResult printFinalLabels(db::Site& site, QPagedPaintDevice* device, const FinalSheetJob& job,
                             Progress& progress = silentProgress());

// Whether the object already has a row in "Done Labels", and its TamisCheck.
struct DoneState {
    bool done = false;
    int tamisCheck = 0;
};
DoneState doneState(db::Site& site, const QString& unit, const QString& id);
bool recordDone(db::Site& site, const QString& unit, const QString& id, const QString& value);

}  // namespace qx::labels
