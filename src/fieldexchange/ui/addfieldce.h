#pragma once
// The import window "Import Sighter CE Field Data": a thin shell over FieldImporter,
// HandheldTransfer and the exchange of reference tables. Every question goes through the
// prompter.

#include <QWidget>
#include <memory>

#include "database/engine.h"
#include "database/site.h"
#include "fieldexchange/fieldconfig.h"
#include "fieldexchange/fieldimport.h"
#include "fieldexchange/handheld.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace qx::field {

class AddFieldCE : public QWidget {
    Q_OBJECT
  public:
    enum class Mode { PocketPC, WindowsPC, BadCases };

    // `site` stays open while the window lives; `databaseIni` and `databaseName` are the
    // paths of the open database; `link` reaches the handheld (owned by the window).
    AddFieldCE(db::Database& site, const QString& databaseIni, const QString& databaseName,
               std::unique_ptr<DeviceLink> link, QWidget* parent = nullptr);
    ~AddFieldCE() override;

    // The window for the open site database (the main window's File > Import > "Field Data
    // (Sighter Windows or SighterCE)"); nullptr when no database is open or "Field Errors"
    // cannot be created. The device folder comes from the program settings file.
    static AddFieldCE* create(db::Site& site, QWidget* parent = nullptr);

    // False when the set-up stopped ("Field Errors" could not be created).
    bool ready() const { return ready_; }

    void setMode(Mode m);
    Mode mode() const { return mode_; }

    // The commands of the window's buttons.
    void selectCfgFile();
    void selectDataFile();
    void archiveDataFile();
    void appendData();
    void editBadCases();
    void uploadFiles();
    void downloadFiles();

    // Counters shown: added and total rows of Context, XYZ and Field Errors.
    struct Counters {
        qint64 addContext = 0, totalContext = 0, addXYZ = 0, totalXYZ = 0, addBad = 0, totalBad = 0;
    };
    Counters counters() const { return counters_; }
    QString statusText() const;

    // Paths in the boxes (also set by tests and by the settings).
    void setPaths(const QString& cfg, const QString& dataFile, const QString& ppCfg,
                  const QString& ppData);

  Q_SIGNALS:
    // "Edit Bad Cases" with a non-empty "Field Errors": the main window opens its editor.
    void editTableRequested(const QString& table);

  protected:
    void closeEvent(QCloseEvent* e) override;

  private:
    bool readCfg();
    bool checkDataFile();
    bool openField();
    void closeField();
    bool archive(bool askPath);
    void showCounters();
    void setStatus(const QString& s);
    void writeSettings();
    TransferPaths transferPaths() const;

    db::Database& site_;
    QString ini_, dbName_, arcPath_;
    FieldKeys keys_;
    std::unique_ptr<DeviceLink> link_;
    HandheldTransfer transfer_;
    std::unique_ptr<db::Database> field_;
    SighterFieldList cfg_;
    QString pointTable_;
    Mode mode_ = Mode::PocketPC;
    bool ready_ = false, cfgRead_ = false, dataValid_ = false, archived_ = false;
    Counters counters_;

    QRadioButton *optSighterce_, *optWinPC_, *optBadCases_;
    QComboBox* Combo1_;
    QLineEdit *txtDataFile2_, *txtArchiveFile_, *txtPPcfg_, *txtPPcdb_;
    QGroupBox* ppFrame_;
    QPushButton *selectCfg_, *selectData_, *archiveBtn_, *appendBtn_, *Command2_, *cmdUpload_,
        *Command3_;
    QCheckBox *chkDups_, *chkJustify_, *chkTransfer_;
    QLineEdit *AddContext_, *TotalContext_, *AddXYZ_, *TotalXYZ_, *AddBad_, *TotalBad_;
    QLabel *stepPP_, *stepLocal_, *stepUpload_, *stepAppend_, *stepDownload_, *note_, *status_;
};

}  // namespace qx::field
