/*
 * Builds and resolves the paths of a site's artifact pictures, slide and artifact thumbnails and
 * notebook pages, and makes thumbnails and picture identifiers. Folder settings are normalised
 * once by ImageFolders::fromSite. Look-ups then go through findNoCase, which tries the exact name
 * before scanning the folder without regard to case, or folderNoCase, which also creates a missing
 * folder with the given spelling. Thumbnails are sized from a cell in twips, decoded at that size
 * and written as BMP through writeImageFile. NotebookIndex must be built by build or read before
 * position and pageFile give anything but 0 or empty.
 */
#include "images/imagestore.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QMap>
#include <QRandomGenerator>
#include <QSaveFile>
#include <algorithm>
#include <cmath>

#include "database/coretables.h"
#include "database/imagequeries.h"
#include "database/site.h"

namespace qx::img {

ImageFolders ImageFolders::fromSite(const db::Site& site) {
    ImageFolders f;
    // Each folder is normalised here, so later joins never meet "\" or a trailing separator; the
    // image type is only trimmed, and objectImages lower-cases it itself.
    f.imagePath = normaliseFolder(site.ImagePath);
    f.otherImagePath = normaliseFolder(site.OtherImagePath);
    f.notebookPath = normaliseFolder(site.NoteBookPath);
    f.imageType = site.ImageType.trimmed();
    return f;
}

QString normaliseFolder(QString folder) {
    folder = folder.trimmed();
    folder.replace(u'\\', u'/');
    // Only one separator goes: "C:\Pics\\" becomes "C:/Pics/" after the replace and then "C:/Pics"
    // after the chop. The size check keeps a lone "/" as it is.
    if (folder.size() > 1 && folder.endsWith(u'/')) folder.chop(1);
    return folder;
}

bool isSafeComponent(const QString& name) {
    // Rejecting both separators and "." / ".." means a name joined with QDir::filePath stays
    // directly inside that folder on either platform.
    return !name.isEmpty() && name != u"." && name != u".." && !name.contains(u'/') &&
           !name.contains(u'\\') && !name.contains(QChar(0));
}

QString findNoCase(const QString& dir, const QString& name) {
    // An empty folder or an unsafe name gives empty without touching the disk.
    if (dir.isEmpty() || !isSafeComponent(name)) return {};
    const QDir d(dir);
    // The exact name is tried first with a single existence check; only on a miss is the whole
    // folder listed (hidden entries included), and the first entry equal to the name ignoring case
    // wins, with the spelling found on disk.
    if (QFileInfo::exists(d.filePath(name))) return d.filePath(name);
    for (const QString& e : d.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
        if (e.compare(name, Qt::CaseInsensitive) == 0) return d.filePath(e);
    return {};
}

QString folderNoCase(const QString& dir, const QString& name) {
    if (dir.isEmpty() || !isSafeComponent(name)) return {};
    const QString found = findNoCase(dir, name);
    // An existing entry that is a file gives empty rather than its path, so callers never treat a
    // file as a folder.
    if (!found.isEmpty()) return QFileInfo(found).isDir() ? found : QString();
    const QString made = QDir(dir).filePath(name);
    // mkpath also creates any missing parents of `dir`; an existing folder counts as success.
    return QDir().mkpath(made) ? made : QString();
}

const QStringList& pictureExtensions() {
    // Built once on first call; lower case because isPictureFile lower-cases the extension before
    // comparing.
    static const QStringList e = {QStringLiteral("jpg"), QStringLiteral("jpeg"),
                                  QStringLiteral("bmp"), QStringLiteral("png"),
                                  QStringLiteral("tif"), QStringLiteral("tiff")};
    return e;
}

QString artifactImageName(const QString& unit, const QString& id, int suffix,
                          const QString& imageType) {
    // Example: unit "A1 ", id "  7", suffix 2, type "JPG" gives "A1-7-2.JPG"; suffix 0 gives
    // "A1-7.JPG". Trimming drops the justification padding of stored IDs.
    QString n = unit.trimmed() + u'-' + id.trimmed();
    if (suffix != 0) n += u'-' + QString::number(suffix);
    return n + u'.' + imageType.trimmed();
}

QString thumbnailName(const QString& fileName) {
    const int dot = fileName.lastIndexOf(u'.');
    // dot > 0 keeps a name whose only dot is its first character whole: "A-1.jpg" gives "A-1.bmp",
    // ".jpg" gives ".jpg.bmp", a name without a dot just gets ".bmp".
    return (dot > 0 ? fileName.left(dot) : fileName) + QStringLiteral(".bmp");
}

std::optional<ArtifactKey> parseArtifactFileName(const QString& unit, const QString& fileName,
                                                 int idWidth) {
    // Trace with unit "A" and "a-12-3.JPG": the prefix "A-" matches in any case, the dot is at 6,
    // rest is "12-3", the ID becomes "12" and the suffix 3. k.unit is the trimmed unit passed in,
    // not the spelling in the file name.
    const QString u = unit.trimmed();
    const QString prefix = u + u'-';
    if (u.isEmpty() || !fileName.startsWith(prefix, Qt::CaseInsensitive)) return std::nullopt;
    const int dot = fileName.lastIndexOf(u'.');
    // Rejects names without a dot and names with nothing between the prefix and the dot, such as
    // "A-.jpg".
    if (dot <= prefix.size()) return std::nullopt;
    const QString rest = fileName.mid(prefix.size(), dot - prefix.size());
    ArtifactKey k;
    k.unit = u;
    const int dash = rest.indexOf(u'-');
    QString id = rest;
    if (dash >= 0) {
        id = rest.left(dash);
        const QString s = rest.mid(dash + 1);
        // One to six ASCII digits only: toInt cannot overflow, and signs and the non-ASCII digits
        // that isDigit accepts are refused.
        if (s.isEmpty() || s.size() > 6) return std::nullopt;
        for (QChar c : s)
            if (!c.isDigit() || c.unicode() > 127) return std::nullopt;
        k.suffix = s.toInt();
    }
    id = id.trimmed();
    // The ID length is checked before justification, so a too-long ID is refused rather than
    // stored.
    if (id.isEmpty() || db::idTooLong(id, idWidth)) return std::nullopt;
    k.id = db::JustifyID(id, idWidth);
    return k;
}

namespace {

bool isPictureFile(const QString& name) {
    const int dot = name.lastIndexOf(u'.');
    // A name starting with its only dot, such as ".png", is not a picture.
    return dot > 0 && pictureExtensions().contains(name.mid(dot + 1).toLower());
}

}  // namespace

std::vector<ArtifactImageFile> objectImages(const ImageFolders& f, const QString& unit,
                                            const QString& id) {
    const QString u = unit.trimmed(), i = id.trimmed();
    std::vector<ArtifactImageFile> out;
    // An empty image folder or an unsafe unit or ID gives an empty list without reading the disk.
    if (f.imagePath.isEmpty() || !isSafeComponent(u) || !isSafeComponent(i)) return out;
    const QString dir = findNoCase(f.imagePath, u);
    if (dir.isEmpty()) return out;
    const QString type = f.imageType.trimmed().toLower();
    // Suffix -> (path, preferred type)
    QMap<int, QPair<QString, bool>> found;
    const QString prefix = u + u'-' + i;
    for (const QString& name : QDir(dir).entryList(QDir::Files)) {
        // The prefix also matches "A-12.jpg" when looking for "A-1"; its rest "2" does not start
        // with "-" and is skipped below.
        if (!isPictureFile(name) || !name.startsWith(prefix, Qt::CaseInsensitive)) continue;
        const int dot = name.lastIndexOf(u'.');
        const QString rest = name.mid(prefix.size(), dot - prefix.size());
        int suffix = 0;
        if (!rest.isEmpty()) {
            // After "<unit>-<id>" comes either nothing (suffix 0) or "-" followed by a
            // non-negative number. "+" is refused explicitly, and a second dash makes the number
            // negative, so "A-1--3.jpg" and "A-1-+3.jpg" are both skipped.
            if (!rest.startsWith(u'-') || rest.size() < 2) continue;
            bool ok = false;
            suffix = rest.mid(1).toInt(&ok);
            if (!ok || suffix < 0 || rest.mid(1).contains(u'+')) continue;
        }
        const bool preferred = name.mid(dot + 1).toLower() == type;
        auto it = found.find(suffix);
        // For one suffix the first file listed is kept, unless a later one has the configured type
        // and the kept one has not. Because QMap iterates in key order, the output runs from
        // suffix 0 upwards.
        if (it == found.end() || (preferred && !it->second))
            found[suffix] = {QDir(dir).filePath(name), preferred};
    }
    for (auto it = found.cbegin(); it != found.cend(); ++it)
        out.push_back({it.value().first, it.key()});
    return out;
}

QString artifactThumbnail(const ImageFolders& f, const QString& unit, const QString& imageFileName,
                          bool create) {
    const QString u = unit.trimmed();
    const QString name = thumbnailName(imageFileName);
    if (f.imagePath.isEmpty() || !isSafeComponent(u) || !isSafeComponent(name)) return {};
    // Without create nothing is made on disk: each of the three levels is only looked up, and a
    // missing level gives empty.
    if (!create) {
        const QString t = findNoCase(f.imagePath, QStringLiteral("Thumbnails"));
        const QString d = t.isEmpty() ? QString() : findNoCase(t, u);
        return d.isEmpty() ? QString() : findNoCase(d, name);
    }
    // With create, "Thumbnails" and the unit folder are made when missing. The result is the
    // existing thumbnail in whatever case it has, or a new path spelled canonically.
    const QString t = folderNoCase(f.imagePath, QStringLiteral("Thumbnails"));
    const QString d = t.isEmpty() ? QString() : folderNoCase(t, u);
    if (d.isEmpty()) return {};
    const QString existing = findNoCase(d, name);
    return existing.isEmpty() ? QDir(d).filePath(name) : existing;
}

QString slideThumbnail(const QString& otherImagePath, const QString& fileName, bool create) {
    const QString name = thumbnailName(fileName);
    if (otherImagePath.isEmpty() || !isSafeComponent(name)) return {};
    const QString t = create ? folderNoCase(otherImagePath, QStringLiteral("Thumbnails"))
                             : findNoCase(otherImagePath, QStringLiteral("Thumbnails"));
    if (t.isEmpty()) return {};
    const QString existing = findNoCase(t, name);
    // Without create, a missing thumbnail gives empty; with create, a path for a new file.
    return existing.isEmpty() && create ? QDir(t).filePath(name) : existing;
}

// ------------------------------------------------------------------ thumbnails

namespace {

int px(double twips) {
    // Twips to pixels at 15 per pixel, rounded; at least 1, so a very thin picture still gets one
    // pixel across. Example: 1356 twips give 90.4, that is 90 pixels.
    return std::max(1, int(std::lround(twips / kTwipsPerPixel)));
}

}  // namespace

QSize fitThumbnailSize(QSize image, QSizeF cell) {
    if (image.isEmpty()) return {};
    // Exactly 4:3 (1.33333…) is above the 1.33333 threshold and so takes the cell's width. Example
    // in kArtifactCell (1356 x 1116): 4000x2000 (r=2) gives 90x45; 3000x4000 (r=0.75) gives 56x74.
    const double r = double(image.width()) / image.height();
    if (r > 1.33333) return {px(cell.width()), px(cell.width() / r)};
    return {px(cell.height() * r), px(cell.height())};
}

QSize coverThumbnailSize(QSize image) {
    if (image.isEmpty()) return {};
    // Example: 3000x4000 (r=0.75) gives 89x119; 6000x3000 (r=2) gives 133x67.
    const double r = double(image.width()) / image.height();
    if (r < 1.33333) return {px(1333.33), px(1333.33 / r)};
    return {px(1000 * r), px(1000)};
}

QSize pictureSize(const QString& path, QString* error) {
    QImageReader r(path);
    // Only the header is read, not the pixels; the error text is written only on failure and only
    // when a pointer is given.
    const QSize s = r.size();
    if (!s.isValid() && error) *error = r.errorString();
    return s;
}

QImage readScaled(const QString& path, QSize size, QString* error) {
    QImageReader r(path);
    // setScaledSize lets handlers that support it (JPEG) decode directly at the smaller size.
    if (size.isValid()) r.setScaledSize(size);
    QImage img = r.read();
    if (img.isNull()) {
        if (error) *error = r.errorString();
        return {};
    }
    // Handlers without scaled decoding return the full picture.
    if (size.isValid() && img.size() != size)
        img = img.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return img;
}

bool writeImageFile(const QImage& image, const QString& path, const char* format, int quality,
                    const QList<QPair<QString, QString>>& texts, QString* error) {
    const QString dir = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(dir)) {
        if (error) *error = QStringLiteral("Cannot create the folder ") + dir;
        return false;
    }
    // QSaveFile writes to a temporary file and renames it over `path` on commit, so a failed write
    // leaves an existing file as it was; cancelWriting discards the temporary.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error) *error = file.errorString();
        return false;
    }
    QImageWriter w(&file, format);
    if (quality >= 0) w.setQuality(quality);
    for (const auto& t : texts) w.setText(t.first, t.second);
    if (!w.write(image)) {
        if (error) *error = w.errorString();
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        if (error) *error = file.errorString();
        return false;
    }
    return true;
}

