#pragma once
// Photographs taken with an unconnected camera: the log of which camera image number
// holds which object, and the processing of the camera files (background fill, crop,
// caption, saving as the object's artifact image).
//
// Data first: a camera file is removed only after its artifact image is written and read
// back and its row is updated; an existing artifact image is never replaced without
// asking; any failure leaves the camera file and the row as they were.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <optional>

#include "database/imagequeries.h"
#include "images/imagestore.h"

namespace qx::db {
class Database;
}

namespace qx::img {

// --- Colour

struct Hsv {
    double h = -1;  // degrees 0..360, -1 for grey
    double s = 0;   // 0..1
    double v = 0;   // 0..1
};
// The hexcone conversion of 0..255 components.
Hsv rgb2hsv(int r, int g, int b);

// The colour that replaces the background.
inline const QColor kFillColour(132, 207, 239);

// --- Auto Fill

struct AutoFillOptions {
    int sensitivity = 70;  // hue tolerance, degrees
    int edgeProtect = 2;   // pixels kept between the artifact's edge and the fill
    // Milliseconds since the fill started (a clock of the caller's; none: never late).
    std::function<qint64()> elapsedMs;
    qint64 timeoutMs = 5000;
};

struct AutoFillResult {
    bool ok = false;
    QString message;  // why the picture was left unchanged
    QRect crop;       // L..R x T..B, source pixels
};

inline constexpr const char* kNoGap = "Error: Could not locate gap between scale and artifact.";
inline constexpr const char* kNoScale = "Error: Could not locate the scale at the left.";
inline constexpr const char* kFillTimeout = "Image could not be filled";

// Replaces the background around the artifact by kFillColour. The picture is changed only
// when the result is ok.
AutoFillResult autoFill(QImage& picture, const AutoFillOptions& options = {});

// The crop region of a rectangle dragged from `from` to `to` (source pixels, corners
// included): clipped at 0; nullopt when it does not lie inside the picture or a side is 10
// pixels or less.
std::optional<QRect> manualCrop(QPoint from, QPoint to, QSize picture);

// Prints `text` onto the picture at `position` (picture pixels, top left of the text) with
// the label's font scaled by `scale` (picture width / shown width), then raised by whole
// points while the text is narrower than `labelWidth` picture pixels (at most 400 points).
void printCaption(QImage& picture, const QString& text, QFont font, const QColor& colour,
                  QPoint position, double scale, int labelWidth);

// --- The camera log ("Take Artifact Images")

struct LogEntry {
    qint64 rowid = 0;
    QString unit, id;  // unit upper case, id justified
    qint64 number = 0;
};

class CameraLog {
  public:
    CameraLog(db::Database& db, int unitWidth, int idWidth);

    // 1 + the largest image number in ArtifactImages (1 when there is none).
    qint64 suggestedStart();
    qint64 start() const { return start_; }
    void setStart(qint64 n) { start_ = n; }
    qint64 end() const { return start_ + qint64(entries_.size()) - 1; }
    // A photograph waiting for processing already holds this number.
    bool numberPending(qint64 n);

    enum class Outcome { Added, Refused, Declined };
    struct AddResult {
        Outcome outcome = Outcome::Refused;
        QString message;        // the refusal, for the user
        bool reminder = false;  // after every tenth entry
    };
    // The check digit of a typed object (the records subsystem's rule, given by the host);
    // when it fails, `parityProceed` is asked ("Parity Error -- UNIT-ID").
    std::function<bool(const QString& unit, const QString& id)> checkDigitOk;
    std::function<bool(const QString& unitId)> parityProceed;
    // "Look for Records": tells the user when the typed object is in the look-up table
    // (given by the host while the look-up is on; the entry goes on either way).
    std::function<void(const QString& unit, const QString& id)> checkLookup;

    // Logs the next photograph for the typed Unit-ID. `verify`: the object must be in
    // Context. `proceed` is asked whether an object photographed before gets another one.
    AddResult add(const QString& typed, bool verify, const std::function<bool()>& proceed);
    // The reminder after every tenth entry.
    QString reminderText() const;
    // "Change #": the entry's row gets `number`; the end follows when it is larger.
    bool change(int index, qint64 number);
    // Deletes the entry's row; `renumber` lowers the numbers of the later entries by one.
    bool remove(int index, bool renumber);
    const QVector<LogEntry>& entries() const { return entries_; }
    const QString& error() const { return error_; }

  private:
    db::Database& db_;
    int unitWidth_, idWidth_;
    qint64 start_ = 1;
    QVector<LogEntry> entries_;
    QString error_;
};

// --- Processing camera files ("Process Images from Source")

// The camera files of a folder (*.jpg in any case), in name order.
QStringList cameraFiles(const QString& folder);

struct CameraMatch {
    std::optional<qint64> number;            // none: the name ends in no digits
    std::vector<db::ArtifactImageRow> rows;  // photographs waiting for this number
};
CameraMatch matchCameraFile(db::Database& db, const QString& fileName);

// Writes a finished picture as a JPEG file; replaceable to simulate a failing disk.
using PictureWriter = std::function<bool(const QImage& picture, const QString& path,
                                         const QString& comment, QString* error)>;
bool writeArtifactJpeg(const QImage& picture, const QString& path, const QString& comment,
                       QString* error);

struct SaveResult {
    bool ok = false;
    bool cancelled = false;
    QString message;
    QString imagePath;      // the artifact image written
    QString thumbnailPath;  // empty when the thumbnail could not be made
    int suffix = 0;
    bool sourceRemoved = false;
};

enum class Overwrite { Yes, No, Cancel };

// Saves `picture` as the artifact image of `row` under `destination` (the artifact image
// folder), makes its thumbnail, marks the row processed, and only then removes `source`.
// An existing image is replaced only when `ask` says Yes; No takes the next free suffix.
SaveResult saveProcessed(db::Database& db, const QImage& picture, const db::ArtifactImageRow& row,
                         const QString& destination, const QString& source,
                         const std::function<Overwrite(const QString& existing)>& ask,
                         const PictureWriter& writer = writeArtifactJpeg);

}  // namespace qx::img
