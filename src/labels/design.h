#pragma once
// Label designs: the elements placed on one label, stored by name in the database settings
// file ("[LabelNames]", "[sheetLabelNames]" and one "[LabelDef:<name>]" section each).
// Coordinates are twips from the label's top-left corner.

#include <QString>
#include <QStringList>
#include <QVector>

namespace qx::labels {

enum class ElementKind { Normal, Bold, Linked, Squid, Box, Line };

struct Element {
    ElementKind kind = ElementKind::Normal;
    QString text;      // caption; "table:field" for linked ones; unused by boxes and lines
    double top = 0;    // lines: their y
    double left = 0;   // lines: their left end
    double right = 0;  // lines: their right end
};

struct LabelDesign {
    QString name;
    QVector<Element> elements;
    bool barcode = false;
    bool centerBarcode = false;
};

// Side of a check box, twips.
inline constexpr double kBoxSide = 200;

// Empty when `name` can name a design; else the message. Names go into a section header, so
// "[", "]", control characters, blanks at either end and more than 50 characters are refused.
QString checkDesignName(const QString& name);

// The repeated "LabelName" keys of "[LabelNames]" and "[sheetLabelNames]".
QStringList designNames(const QString& iniFile);
QStringList sheetDesignNames(const QString& iniFile);

// Reads "[LabelDef:<name>]". Text elements are "caption,top,left" read from the right, so a
// caption may itself hold commas. False when the section holds nothing.
bool readDesign(const QString& iniFile, const QString& name, LabelDesign* out);

// Writes the design's section and puts its name last in both name lists (WriteLabelInfo).
bool writeDesign(const QString& iniFile, const LabelDesign& design);

// Takes the name off both lists and empties its section.
bool deleteDesign(const QString& iniFile, const QString& name);

// The ID an object's Unit-ID text shows: trimmed, upper case, without the check suffix
// (the part before the first ".").
QString printedId(const QString& id);

// Numbers as the design section stores them: single precision, shortest text ("120", "1234.5").
QString designNumber(double v);

}  // namespace qx::labels
