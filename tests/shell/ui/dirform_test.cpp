/*
 * Tests the folder-picking dialogs: the rules for new folder names, and creating a folder through
 * the prompter. It also covers CDpath and its CDpathLogic storing a chosen folder in the [images]
 * section of a database INI file, and DirForm's presets. Prompts go to a ScriptedPrompter
 * installed by a PrompterGuard. Answers queued with pushInput or pushPath are handed out in order,
 * and each call is recorded with its kind, text and title.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include "shell/ini.h"
#include "shell/prompter.h"
#include "shell/ui/cdpath.h"
#include "shell/ui/dirform.h"

using namespace qx;

// A name may not be empty, blank, "." or "..", nor contain a slash or a NUL, but a leading dot is
// allowed. childFolderPath adds a slash only where the parent lacks one.
TEST(DirForm, FolderNameRules) {
    const std::pair<QString, bool> cases[] = {
        {"Layer 3", true}, {"", false},    {"  ", false},    {".", false},
        {"..", false},     {"a/b", false}, {"../up", false}, {QString("a") + QChar(0) + "b", false},
        {".hidden", true}};
    for (const auto& [name, ok] : cases) EXPECT_EQ(validFolderName(name), ok) << name.toStdString();
    EXPECT_EQ(childFolderPath("/", "x"), QStringLiteral("/x"));
    EXPECT_EQ(childFolderPath("/data/", "x"), QStringLiteral("/data/x"));
    EXPECT_EQ(childFolderPath("/data", "x"), QStringLiteral("/data/x"));
}

TEST(DirForm, NewFolderCreatesOnlyInsideCurrent) {
    QTemporaryDir dir;
    ScriptedPrompter p;
    PrompterGuard g(&p);
    p.pushInput(QStringLiteral("Finds"));
    EXPECT_EQ(makeNewFolder(dir.path()), dir.filePath(QStringLiteral("Finds")));
    EXPECT_TRUE(QDir(dir.filePath(QStringLiteral("Finds"))).exists());
    ASSERT_EQ(p.calls().size(), 1u);
    EXPECT_EQ(p.calls()[0].text, QStringLiteral("Input Folder Name"));
    EXPECT_EQ(p.calls()[0].title, QStringLiteral("New Folder"));

    // A name holding a path part is refused with a message, and nothing is created outside the
    // parent.
    p.clear();
    p.pushInput(QStringLiteral("../escape"));
    EXPECT_EQ(makeNewFolder(dir.filePath(QStringLiteral("Finds"))), QString());
    EXPECT_FALSE(QDir(dir.filePath(QStringLiteral("escape"))).exists());
    EXPECT_EQ(p.calls().back().kind, QStringLiteral("message"));

    p.clear();
    p.pushInput(QString());
    EXPECT_EQ(makeNewFolder(dir.path()), QString());
    EXPECT_EQ(p.calls().size(), 1u);  // an empty answer does nothing, silently
}

class CDpathTest : public ::testing::Test {
  protected:
    // Creates the old and new folders and records old as ImagePath, so each test starts with a
    // stored folder to compare against.
    void SetUp() override {
        ini = dir.filePath(QStringLiteral("cave7.ini"));
        QDir(dir.path()).mkdir(QStringLiteral("old"));
        QDir(dir.path()).mkdir(QStringLiteral("new"));
        WriteINI(ini, QStringLiteral("[images]"),
                 {{QStringLiteral("ImagePath"), dir.filePath(QStringLiteral("old")), {}}});
    }
    // CurrentPath starts at old. The stored callback collects each folder the logic reports, for
    // comparison with what the INI file holds.
    CDpathSetup setup(const QString& type) {
        CDpathSetup s;
        s.CurrentPath = dir.filePath(QStringLiteral("old"));
        s.FileType = type;
        s.DatabaseINIFile = ini;
        s.DataPath = dir.path();
        s.stored = [this](const QString& f) { storedFolders << f; };
        return s;
    }
    QString stored(const char* key) {
        return iniValue(ini, QStringLiteral("[images]"), QString::fromLatin1(key));
    }
    QTemporaryDir dir;
    QString ini;
    QStringList storedFolders;
    ScriptedPrompter p;
    PrompterGuard g{&p};
};

// The "picture" type stores under ImagePath. The browsed answer's trailing "/" is dropped, and the
// folder is written and reported as soon as Browse returns. A later Cancel gives no result but
// does not undo the write.
TEST_F(CDpathTest, BrowseStoresAtOnceEvenWhenCancelledLater) {
    CDpath w(setup(QStringLiteral("picture")));
    // Clicks every button whose caption matches.
    auto click = [&w](const char* caption) {
        for (QPushButton* b : w.findChildren<QPushButton*>())
            if (b->text() == QLatin1String(caption)) b->click();
    };
    p.pushPath(dir.filePath(QStringLiteral("new/")));
    click("Browse");
    EXPECT_EQ(w.findChild<QLineEdit*>()->text(), dir.filePath(QStringLiteral("new")));
    EXPECT_EQ(stored("ImagePath"), dir.filePath(QStringLiteral("new")));  // no trailing "/"
    EXPECT_EQ(storedFolders, QStringList{dir.filePath(QStringLiteral("new"))});
    EXPECT_EQ(p.calls()[0].title, QStringLiteral("Select Path"));
    click("Cancel");
    EXPECT_EQ(w.result(), QString());
    EXPECT_EQ(stored("ImagePath"), dir.filePath(QStringLiteral("new")));
}

// Browsing to the folder that is already current returns it but writes and reports nothing. An
// empty answer, as from a cancelled picker, returns an empty string.
TEST_F(CDpathTest, BrowseToSameFolderOrCancelWritesNothing) {
    CDpathLogic logic(setup(QStringLiteral("notebook")));
    p.pushPath(dir.filePath(QStringLiteral("old")));
    p.pushPath(QString());
    EXPECT_EQ(logic.browse(), dir.filePath(QStringLiteral("old")));
    EXPECT_EQ(logic.browse(), QString());
    EXPECT_EQ(stored("NoteBookPath"), QString());
    EXPECT_TRUE(storedFolders.isEmpty());
}

// ok trims surrounding blanks and stores only the key for its own type. A folder that does not
// exist gives nullopt and one message, and leaves the file unchanged.
TEST_F(CDpathTest, OkTakesTypedFolder) {
    CDpathLogic logic(setup(QStringLiteral("notebook")));
    const QString typed = QStringLiteral("  ") + dir.filePath(QStringLiteral("new")) + "  ";
    EXPECT_EQ(logic.ok(typed), dir.filePath(QStringLiteral("new")));
    EXPECT_EQ(stored("NoteBookPath"), dir.filePath(QStringLiteral("new")));
    EXPECT_EQ(stored("ImagePath"), dir.filePath(QStringLiteral("old")));

    EXPECT_EQ(logic.ok(dir.filePath(QStringLiteral("missing"))), std::nullopt);
    ASSERT_EQ(p.calls().size(), 1u);
    EXPECT_TRUE(p.calls()[0].text.contains(QStringLiteral("does not exist")));
    EXPECT_EQ(stored("NoteBookPath"), dir.filePath(QStringLiteral("new")));
}

// A new DirForm starts with its title, the *.dat pattern and makeDefault off. newFolder asks for a
// name, creates that folder inside the current one and makes it current.
TEST(DirForm, PresetsReadBackAndNewFolderBecomesCurrent) {
    QTemporaryDir dir;
    ScriptedPrompter p;
    PrompterGuard g(&p);
    DirForm w;
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Select Directory"));
    EXPECT_EQ(w.pattern(), QStringLiteral("*.dat"));
    w.setFolder(dir.path());
    w.setPattern(QStringLiteral("*.txt"));
    EXPECT_EQ(w.folder(), dir.path());
    EXPECT_EQ(w.pattern(), QStringLiteral("*.txt"));
    EXPECT_FALSE(w.makeDefault());
    p.pushInput(QStringLiteral("Trench A"));
    w.newFolder();
    EXPECT_EQ(w.folder(), dir.filePath(QStringLiteral("Trench A")));
    EXPECT_TRUE(QDir(w.folder()).exists());
}
