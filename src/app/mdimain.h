#pragma once
// The main window: the MDI frame with the menu tree, the top bar (button bar and options
// bar), the six-panel status bar, the recent-databases list, start-up and shut-down.

#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <functional>

#include "shell/barlayout.h"
#include "shell/displaysettings.h"
#include "shell/recentfiles.h"

class QAction;
class QActionGroup;
class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QMdiArea;
class QMenu;
class QPushButton;
class QRadioButton;

namespace qx {

class MDImain : public QMainWindow {
    Q_OBJECT
  public:
    // Opens the database at a path and loads what belongs to it; shows its own messages.
    // Kept: the user declined closing what is open, which stays as it was; Failed: no
    // database is open any more. The opener may put another path in place of the one
    // given when it opened a different file (a converted Jet database). Installed by the
    // application once database support exists; without one, every open fails with a
    // message.
    enum class OpenReply { Opened, Failed, Kept };
    using DatabaseOpener = std::function<OpenReply(QString& path)>;
    static void setDatabaseOpener(DatabaseOpener opener);

    // `iniFile` is the program settings file (becomes appState().INIFileName).
    explicit MDImain(const QString& iniFile, QWidget* parent = nullptr);
    ~MDImain() override;

    // The start-up sequence: reads quarrix.ini, lays out the bars and opens
    // `databaseArg` when given, else the last database.
    void startUp(const QString& databaseArg = QString());
    // The shut-down sequence (once): writes "[options]" and "[Forms]" and asks about
    // data left on the clipboard.
    void shutDown();

    // Opens a database through the installed opener. Success: the title shows the path,
    // the database menus come on, the recent list takes the path and databaseOpened() is
    // emitted. Failure: the title reads "No Current File" and the database menus go off.
    // While long work runs, the open waits for it (after "Stop ...?") and false is returned;
    // an open declined before anything was closed also leaves everything as it was.
    bool OpenDatabases(const QString& path);
    int ViewFindOption = 0;  // the find options last chosen; -1 when they were cancelled
    // Switches the database-dependent menus and buttons on or off.
    void SetMenus(bool opened);
    // After the site was closed without another being opened: the title reads
    // "No Current File" and the database menus go off.
    void siteClosed();
    // Closes every window except the main window (and `keep`, a window that asked for the
    // clearing) and forgets the current object. False when a window refused to close (it
    // stays open).
    bool ViewClear_Click(const QWidget* keep = nullptr);
    // Keeps a tool window above all others.
    static void MakeTopmost(QWidget* w);
    // The recent-list step after a successful open; writes "[Last Paths]".
    void AddRecentFile(const QString& path);

    // Menu items by caption path without mnemonics, segments joined by "|", blanks
    // collapsed: "File|Import|Tabulo Data", "Draw|Resizing|Keep scale". nullptr if none.
    QAction* action(const QString& path) const;
    // Top-level menu by caption without mnemonic ("Plot", "Overlays").
    QMenu* menu(const QString& caption) const;
    // Buttons by name ("Command9", "cmdReDisplay").
    QPushButton* button(const QString& name) const;

    // Gives a menu item or button its action. Items without one stay disabled whatever the
    // menu state asks for, so nothing offers work that does not exist yet.
    void setHandler(const QString& path, std::function<void()> handler);
    void setButtonHandler(const QString& name, std::function<void()> handler);
    // The state the menu logic asks for; the item is enabled only when it also has a handler.
    void setItemEnabled(const QString& path, bool enabled);
    void setButtonEnabled(const QString& name, bool enabled);

    QAction* recentItem(int i) const { return recentItems_.value(i); }  // FileLastFile(i)
    QAction* recentSeparator() const { return recentSeparator_; }
    const QList<QAction*>& quickPlotItems() const { return quickPlots_; }
    QAction* quickPlotSeparator() const { return quickPlotSeparator_; }
    const QList<QAction*>& overlayItems() const { return overlays_; }
    QAction* overlaySeparator() const { return overlaySeparator_; }
    const RecentFiles& recentFiles() const { return recent_; }

    // Status bar panels 1..6.
    void setPanel(int i, const QString& text);
    QLabel* panel(int i) const;

    QMdiArea* mdiArea() const { return mdiArea_; }
    QWidget* topBar() const { return topBar_; }
    BarLayout currentBarLayout() const;
    bool buttonBarShown() const;
    bool optionsBarShown() const;

    void setMouseAction(MouseAction a);
    void setViewPlane(ViewPlane d);
    void setDrawOption(DrawOption o);

    void showAbout();
    void showUserGuide();

  Q_SIGNALS:
    void databaseOpened(const QString& path);
    // After "Clear All": the current object is forgotten.
    void cleared();
    // A display option changed on the options bar or the Draw menu.
    void displayOptionsChanged();

  protected:
    void closeEvent(QCloseEvent* e) override;

  private:
    struct ItemState {
        bool wanted = true;
        bool built = false;
    };

    void buildMenus();
    void buildTopBar();
    void buildStatusBar();
    QMenu* addMenu(const QString& caption);
    QMenu* addSubmenu(QMenu* parent, const QString& caption);
    QAction* addItem(QMenu* m, const QString& caption, const QKeySequence& key = {});
    QAction* addHidden(QMenu* m, const QString& caption);
    void build(QAction* a, std::function<void()> handler);
    void applyState(QAction* a);
    void setWanted(const QString& path, bool enabled);
    void setMenuVisible(const QString& caption, bool visible);

    void toggleButtonBar();
    void toggleOptionsBar();
    void applyBarLayout();
    void refreshRecentItems();
    void syncDrawMenu();

    QString iniFile_;
    QMdiArea* mdiArea_ = nullptr;
    QWidget* topBar_ = nullptr;
    QWidget* buttonFrame_ = nullptr;
    QWidget* groupsFrame_ = nullptr;
    QHash<QString, QAction*> items_;
    QHash<QString, QMenu*> menus_;
    QHash<QMenu*, QString> menuPath_;
    QHash<QAction*, ItemState> state_;
    QHash<QString, QPushButton*> buttons_;
    QHash<QPushButton*, ItemState> buttonState_;
    QList<QAction*> recentItems_;
    QAction* recentSeparator_ = nullptr;
    QList<QAction*> quickPlots_;
    QAction* quickPlotSeparator_ = nullptr;
    QList<QAction*> overlays_;
    QAction* overlaySeparator_ = nullptr;
    QList<QLabel*> panels_;
    QButtonGroup* mouseGroup_ = nullptr;
    QButtonGroup* viewGroup_ = nullptr;
    QButtonGroup* drawGroup_ = nullptr;
    QCheckBox* numberedOnly_ = nullptr;
    RecentFiles recent_;
    bool started_ = false;
    bool shutDown_ = false;
    bool syncing_ = false;
};

// Caption path key as used by MDImain::action(): mnemonics removed ("&&" stays "&"),
// blanks collapsed.
QString menuKey(const QString& caption);

}  // namespace qx
