/*
 * Writes the plot scene as Surfer files through a TextSink: a DAT of points merged with Unit and
 * ID rows, BLN blanking files of lines, unit rectangles, overlays and datums, and a plain XYZ
 * file. Each writer runs in the same order: start clears the error and record count and opens the
 * sink, the records are streamed, and finish commits the sink. A failed open or commit therefore
 * leaves errorString set. records_ holds what the last writer produced, and the BLN writers group
 * vertices through a local flush lambda that writes a header "n,1" followed by n vertices.
 */
#include "export/surfer.h"

#include "database/plotqueries.h"
#include "export/textsink.h"

namespace qx::xport {

namespace {

// Progress is stepped once per 50000 points written (points) or record counters passed (lines), so
// the callback stays out of most iterations.
constexpr std::int64_t kProgressEvery = 50000;

// Writes "h,v,d" with no line end, so writePoints can append the text fields to the same record.
void coords(TextSink& out, const ViewPos& p) {
    out.num(writePlain, p.h);
    out.put(',');
    out.num(writePlain, p.v);
    out.put(',');
    out.num(writePlain, p.d);
}

void vertex(TextSink& out, const ViewPos& p) {
    coords(out, p);
    out.endLine();
}

// BLN record header of vertex count and ",1"; three vertices give "3,1".
void lineHeader(TextSink& out, std::size_t n) {
    out.num(writeInteger, std::int64_t(n));
    out.line(",1");
}

}  // namespace

// Every record is three single-precision numbers and a line end; when open or commit fails, the
// sink's error is copied to error if one is given.
bool writeXyzFile(const QString& path, const std::vector<XyzRecord>& records, QString* error) {
    TextSink out(path);
    if (out.open()) {
        for (const XyzRecord& r : records) {
            out.num(writePlainSingle, r.x);
            out.put(',');
            out.num(writePlainSingle, r.y);
            out.put(',');
            out.num(writePlainSingle, r.z);
            out.endLine();
        }
        if (out.commit()) return true;
    }
    if (error) *error = out.errorString();
    return false;
}

bool SurferExport::start(TextSink& out) {
    error_.clear();
    records_ = 0;
    if (out.open()) return true;
    error_ = out.errorString();
    return false;
}

bool SurferExport::finish(TextSink& out) {
    if (!out.commit()) {
        error_ = out.errorString();
        return false;
    }
    return true;
}

// db is captured by reference and the table name by value, so the Database must outlive the
// returned function.
SurferExport::UnitIdRows SurferExport::tableRows(db::Database& db, const QString& dataTable) {
    return [&db, dataTable](const UnitIdVisitor& visit) {
        return db::PlotTableQueries(db).forEachUnitId(dataTable, visit);
    };
}

namespace {

// Strips every byte up to 0x20 from both ends, so blank padding of Unit and ID does not end up
// inside "Unit-ID".
std::string_view trimmed(std::string_view s) {
    while (!s.empty() && std::uint8_t(s.front()) <= 0x20) s.remove_prefix(1);
    while (!s.empty() && std::uint8_t(s.back()) <= 0x20) s.remove_suffix(1);
    return s;
}

// A text field's contents: Windows-1252, quotes doubled.
void putField(TextSink& out, std::string_view utf8) {
    // Text made only of bytes 0x20 to 0x7F with no quote is written unchanged; any other byte or a
    // quote sends it through Windows-1252 with quotes doubled, so a quote in an ID cannot close
    // the field early.
    bool plain = true;
    for (char c : utf8) plain = plain && std::uint8_t(c) < 0x80 && c != '"' && c >= 0x20;
    if (plain) {
        out.put(utf8);
        return;
    }
    QByteArray b = toWindows1252(QString::fromUtf8(utf8.data(), qsizetype(utf8.size())));
    b.replace('"', "\"\"");
    out.put(b);
}

}  // namespace

bool SurferExport::writePoints(const QString& path, const UnitIdRows& rows, Progress& progress) {
    const PointSet& ps = scene_.points();
    const plot::AxisMap m = scene_.axes();
    TextSink out(path);
    if (!start(out)) return false;
    progress.begin(QStringLiteral("Writing Surfer points"), ps.maxRecordCounter());
    bool cancelled = false;
    // Counters that the point set does not hold or excludes are skipped by returning true. Points
    // whose counter never reaches the visitor are absent from the file.
    const bool read = rows([&](std::int32_t rc, std::string_view unit, std::string_view id) {
        if (!ps.valid(rc) || ps.excluded(rc)) return true;
        coords(out, viewPos(ps, m, rc));
        out.put(",\"");
        putField(out, trimmed(unit));
        out.put('-');
        putField(out, trimmed(id));
        out.put("\",");
        out.num(writeInteger, std::int64_t(ps.suffix(rc)));
        out.put(',');
        out.num(writeInteger, std::int64_t(ps.colour(rc)));
        out.endLine();
        // records_ counts only the points written. A cancel is checked every kProgressEvery of
        // them, and returning false stops the read.
        if (++records_ % kProgressEvery == 0 && !progress.step(rc)) cancelled = true;
        return !cancelled;
    });
    progress.end();
    // A cancel returns false without committing. error_ stays empty because start cleared it.
    if (cancelled) return false;
    if (!read) {
        error_ = QStringLiteral("The plot's data table cannot be read.");
        return false;
    }
    return finish(out);
}

bool SurferExport::writeLines(const QString& path, Progress& progress) {
    const PointSet& ps = scene_.points();
    const plot::AxisMap m = scene_.axes();
    TextSink out(path);
    if (!start(out)) return false;
    progress.begin(QStringLiteral("Writing Surfer lines"), ps.maxRecordCounter());
    std::vector<std::int32_t> shots;
    auto flush = [&] {
        // Only groups of at least two shots become records; a lone shot is dropped.
        if (shots.size() >= 2) {
            lineHeader(out, shots.size());
            for (std::int32_t k : shots) vertex(out, viewPos(ps, m, k));
            ++records_;
        }
        shots.clear();
    };
    // Objects by the record-order rule: suffix 0 starts one, a positive suffix continues it;
    // excluded shots are skipped, a row with a null suffix ends the object.
    bool open = false;
    // Record counters run from 1 to maxRecordCounter. With suffixes 0,1,2,0,1 the lines are
    // [1,2,3] and [4,5]. A negative suffix flushes the group and sets open false, so positive
    // suffixes after it are ignored until the next 0. Rows before the first 0 are also ignored.
    for (std::int32_t r = 1; r <= ps.maxRecordCounter(); ++r) {
        const std::int32_t s = ps.suffix(r);
        if (s == 0) {
            flush();
            open = true;
        } else if (s < 0) {
            flush();
            open = false;
        }
        if (open && !ps.excluded(r)) shots.push_back(r);
        // A cancel returns before finish, so the sink is never committed.
        if (r % kProgressEvery == 0 && !progress.step(r)) {
            progress.end();
            return false;
        }
    }
    flush();
    progress.end();
    return finish(out);
}

bool SurferExport::writeUnits(const QString& path, const std::vector<plot::UnitShape>& units) {
    TextSink out(path);
    if (!start(out)) return false;
    for (const plot::UnitShape& u : units) {
        // Circle units are skipped. The five vertices go min,min then max,min, max,max, min,max
        // and back to min,min, which closes the rectangle. Each vertex ends in ",0".
        if (u.circle) continue;
        const float xs[5] = {float(u.minX), float(u.maxX), float(u.maxX), float(u.minX),
                             float(u.minX)};
        const float ys[5] = {float(u.minY), float(u.minY), float(u.maxY), float(u.maxY),
                             float(u.minY)};
        out.line("5,1");
        for (int k = 0; k < 5; ++k) {
            out.num(writePlainSingle, xs[k]);
            out.put(',');
            out.num(writePlainSingle, ys[k]);
            out.line(",0");
        }
        ++records_;
    }
    return finish(out);
}

bool SurferExport::writeOverlays(const QString& path) {
    const plot::AxisMap m = scene_.axes();
    TextSink out(path);
    if (!start(out)) return false;
    std::vector<ViewPos> line;
    auto flush = [&] {
        if (!line.empty()) {
            lineHeader(out, line.size());
            for (const ViewPos& p : line) vertex(out, p);
            ++records_;
        }
        line.clear();
    };
    // With no overlay scene the file is committed with no records.
    if (const plot::OverlayScene* ov = scene_.overlays) {
        for (const plot::OverlayTable& t : ov->tables) {
            if (!t.on) continue;
            for (const plot::OverlayRow& row : t.rows) {
                // A negative suffix skips only that row without ending the current line. A line is
                // flushed only at a suffix-0 row and after the last table.
                if (row.suffix < 0) continue;
                if (row.suffix == 0) flush();
                line.push_back(viewPos(row.x, row.y, row.z, m));
            }
        }
    }
    flush();
    return finish(out);
}

bool SurferExport::writeDatums(const QString& path, const std::vector<plot::DatumMark>& datums) {
    const plot::AxisMap m = scene_.axes();
    TextSink out(path);
    if (!start(out)) return false;
    // A single record holds every datum, with horizontal and vertical only and no depth, so
    // records_ is 1. With no datums, zero records are written.
    if (!datums.empty()) {
        lineHeader(out, datums.size());
        for (const plot::DatumMark& d : datums) {
            const ViewPos p = viewPos(d.x, d.y, d.z, m);
            out.num(writePlain, p.h);
            out.put(',');
            out.num(writePlain, p.v);
            out.endLine();
        }
        records_ = 1;
    }
    return finish(out);
}

}  // namespace qx::xport
