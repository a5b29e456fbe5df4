/*
 * Tests the main window without a real site: startup from the ini file, menu and bar layout, the
 * recent-files list, the options written at shutdown, enabling of items by handler, menu captions
 * and shortcuts, and command-line parsing. Each test holds a ProgramScope and a scripted prompter
 * installed for its duration. Database opens go through a static opener hook; acceptAll sets it to
 * record each path and report success, and TearDown clears it. The ini lives in a temporary
 * folder, so whatever startUp and shutdown write can be read back byte for byte.
 */
#include <gtest/gtest.h>

#include <functional>

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTemporaryDir>

#include "app/commandline.h"
#include "app/mdimain.h"
#include "shell/appstate.h"
#include "shell/ini.h"
#include "shell/program.h"
#include "shell/prompter.h"
#include "shell/twips.h"
#include "support/testfiles.h"

using namespace qx;

namespace {

using qxtest::readAll;
using qxtest::writeAll;

// Titles of the menu-bar entries now visible, passed through menuKey so they compare as plain
// words such as "File".
QStringList visibleMenus(const MDImain& w) {
    QStringList out;
    for (QAction* a : w.menuBar()->actions())
        if (a->isVisible()) out << menuKey(a->text());
    return out;
}

class MainWindowTest : public ::testing::Test {
  protected:
    // The opener is static on MDImain, so it is cleared after each test; otherwise a lambda
    // holding this fixture could outlive it.
    void TearDown() override { MDImain::setDatabaseOpener(nullptr); }
    ProgramScope programState;
    // An opener that accepts every path and records it.
    void acceptAll() {
        // Every path is reported as opened without touching a file, so the window's own
        // bookkeeping can be tested alone.
        MDImain::setDatabaseOpener([this](const QString& path) {
            opened << path;
            return MDImain::OpenReply::Opened;
        });
    }
    QString db(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }

