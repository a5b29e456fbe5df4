/*
 * Brings the ArtifactImages table in line with the picture files in the image folder and makes
 * missing thumbnails. updateArtifactFolder scans each unit's folder for pictures and its
 * Thumbnails folder for bitmaps. In one transaction it then marks, adds and removes rows, deletes
 * thumbnails whose pictures are gone, and makes the thumbnails that are missing. ThumbnailMarks
 * records each thumbnail made in batched transactions. Trace writes the name of the picture being
 * decoded, so that resumeArtifactFolder can report that picture as unreadable instead of decoding
 * it again, and then carries on with the rows still unmarked.
 */
#include "images/folderupdate.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <map>
#include <memory>

#include "database/database.h"
#include "database/imagequeries.h"
#include "database/transaction.h"
#include "shell/appdata.h"

namespace qx::img {

const char* const kNoImagePath =
    "You must set the folder containing artifact images first.  Select Tools | Options.";
const char* const kNoImageType =
    "You must set the image type (JPG or BMP) first.  Select Tools | Options.";

namespace {

// Thumbnails are committed in batches: a crash loses at most this many marks.
constexpr int kCommitEvery = 100;

// Thumbnail marks committed every kCommitEvery rows and at finish(): what is done stays done
// after a cancel or a crash, without a transaction per row. The first failure stops the
// marking (the thumbnails themselves are made) and is kept for the caller to report.
class ThumbnailMarks {
  public:
    ThumbnailMarks(db::Database& db, db::ArtifactImageQueries& q) : db_(db), q_(q) {}
    // Once a mark has failed, later marks are ignored. A transaction is opened when the first mark
    // after each commit arrives.
    void mark(std::int64_t rowid) {
        if (!error_.isEmpty()) return;
        if (!open_) open_ = std::make_unique<db::Transaction>(db_);
        if (!open_->ok() || !q_.setThumbnailChecked(rowid, true)) {
            error_ = db_.lastError().description;
            // The batch's uncommitted marks go with it, at most kCommitEvery - 1 rows.
            open_.reset();  // rolled back
            return;
        }
        // With kCommitEvery at 100, marks 1 to 100 commit together at the 100th, and the count
        // starts again.
        if (++rows_ >= kCommitEvery) finish();
    }
    // False when a mark or a commit failed (error()).
    bool finish() {
        // A commit error is kept only when no earlier error exists. Calling this with no open
        // transaction simply reports the state.
        if (open_ && !open_->commit() && error_.isEmpty()) error_ = db_.lastError().description;
        open_.reset();
        rows_ = 0;
        return error_.isEmpty();
    }
    QString error() const { return error_; }

  private:
    db::Database& db_;
    db::ArtifactImageQueries& q_;
    std::unique_ptr<db::Transaction> open_;
    int rows_ = 0;
    QString error_;
};

// The end of a thumbnail pass: marks committed, the trace cleared; a failed mark is reported.
FolderUpdateResult endThumbnails(FolderUpdateResult& r, ThumbnailMarks& marks, Progress& progress) {
    // r.ok reflects only the marks, so a cancelled pass or one with unreadable pictures can still
    // be ok.
    const bool marked = marks.finish();
    progress.end();
    r.ok = marked;
    if (!marked)
        r.message = QStringLiteral("Thumbnails were made, but they could not all be recorded: ") +
                    marks.error();
    return r;
}

// Rows and files meet on unit and ID without regard to case, and on the image suffix.
QString keyOf(const QString& unit, const QString& id, int suffix) {
    // Parts are trimmed and lowercased so "a1" and "A1 " meet. The separator keeps unit "A1" with
    // ID "2" apart from unit "A" with ID "12".
    return unit.trimmed().toLower() + QChar(0x1f) + id.trimmed().toLower() + QChar(0x1f) +
           QString::number(suffix);
}

class Trace {
  public:
    explicit Trace(const QString& path) : path_(path.isEmpty() ? defaultTracePath() : path) {}
    // Each name overwrites the file as a single line, and clear() empties it, so the file holds at
    // most the picture being decoded.
    void name(const QString& fileName) { write(fileName.toUtf8() + '\n'); }
    void clear() { write({}); }

