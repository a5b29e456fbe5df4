#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "shell/appdata.h"
#include "support/testfiles.h"

using namespace qx;
using qxtest::readAll;
using qxtest::writeAll;

namespace {

// The user's data folder, the system data folders and the executable's folder each in a
// temporary folder; the executable's folder is read-only, as for an installed program.
class AppData : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        saved = {qgetenv("XDG_DATA_HOME"), qgetenv("XDG_DATA_DIRS")};
        savedName = QCoreApplication::applicationName();
        QCoreApplication::setApplicationName(QStringLiteral("quarrix"));
        qputenv("XDG_DATA_HOME", dir.filePath("home").toUtf8());
        qputenv("XDG_DATA_DIRS", dir.filePath("sys").toUtf8());
        QDir().mkpath(dir.filePath("sys/quarrix"));
        QDir().mkpath(bin());
    }
    void TearDown() override {
        QFile::setPermissions(bin(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QCoreApplication::setApplicationName(savedName);
        restore("XDG_DATA_HOME", saved.first);
        restore("XDG_DATA_DIRS", saved.second);
    }
    static void restore(const char* name, const QByteArray& value) {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    QString home() const { return dir.filePath("home/quarrix"); }
    QString sys() const { return dir.filePath("sys/quarrix"); }
    QString bin() const { return dir.filePath("bin"); }
    void lockBin() const {
        QFile::setPermissions(bin(), QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup |
                                         QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    }

    QTemporaryDir dir;
    QPair<QByteArray, QByteArray> saved;
    QString savedName;
};

}  // namespace

TEST_F(AppData, FolderIsTheUsersAndIsCreated) {
    EXPECT_FALSE(QFileInfo::exists(home()));
    EXPECT_EQ(appDataFolder(), home());
    EXPECT_TRUE(QFileInfo(home()).isDir());
    EXPECT_EQ(appDataWritePath("LabelSizes.mdb"), home() + "/LabelSizes.mdb");
}

// Where a file is read from, by where copies of it exist: the user's own copy first, then
// the installation's shipped one, then one beside the executable; with none, the user's
// folder, where the caller creates it.
TEST_F(AppData, ReadPathPrefersUserThenSystemThenBesideTheProgram) {
    const struct {
        bool inHome, inSys, beside;
        const char* expected;  // "home", "sys" or "bin"
    } cases[] = {
        {false, false, false, "home"}, {false, false, true, "bin"}, {false, true, true, "sys"},
        {true, true, true, "home"},    {true, false, true, "home"},
    };
    QDir().mkpath(home());
    for (const auto& c : cases) {
        const QString name = QStringLiteral("f%1%2%3.mdb").arg(c.inHome).arg(c.inSys).arg(c.beside);
        if (c.inHome) writeAll(home() + "/" + name, "home");
        if (c.inSys) writeAll(sys() + "/" + name, "sys");
        if (c.beside) writeAll(bin() + "/" + name, "bin");
        const QString where = QLatin1String(c.expected) == u"home"  ? home()
                              : QLatin1String(c.expected) == u"sys" ? sys()
                                                                    : bin();
        EXPECT_EQ(appDataReadPath(name, bin()), where + "/" + name) << name.toStdString();
    }
    // A folder of that name is not the file.
    QDir().mkpath(home() + "/checkimages.txt");
    writeAll(bin() + "/checkimages.txt", "bin");
    EXPECT_EQ(appDataReadPath("checkimages.txt", bin()), bin() + "/checkimages.txt");
}

// A catalogue found beside a read-only executable is copied to the user's folder before it
// is changed; later calls use that copy and leave the original alone.
TEST_F(AppData, EditablePathCopiesOnceAndNeverWritesBesideTheProgram) {
    writeAll(bin() + "/LabelSizes.mdb", "stocks v1");
    QFile::setPermissions(bin() + "/LabelSizes.mdb", QFile::ReadOwner | QFile::ReadOther);
    lockBin();
    const QString own = home() + "/LabelSizes.mdb";

    EXPECT_EQ(appDataEditablePath("LabelSizes.mdb", bin()), own);
    EXPECT_EQ(readAll(own), "stocks v1");
    EXPECT_TRUE(QFileInfo(own).permissions() & QFile::WriteOwner);
    {
        QFile f(own);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("stocks v2");
    }
    EXPECT_EQ(appDataEditablePath("LabelSizes.mdb", bin()), own);
    EXPECT_EQ(readAll(own), "stocks v2");
    EXPECT_EQ(appDataReadPath("LabelSizes.mdb", bin()), own);
    EXPECT_EQ(readAll(bin() + "/LabelSizes.mdb"), "stocks v1");
    EXPECT_EQ(QDir(bin()).entryList(QDir::Files | QDir::NoDotAndDotDot),
              QStringList{"LabelSizes.mdb"});

    // Nothing anywhere: the path where the caller creates it.
    EXPECT_EQ(appDataEditablePath("TempImageFile.bmp", bin()), home() + "/TempImageFile.bmp");
    EXPECT_FALSE(QFileInfo::exists(home() + "/TempImageFile.bmp"));
}
