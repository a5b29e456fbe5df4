#pragma once
// "Select Data" (saved plotfiles, saved queries and overlay tables to plot, edit or delete),
// "Build SQL Query" and "View/Edit Query". Thin windows over savedqueries.h and
// querybuilder.h; plots are handed to the caller through signals.

#include <QListWidget>
#include <QPointer>
#include <QWidget>
#include <array>
#include <memory>

#include "database/site.h"
#include "selection/querybuilder.h"

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace qx::sel {

class frmDataSelect : public QWidget {
    Q_OBJECT
  public:
    enum List { Plotfiles, Queries, Tables };
    frmDataSelect(db::Site& site, const QStringList& overlayCaptions, QWidget* mainWindow);
    ~frmDataSelect() override;

    void reload();
    // Makes `list` the active one with `row` selected (as a mouse press does).
    void choose(List list, int row);
    void Plot();
    void Delete();
    void Edit();

    QListWidget* list(List l) const { return lists_[size_t(l)]; }
    QPushButton* plotButton() const { return plot_; }
    QPushButton* editButton() const { return edit_; }
    QPushButton* deleteButton() const { return delete_; }

  Q_SIGNALS:
    void plotPlotfile(const QString& name);
    void plotQuery(const QString& name);
    void plotTable(const QString& name);
    void editQuery(const QString& name);
    void editPlotfile(const QString& name);

  private:
    QString chosen() const;
    db::Site& site_;
    QStringList overlays_;
    std::array<QListWidget*, 3> lists_{};
    int active_ = -1;
    QPushButton *plot_ = nullptr, *delete_ = nullptr, *edit_ = nullptr;
};

class frmViewQuery : public QWidget {
    Q_OBJECT
  public:
    frmViewQuery(db::Database& db, const QString& name, QWidget* mainWindow);
    QPlainTextEdit* text() const { return text_; }
    QPushButton* testButton() const { return test_; }
    QPushButton* saveButton() const { return save_; }
    void Test();
    void Save();

  private:
    db::Database& db_;
    QString name_;
    QPlainTextEdit* text_;
    QPushButton *test_, *save_;
};

class frmBuildQuery : public QWidget {
    Q_OBJECT
  public:
    frmBuildQuery(db::Database& db, QWidget* mainWindow);
    ~frmBuildQuery() override;

    QueryBuilder& builder() { return builder_; }
    QListWidget* levelList(int level) const { return levels_[size_t(level)]; }
    QListWidget* fieldList() const { return fields_; }
    QLineEdit* valueBox() const { return value_; }
    QLineEdit* nameBox() const { return name_; }
    QCheckBox* saveAsQuery() const { return saveAs_; }
    QPlainTextEdit* selectBox() const { return select_; }
    QPlainTextEdit* fromBox() const { return from_; }
    QPlainTextEdit* whereBox() const { return where_; }

    void chooseTable(int level, const QString& table);
    void chooseField(const QString& tableDotField);
    // Double-click on a field: "Current Values" beside the builder lists its distinct values;
    // choosing one enters it as if typed.
    void showCurrentValues(const QString& tableDotField);
    QListWidget* currentValues() const { return values_; }
    void chooseOperator(QueryBuilder::Op op);
    // Enter in the value box (an empty box saves, as "Save Only").
    void enterValue();
    void andOr(bool isAnd);
    bool Test();
    bool SaveOnly();
    void Plot();
    void ClearCriteria();
    void ClearAll();

  Q_SIGNALS:
    // The statement and the subset title; the window closes after it.
    void plotRequested(const QString& sql, const QString& title);

  private:
    void showTexts();
    void readTexts();
    void refillLists();
    // The name check; true when the save or plot may go ahead (`save` then tells whether
    // the query is to be saved).
    bool nameAllows(bool* save);
    db::Database& db_;
    QueryBuilder builder_;
    std::array<QListWidget*, QueryBuilder::kLevels> levels_{};
    QListWidget* fields_;
    QPointer<QListWidget> values_;
    QLineEdit *value_, *name_;
    QCheckBox* saveAs_;
    QPlainTextEdit *select_, *from_, *where_;
    std::array<QRadioButton*, 4> ops_{};
    QPushButton *and_, *or_, *saveOnly_;
    bool tested_ = false;
    QString testedSql_;
};

}  // namespace qx::sel