    // Declared before ini, because members are built in declaration order and ini's path is taken
    // from dir.
    QTemporaryDir dir;
    QString ini = dir.filePath(QStringLiteral("cfg/quarrix.ini"));
    QStringList opened;
    ScriptedPrompter p;
    // Declared after p, so the guard is destroyed first and the prompter outlives its
    // installation.
    PrompterGuard guard{&p};
};

// On a first start the ini holds only an empty "[Last Paths]" section with CRLF endings. Nothing
// is opened, so no prompt appears. The default bar layout is 360 and 930 twips, and the top bar's
// height is 930 twips converted at its own logical DPI.
TEST_F(MainWindowTest, FirstStartCreatesFileAndShowsBothBars) {
    MDImain w(resolveProgramIniFile(ini));
    w.startUp();
    EXPECT_EQ(readAll(ini), QByteArray("[Last Paths]\r\n"));
    EXPECT_TRUE(p.calls().empty()) << "nothing to open, nothing to say";
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Quarrix"));
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(w.recentItem(i)->isVisible());
    EXPECT_FALSE(w.recentSeparator()->isVisible());
    EXPECT_EQ(w.currentBarLayout(), (BarLayout{360, 930}));
    EXPECT_EQ(w.topBar()->height(), twipsToPixels(930, w.topBar()->logicalDpiY()));
    EXPECT_EQ(visibleMenus(w), (QStringList{"File", "Tools", "Draw", "Help"}));
    EXPECT_EQ(w.panel(6)->text(), QStringLiteral("Sampling: 100%"));
    EXPECT_TRUE(w.action("Draw|View Direction|Plan View")->isChecked());
    EXPECT_TRUE(w.action("Draw|Draw Options|Pixels")->isChecked());
    EXPECT_TRUE(w.action("Draw|Resizing|Scale to fit")->isChecked());
    EXPECT_FALSE(w.action("Draw|Resizing|Keep scale")->isEnabled());
}

TEST_F(MainWindowTest, FixtureHidesButtonBarAndOpensLastDatabaseInItsCase) {
    resolveProgramIniFile(ini);
    // Datapath and Database together name the last site, and ViewButtonBar=False selects the
    // 90/800 layout. The empty LastFile2 is dropped, and the opened path moves to the front. It
    // differs from "/x/Cave7.mdb", so both stay in the list.
    writeAll(
        ini,
        "[Last Paths]\r\nDatapath=" + dir.filePath("Digs").toUtf8() +
            "\r\nDatabase=Cave7.mdb\r\nLastFile1=/x/Cave7.mdb\r\nLastFile2=\r\n"
            "LastFile3=/x/Abri B.mdb\r\n[options]\r\nViewButtonBar=False\r\nViewOptionsBar=\r\n");
    acceptAll();
    MDImain w(ini);
    w.startUp();
    EXPECT_EQ(w.currentBarLayout(), (BarLayout{90, 800}));
    EXPECT_EQ(w.topBar()->height(), twipsToPixels(800, w.topBar()->logicalDpiY()));
    EXPECT_FALSE(w.action("View|Show Button Bar")->isChecked());
    EXPECT_EQ(opened, QStringList{db("Digs/Cave7.mdb")});
    EXPECT_EQ(w.windowTitle(), db("Digs/Cave7.mdb"));
    // The open put the database at the top of the list.
    EXPECT_EQ(w.recentFiles().entries(),
              (QStringList{db("Digs/Cave7.mdb"), "/x/Cave7.mdb", "/x/Abri B.mdb"}));
    // Three entries leave items 0 to 2 visible and item 3 hidden, and the separator shows because
    // at least one item does.
    EXPECT_TRUE(w.recentItem(2)->isVisible());
    EXPECT_FALSE(w.recentItem(3)->isVisible());
    EXPECT_TRUE(w.recentSeparator()->isVisible());
}

TEST_F(MainWindowTest, RecentListAcrossOpensAndRestart) {
    resolveProgramIniFile(ini);
    acceptAll();
    {
        MDImain w(ini);
        w.startUp();
        // Six opens into a five-entry list push Site1 off, leaving Site6 first and Site2 last.
        // Item 2 is then Site4, and triggering it reopens it and moves it to the front while the
        // others keep their order.
        for (int i = 1; i <= 6; ++i) w.OpenDatabases(db("Digs/Site%1.mdb").arg(i));
        EXPECT_EQ(w.recentFiles().count(), 5);
        EXPECT_EQ(w.recentFiles().entries().last(), db("Digs/Site2.mdb"));
        w.recentItem(2)->trigger();  // Site4
        EXPECT_EQ(opened.last(), db("Digs/Site4.mdb"));
        EXPECT_EQ(w.recentFiles().entries(),
                  (QStringList{db("Digs/Site4.mdb"), db("Digs/Site6.mdb"), db("Digs/Site5.mdb"),
                               db("Digs/Site3.mdb"), db("Digs/Site2.mdb")}));
        EXPECT_EQ(w.recentItem(0)->text(), db("Digs/Site4.mdb"));
        // Opening MixedCase puts it first and pushes Site2 off, leaving Site3 as LastFile5.
        // Closing writes the list and the Datapath/Database pair to the ini.
        w.OpenDatabases(db("Digs/MixedCase.mdb"));
        w.close();
    }
    IniRequest r;
    r.prepare(ini, QStringLiteral("[Last Paths]"),
              {"Datapath", "Database", "LastFile1", "LastFile5"});
    r.read();
    EXPECT_EQ(r.value("Datapath"), db("Digs"));
    EXPECT_EQ(r.value("Database"), QStringLiteral("MixedCase.mdb"));
    EXPECT_EQ(r.value("LastFile1"), db("Digs/MixedCase.mdb"));
    EXPECT_EQ(r.value("LastFile5"), db("Digs/Site3.mdb"));

    opened.clear();
    // A restart reads that ini and reopens the Database entry inside the Datapath folder, already
    // at the top of a full list.
    MDImain again(ini);
    again.startUp();
    EXPECT_EQ(opened, QStringList{db("Digs/MixedCase.mdb")});
    EXPECT_EQ(again.recentFiles().entries().first(), db("Digs/MixedCase.mdb"));
    EXPECT_EQ(again.recentFiles().count(), 5);
}

TEST_F(MainWindowTest, ShutdownWritesOptionsInOrderAndKeepsOthers) {
    resolveProgramIniFile(ini);
    // At shutdown the window writes its own keys in a fixed order and with its own values
    // (ToolBox=true becomes True, Pixelwidth=0 becomes 1). Keys it does not know, such as DBCheck
    // and labelcolor, follow in their original order, and other sections such as [Forms] stay as
    // they were. ViewOptionsBar ends False because the trigger toggles it off.
    writeAll(ini,
             "[Last Paths]\r\n[options]\r\nDBCheck=False\r\nlabelcolor=5\r\nGridwidth=0.5\r\n"
             "titlecolor=6\r\nPlotDatumsColor=7\r\nToolBox=true\r\nPixelwidth=0\r\n"
             "[Forms]\r\nForm=frmPlot,100,200,-1000,-1000\r\n");
    {
        MDImain w(ini);
        w.startUp();
        EXPECT_TRUE(w.action("View|Show ToolBox")->isChecked());
        w.action("View|Show Options Bar")->trigger();
        w.close();
    }
    const QByteArray text = readAll(ini);
    const QByteArray options = text.mid(text.indexOf("[options]"));
    EXPECT_TRUE(options.startsWith(
        "[options]\r\nViewButtonBar=True\r\nViewOptionsBar=False\r\nViewOptionsTB=True\r\n"
        "Sensitivity=2\r\nHighLightColor=255\r\nPlotForeGround=65535\r\nPlotbackGround=986895\r\n"
        "PlotOverlayColor=16776960\r\nPlotGridcolor=10461087\r\nGridwidth=0.5\r\nPixelwidth=1\r\n"
        "DrawGrid=False\r\nResizeRetain=False\r\nViewSSManager=False\r\nToolBox=True\r\n"
        "PlotUnitsColor=16776960\r\nDBCheck=False\r\nlabelcolor=5\r\ntitlecolor=6\r\n"
        "PlotDatumsColor=7\r\n[Forms]\r\nForm=frmPlot,100,200,-1000,-1000\r\n"))
        << options.toStdString();
}

// No opener is set, so the open fails with exactly one prompt naming the path; the title shows no
// file and the recent list stays empty.
TEST_F(MainWindowTest, FailedOpenWithoutDatabaseSupport) {
    MDImain w(resolveProgramIniFile(ini));
    w.startUp();
    w.SetMenus(true);
    EXPECT_FALSE(w.OpenDatabases(db("Cave7.mdb")));
    ASSERT_EQ(p.calls().size(), 1u);
    EXPECT_TRUE(p.calls()[0].text.contains(db("Cave7.mdb")));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("No Current File"));
    EXPECT_EQ(w.recentFiles().count(), 0);
    // SetMenus(false) leaves "View" as it was.
    EXPECT_EQ(visibleMenus(w), (QStringList{"File", "View", "Tools", "Draw", "Help"}));
}

