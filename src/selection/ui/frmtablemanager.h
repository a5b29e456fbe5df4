#pragma once
// frmTableManager: the "Table Manager" window. Six lists (Workbooks, Subsets, Data Tables,
// PlotFiles, Queries, Overlays); dragging a row onto another list converts it (a plain drag
// moves, Ctrl copies); View, Delete and Rename act on the selection. The work is done by
// sel::TableManager; the window passes what was dragged where.

#include <QListWidget>
#include <QWidget>
#include <functional>
#include <memory>

#include "selection/tablemanager.h"

class QPushButton;

namespace qx::sel {

// One list of the window: starts drags of its rows and takes drops its kind accepts.
class TmListWidget : public QListWidget {
    Q_OBJECT
  public:
    TmListWidget(TmList list, QWidget* parent = nullptr);
    TmList list() const { return list_; }
    // The kind of the rows this list drags (workbook rows: not the "New Workbook" row).
    std::function<TmSource(QListWidgetItem*)> sourceOf;
    std::function<void(const TmSource&, bool copy, const QString& row)> onDrop;
    std::function<void(int key)> onKey;

  protected:
    void startDrag(Qt::DropActions supported) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dropEvent(QDropEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

  private:
    bool takes(const QMimeData* m, TmSource* src) const;
    TmList list_;
};

class frmTableManager : public QWidget {
    Q_OBJECT
  public:
    frmTableManager(db::Database& db, const db::KeyWidths& keys, const QStringList& overlays,
                    TmColours colours, QWidget* parent = nullptr);
    ~frmTableManager() override;

    TableManager& manager() { return *tm_; }
    TmListWidget* listWidget(TmList l) const { return lists_[int(l)]; }
    QPushButton* viewButton() const { return view_; }
    TmSource selected() const { return selected_; }

    // The View button by kind; set by the application (tables open the grid, queries the
    // query window, subsets their properties). Unset: View does nothing for that kind.
    std::function<void(const QString& table)> viewTable;
    std::function<void(const QString& query)> editQuery;
    std::function<void(const QString& workbook, const QString& subset)> subsetProperties;
    // Runs when the window closes (the Overlays menu is rebuilt from manager().overlays()).
    std::function<void(frmTableManager&)> onClose;

    void select(TmList l, const QString& name);  // clicking a row
    void fill();
    void viewClicked();
    void deleteClicked();
    void renameClicked();

  protected:
    void closeEvent(QCloseEvent* e) override;

  private:
    void drop(const TmSource& src, TmList target, bool copy, const QString& row);
    void listSubsets(const QString& workbook);

    std::unique_ptr<TableManager> tm_;
    TmListWidget* lists_[6] = {};
    QPushButton* view_ = nullptr;
    TmSource selected_;
    QString workbook_;  // the workbook whose subsets are listed
};

}  // namespace qx::sel
