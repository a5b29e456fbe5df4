#pragma once
// "Import Tabulo Data": a thin window over TabuloImporter. The receiving tables are the
// plottable data tables the caller lists.

#include <QTemporaryDir>
#include <QWidget>

#include "fieldexchange/tabulo.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace qx::field {

class TabuloWindow : public QWidget {
    Q_OBJECT
  public:
    enum class Source { DataFiles, Table, BadCases };

    // `dataPath`: the site's folder; `iniFile`: its settings file.
    TabuloWindow(db::Database& site, const QString& dataPath, const QString& iniFile,
                 const QStringList& receivingTables, const QString& lastTable,
                 QWidget* parent = nullptr);
    ~TabuloWindow() override;

    void setSource(Source s);
    void chooseReceiving(const QString& table);
    void listCfgFiles(const QString& folder);
    void chooseCfg(const QString& path);
    void listDataFiles(const QString& folderAndPattern);
    void openSourceDatabase(const QString& path);
    void chooseSourceTable(const QString& table);
    void pairSelected();
    void import();
    void archive();
    void editBadCases();
    TabuloOptions options() const;
    QString receivingTable() const;

    QListWidget* dataFiles() const { return dataList_; }
    QListWidget* cfgFiles() const { return cfgList_; }
    QLabel* counters() const { return counters_; }

  Q_SIGNALS:
    // "Edit Bad Cases": the caller opens the grid on the errors table.
    void editTableRequested(const QString& table);
    // The receiving table chosen (remembered by the caller for the next opening).
    void receivingChosen(const QString& table);

  protected:
    void closeEvent(class QCloseEvent* e) override;

  private:
    void showCounts();
    void saveSettings();
    void applySettings(const TabuloSettings& s);

    db::Database& site_;
    QString dataPath_, ini_;
    TabuloImporter importer_;
    Source source_ = Source::Table;
    QString cfgPath_, cfgFolder_, dataPattern_, sourcePath_, sourceTable_;
    QStringList cfgFields_;
    std::unique_ptr<db::Database> sourceDb_;
    // A legacy Jet source is read into a private copy; the Jet file itself is never written.
    std::unique_ptr<QTemporaryDir> jetCopy_;
    QRadioButton *optTrois_, *optT4_, *optBad_;
    QComboBox* receiving_ = nullptr;
    QCheckBox *dups_, *validate_, *upper_, *justify_, *split_;
    QGroupBox *troisPanel_, *t4Panel_, *pairPanel_;
    QListWidget *cfgList_, *dataList_, *tableList_, *cfgUnpaired_, *tableUnpaired_;
    QLineEdit *sourceBox_, *arcPath_;
    QLabel* counters_ = nullptr;
    QPushButton *import_, *archive_, *editBad_;
};

}  // namespace qx::field
