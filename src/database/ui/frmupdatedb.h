#pragma once
// The windows of the database check: frmProgress while the tables are examined, and
// frmUpdateDB listing the changes still needed with "Repair" and "Cancel".

#include <QDialog>
#include <QWidget>
#include <functional>

#include "database/dbcheck.h"
#include "shell/longwork.h"
#include "shell/progress.h"

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace qx::db {

// Frameless progress window at the top of the main window. "Cancel" (also Esc) stops the
// check at the next table and records DBCheck; ticking "No future checking" acts as
// "Cancel" at once.
class frmProgress : public QWidget, public Progress {
    Q_OBJECT
  public:
    frmProgress(QWidget* mainWindow, const QString& programIni);

    void begin(const QString& label, std::int64_t total = 0) override;
    bool step(std::int64_t done) override;

    QCheckBox* noFutureBox() const { return noFuture_; }
    QPushButton* cancelButton() const { return cancel_; }

  protected:
    void keyPressEvent(QKeyEvent* e) override;

  private:
    void stop();
    LongWork::Hold hold_;
    QString ini_;
    QProgressBar* bar_;
    QPushButton* cancel_;
    QCheckBox* noFuture_;
};

// The list of changes. Shown only when something must change; "Repair" carries the list
// out (ticking each change when done), "Cancel" refuses it.
class frmUpdateDB : public QDialog {
    Q_OBJECT
  public:
    frmUpdateDB(DatabaseCheck& check, QWidget* parent);

    QPushButton* repairButton() const { return repair_; }
    QVector<QCheckBox*> boxes() const { return boxes_; }
    bool repaired() const { return repaired_; }
    // Runs after a successful repair, still inside the repair's long work (the database
    // cannot be closed under it).
    std::function<void()> afterRepair;

    // Cancel, Esc and the close button: refused while the repair runs.
    void reject() override;

  private:
    void doRepair();
    DatabaseCheck& check_;
    QVector<QCheckBox*> boxes_;
    QPushButton* repair_;
    QPushButton* cancel_;
    QProgressBar* bar_;
    bool repaired_ = false;
};

// Runs the check with its windows over `db`: on every open while DBCheck is on (the
// OpenHooks::runCheck of OpenDatabases) and from Tools > "Check DB for Quarrix". Returns
// false when the database must not be used (refused, fatal finding, not prepared). A check
// stopped part-way returns true: the database opens unchecked. `optimize`, when set, runs
// after a repair ("Optimize Performance").
// `report`, when given, receives what was found and done.
bool CheckDatabase(Database& db, QWidget* mainWindow, const QString& programIni,
                   const std::function<void()>& optimize = {}, CheckReport* report = nullptr);

}  // namespace qx::db
