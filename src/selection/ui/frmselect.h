#pragma once
// "Build New Plot Conditions": up to four table panels, three criterion slots and the
// "Plot" button. A thin window over newplot.h; the finished statement is handed to the
// caller through plotRequested (which runs PlotValuesPlot and opens the plot window).

#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QWidget>
#include <array>

#include "database/site.h"
#include "selection/newplot.h"
#include "shell/ui/fieldbox.h"

class QButtonGroup;
class QLabel;
class QPushButton;
class QRadioButton;
class QToolButton;

namespace qx::sel {

// A table's field list; drags "[table].[field]" as plain text.
class FieldList : public QListWidget {
    Q_OBJECT
  public:
    using QListWidget::QListWidget;
    QString table;

  protected:
    QMimeData* mimeData(const QList<QListWidgetItem*>& items) const override;
};

class frmSelect;

// "Add Tables": the plottable data tables; a double-click or "OK" shows one on the owner.
class AddTablesWindow : public QWidget {
    Q_OBJECT
  public:
    AddTablesWindow(db::Site& site, frmSelect* owner, QWidget* parent);
    QListWidget* list() const { return list_; }
    void choose(bool close);

  private:
    frmSelect* owner_;
    QListWidget* list_;
};

class frmSelect : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kPanels = 4;
    static constexpr int kSlots = 3;

    // `mainWindow` owns the window (it stays in front of it); the database stays open while
    // the window lives.
    frmSelect(db::Site& site, QWidget* mainWindow);
    ~frmSelect() override;

    // Opening: placement, size, the stored table panels (else Context and xyz), shown.
    static frmSelect* open(db::Site& site, QWidget* mainWindow);

    int CurrentTableNumber = -1;

    void AddTable(const QString& table);
    void UpdateINI();
    // Fills the field boxes from a quick-plot entry; false after "Error in building Plot
    // fields".
    bool BuildQuickPlot(const QString& entry);
    void UpDateQuickPlotMenu();
    // The "Select" menu.
    void ClearVariables();
    void ShowTables();
    void ClearTables();
    // "Plot".
    void Plot();

    // The current criteria as the window holds them.
    Criteria criteria() const;

    // Widgets, for the main window and tests.
    FieldBox* fieldBox(int slot) const { return slots_[size_t(slot)].field; }
    QListWidget* valueList(int slot) const { return slots_[size_t(slot)].values; }
    QLineEdit* textValue(int slot) const { return slots_[size_t(slot)].text; }
    QRadioButton* opButton(int slot, CompareOp op) const;
    QRadioButton* orButton(int slot) const { return slots_[size_t(slot)].orButton; }
    FieldList* tableList(int panel) const { return panels_[size_t(panel)].list; }
    QString panelTable(int panel) const { return panels_[size_t(panel)].table; }
    QLineEdit* subsetNameBox() const { return subsetName_; }
    AddTablesWindow* addTablesWindow() const { return addTables_; }
    // Double-click on field `row` of panel `panel`.
    void chooseField(int panel, int row);

  Q_SIGNALS:
    // The statement of the shots to plot and the subset name; the window closes after it.
    void plotRequested(const QString& sql, const QString& subsetName);
    // The site's quick-plot list changed: the Plot menu must be rebuilt.
    void quickPlotsChanged();

  protected:
    void closeEvent(QCloseEvent* e) override;

  private:
    struct Panel {
        QWidget* frame = nullptr;
        QLabel* caption = nullptr;
        FieldList* list = nullptr;
        QString table;
    };
    struct Slot {
        FieldBox* field = nullptr;
        QListWidget* values = nullptr;
        QLineEdit* text = nullptr;
        QButtonGroup* ops = nullptr;
        QRadioButton* orButton = nullptr;
        ValueInput input = ValueInput::Unrecognized;
        QVector<ListValue> entries;
    };

    void build();
    bool showTable(const QString& table);
    void hidePanel(int panel);
    void fieldChanged(int slot);
    void contextMenu(const QPoint& pos);

    db::Site& site_;
    db::Database& db_;
    std::array<Panel, kPanels> panels_;
    std::array<Slot, kSlots> slots_;
    QLineEdit* subsetName_ = nullptr;
    QPushButton* plotButton_ = nullptr;
    QPointer<AddTablesWindow> addTables_;
};

}  // namespace qx::sel
