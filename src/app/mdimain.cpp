/*
 * Builds and runs the main window. It holds a menu bar whose items are looked up by '|'-joined
 * caption paths with mnemonic marks stripped, a top bar of command buttons and option radio groups
 * placed from a twips table, a six-panel status bar, and an MDI area for child windows. A menu
 * item or button is enabled only when it is both wanted, following database and plot state, and
 * built, meaning it has a handler, so callers can set either side in any order. The constructor
 * only builds widgets; startUp must then run once to read the ini file, restore the bars, recent
 * files and display settings, and open a database through the opener installed with
 * setDatabaseOpener. Draw settings live in the shared displaySettings(); every change goes through
 * the set* methods, which resync the radio buttons and Draw menu check marks and emit
 * displayOptionsChanged.
 */
#include "app/mdimain.h"

#include <QActionGroup>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QStatusBar>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>

#include "app/aboutbox.h"
#include "app/userguide.h"
#include "shell/appstate.h"
#include "shell/formposition.h"
#include "shell/ini.h"
#include "shell/longwork.h"
#include "shell/prompter.h"
#include "shell/twips.h"

namespace qx {

namespace {

// The single opener, held in a function-local static so it exists before any MDImain; until
// setDatabaseOpener fills it, it is empty and OpenDatabases reports that no database support is
// present.
MDImain::DatabaseOpener& opener() {
    static MDImain::DatabaseOpener o;
    return o;
}

// Resizes its children through a callback; the top bar places its two rows by the
// layout table rather than by a layout manager.
class TopBar : public QWidget {
  public:
    using QWidget::QWidget;
    // Set by buildTopBar to applyBarLayout; left empty, a resize does nothing beyond the base
    // handling.
    std::function<void()> onResize;

