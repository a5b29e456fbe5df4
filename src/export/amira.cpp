/*
 * Writes the plot's on-screen points as an AmiraMesh ASCII line set, with a second file of colour
 * commands beside it. write() opens both sinks and picks the vertex records. The point exports
 * group the records by colour with a counting sort. The 2-point export groups them into objects by
 * record suffix. It then writes the header, the vertex lines, the data values and, for the 2-point
 * export, the line indices, using the helpers in the anonymous namespace. A progress tick follows
 * each vertex line, and if the user cancels, neither file is committed.
 */
#include "export/amira.h"

#include <QDir>
#include <QFileInfo>
#include <unordered_map>

#include "export/textsink.h"
#include "plot/overlays.h"

namespace qx::xport {

namespace {

// Progress is polled only every 50000 vertex lines, so a cancel takes effect at that granularity.
constexpr std::int64_t kProgressEvery = 50000;
// Also sizes the buffer in vertexLine, so changing it moves both the column layout and the buffer
// bound.
constexpr int kZone = 14;  // print zone width of the vertex lines

struct Rgb {
    int r, g, b;
};
// Red comes from bits 0-7, green from bits 8-15 and blue from bits 16-23; e.g. 0x00FF8040 gives
// r=64, g=128, b=255.
Rgb rgbOf(Bgr c) {
    return {int(c & 255), int((c & 65280) / 256), int((c & 16711680) / 65536)};
}

// The Lines count is 0 for the point exports. The last line is the "@1" heading, so the caller's
// vertex lines follow it directly.
void header(TextSink& out, long long lines, long long n) {
    out.line("# AmiraMesh ASCII 1.0");
    out.endLine();
    out.put("   define Lines ");
    out.num(writeInteger, std::int64_t(lines));
    out.endLine();
    out.put("   define Vertices ");
    out.num(writeInteger, std::int64_t(n));
    out.endLine();
    out.endLine();
    out.line("   Parameters {");
    out.line("       ContentType \"HxLineSet\"");
    out.line("   }");
    out.endLine();
    out.line("   Vertices { float[3] Coordinates } = @1");
    out.line("   Vertices { float Data } = @2");
    out.line("   Lines { int LineIdx } = @3");
    out.endLine();
    out.put("@1 # ");
    out.num(writeInteger, std::int64_t(n));
    out.line(" xyz coordinates");
}

// X in columns 1-14, Y from column 15, Z from column 29.
void vertexLine(TextSink& out, const PointSet& ps, std::int32_t rc) {
    // Sized as three zones plus three numbers of kMaxNumberChars each, so a number that overruns
    // its zone still fits.
    char buf[3 * (kMaxNumberChars + kZone)];
    char* p = buf;
    const double v[3] = {ps.x(rc), ps.y(rc), ps.z(rc)};
    for (int i = 0; i < 3; ++i) {
        char* zone = buf + i * kZone;
        // If X took 11 characters, p sits at 11 < 14, so 3 blanks are written and Y starts at
        // column 15.
        if (p < zone) {
            std::memset(p, ' ', std::size_t(zone - p));
            p = zone;
        } else if (i > 0) {
            *p++ = ' ';  // a number wider than its zone: one blank before the next
        }
        // writeHashes3 returns the end of what it wrote, which becomes the start for the next
        // zone.
        p = writeHashes3(p, v[i]);
    }
    out.put(std::string_view(buf, std::size_t(p - buf)));
    out.endLine();
}

// The data values on running lines: before every 20th counted value the line ends.
class DataLines {
  public:
    explicit DataLines(TextSink& out) : out_(out) {}
    // count_ is incremented before the test, so the first break comes before the 20th value: the
    // first line holds 19 values and later lines hold 20.
    void counted(std::int64_t v) {
        if (++count_ % 20 == 0) out_.endLine();
        out_.put(' ');
        out_.num(writeInteger, v);
    }
    // Advances no count and never breaks a line, so only palette indices decide where the lines
    // end.
    void uncounted(double v) { out_.num(writeAsNumber, v, 15); }

