#pragma once
// ConvertWizard, "Create New Quarrix Database": the five pages over ConvertWizardModel.

#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QVector>
#include <functional>

#include "fieldexchange/convertwizard.h"
#include "shell/ui/fieldbox.h"

class QCheckBox;
class QFormLayout;
class QLabel;
class QPushButton;
class QRadioButton;
class QStackedWidget;

namespace qx::field {

// A list of field names that gives its items away by dragging (as text) and takes names
// dropped on it.
class FieldList : public QListWidget {
    Q_OBJECT
  public:
    explicit FieldList(QWidget* parent = nullptr);
    QStringList names() const;
    void setNames(const QStringList& names);

  protected:
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QList<QListWidgetItem*>& items) const override;
    bool dropMimeData(int index, const QMimeData* data, Qt::DropAction action) override;
    Qt::DropActions supportedDropActions() const override;
};

// The mapping of pages 2 and 3.
class MappingPanel : public QWidget {
    Q_OBJECT
  public:
    explicit MappingPanel(QWidget* parent = nullptr);
    void load(const QStringList& fields);  // lower case; then the automatic mapping
    FieldMap map() const;
  Q_SIGNALS:
    void changed();

  private:
    FieldBox* box(const QString& caption, QWidget* group, QFormLayout* form);
    FieldList* fields_;
    FieldList* xyzOptional_;
    FieldList* contextOptional_;
    FieldBox *xyzUnit_, *xyzId_, *prism_, *suffix_, *x_, *y_, *z_, *contextUnit_, *contextId_;
};

class ConvertWizard : public QDialog {
    Q_OBJECT
  public:
    // `closeSite` closes every window and the open database before the wizard opens its
    // own; `openSite` opens the finished database (with the check) when the user asks.
    ConvertWizard(QWidget* parent, std::function<void()> closeSite,
                  std::function<void(const QString&)> openSite);
    ~ConvertWizard() override;

    ConvertWizardModel& model() { return model_; }
    int page() const;
    // The first page's "Browse" button.
    void browseDatabase();
    void reject() override;

  private:
    void showPage(int page, bool remember = true);
    void next();
    void prev();
    void browseCfg();
    void chooseTable(const QString& table);
    void updateButtons();
    void createTables();
    void transferData();
    void finish();

    ConvertWizardModel model_;
    std::function<void()> closeSite_;
    std::function<void(const QString&)> openSite_;
    QVector<int> history_;  // pages entered from, for "Prev"

    QStackedWidget* pages_;
    QPushButton *prev_, *next_, *cancel_;
    QLineEdit *dbPath_, *cfgPath_;
    QLabel *warning_, *noCfgNote_, *nothingNote_, *noTables_, *tableName_;
    QRadioButton *sighterYes_, *sighterNo_, *cfgYes_, *cfgNo_, *tableYes_, *tableNo_;
    QWidget *cfgQuestion_, *cfgChooser_, *tableQuestion_;
    QListWidget* tables_;
    MappingPanel *cfgMap_, *tableMap_;
    QPushButton *createButton_, *transferButton_;
    QString table_;
    bool created_ = false, transferred_ = false;
    QCheckBox *invX_, *invY_, *invZ_, *units_, *convX_, *convY_, *convZ_;
    QRadioButton *cm_, *mm_;
};

}  // namespace qx::field
