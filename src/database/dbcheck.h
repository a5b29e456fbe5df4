#pragma once
// The check of a site database against the current layout: two passes over the tables
// that settle the key widths and queue the structural changes still needed, a few changes
// made without asking, and the repair of the queued list. Widget-free: frmUpdateDB and
// frmProgress show it.
//
// Every repair of a table runs in one transaction and keeps its rows, its indexes (with
// their unique and primary flags) and its counter. A change that would cut stored values
// is not made: the table is listed with the reason instead.

#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

#include "database/engine.h"

namespace qx {
class Progress;
}

namespace qx::db {

// One queued change, as listed in the check window.
struct CheckItem {
    QString caption;
    bool missingData = false;  // shown in red: data the program needs are missing
    QStringList tables;        // tables the change applies to
    QStringList refused;       // "table: reason" for tables the change leaves alone
    bool done = false;         // carried out for every table it applies to
};

enum class CheckOutcome {
    Clean,        // nothing to repair: the database may be used
    NeedsRepair,  // items() lists the changes; repair() or refuse
    Stopped,      // cancelled part-way: the database opens unchecked
    NotPrepared,  // no XYZ and no Context, and the user chose not to go on
    Duplicate     // Context and XYZ share a field: the database must not be used
};

class DatabaseCheck {
  public:
    explicit DatabaseCheck(Database& db);

    // Runs both passes. The progress stage has twice the number of tables as its total and
    // advances once per table in each pass; a cancelled progress stops at the next table.
    // With applyAutomatic false nothing is written: the changes that would be made without
    // asking are listed in automaticChanges() only.
    CheckOutcome examine(Progress& progress, bool applyAutomatic = true);

    const QVector<CheckItem>& items() const { return items_; }
    // Changes made (or, without applyAutomatic, due) without asking, one line each.
    const QStringList& automaticChanges() const { return automatic_; }
    // Number of tables examined per pass.
    int tableCount() const { return static_cast<int>(tables_.size()); }

    // Widths settled by the examination.
    int unitWidth() const { return unitWidth_; }
    int idWidth() const { return idWidth_; }

    // Carries out the queued changes in list order, then adds the standard indexes to every
    // table and adopts the settled widths. `itemDone` is told the index of each item done,
    // once the repair is committed. True when every item was done. A failure of the file
    // (full disk, lock, disk error, damage) undoes the whole repair: false, with failure()
    // telling why.
    bool repair(Progress& progress, const std::function<void(int)>& itemDone = {});
    // Why the last repair() changed nothing; none when it was committed.
    const Error& failure() const { return failure_; }

  private:
    struct Sizes {
        bool exists = false;
        int unit = 0, id = 0;
        int idText = 0;  // width of a text ID field; 0 when numeric or missing
    };

    void queue(const QString& caption, const QString& table = {}, bool missingData = false);
    void refuse(const QString& caption, const QString& table, const QString& reason);
    CheckItem* find(const QString& caption);
    void examineXYZ(const QString& t);
    void examineContext(const QString& t);
    void completeArtifactImages(const QString& t);
    void checkSighterFields(const QString& t);
    void examineOther(const QString& t);
    void settleWidths();
    bool repairItem(CheckItem& item, Progress& progress);
    bool automatic(const QString& what, const std::function<bool()>& change);

    Database& db_;
    bool apply_ = true;
    QStringList tables_;
    QStringList present_;  // upper-cased names of the tables of the presence list found
    Sizes xyz_, context_;
    int longestID_ = 0;
    int unitWidth_ = 15, idWidth_ = 15;
    QVector<CheckItem> items_;
    QStringList automatic_;
    QStringList otherIdTables_;  // other tables with an ID field, for pass 2's second half
    Error failure_;
};

// What one run of the check found and did, for the message that ends it.
struct CheckReport {
    CheckOutcome outcome = CheckOutcome::Clean;
    int tables = 0;         // examined
    QStringList automatic;  // changes made without asking
    QStringList needed;     // captions of the changes listed for repair
    bool repaired = false;  // the listed changes were carried out
};
// The message: how many tables were examined, what was changed without asking, what was
// listed and whether it was repaired (or why the database must not be used).
QString checkMessage(const CheckReport& r);

// The file's own integrity (PRAGMA quick_check): none when sound, else ErrDamaged naming
// the first problem found and how to recover.
Error checkIntegrity(Database& db);

// Whether the database holds XYZ or Context (the tables that make a file a site).
bool looksLikeSite(Database& db);

// Writes DBCheck to "[options]" of the program settings file as the progress window's
// "Cancel" does: "False" when no future checking was asked for, "true" otherwise.
bool recordCheckChoice(const QString& programIni, bool noFutureChecking);

// Captions of the check window's list.
namespace check {
inline const QString kAddTables = QStringLiteral("Add required Quarrix tables");
inline const QString kOtherSquare = QStringLiteral("Convert Square to Unit in other tables");
inline const QString kOtherToText =
    QStringLiteral("ID field in other tables converted to text variable");
inline const QString kOtherJustify = QStringLiteral("Right-justify ID in other tables");
inline const QString kOtherReset = QStringLiteral("Reset field length for ID in other tables");
}  // namespace check

}  // namespace qx::db