  private:
    void write(const QByteArray& text) {
        QFile f(path_);
        // A trace that cannot be written is ignored; the pass goes on.
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            f.write(text);
            f.flush();
        }
    }
    QString path_;
};

bool preconditions(db::Database& db, const ImageFolders& f, FolderUpdateResult& r) {
    if (f.imagePath.trimmed().isEmpty()) {
        r.message = QString::fromLatin1(kNoImagePath);
        return false;
    }
    if (f.imageType.trimmed().isEmpty()) {
        r.message = QString::fromLatin1(kNoImageType);
        return false;
    }
    // An unmounted or renamed folder must not look like a folder whose pictures are gone.
    if (!QFileInfo(f.imagePath).isDir()) {
        r.message = QStringLiteral("Folder %1 not found.").arg(f.imagePath);
        return false;
    }
    db::ArtifactImageQueries q(db);
    if (!q.tableExists()) {
        r.message = QStringLiteral("The table ArtifactImages is missing.");
        return false;
    }
    if (!q.ensureThumbnailField()) {
        r.message = db.lastError().description;
        return false;
    }
    return true;
}

struct Found {
    QString unit, id;
    int suffix = 0;
    QString path;
    bool hasThumbnail = false;
    qint64 rowid = 0;
};

// Makes the thumbnail of `path`, naming it in the trace while it is decoded.
bool thumbnailOf(const ImageFolders& f, const QString& unit, const QString& path, Trace& trace,
                 QString* error) {
    const QString name = QFileInfo(path).fileName();
    const QString target = artifactThumbnail(f, unit, name, true);
    if (target.isEmpty()) {
        *error = QStringLiteral("Cannot create the thumbnail folder of ") + unit;
        return false;
    }
    trace.name(name);
    const bool ok = makeThumbnail(path, target, ThumbnailRule::Cover, kProcessCell, error);
    trace.clear();
    return ok;
}

}  // namespace

QString defaultTracePath() {
    return appDataWritePath(QStringLiteral("checkimages.txt"));
}

QString tracedPicture(const QString& tracePath) {
    // A missing trace gives an empty name, meaning nothing is skipped. Only the first line is
    // read, up to 4096 bytes, and a name that is not a safe component is dropped.
    QFile f(tracePath.isEmpty() ? defaultTracePath() : tracePath);
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QString line = QString::fromUtf8(f.readLine(4096)).trimmed();
    return isSafeComponent(line) ? line : QString();
}

