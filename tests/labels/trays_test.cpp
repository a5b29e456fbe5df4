// The tray and box inventory and the object information look-up.

#include <gtest/gtest.h>

#include "labelfixture.h"
#include "labels/trays.h"

using namespace qx;
using namespace qx::labels;

namespace {

class Trays : public labelfixture::LabelSite {
  protected:
    void SetUp() override {
        LabelSite::SetUp();
        const QString j7 = db::JustifyID("7", site.keys.IDWidth);
        // Tray 2 holds box 5, and box 3 with object A12-7. Box 4 is in tray 0, and tray 1 has a
        // row with no box.
        for (const QVariantList& row :
             {QVariantList{"2", 5, QVariant(), QVariant()}, QVariantList{"2", 3, "A12", j7},
              QVariantList{"0", 4, QVariant(), QVariant()},
              QVariantList{"1", QVariant(), QVariant(), QVariant()}})
            ASSERT_TRUE(db().execute(
                "INSERT INTO [tray-box contents] (TrayID, BoxID, Unit, ID) VALUES (?,?,?,?)", row));
    }
    // Returns the TrayID|BoxID rows of one unit, such as "7|3". A failing query yields its error
    // description, which then shows in the failed expectation.
    QString rowsOf(const char* unit) {
        return qxtest::rowsText(db(),
                                QStringLiteral("SELECT TrayID, BoxID FROM [tray-box contents] "
                                               "WHERE Unit = '%1'")
                                    .arg(unit),
                                [](const db::Error& e) { return e.description; });
    }
    // Built with the fixture, before SetUp inserts any rows, so constructing the inventory must
    // not depend on them.
    TrayInventory inv{site};
};

}  // namespace

// Prefixes are read in any case and leading zeros are allowed. Box and tray numbers must be whole,
// from 1 to 32767. A refused value is quoted back in upper case, as "X".
TEST(ScanCodes, PrefixesAreReadInUpperCaseAndNumbersAsWholeNumbers) {
    const struct {
        const char* code;
        CodeKind kind;
        int number;
        const char* message;
    } cases[] = {
        {"box-7", CodeKind::Box, 7, ""},
        {"TRAY-07", CodeKind::Tray, 7, ""},
        {"BOX-32767", CodeKind::Box, 32767, ""},
        {"BOX-32768", CodeKind::Invalid, 0, "Bad ID entered as box 32768"},
        {"BOX-1.5", CodeKind::Invalid, 0, "Bad ID entered as box 1.5"},
        {"BOX--3", CodeKind::Invalid, 0, "Bad ID entered as box -3"},
        {"tray-0", CodeKind::Invalid, 0, "Bad ID entered as tray 0"},
        {"TRAY-x", CodeKind::Invalid, 0, "Bad ID entered as tray X"},
        {"a12-7.9", CodeKind::Object, 0, ""},
        {"A12", CodeKind::Invalid, 0, "Input as Unit-ID, Tray-ID, or Box-ID"},
    };
    for (const auto& c : cases) {
        const ScanCode s = parseScanCode(c.code);
        EXPECT_EQ(s.kind, c.kind) << c.code;
        EXPECT_EQ(s.number, c.number) << c.code;
        EXPECT_EQ(s.message, QString::fromLatin1(c.message)) << c.code;
    }
    // Surrounding spaces are dropped and the unit is upper-cased; the ID keeps its check suffix.
    const ScanCode o = parseScanCode(" a12-7.9 ");
    EXPECT_EQ(o.unit, "A12");
    EXPECT_EQ(o.id, "7.9");
}

TEST_F(Trays, BoxesMoveBetweenTraysAndTrayZeroIsNeverListed) {
    // Boxes come back in ascending order, though box 5's row was inserted first.
    EXPECT_EQ(inv.boxesOfTray(2), (QList<int>{3, 5}));
    EXPECT_EQ(inv.trays(), (QList<int>{1, 2}));
    EXPECT_TRUE(inv.trayExists(1));
    EXPECT_FALSE(inv.trayExists(3));
    ASSERT_TRUE(inv.removeBoxesFromTray({5}));
    EXPECT_EQ(inv.trayOfBox(5), 0);
    EXPECT_EQ(inv.boxesOfTray(2), QList<int>{3});
    // Tray 2 stays listed because box 3 is still in it.
    EXPECT_EQ(inv.trays(), (QList<int>{1, 2}));
    // A new box is added in no tray; a box put into a tray takes all its rows along.
    ASSERT_TRUE(inv.addBox(9));
    EXPECT_EQ(inv.trayOfBox(9), 0);
    // Box 3 moves to tray 7, which had no rows before, and its object row moves with it.
    ASSERT_TRUE(inv.putBoxInTray(3, 7));
    EXPECT_EQ(rowsOf("A12"), "7|3");
    EXPECT_EQ(inv.boxesOfTray(7), QList<int>{3});
}

