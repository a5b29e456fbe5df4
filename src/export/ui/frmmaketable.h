#pragma once
// "Make Table" (fields of the site's tables exported as a table or a file) and "Create Squid
// File" (the lookup file for the laboratory data-entry programs). The windows read their
// widgets and call TableExport and SquidBuilder.

#include <QDialog>

#include "database/coretables.h"
#include "export/squid.h"
#include "export/tableexport.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QRadioButton;

namespace qx::xport {

class frmMakeTable : public QDialog {
    Q_OBJECT
  public:
    // `overlays`: the Overlays menu captions; `dataPath`: the folder file dialogs start in.
    frmMakeTable(db::Database& db, const QStringList& overlays, const QString& dataPath,
                 QWidget* parent = nullptr);

    TableExport& exporter() { return te_; }
    // Enables "Assign Missing Values" (off until the missing-value rules can be applied).
    void setMissingValuesApplier(MissingValuesApplier f);
    // The source options in the window's order.
    enum Option { WholeWorkbook, Subset, Overlay, Plotfile, Query, DataTable };
    void chooseOption(Option o);
    void chooseSource(const QString& name);
    void chooseTable(const QString& table);
    void pickField(const QString& field);  // double-click in "Fields"
    void removeSelected(int row);          // double-click in "Selected Fields"
    void clickAll();
    void clickClear();
    void clickSave();
    void clickOpen();
    // "OK"; the result as shown.
    TableExportResult clickOk();

    QLineEdit* tableNameBox() const { return tableName_; }
    QLineEdit* fileNameBox() const { return fileName_; }
    QCheckBox* tableBox() const { return tableOut_; }
    QCheckBox* fileBox() const { return fileOut_; }
    QCheckBox* multiSuffixBox() const { return multi_; }
    QListWidget* selectedList() const { return selected_; }
    QComboBox* primaryCombo() const { return primary_; }
    QString status() const;

  private:
    void showChoice();  // the lists and boxes from the choice
    void readOptions();
    bool askFileName();
    db::Database& db_;
    TableExport te_;
    QStringList overlays_;
    QString dataPath_, definitionFile_;
    Option option_ = WholeWorkbook;
    QListWidget *tables_, *fields_, *selected_, *sources_, *subsets_;
    QRadioButton* options_[6] = {};
    QCheckBox *numbered_, *missing_, *distinct_, *multi_, *subsetName_, *tableOut_, *fileOut_;
    QComboBox* primary_;
    QPushButton* addSource_;
    QLineEdit *tableName_, *fileName_;
    QLabel* status_;
    QString table_;  // the table whose fields are listed
};

class frmSquid : public QDialog {
    Q_OBJECT
  public:
    // `dataPath`: the site's folder, where "Browse" starts.
    frmSquid(db::Database& db, const db::KeyWidths& widths, const QString& iniFile,
             const QString& dataPath, QWidget* parent = nullptr);

    SquidChoice choice() const;
    void setChoice(const SquidChoice& c);
    QLineEdit* outputBox() const { return output_; }
    QCheckBox* dosBox() const { return dos_; }
    // "OK": builds the files, remembers the choices and closes; the result as shown.
    SquidResult clickOk();

  private:
    db::Database& db_;
    db::KeyWidths widths_;
    QString ini_, dataPath_;
    QLineEdit* output_;
    QListWidget *check_, *display_, *displayFields_, *flagFields_, *flagValues_, *flags_;
    QComboBox *displayTable_, *flagTable_;
    QCheckBox* dos_;
    QProgressBar* progress_;
};

}  // namespace qx::xport
