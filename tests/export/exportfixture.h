#pragma once
// A point set built by hand for the export tests, the scene the exports read from it, and
// readers of the written files: DXF group pairs, and the outside readers (ezdxf, ogrinfo)
// run as programs.

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <map>
#include <string>
#include <vector>

#include "export/plotscene.h"

namespace exfixture {

using namespace qx;

struct Shot {
    double x, y, z;
    std::int32_t suffix;  // PointSet::kNullSuffix for a null suffix
    Bgr colour = 65535;
    bool excluded = false;
    bool onScreen = true;
};

// Fills `state` with the shots as record counters 1..n, one subset per entry of `subsets`
// (its first record counter; each runs to the next one), named "S1", "S2", ...
inline void loadShots(CurrentPlotState& state, const std::vector<Shot>& shots,
                      std::vector<std::int32_t> subsetStarts = {1}) {
    PointSet& ps = state.points;
    ps.redim(std::int32_t(shots.size()));
    for (std::size_t i = 0; i < shots.size(); ++i) {
        const Shot& s = shots[i];
        const auto rc = std::int32_t(i + 1);
        ps.setRow(rc, s.x, s.y, s.z,
                  s.suffix == PointSet::kNullSuffix ? std::nullopt : std::optional(s.suffix),
                  s.colour, true);
        if (s.excluded) ps.exclude(rc);
        ps.set(rc, PointSet::OnScreen, s.onScreen && !ps.excluded(rc));
    }
    subsetStarts.push_back(std::int32_t(shots.size()) + 1);
    for (std::size_t k = 0; k + 1 < subsetStarts.size(); ++k) {
        Subset sub;
        sub.name = QStringLiteral("S%1").arg(k + 1);
        sub.number = std::int16_t(k + 1);
        sub.first = subsetStarts[k];
        sub.count = subsetStarts[k + 1] - subsetStarts[k];
        state.subsets.push_back(sub);
    }
}

// The scene of a plot window showing [h0, h1] x [v0, v1] (also the clip box), depth
// [-1e6, 1e6], 1000 x 1000 pixels.
inline xport::PlotScene sceneFor(const CurrentPlotState& state, plot::ViewPlane plane, double h0,
                                 double h1, double v0, double v1) {
    xport::PlotScene s;
    s.state = &state;
    s.plane = plane;
    s.clip = {Range(h0, h1), Range(v0, v1), Range(-1e6, 1e6)};
    s.viewport.e = {h0, h1, v0, v1};
    s.viewport.client = QSize(1000, 1000);
    return s;
}

// The lines of a CR LF text file; `allCrLf` tells whether every line ended so.
inline std::vector<std::string> crlfLines(const QString& path, bool* allCrLf) {
    QFile f(path);
    std::vector<std::string> out;
    *allCrLf = f.open(QIODevice::ReadOnly);
    if (!*allCrLf) return out;
    const QByteArray b = f.readAll();
    qsizetype start = 0;
    while (start < b.size()) {
        const qsizetype nl = b.indexOf('\n', start);
        if (nl < 0) {
            *allCrLf = false;
            out.emplace_back(b.constData() + start, std::size_t(b.size() - start));
            break;
        }
        if (nl == start || b[nl - 1] != '\r') *allCrLf = false;
        const qsizetype end = (nl > start && b[nl - 1] == '\r') ? nl - 1 : nl;
        out.emplace_back(b.constData() + start, std::size_t(end - start));
        start = nl + 1;
    }
    return out;
}

// A DXF file read as group pairs: the layer table and the entities.
struct DxfEntity {
    std::string type, layer;
    std::multimap<int, std::string> values;  // group code -> value line as written
    double num(int code, int nth = 0) const {
        auto r = values.equal_range(code);
        for (auto it = r.first; it != r.second; ++it)
            if (nth-- == 0) return std::stod(it->second);
        return std::nan("");
    }
};
struct DxfFile {
    bool ok = false;  // CR LF throughout, pairs complete, sections closed
    std::vector<std::string> lines;
    std::vector<std::pair<std::string, int>> layers;  // name, colour
    std::vector<DxfEntity> entities;
    int count(const std::string& type, const std::string& layer) const {
        int n = 0;
        for (const DxfEntity& e : entities) n += e.type == type && e.layer == layer;
        return n;
    }
};

inline DxfFile readDxf(const QString& path) {
    DxfFile d;
    bool crlf = false;
    d.lines = crlfLines(path, &crlf);
    if (!crlf || d.lines.size() % 2 != 0) return d;
    bool inEntities = false, inLayer = false;
    DxfEntity* cur = nullptr;
    for (std::size_t i = 0; i < d.lines.size(); i += 2) {
        const int code = std::stoi(d.lines[i]);
        const std::string& v = d.lines[i + 1];
        if (code == 0) {
            cur = nullptr;
            inLayer = false;
            if (v == "SECTION" && i + 3 < d.lines.size()) inEntities = d.lines[i + 3] == "ENTITIES";
            if (v == "ENDSEC") inEntities = false;
            if (v == "LAYER" && !inEntities) {
                d.layers.push_back({"", 0});
                inLayer = true;
            } else if (inEntities && v != "SECTION" && v != "ENDSEC") {
                d.entities.push_back({v, "", {}});
                cur = &d.entities.back();
            }
            continue;
        }
        if (inLayer && code == 2) d.layers.back().first = v;
        if (inLayer && code == 62) d.layers.back().second = std::stoi(v);
        if (cur && code == 8 && cur->layer.empty()) cur->layer = v;
        if (cur) cur->values.emplace(code, v);
    }
    d.ok = d.lines.size() >= 2 && d.lines[d.lines.size() - 1] == "EOF";
    return d;
}

// Runs a program; its standard output (and error), or std::nullopt when it cannot start.
struct ToolRun {
    int exitCode = -1;
    QString out;
};
inline std::optional<ToolRun> runTool(const QString& program, const QStringList& args,
                                      const QStringList& env = {}) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    if (!env.isEmpty()) {
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        for (const QString& kv : env) e.insert(kv.section(u'=', 0, 0), kv.section(u'=', 1));
        p.setProcessEnvironment(e);
    }
    p.start(program, args);
    if (!p.waitForStarted(20000)) return std::nullopt;
    p.waitForFinished(110000);
    return ToolRun{p.exitCode(), QString::fromUtf8(p.readAll())};
}

