// Label designs in the database settings file.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "labels/design.h"
#include "shell/ini.h"
#include "support/testfiles.h"

using namespace qx::labels;

// A design saved under "Lithic" is read back under "lithic", so the lookup by name ignores case.
// The elements cover every kind, two boxes and a caption that holds a comma.
TEST(Design, SavedDesignReadsBackWithEveryElementAndCommasInCaptions) {
    QTemporaryDir dir;
    const QString ini = dir.filePath("site.ini");
    LabelDesign d;
    d.name = "Lithic";
    // Box and Line carry no text, and only Line uses the third number, here 2000. The Squid
    // element's fractional left of 1234.5 must survive the round trip.
    d.elements = {{ElementKind::Normal, "Level", 120, 100, 0},
                  {ElementKind::Bold, "a, b", 120, 1800, 0},
                  {ElementKind::Linked, "context:level", 400, 100, 0},
                  {ElementKind::Box, "", 300, 3000, 0},
                  {ElementKind::Box, "", 300, 3300, 0},
                  {ElementKind::Line, "", 1000, 100, 2000},
                  {ElementKind::Squid, "D12-00000", 700, 1234.5, 0}};
    d.barcode = true;
    ASSERT_TRUE(writeDesign(ini, d));
    LabelDesign back;
    ASSERT_TRUE(readDesign(ini, "lithic", &back));
    ASSERT_EQ(back.elements.size(), d.elements.size());
    // Read back kind by kind, in the order the section lists them.
    const QStringList section = QString::fromUtf8(qxtest::readAll(ini)).split("\r\n");
    // The caption's comma is written as is, so "a, b" only comes back whole if the reader takes
    // the numbers from the end of the line.
    EXPECT_TRUE(section.contains("BoldedLabel=a, b,120,1800"));
    EXPECT_TRUE(section.contains("Squid=D12-00000,700,1234.5"));
    EXPECT_TRUE(section.contains("Line=1000,100,2000"));
    EXPECT_EQ(section.filter("Box=").size(), 2);
    // Each original element is searched for in the read-back list rather than compared by index,
    // because the reader may return them in another order.
    for (const Element& e : d.elements) {
        const bool found =
            std::any_of(back.elements.begin(), back.elements.end(), [&](const Element& b) {
                return b.kind == e.kind && b.text == e.text && b.top == e.top && b.left == e.left &&
                       b.right == e.right;
            });
        EXPECT_TRUE(found) << e.text.toStdString() << " " << e.top;
    }
    EXPECT_TRUE(back.barcode);
    // Centring was never set on the saved design, so it reads back false.
    EXPECT_FALSE(back.centerBarcode);
}

// Writing "bone" after "Bone" replaces that design instead of adding a third. Both lists keep the
// newest spelling, listed after "Lithic".
TEST(Design, NamesListTheCurrentDesignLastAndDeletingClearsBothListsAndTheSection) {
    QTemporaryDir dir;
    const QString ini = dir.filePath("site.ini");
    for (const char* n : {"Bone", "Lithic", "bone"}) {
        LabelDesign d;
        d.name = n;
        d.elements = {{ElementKind::Normal, n, 10, 10, 0}};
        ASSERT_TRUE(writeDesign(ini, d));
    }
    EXPECT_EQ(designNames(ini), (QStringList{"Lithic", "bone"}));
    EXPECT_EQ(sheetDesignNames(ini), (QStringList{"Lithic", "bone"}));
    // Deleting by "BONE" matches regardless of case and removes the name from both lists.
    ASSERT_TRUE(deleteDesign(ini, "BONE"));
    EXPECT_EQ(designNames(ini), QStringList{"Lithic"});
    EXPECT_EQ(sheetDesignNames(ini), QStringList{"Lithic"});
    // With a null output pointer, readDesign only reports whether the section is still there.
    EXPECT_FALSE(readDesign(ini, "bone", nullptr));
    EXPECT_TRUE(readDesign(ini, "Lithic", nullptr));
}

TEST(Design, NamesThatWouldBreakTheSectionHeaderAreRefused) {
    // An empty result means the name is accepted. Fifty characters pass and fifty-one fail, as do
    // empty names, leading or trailing spaces, brackets and tabs.
    EXPECT_EQ(checkDesignName("Lithic 2"), QString());
    EXPECT_EQ(checkDesignName(QString(50, u'x')), QString());
    for (const QString& bad : {QString(), QString(" Lithic"), QString("Lithic "), QString("a]b"),
                               QString("a[b"), QString("a\tb"), QString(51, u'x')})
        EXPECT_NE(checkDesignName(bad), QString()) << bad.toStdString();
}