TEST_F(Trays, ObjectsFollowTheirBoxAndARepeatedScanKeepsOneRow) {
    EXPECT_EQ(inv.objectsOfBox(3), QStringList{"A12-7"});
    ASSERT_TRUE(inv.putBoxInTray(4, 1));
    // A moved object takes the tray of its new box, here tray 1 from box 4.
    ASSERT_TRUE(inv.moveObjects({"A12-7"}, 4));
    EXPECT_EQ(rowsOf("A12"), "1|4");
    // Box 3 lost its only row with the move: it is no box any more.
    EXPECT_EQ(inv.addObjectToBox("A12-7", 3).message, "Internal error looking for boxid");
    // Scanned into box 5 (check suffix .9 is right), twice: moved, still one row, box 5's tray.
    TrayInventory::Added a = inv.addObjectToBox("a12-7.9", 5);
    // The check suffix is accepted, and the listed form drops it.
    ASSERT_TRUE(a.ok) << a.message.toStdString();
    EXPECT_EQ(a.listed, "A12-7");
    a = inv.addObjectToBox("A12-7", 5);
    ASSERT_TRUE(a.ok);
    EXPECT_EQ(rowsOf("A12"), "2|5");
    // A new object gets a row of its own with the box's tray.
    ASSERT_TRUE(inv.addObjectToBox("D12-345", 5).ok);
    EXPECT_EQ(rowsOf("D12"), "2|5");
    EXPECT_EQ(inv.objectsOfBox(5), (QStringList{"A12-7", "D12-345"}));
    ASSERT_TRUE(inv.removeObjects({"D12-345"}));
    // Removing an object keeps its row but clears both tray and box to 0.
    EXPECT_EQ(rowsOf("D12"), "0|0");
}

TEST_F(Trays, ScansThatAreNoKnownObjectAreReportedAndNotStored) {
    const struct {
        const char* code;
        int box;
        const char* message;
    } cases[] = {
        {"A12-7.3", 3, "Parity Error -- A12-7.3.  This object should be relabeled."},
        {"D99-1", 3, "Error -- Artifact not found in Database"},
        {"TRAY-2", 3, "Rescan"},
        {"box-4", 3, "Rescan"},
        {"BOX-99999", 3, "Rescan"},
        {"A12", 3, "Input as Unit-ID, Tray-ID, or Box-ID"},
        {"D12-346", 42, "Internal error looking for boxid"},
    };
    const QString before = qxtest::rowsText(db(), "SELECT * FROM [tray-box contents]",
                                            [](const db::Error& e) { return e.description; });
    for (const auto& c : cases) {
        // Tray and box codes answer "Rescan", even an out-of-range box number; a box with no rows
        // gives the internal-error message. Each scan must fail.
        const TrayInventory::Added a = inv.addObjectToBox(c.code, c.box);
        EXPECT_FALSE(a.ok) << c.code;
        EXPECT_EQ(a.message, QString::fromLatin1(c.message)) << c.code;
    }
    // The table's full text must match the snapshot taken before the scans, so no failing scan
    // wrote anything.
    EXPECT_EQ(qxtest::rowsText(db(), "SELECT * FROM [tray-box contents]",
                               [](const db::Error& e) { return e.description; }),
              before);
}

TEST_F(Trays, DisplayListHoldsTenCatalogueFieldsAndLooksTheObjectUp) {
    QStringList fields;
    for (int i = 0; i < 10; ++i) {
        const QString entry = i % 2 ? "context.level" : "Context.Material";
        // Table and field names match in any case; the same two fields may be entered repeatedly
        // up to the limit of ten.
        ASSERT_EQ(checkDisplayField(db(), fields, entry), QString());
        fields << entry;
    }
    EXPECT_EQ(checkDisplayField(db(), fields, "context.level"),
              "A maximum of 10 fields can be displayed");
    EXPECT_NE(checkDisplayField(db(), {}, "nosuch.level"), QString());
    EXPECT_NE(checkDisplayField(db(), {}, "context.nosuch"), QString());
    ASSERT_TRUE(writeDisplayFields(site.paths.DatabaseINIFile, fields));
    EXPECT_EQ(readDisplayFields(site.paths.DatabaseINIFile), fields);

    // The unit is given in lower case and the ID with its check suffix. Values come back in the
    // order the fields are asked for.
    const ObjectInfo info = lookUpObject(site, {"context.level", "context.material"}, "a12", "7.9");
    EXPECT_TRUE(info.inAnyTable);
    EXPECT_EQ(info.values, (QStringList{"L1", "lithic"}));
    const ObjectInfo none = lookUpObject(site, {"context.level"}, "A12", "8");
    EXPECT_FALSE(none.inAnyTable);
    // When the object is in no table, there is still one empty value per requested field.
    EXPECT_EQ(none.values, QStringList{""});
}