FolderUpdateResult updateArtifactFolder(db::Database& db, const ImageFolders& folders, int idWidth,
                                        Progress& progress, const QString& tracePath) {
    FolderUpdateResult r;
    if (!preconditions(db, folders, r)) return r;
    db::ArtifactImageQueries q(db);
    // Every early end: the reason, the progress closed, nothing committed.
    auto stop = [&](const QString& message, bool cancelled = false) {
        r.message = message;
        r.cancelled = cancelled;
        progress.end();
        return r;
    };
    progress.begin(QStringLiteral("Initializing ..."));
    const QStringList units = q.units();
    // Every stop before the table pass leaves the database unchanged.
    if (units.isEmpty()) return stop(QStringLiteral("No Units in Database"));

    // Pictures on disk, by key, in unit, ID, suffix order.
    std::map<QString, Found> found;
    progress.begin(QStringLiteral("Checking images ..."), units.size());
    const QStringList filter{QStringLiteral("*.") + folders.imageType.trimmed()};
    int done = 0;
    for (const QString& unit : units) {
        // Cancelling during the scan changes nothing, on disk or in the table.
        if (!progress.step(done++))
            return stop(QStringLiteral("Cancelled: nothing was changed."), true);
        if (!isSafeComponent(unit)) continue;
        const QString dir = findNoCase(folders.imagePath, unit);
        if (dir.isEmpty()) continue;
        // Name filters without QDir::CaseSensitive match "*.JPG" and "*.jpg" alike.
        QDirIterator it(dir, filter, QDir::Files);
        while (it.hasNext()) {
            it.next();
            const auto k = parseArtifactFileName(unit, it.fileName(), idWidth);
            if (!k) continue;
            const QString key = keyOf(k->unit, k->id, k->suffix);
            // The first file found for a key wins; another file with the same key, differing only
            // in case, is ignored.
            if (found.count(key)) continue;
            found[key] = Found{k->unit, k->id, k->suffix, it.filePath(), false, 0};
        }
    }
    if (found.empty())
        return stop(QStringLiteral("No images found in folder ") + folders.imagePath);

    progress.begin(QStringLiteral("Checking Thumbnails ..."), units.size());
    const QString thumbRoot = folderNoCase(folders.imagePath, QStringLiteral("Thumbnails"));
    // Without a Thumbnails folder the pass stops before any row is touched.
    if (thumbRoot.isEmpty())
        return stop(QStringLiteral("Cannot create the folder ") +
                    QDir(folders.imagePath).filePath(QStringLiteral("Thumbnails")));
    QStringList staleThumbnails;
    done = 0;
    for (const QString& unit : units) {
        if (!progress.step(done++))
            return stop(QStringLiteral("Cancelled: nothing was changed."), true);
        if (!isSafeComponent(unit)) continue;
        const QString dir = findNoCase(thumbRoot, unit);
        if (dir.isEmpty()) continue;
        // Only bitmap files count as thumbnails.
        QDirIterator it(dir, {QStringLiteral("*.bmp")}, QDir::Files);
        while (it.hasNext()) {
            it.next();
            // Only files named as thumbnails of this unit's pictures are touched.
            const auto k = parseArtifactFileName(unit, it.fileName(), idWidth);
            if (!k) continue;
            auto f = found.find(keyOf(k->unit, k->id, k->suffix));
            if (f != found.end())
                f->second.hasThumbnail = true;
            else
                staleThumbnails << it.filePath();
        }
    }

    progress.begin(QStringLiteral("Adjusting Table ..."));
    {
        db::Transaction tx(db);
        if (!tx.ok()) return stop(db.lastError().description);
        QSet<QString> seen;
        bool failed = false;
        for (const db::ArtifactImageRow& row : q.all()) {
            if (failed) break;
            const QString key = keyOf(row.unit, row.id, row.suffix);
            auto f = found.find(key);
            if (f != found.end()) {
                seen.insert(key);
                // When several rows share a key, the first supplies the row ID used for the
                // thumbnail mark, and each one is still marked checked.
                if (f->second.rowid == 0) f->second.rowid = row.rowid;
                // Each flag is written only when it differs from what the scan found.
                failed = (!row.checked && !q.setChecked(row.rowid, true)) ||
                         (row.thumbnailChecked != f->second.hasThumbnail &&
                          !q.setThumbnailChecked(row.rowid, f->second.hasThumbnail));
                continue;
            }
            // A logged photograph whose camera file is not processed yet has no picture.
            if (row.imageNumber > 0 && !row.processed) continue;
            if (!isSafeComponent(row.unit.trimmed())) continue;
            // A row whose unit is not a safe component is kept, since its folder could not be
            // looked up.
            failed = !q.remove(row.rowid);
            ++r.removed;
        }
        for (auto& [key, f] : found) {
            if (failed) break;
            if (seen.contains(key)) continue;
            db::ArtifactImageRow row;
            row.unit = f.unit;
            row.id = f.id;
            row.suffix = f.suffix;
            row.checked = true;
            row.thumbnailChecked = f.hasThumbnail;
            // The new row's ID is stored in the entry so its thumbnail can be marked later.
            failed = !q.insert(row, &f.rowid);
            ++r.added;
        }
        // On any failure the transaction is not committed and both counts return to 0, matching
        // the unchanged table.
        if (failed || !tx.commit()) {
            r.added = r.removed = 0;
            return stop(db.lastError().description);
        }
    }
    // Rows first: a thumbnail is deleted only once the table no longer needs it.
    for (const QString& t : staleThumbnails)
        if (QFile::remove(t)) ++r.thumbnailsRemoved;

    std::vector<Found*> todo;
    for (auto& [key, f] : found)
        if (!f.hasThumbnail) todo.push_back(&f);
    progress.begin(QStringLiteral("Creating Thumbnails ..."), qint64(todo.size()));
    Trace trace(tracePath);
    ThumbnailMarks marks(db, q);
    for (size_t i = 0; i < todo.size(); ++i) {
        // After a cancel, the thumbnails already made keep their marks, which endThumbnails
        // commits.
        if (!progress.step(qint64(i))) {
            r.cancelled = true;
            break;
        }
        Found& f = *todo[i];
        progress.detail(QFileInfo(f.path).fileName(), {});
        QString error;
        // An unreadable picture is listed and left unmarked, so a later resume tries it again.
        if (!thumbnailOf(folders, f.unit, f.path, trace, &error)) {
            r.unreadable << f.path;
            continue;
        }
        ++r.thumbnails;
        marks.mark(f.rowid);
    }
    trace.clear();
    return endThumbnails(r, marks, progress);
}