bool makeThumbnail(const QString& source, const QString& target, ThumbnailRule rule,
                   QSizeF cellTwips, QString* error) {
    QString why;
    // The file is opened twice: once for the header size that chooses the thumbnail size, then to
    // decode at that size. When the reader gives no error text, the message becomes "Cannot read
    // <path>".
    const QSize full = pictureSize(source, &why);
    if (!full.isValid()) {
        if (error) *error = why.isEmpty() ? QStringLiteral("Cannot read ") + source : why;
        return false;
    }
    const QSize size =
        rule == ThumbnailRule::Fit ? fitThumbnailSize(full, cellTwips) : coverThumbnailSize(full);
    const QImage img = readScaled(source, size, &why);
    if (img.isNull()) {
        if (error) *error = why;
        return false;
    }
    // Converted to RGB32 before the BMP write; quality -1 keeps the writer's default.
    return writeImageFile(img.convertToFormat(QImage::Format_RGB32), target, "bmp", -1, {}, error);
}

bool makeThumbnail(const QImage& image, const QString& target, ThumbnailRule rule, QSizeF cellTwips,
                   QString* error) {
    // The picture is scaled in memory, with no decode; a null picture fails with "No picture".
    if (image.isNull()) {
        if (error) *error = QStringLiteral("No picture");
        return false;
    }
    const QSize size = rule == ThumbnailRule::Fit ? fitThumbnailSize(image.size(), cellTwips)
                                                  : coverThumbnailSize(image.size());
    const QImage t = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return writeImageFile(t.convertToFormat(QImage::Format_RGB32), target, "bmp", -1, {}, error);
}

