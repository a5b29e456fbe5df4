#pragma once
// "Output Unit Data": chosen units, and optionally all datums and prism poles, sent to a
// field database before a day of work (OutputUnitData).

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QListWidget;

namespace qx::db {
class Database;
}

namespace qx::field {

class OutputUnits : public QDialog {
    Q_OBJECT
  public:
    // `iniFile`: the database settings file ("[Field Transfer]" Datafile, OutputUnits).
    OutputUnits(db::Database& site, const QString& iniFile, QWidget* parent = nullptr);
    // False when the site has no units table or no unit (the user has been told).
    bool ready() const { return ready_; }

    void browse();
    void ok();

    QLineEdit* fileBox() const { return file_; }
    QListWidget* unitList() const { return units_; }
    QCheckBox* datums() const { return datums_; }
    QCheckBox* prisms() const { return prisms_; }

  protected:
    void done(int r) override;

  private:
    db::Database& site_;
    QString ini_;
    QLineEdit* file_ = nullptr;
    QListWidget* units_ = nullptr;
    QCheckBox *datums_ = nullptr, *prisms_ = nullptr;
    bool ready_ = false;
    bool sent_ = false;
};

}  // namespace qx::field