FolderUpdateResult resumeArtifactFolder(db::Database& db, const ImageFolders& folders, int idWidth,
                                        Progress& progress, const QString& tracePath) {
    (void)idWidth;
    FolderUpdateResult r;
    if (!preconditions(db, folders, r)) return r;
    db::ArtifactImageQueries q(db);
    const QString traced = tracedPicture(tracePath);
    std::vector<db::ArtifactImageRow> todo;
    // Resuming works from the table, not from disk: every row whose thumbnail is not marked.
    for (const db::ArtifactImageRow& row : q.all())
        if (!row.thumbnailChecked) todo.push_back(row);

    progress.begin(QStringLiteral("Creating Thumbnails ..."), qint64(todo.size()));
    Trace trace(tracePath);
    ThumbnailMarks marks(db, q);
    for (size_t i = 0; i < todo.size(); ++i) {
        if (!progress.step(qint64(i))) {
            r.cancelled = true;
            break;
        }
        const db::ArtifactImageRow& row = todo[i];
        const QString unit = row.unit.trimmed();
        const QString name = artifactImageName(unit, row.id, row.suffix, folders.imageType);
        if (!isSafeComponent(unit) || !isSafeComponent(name)) continue;
        const QString dir = findNoCase(folders.imagePath, unit);
        const QString path = dir.isEmpty() ? QString() : findNoCase(dir, name);
        // A row with no file stays unmarked.
        if (path.isEmpty()) continue;  // no picture (yet): nothing to make
        progress.detail(name, {});
        QString error;
        // The picture named in the trace is not decoded again; it is reported as unreadable.
        if (!traced.isEmpty() && name.compare(traced, Qt::CaseInsensitive) == 0) {
            r.unreadable << path;
        } else if (thumbnailOf(folders, unit, path, trace, &error)) {
            ++r.thumbnails;
        } else {
            r.unreadable << path;
        }
        // Every picture that was found is marked, whether it succeeded or not, so a failing
        // picture is not retried by the next resume. Only updateArtifactFolder resets the marks
        // from what is on disk.
        marks.mark(row.rowid);
    }
    trace.clear();
    return endThumbnails(r, marks, progress);
}

}  // namespace qx::img