// An item is enabled only once it has a handler and the site menus are on. Paste WorkBook Data and
// cmdReDisplay stay off even with handlers. SetMenus(false) turns the handled items off again,
// while Command3 and Clear All Forms stay on.
TEST_F(MainWindowTest, SetMenusEnablesOnlyItemsThatHaveHandlers) {
    MDImain w(resolveProgramIniFile(ini));
    w.startUp();
    w.SetMenus(true);
    EXPECT_EQ(visibleMenus(w), (QStringList{"File", "Edit", "Plot", "Analyses", "View", "Tools",
                                            "Draw", "Overlays", "Help"}));
    EXPECT_FALSE(w.action("Edit|Show Edit Form")->isEnabled());
    EXPECT_FALSE(w.button("Command1")->isEnabled());
    w.setHandler("Edit|Show Edit Form", [] {});
    w.setButtonHandler("Command1", [] {});
    EXPECT_TRUE(w.action("Edit|Show Edit Form")->isEnabled());
    EXPECT_TRUE(w.button("Command1")->isEnabled());
    w.setHandler("Edit|Paste WorkBook Data", [] {});
    w.setButtonHandler("cmdReDisplay", [] {});
    EXPECT_FALSE(w.action("Edit|Paste WorkBook Data")->isEnabled()) << "waits for a workbook";
    EXPECT_FALSE(w.button("cmdReDisplay")->isEnabled());
    w.SetMenus(false);
    EXPECT_FALSE(w.action("Edit|Show Edit Form")->isEnabled());
    EXPECT_FALSE(w.button("Command1")->isEnabled());
    EXPECT_TRUE(w.button("Command3")->isEnabled());
    EXPECT_TRUE(w.action("View|Clear All Forms")->isEnabled());
}

