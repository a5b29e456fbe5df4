/*
 * Checks how saved window placements are parsed from text pieces, shaped and clamped when a window
 * is restored, and written to and read back from an INI file. A piece is a name followed by up to
 * four comma-separated numbers, and load() takes a whole list as one string split at code 1. The
 * round-trip test uses the shared list returned by formPositions(), so it clears that list before
 * and after to leave other tests unaffected.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "shell/formposition.h"
#include "shell/ini.h"
#include "shell/twips.h"

using namespace qx;

TEST(FormPosition, ParsesPieces) {
    struct Case {
        const char* piece;
        const char* name;
        FormPlacement pos;
    };
    // Each of the first three numbers needs a comma after it, and the text after the last comma
    // fills the fourth field. So "frmB,1,2,3,4,5" drops the 4, and "frmA,10,20" leaves the middle
    // two at 0. A number that does not read, like "x", becomes 0, while 1.5 keeps its fraction.
    const Case cases[] = {
        {"frmPlot,100,200,-1000,-1000", "frmPlot", {100, 200, -1000, -1000}},
        {"frmEdit,-5,99999,3000,4000", "frmEdit", {-5, 99999, 3000, 4000}},
        {"DirForm", "DirForm", {0, 0, 0, 0}},
        {"frmA,10,20", "frmA", {10, 0, 0, 20}},  // one comma-ended number, then the width
        {"frmB,1,2,3,4,5", "frmB", {1, 2, 3, 5}},
        {"frmC,1.5,x,3,4", "frmC", {1.5f, 0, 3, 4}},
    };
    for (const Case& c : cases) {
        const auto e = FormPositionList::parse(QString::fromLatin1(c.piece));
        EXPECT_EQ(e.name, QString::fromLatin1(c.name)) << c.piece;
        EXPECT_EQ(e.pos, c.pos) << c.piece;
    }
}

TEST(FormPosition, RestoreClampsAndShapes) {
    FormPositionList l;
    l.load(
        QStringLiteral("max,100,200,-1000,-1000\x01"
                       "far,9000,7000,3000,4000\x01"
                       "neg,-5,-1,3000,0\x01"
                       "min,300,400,0,0\x01"
                       "bare"));
    ASSERT_EQ(l.FormCount(), 5);
    struct Case {
        const char* name;
        FormRestore want;
    };
    // Within an 8000 by 6000 area, "far" and "neg" come back at left 1 and top 500. Both sizes at
    // -1000 mark a maximised window with no sizes, and a size of 0 gives no size.
    const Case cases[] = {
        {"max", {100, 200, true, std::nullopt, std::nullopt}},
        {"far", {1, 500, false, 3000.0, 4000.0}},
        {"neg", {1, 500, false, 3000.0, std::nullopt}},
        {"min", {300, 400, false, std::nullopt, std::nullopt}},
        {"bare", {0, 0, false, std::nullopt, std::nullopt}},
        {"new", {0, 0, false, std::nullopt, std::nullopt}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(l.restore(QString::fromLatin1(c.name), 8000, 6000), c.want) << c.name;
    EXPECT_EQ(l.FormCount(), 6);  // a window seen for the first time is added
    EXPECT_EQ(l.restore(QStringLiteral("Far"), 8000, 6000).height, std::nullopt)
        << "names are case-sensitive";
}

TEST(FormPosition, RecordAndSaveRoundTrip) {
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("q.ini"));
    FormPositionList& l = formPositions();
    l.clear();
    // Recording stores negative coordinates as 10 and keeps fractions. It replaces both sizes by
    // -1000 for a maximised window and by 0 for a minimised one. Recording a known name again
    // updates it where it is instead of appending it.
    l.record(QStringLiteral("frmNormal"), -20, 15.5, 3000, 4500, WindowShape::Normal);
    l.record(QStringLiteral("frmMax"), 30, -1, 100, 100, WindowShape::Maximised);
    l.record(QStringLiteral("frmMin"), 60, 70, 100, 100, WindowShape::Minimised);
    l.record(QStringLiteral("frmNormal"), -20, 15.5, 3100, 4500, WindowShape::Normal);
    EXPECT_EQ(l.entries(), (QStringList{"frmNormal,10,15.5,3100,4500", "frmMax,30,10,-1000,-1000",
                                        "frmMin,60,70,0,0"}));
    ASSERT_TRUE(saveFormPositions(ini));
    QFile f(ini);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // A new file gets a line holding one blank before the new section, and each piece becomes its
    // own Form= line.
    EXPECT_EQ(f.readAll(),
              QByteArray(" \r\n[Forms]\r\nForm=frmNormal,10,15.5,3100,4500\r\n"
                         "Form=frmMax,30,10,-1000,-1000\r\nForm=frmMin,60,70,0,0\r\n"));
    l.clear();
    loadFormPositions(ini);
    EXPECT_EQ(l.FormCount(), 3);
    EXPECT_EQ(l.restore(QStringLiteral("frmMin"), 1e6, 1e6).left, 60);
    l.clear();
}
