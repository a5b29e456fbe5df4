// The program as installed: its executable's folder is not writable, so the files it keeps
// for itself go to the user's data folder; and it says one version everywhere.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>

#include "app/aboutbox.h"
#include "fieldexchange/ui/convertwizardwindow.h"
#include "shell/appdata.h"
#include "shell/program.h"
#include "shell/prompter.h"

namespace {

QProcessEnvironment envWithDataHome(const QString& dataHome) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_DATA_HOME", dataHome);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    return env;
}

struct ProcessRun {
    int code = -1;
    QString out, err;
};

ProcessRun run(const QString& program, const QStringList& args, const QProcessEnvironment& env) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    p.waitForFinished(120000);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

void setReadOnly(const QString& path, bool readOnly) {
    QFile::Permissions p = QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup |
                           QFile::ReadOther | QFile::ExeOther;
    if (!readOnly) p |= QFile::WriteOwner;
    QFile::setPermissions(path, p);
}

}  // namespace

// quarrix-cli copied into a read-only folder: an archive whose folder cannot be used goes
// to the user's data folder, and nothing is written beside the executable. (Run as root
// the folder's mode refuses nothing, so the folder's listing is what is checked.)
TEST(InstalledProgram, ReadOnlyProgramFolderKeepsItsFilesInTheUsersDataFolder) {
    QTemporaryDir dir;
    const QString bin = dir.filePath("bin");
    const QString cli = bin + "/quarrix-cli";
    ASSERT_TRUE(QDir().mkpath(bin));
    ASSERT_TRUE(QFile::copy(QStringLiteral(QX_CLI_PATH), cli));
    setReadOnly(bin, true);
    const QProcessEnvironment env = envWithDataHome(dir.filePath("data"));

    const ProcessRun demo = run(cli, {"demo", dir.filePath("site"), "--shots", "300"}, env);
    ASSERT_EQ(demo.code, 0) << demo.err.toStdString();
    const QString missing = dir.filePath("no/such/folder");
    const ProcessRun imp = run(cli,
                               {"import-field", dir.filePath("site/demo.mdb"), "--cfg",
                                dir.filePath("site/field/sighterce.cfg"), "--data",
                                dir.filePath("site/field/field.mdb"), "--archive", missing},
                               env);
    EXPECT_EQ(imp.code, 0) << imp.err.toStdString();
    EXPECT_TRUE(imp.err.contains("Path for archives not found")) << imp.err.toStdString();
    const QString dataFolder = dir.filePath("data/quarrix");
    EXPECT_TRUE(imp.out.contains("Archive\t" + dataFolder + "/demo_")) << imp.out.toStdString();
    EXPECT_EQ(QDir(dataFolder).entryList({"demo_*.txt"}, QDir::Files).size(), 1);
    // The image folder update keeps its trace file there too.
    const ProcessRun images = run(cli, {"images", dir.filePath("site/demo.mdb"), "update"}, env);
    EXPECT_EQ(images.code, 0) << images.err.toStdString();
    EXPECT_TRUE(QFileInfo(dataFolder + "/checkimages.txt").isFile());
    // The label stock catalogue is made in the user's data folder on first use.
    const ProcessRun labels = run(cli,
                                  {"labels", dir.filePath("site/demo.mdb"), "--field", "K20",
                                   "--start", "1", "--out", dir.filePath("f.pdf")},
                                  env);
    EXPECT_EQ(labels.code, 0) << labels.err.toStdString();
    EXPECT_TRUE(QFileInfo::exists(dataFolder + "/LabelSizes.mdb"));
    EXPECT_EQ(QDir(bin).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{"quarrix-cli"});
    setReadOnly(bin, false);
}

// The wizard's "Open Main File:" starts in the user's data folder, not the executable's.
TEST(InstalledProgram, ConvertWizardOpensInTheUsersDataFolder) {
    QTemporaryDir dir;
    const QByteArray savedHome = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", dir.filePath("data").toUtf8());
    qx::ProgramScope state;
    qx::ScriptedPrompter prompts;
    qx::PrompterGuard guard(&prompts);
    {
        qx::field::ConvertWizard w(
            nullptr, [] {}, [](const QString&) {});
        QPushButton* browse = nullptr;
        for (QPushButton* b : w.findChildren<QPushButton*>())
            if (b->text() == "Browse" && !browse) browse = b;
        ASSERT_NE(browse, nullptr);
        browse->click();
    }
    ASSERT_EQ(prompts.calls().size(), 1u);
    EXPECT_EQ(prompts.calls()[0].title, "Open Main File:");
    EXPECT_EQ(prompts.calls()[0].dir, qx::appDataFolder());
    EXPECT_TRUE(prompts.calls()[0].dir.startsWith(dir.filePath("data") + "/"));
    EXPECT_NE(prompts.calls()[0].dir, QCoreApplication::applicationDirPath());
    if (savedHome.isNull())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", savedHome);
}

// The About box shows the version `quarrix-cli --version` prints (the installed programs'
// --version against the project's version: ctest install_tree).
TEST(InstalledProgram, OneVersionEverywhere) {
    const ProcessRun cli =
        run(QStringLiteral(QX_CLI_PATH), {"--version"}, QProcessEnvironment::systemEnvironment());
    EXPECT_EQ(cli.code, 0);
    ASSERT_TRUE(cli.out.startsWith("quarrix-cli ")) << cli.out.toStdString();
    const QString version = cli.out.mid(12).trimmed();
    EXPECT_EQ(cli.out, "quarrix-cli " + version + "\n");

    qx::AboutBox box;
    QStringList texts;
    for (QLabel* l : box.findChildren<QLabel*>()) texts << l->text();
    EXPECT_TRUE(texts.contains("<b>Quarrix " + version + "</b>")) << texts.join("|").toStdString();
}
