// The plot controller's title and label commands, their drag and the label file.

#include <QDir>
#include <QFileInfo>
#include <QFontMetricsF>

#include "plot/controller.h"
#include "shell/prompter.h"
#include "shell/surface.h"

namespace qx::plot {

namespace {

// Filter for both file dialogs; saving appends ".lbl" itself when the chosen name has no suffix.
const QString kLabelFilter = QStringLiteral("Label file (*.lbl)");

}  // namespace

// Draws nothing until a fit has given the viewport a scale. The dragged title or label index is
// handed to the painters, and the dragged text is then drawn again at the cursor over everything
// else.
void PlotController::paintAnnotations(QPainter& p) const {
    if (!view_.fitted) return;
    const bool title = drag_.kind == Annotations::Hit::Title;
    const int label = drag_.kind == Annotations::Hit::Label ? drag_.index : -1;
    // A copy of the decorations has datum and unit names switched off, so the user's settings in
    // the member stay as they were for the return to a plane.
    if (projected()) {
        // Labels keep world offsets along a plane's axes: a section or 3-D view shows the
        // title, the scale bar and the legend only.
        Annotations titleOnly;
        titleOnly.title = notes_.title;
        titleOnly.paint(p, vp_, view_.plane, state_.points, -1, title);
        Decorations d = decorations;
        d.datumNames = d.unitNames = false;
        drawDecorations(p, vp_, view_.plane, d, overlays_, colors.background);
    } else {
        notes_.paint(p, vp_, view_.plane, state_.points, label, title);
        drawDecorations(p, vp_, view_.plane, decorations, overlays_, colors.background);
    }
    if (!draggingAnnotation()) return;
    // The dragged text follows the cursor.
    p.save();
    const QString text = title ? notes_.title.text : notes_.labels[std::size_t(label)].text;
    p.setFont(title ? notes_.titleQFont() : notes_.labelQFont());
    p.setPen(toQColor(title ? notes_.title.colour : notes_.labelColour));
    const QFontMetricsF fm(p.font());
    // The cursor minus the grab offset is where the item's top-left lands; adding the ascent moves
    // the baseline down so the text's top sits there.
    p.drawText(drag_.at - drag_.grab + QPointF(1, fm.ascent()), text);
    p.restore();
}

// True when a title or label took the press. Only left and right buttons count, and in a section
// or 3-D view only the title can be hit. A right click opens the label menu for labels only; a
// left press starts a drag, keeping the grab offset so the item moves with the cursor without
// jumping.
bool PlotController::pressAnnotation(QPointF pos, Qt::MouseButton button) {
    if (!view_.fitted || (button != Qt::LeftButton && button != Qt::RightButton)) return false;
    const Annotations::Hit hit = notes_.hitTest(vp_, view_.plane, state_.points, pos);
    if (hit.kind == Annotations::Hit::None) return false;
    if (projected() && hit.kind != Annotations::Hit::Title) return false;
    if (button == Qt::RightButton) {
        if (hit.kind != Annotations::Hit::Label) return false;
        if (onLabelMenu) onLabelMenu(hit.index, pos);
        return true;
    }
    QRectF r;
    if (hit.kind == Annotations::Hit::Label) {
        // Only the record of the picked object changes here; its unit, ID and suffix are left as
        // they were.
        picked_.record = notes_.labels[std::size_t(hit.index)].record;
        r = notes_.labelRect(vp_, view_.plane, hit.index);
    } else {
        r = notes_.titleRect(vp_);
    }
    drag_ = {hit.kind, hit.index, pos - r.topLeft(), pos};
    update();
    return true;
}

void PlotController::dropAnnotation(QPointF pos) {
    // The cursor minus the grab offset is the item's new top-left, taken to world units. A label
    // changes only the view's horizontal and vertical world slots, so its depth coordinate is
    // kept; the title is placed relative to the screen edges.
    const QPointF w = vp_.toWorld(pos - drag_.grab);
    if (drag_.kind == Annotations::Hit::Label) {
        PointLabel& l = notes_.labels[std::size_t(drag_.index)];
        const AxisMap m = axes();
        l.world[int(m.h)] = w.x();
        l.world[int(m.v)] = w.y();
    } else if (drag_.kind == Annotations::Hit::Title) {
        notes_.placeTitle(view_.screen, w.x(), w.y());
    }
    drag_ = {};
    notes_.changed = true;
    update();
}

void PlotController::addTitle() {
    if (!hasPlot() || !view_.fitted) return;
    // The workbook name is the proposed text; a cancelled or empty answer leaves the title
    // unchanged.
    const auto text = prompter().input(QStringLiteral("Input Title"), QStringLiteral("Plot Title"),
                                       state_.WorkbookName);
    if (!text || text->isEmpty()) return;
    setTitle(*text);
}

void PlotController::setTitle(const QString& text) {
    if (text.isEmpty()) return;
    notes_.title.text = text;
    notes_.title.colour = colors.title;
    notes_.title.font = QStringLiteral("Arial");
    notes_.title.fontSize = 12;
    // Centred; one tenth of the scale height below the top.
    const double width = notes_.titleRect(vp_).width();
    // The left margin as a fraction of the client width, making both margins equal: a 200-pixel
    // title in an 800-pixel client gives (1 - 0.25) / 2 = 0.375. The max(1, …) avoids a division
    // by zero for an empty client.
    notes_.title.fromLeft = (1.0 - width / std::max(1, vp_.client.width())) / 2;
    notes_.title.fromTop = 0.1;
    notes_.changed = true;
    update();
}

void PlotController::removeTitle() {
    notes_.title.text.clear();
    notes_.changed = true;
    update();
}

void PlotController::placeLabelAt(std::int32_t rc, const QString& text, double offH, double offV,
                                  double offD) {
    const PointSet& ps = state_.points;
    const AxisMap m = axes();
    double world[3] = {ps.x(rc), ps.y(rc), ps.z(rc)};
    world[int(m.h)] += offH;
    world[int(m.v)] += offV;
    world[int(m.d)] += offD;
    notes_.addLabel(text, rc, world);
}

bool PlotController::labelCurrentPoint() {
    const std::int32_t rc = picked_.record;
    PointSet& ps = state_.points;
    if (!hasPlot() || !ps.valid(rc) || ps.excluded(rc) || projected()) return false;
    if (notes_.labelOf(rc) >= 0) return false;
    // The offsets come from the screen width in world units: a width of 100 puts the label 1 along
    // the horizontal axis and 0.5 along the vertical and depth axes.
    eraseMark();
    const double sw = view_.screen.right - view_.screen.left;
    placeLabelAt(rc, picked_.unit + QLatin1Char('-') + picked_.id.trimmed(), sw / 100, sw / 200,
                 sw / 200);
    notes_.labelColour = colors.label;
    notes_.changed = true;
    update();
    return true;
}

// All labels are replaced by one per first shot (suffix 0) that is on screen and not excluded, in
// record order. When more than kMaxLabels qualify, the first kMaxLabels are labelled and the
// message follows the redraw. Without a data source the old labels are still removed but no new
// ones are placed.
void PlotController::labelAllPoints() {
    if (!hasPlot() || !view_.fitted || projected()) return;
    eraseMark();
    notes_.removeAllLabels();
    notes_.labelColour = colors.label;
    const PointSet& ps = state_.points;
    std::vector<std::int32_t> wanted;
    bool tooMany = false;
    for (std::int32_t r = 1; r <= ps.maxRecordCounter(); ++r) {
        if (ps.suffix(r) != 0 || ps.excluded(r) || !ps.onScreen(r)) continue;
        if (int(wanted.size()) == kMaxLabels) {
            tooMany = true;
            break;
        }
        wanted.push_back(r);
    }
    const double off = (view_.screen.right - view_.screen.left) / 250;
    // unitIdsOf leaves out records it cannot resolve, so those get no label.
    if (source_)
        for (const auto& [rc, u] : source_->unitIdsOf(wanted))
            placeLabelAt(rc, u.unit + QLatin1Char('-') + u.id.trimmed(), off, off, off);
    notes_.changed = true;
    update();
    if (tooMany) prompter().message(QStringLiteral("Too many points on screent to continue"));
}

void PlotController::removeAllLabels() {
    notes_.removeAllLabels();
    notes_.changed = true;
    update();
}

void PlotController::removeLabel(int index) {
    notes_.removeLabel(index);
    notes_.changed = true;
    update();
}

QString PlotController::labelFileDefault() const {
    // A file already saved or loaded wins; otherwise the workbook name with ".lbl" in dataPath.
    if (!notes_.file.isEmpty()) return notes_.file;
    return QDir(dataPath).filePath(state_.WorkbookName + QStringLiteral(".lbl"));
}

bool PlotController::saveTitleAndLabels(bool automatic) {
    Prompter& pr = prompter();
    // An automatic save with no remembered file falls through to the dialog because the path
    // starts empty. The loop asks again after a refused overwrite; cancelling the dialog returns
    // false.
    QString path = automatic ? notes_.file : QString();
    while (path.isEmpty()) {
        path =
            pr.saveFile(QStringLiteral("Save Title and Labels"), labelFileDefault(), kLabelFilter);
        if (path.isEmpty()) return false;
        if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".lbl");
        if (QFileInfo::exists(path) &&
            pr.message(QStringLiteral("Overwrite existing file?"), Buttons::YesNo) != Answer::Yes)
            path.clear();
    }
    QString error;
    if (!writeLabelFile(path, notes_.toFile(view_.screen), &error)) {
        pr.message(error);
        return false;
    }
    // The written file becomes the remembered one, so closing later saves to it without asking.
    notes_.file = path;
    notes_.loadedFromFile = true;
    notes_.changed = false;
    return true;
}

