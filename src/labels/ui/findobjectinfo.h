#pragma once
// "Find Object Information": the tray, box and object-information pages of the inventory.
// A scanned or typed "TRAY-n" lists the tray's boxes, "BOX-n" the box's objects and its
// tray, a Unit-ID up to ten chosen fields of the object.

#include <QWidget>

#include "database/site.h"
#include "labels/trays.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QTabWidget;
class QFormLayout;

namespace qx::labels {

class FindObjectInfo : public QWidget {
    Q_OBJECT
  public:
    explicit FindObjectInfo(db::Site& site, QWidget* parent = nullptr);
    ~FindObjectInfo() override;

    enum Page { TrayPage = 0, BoxPage = 1, InfoPage = 2 };

    // Enter in the code box.
    void enterCode(const QString& code);
    // "Add Boxes to this Tray" and "Add Objects to this Box" entries.
    void addBox(const QString& code);
    void addObject(const QString& code);
    // Moves and removals of the selected list entries.
    bool moveSelectedBoxes(int tray);
    void removeSelectedBoxes();
    bool moveSelectedObjects(int box);
    void removeSelectedObjects();
    void putBoxInTray(int tray);
    // Appends "table.field" to the display list; false (after the message) when refused.
    bool addDisplayField(const QString& table, const QString& field);
    void removeDisplayField(int i);

    QTabWidget* pages() const { return tabs_; }
    QListWidget* trayList() const { return trayList_; }
    QListWidget* boxList() const { return boxList_; }
    QLabel* boxTray() const { return boxTray_; }
    QLabel* note() const { return note_; }
    const QStringList& displayFields() const { return fields_; }
    QStringList shownValues() const;
    int currentTray() const { return tray_; }
    int currentBox() const { return box_; }

  protected:
    void closeEvent(QCloseEvent* e) override;

  private:
    void showTray();
    void showBox();
    void rebuildDisplay();
    void lookUp();
    db::Site& site_;
    TrayInventory inv_;
    QTabWidget* tabs_;
    QLineEdit* code_;
    QListWidget *trayList_, *boxList_, *fieldList_;
    QLabel *boxTray_, *note_;
    QComboBox* table_;
    QFormLayout* display_;
    QWidget* displayHost_;
    QStringList fields_;
    QList<QLabel*> values_;
    int tray_ = 0, box_ = 0;
    QString unit_, id_;
};

}  // namespace qx::labels
