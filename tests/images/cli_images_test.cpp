// quarrix-cli images SITE update|resume on the demo site and on a site without folders.

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include "shell/ini.h"
#include "support/testfiles.h"

namespace {

// Holds a finished run's exit code and both output streams; code stays -1 unless a run fills it.
struct CliRun {
    int code = -1;
    QString out, err;
};

// Runs the program at QX_CLI_PATH with XDG_DATA_HOME set to the test's own folder, so the trace
// file lands under dataHome/quarrix. The offscreen Qt platform means no display is needed, and the
// wait is at most 60 seconds.
CliRun cli(const QStringList& args, const QString& dataHome) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_DATA_HOME", dataHome);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    p.setProcessEnvironment(env);
    p.start(QX_CLI_PATH, args);
    EXPECT_TRUE(p.waitForFinished(60000));
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

}  // namespace

TEST(CliImages, DemoSiteUpdatesOnceThenHasNothingToDo) {
    QTemporaryDir dir;
    const QString home = dir.filePath("home");
    // The demo command builds a sample site with 300 shots; its images folder holds one subfolder
    // per unit.
    ASSERT_EQ(cli({"demo", dir.filePath("site"), "--shots", "300"}, home).code, 0);
    const QString site = dir.filePath("site/demo.mdb");
    const QString images = dir.filePath("site/images");
    const int pictures =
        QDir(images).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();  // one per unit here
    ASSERT_GT(pictures, 0);

    CliRun r = cli({"images", site, "update"}, home);
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // Every JPG left after the update must have a bitmap at Thumbnails/<its folder>/<its base
    // name>.bmp.
    QDirIterator it(images, {"*.JPG"}, QDir::Files, QDirIterator::Subdirectories);
    int jpgs = 0;
    while (it.hasNext()) {
        it.next();
        ++jpgs;
        EXPECT_TRUE(QFileInfo::exists(images + "/Thumbnails/" + it.fileInfo().dir().dirName() +
                                      "/" + it.fileInfo().completeBaseName() + ".bmp"))
            << it.filePath().toStdString();
    }
    // Output is one tab-separated count per line; on a first run each picture is both added and
    // thumbnailed, so both counts equal the JPG total.
    EXPECT_EQ(r.out, QString("added\t%1\nremoved\t0\nthumbnails\t%1\n").arg(jpgs));
    // The trace file is the user's, and empty after a clean run.
    EXPECT_EQ(qxtest::readAll(home + "/quarrix/checkimages.txt"), QByteArray());
    EXPECT_TRUE(QFileInfo::exists(home + "/quarrix/checkimages.txt"));

    r = cli({"images", site, "update"}, home);
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, "added\t0\nremoved\t0\nthumbnails\t0\n");

    // A picture deleted outside the program: its row and thumbnail go, nothing else.
    QDirIterator first(images, {"*.JPG"}, QDir::Files, QDirIterator::Subdirectories);
    ASSERT_TRUE(first.hasNext());
    ASSERT_TRUE(QFile::remove(first.next()));
    r = cli({"images", site, "update"}, home);
    EXPECT_EQ(r.out, "added\t0\nremoved\t1\nthumbnails\t0\n");
    // resume prints only the thumbnail line, and with nothing pending it makes none.
    r = cli({"images", site, "resume"}, home);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, "thumbnails\t0\n");
}

TEST(CliImages, NoImageFolderAndWrongUsage) {
    QTemporaryDir dir;
    const QString home = dir.filePath("home");
    ASSERT_EQ(cli({"demo", dir.filePath("site"), "--shots", "50"}, home).code, 0);
    const QString site = dir.filePath("site/demo.mdb");
    // An empty ImagePath under [images] leaves the site with no image folder set.
    ASSERT_TRUE(qx::WriteINI(dir.filePath("site/demo.ini"), "[images]", {{"ImagePath", "", {}}}));
    CliRun r = cli({"images", site, "update"}, home);
    // That gives exit code 1, nothing on standard output and the message on standard error.
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.trimmed(),
              "You must set the folder containing artifact images first.  Select Tools | "
              "Options.");
    // A missing action, an extra argument or an unknown action such as delete each exit with code
    // 2.
    EXPECT_EQ(cli({"images", site}, home).code, 2);
    EXPECT_EQ(cli({"images", site, "update", "extra"}, home).code, 2);
    EXPECT_EQ(cli({"images", site, "delete"}, home).code, 2);
}
