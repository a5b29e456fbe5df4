/*
 * Searches the picture catalogue, finds picture files on disk, keeps the keyword vocabulary and
 * imports image files into the catalogue. selectSlides combines keyword sets with wildcard matches
 * on caption and file name, and its sorted IDs feed slideFiles, which resolves each ID to a
 * readable file. Keyword edits go through addPictureKeyword and removePictureKeyword, which swap a
 * "none" placeholder in and out. Import reads its folders from the INI file, lists source files
 * not yet catalogued, copies each one into the destination without overwriting, and writes the
 * picture row and keywords in one transaction, removing the copied files again when that fails.
 */
#include "images/slides.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStorageInfo>
#include <algorithm>

#include "database/database.h"
#include "database/transaction.h"
#include "shell/ini.h"

namespace qx::img {

// ------------------------------------------------------------------ search

bool likeContains(const QString& value, const QString& typed) {
    // Case-insensitive and unanchored: "?" is any character, "#" any digit and "*" any run, so
    // "a#c" matches "xA5c" by starting at position 1 (a, the digit 5, c).
    const QString p = typed.toLower();
    const QString v = value.toLower();
    // Anchored match of p at position i of v, with "*" trying every length.
    std::function<bool(int, int)> at = [&](int pi, int vi) -> bool {
        if (pi == p.size()) return true;  // the rest of the value is the trailing "*"
        const QChar c = p[pi];
        if (c == u'*') {
            // k runs up to v.size(), so a "*" may also match nothing at the end of the value.
            for (int k = vi; k <= v.size(); ++k)
                if (at(pi + 1, k)) return true;
            return false;
        }
        // A literal, "?" or "#" needs a character left; running out of value fails this start
        // position.
        if (vi >= v.size()) return false;
        if (c == u'?' || (c == u'#' && v[vi].isDigit()) || c == v[vi]) return at(pi + 1, vi + 1);
        return false;
    };
    // Every start position is tried, including the end, so an empty pattern or a lone "*" matches
    // even an empty value.
    for (int i = 0; i <= v.size(); ++i)
        if (at(0, i)) return true;
    return false;
}

QStringList selectSlides(db::Database& db, const SlideQuery& query) {
    db::PictureQueries q(db);
    // Pictures without an ID are skipped; keywords are keyed in lower case so lookups ignore case.
    QHash<QString, QSet<QString>> byKeyword;  // lower-case keyword -> picture IDs
    for (const db::SubjectRow& s : q.subjects())
        if (!s.picId.isEmpty()) byKeyword[s.keyword.toLower()].insert(s.picId);
    auto having = [&](const QString& k) { return byKeyword.value(k.toLower()); };

    QSet<QString> set;
    bool started = false;
    QStringList ands = query.andKeywords;
    // OR keywords take precedence as the seed and every AND keyword then narrows it: OR {red,
    // blue} with AND {car} gives (red ∪ blue) ∩ car. With no OR keywords the first AND keyword is
    // the seed.
    if (!query.orKeywords.isEmpty()) {
        for (const QString& k : query.orKeywords) set |= having(k);
        started = true;
    } else if (!ands.isEmpty()) {
        set = having(ands.takeFirst());
        started = true;
    }
    for (const QString& k : ands) set &= having(k);

    // The picture rows are read only when a caption or name pattern is given.
    const std::vector<db::PictureRow> pictures =
        (query.caption.trimmed().isEmpty() && query.name.trimmed().isEmpty())
            ? std::vector<db::PictureRow>{}
            : q.pictures();
    auto textStep = [&](const QString& text, bool orChoice, auto field) {
        const QString t = text.trimmed();
        if (t.isEmpty()) return;
        QSet<QString> hits;
        for (const db::PictureRow& p : pictures)
            if (likeContains(field(p), t)) hits.insert(p.picId);
        // The first step that runs seeds an empty set by union, so a caption alone with no
        // keywords gives exactly its matches. Otherwise the step is united or intersected
        // according to its OR choice.
        if (!started || orChoice)
            set |= hits;
        else
            set &= hits;
        started = true;
    };
    textStep(query.caption, query.captionOr, [](const db::PictureRow& p) { return p.caption; });
    textStep(query.name, query.nameOr, [](const db::PictureRow& p) { return p.fileName; });

    // The IDs are sorted before rewriteSelected gets them and before they are returned.
    QStringList ids(set.begin(), set.end());
    std::sort(ids.begin(), ids.end());
    q.rewriteSelected(ids);
    return ids;
}

std::vector<SlideFile> slideFiles(db::Database& db, const ImageFolders& folders,
                                  const QStringList& ids, bool* folderMissing) {
    std::vector<SlideFile> out;
    // An unset or missing other-image folder yields no files and is reported through folderMissing
    // when that pointer is given.
    const bool missing =
        folders.otherImagePath.isEmpty() || !QFileInfo(folders.otherImagePath).isDir();
    if (folderMissing) *folderMissing = missing;
    if (missing) return out;
    db::PictureQueries q(db);
    for (const QString& id : ids) {
        const auto p = q.picture(id);
        // Unknown IDs and file names that fail isSafeComponent are skipped, so the result can be
        // shorter than ids.
        if (!p || !isSafeComponent(p->fileName)) continue;
        // The other-image folder is searched first, ignoring case, then the picture's own stored
        // folder.
        QString path = findNoCase(folders.otherImagePath, p->fileName);
        if (path.isEmpty() && !p->picPath.isEmpty())
            path = findNoCase(normaliseFolder(p->picPath), p->fileName);
        if (!path.isEmpty()) out.push_back({id, p->fileName, path});
    }
    return out;
}

// ------------------------------------------------------------------ vocabulary

Vocabulary loadVocabulary(db::Database& db) {
    Vocabulary v;
    QSet<QString> seenCategory;
    QHash<QString, QSet<QString>> seenKeyword;
    for (const db::SubjectRow& s : db::PictureQueries(db).subjects()) {
        const QString c = s.category.trimmed();
        if (c.isEmpty()) continue;
        QString key = c.toLower();
        QString category = c;
        // Categories are deduplicated ignoring case; the first spelling seen is kept and later
        // spellings are mapped back to it in the loop below.
        if (!seenCategory.contains(key)) {
            seenCategory.insert(key);
            v.categories << c;
        } else {
            for (const QString& known : v.categories)
                if (known.toLower() == key) category = known;
        }
        // Keywords are lower-cased and deduplicated within their category.
        const QString k = s.keyword.trimmed().toLower();
        if (k.isEmpty() || seenKeyword[key].contains(k)) continue;
        seenKeyword[key].insert(k);
        v.keywords[category] << k;
    }
    std::sort(v.categories.begin(), v.categories.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    for (auto it = v.keywords.begin(); it != v.keywords.end(); ++it) it->sort();
    return v;
}

QString keywordProblem(const QString& keyword, bool renaming) {
    const QString k = keyword.trimmed();
    // An empty result means the keyword is acceptable; only the wording of the quote message
    // depends on renaming.
    if (k.isEmpty()) return QStringLiteral("Input new keyword");
    if (k.size() > 25) return QStringLiteral("Keyword must be 25 characters or less");
    if (k.contains(u'\'') || k.contains(u'"'))
        return renaming ? QStringLiteral("Keywords cannot contain apostrophes or quotes")
                        : QStringLiteral("Keyword cannot contain apostrophes or quote marks");
    return {};
}

QString categoryProblem(const QString& category) {
    const QString c = category.trimmed();
    if (c.isEmpty()) return QStringLiteral("Enter new subject Category");
    if (c.size() > 255) return QStringLiteral("Category must be 255 characters or less");
    return {};
}

bool addPictureKeyword(db::PictureQueries& q, const QString& picId, const QString& keyword,
                       const QString& category) {
    const QStringList have = q.keywordsOf(picId);
    // A keyword the picture already has, in any case, counts as success and nothing is written.
    for (const QString& k : have)
        if (k.compare(keyword, Qt::CaseInsensitive) == 0) return true;
    // A sole "none" placeholder is removed before the real keyword goes in; if that removal fails
    // nothing is added.
    if (have.size() == 1 && have[0].compare(QLatin1String("none"), Qt::CaseInsensitive) == 0 &&
        !q.removeSubject(picId, have[0]))
        return false;
    return q.addSubject(picId, keyword, category);
}

bool removePictureKeyword(db::PictureQueries& q, const QString& picId, const QString& keyword) {
    if (!q.removeSubject(picId, keyword)) return false;
    // A picture stripped of its last keyword gets the "none"/"unassigned" placeholder back.
    if (q.keywordsOf(picId).isEmpty())
        return q.addSubject(picId, QStringLiteral("none"), QStringLiteral("unassigned"));
    return true;
}

// ------------------------------------------------------------------ import

ImportOptions ImportOptions::read(const QString& iniFile) {
    IniVars v{{QStringLiteral("SourceFolder"), {}, {}},
              {QStringLiteral("OtherImagePath"), {}, {}},
              {QStringLiteral("imagetype"), {}, {}},
              {QStringLiteral("DeleteSource"), {}, {}}};
    ReadINI(iniFile, QStringLiteral("[options]"), v);
    ImportOptions o;
    // The indices follow the order of the four IniVars above. The image type keeps its default
    // unless the file gives one, and an empty destination falls back to the [images]
    // OtherImagePath setting.
    o.sourceFolder = normaliseFolder(v[0].value);
    o.destinationFolder = normaliseFolder(v[1].value);
    if (!v[2].value.trimmed().isEmpty()) o.imageType = v[2].value.trimmed().toLower();
    o.deleteSource = iniTrue(v[3].value);
    if (o.destinationFolder.isEmpty()) o.destinationFolder = otherImagePathSetting(iniFile);
    return o;
}

QString otherImagePathSetting(const QString& iniFile) {
    return normaliseFolder(
        iniValue(iniFile, QStringLiteral("[images]"), QStringLiteral("OtherImagePath")));
}

bool setOtherImagePathSetting(const QString& iniFile, const QString& folder) {
    return WriteINI(iniFile, QStringLiteral("[images]"),
                    {{QStringLiteral("OtherImagePath"), normaliseFolder(folder), {}}});
}

bool ImportOptions::write(const QString& iniFile) const {
    // The destination is stored under OtherImagePath in [options], apart from the [images]
    // setting.
    return WriteINI(iniFile, QStringLiteral("[options]"),
                    {{QStringLiteral("SourceFolder"), sourceFolder, {}},
                     {QStringLiteral("OtherImagePath"), destinationFolder, {}},
                     {QStringLiteral("imagetype"), imageType, {}},
                     {QStringLiteral("DeleteSource"), iniBool(deleteSource), {}}});
}

namespace {

// File times are kept to the second, as the catalogue stores them.
QDateTime fileDate(const QString& path) {
    QDateTime t = QFileInfo(path).lastModified();
    // Rebuilding the time from hour, minute and second drops the milliseconds: 10:15:30.742
    // becomes 10:15:30.
    t.setTime(QTime(t.time().hour(), t.time().minute(), t.time().second()));
    return t;
}

}  // namespace

QStringList importCandidates(db::Database& db, const ImportOptions& options) {
    QStringList out;
    // Without a source folder there are no candidates. A file already imported under the same name
    // and date, taken to the second, is left out.
    if (options.sourceFolder.isEmpty()) return out;
    db::PictureQueries q(db);
    const QDir d(options.sourceFolder);
    for (const QString& name :
         d.entryList({QStringLiteral("*.") + options.imageType}, QDir::Files, QDir::Name)) {
        const QString path = d.filePath(name);
        if (!q.alreadyImported(name, fileDate(path))) out << path;
    }
    return out;
}

QString nextPastedId(db::PictureQueries& q, const QString& sourceFolder,
                     const QString& destinationFolder) {
    // Returns the first Img-n that is not a picture ID and has no Img-n.bmp in either folder: with
    // Img-1 catalogued and Img-2.bmp in the source, it gives Img-3.
    for (int n = 1;; ++n) {
        const QString id = QStringLiteral("Img-") + QString::number(n);
        const QString bmp = id + QStringLiteral(".bmp");
        if (q.picIdExists(id)) continue;
        if (!sourceFolder.isEmpty() && !findNoCase(sourceFolder, bmp).isEmpty()) continue;
        if (!destinationFolder.isEmpty() && !findNoCase(destinationFolder, bmp).isEmpty()) continue;
        return id;
    }
}

ImportResult importSlide(db::Database& db, const ImportItem& item, const ImportOptions& options,
                         const NameChooser& chooseName) {
    ImportResult r;
    const QFileInfo src(item.sourcePath);
    if (!src.isFile()) {
        r.message = QStringLiteral("File not found: ") + item.sourcePath;
        return r;
    }
    const QString dest = options.destinationFolder;
    // The destination is created when missing; failing that is reported as unset options.
    if (dest.isEmpty() || !QDir().mkpath(dest)) {
        r.message = QStringLiteral("You must set all import options before importing images.");
        return r;
    }
    db::PictureQueries q(db);
    const QString ext = src.suffix();
    QString fileName = src.fileName();
    QString target = QDir(dest).filePath(fileName);
    // A source that already lies in the destination is not copied, is never deleted afterwards,
    // and is kept when the import fails.
    const bool sameFile = QFileInfo(target).exists() &&
                          QFileInfo(target).canonicalFilePath() == src.canonicalFilePath();
    if (!sameFile) {
        // A name taken in the destination is never overwritten.
        while (!findNoCase(dest, fileName).isEmpty()) {
            // An absent chooser or a nullopt answer cancels the whole import.
            const std::optional<QString> choice = chooseName ? chooseName(fileName) : std::nullopt;
            if (!choice) {
                r.cancelled = true;
                return r;
            }
            QString base = choice->trimmed();
            // A blank answer takes the first Img-n whose name with the source's extension is free.
            if (base.isEmpty()) {
                for (int n = 1;; ++n) {
                    base = QStringLiteral("Img-") + QString::number(n);
                    if (findNoCase(dest, base + u'.' + ext).isEmpty()) break;
                }
            }
            // An unsafe name or one longer than 10 characters leaves the name unchanged and still
            // taken, so the user is asked again.
            if (!isSafeComponent(base) || base.size() > 10) continue;
            fileName = base + u'.' + ext;
        }
        target = QDir(dest).filePath(fileName);
        // The copy is checked by size, and a partial target is removed.
        if (!QFile::copy(item.sourcePath, target) || QFileInfo(target).size() != src.size()) {
            QFile::remove(target);
            r.message = QStringLiteral("Cannot copy %1 to %2").arg(item.sourcePath, target);
            return r;
        }
    }
    r.destinationPath = target;

    QString error;
    // A thumbnail is made only when a Thumbnails subfolder exists, and its failure does not stop
    // the import.
    const QString thumbs = folderNoCase(dest, QStringLiteral("Thumbnails"));
    if (!thumbs.isEmpty())
        makeThumbnail(target, QDir(thumbs).filePath(thumbnailName(fileName)), ThumbnailRule::Fit,
                      kImportCell, &error);

    db::PictureRow row;
    row.picId = item.picId.isEmpty() ? newPictureId(q) : item.picId;
    row.picPath = dest;
    row.caption = item.caption.trimmed();
    row.imageType = options.imageType;
    row.fileName = fileName;
    row.volumeName = QStorageInfo(dest).name();
    row.creationDate = fileDate(item.sourcePath);
    {
        // The picture row and its keywords are written in one transaction.
        db::Transaction tx(db);
        bool ok = tx.ok() && q.insertPicture(row);
        QStringList keywords = item.keywords;
        // A picture with neither keywords nor a caption gets the "none" keyword, stored only when
        // categoryOf finds a category for it.
        if (keywords.isEmpty() && row.caption.isEmpty()) keywords << QStringLiteral("none");
        for (const QString& k : keywords) {
            if (!ok) break;
            const std::optional<QString> category = q.categoryOf(k);
            if (!category) continue;  // keywords outside the vocabulary are not stored
            ok = q.addSubject(row.picId, k, *category);
            r.keywordsStored << k;
        }
        if (!ok || !tx.commit()) {
            r.message = db.lastError().description;
            // The catalogue's folder and file name fields are narrower than many paths here.
            if (db.lastError().number == db::ErrFieldTooSmall)
                r.message = QStringLiteral(
                                "The folder %1 or the file name %2 is longer than the "
                                "picture catalogue holds; nothing was imported.")
                                .arg(dest, fileName);
            // On failure, the copied file and any thumbnail made for it are removed.
            if (!sameFile) QFile::remove(target);
            if (!thumbs.isEmpty()) QFile::remove(QDir(thumbs).filePath(thumbnailName(fileName)));
            return r;
        }
    }
    r.ok = true;
    r.picId = row.picId;
    // The source is deleted only when the options ask for it and a copy was made. sourceRemoved
    // reports whether the removal succeeded.
    if (options.deleteSource && !sameFile) r.sourceRemoved = QFile::remove(item.sourcePath);
    return r;
}

}  // namespace qx::img
