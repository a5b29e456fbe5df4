// orientation: plunge, trend and bearing of the two-shot objects of a plot, and their
// statistics, computed headless over the whole plot as the orientation windows do.

#include <QImageWriter>
#include <cmath>

#include "analyses/orientation.h"
#include "analyses/orientationdiagram.h"
#include "app/cli/cli.h"
#include "app/cli/plotjob.h"
#include "app/orientationoutput.h"

namespace {

// One decimal, with a value that rounds up to the period shown as 0 (359.96 -> "0.0").
QString oneDecimal(double v, double period = 0) {
    // Rounds to one decimal before the wrap test, so a value just under the period wraps too. With
    // period 180, a bearing of 179.97 rounds to 180.0 and prints "0.0". A period of 0 disables
    // wrapping.
    double r = std::round(v * 10.0) / 10.0;
    if (period > 0 && r >= period) r = 0;
    return QString::number(r, 'f', 1);
}

int run(const QStringList& args) {
    using namespace qx;
    const QString usage = QStringLiteral(
        "usage: quarrix-cli orientation SITE.mdb PLOT [--net FILE.png] [--text FILE]");
    // The site and the plot word are both required.
    if (args.size() < 2) {
        cli::err(usage);
        return 2;
    }
    QString netPath, textPath;
    for (int i = 2; i < args.size(); ++i) {
        const QString& a = args[i];
        // Only --net and --text are accepted, each with a non-empty value. A repeated option
        // overwrites the earlier path.
        if ((a == u"--net" || a == u"--text") && i + 1 < args.size() && !args[i + 1].isEmpty()) {
            (a == u"--net" ? netPath : textPath) = args[++i];
        } else {
            cli::err(QStringLiteral("quarrix-cli orientation: bad argument \"%1\"\n").arg(a) +
                     usage);
            return 2;
        }
    }
    // --net must name a .png file, while --text accepts any name.
    if (!netPath.isEmpty() && !netPath.endsWith(QStringLiteral(".png"), Qt::CaseInsensitive)) {
        cli::err(QStringLiteral("quarrix-cli orientation: --net must end in .png\n") + usage);
        return 2;
    }

    // The windows switch the plot to its two-shot drawing; the fitted view shows it whole.
    cli::PlotJobOptions o;
    o.draw = plot::DrawOption::TwoShots;
    cli::PlotJob job;
    // A non-zero code from the job, covering open, load or draw failures, becomes the exit code as
    // it is.
    if (const int code = job.run(QStringLiteral("orientation"), args[0], args[1], o)) return code;

    // v and firsts run parallel to pairs: v[i] is the orientation of pairs[i] and firsts[i] is its
    // first record.
    const std::vector<analyses::ShotPair> pairs = analyses::collectPairs(job.state.points, true);
    std::vector<analyses::Orientation> v;
    v.reserve(pairs.size());
    std::vector<std::int32_t> firsts;
    firsts.reserve(pairs.size());
    for (const analyses::ShotPair& p : pairs) {
        v.push_back(analyses::orientationOf(p.a, p.b));
        firsts.push_back(p.first);
    }
    // k only moves forward, so this walk matches records only when ids and pairs both ascend by
    // record number. A pair with no match prints with an empty unit and ID.
    const auto ids = job.source->unitIdsOf(firsts);
    std::size_t k = 0;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        while (k < ids.size() && ids[k].first < pairs[i].first) ++k;
        QString unit, id;
        if (k < ids.size() && ids[k].first == pairs[i].first) {
            unit = ids[k].second.unit;
            id = ids[k].second.id;
        }
        const analyses::Orientation& x = v[i];
        // Coinciding shots produce a warning on stderr and a stdout line with three empty fields,
        // so every line keeps five tab-separated columns.
        if (!x.defined) {
            cli::err(QStringLiteral("%1-%2: the two shots coincide; no orientation").arg(unit, id));
            cli::out(unit + u'\t' + id + QStringLiteral("\t\t\t"));
            continue;
        }
        // Trend wraps at 360 and bearing at 180, while plunge is never wrapped.
        cli::out(unit + u'\t' + id + u'\t' + oneDecimal(x.plunge) + u'\t' +
                 oneDecimal(x.trend, 360) + u'\t' + oneDecimal(x.bearing, 180));
    }
    // Every orientation is passed to the summary, including the undefined ones.
    const analyses::OrientationSummary s = analyses::summarise(v);
    for (const auto& [key, value] : app::summaryRows(s)) cli::out(key + u'\t' + value);

    bool ok = true;
    if (!netPath.isEmpty()) {
        // The net is drawn with default options from the same orientations as the text.
        const QImage img = analyses::netImage(v, analyses::NetOptions{});
        QImageWriter w(netPath, "png");
        if (!w.write(img)) {
            cli::err(QStringLiteral("quarrix-cli orientation: cannot write %1: %2")
                         .arg(netPath, w.errorString()));
            ok = false;
        }
    }
    if (!textPath.isEmpty()) {
        QString error;
        if (!app::writeStereonetFile(textPath, v, &error)) {
            cli::err(QStringLiteral("quarrix-cli orientation: cannot write %1: %2")
                         .arg(textPath, error));
            ok = false;
        }
    }
    // A file that could not be written gives 1. Otherwise the command returns 3 when any pair had
    // coinciding shots, so scripts can tell a partial result from a full one.
    if (!ok) return 1;
    return s.undefined > 0 ? 3 : 0;
}

}  // namespace

// Registers the command's name, synopsis and help text with its entry point.
QX_CLI_COMMAND("orientation", "orientation SITE.mdb PLOT [--net FILE.png] [--text FILE]",
               "Plunge, trend and bearing of every two-shot object of a plot (PLOT as for plot), "
               "one Unit, ID, plunge, trend, bearing line each, then the count, mean plunge, "
               "orientation-tensor eigenvalues S1..S3, isotropy, elongation and the Rayleigh "
               "p-values of trends and bearings; --net saves the equal-area net as a picture, "
               "--text writes the stereonet input file",
               run);
