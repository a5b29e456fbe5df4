/*
 * Tests ReadFieldConfig, which parses "KEYWORD: value" statements and "Name: ATTRIBUTE value"
 * lines into a FieldConfig of fields, numbered slots, datums and unit corners, recording an error
 * code, a message and the lines read at the first fault. ReadSighterFieldList reads the INI-style
 * handheld edition into a SighterFieldList, and leadingNumber is checked as a numeric prefix
 * reader. CfgTest writes each text to a temporary file and installs a ScriptedPrompter so messages
 * can be read back. The last test runs the built program's check-cfg command and compares its
 * report.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "fieldexchange/fieldconfig.h"
#include "shell/ini.h"
#include "shell/prompter.h"

using namespace qx;
using namespace qx::field;

namespace {

class CfgTest : public ::testing::Test {
  protected:
    QTemporaryDir dir;
    ScriptedPrompter prompts;
    PrompterGuard guard{&prompts};

    // Bytes are written unchanged, so CRLF or bare LF endings reach the parser as given.
    QString write(const QByteArray& text, const QString& name = "t.cfg") {
        const QString p = dir.filePath(name);
        QFile f(p);
        f.open(QIODevice::WriteOnly);
        f.write(text);
        return p;
    }
    FieldConfig parse(const QByteArray& text) { return ReadFieldConfig(write(text)); }
};

// The example mixes CRLF and LF endings, keyword case, spaces before colons, a comment line
// starting with a quote and a backslash continuation over two lines.
const QByteArray kExample =
    "' test configuration\r\n"
    "SITE: Test Cave\r\n"
    "POINTSFILE: C:\\DATA\\points.dat\r\n"
    "SIGHTER: GTS-303 COM1\r\n"
    "COMPUTER: PC\r\n"
    "TEXTFOR: 15\r\n"
    "PRISMDEF: STD 0.15 0\r\n"
    "DATUMDEF: North Pin 1000.0 2000.0 100.0 1.5\r\n"
    "LIMIT: A12 RECT 100 200 101 201\r\n"
    "FIELD: Unit\r\n"
    "Unit: INPUT UNIT\r\n"
    "Unit: VARLEN 6\r\n"
    "field : ID\r\n"
    "id : INPUT TEXT\r\n"
    "ID: VARLOC 6 2\r\n"
    "FIELD: Level\r\n"
    "Level: INPUT MENU\r\n"
    "Level: MENULIST a b \\\r\n"
    "       c d\n";

}  // namespace

TEST_F(CfgTest, ParsesAWholeFile) {
    const FieldConfig c = parse(kExample);
    EXPECT_TRUE(c.found);
    EXPECT_EQ(c.errorCode, 0) << c.errorText.toStdString();
    // Nineteen physical lines are counted, including the comment line and both halves of the
    // continued MENULIST.
    EXPECT_EQ(c.linesRead, 19);
    ASSERT_EQ(c.fieldCount(), 3);
    // Field names are upper-cased; VARLOC 6 2 becomes row 6, column 2; menu items are upper-cased
    // and each followed by a tab.
    EXPECT_EQ(c.fields[0].name, "UNIT");
    EXPECT_EQ(c.fields[0].inputType, InputUnit);
    EXPECT_EQ(c.fields[0].length, 6);
    EXPECT_EQ(c.fields[1].name, "ID");
    EXPECT_EQ(c.fields[1].row, 6);
    EXPECT_EQ(c.fields[1].column, 2);
    EXPECT_EQ(c.fields[2].menuItems, "A\tB\tC\tD\t");
    EXPECT_EQ(c.slots[1], "C:\\DATA\\POINTS.DAT");  // value starts after the first colon only
    // The instrument model on SIGHTER is replaced by its family name while the port is kept, and
    // the value is upper-cased.
    EXPECT_EQ(c.slots[4], "TOPCON COM1");
    EXPECT_EQ(c.slots[11], "PC");
    // The three PRISMDEF words land in slots 13 to 15, each ending in a tab.
    EXPECT_EQ(c.slots[13], "STD\t");
    EXPECT_EQ(c.slots[14], "0.15\t");
    EXPECT_EQ(c.slots[15], "0\t");
    EXPECT_EQ(c.slots[18], "Test Cave");
    ASSERT_EQ(c.datums.size(), 1u);
    EXPECT_EQ(c.datums[0].name.trimmed(), "North Pin");
    // Datum names are padded to 35 characters.
    EXPECT_EQ(c.datums[0].name.size(), 35);
    EXPECT_DOUBLE_EQ(c.datums[0].y, 2000.0);
    EXPECT_DOUBLE_EQ(c.datums[0].height, 1.5);
    // One LIMIT gives two corners; the second holds the upper coordinates 101, 201 and the unit
    // padded to ten characters.
    ASSERT_EQ(c.unitCorners.size(), 2u);
    EXPECT_EQ(c.unitCorners[1].unit, "A12       ");
    EXPECT_DOUBLE_EQ(c.unitCorners[1].x, 101);
    EXPECT_DOUBLE_EQ(c.unitCorners[1].y, 201);
}

TEST_F(CfgTest, ContinuationLinesJoinWithBlanks) {
    const FieldConfig c = parse("FIELD: A\nA: PROMPT one\\\n two\\\n three\n");
    ASSERT_EQ(c.errorCode, 0);
    EXPECT_EQ(c.fields[0].prompt, "one two three");
    // Continuation lines still count as lines read, giving 4 for the one statement split over
    // three lines.
    EXPECT_EQ(c.linesRead, 4);
}

TEST_F(CfgTest, StatementsAndAttributes) {
    struct Case {
        QByteArray text;
        std::function<void(const FieldConfig&)> check;
    };
    // Notable rules: an sqid input sets length 11 over a VARLEN of 4, VARLEN 4.6 rounds to 5,
    // DEFAULT is trimmed but keeps its case, PROMPT is cut to 60 characters, VARLOC without a
    // column gives column 1, MANUAL drops the port, and colour values 0 and 15 are accepted.
    const Case cases[] = {
        {"FIELD: S\nS: VARLEN 4\nS: INPUT sqid\n",
         [](auto& c) { EXPECT_EQ(c.fields[0].length, 11); }},
        {"FIELD: S\nS: VARLEN 4.6\n", [](auto& c) { EXPECT_EQ(c.fields[0].length, 5); }},
        {"FIELD: S\nS: DEFAULT  Keep Case \nS: CARRY\nS: INCREMENT\nS: INFO x\n",
         [](auto& c) {
             EXPECT_EQ(c.fields[0].defaultValue, "Keep Case");
             EXPECT_TRUE(c.fields[0].carry);
             EXPECT_TRUE(c.fields[0].increment);
         }},
        {"FIELD: S\nS: PROMPT " + QByteArray(70, 'p') + "\n",
         [](auto& c) { EXPECT_EQ(c.fields[0].prompt.size(), 60); }},
        {"FIELD: S\nS: VARLOC 7\n", [](auto& c) { EXPECT_EQ(c.fields[0].column, 1); }},
        {"SIGHTER: none\n", [](auto& c) { EXPECT_EQ(c.slots[4], "NONE"); }},
        {"SIGHTER: tc-500 com2\n", [](auto& c) { EXPECT_EQ(c.slots[4], "WILD COM2"); }},
        {"SIGHTER: MANUAL COM1\n", [](auto& c) { EXPECT_EQ(c.slots[4], "MANUAL"); }},
        {"COMPUTER: hp100\n", [](auto& c) { EXPECT_EQ(c.slots[11], "HP"); }},
        {"COM: 9600,n,8,1\nCOM2: 1200\n",
         [](auto& c) {
             // COM goes to slot 2 with a COM1: prefix and COM2 to slot 3, upper-cased.
             EXPECT_EQ(c.slots[2], "COM1:9600,N,8,1");
             EXPECT_EQ(c.slots[3], "COM2:1200");
         }},
        {"TEXTFOR: 0\nTEXTBACK: 15\n", [](auto& c) { EXPECT_EQ(c.errorCode, 0); }},
        {"PRINTFIELDS: unit  id\nUNITFIELDS: a b\n",
         [](auto& c) {
             EXPECT_EQ(c.slots[5], "UNIT\tID\t");
             EXPECT_EQ(c.slots[17], "A\tB\t");
         }},
        {"FILENAME: field.mdb\nSAVETIME: 3\nSQUID: x\nINSTRUMENT: y\n",
         [](auto& c) { EXPECT_EQ(c.dataFileName, "FIELD.MDB"); }},
        {"DATUMDEF: D1 1 2 3 4\n", [](auto& c) { EXPECT_EQ(c.datums[0].name.trimmed(), "D1"); }},
        {"' only a comment\n\n", [](auto& c) { EXPECT_EQ(c.linesRead, 2); }},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.text.toStdString());
        const FieldConfig c = parse(k.text);
        // Every case must parse without error before its own check runs.
        EXPECT_EQ(c.errorCode, 0) << c.errorText.toStdString();
        k.check(c);
    }
}

// Each bad text is followed by "FIELD: After", so After being absent shows parsing stopped at the
// faulting line, and linesRead equals that line's number.
TEST_F(CfgTest, ErrorsStopParsingWithCodeAndText) {
    QByteArray hundred;
    for (int i = 1; i <= 100; ++i) hundred += "FIELD: F" + QByteArray::number(i) + "\n";
    QByteArray datums;
    for (int i = 1; i <= 100; ++i) datums += "DATUMDEF: D" + QByteArray::number(i) + " 1 2 3 4\n";
    QByteArray limits;  // 500 LIMIT statements, the most a file may hold
    for (int i = 1; i <= 500; ++i) limits += "LIMIT: U" + QByteArray::number(i) + " RECT 0 0 1 1\n";
    struct Case {
        QByteArray text;
        short code;
        QString message;
        int lines;
    };
    // Messages are compared exactly, trailing and doubled blanks included; duplicates are found
    // regardless of case (Unit and unit, A1 and a1), an unknown INPUT type is cut to 20
    // characters, and 100 fields, 100 datums and 500 limits are accepted with the next one
    // failing.
    const Case cases[] = {
        {"junk line\n", 5, "Unrecognized statement or field.", 1},
        {"FIELD: Unit\nFIELD: unit \n", 1, "Duplicate FIELD definition for unit ", 2},
        {"Unit: INPUT TEXT\nFIELD: Unit\n", 2, "No FIELD statement or unrecognized command UNIT. ",
         1},
        {"FIELD: A\nA: COLOUR red\n", 3, "Unrecognized command COLOUR ", 2},
        {"FIELD: A\nA: INPUT SOMETHINGVERYLONGTYPE\n", 7,
         "SOMETHINGVERYLONGTYP is an unrecognized INPUT type. ", 2},
        {"FIELD:\n", 10, "No field name given. ", 1},
        {"TEXTFOR: 16\n", 11, "Invalid Text foreground color. ", 1},
        {"TEXTBACK: -1\n", 11, "Invalid Text background color. ", 1},
        {"SIGHTER: MANUAL\n", 11, "Missing COM port assignment.", 1},
        {"SIGHTER: LEICA COM1\n", 11, "Expect TOPCON or WILD instrument.", 1},
        {"COMPUTER: MAC\n", 11, "Expect HP, PC or PC80 computer type.", 1},
        {hundred + "FIELD: one more\n", 12, "Too many FIELD definitions.  Limit is  100.", 101},
        {"FIELD: A\nA: VARLOC 5 1\n", 12, "VARLOC row must be larger than 5.", 2},
        {"FIELD: A\nA: VARLOC 6 0\n", 12, "VARLOC column must be larger than 0.", 2},
        {"PRISMDEF: STD\n", 100, "Missing prism height.", 1},
        {"PRISMDEF: STD 0.1\n", 100, "Missing prism offset.", 1},
        {"DATUMDEF: A 1 2\n", 100, "Format DATUMDEF as Name X Y Z Height", 1},
        {datums + "DATUMDEF: X 1 2 3 4\n", 100, "Datums limited to 100", 101},
        {"LIMIT: A1 RECT 0 0 1 1\nLIMIT: a1 RECT 0 0 1 1\n", 101, "A1 defined twice.", 2},
        {"LIMIT: A1 CIRCLE 0 0 1\n", 102, "Missing unit type.", 1},
        {limits + "LIMIT: X RECT 0 0 1 1\n", 103, "Too many LIMIT statements.  Limit is 500.", 501},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.message.toStdString());
        const FieldConfig c = parse(k.text + "FIELD: After\n");
        EXPECT_EQ(c.errorCode, k.code);
        EXPECT_EQ(c.errorText, k.message);
        EXPECT_EQ(c.linesRead, k.lines);
        EXPECT_EQ(c.fieldIndex("After"), -1);  // parsing stopped at the fault
    }
}

// A missing file is not a parse error: found is false, errorCode stays 0, and the only sign is the
// message shown.
TEST_F(CfgTest, MissingFileShowsMessage) {
    const FieldConfig c = ReadFieldConfig(dir.filePath("none.cfg"));
    EXPECT_FALSE(c.found);
    EXPECT_EQ(c.errorCode, 0);
    EXPECT_EQ(prompts.texts(), QStringList{"CFG file not found"});
}

// With UnitName and IDName empty, the preset "keep" is replaced by the unitfields names; field
// names follow the sections in file order, leaving out Sighter and the BUTTON section.
TEST_F(CfgTest, HandheldEditionListsFieldSections) {
    const QString p = write(
        "[Sighter]\r\nPointTable=Points\r\nunitfields=Unit,ID\r\nUnitName=\r\nIDName=\r\n"
        "[Unit]\r\nType=UNIT\r\nLength=6\r\n[ID]\r\nType=TEXT\r\nLength=6\r\n"
        "[BUTTON1]\r\nCaption=Shoot\r\n[Suffix]\r\nType=NUMERIC\r\n",
        "ce.cfg");
    SighterFieldList l;
    l.unitFieldName = "keep";
    ReadSighterFieldList(p, l);
    EXPECT_TRUE(l.found);
    EXPECT_EQ(l.pointTable, "Points");
    EXPECT_EQ(l.fieldNames, (QStringList{"Unit", "ID", "Suffix"}));
    EXPECT_EQ(l.fieldTypes, (QStringList{"UNIT", "TEXT", "NUMERIC"}));
    EXPECT_EQ(l.unitFieldName, "Unit");
    EXPECT_EQ(l.idFieldName, "ID");

    SighterFieldList missing;
    ReadSighterFieldList(dir.filePath("absent.cfg"), missing);
    EXPECT_FALSE(missing.found);
    EXPECT_FALSE(QFile::exists(dir.filePath("absent.cfg")));  // a foreign file is never created
}

// Field sections are looked up as the settings reader does: headers without regard to
// case or surrounding spaces, repeated sections and keys joined, "[BUTTON...]" skipped.
TEST_F(CfgTest, HandheldSectionsReadAsTheSettingsReaderDoes) {
    const QString p = write(
        "Type=orphan\n[Sighter]\nPointTable=Points\n[Unit]\nType=UNIT\nLength=6\n"
        "[BUTTON1]\nType=BUTTON\n[Note]\nType=\nType=TEXT\nLength=20\n  [UNIT]  \n"
        "Length=8\n[Empty]\n",
        "h.cfg");
    SighterFieldList l;
    ReadSighterFieldList(p, l);
    EXPECT_EQ(l.fieldNames, (QStringList{"Unit", "Note", "UNIT", "Empty"}));
    EXPECT_EQ(l.fieldTypes, (QStringList{"UNIT", "TEXT", "UNIT", ""}));
    const QString both = QStringLiteral("6") + kIniListSeparator + QStringLiteral("8");
    EXPECT_EQ(l.fieldLengths, (QStringList{both, "20", both, ""}));
}

TEST_F(CfgTest, NamedUnitAndIdKeysLeaveCallerNames) {
    const QString p =
        write("[Sighter]\nunitfields=Sq,Num\nUnitName=Sq\nIDName=Num\n[Sq]\n", "n.cfg");
    SighterFieldList l;
    l.unitFieldName = "U";
    l.idFieldName = "I";
    ReadSighterFieldList(p, l);
    EXPECT_EQ(l.unitFieldName, "U");
    EXPECT_EQ(l.idFieldName, "I");
}

// leadingNumber skips leading blanks, reads a sign, digits, decimal point and exponent, ignores a
// dangling e, and gives 0 when no number starts the text.
TEST(LeadingNumber, ReadsLeadingNumericValue) {
    struct Case {
        const char* text;
        double value;
    } cases[] = {{"12", 12},    {" -3.5xyz", -3.5}, {"abc", 0}, {"", 0},
                 {"1e3", 1000}, {"7e", 7},          {".5", 0.5}};
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(leadingNumber(c.text), c.value) << c.text;
}

// check-cfg prints one tab-separated line per field, name then two numbers; a faulty file gives a
// nonzero exit and "error code: message (line n)" on standard output.
TEST_F(CfgTest, CommandLineCheck) {
    const QString ok = write(kExample, "ok.cfg");
    QProcess p;
    p.start(QX_CLI_PATH, {"check-cfg", ok});
    ASSERT_TRUE(p.waitForFinished(20000));
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()), "UNIT\t5\t6\nID\t1\t0\nLEVEL\t4\t0\n");

    const QString bad = write("FIELD: A\nFIELD: a\n", "bad.cfg");
    p.start(QX_CLI_PATH, {"check-cfg", bad});
    ASSERT_TRUE(p.waitForFinished(20000));
    EXPECT_NE(p.exitCode(), 0);
    EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()),
              "error 1: Duplicate FIELD definition for a  (line 2)\n");
}
