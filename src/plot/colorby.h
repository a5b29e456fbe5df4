#pragma once
// Colouring the points of the current plot by the value of one field of a table with Unit
// and ID. One query reads (record counter, value) for every plotted shot; from then on
// every assignment is an in-memory re-mapping of value -> colour -> point, so a redraw
// costs one pass over the point set whatever the number of colours.
//
// Values are listed as lower-case text (Jet compares text without regard to case, so "AB"
// and "ab" are one value): booleans "true"/"false", integers plain, reals in their
// shortest round-trip form, dates ISO "yyyy-mm-dd". Numbers sort numerically, text
// without regard to case.

#include <QString>
#include <QStringList>
#include <array>
#include <vector>

#include "database/engine.h"
#include "selection/pointset.h"

namespace qx::plot {

inline constexpr int kSwatchCount = 11;
// Swatches 0..10: console palette entries 4..14.
inline constexpr std::array<Bgr, kSwatchCount> kDefaultSwatches = {
    128, 8388736, 32896, 12632256, 8421504, 16711680, 65280, 16776960, 255, 16711935, 65535};

struct ColorValue {
    QString text;  // lower case
    Bgr colour = 0;
    Bgr previous = 0;  // 0: none remembered
    bool changed = false;
    bool missing = false;
    bool hidden = false;  // its points take the background colour, which is not drawn
};

// The outcome of "Remove" / "Keep".
struct RemoveOutcome {
    std::int64_t pointsExcluded = 0;
    std::int64_t objectsDeleted = 0;  // workbook rows removed, whole objects
    std::int64_t missing = 0;         // objects not found in the workbook
    bool workbookReloaded = false;    // record counters changed: colouring must refresh
};

class ColorBy {
  public:
    std::array<Bgr, kSwatchCount> swatches = kDefaultSwatches;
    bool autoRedraw = false;
    int currentChoice = -1;  // CurrentChoice
    Bgr currentColor = 0;    // CurrentColor
    Bgr defaultColor = 65535;
    Bgr backColor = 986895;
    bool coloredByVariable = false;

    QString colorVar;    // "[table].[field]"
    QString colorTable;  // the table alone
    QString colorField;
    std::vector<ColorValue> values;
    // Per record counter: index into values, or -1 (no value, Null, or not loaded).
    std::vector<std::int32_t> valueOf;

    // "[colors]" of the database settings file: Color(1)..Color(11) and AutoRedraw. With no
    // non-zero swatch colour stored, the defaults stay.
    void loadSettings(const QString& iniFile);
    bool saveSettings(const QString& iniFile) const;

    enum class Refresh { Ok, NoRows, Error };
    // RefreshColors: lists the distinct values of table.field for the shots of dataTable,
    // selects swatch 9 and sets every point to the default colour.
    Refresh refresh(db::Database& db, const QString& dataTable, const QString& table,
                    const QString& field, PointSet& ps);
    // ColorVar with its first bracket pair removed: [Context].[Level] -> Context.[Level].
    QString caption() const;

    void selectSwatch(int i);               // ColorChoice_Click
    void changeColor(Bgr c, PointSet& ps);  // the selected swatch takes c, then Redraw
    // A click on value k; true when the caller should redraw (Auto Redraw).
    bool click(int k);
    void stroke(int k);  // the same without redraw (Ctrl held over the list)
    bool unique();       // true when the caller should redraw
    void same(PointSet& ps);
    bool reset();
    void original(PointSet& ps);
    // Marks the values equal to a code (trimmed, without case) missing and paints them in
    // the background colour. Returns how many values were marked.
    int assignMissing(const QStringList& codes);
    // "[Missing Values]" codes for the current variable ("table.field").
    QStringList missingCodes(const QString& iniFile) const;
    // Re-maps the changed values' colours into the point set; false when nothing changed.
    bool redraw(PointSet& ps);
    // Hides (or shows again) the points of value k; its colour stays listed. False for an
    // index outside the list.
    bool setShown(int k, bool shown, PointSet& ps);

    // Colour groups. The default name is the caption with its first "." as "-" + ".clr",
    // with path separators replaced.
    QString defaultGroupName() const;
    // Writes [Buttons] and [Colors]; values that cannot round-trip through the file (blank,
    // or holding line breaks or the list separator) are skipped and counted in *skipped.
    bool writeCFG(const QString& path, int* skipped = nullptr) const;
    // Reads a group and applies it (exact, case-sensitive match of the values); then Redraw.
    bool readCFG(const QString& path, PointSet& ps);

    // "Remove" (keep = false) or "Keep" the points of currentColor. Exclusion happens in
    // memory; only when the plot is a workbook are its objects deleted from the workbook's
    // own data table (whole objects, in one transaction), after which the workbook is
    // renumbered and read again. The site's own tables are never touched.
    RemoveOutcome removeByColour(db::Database* db, CurrentPlotState& st, bool keep);

  private:
    void assign(int k);
};

// Text of a value as listed: lower case, numbers shortest, booleans true/false.
QString valueText(const db::Statement& st, int column, int jetType);

}  // namespace qx::plot
