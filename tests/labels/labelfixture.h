/*
 * Gives each label test a fresh database and settings file in a temporary folder, plus the
 * geometry of two label stocks in twips. SetUp creates the database before anything goes through
 * db(), then adds the Level and Material fields and inserts five Context objects with IDs padded
 * to the site's width. It stores 40 as D12's last field label and refreshes the catalogue so the
 * new fields and rows are seen. Tests reach the data through site and db().
 */
#pragma once
// A small site for the label tests: Context with a Level and a material field, units,
// "FieldLabels" holding D12 at 40, and the site's settings file.

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <memory>

#include "database/auxtables.h"
#include "database/coretables.h"
#include "database/engine.h"
#include "database/site.h"
#include "labels/fieldlabels.h"
#include "labels/stocks.h"
#include "shell/ini.h"
#include "support/testfiles.h"

namespace labelfixture {

using namespace qx;

// Letter 3 x 10 labels of 2.625 x 1 inch: 30 positions.
inline labels::Stock letter3x10() {
    // Twips at 1440 per inch: 3780 is 2.625 inch and 1440 one inch, with a 180 (0.125 inch) gap,
    // 270 (0.1875 inch) left margin and 720 (0.5 inch) top.
    labels::Stock s;
    s.id = 5;
    s.name = "Letter 3 x 10";
    s.itemsAcross = 3;
    s.dxLabel = 3780;
    s.dyLabel = 1440;
    s.dxSpace = 180;
    s.xLeft = 270;
    s.yTop = 720;
    return s;
}

// A4 3 x 7 labels of 63.5 x 38.1 mm: 21 positions.
inline labels::Stock a4x21() {
    // Millimetres become twips through /25.4*1440, so 63.5 mm is 3600 and 38.1 mm is 2160.
    labels::Stock s;
    s.id = 1;
    s.name = "A4 3 x 7";
    s.metric = true;
    s.itemsAcross = 3;
    s.dxLabel = 63.5 / 25.4 * 1440;
    s.dyLabel = 38.1 / 25.4 * 1440;
    s.dxSpace = 2.5 / 25.4 * 1440;
    s.xLeft = 7.2 / 25.4 * 1440;
    s.yTop = 15.15 / 25.4 * 1440;
    return s;
}

class LabelSite : public ::testing::Test {
  protected:
    void SetUp() override {
        site.MainDB = std::make_unique<db::Database>();
        ASSERT_TRUE(db().create(dir.filePath("site.mdb")));
        ASSERT_TRUE(db::CreateSiteTables(db(), site.keys))
            << db().lastError().description.toStdString();
        db().catalogue().addField("Context", qxtest::fd("Level", db::TypeText, 30));
        db().catalogue().addField("Context", qxtest::fd("Material", db::TypeText, 20));
        site.paths.DatabaseINIFile = dir.filePath("site.ini");
        site.paths.DatabaseName = "site";
        addObject("A12", "7", "L1", "lithic");
        // D12-345's TAMIS material drives the Tamis question, and the ABCDE object gives a long
        // unit, ID and level.
        addObject("D12", "345", "L2", "TAMIS");
        addObject("D12", "346", "L3", "bone");
        addObject("D12", "123", "L4", "lithic");
        addObject("ABCDE", "12345", "Level with a long name", "lithic");
        // With 40 stored, the next field label for D12 is 41.
        ASSERT_TRUE(labels::storeLastLabel(db(), "D12", 40));
        db().catalogue().refresh();
    }
    void addObject(const char* unit, const char* id, const char* level, const char* material) {
        ASSERT_TRUE(db().execute("INSERT INTO Context (Unit, ID, Level, Material) VALUES (?,?,?,?)",
                                 {unit, db::JustifyID(id, site.keys.IDWidth), level, material}))
            << db().lastError().description.toStdString();
    }
    db::Database& db() { return site.db(); }

    QTemporaryDir dir;
    db::Site site;
};

}  // namespace labelfixture