// ------------------------------------------------------------------ notebook

void NotebookIndex::build(const QString& unit, const QStringList& fileNames) {
    unit_ = unit.trimmed();
    // Index 0 stays unused so an ID indexes its slot directly; every rebuild starts from all zeros
    // and no files.
    table_.assign(kMaxId + 1, 0.0);
    files_.clear();
    const QString prefix = unit_ + u'-';
    int last = 0;
    for (const QString& name : fileNames) {
        if (!name.startsWith(prefix, Qt::CaseInsensitive) ||
            !name.endsWith(QLatin1String(".bmp"), Qt::CaseInsensitive))
            continue;
        // The text between the prefix and ".bmp": "B-0120.bmp" gives "0120", page 120. "B-120.bmp"
        // gives the same page, and then the file listed later replaces the earlier one in files_.
        const QString digits = name.mid(prefix.size(), name.size() - prefix.size() - 4);
        if (digits.isEmpty() || digits.size() > 6) continue;
        bool ok = true;
        for (QChar c : digits) ok = ok && c.unicode() >= '0' && c.unicode() <= '9';
        if (!ok) continue;
        const int n = digits.toInt();
        // Page 0 and pages above kMaxId are ignored.
        if (n < 1 || n > kMaxId) continue;
        table_[n] = n;
        files_.insert(n, name);
        last = std::max(last, n);
    }
    if (last == 0) return;
    // The last page is taken to hold 50 IDs.
    const int sentinel = std::min(last + 50, kMaxId);
    // Example: last page 120 gives a marker of 120 at ID 170, so IDs 120 to 169 get fractions of
    // page 120, and IDs above 170 stay 0 (no page). When that slot is already a page, it is left
    // alone.
    if (table_[sentinel] == 0) table_[sentinel] = last;
    // Between two marked IDs b and i, each ID v from b to i-1 gets b + min((v-b)/(i-1-b), 0.9).
    // Example with pages 1 and 51: ID 25 gives 1.49, IDs 50 and 49 are capped at 1.9. Next to each
    // other (span 0) nothing changes. IDs before the first page get integer part 1, which has no
    // file unless page 1 exists.
    int b = 1;
    for (int i = 1; i <= kMaxId; ++i) {
        if (table_[i] == 0) continue;
        const int span = i - 1 - b;
        if (span > 0)
            for (int v = b; v <= i - 1; ++v) table_[v] = b + std::min(double(v - b) / span, 0.9);
        b = i;
    }
}

