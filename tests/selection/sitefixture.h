#pragma once
// A small prepared site for the selection tests: XYZ shots, Context objects and a few data
// tables joined on Unit and ID, with a scripted prompter.

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "database/auxtables.h"
#include "database/coretables.h"
#include "database/engine.h"
#include "selection/pointset.h"
#include "shell/prompter.h"

namespace qx::test {

class SiteFixture : public ::testing::Test {
  protected:
    QTemporaryDir dir;
    db::Database db;
    CurrentPlotState st;
    ScriptedPrompter prompts;
    PrompterGuard guard{&prompts};

    void SetUp() override {
        ASSERT_TRUE(db.create(dir.filePath("site.mdb")));
        ASSERT_TRUE(db::CreateSiteTables(db, {}));
    }
    static QString id(const QString& i) { return db::JustifyID(i, 15); }
    void shot(const QString& unit, const QString& i, int suffix, double x, double y, double z = 1) {
        ASSERT_TRUE(
            db.execute("INSERT INTO XYZ (Unit, ID, Suffix, X, Y, Z) VALUES (?, ?, ?, ?, ?, ?)",
                       {unit, id(i), suffix, x, y, z}));
    }
    void object(const QString& unit, const QString& i) {
        ASSERT_TRUE(db.execute("INSERT INTO Context (Unit, ID) VALUES (?, ?)", {unit, id(i)}));
    }
    bool tableExists(const QString& t) {
        db.catalogue().refresh();
        return db.catalogue().tableExists(t);
    }
    // Rows of a Jet SELECT as "a|b|c" lines, in the statement's order.
    QStringList rows(const QString& sql, const QVariantList& params = {}) {
        QStringList out;
        EXPECT_TRUE(db.forEachRow(sql, params, [&](const db::Statement& s) {
            QStringList cells;
            for (int c = 0; c < s.columnCount(); ++c)
                cells << (s.isNull(c) ? QStringLiteral("null") : s.value(c).toString().trimmed());
            out << cells.join(u'|');
            return true;
        })) << db.lastError().description.toStdString();
        return out;
    }
    QStringList texts() const { return prompts.texts(); }
};

}  // namespace qx::test