  private:
    TextSink& out_;
    std::int64_t count_ = 0;
};

// Writes the components as fractions of 255, e.g. 255 becomes 1 and 0 becomes 0.
void colourText(TextSink& out, Bgr c) {
    const Rgb k = rgbOf(c);
    out.num(writeGeneral, k.r / 255.0, 15);
    out.num(writeGeneral, k.g / 255.0, 15);
    out.num(writeGeneral, k.b / 255.0, 15);
}

}  // namespace

// "out/site.v2.am" with a point kind gives "out/site-colorcodes.hx". "mesh" with TwoPoint gives
// "meshlinesetview-colorcodes.hx", with no hyphen because the name has no dot.
QString AmiraExport::colourFilePath(const QString& meshPath, AmiraKind kind) {
    const QFileInfo fi(meshPath);
    const QString name = fi.fileName();
    const QString tail = kind == AmiraKind::TwoPoint ? QStringLiteral("linesetview-colorcodes.hx")
                                                     : QStringLiteral("colorcodes.hx");
    // Takes the first dot, so only the part before it is kept; a name that starts with "." keeps
    // nothing before the tail.
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    const QString file = dot < 0 ? name + tail : name.left(dot) + QLatin1Char('-') + tail;
    // Only a path containing '/' gets a folder, so a bare file name stays a bare relative name
    // rather than gaining fi.path()'s ".".
    const QString dir = meshPath.contains(QLatin1Char('/')) ? fi.path() : QString();
    return dir.isEmpty() ? file : QDir(dir).filePath(file);
}

bool AmiraExport::write(const QString& meshPath, AmiraKind kind, Progress& progress) {
    error_.clear();
    // Reset first, so the accessors reflect this call even when it fails early.
    vertices_ = lineEntries_ = segments_ = 0;
    const PointSet& ps = scene_.points();
    // Records are numbered 1..max, and max is also the progress range.
    const std::int32_t max = ps.maxRecordCounter();
    // Both targets are opened before anything is written, so a failure on either leaves no partial
    // output.
    TextSink mesh(meshPath), colours(colourFilePath(meshPath, kind));
    if (!mesh.open()) {
        error_ = mesh.errorString();
        return false;
    }
    if (!colours.open()) {
        error_ = colours.errorString();
        return false;
    }
    progress.begin(QStringLiteral("Writing Amira files"), max);
    std::int64_t work = 0;
    bool cancelled = false;
    auto tick = [&] {
        if (++work % kProgressEvery == 0 && !progress.step(work)) cancelled = true;
    };
    // The vertex lines in the order given, then the head of the data values.
    auto vertexSection = [&](const std::vector<std::int32_t>& order) {
        for (std::int32_t r : order) {
            vertexLine(mesh, ps, r);
            tick();
        }
        mesh.endLine();
        mesh.put("@2 # ");
        mesh.num(writeInteger, std::int64_t(vertices_));
        mesh.line(" data values");
    };

    if (kind != AmiraKind::TwoPoint) {
        // Colours in first-seen record order; vertices grouped by colour (record order inside
        // a group) by a counting sort.
        const bool suffix0 = kind == AmiraKind::Suffix0;
        // Maps each colour to its position in table. For example, records 3, 5 and 7 with colours
        // A, B and A give table [A,B], count [2,1], start [0,2,3] and order [3,7,5].
        std::unordered_map<Bgr, std::size_t> index;
        std::vector<Bgr> table;
        std::vector<std::int64_t> count;
        std::vector<std::int32_t> records;
        for (std::int32_t r = 1; r <= max; ++r) {
            // Hidden and excluded records are skipped, and with Suffix0 so is every record whose
            // suffix is not 0.
            if (!ps.onScreen(r) || ps.excluded(r) || (suffix0 && ps.suffix(r) != 0)) continue;
            const auto [it, fresh] = index.emplace(ps.colour(r), table.size());
            if (fresh) {
                table.push_back(ps.colour(r));
                count.push_back(0);
            }
            ++count[it->second];
            records.push_back(r);
        }
        // start[i] is the first position of colour i in order, and the last entry is the total.
        std::vector<std::int64_t> start(table.size() + 1, 0);
        for (std::size_t i = 0; i < table.size(); ++i) start[i + 1] = start[i] + count[i];
        std::vector<std::int32_t> order(records.size());
        // A cursor per colour, copied from start and advanced as each record is placed, which
        // keeps record order inside a group.
        std::vector<std::int64_t> next(start.begin(), start.end() - 1);
        for (std::int32_t r : records) order[std::size_t(next[index[ps.colour(r)]]++)] = r;

        vertices_ = static_cast<long long>(order.size());
        header(mesh, 0, vertices_);
        vertexSection(order);
        DataLines data(mesh);
        for (std::int32_t r : order) {
            const Rgb c = rgbOf(ps.colour(r));
            // Integer mean of the components, e.g. (255+128+0)/3 = 127.
            data.counted((c.r + c.g + c.b) / 3);
        }
        mesh.endLine();
        mesh.line("@3");
        // Each setColor covers an inclusive vertex range, e.g. 0..1 for A and 2..2 for B in the
        // example above.
        for (std::size_t i = 0; i < table.size(); ++i) {
            colours.put("{VertexView} setColor ");
            colours.num(writeGeneral, double(start[i]), 15);
            colours.num(writeGeneral, double(start[i + 1] - 1), 15);
            colours.put(' ');
            colourText(colours, table[i]);
            colours.endLine();
        }
    } else {
        // Vertices: the on-screen records in record order. Objects are formed from them (a
        // suffix-0 record starts one, a positive suffix continues it), and L and the segment
        // count follow from what is written.
        std::vector<std::int32_t> vertices;
        std::vector<std::size_t> objectStart;  // index into vertices
        // object is the record that started the current object, or -1 when there is none.
        // lastObject starts at -2, so the first vertex always opens an object.
        std::int64_t object = -1, lastObject = -2;
        for (std::int32_t r = 1; r <= max; ++r) {
            const std::int32_t s = ps.suffix(r);
            // The suffix is read before the visibility filter, so hidden records still start or
            // end objects.
            if (s == 0)
                object = r;
            else if (s < 0)
                object = -1;
            if (!ps.onScreen(r) || ps.excluded(r)) continue;
            if (object < 0 || object != lastObject) objectStart.push_back(vertices.size());
            // -3 - r is at most -4 and differs for each record, so two loose shots never share an
            // object.
            lastObject = object < 0 ? -3 - r : object;  // a shot of no object stands alone
            vertices.push_back(r);
        }
        // A sentinel, so every object o spans objectStart[o] up to objectStart[o+1].
        objectStart.push_back(vertices.size());
        const std::size_t objects = objectStart.size() - 1;
        long long entries = 0;
        for (std::size_t o = 0; o < objects; ++o) {
            const std::size_t n = objectStart[o + 1] - objectStart[o];
            // A one-vertex object writes its index twice plus -1, which is 3 entries; n vertices
            // write n + 1. For example, objects of sizes 1 and 4 give 3 + 5 = 8.
            entries += static_cast<long long>(n == 1 ? 3 : n + 1);
        }
        vertices_ = static_cast<long long>(vertices.size());
        lineEntries_ = entries;
        segments_ = static_cast<long long>(objects);
        header(mesh, entries, vertices_);
        vertexSection(vertices);
        DataLines data(mesh);
        for (std::int32_t r : vertices) {
            const Bgr c = ps.colour(r);
            int i = 0;
            // Finds the first palette entry equal to the colour by a linear search.
            while (i < int(plot::kConsolePalette.size()) &&
                   plot::kConsolePalette[std::size_t(i)] != c)
                ++i;
            // A palette colour is written as its palette index and counted; any other colour is
            // written as its raw value and not counted.
            if (i < int(plot::kConsolePalette.size()))
                data.counted(i);
            else
                data.uncounted(double(c));
        }
        mesh.endLine();
        mesh.endLine();
        mesh.put("@3 # ");
        mesh.num(writeInteger, std::int64_t(entries));
        mesh.put(" indices, defining ");
        mesh.num(writeInteger, std::int64_t(objects));
        mesh.line(" line segments");
        long long coloured = 0;
        // Stops early if a cancel arrived during the vertex section.
        for (std::size_t o = 0; o < objects && !cancelled; ++o) {
            const std::size_t a = objectStart[o], b = objectStart[o + 1];
            if (b - a == 1) {
                mesh.num(writeAsNumber, double(a), 15);
                mesh.num(writeAsNumber, double(a), 15);
            } else {
                for (std::size_t k = a; k < b; ++k) mesh.num(writeAsNumber, double(k), 15);
                // Only objects of two or more vertices get a line colour, and coloured numbers
                // them in that order, so it can differ from o.
                colours.put("{LineSetView} setLineColor ");
                colourText(colours, ps.colour(vertices[a]));
                colours.num(writeGeneral, double(coloured++), 15);
                colours.endLine();
            }
            mesh.num(writeAsNumber, -1.0, 15);
            mesh.endLine();
        }
    }
    // Progress is ended before the cancel check, so it is closed on both paths.
    progress.end();
    if (cancelled) return false;
    // The mesh is committed first, so a failure on the colour file can leave a new mesh beside an
    // old colour file.
    if (!mesh.commit()) {
        error_ = mesh.errorString();
        return false;
    }
    if (!colours.commit()) {
        error_ = colours.errorString();
        return false;
    }
    return true;
}

}  // namespace qx::xport
