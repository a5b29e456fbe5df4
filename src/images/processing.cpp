/*
 * Processes artifact photographs. It paints the background around an artifact that stands beside a
 * scale (auto fill), checks manual crops and prints captions. The camera log records which
 * artifact row each camera shot belongs to and numbers the shots consecutively, and saving turns a
 * camera file into a stored artifact JPEG. matchCameraFile finds the pending rows for a camera
 * file by the trailing number of its name. saveProcessed then writes the picture, reads it back,
 * writes the thumbnail and updates the row in that order, and deletes the camera file only after
 * the updated row has been read back. Failures come back as message text in the result structs.
 */
#include "images/processing.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QImageReader>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <vector>

#include "database/coretables.h"
#include "database/database.h"
#include "database/transaction.h"
#include "shell/version.h"

namespace qx::img {

Hsv rgb2hsv(int r, int g, int b) {
    const int mx = std::max({r, g, b});
    const int mn = std::min({r, g, b});
    Hsv o;
    // v and s lie in 0..1 and h in degrees; a grey pixel returns before h is set. Examples:
    // (255,0,0) gives hue 0, (0,0,255) gives 4*60 = 240, (255,0,128) gives (0-128)/255*60 ≈ -30.1,
    // wrapped to about 329.9.
    o.v = mx / 255.0;
    o.s = mx == 0 ? 0.0 : double(mx - mn) / mx;
    if (mx == mn) return o;  // grey: no hue
    const double d = mx - mn;
    double h;
    if (mx == r)
        h = (g - b) / d;
    else if (mx == g)
        h = 2 + (b - r) / d;
    else
        h = 4 + (r - g) / d;
    h *= 60;
    if (h < 0) h += 360;
    o.h = h;
    return o;
}

// ------------------------------------------------------------------ Auto Fill

namespace {

// Bit flags combined per pixel: one pixel can be White and LowSat at once. classify never sets
// Dark and Background together.
enum Kind : unsigned char { Other = 0, White = 1, Dark = 2, Background = 4, LowSat = 8 };

// One Fill per run: kinds_ are classified once from the unchanged picture, and all painting goes
// into work_, which replaces the picture only when the run succeeds.
class Fill {
  public:
    // img_ and o_ are references, so a Fill must not outlive the picture or the options; autoFill
    // uses it as a temporary.
    Fill(QImage& img, const AutoFillOptions& o)
        : img_(img), o_(o), w_(img.width()), h_(img.height()) {
        const QRgb f = kFillColour.rgb();
        fill_ = f;
    }

