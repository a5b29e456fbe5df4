/*
 * Exercises reading and writing named sections of INI files: header and key matching, creating a
 * missing file, replacing keys, and list values kept as repeated keys or joined at
 * kIniListSeparator. It also covers failure messages sent through the prompter and byte-exact
 * round trips of files that are not UTF-8. Files use CRLF line ends throughout, and each fixture
 * test works in its own temporary folder.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "shell/ini.h"
#include "shell/prompter.h"
#include "support/testfiles.h"

using namespace qx;

namespace {

using qxtest::readAll;
using qxtest::writeAll;

const QByteArray kFixture =
    "junk before any section\r\n"
    "[OPTIONS]\r\n"
    "Sensitivity=3\r\n"
    "PlotForeGround =255\r\n"
    "Gridwidth= 0.5\r\n"
    "[Forms]\r\n"
    "Form=frmPlot,100,200,-1000,-1000\r\n"
    "Form=frmEdit,-5,99999,3000,4000\r\n"
    "Form=DirForm\r\n";

class IniTest : public ::testing::Test {
  protected:
    QTemporaryDir dir;
    QString path() const { return dir.filePath(QStringLiteral("t.ini")); }
    // The guard is declared after the prompter it points at, so it is destroyed first and never
    // outlives that prompter.
    ScriptedPrompter prompts;
    PrompterGuard guard{&prompts};
};

}  // namespace

// The junk line before any header is ignored. The three Form lines come back as a single value
// joined by the list separator.
TEST_F(IniTest, ReadMatchesHeadersAndKeysAsSpecified) {
    writeAll(path(), kFixture);
    IniVars v{{"sensitivity", {}, {}}, {"PlotForeGround", {}, {}}, {"GRIDWIDTH", {}, {}}};
    ASSERT_TRUE(ReadINI(path(), "[options]", v));
    EXPECT_EQ(v[0].value, "3");     // header and key case ignored
    EXPECT_EQ(v[1].value, "");      // "Key =v" keeps its blank and matches nothing
    EXPECT_EQ(v[2].value, " 0.5");  // blank after "=" kept
    IniVars f{{"Form", {}, {}}};
    ReadINI(path(), "[Forms]", f);
    const QStringList pieces = SplitINIList(f[0].value);
    ASSERT_EQ(pieces.size(), 3);
    EXPECT_EQ(pieces[0], "frmPlot,100,200,-1000,-1000");
    EXPECT_EQ(pieces[2], "DirForm");
    EXPECT_EQ(f[0].value.count(kIniListSeparator), 2);
}

// A header must fill its whole line, so "[options] x" opens no matching section and A stays
// unread.
TEST_F(IniTest, HeaderWithTrailingTextDoesNotMatch) {
    writeAll(path(), "[options] x\r\nA=1\r\n");
    IniVars v{{"A", {}, {}}};
    ReadINI(path(), "[options]", v);
    EXPECT_EQ(v[0].value, "");
}

// ReadINI succeeds on a missing file and leaves the file holding only the requested header.
TEST_F(IniTest, ReadingMissingFileCreatesItWithHeader) {
    IniVars v{{"Datapath", {}, {}}};
    ASSERT_TRUE(ReadINI(path(), "[Last Paths]", v));
    EXPECT_EQ(v[0].value, "");
    EXPECT_EQ(readAll(path()), QByteArray("[Last Paths]\r\n"));
}

TEST_F(IniTest, WriteReplacesRequestedKeysKeepsOthers) {
    writeAll(path(), "top\r\n[a]\r\nx=1\r\nkeep=2\r\ny=3\r\n[b]\r\nx=9\r\n");
    IniVars v{{"Y", "new", {}}, {"x", "", {}}};
    // "[A]" matches "[a]" regardless of case, and the header keeps its spelling in the file.
    ASSERT_TRUE(WriteINI(path(), "[A]", v));
    // Requested keys move to the top in request order; an empty value removes its key;
    // other sections and unrequested keys are untouched.
    EXPECT_EQ(readAll(path()), QByteArray("top\r\n[a]\r\nY=new\r\nkeep=2\r\n[b]\r\nx=9\r\n"));
}

TEST_F(IniTest, WriteAppendsNewSectionAfterBlankLine) {
    writeAll(path(), "[Last Paths]\r\n");
    ASSERT_TRUE(WriteINI(path(), "[options]", {{"DrawGrid", "True", {}}}));
    EXPECT_EQ(readAll(path()), QByteArray("[Last Paths]\r\n \r\n[options]\r\nDrawGrid=True\r\n"));
}

TEST_F(IniTest, DuplicatedHeaderGetsKeysOnce) {
    writeAll(path(), "[s]\r\nk=1\r\n[t]\r\n[s]\r\nk=2\r\n");
    ASSERT_TRUE(WriteINI(path(), "[s]", {{"k", "3", {}}}));
    IniVars v{{"k", {}, {}}};
    ReadINI(path(), "[s]", v);
    EXPECT_EQ(v[0].value, "3");
}

// Carriage returns, line feeds and code-1 characters are dropped from a written value, so it
// cannot start a new line or section.
TEST_F(IniTest, ValuesCannotInjectLines) {
    writeAll(path(), "[s]\r\n");
    ASSERT_TRUE(WriteINI(path(), "[s]", {{"k", "a\r\n[evil]\r\nx=1\x01y", {}}}));
    EXPECT_EQ(readAll(path()), QByteArray("[s]\r\nk=a[evil]x=1y\r\n"));
}

TEST_F(IniTest, ListValuesBecomeRepeatedKeys) {
    writeAll(path(), "[Forms]\r\nForm=old\r\n");
    // The third member holds a list. Each item is written as its own Form line, and the old Form
    // line is removed.
    IniPair p{"Form", {}, {"frmPlot,1,2,3,4", "DirForm"}};
    ASSERT_TRUE(WriteINI(path(), "[Forms]", {p}));
    EXPECT_EQ(readAll(path()), QByteArray("[Forms]\r\nForm=frmPlot,1,2,3,4\r\nForm=DirForm\r\n"));
}

TEST_F(IniTest, WriteFailureShowsMessageAndKeepsFile) {
    writeAll(path(), "[s]\r\nk=1\r\n");
    // Taking write rights off the folder makes replacing the file fail where folder permissions
    // are enforced. Rights are restored before any check so the temporary folder can still be
    // deleted.
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner);
    const bool ok = WriteINI(path(), "[s]", {{"k", "2", {}}});
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (ok) {
        // Rights that ignore folder permissions (root): a path that names a folder cannot
        // be replaced either.
        prompts.clear();
        const QString folder = dir.filePath(QStringLiteral("folder.ini"));
        ASSERT_TRUE(QDir().mkpath(folder));
        EXPECT_FALSE(WriteINI(folder, "[s]", {{"k", "2", {}}}));
        EXPECT_EQ(prompts.texts(), QStringList{"Error: Could not update INI file.  Make sure " +
                                               folder + " is not write-protected."});
        EXPECT_TRUE(QFileInfo(folder).isDir());
        return;
    }
    // On failure exactly one message names the path, the file keeps its old bytes and no other
    // file is left beside it.
    ASSERT_EQ(prompts.texts().size(), 1);
    EXPECT_EQ(prompts.texts()[0], "Error: Could not update INI file.  Make sure " + path() +
                                      " is not write-protected.");
    EXPECT_EQ(readAll(path()), QByteArray("[s]\r\nk=1\r\n"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);
}

// The byte that is not valid UTF-8 is read as a Windows-1252 character, here é. Writing the value
// back reproduces the whole file byte for byte, including the section that was not touched.
TEST_F(IniTest, Windows1252FileRoundTrips) {
    const QByteArray original = "[images]\r\nImagePath=/data/caf\xe9\r\n[x]\r\nq=\x80\r\n";
    writeAll(path(), original);
    IniVars v{{"ImagePath", {}, {}}};
    ReadINI(path(), "[images]", v);
    EXPECT_EQ(v[0].value, QString::fromUtf8("/data/caf\xc3\xa9"));
    ASSERT_TRUE(WriteINI(path(), "[images]", v));
    EXPECT_EQ(readAll(path()), original);
}

// An empty text gives no pieces, and a trailing separator adds no empty last piece.
TEST(IniSplit, SplitsAtCodeOne) {
    struct Case {
        QString text;
        QStringList pieces;
    } cases[] = {
        {"", {}},
        {"a", {"a"}},
        {QString("a") + QChar(1) + "b" + QChar(1) + "c", {"a", "b", "c"}},
        {QString("a") + QChar(1), {"a"}},
    };
    for (const auto& c : cases) EXPECT_EQ(SplitINIList(c.text), c.pieces) << c.text.toStdString();
}
