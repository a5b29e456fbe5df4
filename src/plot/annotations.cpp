/*
 * Reads and writes the plot's label file and models the labels and title drawn on a plot. The file
 * is a sectioned settings text with a [Title] and a [Labels] section, and LabelFile carries its
 * values. Annotations holds the labels by record and places the title as fractions of the screen
 * edges. It hit-tests and paints both through a Viewport, and toFile turns them back into a
 * LabelFile for saving. removeLabel clears text without erasing the slot, so label indices survive
 * removals.
 */
#include "plot/annotations.h"

#include <QFile>
#include <QFontMetricsF>
#include <QLocale>
#include <QSaveFile>
#include <QTextStream>
#include <algorithm>
#include <cmath>

#include "shell/ini.h"
#include "shell/surface.h"

namespace qx::plot {

namespace {

// A value written on one line of the file: line breaks and other control characters
// (the settings reader's list separator among them) would start new keys or entries.
QString oneLine(const QString& s) {
    QString out;
    out.reserve(s.size());
    for (QChar c : s)
        if (c.unicode() >= 0x20 && c.unicode() != 0x7F) out += c;
    return out;
}

}  // namespace

QString labelNumber(double v) {
    if (v == 0) return QStringLiteral("0");  // also -0
    // Gives the shortest text that reads back to the same double, e.g. 0.1 gives "0.1" rather than
    // a long expansion.
    return QString::number(v, 'g', QLocale::FloatingPointShortest);
}

bool writeLabelFile(const QString& path, const LabelFile& f, QString* error) {
    QString text;
    const QString crlf = QStringLiteral("\r\n");
    auto line = [&](const QString& key, const QString& value) {
        text += key + QLatin1Char('=') + oneLine(value) + crlf;
    };
    text += QStringLiteral("[Title]") + crlf;
    const QString title = oneLine(f.titleText);
    if (!title.isEmpty()) {
        line(QStringLiteral("Title"), title);
        line(QStringLiteral("X"), labelNumber(f.titleX));
        line(QStringLiteral("Y"), labelNumber(f.titleY));
        line(QStringLiteral("FontSize"), QString::number(f.titleFontSize));
        line(QStringLiteral("Font"), f.titleFont);
        line(QStringLiteral("ForeColor"), QString::number(f.titleColour));
    } else {
        // Without a title, no Title key is written and the other keys are each written as 0.
        // titleQFont treats a font named 0 as none.
        for (const char* k : {"X", "Y", "FontSize", "Font", "ForeColor"})
            line(QString::fromLatin1(k), QStringLiteral("0"));
    }
    text += QStringLiteral("[Labels]") + crlf;
    line(QStringLiteral("FontSize"), QString::number(f.labelFontSize));
    line(QStringLiteral("Font"), f.labelFont);
    line(QStringLiteral("ForeColor"), QString::number(f.labelColour));
    for (const LabelFile::Entry& e : f.labels) {
        // Commas separate the parts: a unit or ID holding one could not be read back.
        QString unitId = oneLine(e.unit + QLatin1Char('-') + e.id.trimmed());
        // For example, unit "A,1" with ID "7" is written as "A1-7".
        unitId.remove(QLatin1Char(','));
        line(QStringLiteral("Label"), unitId + QLatin1Char(',') + labelNumber(e.x) +
                                          QLatin1Char(',') + labelNumber(e.y) + QLatin1Char(',') +
                                          labelNumber(e.z));
    }
    QSaveFile out(path);
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves an existing file unchanged.
    if (!out.open(QIODevice::WriteOnly) || out.write(text.toUtf8()) < 0 || !out.commit()) {
        if (error) *error = out.errorString();
        return false;
    }
    return true;
}

namespace {

// A coordinate of the file: finite, or not taken (a NaN or an infinity has no place on a
// plot and would carry the label or the title off every view).
std::optional<double> finiteNumber(const QString& text) {
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(v) ? std::optional<double>(v) : std::nullopt;
}

// Font sizes in points; a size beyond the largest a window can show is taken as that.
int fontSize(const QString& text) {
    const double v = finiteNumber(text).value_or(0);
    // Missing or non-numeric text gives 0, negatives become 0, and fractions are cut toward zero,
    // e.g. "10.7" gives 10.
    return int(std::clamp(v, 0.0, double(kMaxFontSize)));
}

// Colours are 24-bit BGR; anything else is black.
Bgr colour(const QString& text) {
    bool ok = false;
    const qlonglong v = text.trimmed().toLongLong(&ok);
    // For example, "255" is kept as 255, while "-1" or "16777216" become 0.
    return ok && v >= 0 && v <= 0xFFFFFF ? Bgr(v) : 0;
}

}  // namespace

std::optional<LabelFile> readLabelFile(const QString& path) {
    IniSections file;
    // An unreadable file gives no result at all, while bad entries in a readable file are skipped
    // and counted.
    if (!file.load(path)) return std::nullopt;
    const auto read = [&file](const char* section, const QStringList& keys) {
        IniVars vars;
        for (const QString& k : keys) vars.push_back({k, {}, {}});
        file.read(QString::fromLatin1(section), vars);
        return vars;
    };
    LabelFile f;
    const IniVars title = read("[Title]", {QStringLiteral("Title"), QStringLiteral("X"),
                                           QStringLiteral("Y"), QStringLiteral("FontSize"),
                                           QStringLiteral("Font"), QStringLiteral("ForeColor")});
    // A key written twice keeps its first value.
    const auto first = [](const QString& v) {
        return v.section(kIniListSeparator, 0, 0).trimmed();
    };
    f.titleText = first(title[0].value);
    f.titleX = finiteNumber(first(title[1].value)).value_or(0);
    f.titleY = finiteNumber(first(title[2].value)).value_or(0);
    f.titleFontSize = fontSize(first(title[3].value));
    f.titleFont = first(title[4].value);
    f.titleColour = colour(first(title[5].value));
    const IniVars labels = read("[Labels]", {QStringLiteral("FontSize"), QStringLiteral("Font"),
                                             QStringLiteral("ForeColor"), QStringLiteral("Label")});
    f.labelFontSize = fontSize(first(labels[0].value));
    f.labelFont = first(labels[1].value);
    f.labelColour = colour(first(labels[2].value));
    // Each Label key is one entry of the list, e.g. "A12-7,1.5,2,0" gives unit A12, ID 7 and point
    // (1.5, 2, 0).
    for (const QString& value : SplitINIList(labels[3].value)) {
        const QStringList parts = value.split(QLatin1Char(','));
        // The last dash splits unit from ID, so "A-12-7" gives unit A-12 and ID 7. A line without
        // exactly four parts gets -1 and is skipped.
        const int dash = parts.size() == 4 ? int(parts[0].lastIndexOf(QLatin1Char('-'))) : -1;
        LabelFile::Entry e;
        std::optional<double> x, y, z;
        // A dash at position 0 would leave no unit, so that line is skipped too.
        if (dash > 0) {
            e.unit = parts[0].left(dash).trimmed();
            e.id = parts[0].mid(dash + 1).trimmed();
            x = finiteNumber(parts[1]);
            y = finiteNumber(parts[2]);
            z = finiteNumber(parts[3]);
        }
        if (dash > 0 && x && y && z && !e.unit.isEmpty() && !e.id.isEmpty()) {
            e.x = *x;
            e.y = *y;
            e.z = *z;
            f.labels.push_back(e);
        } else {
            ++f.skippedLines;
        }
    }
    return f;
}

// ---------------------------------------------------------------- model

int Annotations::labelCount() const {
    int n = 0;
    // Removed labels keep their slots, so the count skips them instead of using the vector's size.
    for (const PointLabel& l : labels) n += l.removed() ? 0 : 1;
    return n;
}

int Annotations::labelOf(std::int32_t rc) const {
    for (int i = 0; i < int(labels.size()); ++i)
        if (labels[std::size_t(i)].record == rc && !labels[std::size_t(i)].removed()) return i;
    return -1;
}

int Annotations::addLabel(const QString& text, std::int32_t rc, const double world[3]) {
    // Each record may have only one live label. Empty text is refused, as empty text is what
    // removeLabel leaves behind.
    if (labelOf(rc) >= 0 || text.isEmpty()) return -1;
    PointLabel l;
    l.text = text;
    l.record = rc;
    for (int a = 0; a < 3; ++a) l.world[a] = world[a];
    // A slot removed from the same record is reused before appending, so each record has at most
    // one slot.
    for (int i = 0; i < int(labels.size()); ++i)
        if (labels[std::size_t(i)].record == rc) {
            labels[std::size_t(i)] = l;
            return i;
        }
    labels.push_back(l);
    return int(labels.size()) - 1;
}

void Annotations::removeLabel(int index) {
    if (index < 0 || index >= int(labels.size())) return;
    // The slot stays in place so that indices held for later labels stay valid.
    labels[std::size_t(index)].text.clear();
}

QPointF Annotations::titleWorld(const ScreenEdges& e) const {
    // fromLeft and fromTop are fractions of the visible span. For example, edges left 0, right
    // 100, top 50, bottom -50 with fractions 0.25 and 0.1 give (25, 40).
    return {e.left + title.fromLeft * (e.right - e.left),
            e.top - title.fromTop * (e.top - e.bottom)};
}

void Annotations::placeTitle(const ScreenEdges& e, double x, double y) {
    const double w = e.right - e.left, h = e.top - e.bottom;
    // This inverts titleWorld; a zero-width or zero-height view gives 0 instead of dividing by
    // zero.
    title.fromLeft = w != 0 ? (x - e.left) / w : 0;
    title.fromTop = h != 0 ? (e.top - y) / h : 0;
}

QFont Annotations::titleQFont() const {
    // An empty font name, or the 0 that writeLabelFile writes when there is no title, falls back
    // to Arial at 12 points.
    QFont f(title.font.isEmpty() || title.font == u"0" ? QStringLiteral("Arial") : title.font);
    f.setPixelSize(pointsToPixels(title.fontSize > 0 ? title.fontSize : 12));
    f.setBold(true);
    return f;
}

QFont Annotations::labelQFont() const {
    // Labels use the same fallbacks, with Small Fonts at 6 points.
    QFont f(labelFont.isEmpty() || labelFont == u"0" ? QStringLiteral("Small Fonts") : labelFont);
    f.setPixelSize(pointsToPixels(labelFontSize > 0 ? labelFontSize : 6));
    f.setBold(true);
    return f;
}

namespace {

// Whether a text anchored at a device point can reach the picture: a place read from a
// file may lie anywhere, and text drawn at astronomic coordinates is lost time at best.
bool nearPicture(QPointF at) {
    constexpr double kReach = 1e6;  // device pixels
    return std::abs(at.x()) < kReach && std::abs(at.y()) < kReach;
}

QRectF textRect(const QFont& f, const QString& text, QPointF topLeft) {
    const QFontMetricsF fm(f);
    // The rect is two pixels wider than the text, matching paint's 1-pixel inset. It is one line
    // tall, with its top at the anchor.
    return QRectF(topLeft, QSizeF(fm.horizontalAdvance(text) + 2, fm.height()));
}

}  // namespace

QRectF Annotations::titleRect(const Viewport& vp) const {
    if (!title.shown()) return {};
    const QPointF w = titleWorld(vp.e);
    return textRect(titleQFont(), title.text, vp.toDevice(w.x(), w.y()));
}

QRectF Annotations::labelRect(const Viewport& vp, ViewPlane plane, int i) const {
    const PointLabel& l = labels[std::size_t(i)];
    const AxisMap m = axisMap(plane);
    // Label text sits at the label's own stored world point along the plane's two axes, not at the
    // record's current point.
    return textRect(labelQFont(), l.text, vp.toDevice(l.along(m.h), l.along(m.v)));
}

bool Annotations::labelShown(const PointSet& ps, int i) const {
    const PointLabel& l = labels[std::size_t(i)];
    // A label shows only while it is live and its record is valid, on screen and not excluded.
    return !l.removed() && ps.valid(l.record) && ps.onScreen(l.record) && !ps.excluded(l.record);
}

Annotations::Hit Annotations::hitTest(const Viewport& vp, ViewPlane plane, const PointSet& ps,
                                      QPointF device) const {
    // Labels lie over the title, the last made on top.
    for (int i = int(labels.size()) - 1; i >= 0; --i)
        if (labelShown(ps, i) && labelRect(vp, plane, i).contains(device)) return {Hit::Label, i};
    if (title.shown() && titleRect(vp).contains(device)) return {Hit::Title, -1};
    return {};
}

void Annotations::paint(QPainter& p, const Viewport& vp, ViewPlane plane, const PointSet& ps,
                        int skipLabel, bool skipTitle) const {
    p.save();
    const AxisMap m = axisMap(plane);
    if (!labels.empty()) {
        p.setFont(labelQFont());
        const QFontMetricsF fm(p.font());
        for (int i = 0; i < int(labels.size()); ++i) {
            if (!labelShown(ps, i)) continue;
            const PointLabel& l = labels[std::size_t(i)];
            const std::int32_t rc = l.record;
            p.setRenderHint(QPainter::Antialiasing, true);
            p.setPen(Qt::NoPen);
            // The dot marks the record's current position in its point colour. The text is drawn
            // at the label's stored place, so the two can be apart.
            p.setBrush(toQColor(ps.colour(rc)));
            p.drawEllipse(vp.toDevice(ps.coord(m.h, rc), ps.coord(m.v, rc)), 4.0, 4.0);
            // skipLabel still draws that label's dot but not its text; skipTitle leaves out the
            // title.
            if (i == skipLabel) continue;
            p.setPen(toQColor(labelColour));
            const QPointF at = vp.toDevice(l.along(m.h), l.along(m.v));
            // Placing the baseline at the ascent puts the text's top at the anchor, where textRect
            // starts.
            if (nearPicture(at)) p.drawText(at + QPointF(1, fm.ascent()), l.text);
        }
    }
    if (title.shown() && !skipTitle) {
        p.setFont(titleQFont());
        p.setPen(toQColor(title.colour));
        const QFontMetricsF fm(p.font());
        const QPointF w = titleWorld(vp.e);
        const QPointF at = vp.toDevice(w.x(), w.y());
        if (nearPicture(at)) p.drawText(at + QPointF(1, fm.ascent()), title.text);
    }
    // Restoring the painter undoes the font, pen, brush and antialiasing set above.
    p.restore();
}

LabelFile Annotations::toFile(const ScreenEdges& e) const {
    LabelFile f;
    if (title.shown()) {
        f.titleText = title.text;
        const QPointF w = titleWorld(e);
        // The title is saved in world coordinates of the current edges, not as fractions.
        f.titleX = w.x();
        f.titleY = w.y();
        f.titleFontSize = title.fontSize;
        f.titleFont = title.font;
        f.titleColour = title.colour;
    }
    f.labelFontSize = labelFontSize;
    f.labelFont = labelFont;
    f.labelColour = labelColour;
    for (const PointLabel& l : labels) {
        if (l.removed()) continue;
        // The text splits at its last dash into unit and ID, e.g. "A-12-7" gives A-12 and 7; text
        // without a dash becomes the unit alone.
        const int dash = int(l.text.lastIndexOf(QLatin1Char('-')));
        LabelFile::Entry en;
        en.unit = dash < 0 ? l.text : l.text.left(dash);
        en.id = dash < 0 ? QString() : l.text.mid(dash + 1);
        en.x = l.world[0];
        en.y = l.world[1];
        en.z = l.world[2];
        f.labels.push_back(en);
    }
    return f;
}

}  // namespace qx::plot