    AutoFillResult run() {
        AutoFillResult r;
        // Pictures under 20 pixels on a side fail with the same message as a missing scale.
        if (w_ < 20 || h_ < 20) {
            r.message = QString::fromLatin1(kNoScale);
            return r;
        }
        // The background hue h0_ is sampled at the middle column, row 10 (or the last row of a
        // shorter picture); classify compares every pixel's hue with it.
        const QRgb ref = img_.pixel(w_ / 2, std::min(10, h_ - 1));
        h0_ = rgb2hsv(qRed(ref), qGreen(ref), qBlue(ref)).h;
        classify();

        // Scale edge on the middle row.
        const int ym = h_ / 2;
        int scale = -1;
        // The scale's edge is the first White pixel on the middle row within the left 40 %. L lies
        // 2 % of the width beyond it.
        for (int x = 0; x <= int(0.4 * w_) && x < w_; ++x)
            if (is(x, ym, White)) {
                scale = x;
                break;
            }
        if (scale < 0) {
            r.message = QString::fromLatin1(kNoScale);
            return r;
        }
        const int L = std::min(w_ - 1, scale + int(0.02 * w_));

        // Right limit.
        int R = L;
        bool any = false;
        const int stepX = std::max(1, int(0.025 * w_));
        const int stepY = std::max(1, int(0.05 * h_));
        // Rows from 20 % to 80 % of the height, every 5 %, are scanned from the right edge
        // leftwards in steps of 2.5 % of the width. A row stops at the first Background pixel,
        // which moves R to the right, or at White or Dark. Because a row only looks right of the
        // current R, R ends at the rightmost hit, and 5 % of the width is added. Without any hit,
        // R is the last column.
        for (int y = int(0.2 * h_); y <= int(0.8 * h_) && y < h_; y += stepY) {
            for (int x = w_ - 1; x > R; x -= stepX) {
                if (is(x, y, Background)) {
                    R = x;
                    any = true;
                    break;
                }
                if (is(x, y, White) || is(x, y, Dark)) break;
            }
        }
        R = any ? std::min(w_ - 1, R + int(0.05 * w_)) : w_ - 1;
        if (R <= L) {
            r.message = QString::fromLatin1(kNoGap);
            return r;
        }

        // Top and bottom limits, from the column just right of the scale's edge.
        const int cx = std::min(w_ - 1, L + 10);
        int yTop = h_ / 2, yBottom = h_ / 2;
        for (int y = 0; y <= h_ / 2; ++y)
            if (is(cx, y, White)) {
                yTop = y;
                break;
            }
        for (int y = h_ - 1; y >= h_ / 2; --y)
            if (is(cx, y, White)) {
                yBottom = y;
                break;
            }
        int T = 0, B = h_ - 1;
        for (int y = yTop - 1; y >= 0; --y)
            if (!rowHas(y, L, R, Background)) {
                T = y;
                break;
            }
        for (int y = yBottom + 1; y < h_; ++y)
            if (!rowHas(y, L, R, Background)) {
                B = y;
                break;
            }

        // The gap between the scale and the artifact.
        int gap = -1;
        // The gap is the first column from L to the middle whose rows T..B hold no White; G lies
        // 50 pixels beyond it and must stay left of R.
        for (int x = L; x <= w_ / 2; ++x) {
            if (late()) return timeout();
            bool white = false;
            for (int y = T; y <= B && !white; ++y) white = is(x, y, White);
            if (!white) {
                gap = x;
                break;
            }
        }
        if (gap < 0 || gap + 50 >= R) {
            r.message = QString::fromLatin1(kNoGap);
            return r;
        }
        const int G = gap + 50;

        // Work on a copy: a late stop leaves the picture as it was.
        work_ = img_.convertToFormat(QImage::Format_RGB32);
        // A negative edge protection is treated as 0.
        const int E = std::max(0, o_.edgeProtect);
        int leftmost = R;
        // Rows from the middle upwards, then downwards.
        for (int dir : {-1, 1}) {
            const int limit = dir < 0 ? T : B;
            bool open = false;  // a row without an edge: the rest is background
            for (int y = dir < 0 ? ym : ym + 1; dir < 0 ? y >= limit : y <= limit; y += dir) {
                if (late()) return timeout();
                if (open) {
                    paint(y, G, R);
                    continue;
                }
                int edge = -1;
                for (int x = R; x >= G; --x)
                    if (isEdge(x, y)) {
                        edge = x;
                        break;
                    }
                if (edge < 0) {
                    open = true;
                    paint(y, G, R);
                    continue;
                }
                leftmost = std::min(leftmost, edge);
                blend(edge + E, y);
                paint(y, edge + E + 1, R);
            }
        }
        // The artifact's left side, row by row, from G rightwards.
        for (int y = T; y <= B; ++y) {
            if (late()) return timeout();
            for (int x = G; x <= R; ++x)
                if (isEdge(x, y)) {
                    blend(x - E, y);
                    paint(y, G, x - E - 1);
                    break;
                }
        }
        // Its top and bottom, column by column.
        for (int x = std::max(G, leftmost - E); x <= R; ++x) {
            if (late()) return timeout();
            for (int y = T; y <= B; ++y)
                if (isEdge(x, y)) {
                    blend(x, y - E);
                    for (int yy = T; yy < y - E; ++yy) set(x, yy);
                    break;
                }
            for (int y = B; y >= T; --y)
                if (isEdge(x, y)) {
                    blend(x, y + E);
                    for (int yy = y + E + 1; yy <= B; ++yy) set(x, yy);
                    break;
                }
        }
        // Margins.
        for (int y = 0; y < T; ++y) paint(y, 0, w_ - 1);
        for (int y = 0; y < h_; ++y) paint(y, 0, L - 1);
        for (int y = T; y < h_; ++y) paint(y, R + 1, w_ - 1);
        for (int y = B + 1; y < h_; ++y) paint(y, 0, w_ - 1);

        img_ = work_;
        r.ok = true;
        // The crop is inclusive of L, T, R and B.
        r.crop = QRect(QPoint(L, T), QPoint(R, B));
        return r;
    }

