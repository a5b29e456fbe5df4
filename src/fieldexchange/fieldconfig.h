#pragma once
// The field-recording program's configuration files. Quarrix reads them, never writes
// them, to learn which fields the field data hold and in which order.

#include <QString>
#include <QStringList>
#include <array>
#include <vector>

namespace qx::field {

enum InputType : short {
    InputNone = 0,
    InputText = 1,
    InputNumeric = 2,
    InputInstrument = 3,
    InputMenu = 4,
    InputUnit = 5,
    InputSqid = 6,
};

struct FieldDef {
    QString name;  // upper case
    short inputType = InputNone;
    QString prompt;  // at most 60 characters
    QString defaultValue;
    QString menuItems;  // each item upper case and followed by a tab
    short length = 0;
    bool carry = false;
    bool increment = false;
    short row = 0;
    short column = 0;
};

struct DatumDef {
    QString name;  // blank-padded to 35 characters
    double x = 0, y = 0, z = 0, height = 0;
};

struct UnitCorner {
    QString unit;     // blank-padded to 10 characters
    short shape = 1;  // 1 = rectangle
    double x = 0, y = 0;
};

inline constexpr int kMaxFields = 100;
inline constexpr int kMaxDatums = 100;
inline constexpr int kMaxUnitCorners = 1000;

// Desktop edition, parsed whole. On the first faulty statement parsing stops and
// errorCode/errorText describe it; what was parsed before stays.
struct FieldConfig {
    bool found = false;  // false when no file was at the path
    std::vector<FieldDef> fields;
    std::vector<DatumDef> datums;
    std::vector<UnitCorner> unitCorners;
    std::array<QString, 21> slots;  // settings slots 1..20 (index 0 unused)
    QString dataFileName;           // upper case
    short errorCode = 0;
    QString errorText;
    int linesRead = 0;  // physical lines read

    int fieldCount() const { return static_cast<int>(fields.size()); }
    // 0-based index of the field named `name` (case-insensitive), or -1.
    int fieldIndex(const QString& name) const;
};

// Reads a desktop-edition file. A missing file shows "CFG file not found" through the
// prompter and gives an empty result with error code 0.
FieldConfig ReadFieldConfig(const QString& path);

// Handheld edition: a settings-format file whose "[Sighter]" section names the point
// table; every other section (except "[BUTTON...]") is one field, in file order.
struct SighterFieldList {
    bool found = false;
    QString pointTable;
    QStringList fieldNames;
    QStringList unitFields;  // "unitfields" split at commas
    // In/out: preset by the caller; replaced by the first/second unit field only when the
    // file's UnitName/IDName keys are empty.
    QString unitFieldName;
    QString idFieldName;
    // Per-field "Type" and "Length" keys of each field section, in field order.
    QStringList fieldTypes;
    QStringList fieldLengths;
};

// Reads a handheld-edition file. A missing file is not created (it belongs to the field
// program); `found` is then false and every list empty.
void ReadSighterFieldList(const QString& path, SighterFieldList& out);

// Splits at commas with no trimming; an empty text gives no pieces.
QStringList SplitCommaList(const QString& text);

// The leading numeric value of a text, as the field program reads numbers: leading
// blanks skipped, then an optional sign, digits, a decimal point and an exponent;
// text without a leading number gives 0.
double leadingNumber(const QString& text);

}  // namespace qx::field