TEST_F(MainWindowTest, MenuTreeCaptionsAndShortcuts) {
    MDImain w(resolveProgramIniFile(ini));
    QStringList all;
    // All top-level entries, hidden ones included, in menu-bar order; the last six are the plot's
    // pop-up menus.
    for (QAction* a : w.menuBar()->actions()) all << menuKey(a->text());
    EXPECT_EQ(all, (QStringList{"File", "Edit", "Plot", "Analyses", "View", "Images", "Tools",
                                "Draw", "Overlays", "Help", "PFs", "Zoom", "WBs", "SSs", "Select",
                                "Image", "Labels"}));
    // Every shown caption of every menu has an Alt key of its own within its menu (the
    // plot's pop-up menus are never shown in the menu bar, so their titles need none).
    const QStringList popups{"PFs", "WBs", "SSs", "Select", "Image", "Labels"};
    // Visits each menu's submenus first, then skips separators, empty captions, hidden plain items
    // and the pop-up titles at the top level. It removes the escaped "&&" and requires an '&'
    // whose next letter, lowercased, appears on no sibling already seen. Example: "&Shift &&
    // Rotate" becomes "&Shift Rotate", whose key is "s".
    std::function<void(QMenu*, const QString&)> keysOf = [&](QMenu* m, const QString& path) {
        QStringList seen;
        for (QAction* a : m ? m->actions() : w.menuBar()->actions()) {
            if (a->menu()) keysOf(a->menu(), path + menuKey(a->text()) + "|");
            if (a->isSeparator() || a->text().isEmpty()) continue;
            if (a->menu() ? !m && popups.contains(a->text()) : !a->isVisible()) continue;
            const QString t = QString(a->text()).replace("&&", "");
            const qsizetype at = t.indexOf('&');
            ASSERT_GE(at, 0) << (path + a->text()).toStdString();
            const QString key = t.mid(at + 1, 1).toLower();
            EXPECT_FALSE(seen.contains(key)) << (path + a->text()).toStdString();
            seen << key;
        }
    };
    keysOf(nullptr, QString());
    const std::pair<const char*, const char*> shortcuts[] = {
        {"File|Open Database", "Ctrl+O"},  // the usual key, which no item of the menus takes
        {"Edit|Show Edit Form", "Ctrl+E"},
        {"Edit|Find Object", "Ctrl+F"},
        {"Edit|ReDisplay last", "Ctrl+R"},
        {"Plot|Workbook", "Ctrl+W"},
        {"Plot|Plotfile, Query, or Overlay", "Ctrl+P"},
        {"Plot|New Plot", "Ctrl+N"},
        {"Plot|Build Query (SQL)", "Ctrl+Q"},
        {"Plot|Last Import", "Ctrl+L"},
        {"View|Grid Form", "Ctrl+G"},
        {"Draw|Auto ID", "Ctrl+A"},
        {"Draw|Mouse Action|Zoom", "Ctrl+Z"},
        {"Draw|Mouse Action|Measure", "Ctrl+M"},
        {"Draw|Mouse Action|Highlight", "Ctrl+H"},
    };
    // Each listed path must exist and carry exactly that shortcut.
    for (const auto& [path, key] : shortcuts) {
        QAction* a = w.action(QString::fromLatin1(path));
        ASSERT_NE(a, nullptr) << path;
        EXPECT_EQ(a->shortcut(), QKeySequence(QString::fromLatin1(key))) << path;
    }
    // These items stay in the tree, so paths to them resolve, but none of them is shown.
    for (const char* hidden :
         {"File|Import|Field Data (HP)", "File|Export|Convert Data Table to Quarrix",
          "Edit|Assign Filters", "Images|Take Artifact Images (Twain)",
          "Images|Take Artifact Images (Kodak DC265)"}) {
        ASSERT_NE(w.action(QString::fromLatin1(hidden)), nullptr) << hidden;
        EXPECT_FALSE(w.action(QString::fromLatin1(hidden))->isVisible()) << hidden;
    }
    ASSERT_NE(w.action("Tools|Shift & Rotate"), nullptr);
    // The path key uses a single "&", while the caption escapes it as "&&" so that only the
    // leading '&' marks the Alt key.
    EXPECT_EQ(w.action("Tools|Shift & Rotate")->text(), QStringLiteral("&Shift && Rotate"));
    EXPECT_EQ(w.action("Plot|Recorded Since|This Year")->text(), QStringLiteral("&This Year"));
    // Object names join the path words without spaces or separators.
    EXPECT_EQ(w.action("Plot|All Points")->objectName(), QStringLiteral("PlotAllPoints"));
    EXPECT_EQ(w.button("Command3")->toolTip(), QStringLiteral("Close all windows "));
}