  private:
    void classify() {
        kinds_.assign(size_t(w_) * size_t(h_), Other);
        // One conversion to RGB32 gives direct scanline access. White needs v > 0.8 and s < 0.2;
        // LowSat needs s < 0.25; a pixel with v <= 0.15 is Dark and never Background.
        const QImage src = img_.convertToFormat(QImage::Format_RGB32);
        for (int y = 0; y < h_; ++y) {
            const QRgb* line = reinterpret_cast<const QRgb*>(src.constScanLine(y));
            unsigned char* k = &kinds_[size_t(y) * size_t(w_)];
            for (int x = 0; x < w_; ++x) {
                const Hsv c = rgb2hsv(qRed(line[x]), qGreen(line[x]), qBlue(line[x]));
                unsigned char v = Other;
                if (c.v > 0.8 && c.s < 0.2) v |= White;
                if (c.s < 0.25) v |= LowSat;
                if (c.v <= 0.15) {
                    v |= Dark;
                } else if (hueClose(c.h)) {
                    v |= Background;
                }
                k[x] = v;
            }
        }
    }
    bool hueClose(double h) const {
        // Grey against grey only.
        if (h < 0 || h0_ < 0) return h < 0 && h0_ < 0;
        // The distance is taken around the hue circle: 350 against 10 gives 20, which is compared
        // with the sensitivity.
        double d = std::fabs(h - h0_);
        if (d > 180) d = 360 - d;
        return d <= o_.sensitivity;
    }
    // No bounds check; every caller keeps x and y inside the picture.
    bool is(int x, int y, Kind k) const { return kinds_[size_t(y) * size_t(w_) + size_t(x)] & k; }
    // The artifact's edge: white, weakly coloured, dark or not background.
    bool isEdge(int x, int y) const {
        const unsigned char k = kinds_[size_t(y) * size_t(w_) + size_t(x)];
        return (k & (White | LowSat | Dark)) || !(k & Background);
    }
    bool rowHas(int y, int from, int to, Kind k) const {
        for (int x = from; x <= to; ++x)
            if (is(x, y, k)) return true;
        return false;
    }
    void set(int x, int y) {
        // Points outside the picture are ignored; paint clips its range the same way, and from >
        // to paints nothing.
        if (x < 0 || y < 0 || x >= w_ || y >= h_) return;
        reinterpret_cast<QRgb*>(work_.scanLine(y))[x] = fill_;
    }
    void paint(int y, int from, int to) {
        if (y < 0 || y >= h_) return;
        from = std::max(0, from);
        to = std::min(w_ - 1, to);
        QRgb* line = reinterpret_cast<QRgb*>(work_.scanLine(y));
        for (int x = from; x <= to; ++x) line[x] = fill_;
    }
    void blend(int x, int y) {
        if (x < 0 || y < 0 || x >= w_ || y >= h_) return;
        QRgb& p = reinterpret_cast<QRgb*>(work_.scanLine(y))[x];
        // (p + fill) * 128 / 256 is the mean of the two: red 200 against a fill red of 100 gives
        // 150. A pixel that already has the fill colour is left alone.
        if (p == fill_) return;
        p = qRgb((qRed(p) + qRed(fill_)) * 128 / 256, (qGreen(p) + qGreen(fill_)) * 128 / 256,
                 (qBlue(p) + qBlue(fill_)) * 128 / 256);
    }
    // The deadline is only checked when a clock callback is given, and only once per row or column
    // of the fill loops, not during classify.
    bool late() const { return o_.elapsedMs && o_.elapsedMs() > o_.timeoutMs; }
    AutoFillResult timeout() const {
        // ok stays false, and the picture is untouched because work_ was never copied back.
        AutoFillResult r;
        r.message = QString::fromLatin1(kFillTimeout);
        return r;
    }