  protected:
    // Calls the base handler first, then the callback, which reads the bar's width() to size its
    // two frames.
    void resizeEvent(QResizeEvent* e) override {
        QWidget::resizeEvent(e);
        if (onResize) onResize();
    }
};

// name becomes the button's objectName and is the key for button(), setButtonHandler and
// setButtonEnabled; caption is the shown text and tip the tooltip.
struct ButtonDef {
    const char* name;
    const char* caption;
    const char* tip;
};

// The order here is the left-to-right order of the button row.
constexpr ButtonDef kButtons[] = {
    {"Command9", "WorkBook", "Open Workbook"},
    {"Command6", "New Plot", "Build new plot based on selected criteria"},
    {"Command8", "Query or Data", "Plot an existing plotfile or query"},
    {"Command4", "Data Grid", "View Raw Data (based on Edit Fields) of plotted points"},
    {"Command1", "Edit", "Edit records"},
    {"Command5", "Color by Var", "Assign different colors"},
    {"cmdImage", "Image", "View photo of artifact"},
    {"cmdNotebook", "Notebook", "View Notebook page"},
    {"Command2", "Find", "Find an artifact based on Square-ID number"},
    {"cmdReDisplay", "ReDisplay", "Highlight last current object"},
    {"Command3", "Clear All", "Close all windows "},
};

// Buttons that need an open database.
const char* const kDatabaseButtons[] = {"Command1", "Command4", "Command6", "Command8",
                                        "Command9", "Command5", "Command2"};

// Menu items that need an open database.
const char* const kDatabaseItems[] = {
    "File|New WorkBook (Empty)",
    "File|Open Workbook",
    "File|Save Current Plot as Workbook",
    "File|Import|Field Data (HP)",
    "File|Import|Tabulo Data",
    "File|Export|Convert Data Table to Quarrix",
    "File|Export|Export Selected Fields as Table or File",
    "File|Export|Copy Unit-ID, X, Y, Z data to Sytem Clipboard",
    "Edit|Show Edit Form",
    "View|Grid Form",
    "Images|Current Artifact Image",
    "Images|Notebook Image",
    "View|Subset Manager",
};

// Items that wait for a plot or workbook.
const char* const kPlotItems[] = {
    "Edit|ReDisplay last",
    "Edit|Paste WorkBook Data",
    "File|Export|Copy Picture Image to Clipboard",
    "File|Export|Copy Plot Image to Clipboard",
    "File|Save Current Plot as Workbook",
};

// Menu keys hidden by startUp; SetMenus and the child windows show them again later.
const char* const kStartHiddenMenus[] = {"Image",  "Analyses", "Plot",  "Edit",   "View",
                                         "Images", "WBs",      "SSs",   "Select", "Overlays",
                                         "PFs",    "Zoom",     "Labels"};

// Doubles each '&' so a recent-file path shows literally instead of gaining an Alt key: 'a&b.db'
// becomes 'a&&b.db'.
QString escapeMnemonic(QString s) {
    return s.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

// The Alt key of a caption ("&x"), lower case; null when it has none ("&&" is a literal "&").
QChar mnemonicOf(const QString& t) {
    // The loop stops one short of the end, so a trailing '&' is never read as a mnemonic. '&File'
    // gives 'f'; 'Shift && Rotate' skips the pair and gives null.
    for (int i = 0; i + 1 < t.size(); ++i) {
        if (t[i] != QLatin1Char('&')) continue;
        if (t[i + 1] == QLatin1Char('&')) {
            ++i;
            continue;
        }
        // '& ' is plain text, as in menuKey, so the scan continues past it.
        if (t[i + 1] != QLatin1Char(' ')) return t[i + 1].toLower();
    }
    return {};
}

// Gives every caption without an Alt key one of its own letters, unique among the captions
// of its menu where the letters allow (a matching: a caption takes a letter another could
// spare), preferring letters that start a word. Only the underline changes; the caption's
// text and its menu key stay as they are. Hidden items (placeholders named later) and the
// titles of menus never shown in the menu bar take no key.
void assignMnemonics(const QList<QAction*>& actions, const QSet<QString>& popupTitles = {}) {
    // used holds the keys already taken in this menu, so no later choice reuses them; need
    // collects the captions that still lack a key.
    QSet<QChar> used;
    QVector<QAction*> need;
    for (QAction* a : actions) {
        // Submenus are handled first, each with its own used set, since keys only have to be
        // unique within one menu; popupTitles is left empty there, so every submenu caption is
        // eligible.
        if (a->menu()) assignMnemonics(a->menu()->actions());
        const QString t = a->text();
        if (a->isSeparator() || t.isEmpty()) continue;
        // A submenu title gets a key unless it is one of the never-shown popups; a plain item gets
        // one only if visible, so hidden placeholders stay unmarked.
        if (const QChar m = mnemonicOf(t); !m.isNull())
            used.insert(m);
        else if (a->menu() ? !popupTitles.contains(t) : a->isVisible())
            need << a;
    }
    // choices[k] lists the candidate letters of need[k] in order of preference: pass 0 collects
    // letters that start a word, pass 1 the rest, skipping letters already used or already listed.
    // For 'Show Image Keywords' with 's' used this gives i, k, then h, o, w, m, a, g, e, y, r, d.
    QVector<QVector<QChar>> choices(need.size());
    for (qsizetype k = 0; k < need.size(); ++k) {
        const QString t = need[k]->text();
        for (int pass = 0; pass < 2; ++pass)
            for (qsizetype i = 0; i < t.size(); ++i) {
                const QChar c = t[i].toLower();
                const bool wordStart = i == 0 || !t[i - 1].isLetterOrNumber();
                if (!t[i].isLetterOrNumber() || used.contains(c) || wordStart != (pass == 0) ||
                    choices[k].contains(c))
                    continue;
                choices[k] << c;
            }
    }
    // owner maps each assigned letter to the index in need that holds it. take is an
    // augmenting-path search: caption k claims a free letter, or one whose holder can move to
    // another letter not yet tried in this search, and seen prevents cycles. Example: A with
    // choices {a, b} takes a; then B with only {a} asks A to move, A takes b, and B gets a.
    QHash<QChar, qsizetype> owner;
    std::function<bool(qsizetype, QSet<QChar>&)> take = [&](qsizetype k, QSet<QChar>& seen) {
        for (const QChar c : choices[k]) {
            if (seen.contains(c)) continue;
            seen.insert(c);
            const auto it = owner.constFind(c);
            if (it == owner.constEnd() || take(*it, seen)) {
                owner[c] = k;
                return true;
            }
        }
        return false;
    };
    // A caption whose search fails keeps no key; the order of need only decides who loses when
    // letters run short.
    for (qsizetype k = 0; k < need.size(); ++k) {
        QSet<QChar> seen;
        take(k, seen);
    }
    // The underline goes on the first occurrence of the letter that starts a word, else on its
    // first occurrence anywhere. The letter came from this text, so at is always found.
    for (auto it = owner.constBegin(); it != owner.constEnd(); ++it) {
        QAction* a = need[it.value()];
        const QString t = a->text();
        qsizetype at = -1;
        for (qsizetype i = 0; i < t.size() && at < 0; ++i)
            if (t[i].toLower() == it.key() && (i == 0 || !t[i - 1].isLetterOrNumber())) at = i;
        for (qsizetype i = 0; i < t.size() && at < 0; ++i)
            if (t[i].toLower() == it.key()) at = i;
        // Inserting '&' only marks the letter; menuKey drops it again, so lookups by path still
        // match.
        a->setText(t.left(at) + QLatin1Char('&') + t.mid(at));
    }
}

}  // namespace

// Strips mnemonic marks and collapses whitespace so captions and lookup paths compare equal.
// '&Open Workbook' and 'Open Workbook' map alike, 'Shift && Rotate' becomes 'Shift & Rotate',
// 'ReDisplay last ' becomes 'ReDisplay last', and 'Recorded  Since' becomes 'Recorded Since'.
QString menuKey(const QString& caption) {
    QString out;
    out.reserve(caption.size());
    for (int i = 0; i < caption.size(); ++i) {
        // "&&" is a literal "&"; "&x" marks a mnemonic; an "&" before a blank or at the end
        // is plain text, so keys already free of mnemonics map to themselves.
        if (caption[i] == QLatin1Char('&') && i + 1 < caption.size() &&
            caption[i + 1] != QLatin1Char(' ')) {
            if (caption[i + 1] == QLatin1Char('&')) {
                out += QLatin1Char('&');
                ++i;
            }
            continue;
        }
        out += caption[i];
    }
    return out.simplified();
}

// Replaces the opener shared by every MDImain; a database that startUp already opened is not
// affected by a later call.
void MDImain::setDatabaseOpener(DatabaseOpener o) {
    opener() = std::move(o);
}

// Builds widgets and records the ini path in the shared app state. buildMenus runs before
// buildTopBar because the top bar's resize callback looks up the View menu's bar items.
MDImain::MDImain(const QString& iniFile, QWidget* parent) : QMainWindow(parent), iniFile_(iniFile) {
    setObjectName(QStringLiteral("MDImain"));
    setWindowTitle(QStringLiteral("Quarrix"));
    appState().INIFileName = iniFile;
    mdiArea_ = new QMdiArea(this);
    mdiArea_->setBackground(palette().brush(QPalette::Dark));
    mdiArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mdiArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    buildMenus();
    buildTopBar();
    buildStatusBar();
    auto* central = new QWidget(this);
    auto* v = new QVBoxLayout(central);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    v->addWidget(topBar_);
    v->addWidget(mdiArea_, 1);
    setCentralWidget(central);
    resize(1100, 720);
}

MDImain::~MDImain() = default;

// Registers the menu both ways: menus_ for lookup by caption, and menuPath_ as the prefix of its
// items' paths.
QMenu* MDImain::addMenu(const QString& caption) {
    QMenu* m = menuBar()->addMenu(caption);
    const QString key = menuKey(caption);
    menus_.insert(key, m);
    menuPath_.insert(m, key);
    return m;
}

// The submenu's path is the parent's path plus its own key, e.g. 'File|Import'; a parent not made
// by addMenu or addSubmenu gives an empty prefix.
QMenu* MDImain::addSubmenu(QMenu* parent, const QString& caption) {
    QMenu* m = parent->addMenu(caption);
    menuPath_.insert(m, menuPath_.value(parent) + QLatin1Char('|') + menuKey(caption));
    return m;
}

// Stores a default ItemState and applies it at once, so the enabled flag follows wanted && built
// from the start. The item's path is its menu's path plus its key, and a repeated path replaces
// the earlier entry in items_.
QAction* MDImain::addItem(QMenu* m, const QString& caption, const QKeySequence& key) {
    QAction* a = m->addAction(caption);
    if (!key.isEmpty()) a->setShortcut(key);
    items_.insert(menuPath_.value(m) + QLatin1Char('|') + menuKey(caption), a);
    state_.insert(a, {});
    applyState(a);
    return a;
}

// Hidden items stay registered by path, so action() still finds them, and assignMnemonics leaves
// them unmarked.
QAction* MDImain::addHidden(QMenu* m, const QString& caption) {
    QAction* a = addItem(m, caption);
    a->setVisible(false);
    return a;
}

namespace {

// A command chosen while long work lets events through waits until the work has returned.
void runCommand(const std::function<void()>& handler) {
    // deferWhileBusy returns true when it has queued the handler for later; otherwise the handler
    // runs at once.
    if (!longWork().deferWhileBusy(handler)) handler();
}

}  // namespace

// Marks the item built and routes its trigger through runCommand; each call adds one more
// connection.
void MDImain::build(QAction* a, std::function<void()> handler) {
    state_[a].built = true;
    connect(a, &QAction::triggered, this, [handler = std::move(handler)] { runCommand(handler); });
    applyState(a);
}

// state_.value yields a default ItemState for an action not in the map.
void MDImain::applyState(QAction* a) {
    const ItemState s = state_.value(a);
    a->setEnabled(s.wanted && s.built);
}

// An unknown path goes to internalError, whereas setHandler and setButtonEnabled ignore unknown
// names without a word.
void MDImain::setWanted(const QString& path, bool enabled) {
    QAction* a = action(path);
    if (!a) {
        internalError(QStringLiteral("SetMenus"));
        return;
    }
    state_[a].wanted = enabled;
    applyState(a);
}

// Normalises each segment with menuKey, so callers may pass captions with or without '&' and with
// extra blanks; an unknown path gives null.
QAction* MDImain::action(const QString& path) const {
    QStringList parts = path.split(QLatin1Char('|'));
    for (QString& p : parts) p = menuKey(p);
    return items_.value(parts.join(QLatin1Char('|')));
}

QMenu* MDImain::menu(const QString& caption) const {
    return menus_.value(menuKey(caption));
}

// Looks up by the object name given in kButtons; null when there is none.
QPushButton* MDImain::button(const QString& name) const {
    return buttons_.value(name);
}

// An unknown path is ignored silently.
void MDImain::setHandler(const QString& path, std::function<void()> handler) {
    if (QAction* a = action(path)) build(a, std::move(handler));
}

void MDImain::setItemEnabled(const QString& path, bool enabled) {
    setWanted(path, enabled);
}

// Re-applies the stored wanted flag at the end, so a button wanted before it got its handler
// becomes enabled now.
void MDImain::setButtonHandler(const QString& name, std::function<void()> handler) {
    QPushButton* b = button(name);
    if (!b) return;
    buttonState_[b].built = true;
    connect(b, &QPushButton::clicked, this,
            [handler = std::move(handler)] { runCommand(handler); });
    setButtonEnabled(name, buttonState_[b].wanted);
}

// buttonState_[b] creates a default state for a button not yet recorded; unknown names are
// ignored.
void MDImain::setButtonEnabled(const QString& name, bool enabled) {
    QPushButton* b = button(name);
    if (!b) return;
    ItemState& s = buttonState_[b];
    s.wanted = enabled;
    b->setEnabled(s.wanted && s.built);
}

void MDImain::setMenuVisible(const QString& caption, bool visible) {
    if (QMenu* m = menu(caption)) m->menuAction()->setVisible(visible);
}

void MDImain::buildMenus() {
    // File
    QMenu* file = addMenu(QStringLiteral("&File"));
    addItem(file, QStringLiteral("New Database"));
    addItem(file, QStringLiteral("Open Database"), QKeySequence(QStringLiteral("Ctrl+O")));
    file->addSeparator();
    addItem(file, QStringLiteral("&New WorkBook (Empty)"));
    addItem(file, QStringLiteral("&Open Workbook"));
    addItem(file, QStringLiteral("&Save Current Plot as Workbook"));
    file->addSeparator();
    QMenu* import = addSubmenu(file, QStringLiteral("Import"));
    addItem(import, QStringLiteral("Field Data (Sighter Windows or SighterCE)"));
    addHidden(import, QStringLiteral("Field Data (HP)"));
    addItem(import, QStringLiteral("Tabulo Data"));
    QMenu* exp = addSubmenu(file, QStringLiteral("Export"));
    for (const char* c :
         {"Export Unit Data to Field DB", "Export Selected Fields as Table or File",
          "Export to Surfer", "Copy Unit-ID, X, Y, Z data to Sytem Clipboard",
          "Save Plot Image as DXFfile", "Save Plot Image as BMP file", "Save Plot Image as Amira",
          "Copy Plot Image to Clipboard", "Copy Picture Image to Clipboard"})
        addItem(exp, QString::fromLatin1(c));
    addHidden(exp, QStringLiteral("Convert Data Table to Quarrix"));
    file->addSeparator();
    addItem(file, QStringLiteral("Print Current Plot"));
    file->addSeparator();
    // RecentFiles::kMax fixed slots that start hidden; refreshRecentItems fills and shows them.
    // Each slot reads its entry at click time, so later list changes are followed, and a slot
    // beyond the list does nothing.
    for (int i = 0; i < RecentFiles::kMax; ++i) {
        QAction* a = file->addAction(QString());
        a->setObjectName(QStringLiteral("FileLastFile(%1)").arg(i));
        a->setVisible(false);
        connect(a, &QAction::triggered, this, [this, i] {
            if (i >= recent_.count()) return;
            const QString path = recent_.entries()[i];
            // Open windows are closed before switching databases; the open goes ahead whatever
            // ViewClear_Click returns.
            ViewClear_Click();
            OpenDatabases(path);
        });
        recentItems_ << a;
    }
    recentSeparator_ = file->addSeparator();
    recentSeparator_->setVisible(false);
    // close() goes through closeEvent, which can refuse and keep the program running.
    build(addItem(file, QStringLiteral("E&xit")), [this] { close(); });

    // Edit
    QMenu* edit = addMenu(QStringLiteral("Edit"));
    addItem(edit, QStringLiteral("Show Edit Form"), QKeySequence(Qt::CTRL | Qt::Key_E));
    edit->addSeparator();
    addItem(edit, QStringLiteral("Copy Current Plot Data to WorkBook Clipboard"));
    addItem(edit, QStringLiteral("Paste WorkBook Data"));
    edit->addSeparator();
    addItem(edit, QStringLiteral("Find Object"), QKeySequence(Qt::CTRL | Qt::Key_F));
    // menuKey drops the trailing blank, so the path is 'Edit|ReDisplay last', as kPlotItems spells
    // it.
    addItem(edit, QStringLiteral("ReDisplay last "), QKeySequence(Qt::CTRL | Qt::Key_R));
    edit->addSeparator();
    addItem(edit, QStringLiteral("Table Manager"));
    edit->addSeparator();
    for (const char* c : {"Global Changes", "Level Changes", "Edit Bad Cases", "Add Records"})
        addItem(edit, QString::fromLatin1(c));
    addItem(edit, QStringLiteral("Undo"));  // no shortcut: Ctrl+Z is Draw > "Zoom"
    edit->addSeparator();
    for (const char* c : {"Edit Units", "Edit PlotFiles", "Edit Refits"})
        addItem(edit, QString::fromLatin1(c));
    edit->addSeparator();
    addItem(edit, QStringLiteral("Define Missing Values"));
    addHidden(edit, QStringLiteral("Assign Filters"));

    // Plot
    QMenu* plot = addMenu(QStringLiteral("&Plot"));
    addItem(plot, QStringLiteral("Workbook"), QKeySequence(Qt::CTRL | Qt::Key_W));
    addItem(plot, QStringLiteral("Plotfile, Query, or Overlay"),
            QKeySequence(Qt::CTRL | Qt::Key_P));
    addItem(plot, QStringLiteral("New Plot"), QKeySequence(Qt::CTRL | Qt::Key_N));
    addItem(plot, QStringLiteral("Build Query (SQL)"), QKeySequence(Qt::CTRL | Qt::Key_Q));
    plot->addSeparator();
    addItem(plot, QStringLiteral("Last Import"), QKeySequence(Qt::CTRL | Qt::Key_L));
    plot->addSeparator();
    addItem(plot, QStringLiteral("All Points"))->setObjectName(QStringLiteral("PlotAllPoints"));
    addItem(plot, QStringLiteral("All Imaged Points"));
    // The double blank collapses, giving the path 'Plot|Recorded Since'.
    QMenu* since = addSubmenu(plot, QStringLiteral("Recorded  Since"));
    for (const char* c : {"1 Day", "2 Days", "3 Days", "1 Week", "2 Weeks", "This Year"})
        addItem(since, QString::fromLatin1(c));
    // The separator and the ten placeholders 'Plot|QuickPlot1' to 'Plot|QuickPlot10' start hidden.
    quickPlotSeparator_ = plot->addSeparator();
    quickPlotSeparator_->setVisible(false);
    for (int i = 1; i <= 10; ++i)
        quickPlots_ << addHidden(plot, QStringLiteral("QuickPlot%1").arg(i));

    // Analyses
    QMenu* analyses = addMenu(QStringLiteral("Analyses"));
    addItem(analyses, QStringLiteral("Spatial Analysis"));
    QMenu* orient = addSubmenu(analyses, QStringLiteral("Orientations"));
    addItem(orient, QStringLiteral("Histograms"));
    addItem(orient, QStringLiteral("Schmidt Equal Area"));
    addItem(analyses, QStringLiteral("Calculate Values"));
    analyses->addSeparator();
    addItem(analyses, QStringLiteral("Chart by Variable"));
    addItem(analyses, QStringLiteral("Compute Surface"));
    analyses->addSeparator();
    addItem(analyses, QStringLiteral("Draw Refits"));

    // View
    QMenu* view = addMenu(QStringLiteral("View"));
    addItem(view, QStringLiteral("Plot Datums"));
    addItem(view, QStringLiteral("Color by ..."));
    view->addSeparator();
    // Reading aids drawn over the plot; remembered in the program settings.
    for (const char* aid : {"Scale Bar", "Datum Names", "Unit Names", "Legend"})
        addItem(view, QString::fromLatin1(aid))->setCheckable(true);
    view->addSeparator();
    addItem(view, QStringLiteral("Grid Form"), QKeySequence(Qt::CTRL | Qt::Key_G));
    addItem(view, QStringLiteral("Subset Manager"))->setCheckable(true);
    view->addSeparator();
    QAction* buttonBar = addItem(view, QStringLiteral("Show Button Bar"));
    buttonBar->setCheckable(true);
    build(buttonBar, [this] {
        // triggered() has already flipped the check mark
        applyBarLayout();
    });
    QAction* optionsBar = addItem(view, QStringLiteral("Show Options Bar"));
    optionsBar->setCheckable(true);
    build(optionsBar, [this] { applyBarLayout(); });
    addItem(view, QStringLiteral("Show ToolBox"))->setCheckable(true);
    view->addSeparator();
    build(addItem(view, QStringLiteral("Clear All Forms")), [this] { ViewClear_Click(); });

    // Images
    QMenu* images = addMenu(QStringLiteral("Images"));
    for (const char* c :
         {"Current Artifact Image", "Notebook Image", "Browse Plotted Artifact Images",
          "Browse Highlighted Artifact Images", "Browse non-Artifact Images"})
        addItem(images, QString::fromLatin1(c));
    images->addSeparator();
    addHidden(images, QStringLiteral("Take Artifact Images (Twain)"));
    addHidden(images, QStringLiteral("Take Artifact Images (Kodak DC265)"));
    addItem(images, QStringLiteral("Take Artifact Images"));
    addItem(images, QStringLiteral("Process Images from Source"));
    images->addSeparator();
    addItem(images, QStringLiteral("Update Artifact Images Folder"));
    addItem(images, QStringLiteral("Resume Updating Artiface Images Folder"));
    images->addSeparator();
    addItem(images, QStringLiteral("Import New non-Artifact Images"));
    addItem(images, QStringLiteral("Show Image Keywords"));
    // Both stay unwanted until SetMenus(true) marks them wanted with the other database items.
    setWanted(QStringLiteral("Images|Current Artifact Image"), false);
    setWanted(QStringLiteral("Images|Notebook Image"), false);

    // Tools
    QMenu* tools = addMenu(QStringLiteral("Tools"));
    // The caption's '&&' shows as a single '&', and its key is 'Shift & Rotate'.
    for (const char* c :
         {"Display  Info", "List Discrete Values", "List Last ID's", "Look for Records",
          "Find On Partial", "Shift && Rotate", "Create SquidsDat File"})
        addItem(tools, QString::fromLatin1(c));
    tools->addSeparator();
    for (const char* c : {"Check DB for Quarrix", "Optimize Performance", "Compact Database"})
        addItem(tools, QString::fromLatin1(c));
    tools->addSeparator();
    for (const char* c : {"Print Field Labels", "Print Lab Labels", "Define New Label Sheet"})
        addItem(tools, QString::fromLatin1(c));
    tools->addSeparator();
    addItem(tools, QStringLiteral("Options"));

    // Draw: the draw flags are display settings the plot windows read.
    QMenu* draw = addMenu(QStringLiteral("Draw"));
    // Each draw flag copies its item's check state into the shared display settings and notifies
    // plot windows.
    QAction* grid = addItem(draw, QStringLiteral("Draw Grid"));
    grid->setCheckable(true);
    build(grid, [this, grid] {
        displaySettings().ShowGrid = grid->isChecked();
        Q_EMIT displayOptionsChanged();
    });
    QAction* clip = addItem(draw, QStringLiteral("Clip objects"));
    clip->setCheckable(true);
    build(clip, [this, clip] {
        displaySettings().ClipObjects = clip->isChecked();
        Q_EMIT displayOptionsChanged();
    });
    QAction* density = addItem(draw, QStringLiteral("Density Shading"));
    density->setCheckable(true);
    build(density, [this, density] {
        displaySettings().DensityShading = density->isChecked();
        Q_EMIT displayOptionsChanged();
    });
    draw->addSeparator();
    addItem(draw, QStringLiteral("Auto ID"), QKeySequence(Qt::CTRL | Qt::Key_A));
    draw->addSeparator();
    QMenu* resizing = addSubmenu(draw, QStringLiteral("Resizing "));
    // The group makes the two items exclusive; both share one handler that reads only fit's check,
    // so picking either sets ScaleToFit to the right value.
    auto* resizeGroup = new QActionGroup(this);
    QAction* keep = addItem(resizing, QStringLiteral("Keep scale"));
    QAction* fit = addItem(resizing, QStringLiteral("Scale to fit"));
    for (QAction* a : {keep, fit}) {
        a->setCheckable(true);
        resizeGroup->addAction(a);
        build(a, [this, fit] {
            displaySettings().ScaleToFit = fit->isChecked();
            Q_EMIT displayOptionsChanged();
        });
    }
    QMenu* mouse = addSubmenu(draw, QStringLiteral("Mouse Action"));
    auto* mouseItems = new QActionGroup(this);
    // ExclusiveOptional lets a checked item be unchecked again. Unchecking Measure then gives
    // Pick, and syncDrawMenu checks Zoom, which stands for Pick.
    mouseItems->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    // Draw > "Zoom" selects Pick, whose drag is the rubber-band zoom.
    const std::pair<const char*, MouseAction> mouseDefs[] = {{"Zoom", MouseAction::Pick},
                                                             {"Measure", MouseAction::Measure},
                                                             {"Highlight", MouseAction::Highlight}};
    const QKeySequence mouseKeys[] = {QKeySequence(Qt::CTRL | Qt::Key_Z),
                                      QKeySequence(Qt::CTRL | Qt::Key_M),
                                      QKeySequence(Qt::CTRL | Qt::Key_H)};
    // mouseDefs and mouseKeys are parallel arrays of three, so index i pairs a caption with its
    // shortcut.
    for (int i = 0; i < 3; ++i) {
        QAction* a = addItem(mouse, QString::fromLatin1(mouseDefs[i].first), mouseKeys[i]);
        a->setCheckable(true);
        mouseItems->addAction(a);
        const MouseAction m = mouseDefs[i].second;
        build(a, [this, a, m] { setMouseAction(a->isChecked() ? m : MouseAction::Pick); });
    }
    QMenu* direction = addSubmenu(draw, QStringLiteral("View Direction"));
    auto* dirItems = new QActionGroup(this);
    const std::pair<const char*, ViewPlane> dirDefs[] = {{"Plan View", ViewPlane::Plan},
                                                         {"Side View", ViewPlane::Side},
                                                         {"Front View", ViewPlane::Front}};
    for (const auto& [caption, d] : dirDefs) {
        QAction* a = addItem(direction, QString::fromLatin1(caption));
        a->setCheckable(true);
        dirItems->addAction(a);
        // d = d copies the structured binding, since the lambda captures a plain variable.
        build(a, [this, d = d] { setViewPlane(d); });
    }
    QMenu* options = addSubmenu(draw, QStringLiteral("Draw Options"));
    auto* optItems = new QActionGroup(this);
    const std::pair<const char*, DrawOption> optDefs[] = {{"Pixels", DrawOption::Pixels},
                                                          {"Multipoint", DrawOption::Multipoint},
                                                          {"Suffix-0", DrawOption::Suffix0},
                                                          {"2-shot Points", DrawOption::TwoShots}};
    for (const auto& [caption, o] : optDefs) {
        QAction* a = addItem(options, QString::fromLatin1(caption));
        a->setCheckable(true);
        optItems->addAction(a);
        build(a, [this, o = o] { setDrawOption(o); });
    }

    // Overlays
    QMenu* overlays = addMenu(QStringLiteral("Overlays"));
    addItem(overlays, QStringLiteral("Add/Remove"));
    addItem(overlays, QStringLiteral("Units"));
    // The separator and the twenty placeholders 'Overlays|Overlay1' to 'Overlays|Overlay20' start
    // hidden.
    overlaySeparator_ = overlays->addSeparator();
    overlaySeparator_->setVisible(false);
    for (int i = 1; i <= 20; ++i)
        overlays_ << addHidden(overlays, QStringLiteral("Overlay%1").arg(i));

    // Help
    QMenu* help = addMenu(QStringLiteral("Help"));
    build(addItem(help, QStringLiteral("User Guide")), [this] { showUserGuide(); });
    build(addItem(help, QStringLiteral("About Quarrix")), [this] { showAbout(); });

    // Menus of plot, workbook and image windows; shown by those windows.
    QMenu* pfs = addMenu(QStringLiteral("PFs"));
    addItem(pfs, QStringLiteral("Title and Labels"));
    QMenu* zoom = addMenu(QStringLiteral("Zoom"));
    addItem(zoom, QStringLiteral("Zoom In"));
    addItem(zoom, QStringLiteral("Section"));
    addMenu(QStringLiteral("WBs"));
    addMenu(QStringLiteral("SSs"));
    QMenu* select = addMenu(QStringLiteral("Select"));
    for (const char* c : {"Clear Variables", "Show Tables", "Clear Tables"})
        addItem(select, QString::fromLatin1(c));
    addMenu(QStringLiteral("Image"));
    QMenu* labels = addMenu(QStringLiteral("Labels"));
    addItem(labels, QStringLiteral("Remove Label"));
    // The plot's pop-up menus live in the menu bar's list but are never shown there.
    assignMnemonics(menuBar()->actions(),
                    {QStringLiteral("PFs"), QStringLiteral("WBs"), QStringLiteral("SSs"),
                     QStringLiteral("Select"), QStringLiteral("Image"), QStringLiteral("Labels")});
}

void MDImain::buildTopBar() {
    auto* bar = new TopBar(this);
    topBar_ = bar;
    topBar_->setObjectName(QStringLiteral("TopBar"));
    buttonFrame_ = new QWidget(topBar_);
    auto* row = new QHBoxLayout(buttonFrame_);
    row->setContentsMargins(4, 0, 4, 0);
    row->setSpacing(3);
    // Every button starts disabled with a default state; it is enabled only after both
    // setButtonHandler and a wanted setButtonEnabled.
    for (const ButtonDef& d : kButtons) {
        auto* b = new QPushButton(QString::fromLatin1(d.caption), buttonFrame_);
        b->setObjectName(QString::fromLatin1(d.name));
        b->setToolTip(QString::fromLatin1(d.tip));
        b->setFocusPolicy(Qt::NoFocus);
        // Expanding vertically lets the buttons fill the frame height that applyBarLayout sets.
        b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
        // The bar's low buttons leave the style less room than its size hint assumes.
        b->setFixedWidth(
            std::max(b->sizeHint().width(), b->fontMetrics().horizontalAdvance(b->text()) + 20));
        row->addWidget(b);
        buttons_.insert(b->objectName(), b);
        buttonState_.insert(b, {});
        b->setEnabled(false);
    }
    row->addStretch();
    // Clear All is wired to ViewClear_Click here, through the same deferral as menu commands.
    setButtonHandler(QStringLiteral("Command3"), [this] { ViewClear_Click(); });

    groupsFrame_ = new QWidget(topBar_);
    auto* groups = new QHBoxLayout(groupsFrame_);
    groups->setContentsMargins(4, 0, 4, 0);
    groups->setSpacing(6);
    // Button ids are the choice indexes, which the handlers below cast straight to MouseAction,
    // ViewPlane or DrawOption, and syncDrawMenu casts back; each list must follow its enum's
    // order. bg is an out-parameter that receives the new group.
    auto makeGroup = [&](const QString& title, const QString& tip, QButtonGroup*& bg,
                         const QStringList& choices) {
        auto* box = new QGroupBox(title, groupsFrame_);
        box->setToolTip(tip);
        auto* l = new QHBoxLayout(box);
        l->setContentsMargins(6, 0, 6, 0);
        bg = new QButtonGroup(box);
        for (int i = 0; i < choices.size(); ++i) {
            auto* r = new QRadioButton(choices[i], box);
            r->setFocusPolicy(Qt::NoFocus);
            bg->addButton(r, i);
            l->addWidget(r);
        }
        groups->addWidget(box);
        return box;
    };
    makeGroup(QStringLiteral("Mouse Action"),
              QStringLiteral("Determines what will happen as the mouse is dragged over a plot"),
              mouseGroup_,
              {QStringLiteral("Pick"), QStringLiteral("Zoom"), QStringLiteral("Pan"),
               QStringLiteral("Measure"), QStringLiteral("Highlight"), QStringLiteral("Section")});
    // Section is shown but cannot be picked from the bar.
    mouseGroup_->button(static_cast<int>(MouseAction::Section))->setEnabled(false);
    makeGroup(QStringLiteral("View Direction"),
              QStringLiteral("Determines the viewing angle of the plot"), viewGroup_,
              {QStringLiteral("Plan"), QStringLiteral("Side"), QStringLiteral("Front")});
    QGroupBox* drawBox = makeGroup(
        QStringLiteral("Draw Options"),
        QStringLiteral("One point per XYZ (pixels), one point per object (Suffix-0), connect "
                       "points of same object (Fill), or 2-shot artifacts only"),
        drawGroup_,
        {QStringLiteral("Multipoint"), QStringLiteral("Pixels"), QStringLiteral("Suffix-0"),
         QStringLiteral("2-shots")});
    // The check box sits inside the Draw Options box but outside its button group, so its ids stay
    // 0 to 3.
    numberedOnly_ = new QCheckBox(QStringLiteral("#'d Only"), drawBox);
    numberedOnly_->setFocusPolicy(Qt::NoFocus);
    drawBox->layout()->addWidget(numberedOnly_);
    groups->addStretch();

    connect(mouseGroup_, &QButtonGroup::idClicked, this,
            [this](int id) { setMouseAction(static_cast<MouseAction>(id)); });
    connect(viewGroup_, &QButtonGroup::idClicked, this,
            [this](int id) { setViewPlane(static_cast<ViewPlane>(id)); });
    connect(drawGroup_, &QButtonGroup::idClicked, this,
            [this](int id) { setDrawOption(static_cast<DrawOption>(id)); });
    // Unlike the radio groups this writes the flag and notifies directly, without syncDrawMenu.
    connect(numberedOnly_, &QCheckBox::toggled, this, [this](bool on) {
        displaySettings().numberedOnly = on;
        Q_EMIT displayOptionsChanged();
    });

    // Later resizes relay the bar out; height 0 keeps it collapsed until startUp's toggles set its
    // real height.
    bar->onResize = [this] { applyBarLayout(); };
    topBar_->setFixedHeight(0);
}

void MDImain::buildStatusBar() {
    // The stretch factors give panel 2 twice the share of each other panel; panels are numbered 1
    // to 6 for setPanel.
    const int stretch[] = {1, 2, 1, 1, 1, 1};
    for (int i = 0; i < 6; ++i) {
        auto* l = new QLabel(statusBar());
        l->setObjectName(QStringLiteral("Panel%1").arg(i + 1));
        l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        l->setMinimumWidth(60);
        statusBar()->addPermanentWidget(l, stretch[i]);
        panels_ << l;
    }
    statusBar()->setSizeGripEnabled(true);
}

void MDImain::setPanel(int i, const QString& text) {
    if (QLabel* l = panel(i)) l->setText(text);
}

// One-based: panel(1) is panels_[0]. QList::value gives null for 0 or above 6, so setPanel ignores
// those.
QLabel* MDImain::panel(int i) const {
    return panels_.value(i - 1);
}

// Reads the check mark, which triggered() has already flipped, so inside a handler it is the new
// state.
bool MDImain::buttonBarShown() const {
    return action(QStringLiteral("View|Show Button Bar"))->isChecked();
}
bool MDImain::optionsBarShown() const {
    return action(QStringLiteral("View|Show Options Bar"))->isChecked();
}

BarLayout MDImain::currentBarLayout() const {
    return barLayout(buttonBarShown(), optionsBarShown());
}

// Heights and tops come in twips from barLayout and are turned into pixels with the bar's vertical
// logical DPI; the width is the bar's own.
void MDImain::applyBarLayout() {
    const BarLayout l = currentBarLayout();
    const double dpi = topBar_->logicalDpiY();
    const int w = topBar_->width();
    topBar_->setFixedHeight(twipsToPixels(l.height, dpi));
    buttonFrame_->setVisible(buttonBarShown());
    if (buttonBarShown()) {
        // Showing the bar shows every button, whatever hid one before.
        for (QPushButton* b : std::as_const(buttons_)) b->setVisible(true);
        buttonFrame_->setGeometry(0, twipsToPixels(kButtonsTop, dpi), w,
                                  twipsToPixels(kButtonsHeight, dpi));
    }
    // A negative groupsTop means there is no options row; otherwise the row runs from its top to 3
    // pixels above the bar's bottom.
    groupsFrame_->setVisible(l.groupsTop >= 0);
    if (l.groupsTop >= 0) {
        const int top = twipsToPixels(l.groupsTop, dpi);
        groupsFrame_->setGeometry(0, top, w, twipsToPixels(l.height, dpi) - top - 3);
    }
}

// trigger() flips the check and runs the handler built for the item, which lays the bar out.
void MDImain::toggleButtonBar() {
    action(QStringLiteral("View|Show Button Bar"))->trigger();
}
void MDImain::toggleOptionsBar() {
    action(QStringLiteral("View|Show Options Bar"))->trigger();
}

// Each setter writes the shared setting, resyncs the bar and menu checks, then notifies; it emits
// even when the value is unchanged.
void MDImain::setMouseAction(MouseAction m) {
    displaySettings().mouseAction = m;
    syncDrawMenu();
    Q_EMIT displayOptionsChanged();
}

void MDImain::setViewPlane(ViewPlane d) {
    displaySettings().viewDirection = d;
    syncDrawMenu();
    Q_EMIT displayOptionsChanged();
}

void MDImain::setDrawOption(DrawOption o) {
    displaySettings().drawOption = o;
    syncDrawMenu();
    Q_EMIT displayOptionsChanged();
}

// Makes the option buttons and the Draw menu's check marks show the display settings.
void MDImain::syncDrawMenu() {
    const DisplaySettings& s = displaySettings();
    // Mouse modes without a Draw item (Zoom, Pan, Section) leave all three mouse items unchecked;
    // Pick checks the item captioned Zoom.
    mouseGroup_->button(static_cast<int>(s.mouseAction))->setChecked(true);
    viewGroup_->button(static_cast<int>(s.viewDirection))->setChecked(true);
    drawGroup_->button(static_cast<int>(s.drawOption))->setChecked(true);
    numberedOnly_->setChecked(s.numberedOnly);
    const std::pair<const char*, bool> checks[] = {
        {"Draw|Mouse Action|Zoom", s.mouseAction == MouseAction::Pick},
        {"Draw|Mouse Action|Measure", s.mouseAction == MouseAction::Measure},
        {"Draw|Mouse Action|Highlight", s.mouseAction == MouseAction::Highlight},
        {"Draw|View Direction|Plan View", s.viewDirection == ViewPlane::Plan},
        {"Draw|View Direction|Side View", s.viewDirection == ViewPlane::Side},
        {"Draw|View Direction|Front View", s.viewDirection == ViewPlane::Front},
        {"Draw|Draw Options|Pixels", s.drawOption == DrawOption::Pixels},
        {"Draw|Draw Options|Multipoint", s.drawOption == DrawOption::Multipoint},
        {"Draw|Draw Options|Suffix-0", s.drawOption == DrawOption::Suffix0},
        {"Draw|Draw Options|2-shot Points", s.drawOption == DrawOption::TwoShots},
        {"Draw|Draw Grid", s.ShowGrid},
        {"Draw|Clip objects", s.ClipObjects},
        {"Draw|Density Shading", s.DensityShading},
        {"Draw|Resizing|Keep scale", !s.ScaleToFit},
        {"Draw|Resizing|Scale to fit", s.ScaleToFit},
    };
    // setChecked does not emit triggered, so this loop does not re-enter the handlers built on
    // these items.
    for (const auto& [path, on] : checks) action(QString::fromLatin1(path))->setChecked(on);
}

// Slots beyond the list are hidden and blanked; the separator shows only when there is at least
// one entry.
void MDImain::refreshRecentItems() {
    const QStringList& e = recent_.entries();
    for (int i = 0; i < recentItems_.size(); ++i) {
        QAction* a = recentItems_[i];
        a->setVisible(i < e.size());
        a->setText(i < e.size() ? escapeMnemonic(e[i]) : QString());
    }
    recentSeparator_->setVisible(!e.isEmpty());
}

void MDImain::startUp(const QString& databaseArg) {
    // started_ lets shutDown skip writing settings when the window closes before startUp has run.
    started_ = true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    topBar_->setFixedHeight(0);

    for (const char* m : kStartHiddenMenus) setMenuVisible(QString::fromLatin1(m), false);
    setMenuVisible(QStringLiteral("Tools"), true);
    setWanted(QStringLiteral("Images|Browse Highlighted Artifact Images"), false);
    setWanted(QStringLiteral("Images|Browse Plotted Artifact Images"), false);
    setWanted(QStringLiteral("File|Print Current Plot"), false);

    // All buttons except Command3, including the three plot-related ones missing from
    // kDatabaseButtons, start unwanted.
    for (const char* b : {"Command1", "Command4", "Command6", "Command8", "Command9", "Command5",
                          "Command2", "cmdReDisplay", "cmdImage", "cmdNotebook"})
        setButtonEnabled(QString::fromLatin1(b), false);

    setWanted(QStringLiteral("View|Show Options Bar"), true);
    setWanted(QStringLiteral("Draw|Draw Grid"), true);
    setWanted(QStringLiteral("Draw|Resizing|Keep scale"), false);
    // Settings are reset to defaults so the ini values below are applied over a known base.
    displaySettings() = DisplaySettings{};

    show();

    // One request reads Datapath, Database and LastFile1 to LastFile kMax from [Last Paths].
    IniRequest paths;
    QStringList pathKeys{QStringLiteral("Datapath"), QStringLiteral("Database")};
    for (int i = 1; i <= RecentFiles::kMax; ++i) pathKeys << QStringLiteral("LastFile%1").arg(i);
    paths.prepare(iniFile_, QStringLiteral("[Last Paths]"), pathKeys);
    paths.read();
    QStringList last;
    for (int i = 1; i <= RecentFiles::kMax; ++i)
        last << paths.value(QStringLiteral("LastFile%1").arg(i));
    recent_.load(last);
    refreshRecentItems();
    // The remembered database comes from Datapath and Database; a database named on the command
    // line still wins below.
    appState().MainFileName = RecentFiles::lastDatabase(paths.value(QStringLiteral("Datapath")),
                                                        paths.value(QStringLiteral("Database")));

    loadFormPositions(iniFile_);

    IniRequest options;
    options.prepare(iniFile_, QStringLiteral("[options]"), displayOptionKeys());
    options.read();
    applyDisplayOptions(displaySettings(), options);

    // The view always starts in plan, whatever the ini held.
    displaySettings().viewDirection = ViewPlane::Plan;

    // The check mark starts opposite to the wanted state; the toggle then lays the bar
    // out exactly as a user's click does.
    const bool options_ = barShownFromSetting(options.value(QStringLiteral("ViewOptionsBar")));
    const bool buttons = barShownFromSetting(options.value(QStringLiteral("ViewButtonBar")));
    // E.g. a setting that means shown: the check is set off, and the toggle turns it on and sizes
    // the bar.
    action(QStringLiteral("View|Show Options Bar"))->setChecked(!options_);
    toggleOptionsBar();
    action(QStringLiteral("View|Show Button Bar"))->setChecked(!buttons);
    toggleButtonBar();

    action(QStringLiteral("View|Show ToolBox"))
        ->setChecked(iniTrue(options.value(QStringLiteral("ToolBox"))));
    action(QStringLiteral("View|Subset Manager"))
        ->setChecked(iniTrue(options.value(QStringLiteral("ViewSSManager"))));

    // Pixels and clipping are forced at every start, over the ini values; syncDrawMenu then makes
    // the bar and the Draw menu match.
    setWanted(QStringLiteral("Draw|Mouse Action|Zoom"), true);
    displaySettings().drawOption = DrawOption::Pixels;
    displaySettings().ClipObjects = true;
    syncDrawMenu();
    QApplication::restoreOverrideCursor();

    show();
    // A database named on the command line takes precedence; with neither, no open is attempted
    // and the database menus stay hidden.
    const QString db = databaseArg.isEmpty() ? appState().MainFileName : databaseArg;
    if (!db.isEmpty()) OpenDatabases(db);

    // Sampling is reset to all points at each start, and panel 6 shows it.
    displaySettings().SamplingFraction = 1.0;
    setPanel(6, QStringLiteral("Sampling: 100%"));
}

// Runs at most once, and only after startUp; the bar, toolbox and subset manager flags are read
// from the View menu checks.
void MDImain::shutDown() {
    if (!started_ || shutDown_) return;
    shutDown_ = true;
    ShellFlags f;
    f.buttonBar = buttonBarShown();
    f.optionsBar = optionsBarShown();
    f.toolBox = action(QStringLiteral("View|Show ToolBox"))->isChecked();
    f.subsetManager = action(QStringLiteral("View|Subset Manager"))->isChecked();
    WriteINI(iniFile_, QStringLiteral("[options]"), shutdownOptions(displaySettings(), f));
    saveFormPositions(iniFile_);
    // On X11 and Wayland the data leaves with the program unless a clipboard manager
    // takes it, so "No" may not keep it.
    if (appState().ClipboardInUse &&
        prompter().message(QStringLiteral("There is data in the system clipboard -- ok to delete?"),
                           Buttons::YesNo, QStringLiteral("Quarrix"),
                           Icon::Question) == Answer::Yes)
        QGuiApplication::clipboard()->clear();
}

void MDImain::closeEvent(QCloseEvent* e) {
    // Quitting frees everything running work uses: it waits for the work to return.
    if (longWork().deferWhileBusy([w = QPointer<MDImain>(this)] {
            if (w) w->close();
        })) {
        e->ignore();
        return;
    }
    // A window that refuses (Cancel on "Save WorkBook?") keeps the program running.
    if (!ViewClear_Click()) {
        e->ignore();
        return;
    }
    // Settings are written only after every window has closed, so a refused close writes nothing.
    shutDown();
    e->accept();
}

// Leaves the window with the database menus hidden and their items and buttons unwanted.
void MDImain::siteClosed() {
    setWindowTitle(QStringLiteral("No Current File"));
    SetMenus(false);
}

// Returns true only when the opener reports Opened. While long work runs the open is queued and
// false returned; the QPointer drops it if the window is gone by then.
bool MDImain::OpenDatabases(const QString& path) {
    if (longWork().deferWhileBusy([w = QPointer<MDImain>(this), path] {
            if (w) w->OpenDatabases(path);
        }))
        return false;
    bool ok = false;
    QString opened = path;
    if (opener()) {
        // Kept returns at once, leaving MainFileName, title and menus as they were; any other
        // reply records opened as the main file.
        const OpenReply reply = opener()(opened);
        if (reply == OpenReply::Kept) return false;
        appState().MainFileName = opened;
        ok = reply == OpenReply::Opened;
    } else {
        appState().MainFileName = path;
        prompter().message(
            QStringLiteral("%1 cannot be opened: this build of Quarrix has no database support.")
                .arg(path),
            Buttons::OK, QStringLiteral("Quarrix"), Icon::Critical);
    }
    // A failed open, including one with no opener installed, leaves the window in the closed
    // state.
    if (!ok) {
        siteClosed();
        return false;
    }
    setWindowTitle(opened);
    SetMenus(true);
    // On success the title, menus and recent list follow the final path before databaseOpened
    // carries it to listeners.
    AddRecentFile(opened);
    Q_EMIT databaseOpened(opened);
    return true;
}

// View and Tools are shown on open but not hidden on close, and Labels ends hidden either way.
// 'File|Save Current Plot as Workbook' is in both lists, so after an open it ends unwanted, as do
// the other plot items and cmdReDisplay.
void MDImain::SetMenus(bool opened) {
    if (opened) {
        for (const char* m : {"Analyses", "View", "Edit", "Plot", "Overlays", "Tools"})
            setMenuVisible(QString::fromLatin1(m), true);
    } else {
        for (const char* m : {"Analyses", "Edit", "Plot", "Overlays", "Labels"})
            setMenuVisible(QString::fromLatin1(m), false);
    }
    for (const char* path : kDatabaseItems) setWanted(QString::fromLatin1(path), opened);
    for (const char* b : kDatabaseButtons) setButtonEnabled(QString::fromLatin1(b), opened);

    setMenuVisible(QStringLiteral("Labels"), false);
    setButtonEnabled(QStringLiteral("cmdReDisplay"), false);
    for (const char* path : kPlotItems) setWanted(QString::fromLatin1(path), false);
}

bool MDImain::ViewClear_Click(const QWidget* keep) {
    // Most recently opened first; a window that refuses to close is left alone.
    bool all = true;
    const QList<QMdiSubWindow*> subs = mdiArea_->subWindowList(QMdiArea::CreationOrder);
    // close() comes first in the && so it still runs after an earlier window has refused.
    for (auto it = subs.rbegin(); it != subs.rend(); ++it) all = (*it)->close() && all;
    // Direct children that are separate visible windows also count; embedded widgets fail
    // isWindow, and keep is left open. cleared is emitted even when a window refused.
    const QList<QWidget*> tops = findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    for (auto it = tops.rbegin(); it != tops.rend(); ++it)
        if (*it != keep && (*it)->isWindow() && (*it)->isVisible()) all = (*it)->close() && all;
    setButtonEnabled(QStringLiteral("cmdReDisplay"), false);
    Q_EMIT cleared();
    return all;
}

// Null is ignored; a hidden window gets the flag but stays hidden.
void MDImain::MakeTopmost(QWidget* w) {
    if (!w) return;
    const bool visible = w->isVisible();
    w->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    if (visible) w->show();  // changing window flags hides a shown window
}

// Adds the path to the list, refreshes the slots, then writes the [Last Paths] entries to the ini
// file.
void MDImain::AddRecentFile(const QString& path) {
    recent_.add(path);
    refreshRecentItems();
    recent_.writeLastPaths(iniFile_, path);
}

// Without an installed guide it reports this and stops; an open guide window found by the object
// name 'UserGuide' is raised instead of opening a second one.
void MDImain::showUserGuide() {
    const QString file = UserGuide::findGuide();
    if (file.isEmpty()) {
        prompter().message(QStringLiteral("The user guide is not installed."));
        return;
    }
    if (auto* open = findChild<UserGuide*>(QStringLiteral("UserGuide"))) {
        open->raise();
        open->activateWindow();
        return;
    }
    (new UserGuide(file, this))->show();
}

// Modal: returns only when the box is closed.
void MDImain::showAbout() {
    AboutBox box(this);
    box.exec();
}

}  // namespace qx