// The Draw menu and displaySettings share one state: a menu trigger changes the setting, and
// setting a draw option from code checks its menu item.
TEST_F(MainWindowTest, OptionsBarAndDrawMenuShareState) {
    MDImain w(resolveProgramIniFile(ini));
    w.startUp();
    w.action("Draw|View Direction|Side View")->trigger();
    EXPECT_EQ(displaySettings().viewDirection, ViewPlane::Side);
    w.action("Draw|Mouse Action|Measure")->trigger();
    EXPECT_EQ(displaySettings().mouseAction, MouseAction::Measure);
    // Triggering Measure a second time turns it off, and the mouse action falls back to Pick.
    w.action("Draw|Mouse Action|Measure")->trigger();
    EXPECT_EQ(displaySettings().mouseAction, MouseAction::Pick);
    w.setDrawOption(DrawOption::Suffix0);
    EXPECT_TRUE(w.action("Draw|Draw Options|Suffix-0")->isChecked());
    w.action("Draw|Draw Grid")->trigger();
    EXPECT_TRUE(displaySettings().ShowGrid);
}

TEST_F(MainWindowTest, ClearAllClosesChildWindows) {
    MDImain w(resolveProgramIniFile(ini));
    w.startUp();
    // Three plain subwindows; clicking Command3 must close them all and emit cleared exactly once.
    for (int i = 0; i < 3; ++i) w.mdiArea()->addSubWindow(new QWidget)->show();
    int cleared = 0;
    QObject::connect(&w, &MDImain::cleared, [&] { ++cleared; });
    w.button("Command3")->click();
    EXPECT_EQ(w.mdiArea()->subWindowList().size(), 0);
    EXPECT_EQ(cleared, 1);
}

TEST_F(MainWindowTest, ClipboardQuestionAtShutdown) {
    // Runs once per answer. With ClipboardInUse set, closing asks exactly once; Yes empties the
    // clipboard and No leaves its text.
    for (const Answer a : {Answer::No, Answer::Yes}) {
        MDImain w(resolveProgramIniFile(ini));
        w.startUp();
        QGuiApplication::clipboard()->setText(QStringLiteral("Unit\tID"));
        appState().ClipboardInUse = true;
        p.clear();
        p.pushAnswer(a);
        w.close();
        ASSERT_EQ(p.calls().size(), 1u);
        EXPECT_EQ(p.calls()[0].text,
                  QStringLiteral("There is data in the system clipboard -- ok to delete?"));
        EXPECT_EQ(QGuiApplication::clipboard()->text().isEmpty(), a == Answer::Yes);
    }
}

// Table of argument lists and the expected parse. A database may be given as one positional
// argument, and --ini takes its value either as the next argument or after "=". A missing value,
// an unknown option or a second database sets an error. With two databases the first is still
// kept.
TEST(CommandLine, Arguments) {
    struct Case {
        QStringList args;
        bool help, version;
        const char* ini;
        const char* database;
        bool error;
    };
    const Case cases[] = {
        {{}, false, false, "", "", false},
        {{"--help"}, true, false, "", "", false},
        {{"--version"}, false, true, "", "", false},
        {{"Site.mdb"}, false, false, "", "Site.mdb", false},
        {{"--ini", "/t/q.ini", "Cave 7.mdb"}, false, false, "/t/q.ini", "Cave 7.mdb", false},
        {{"--ini=/t/q.ini"}, false, false, "/t/q.ini", "", false},
        {{"--ini"}, false, false, "", "", true},
        {{"--frobnicate"}, false, false, "", "", true},
        {{"a.mdb", "b.mdb"}, false, false, "", "a.mdb", true},
    };
    for (const Case& c : cases) {
        const CommandLine cl = parseCommandLine(c.args);
        const std::string what = c.args.join(' ').toStdString();
        EXPECT_EQ(cl.help, c.help) << what;
        EXPECT_EQ(cl.version, c.version) << what;
        EXPECT_EQ(cl.iniFile, QString::fromLatin1(c.ini)) << what;
        EXPECT_EQ(cl.database, QString::fromLatin1(c.database)) << what;
        // Only whether an error text is present is checked, not its wording.
        EXPECT_EQ(!cl.error.isEmpty(), c.error) << what;
    }
}

}  // namespace