bool NotebookIndex::read(const QString& notebookPath, const QString& unit) {
    folder_ = findNoCase(notebookPath, unit.trimmed());
    // A missing folder, or a unit name that is a file, leaves an all-zero table, so position is 0
    // for every ID.
    if (folder_.isEmpty() || !QFileInfo(folder_).isDir()) {
        folder_.clear();
        build(unit, {});
        return false;
    }
    // Only "*.bmp" files are listed; build still checks the unit prefix and the digits.
    build(unit, QDir(folder_).entryList({QStringLiteral("*.bmp")}, QDir::Files));
    return true;
}

double NotebookIndex::position(int id) const {
    // Out of range, or before any build, gives 0.
    if (id < 1 || id > kMaxId || table_.empty()) return 0;
    return table_[id];
}

QString NotebookIndex::pageFile(int id, double* fraction) const {
    const double p = position(id);
    if (p <= 0) return {};
    // Example: 1.49 gives page 1 and fraction 0.49. A position whose page has no file gives empty.
    const int page = int(p);
    if (fraction) *fraction = p - page;
    const QString name = files_.value(page);
    if (name.isEmpty() || folder_.isEmpty()) return {};
    return QDir(folder_).filePath(name);
}

// ------------------------------------------------------------------ identifiers

QString RandomLetters(int n) {
    QString s;
    s.reserve(n);
    // bounded(26) yields 0 to 25, so 'A' to 'Z'.
    for (int i = 0; i < n; ++i) s += QChar(u'A' + QRandomGenerator::global()->bounded(26));
    return s;
}

QString newPictureId(db::PictureQueries& q) {
    // Each try queries the database; the loop ends only on an unused ID.
    for (;;) {
        const QString id = RandomLetters(10);
        if (!q.picIdExists(id)) return id;
    }
}

std::optional<qint64> cameraImageNumber(const QString& fileName) {
    const int dot = fileName.lastIndexOf(u'.');
    const QString base = dot > 0 ? fileName.left(dot) : fileName;
    int start = base.size();
    // Only ASCII digits count. Example: "P1010023.JPG" gives 1010023. A name without a dot is
    // taken whole, and ".jpg" has no digits.
    while (start > 0 && base[start - 1].unicode() >= '0' && base[start - 1].unicode() <= '9')
        --start;
    const QString digits = base.mid(start);
    // At most 15 digits fit in qint64. An all-zero run such as "IMG_0000" gives 0 and is refused.
    if (digits.isEmpty() || digits.size() > 15) return std::nullopt;
    const qint64 n = digits.toLongLong();
    if (n <= 0) return std::nullopt;
    return n;
}

}  // namespace qx::img
