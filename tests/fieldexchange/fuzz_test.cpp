// Mutated configuration and settings files (fixed seed, bounded count): every reader
// finishes on every input, whatever it makes of it.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <random>

#include "fieldexchange/fieldconfig.h"
#include "shell/ini.h"
#include "shell/prompter.h"
#include "support/mutation.h"

using namespace qx;
using namespace qx::field;

namespace {

// One mutation of `text`, with the tokens of the formats.
QByteArray mutate(const QByteArray& text, std::mt19937& rng) {
    // Mutates using tokens from both formats: section brackets, separators, all three line
    // endings, directive words, quotes, control and non-ASCII bytes, an oversized number and -1.
    // The last argument is passed through as given.
    return qxtest::mutate(
        text, rng,
        {"[",      "]",     "=",       ":",       "\r\n",         "\n",    "\r", "FIELD:",
         "INPUT ", "MENU ", "VARLEN ", "VARLOC ", "[Sighter]",    "Type=", "\t", "\"",
         "'",      "\x01",  "\xff",    "\xc3",    "999999999999", "-1"},
        {64, 4});
}

TEST(Fuzz, ConfigurationAndSettingsReadersFinishOnMutatedFiles) {
    QTemporaryDir dir;
    ScriptedPrompter prompts;
    PrompterGuard guard{&prompts};
    const QByteArray seeds[] = {
        "SITE: Test Cave\r\nPRISMDEF: STD 0.15 0\r\nDATUMDEF: North Pin 1000.0 2000.0 100.0 "
        "1.5\r\nLIMIT: A12 RECT 100 200 101 201\r\nFIELD: Unit\r\nUnit: INPUT UNIT\r\nUnit: "
        "VARLEN 6\r\nFIELD: Code\r\nCode: INPUT MENU\r\nCode: MENU BONE FLAKE\r\nCode: "
        "CARRY\r\nFIELD: X\r\nX: INPUT INSTRUMENT\r\n",
        "[Sighter]\r\nPointTable=Points\r\nunitfields=Unit,ID\r\n[Unit]\r\nType=UNIT\r\n"
        "Length=6\r\n[ID]\r\nType=TEXT\r\n[BUTTON1]\r\nCaption=Go\r\n"};
    // The fixed seed makes every run see the same 1500 inputs, alternating between the CFG-style
    // seed and the INI-style seed.
    std::mt19937 rng(20261213);
    const QString path = dir.filePath("f.cfg");
    for (int round = 0; round < 1500; ++round) {
        QByteArray text = seeds[round % 2];
        // 1 + rng() % 6 applies between one and six mutations in a row.
        for (int k = 1 + int(rng() % 6); k > 0; --k) text = mutate(text, rng);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
        f.close();
        const FieldConfig c = ReadFieldConfig(path);
        // Beyond returning, only these two rules are checked: the field count stays within
        // kMaxFields, and names and types stay paired. ReadINI's result is not checked at all.
        EXPECT_LE(c.fieldCount(), kMaxFields);
        SighterFieldList l;
        ReadSighterFieldList(path, l);
        EXPECT_EQ(l.fieldTypes.size(), l.fieldNames.size());
        IniVars v{{"Type", {}, {}}, {"PointTable", {}, {}}};
        ReadINI(path, "[Unit]", v);
    }
}

}  // namespace
