#pragma once
// Remembered window placement, kept in "[Forms]" of the program settings file as one
// "Form=<name>,<Left>,<Top>,<Height>,<Width>" line per window, in twips. Height and Width
// of -1000 mean the window was maximised; 0 and 0 that it was minimised (size not kept).

#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

namespace qx {

inline constexpr float kMaximised = -1000.0f;

struct FormPlacement {
    float left = 0, top = 0, height = 0, width = 0;
    bool operator==(const FormPlacement&) const = default;
};

enum class WindowShape { Normal, Maximised, Minimised };

// Where a window goes when it is loaded (twips).
struct FormRestore {
    double left = 0, top = 0;
    bool maximise = false;
    std::optional<double> height, width;
    bool operator==(const FormRestore&) const = default;
};

class FormPositionList {
  public:
    struct Entry {
        QString name;
        FormPlacement pos;
    };

    // Loads the joined value of the repeated `Form` key (pieces separated by code 1).
    void load(const QString& joined);
    // One "name,Left,Top,Height,Width" text per window, in list order.
    QStringList entries() const;

    // Records a window's placement in twips. Negative Left/Top are stored as 10.
    void record(const QString& name, double left, double top, double height, double width,
                WindowShape shape);
    // Placement for a window being loaded inside an area of `areaWidth` x `areaHeight`
    // twips. Left outside 0..areaWidth becomes 1, Top outside 0..areaHeight becomes 500.
    // A window seen for the first time is added and opens at 0,0 in its own size.
    FormRestore restore(const QString& name, double areaWidth, double areaHeight);

    // Whether `name` is listed, and whether it has a placement recorded (not just a bare
    // entry made when it was first loaded).
    bool hasEntry(const QString& name) const;
    bool hasPlace(const QString& name) const;

    const QVector<Entry>& list() const { return list_; }
    int FormCount() const { return static_cast<int>(list_.size()); }
    void clear() { list_.clear(); }

    // Parses one piece: the name before the first comma, up to three comma-ended numbers
    // for Left, Top and Height, and the number after the last comma for Width.
    static Entry parse(const QString& piece);

  private:
    Entry& entry(const QString& name);
    QVector<Entry> list_;
};

// The program-wide list, loaded at start-up and written at shut-down.
FormPositionList& formPositions();

// Reads "[Forms]" of `iniFile` into formPositions().
void loadFormPositions(const QString& iniFile);
// Writes formPositions() into "[Forms]" of `iniFile`.
bool saveFormPositions(const QString& iniFile);

}  // namespace qx
