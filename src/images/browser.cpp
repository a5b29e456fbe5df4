/*
 * Carries out the picture browsers' actions without their windows: listing the artifact images of
 * plotted objects, finding, deleting and copying picture files, starting an external editor, and
 * reporting file properties. Files are found with findNoCase, so case is ignored, and unit and
 * file names taken from rows must pass isSafeComponent first. Each deletion removes the file, then
 * its thumbnail, then its row, and stops at the first failure. copyPicture copies through a
 * ".part" file, so a target is replaced only after a complete copy; savePictureAs drives it
 * through the prompter.
 */
#include "images/browser.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>

#include "database/database.h"
#include "database/imagequeries.h"
#include "shell/appstate.h"
#include "shell/ini.h"
#include "shell/prompter.h"

namespace qx::img {

std::vector<BrowserImage> plottedArtifactImages(db::Database& db, const CurrentPlotState& plot,
                                                const ImageFolders& folders, bool highlightedOnly) {
    std::vector<BrowserImage> out;
    const PointSet& ps = plot.points;
    // With no plot table or no points, the list is empty and no query runs.
    if (plot.WorkbookDataTable.isEmpty() || ps.maxRecordCounter() == 0) return out;
    for (const db::PlottedImage& p :
         db::ArtifactImageQueries(db).imagesOfPlot(plot.WorkbookDataTable)) {
        const std::int32_t rc = p.record;
        // A point gives a cell only when it is valid, not excluded, has suffix 0 and is on screen;
        // the cell keeps that point's record counter.
        if (!ps.valid(rc) || ps.excluded(rc) || ps.suffix(rc) != 0 || !ps.onScreen(rc)) continue;
        if (highlightedOnly && !ps.selected(rc)) continue;
        BrowserImage b;
        b.record = rc;
        b.unit = p.unit.trimmed();
        b.id = p.id;
        b.suffix = p.suffix;
        // The name comes from the naming rule and is not read from disk; artifactImagePath finds
        // the actual file.
        b.fileName = artifactImageName(b.unit, b.id, b.suffix, folders.imageType);
        out.push_back(b);
    }
    return out;
}

QString artifactImagePath(const ImageFolders& folders, const BrowserImage& image) {
    // A unit or file name that is not a single safe component gives no path, so a row's values
    // cannot reach outside the image folder.
    if (!isSafeComponent(image.unit) || !isSafeComponent(image.fileName)) return {};
    const QString dir = findNoCase(folders.imagePath, image.unit);
    if (dir.isEmpty()) return {};
    QString path = findNoCase(dir, image.fileName);
    // When no file has the ruled name, the object's pictures are listed and the one with the same
    // suffix is used.
    if (path.isEmpty()) {
        // Processed photographs are JPEG files whatever the configured type.
        for (const auto& f : objectImages(folders, image.unit, image.id))
            if (f.suffix == image.suffix) return f.path;
    }
    return path;
}

FileOutcome deleteArtifactImage(db::Database& db, const ImageFolders& folders,
                                const BrowserImage& image) {
    FileOutcome r;
    const QString path = artifactImagePath(folders, image);
    // A missing file is not an error: the row is still removed.
    if (!path.isEmpty()) {
        QFile f(path);
        // When the file cannot be removed, the thumbnail and the row stay, and the file's error
        // text is returned.
        if (!f.remove()) {
            r.message = f.errorString();
            return r;
        }
        // The thumbnail is looked up from the name found on disk, which may differ in case from
        // the ruled name.
        const QString thumb =
            artifactThumbnail(folders, image.unit, QFileInfo(path).fileName(), false);
        // A thumbnail that cannot be removed does not stop the row's deletion.
        if (!thumb.isEmpty()) QFile::remove(thumb);
    }
    if (!db::ArtifactImageQueries(db).removeImage(image.unit, image.id, image.suffix)) {
        r.message = db.lastError().description;
        return r;
    }
    r.ok = true;
    return r;
}

FileOutcome deleteSlide(db::Database& db, const ImageFolders& folders, const QString& picId,
                        const QString& path) {
    FileOutcome r;
    const QString name = QFileInfo(path).fileName();
    // Only a file of the folder of other pictures, named as one component.
    const QString inFolder = findNoCase(folders.otherImagePath, name);
    // The file is deleted only when `path` resolves to the same canonical file as the name found
    // in the folder of other pictures. A path elsewhere keeps its file, but the picture's rows are
    // still deleted.
    if (!path.isEmpty() && !inFolder.isEmpty() &&
        QFileInfo(inFolder).canonicalFilePath() == QFileInfo(path).canonicalFilePath()) {
        QFile f(inFolder);
        if (!f.remove()) {
            r.message = f.errorString();
            return r;
        }
        const QString thumbs = findNoCase(folders.otherImagePath, QStringLiteral("Thumbnails"));
        const QString thumb =
            thumbs.isEmpty() ? QString() : findNoCase(thumbs, thumbnailName(name));
        if (!thumb.isEmpty()) QFile::remove(thumb);
    }
    if (!db::PictureQueries(db).deletePicture(picId)) {
        r.message = db.lastError().description;
        return r;
    }
    r.ok = true;
    return r;
}

FileOutcome copyPicture(const QString& source, const QString& target,
                        const std::function<bool()>& overwrite) {
    FileOutcome r;
    const QFileInfo s(source), t(target);
    // A target that is the source itself would be destroyed by the copy, so this case returns ok
    // without copying.
    if (t.exists() && s.canonicalFilePath() == t.canonicalFilePath()) {
        r.ok = true;  // the picture itself: nothing to do
        return r;
    }
    // Copy beside the target first, so a failed copy leaves an existing target whole.
    const QString temp = target + QStringLiteral(".part");
    // A ".part" file left over from an earlier attempt is removed first.
    QFile::remove(temp);
    if (!QFile::copy(source, temp)) {
        r.message = QStringLiteral("Cannot copy %1 to %2").arg(source, target);
        return r;
    }
    if (t.exists()) {
        // Without a callback, or when the callback returns false, the copy is discarded and the
        // result is not ok with an empty message; savePictureAs treats that as a silent decline.
        if (!overwrite || !overwrite()) {
            QFile::remove(temp);
            return r;
        }
        // QFile::rename does not replace an existing file, so the target is removed first.
        if (!QFile::remove(target)) {
            QFile::remove(temp);
            r.message = QStringLiteral("Cannot replace ") + target;
            return r;
        }
    }
    if (!QFile::rename(temp, target)) {
        r.message = QStringLiteral("Cannot write ") + target;
        return r;
    }
    r.ok = true;
    return r;
}

void savePictureAs(const QString& source, QString& lastFolder, const QString& imageType) {
    if (source.isEmpty()) return;
    // The suggested name is the source's file name, placed in the last folder used or in the home
    // folder.
    QString start = QDir(lastFolder.isEmpty() ? QDir::homePath() : lastFolder)
                        .filePath(QFileInfo(source).fileName());
    for (;;) {
        const QString target = prompter().saveFile(QStringLiteral("Save Image as "), start,
                                                   QStringLiteral("*.") + imageType);
        if (target.isEmpty()) return;
        // The folder is remembered as soon as a name is chosen, even when the copy is then
        // declined or fails.
        lastFolder = QFileInfo(target).absolutePath();
        const QFileInfo t(target);
        bool replace = false;
        // Choosing the source itself skips the question; copyPicture then returns ok without
        // copying.
        if (t.exists() && t.canonicalFilePath() != QFileInfo(source).canonicalFilePath()) {
            // No: another name is asked for.
            const Answer a = prompter().message(QStringLiteral("File exists.  Overwrite?"),
                                                Buttons::YesNoCancel);
            if (a == Answer::Cancel) return;
            if (a != Answer::Yes) {
                start = target;
                continue;
            }
            replace = true;
        }
        // The answer given above becomes copyPicture's overwrite decision. It is false when the
        // target did not exist at the time of asking.
        const FileOutcome r = copyPicture(source, target, [replace] { return replace; });
        // A declined overwrite carries no message and is shown nothing.
        if (!r.ok && !r.message.isEmpty()) prompter().message(r.message);
        return;
    }
}

bool copyToClipboard(const QImage& picture) {
    if (picture.isNull()) return false;
    QGuiApplication::clipboard()->setImage(picture);
    // The flag is set in the application state shared with the rest of the program.
    appState().ClipboardInUse = true;
    return true;
}

// ------------------------------------------------------------------ editor

bool startDetached(const QString& program, const QStringList& arguments) {
    return QProcess::startDetached(program, arguments);
}

QString imageEditor(const QString& programIniFile) {
    if (programIniFile.isEmpty()) return {};
    return iniValue(programIniFile, QStringLiteral("[images]"), QStringLiteral("ImageEditor"))
        .trimmed();
}

FileOutcome editSlide(const QString& editor, const ImageFolders& folders, const QString& picPath,
                      const QString& path, const ProgramStarter& start) {
    FileOutcome r;
    if (editor.isEmpty()) {
        r.message = QStringLiteral(
            "No image editor is set.  Name its program as ImageEditor in [images] of the "
            "program settings file.");
        return r;
    }
    QString program = editor;
    // A bare name is looked up on the PATH. An empty result there is refused by the next check.
    if (!QFileInfo(program).isAbsolute()) program = QStandardPaths::findExecutable(editor);
    const QFileInfo prog(program);
    if (program.isEmpty() || !prog.isFile() || !prog.isExecutable()) {
        r.message = QStringLiteral("The image editor %1 cannot be started.").arg(editor);
        return r;
    }
    // The picture itself, never a link out of its folder or anything but a plain file.
    const QFileInfo file(path);
    const QString real = file.canonicalFilePath();
    bool inFolder = false;
    // The canonical path resolves links, so the directory that must match is the directory of the
    // link's target.
    if (file.isFile() && !real.isEmpty()) {
        const QString dir = QFileInfo(real).absolutePath();
        // Two folders are accepted, the folder of other pictures and the row's folder after
        // normaliseFolder, each compared by canonical path.
        for (const QString& folder : {folders.otherImagePath, normaliseFolder(picPath)}) {
            const QString canonical =
                folder.isEmpty() ? QString() : QFileInfo(folder).canonicalFilePath();
            // Only the file's direct parent counts, so a file in a subfolder is refused.
            if (!canonical.isEmpty() && canonical == dir) inFolder = true;
        }
    }
    if (!inFolder) {
        r.message = QStringLiteral("File not found: ") + path;
        return r;
    }
    // The program's absolute path and the picture's canonical path are passed as separate values.
    // A missing start function counts as a failure.
    if (!start || !start(prog.absoluteFilePath(), {real})) {
        r.message = QStringLiteral("The image editor %1 cannot be started.").arg(editor);
        return r;
    }
    r.ok = true;
    return r;
}

// ------------------------------------------------------------------ properties

PictureProperties pictureProperties(const QString& path, const QString& folder) {
    PictureProperties p;
    const QFileInfo fi(path);
    p.name = fi.fileName();
    p.folder = folder;
    p.modified = fi.lastModified();
    p.bytes = fi.size();
    p.pixels = pictureSize(path);
    return p;
}

QString groupedCount(qint64 n) {
    // Commas are inserted from the right in steps of three. For 1234567 the seven digits get a
    // comma at 4, giving "1234,567", then at 1, giving "1,234,567". A negative number is grouped
    // without its sign, and the sign is put back in front.
    QString digits = QString::number(n < 0 ? -n : n);
    for (int i = int(digits.size()) - 3; i > 0; i -= 3) digits.insert(i, u',');
    return n < 0 ? u'-' + digits : digits;
}

}  // namespace qx::img