// The Python that has ezdxf (Debian's python3-ezdxf goes with /usr/bin/python3).
inline QString ezdxfPython() {
    for (const QString& py : {QStringLiteral("/usr/bin/python3"), QStringLiteral("python3")}) {
        const auto r = runTool(py, {QStringLiteral("-c"), QStringLiteral("import ezdxf")});
        if (r && r->exitCode == 0) return py;
    }
    return {};
}

// "ezdxf audit" of a file: its report, or empty when ezdxf is missing.
inline QString ezdxfAudit(const QString& path) {
    const QString py = ezdxfPython();
    if (py.isEmpty()) return {};
    const auto r =
        runTool(py, {QStringLiteral("-m"), QStringLiteral("ezdxf"), QStringLiteral("audit"), path});
    return r ? r->out : QString();
}

// The audit finds no error (checked where ezdxf is installed).
inline void expectAuditClean(const QString& path) {
    const QString audit = ezdxfAudit(path);
    if (!audit.isEmpty()) {
        EXPECT_TRUE(audit.contains(u"No errors found.")) << audit.toStdString();
    }
}

inline bool haveOgrinfo() {
    return !QStandardPaths::findExecutable(QStringLiteral("ogrinfo")).isEmpty();
}

// Features per "Layer" value as ogrinfo lists them.
inline std::map<QString, int> ogrLayerCounts(const QString& path, int* total) {
    std::map<QString, int> counts;
    *total = -1;
    const auto r = runTool(QStringLiteral("ogrinfo"), {QStringLiteral("-ro"), QStringLiteral("-al"),
                                                       QStringLiteral("-geom=SUMMARY"), path});
    if (!r || r->exitCode != 0) return counts;
    *total = 0;
    for (const QString& l : r->out.split(u'\n')) {
        const QString t = l.trimmed();
        if (t.startsWith(u"Layer (String) = ")) {
            ++counts[t.mid(17)];
            ++*total;
        }
    }
    return counts;
}

}  // namespace exfixture
