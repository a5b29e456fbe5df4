/*
 * Builds, for every edit-session test, a temporary site database with typed Context fields, extra
 * tables that hold or lack copies of object 7's shots, and an ini file whose [editfields] section
 * the session reads as its field list. SetUp fills the tables, writes the ini and points the site
 * at it, and only then builds the EditSession and loads its field list, so each test starts with
 * its rows already laid out. Helpers find a row by its lower-case table.field label and type into
 * it, and a scripted prompter answers every question the session asks.
 */
#pragma once
// A small site for the edit form and picker tests.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <memory>

#include "database/auxtables.h"
#include "database/coretables.h"
#include "database/engine.h"
#include "database/site.h"
#include "records/editsession.h"
#include "shell/prompter.h"
#include "support/testfiles.h"

namespace recfixture {

using namespace qx;
using namespace qx::rec;

using qxtest::fd;

// A site with object A12-7 (shots 0, 1, 2; prism 1.5; z 101.23) and A12-8 (one shot); a
// Context with typed fields; "Finds" with Unit and ID but no index; "Copies" holding copies
// of the shots; "FirstShots" holding first shots without a suffix; the XYZ error table.
class EditFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(db.create(dir.filePath("site.mdb")));
        ASSERT_TRUE(db::CreateSiteTables(db, {})) << db.lastError().description.toStdString();
        auto& c = db.catalogue();
        c.addField("Context", fd("Level", db::TypeText, 4));
        c.addField("Context", fd("Weight", db::TypeDouble));
        c.addField("Context", fd("Found", db::TypeDate));
        c.addField("Context", fd("Washed", db::TypeBoolean));
        c.addField("Context", fd("Pieces", db::TypeInteger));
        ASSERT_TRUE(
            c.createTable("Finds", {fd("Unit", db::TypeText, 15), fd("ID", db::TypeText, 15),
                                    fd("Note", db::TypeText, 20)}));
        ASSERT_TRUE(
            c.createTable("Copies", {fd("Unit", db::TypeText, 15), fd("ID", db::TypeText, 15),
                                     fd("Suffix", db::TypeInteger), fd("X", db::TypeDouble),
                                     fd("Y", db::TypeDouble), fd("Z", db::TypeDouble)}));
        ASSERT_TRUE(c.createTable(
            "FirstShots",
            {fd("Unit", db::TypeText, 15), fd("ID", db::TypeText, 15), fd("X", db::TypeDouble),
             fd("Y", db::TypeDouble), fd("Z", db::TypeDouble)}));
        ASSERT_TRUE(db::CreateErrorsTable(db, "XYZ"));
        // Shot s of object 7 gets X 10+s, so shots 0, 1 and 2 have X 10, 11 and 12 in both XYZ and
        // Copies; the tests tell the shots apart by X.
        for (int s = 0; s < 3; ++s) {
            exec(
                "INSERT INTO XYZ(Unit, ID, Suffix, Prism, X, Y, Z) "
                "VALUES('A12',?,?,1.5,?,20,101.23)",
                {id7, s, 10 + s});
            exec("INSERT INTO Copies(Unit, ID, Suffix, X, Y, Z) VALUES('A12',?,?,?,20,101.23)",
                 {id7, s, 10 + s});
        }
        exec("INSERT INTO XYZ(Unit, ID, Suffix, Prism, X, Y, Z) VALUES('A12',?,0,1.5,30,40,99)",
             {id8});
        exec("INSERT INTO FirstShots(Unit, ID, X, Y, Z) VALUES('A12',?,10,20,101.23)", {id7});
        // CreateErrorsTable made [XYZ Errors]; it holds a duplicate of shot 0 that the tests
        // expect shot edits to leave unchanged.
        exec("INSERT INTO [XYZ Errors](Unit, ID, Suffix, X, Y, Z) VALUES('A12',?,0,10,20,101.23)",
             {id7});
        exec(
            "INSERT INTO Context(Unit, ID, Level, Weight, Found, Washed, Pieces) "
            "VALUES('A12',?,'L1',2.5,#2023-07-14#,True,3)",
            {id7});
        exec("INSERT INTO Context(Unit, ID, Level) VALUES('A12',?,'L2')", {id8});
        exec("INSERT INTO Finds(Unit, ID, Note) VALUES('A12',?,'burnt')", {id7});
        c.refresh();

        ini = dir.filePath("site.ini");
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Keys and fields are in mixed case, and nosuchfield and nosuchtable name nothing in the
        // database, so the session has to skip them.
        f.write(
            "[editfields]\r\nxyz=unit,id,suffix,prism,x,y,z\r\n"
            "context=unit,ID,Level,weight,found,washed,pieces,nosuchfield\r\n"
            "finds=note\r\nnosuchtable=a\r\n");
        f.close();
        site.paths.DatabaseINIFile = ini;
        session = std::make_unique<EditSession>(site);
        session->loadFieldList();
    }

    void exec(const QString& sql, const QVariantList& p = {}) {
        ASSERT_TRUE(db.execute(sql, p))
            << sql.toStdString() << ": " << db.lastError().description.toStdString();
    }
    QVariant value(const QString& sql, const QVariantList& p = {}) { return db.scalar(sql, p); }
    // Returns -1 when no row carries the label.
    int row(const QString& label) const {
        for (int i = 0; i < session->rows().size(); ++i)
            if (session->rows()[i].label() == label) return i;
        return -1;
    }
    QString text(const QString& label) const { return session->rows()[row(label)].text; }
    void type(const QString& label, const QString& t) { session->setRowText(row(label), t); }

    QTemporaryDir dir;
    // The site the form works on; its database is created by SetUp.
    db::Site site;
    // db aliases the Database owned by site.MainDB; site is declared first, so it already exists
    // when this initializer runs.
    db::Database& db = *(site.MainDB = std::make_unique<db::Database>());
    QString ini;
    std::unique_ptr<EditSession> session;
    ScriptedPrompter prompts;
    // Declared after prompts, so the guard is destroyed before the prompter it was given.
    PrompterGuard guard{&prompts};
    const QString id7 = db::JustifyID("7", 15), id8 = db::JustifyID("8", 15);
};

}  // namespace recfixture
