/*
 * Opens a legacy database as a table source in field::TabuloWindow and checks that its tables
 * appear in the window's lists without any "Database error" prompt. SHA-256 digests taken before
 * and after show that the file itself is left byte-for-byte unchanged.
 */
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFile>
#include <QListWidget>
#include <QTemporaryDir>

#include "fieldexchange/fieldfixture.h"
#include "fieldexchange/ui/tabulowindow.h"
#include "shell/prompter.h"

namespace {

using namespace qx;

// Returns an empty array when the file cannot be opened.
QByteArray digest(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly)
               ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256)
               : QByteArray();
}

}  // namespace

// A table of a legacy Jet database is offered as a source: its tables are listed from a
// private copy, and the Jet file is never written.
TEST(TabuloWindowSource, LegacyJetDatabaseIsReadNotWritten) {
    QTemporaryDir dir;
    db::Database site;
    fixture::makeSite(site, dir.filePath("cave7.mdb"));
    ScriptedPrompter prompts;
    PrompterGuard guard{&prompts};
    const QString jet = dir.filePath("lab.mdb");
    ASSERT_TRUE(QFile::copy(QStringLiteral(QX_JET_FIXTURES "/nwind.mdb"), jet));
    const QByteArray before = digest(jet);

    // The empty trailing arguments leave the window's optional settings unset.
    field::TabuloWindow w(site, dir.path(), dir.filePath("cave7.ini"), {}, {});
    w.setSource(field::TabuloWindow::Source::Table);
    w.openSourceDatabase(jet);
    QStringList listed;
    for (QListWidget* l : w.findChildren<QListWidget*>())
        for (int i = 0; i < l->count(); ++i) listed << l->item(i)->text();
    EXPECT_TRUE(listed.contains("Customers")) << listed.join("|").toStdString();
    EXPECT_TRUE(listed.contains("Shippers")) << listed.join("|").toStdString();
    EXPECT_FALSE(prompts.texts().join("|").contains("Database error"))
        << prompts.texts().join("|").toStdString();
    EXPECT_EQ(digest(jet), before);
}