bool PlotController::loadTitleAndLabels(bool automatic) {
    if (!hasPlot() || !view_.fitted) return false;
    Prompter& pr = prompter();
    const QString path = automatic ? notes_.file
                                   : pr.openFile(QStringLiteral("Load Title and Labels"),
                                                 labelFileDefault(), kLabelFilter);
    if (path.isEmpty()) return false;
    const auto f = readLabelFile(path);
    if (!f) {
        pr.message(QStringLiteral("Cannot read ") + path);
        return false;
    }
    // A title in the file replaces the current one only when it has text; its position is given
    // relative to the screen edges.
    if (!f->titleText.isEmpty()) {
        PlotTitle& t = notes_.title;
        t.text = f->titleText;
        t.font = f->titleFont;
        t.fontSize = f->titleFontSize;
        t.colour = f->titleColour;
        notes_.placeTitle(view_.screen, f->titleX, f->titleY);
    }
    // With labels already present the user chooses between replacing and merging. Merging forgets
    // the file and marks the notes changed, so closing asks where to save the mix.
    bool merging = false;
    if (notes_.labelCount() > 0) {
        if (pr.message(QStringLiteral("Remove current labels?"), Buttons::YesNo) == Answer::Yes)
            notes_.removeAllLabels();
        else
            merging = true;
    }
    notes_.labelColour = f->labelColour;
    if (f->labelFontSize > 0) notes_.labelFontSize = f->labelFontSize;
    // A label font of "0" in the file is ignored, like an empty one.
    if (!f->labelFont.isEmpty() && f->labelFont != u"0") notes_.labelFont = f->labelFont;
    QStringList missing;
    for (const LabelFile::Entry& e : f->labels) {
        const QString text = e.unit + QLatin1Char('-') + e.id;
        // A unit or an ID may hold a dash itself: every split is tried, the last dash first.
        std::int32_t rc = 0;
        // Example: "A-B-7" tries unit "A-B" with ID "7", then unit "A" with ID "B-7", stopping at
        // the first valid record. Since dash must stay above 0, the unit is never empty. Without a
        // data source every entry ends up missing.
        for (int dash = int(text.lastIndexOf(QLatin1Char('-')));
             dash > 0 && source_ && !state_.points.valid(rc);
             dash = int(text.lastIndexOf(QLatin1Char('-'), dash - 1)))
            rc = source_->findInPlot(text.left(dash).trimmed().toUpper(),
                                     text.mid(dash + 1).trimmed().toUpper());
        if (!state_.points.valid(rc)) {
            missing << text;
            continue;
        }
        const double world[3] = {e.x, e.y, e.z};
        notes_.addLabel(text, rc, world);
    }
    eraseMark();
    if (merging) {
        notes_.file.clear();
        notes_.loadedFromFile = false;
        notes_.changed = true;
    } else {
        notes_.file = path;
        notes_.loadedFromFile = true;
        notes_.changed = false;
    }
    update();
    if (!missing.isEmpty())
        pr.message(QStringLiteral("Not in the current plot: ") +
                   missing.join(QStringLiteral(", ")));
    return true;
}

// Nothing happens without changes. A file that was loaded or saved is written again silently;
// otherwise the user is asked and, if they agree, gets the save dialog.
void PlotController::closingTitleAndLabels() {
    if (!notes_.changed) return;
    if (notes_.loadedFromFile && !notes_.file.isEmpty()) {
        saveTitleAndLabels(true);
        return;
    }
    if (prompter().message(QStringLiteral("Save Title and Labels?"), Buttons::YesNo) == Answer::Yes)
        saveTitleAndLabels(false);
}

}  // namespace qx::plot