    QImage& img_;
    QImage work_;
    const AutoFillOptions& o_;
    int w_, h_;
    double h0_ = -1;
    QRgb fill_;
    std::vector<unsigned char> kinds_;
};

}  // namespace

AutoFillResult autoFill(QImage& picture, const AutoFillOptions& options) {
    // The picture changes only when the result is ok.
    return Fill(picture, options).run();
}

std::optional<QRect> manualCrop(QPoint from, QPoint to, QSize picture) {
    // The corners may be given in any order; negative coordinates are moved to 0. Example: from
    // (50,40) to (5,5) gives (5,5)-(50,40), 46 by 36 pixels.
    QRect r(QPoint(std::min(from.x(), to.x()), std::min(from.y(), to.y())),
            QPoint(std::max(from.x(), to.x()), std::max(from.y(), to.y())));
    if (r.left() < 0) r.setLeft(0);
    if (r.top() < 0) r.setTop(0);
    // Both sides must be over 10 pixels. A rectangle reaching past the right or bottom edge is
    // refused, not clipped.
    if (r.width() <= 10 || r.height() <= 10) return std::nullopt;
    if (r.right() >= picture.width() || r.bottom() >= picture.height()) return std::nullopt;
    return r;
}

void printCaption(QImage& picture, const QString& text, QFont font, const QColor& colour,
                  QPoint position, double scale, int labelWidth) {
    if (text.trimmed().isEmpty()) return;
    constexpr double kMaxPoints = 400;
    double size = std::max(1.0, font.pointSizeF() * scale);
    font.setPointSizeF(size);
    // Points of the picture: it is painted at 72 dpi so one point is one pixel.
    picture.setDotsPerMeterX(2835);
    picture.setDotsPerMeterY(2835);
    // The size grows one point at a time from the scaled size, until the text is at least
    // labelWidth wide or 400 points is reached; it never shrinks. Example: 10 points at scale 2
    // start at 20.
    while (size < kMaxPoints) {
        const QFontMetricsF m(font, &picture);
        if (m.horizontalAdvance(text) >= labelWidth) break;
        size += 1;
        font.setPointSizeF(size);
    }
    QPainter p(&picture);
    p.setFont(font);
    p.setPen(colour);
    const QFontMetricsF m(font, &picture);
    // drawText places the baseline at the point, so the ascent is added to make `position` the
    // top-left corner of the text.
    p.drawText(QPointF(position) + QPointF(0, m.ascent()), text);
}

// ------------------------------------------------------------------ camera log

CameraLog::CameraLog(db::Database& db, int unitWidth, int idWidth)
    : db_(db), unitWidth_(unitWidth), idWidth_(idWidth) {
    // The log starts one past the highest image number in the database.
    start_ = suggestedStart();
}

qint64 CameraLog::suggestedStart() {
    return db::ArtifactImageQueries(db_).maxImageNumber() + 1;
}

bool CameraLog::numberPending(qint64 n) {
    return !db::ArtifactImageQueries(db_).pending(n).empty();
}

CameraLog::AddResult CameraLog::add(const QString& typed, bool verify,
                                    const std::function<bool()>& proceed) {
    AddResult r;
    // The input is upper-cased and split at its first dash. The check-digit callbacks see the ID
    // before a dot is cut off, and both are optional.
    const QString text = typed.trimmed().toUpper();
    const int dash = text.indexOf(u'-');
    if (dash < 0) {
        r.message = QStringLiteral("Enter as Unit-ID");
        return r;
    }
    const QString unit = text.left(dash).trimmed();
    QString id = text.mid(dash + 1);
    if (checkDigitOk && !checkDigitOk(unit, id.trimmed()) &&
        !(parityProceed && parityProceed(unit + u'-' + id.trimmed()))) {
        r.outcome = Outcome::Declined;
        return r;
    }
    const int dot = id.indexOf(u'.');
    // Everything after a dot is dropped: "A12-34.5" gives ID "34".
    if (dot >= 0) id = id.left(dot);
    id = id.trimmed();
    // Unit and ID become a folder and a file name.
    if (!isSafeComponent(unit) || !isSafeComponent(id)) {
        r.message = QStringLiteral("Enter as Unit-ID");
        return r;
    }
    if (unit.size() > unitWidth_ || db::idTooLong(id, idWidth_)) {
        r.message = QStringLiteral("Unit or ID too long");
        return r;
    }
    if (checkLookup) checkLookup(unit, id);
    const QString stored = db::JustifyID(id, idWidth_);
    db::ArtifactImageQueries q(db_);
    if (verify && !q.objectInContext(unit, stored)) {
        r.message = QStringLiteral("Artifact not found in Database.");
        return r;
    }
    // An object that already has pictures needs `proceed`, and a missing `proceed` declines. The
    // new row takes the next suffix, or 0 for a first picture, and the next image number after the
    // log's end.
    const std::optional<int> last = q.maxSuffix(unit, stored);
    if (last && !(proceed && proceed())) {
        r.outcome = Outcome::Declined;
        return r;
    }
    db::ArtifactImageRow row;
    row.unit = unit;
    row.id = stored;
    row.suffix = last ? *last + 1 : 0;
    row.imageNumber = end() + 1;
    qint64 rowid = 0;
    if (!q.insert(row, &rowid)) {
        r.message = db_.lastError().description;
        return r;
    }
    // Memory is updated only after a successful insert. Every tenth entry asks for a reminder.
    entries_.push_back({rowid, unit, stored, row.imageNumber});
    r.outcome = Outcome::Added;
    r.reminder = entries_.size() % 10 == 0;
    return r;
}

QString CameraLog::reminderText() const {
    if (entries_.isEmpty()) return {};
    const LogEntry& e = entries_.last();
    // The ID is trimmed of its justification padding for display.
    return QStringLiteral("After the photo for ") + e.unit + u'-' + e.id.trimmed() +
           QStringLiteral("is taken, verify that the last image number in the camera is ") +
           QString::number(end());
}

bool CameraLog::change(int index, qint64 number) {
    if (index < 0 || index >= entries_.size() || number <= 0) return false;
    // The row is changed first; the entry changes only when that succeeds.
    if (!db::ArtifactImageQueries(db_).setImageNumber(entries_[index].rowid, number)) {
        error_ = db_.lastError().description;
        return false;
    }
    entries_[index].number = number;
    // The end number is start + count - 1: a larger number moves the start.
    if (number > end()) start_ = number - entries_.size() + 1;
    return true;
}

bool CameraLog::remove(int index, bool renumber) {
    if (index < 0 || index >= entries_.size()) return false;
    db::ArtifactImageQueries q(db_);
    // The delete and the renumbering commit together, and the in-memory entries change only after
    // the commit. With renumber, each later entry's number drops by one.
    db::Transaction tx(db_);
    if (!tx.ok() || !q.remove(entries_[index].rowid)) {
        error_ = db_.lastError().description;
        return false;
    }
    if (renumber)
        for (int i = index + 1; i < entries_.size(); ++i)
            if (!q.setImageNumber(entries_[i].rowid, entries_[i].number - 1)) {
                error_ = db_.lastError().description;
                return false;
            }
    if (!tx.commit()) {
        error_ = db_.lastError().description;
        return false;
    }
    if (renumber)
        for (int i = index + 1; i < entries_.size(); ++i) --entries_[i].number;
    entries_.removeAt(index);
    return true;
}

// ------------------------------------------------------------------ processing

QStringList cameraFiles(const QString& folder) {
    // Only .jpg and .jpeg names, sorted by name and returned as full paths.
    QStringList out = QDir(folder).entryList({QStringLiteral("*.jpg"), QStringLiteral("*.jpeg")},
                                             QDir::Files, QDir::Name);
    for (QString& f : out) f = QDir(folder).filePath(f);
    return out;
}

CameraMatch matchCameraFile(db::Database& db, const QString& fileName) {
    CameraMatch m;
    m.number = cameraImageNumber(QFileInfo(fileName).fileName());
    // A file name without a usable number gives no rows.
    if (m.number) m.rows = db::ArtifactImageQueries(db).pending(*m.number);
    return m;
}

bool writeArtifactJpeg(const QImage& picture, const QString& path, const QString& comment,
                       QString* error) {
    // Saved as RGB888 JPEG at quality 90, with a Description and a Software text field.
    return writeImageFile(picture.convertToFormat(QImage::Format_RGB888), path, "jpg", 90,
                          {{QStringLiteral("Description"), comment},
                           {QStringLiteral("Software"), QStringLiteral("Quarrix " QX_VERSION)}},
                          error);
}

SaveResult saveProcessed(db::Database& db, const QImage& picture, const db::ArtifactImageRow& row,
                         const QString& destination, const QString& source,
                         const std::function<Overwrite(const QString&)>& ask,
                         const PictureWriter& writer) {
    SaveResult r;
    const QString unit = row.unit.trimmed(), id = row.id.trimmed();
    if (!isSafeComponent(unit) || !isSafeComponent(id)) {
        r.message = QStringLiteral("%1-%2 cannot be used as a file name.").arg(unit, id);
        return r;
    }
    if (picture.isNull()) {
        r.message = QStringLiteral("No picture to save.");
        return r;
    }
    const QString folder = folderNoCase(destination, unit);
    if (folder.isEmpty()) {
        r.message = QStringLiteral("Cannot create the folder ") + QDir(destination).filePath(unit);
        return r;
    }
    ImageFolders dest;
    dest.imagePath = destination;
    dest.imageType = QStringLiteral("jpg");

    // The name: the row's suffix unless that image exists and is to be kept.
    int suffix = row.suffix;
    QString name = artifactImageName(unit, id, suffix, QStringLiteral("jpg"));
    QString existing = findNoCase(folder, name);
    if (!existing.isEmpty()) {
        // Without `ask` an existing file cancels. No picks a suffix above both the row's suffix
        // and the largest suffix stored for the object, skipping names on disk (any case) and keys
        // in the database. Yes keeps the existing file's spelling and writes over it.
        const Overwrite a = ask ? ask(existing) : Overwrite::Cancel;
        if (a == Overwrite::Cancel) {
            r.cancelled = true;
            return r;
        }
        if (a == Overwrite::No) {
            db::ArtifactImageQueries q(db);
            suffix = std::max(suffix, q.maxSuffix(row.unit, row.id).value_or(0));
            do {
                ++suffix;
                name = artifactImageName(unit, id, suffix, QStringLiteral("jpg"));
            } while (!findNoCase(folder, name).isEmpty() || q.byKey(row.unit, row.id, suffix));
            existing.clear();
        }
    }
    const QString target = existing.isEmpty() ? QDir(folder).filePath(name) : existing;

    // 1. The picture, written whole and read back.
    QString error;
    // The writer is passed in. Its failure keeps the camera file, and nothing in the database has
    // changed yet.
    if (!writer(picture, target, unit + u'-' + id, &error)) {
        r.message =
            QStringLiteral("The image was not saved (%1); the camera file is kept.").arg(error);
        return r;
    }
    QImageReader check(target);
    if (check.size() != picture.size() || check.read().isNull()) {
        // What was written is useless; a file that was there before has been replaced on
        // the user's word, a new one goes again.
        if (existing.isEmpty()) QFile::remove(target);
        r.message = QStringLiteral(
                        "The image written to %1 cannot be read back; the camera file "
                        "is kept.")
                        .arg(target);
        return r;
    }
    r.imagePath = target;
    r.suffix = suffix;

    // 2. Its thumbnail, from the picture in memory.
    const QString thumb = artifactThumbnail(dest, unit, QFileInfo(target).fileName(), true);
    if (!thumb.isEmpty() && makeThumbnail(picture, thumb, ThumbnailRule::Fit, kProcessCell, &error))
        r.thumbnailPath = thumb;

    // 3. The row, checked after the commit.
    db::ArtifactImageQueries q(db);
    {
        db::Transaction tx(db);
        if (!tx.ok() || !q.markProcessed(row.rowid, suffix) ||
            (!r.thumbnailPath.isEmpty() && q.ensureThumbnailField() &&
             !q.setThumbnailChecked(row.rowid, true)) ||
            !tx.commit()) {
            r.message = QStringLiteral(
                            "The image was saved as %1, but its row was not updated "
                            "(%2); the camera file is kept.")
                            .arg(target, db.lastError().description);
            return r;
        }
    }
    // The row is read back by its key, so it must be processed and be the same row; otherwise the
    // camera file stays even though the picture and row are saved.
    const auto saved = q.byKey(row.unit, row.id, suffix);
    if (!saved || !saved->processed || saved->rowid != row.rowid) {
        r.message = QStringLiteral(
                        "The row of %1-%2 could not be read back; the camera file is "
                        "kept.")
                        .arg(unit, id);
        return r;
    }
    r.ok = true;
    // 4. Only now the camera file goes.
    if (!source.isEmpty() &&
        QFileInfo(source).canonicalFilePath() != QFileInfo(target).canonicalFilePath())
        r.sourceRemoved = QFile::remove(source);
    return r;
}

}  // namespace qx::img
