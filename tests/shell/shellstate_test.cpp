/*
 * Covers shell settings that need no window: the toolbar layout table, how a stored options
 * section fills and repairs DisplaySettings, and the fixed key order written at shutdown. It also
 * covers the recent-files list and where the program's INI file is found. Display options pass
 * through an IniRequest prepared with displayOptionKeys() and are applied with
 * applyDisplayOptions(). shutdownOptions() goes the other way and produces the pairs that WriteINI
 * stores.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "shell/appstate.h"
#include "shell/barlayout.h"
#include "shell/displaysettings.h"
#include "shell/ini.h"
#include "shell/recentfiles.h"

using namespace qx;

TEST(BarLayout, TableOfFourStates) {
    EXPECT_EQ(barLayout(true, true), (BarLayout{360, 930}));
    EXPECT_EQ(barLayout(true, false), (BarLayout{-1, 435}));
    EXPECT_EQ(barLayout(false, true), (BarLayout{90, 800}));
    EXPECT_EQ(barLayout(false, false), (BarLayout{-1, 0}));
}

// Blank or whitespace-only text and "true" in any case show the bar. Every other value, including
// "yes" and "0", hides it.
TEST(BarLayout, SettingShowsBarWhenBlankOrTrue) {
    const std::pair<const char*, bool> cases[] = {{"", true},     {"  ", true},     {"TRUE", true},
                                                  {"true", true}, {"False", false}, {"0", false},
                                                  {"yes", false}};
    for (const auto& [v, shown] : cases)
        EXPECT_EQ(barShownFromSetting(QString::fromLatin1(v)), shown) << v;
}

namespace {

// Builds settings as if the listed key/value pairs had been read from an [options] section,
// without touching a file. The request is prepared with an empty path and its values are set
// directly. Items come in pairs, and the i + 1 bound ignores an odd last item.
DisplaySettings applied(const QStringList& keyValues) {
    IniRequest r;
    r.prepare(QString(), QStringLiteral("[options]"), displayOptionKeys());
    for (int i = 0; i + 1 < keyValues.size(); i += 2) r.set(keyValues[i], keyValues[i + 1]);
    DisplaySettings s;
    applyDisplayOptions(s, r);
    return s;
}

}  // namespace

// With no keys set, the checked fields equal what a default-built DisplaySettings holds.
TEST(DisplayOptions, BlankKeysKeepDefaults) {
    const DisplaySettings s = applied({});
    const DisplaySettings d;
    EXPECT_EQ(s.HighlightColor, 255u);
    EXPECT_EQ(s.PlotBackColor, 986895u);
    EXPECT_EQ(s.DatumsColor, 16711935u);
    EXPECT_EQ(s.GridSpacing, 1.0);
    EXPECT_EQ(s.Sensitivity, 2);
    EXPECT_FALSE(s.ShowGrid);
    EXPECT_TRUE(s.ScaleToFit);
    EXPECT_EQ(s.TitleColor, d.TitleColor);
}

TEST(DisplayOptions, ValuesAndRepairs) {
    struct Case {
        const char* key;
        const char* value;
        double gridSpacing;
        int pointSize;
        int sensitivity;
    };
    // Gridwidth accepts any non-negative number, 0 included, and falls back to 1 when negative or
    // unreadable. Pixelwidth below 1 becomes 1, and Sensitivity 0 gives 2 while 5 is kept. Each
    // case sets one key, so the other two columns show defaults.
    const Case cases[] = {
        {"Gridwidth", "0.5", 0.5, 1, 2}, {"Gridwidth", "0", 0, 1, 2},
        {"Gridwidth", "-2", 1, 1, 2},    {"Gridwidth", "abc", 1, 1, 2},
        {"Pixelwidth", "3", 1, 3, 2},    {"Pixelwidth", "0", 1, 1, 2},
        {"Pixelwidth", "-4", 1, 1, 2},   {"Sensitivity", "0", 1, 1, 2},
        {"Sensitivity", "5", 1, 1, 5},
    };
    for (const Case& c : cases) {
        const DisplaySettings s =
            applied({QString::fromLatin1(c.key), QString::fromLatin1(c.value)});
        EXPECT_EQ(s.GridSpacing, c.gridSpacing) << c.key << "=" << c.value;
        EXPECT_EQ(s.PointSize, c.pointSize) << c.key << "=" << c.value;
        EXPECT_EQ(s.Sensitivity, c.sensitivity) << c.key << "=" << c.value;
    }
    // Keys match regardless of case ("labelcolor"). DrawGrid turns the grid on, and ResizeRetain
    // set to true turns ScaleToFit off.
    const DisplaySettings s = applied({"PlotForeGround", "123", "labelcolor", "7", "PlotGridcolor",
                                       "red", "DrawGrid", "TRUE", "ResizeRetain", "true"});
    EXPECT_EQ(s.DefaultPointColor, 123u);
    EXPECT_EQ(s.LabelColor, 7u);
    EXPECT_EQ(s.GridColor, 10461087u);  // unreadable colour keeps the default
    EXPECT_TRUE(s.ShowGrid);
    EXPECT_FALSE(s.ScaleToFit);
}

// A German default locale writes decimals with a comma, yet reading and writing Gridwidth must
// still use a point. The previous locale is put back at the end for later tests.
TEST(DisplayOptions, CommaLocaleStillUsesPoint) {
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German));
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("q.ini"));
    QFile f(ini);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[options]\r\nGridwidth=0.5\r\n");
    f.close();
    IniRequest r;
    r.prepare(ini, QStringLiteral("[options]"), displayOptionKeys());
    r.read();
    DisplaySettings s;
    applyDisplayOptions(s, r);
    EXPECT_EQ(s.GridSpacing, 0.5);
    WriteINI(ini, QStringLiteral("[options]"), shutdownOptions(s, {}));
    EXPECT_EQ(iniValue(ini, QStringLiteral("[options]"), QStringLiteral("Gridwidth")),
              QStringLiteral("0.5"));
    QLocale::setDefault(before);
}

// Booleans are written as True or False, and ViewButtonBar and ToolBox follow the ShellFlags.
// ResizeRetain is the inverse of ScaleToFit, Gridwidth keeps its two decimals, and the remaining
// values come from defaults.
TEST(DisplayOptions, ShutdownKeysInFixedOrder) {
    DisplaySettings s;
    s.GridSpacing = 2.25;
    s.ScaleToFit = false;
    ShellFlags f;
    f.buttonBar = false;
    f.toolBox = true;
    const IniVars v = shutdownOptions(s, f);
    QStringList keys, values;
    for (const auto& p : v) {
        keys << p.key;
        values << p.value;
    }
    EXPECT_EQ(keys.join(QLatin1Char(' ')),
              QStringLiteral("ViewButtonBar ViewOptionsBar ViewOptionsTB Sensitivity "
                             "HighLightColor PlotForeGround PlotbackGround PlotOverlayColor "
                             "PlotGridcolor Gridwidth Pixelwidth DrawGrid ResizeRetain "
                             "ViewSSManager ToolBox PlotUnitsColor"));
    EXPECT_EQ(values.join(QLatin1Char(' ')),
              QStringLiteral("False True True 2 255 65535 986895 16776960 10461087 2.25 1 False "
                             "True False True 16776960"));
}

// The list keeps five entries, newest first, so the sixth add drops Site1. A path with "." and
// ".." parts is cleaned before comparison, so it matches Site4 and moves it to the front instead
// of adding a copy.
TEST(RecentFiles, SixOpensDropOldestAndReopenMovesUp) {
    RecentFiles r;
    for (int i = 1; i <= 6; ++i) r.add(QStringLiteral("/digs/Site%1.mdb").arg(i));
    EXPECT_EQ(r.entries(), (QStringList{"/digs/Site6.mdb", "/digs/Site5.mdb", "/digs/Site4.mdb",
                                        "/digs/Site3.mdb", "/digs/Site2.mdb"}));
    r.add(QStringLiteral("/digs/./x/../Site4.mdb"));
    EXPECT_EQ(r.entries(), (QStringList{"/digs/Site4.mdb", "/digs/Site6.mdb", "/digs/Site5.mdb",
                                        "/digs/Site3.mdb", "/digs/Site2.mdb"}));
    // Case matters on this file system: a differently cased name is another database.
    r.add(QStringLiteral("/digs/site4.mdb"));
    EXPECT_EQ(r.entries().first(), QStringLiteral("/digs/site4.mdb"));
    EXPECT_EQ(r.entries()[1], QStringLiteral("/digs/Site4.mdb"));
}

// Empty and blank entries are dropped on load. lastDatabase joins folder and file name without a
// doubled slash at the root, and returns an empty string when either part is empty.
TEST(RecentFiles, LoadSkipsBlanksAndLastDatabaseNeedsBothKeys) {
    RecentFiles r;
    r.load({"/a/One.mdb", "", "/a/Three.mdb", " ", ""});
    EXPECT_EQ(r.entries(), (QStringList{"/a/One.mdb", "/a/Three.mdb"}));
    EXPECT_EQ(RecentFiles::lastDatabase("/home/u/Digs", "Cave7.mdb"),
              QStringLiteral("/home/u/Digs/Cave7.mdb"));
    EXPECT_EQ(RecentFiles::lastDatabase("/", "Cave7.mdb"), QStringLiteral("/Cave7.mdb"));
    EXPECT_EQ(RecentFiles::lastDatabase("", "Cave7.mdb"), QString());
    EXPECT_EQ(RecentFiles::lastDatabase("/home/u", ""), QString());
}

// An explicit path wins over the QUARRIX_INI variable, which wins over the standard per-user
// location. The checks on the option path and the fallback show that the folder of the returned
// path is created.
TEST(ProgramIniFile, OptionThenEnvironmentAndFolderIsCreated) {
    QTemporaryDir dir;
    const QString viaOption = dir.filePath(QStringLiteral("a/b/quarrix.ini"));
    EXPECT_EQ(resolveProgramIniFile(viaOption), viaOption);
    EXPECT_TRUE(QDir(dir.filePath(QStringLiteral("a/b"))).exists());
    const QString viaEnv = dir.filePath(QStringLiteral("env/q.ini"));
    qputenv("QUARRIX_INI", viaEnv.toUtf8());
    EXPECT_EQ(resolveProgramIniFile(), viaEnv);
    EXPECT_EQ(resolveProgramIniFile(viaOption), viaOption);
    qunsetenv("QUARRIX_INI");
    QStandardPaths::setTestModeEnabled(true);  // keeps the user's own folder untouched
    const QString fallback = resolveProgramIniFile();
    QStandardPaths::setTestModeEnabled(false);
    EXPECT_TRUE(fallback.endsWith(QStringLiteral("/quarrix.ini"))) << fallback.toStdString();
    EXPECT_TRUE(QFileInfo(fallback).dir().exists());
}
