/*
 * Builds a made-up excavation for demonstration: a site database of finds and their shots, with
 * reference tables, feature outlines, lithic tables and one saved query. It also writes a
 * field-transfer folder, a few artifact photographs and an ini file pointing at them.
 * writeDemoSite draws random objects until the requested shot count is reached, numbers them per
 * unit by date, and sorts them into Unit, ID order. DemoObjects and DemoShots then stream them
 * into Context and XYZ inside one transaction, ahead of the other tables. makeDemoSite wraps
 * writeDemoSite and removes whatever a failed run wrote.
 */
#include "app/demosite.h"

#include "app/demosite_analyses.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "database/auxtables.h"
#include "database/coretables.h"
#include "database/engine.h"
#include "database/rowfeed.h"
#include "selection/querybuilder.h"
#include "selection/savedqueries.h"
#include "shell/ini.h"

namespace qx::app {

namespace {

using db::Database;

// The excavated grid: 1 m units, columns K..T east of x = 1000, rows 20..27 north of
// y = 2000 (site coordinates in metres, elevations about 100 m).
constexpr int kCols = 10;
constexpr int kRows = 8;
constexpr double kX0 = 1000.0;
constexpr double kY0 = 2000.0;
constexpr double kDepth = 1.6;  // deposit thickness below the surface

// Column 0 is K and row 0 is 20, so unitName(3, 4) gives "N24". The ten columns run from K to T.
QString unitName(int col, int row) {
    return QChar(u'K' + col) + QString::number(20 + row);
}

// The surface falls 4.5 cm per metre eastward and rises 1 cm per metre northward, with a sine
// ripple of up to 3 cm. At the grid corner (1000, 2000) it is exactly 100.25.
double surfaceZ(double x, double y) {
    return 100.25 - 0.045 * (x - kX0) + 0.02 * (y - kY0) * 0.5 +
           0.03 * std::sin((x - kX0) * 0.9) * std::cos((y - kY0) * 0.7);
}

// Maps depth below the surface to a level name by 0.3 m bands. A depth of 0.45 gives "2A", and
// exactly 1.2 already gives "4".
QString levelAt(double depth) {
    if (depth < 0.3) return QStringLiteral("1");
    if (depth < 0.6) return QStringLiteral("2A");
    if (depth < 0.9) return QStringLiteral("2B");
    if (depth < 1.2) return QStringLiteral("3");
    return QStringLiteral("4");
}

// Rounds to the millimetre: 1003.45678 becomes 1003.457.
double mm(double v) {
    return std::round(v * 1000.0) / 1000.0;
}

using demo::Hearth;
using demo::Obj;

// A small artifact image folder: photographs of a few finds on the processing background,
// named by the image rules. Their rows and thumbnails are left to the folder update.
bool writeImageFolder(const QString& dir, const std::vector<Obj>& objs, QString* error) {
    // The stride objs.size() / 6, at least 1, spreads up to six samples over the sorted objects.
    // With 600 objects it takes indices 0, 100, …, 500. Each image goes to
    // images/UNIT/UNIT-ID.JPG, with the ID unpadded, for example images/N24/N24-12.JPG.
    const QString root = QDir(dir).filePath(QStringLiteral("images"));
    int written = 0;
    for (size_t i = 0; i < objs.size() && written < 6; i += std::max<size_t>(1, objs.size() / 6)) {
        const Obj& o = objs[i];
        const QString unit = unitName(o.col, o.row);
        const QString folder = QDir(root).filePath(unit);
        if (!QDir().mkpath(folder)) {
            *error = QStringLiteral("Cannot create ") + folder;
            return false;
        }
        QImage img(640, 480, QImage::Format_RGB32);
        img.fill(QColor(132, 207, 239));
        QPainter p(&img);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawRect(40, 90, 20, 300);  // the scale
        // The colour and the ellipse width change with the count already written, so no two of the
        // six images are the same.
        p.setBrush(QColor(90 + 20 * (written % 4), 60, 40));
        p.drawEllipse(QPoint(380, 240), 120 + 10 * written, 70);
        p.end();
        const QString path =
            QDir(folder).filePath(unit + u'-' + QString::number(o.id) + QStringLiteral(".JPG"));
        QImageWriter w(path, "jpg");
        w.setQuality(85);
        if (!w.write(img)) {
            *error =
                QStringLiteral("Cannot write ") + path + QStringLiteral(": ") + w.errorString();
            return false;
        }
        ++written;
    }
    return true;
}

// The field folder: a handheld-edition configuration and a field database holding one
// day's new shots, with a few shots already in the site and one shot with no X, so that
// the import can be tried at once.
bool writeFieldFolder(const QString& dir, const std::vector<int>& lastId, QString* error) {
    // lastId holds, for each unit, the highest object number issued in the site, so the field
    // shots continue those numbers.
    const QString fieldDir = QDir(dir).filePath(QStringLiteral("field"));
    const QString cfgPath = QDir(fieldDir).filePath(QStringLiteral("sighterce.cfg"));
    const QString dbPath = QDir(fieldDir).filePath(QStringLiteral("field.mdb"));
    QDir().mkpath(fieldDir);
    QDir().mkpath(QDir(fieldDir).filePath(QStringLiteral("archive")));
    // Any old field database is removed, so create starts from an empty file. The archive folder
    // is only created, and left empty.
    QFile::remove(dbPath);
    QFile cfg(cfgPath);
    if (!cfg.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        *error = QStringLiteral("Cannot write ") + cfgPath;
        return false;
    }
    // The configuration is written as fixed bytes with CRLF line ends.
    cfg.write(
        "[Sighter]\r\nPointTable=Points\r\nunitfields=Unit,ID\r\nUnitName=\r\nIDName=\r\n"
        "[Unit]\r\nType=UNIT\r\nLength=15\r\n[ID]\r\nType=TEXT\r\nLength=15\r\n"
        "[Suffix]\r\nType=NUMERIC\r\n[BUTTON1]\r\nCaption=Shoot\r\n"
        "[CODE]\r\nType=MENU\r\nLength=20\r\n[LEVEL]\r\nType=MENU\r\nLength=10\r\n"
        "[EXCAVATOR]\r\nType=TEXT\r\nLength=20\r\n");
    cfg.close();

    Database f;
    auto field = [](const char* n, int type, int size = 0) {
        db::FieldDef d;
        d.name = QString::fromLatin1(n);
        d.type = type;
        d.size = size;
        return d;
    };
    // If any of the four tables cannot be created, the function stops with the database's own
    // error text.
    if (!f.create(dbPath) ||
        !f.catalogue().createTable(
            QStringLiteral("Points"),
            {field("Unit", db::TypeText, 15), field("ID", db::TypeText, 15),
             field("Suffix", db::TypeInteger), field("Prism", db::TypeSingle),
             field("X", db::TypeDouble), field("Y", db::TypeDouble), field("Z", db::TypeDouble),
             field("CODE", db::TypeText, 20), field("LEVEL", db::TypeText, 10),
             field("EXCAVATOR", db::TypeText, 20), field("DATE", db::TypeDate)}) ||
        !f.catalogue().createTable(
            QStringLiteral("Sighter_units"),
            {field("unit", db::TypeText, 15), field("id", db::TypeText, 15),
             field("suffix", db::TypeInteger), field("minx", db::TypeDouble),
             field("maxx", db::TypeDouble), field("miny", db::TypeDouble),
             field("maxy", db::TypeDouble), field("centerx", db::TypeDouble),
             field("centery", db::TypeDouble), field("radius", db::TypeDouble)}) ||
        !f.catalogue().createTable(QStringLiteral("Sighter_datums"),
                                   {field("name", db::TypeText, 20), field("day", db::TypeDate),
                                    field("time", db::TypeDate), field("x", db::TypeSingle),
                                    field("y", db::TypeSingle), field("z", db::TypeSingle)}) ||
        !f.catalogue().createTable(
            QStringLiteral("Sighter_poles"),
            {field("name", db::TypeText, 15), field("height", db::TypeSingle),
             field("offset", db::TypeSingle)})) {
        *error = f.lastError().description;
        return false;
    }
    db::Transaction tx(f);
    // The prism height and the date are fixed in the SQL itself, so each row binds nine values.
    db::Statement ins = f.prepare(QStringLiteral(
        "INSERT INTO \"Points\"(\"Unit\",\"ID\",\"Suffix\",\"Prism\",\"X\",\"Y\",\"Z\","
        "\"CODE\",\"LEVEL\",\"EXCAVATOR\",\"DATE\") VALUES(?,?,?,0.15,?,?,?,?,?,?,'2027-06-14')"));
    // The seed is a fixed 7, separate from the options' seed, so the field database gets the same
    // shots every time.
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> uni(0.0, 1.0);
    const char* codes[] = {"LITHIC", "BONE", "LITHIC", "CHARCOAL"};
    // Today's units: a block in the middle of the grid, dug near the bottom of the deposit.
    for (int c = 3; c <= 5; ++c)
        for (int r = 3; r <= 4; ++r) {
            const QString unit = unitName(c, r);
            // The index c * kRows + r matches the per-unit numbering done in writeDemoSite.
            const int last = lastId[size_t(c * kRows + r)];
            for (int k = 1; k <= 5; ++k) {
                const double x = mm(kX0 + c + uni(rng)), y = mm(kY0 + r + uni(rng));
                // Each shot lies inside its unit's square metre, 5 cm above the bottom of the
                // deposit.
                const double z = mm(surfaceZ(x, y) - kDepth + 0.05);
                // Of the five new objects per unit, only k = 3 has two shots. Its suffix-1 shot is
                // 4 cm east and 2 cm north of suffix 0. codes[k % 4] makes objects 1 and 5 BONE, 2
                // and 4 LITHIC, and 3 CHARCOAL.
                const int shots = k % 3 == 0 ? 2 : 1;
                for (int s = 0; s < shots; ++s) {
                    // Column 4, row 4 is unit O24, and its fifth object goes in with a null X.
                    ins.bindAll({unit, QString::number(last + k), s,
                                 (c == 4 && r == 4 && k == 5) ? QVariant() : QVariant(x + s * 0.04),
                                 y + s * 0.02, z, QString::fromLatin1(codes[k % 4]),
                                 QStringLiteral("4"), QStringLiteral("MJ")});
                    ins.exec();
                    ins.reset();
                }
            }
            // The day's first shot of this unit sent twice: it is already in the site.
            if (r == 3) {
                // For units N23, O23 and P23, the last ID already in the site is sent again at the
                // unit's centre with Z 99.0.
                ins.bindAll({unit, QString::number(last), 0, mm(kX0 + c + 0.5), mm(kY0 + r + 0.5),
                             99.0, QStringLiteral("BONE"), QStringLiteral("4"),
                             QStringLiteral("MJ")});
                ins.exec();
                ins.reset();
            }
        }
    f.execute(
        QStringLiteral("INSERT INTO Sighter_poles(name, height, [offset]) "
                       "VALUES('STD', 0.15, 0)"));
    if (!tx.commit()) {
        *error = f.lastError().description;
        return false;
    }
    return true;
}

}  // namespace

namespace {

// The demo's objects in order, with the current one's Unit and ID as stored (columns 0, 1).
class DemoRows : public db::RowSource {
  protected:
    // at_ starts at size_t(-1), so the first nextObject's ++at_ wraps it to 0. The unit and the
    // padded ID are cached as bytes, so key can pass pointers into them until the next object.
    explicit DemoRows(const std::vector<demo::Obj>& objs) : objs_(objs) {}
    bool nextObject() {
        if (++at_ >= objs_.size()) return false;
        const demo::Obj& o = objs_[at_];
        unit_ = unitName(o.col, o.row).toUtf8();
        id_ = db::JustifyID(QString::number(o.id), 15).toUtf8();
        return true;
    }
    // Column 0 gives the unit and any other column gives the 15-wide ID.
    void key(int c, db::FeedValue& out) const {
        const QByteArray& k = c == 0 ? unit_ : id_;
        out.text(k.constData(), int(k.size()));
    }
    const demo::Obj& object() const { return objs_[at_]; }
    // This is a reference, so the vector must outlive the row source.
    const std::vector<demo::Obj>& objs_;
    std::size_t at_ = std::size_t(-1);

  private:
    QByteArray unit_, id_;
};

// The demo's objects as Context rows.
class DemoObjects : public DemoRows {
  public:
    explicit DemoObjects(const std::vector<demo::Obj>& objs) : DemoRows(objs) {}
    bool next() override { return nextObject(); }
    // The column numbers follow the Context column list passed to insertRows, and the default case
    // is column 6, FEATURE.
    void value(int c, db::FeedValue& out) override {
        const demo::Obj& o = object();
        switch (c) {
            case 0:
            case 1:
                return key(c, out);
            case 2:
                return out.text(o.code);
            case 3:
                return out.text(o.level);
            case 4:
                return out.text(o.excavator);
            case 5:
                return out.text(o.date.toString(Qt::ISODate));
            default:
                return out.text(demo::featureText(o.feature));
        }
    }
};

// Their shots as XYZ rows: an elongated object's shots spread along its length.
class DemoShots : public DemoRows {
  public:
    DemoShots(const std::vector<demo::Obj>& objs, Progress& progress)
        : DemoRows(objs), progress_(progress) {}
    // Each object yields o.shots rows with suffixes 0 to shots - 1, and then shot_ resets for the
    // next object. Before the first call at_ is size_t(-1), so the first test fails and the source
    // moves to object 0.
    bool next() override {
        if (at_ < objs_.size() && ++shot_ < objs_[at_].shots) return step();
        shot_ = 0;
        return nextObject() && step();
    }
    void value(int c, db::FeedValue& out) override {
        const demo::Obj& o = object();
        // f runs from 0 to 1 along the object: three shots get 0, 0.5 and 1, placing them at its
        // start, middle and end. A single shot gets 0.
        const double f = o.shots > 1 ? double(shot_) / (o.shots - 1) : 0.0;
        switch (c) {
            case 0:
            case 1:
                return key(c, out);
            case 2:
                return out.integer(shot_);
            case 3:
                return out.real(0.15);
            case 4:
                return out.real(mm(o.x + o.dx * f));
            case 5:
                return out.real(mm(o.y + o.dy * f));
            default:
                return out.real(mm(o.z + o.dz * f));
        }
    }

  private:
    bool step() {
        // Progress is reported once every 16384 rows, when the low 14 bits of done_ are zero. A
        // false answer from step marks the source failed with "Cancelled", which ends the insert.
        if ((++done_ & 0x3FFF) == 0 && !progress_.step(done_)) {
            fail(QStringLiteral("Cancelled"));
            return false;
        }
        return true;
    }
    Progress& progress_;
    int shot_ = 0;
    qint64 done_ = 0;
};

bool writeDemoSite(const QString& dir, const DemoOptions& opt, DemoSummary* summary, QString* error,
                   Progress& progress) {
    if (!QDir().mkpath(dir)) {
        *error = QStringLiteral("Cannot create the folder ") + dir;
        return false;
    }
    const QString dbPath = QDir(dir).filePath(QStringLiteral("demo.mdb"));
    const QString iniPath = QDir(dir).filePath(QStringLiteral("demo.ini"));
    // Old files are removed so the new database and ini start empty; the journal goes too, so it
    // cannot be replayed into the new file.
    QFile::remove(dbPath);
    QFile::remove(dbPath + QStringLiteral("-journal"));
    QFile::remove(iniPath);

    std::mt19937_64 rng(opt.seed);
    std::uniform_real_distribution<double> uni(0.0, 1.0);
    std::normal_distribution<double> gauss(0.0, 1.0);

    const std::vector<Hearth> hearths = {{kX0 + 3.4, kY0 + 4.6, 0.45, 0.45},
                                         {kX0 + 7.2, kY0 + 2.3, 1.05, 0.4},
                                         {kX0 + 5.1, kY0 + 6.1, 1.35, 0.35}};

    // Find types with their shares; pottery belongs to the upper levels only.
    struct Code {
        const char* name;
        double share;
    };
    // The shares add up to 1.00, and c is compared against them cumulatively below.
    const Code codes[] = {{"LITHIC", 0.52}, {"BONE", 0.27},    {"CHARCOAL", 0.08},
                          {"SHELL", 0.06},  {"POTTERY", 0.05}, {"OCHRE", 0.02}};
    const QStringList excavators = {QStringLiteral("MJ"), QStringLiteral("SK"),
                                    QStringLiteral("LT"), QStringLiteral("RP"),
                                    QStringLiteral("EH"), QStringLiteral("AV")};
    const int seasons = 6;  // 2021..2026, deeper deposits dug in later seasons

    // The progress total is counted in shots, the same unit that DemoShots reports.
    progress.begin(QStringLiteral("Making the demo site"), opt.shots);
    std::vector<Obj> objs;
    objs.reserve(static_cast<size_t>(opt.shots));
    qint64 shotCount = 0;
    // Objects are added until the shot total is reached. The last object can overshoot by up to
    // two, and summary->shots records the actual count.
    while (shotCount < opt.shots) {
        Obj o;
        const double r = uni(rng);
        double x, y, depth;
        // About 18% of the draws are hearth finds, scattered with a normal spread around one of
        // the three hearths.
        if (r < 0.18) {
            o.hearth =
                static_cast<int>(static_cast<size_t>(uni(rng) * hearths.size()) % hearths.size());
            const Hearth& h = hearths[static_cast<size_t>(o.hearth)];
            x = h.x + gauss(rng) * h.radius;
            y = h.y + gauss(rng) * h.radius;
            depth = h.depth + gauss(rng) * 0.06;
        } else {
            // Denser towards the middle of the grid.
            x = kX0 + kCols * (0.5 + (uni(rng) + uni(rng) + uni(rng) - 1.5) / 3.0 * 1.9);
            y = kY0 + kRows * (0.5 + (uni(rng) + uni(rng) - 1.0) / 2.0 * 1.9);
            // The depth is 1.6 × u^0.8. For example, u = 0.5 gives about 0.92 m.
            depth = kDepth * std::pow(uni(rng), 0.8);
        }
        // Finds fall inside the excavated grid and the deposit; a draw outside is redrawn
        // (clamping would pile finds up along the edges).
        if (x <= kX0 + 0.05 || x >= kX0 + kCols - 0.05 || y <= kY0 + 0.05 ||
            y >= kY0 + kRows - 0.05 || depth < 0.01 || depth > kDepth - 0.01)
            continue;
        // The offset is positive after the rejection above, so truncation is a floor: x = 1003.7
        // gives column 3.
        o.col = static_cast<int>(x - kX0);
        o.row = static_cast<int>(y - kY0);
        o.x = mm(x);
        o.y = mm(y);
        o.z = mm(surfaceZ(x, y) - depth);
        o.level = levelAt(depth);
        const bool nearHearth = r < 0.18;
        // A code is chosen by subtracting shares until c falls below one. For example, c = 0.85
        // leaves 0.33 after LITHIC and 0.06 after BONE, which is below 0.08, so the find is
        // CHARCOAL. Near a hearth CHARCOAL's share is 0.33. If c runs past every share, the find
        // stays LITHIC.
        double c = uni(rng);
        o.code = QStringLiteral("LITHIC");
        for (const Code& k : codes) {
            double share = k.share;
            if (nearHearth && QLatin1String(k.name) == QLatin1String("CHARCOAL")) share += 0.25;
            if (c < share) {
                o.code = QString::fromLatin1(k.name);
                break;
            }
            c -= share;
        }
        // Pottery deeper than 0.6 m, below level 2A, is turned into a lithic.
        if (o.code == u"POTTERY" && depth > 0.6) o.code = QStringLiteral("LITHIC");
        // About 28% of lithics and bones are elongated, with 2 shots, or 3 shots one time in ten.
        const bool elongated = (o.code == u"LITHIC" || o.code == u"BONE") && uni(rng) < 0.28;
        if (elongated) {
            o.shots = uni(rng) < 0.1 ? 3 : 2;
            // The length is 3 to 10 cm. The bearing is measured from north (y) towards east (x).
            // The plunge is a half-normal angle in radians, and the negative dz puts the far end
            // lower.
            const double len = 0.03 + 0.07 * uni(rng);
            const double bearing = uni(rng) * 2 * M_PI;
            const double plunge = std::abs(gauss(rng)) * 0.35;
            o.dx = len * std::cos(plunge) * std::sin(bearing);
            o.dy = len * std::cos(plunge) * std::cos(bearing);
            o.dz = -len * std::sin(plunge);
        }
        o.excavator =
            excavators[static_cast<int>(uni(rng) * excavators.size()) % excavators.size()];
        // The season grows with depth, with some noise, and is clamped to 0..5. A depth of 0.8 m
        // gives 0.8 / 1.6 × 6 = 3, which is 2024. The date falls within the 75 days from 1 June.
        int season = std::clamp(static_cast<int>(depth / kDepth * seasons + gauss(rng) * 0.3), 0,
                                seasons - 1);
        o.date = QDate(2021 + season, 6, 1).addDays(static_cast<int>(uni(rng) * 75));
        objs.push_back(o);
        shotCount += o.shots;
    }
    demo::shapeFeatures(objs, hearths, opt.seed);

    // Object numbers grow with time within each unit, as they are issued in the field.
    std::stable_sort(objs.begin(), objs.end(), [](const Obj& a, const Obj& b) {
        if (a.date != b.date) return a.date < b.date;
        return a.z > b.z;
    });
    std::vector<int> lastId(kCols * kRows, 0);
    // Numbers start at 1 in each unit. lastId ends up holding each unit's highest number, which
    // Sighter_Units and the field folder use.
    for (Obj& o : objs) o.id = ++lastId[static_cast<size_t>(o.col * kRows + o.row)];
    // Rows go in in Unit, ID, Suffix order so record counters follow that order.
    // Unit names are one letter and two digits, so (column, row) is their text order.
    std::sort(objs.begin(), objs.end(), [](const Obj& a, const Obj& b) {
        if (a.col != b.col) return a.col < b.col;
        if (a.row != b.row) return a.row < b.row;
        return a.id < b.id;
    });

    Database db;
    if (!db.create(dbPath)) {
        *error = db.lastError().description;
        return false;
    }
    const db::KeyWidths keys;  // the standard 15 and 15
    if (!db::CreateSiteTables(db, keys, false)) {
        *error = db.lastError().description;
        return false;
    }
    auto addText = [&](const char* name, int size) {
        db::FieldDef f;
        f.name = QString::fromLatin1(name);
        f.type = db::TypeText;
        f.size = size;
        return db.catalogue().addField(QStringLiteral("Context"), f);
    };
    db::FieldDef date;
    date.name = QStringLiteral("DATE");
    date.type = db::TypeDate;
    // Fields are added in the order CODE, LEVEL, EXCAVATOR, DATE, FEATURE, matching the column
    // list and the DemoObjects cases.
    if (!addText("CODE", 20) || !addText("LEVEL", 10) || !addText("EXCAVATOR", 20) ||
        !db.catalogue().addField(QStringLiteral("Context"), date) || !addText("FEATURE", 10)) {
        *error = db.lastError().description;
        return false;
    }

    {
        db::Transaction tx(db);
        // Every insert up to the commit below shares this transaction, so an early return leaves
        // none of them committed.
        if (!tx.ok()) {
            *error = db.lastError().description;
            return false;
        }
        // Objects and shots go in by one statement each, in Unit, ID, Suffix order.
        DemoObjects objects(objs);
        DemoShots shots(objs, progress);
        if (!db::insertRows(db, QStringLiteral("Context"),
                            {QStringLiteral("Unit"), QStringLiteral("ID"), QStringLiteral("CODE"),
                             QStringLiteral("LEVEL"), QStringLiteral("EXCAVATOR"),
                             QStringLiteral("DATE"), QStringLiteral("FEATURE")},
                            objects) ||
            !db::insertRows(db, QStringLiteral("XYZ"),
                            {QStringLiteral("Unit"), QStringLiteral("ID"), QStringLiteral("Suffix"),
                             QStringLiteral("Prism"), QStringLiteral("X"), QStringLiteral("Y"),
                             QStringLiteral("Z")},
                            shots)) {
            *error = db.lastError().description;
            return false;
        }

        // exec runs before && filled is tested, so every insert is tried. The first failure is not
        // reported until all of them have run.
        bool filled = true;  // units, datums, poles, refits and features
        db::Statement unit = db.prepare(QStringLiteral(
            "INSERT INTO \"Sighter_Units\"(\"Unit\",\"ID\",\"MinX\",\"MaxX\",\"MinY\",\"MaxY\") "
            "VALUES(?,?,?,?,?,?)"));
        for (int c = 0; c < kCols; ++c)
            for (int r = 0; r < kRows; ++r) {
                // Each unit is a 1 m square, stored with the highest ID issued in it, padded to
                // 15. A unit without finds gets 0.
                unit.bindAll({unitName(c, r),
                              db::JustifyID(QString::number(lastId[size_t(c * kRows + r)]), 15),
                              kX0 + c, kX0 + c + 1, kY0 + r, kY0 + r + 1});
                filled = unit.exec() && filled;
                unit.reset();
            }

        db::Statement datum = db.prepare(QStringLiteral(
            "INSERT INTO \"Sighter_Datums\"(\"Name\",\"Day\",\"Time\",\"x\",\"y\",\"z\") "
            "VALUES(?,?,?,?,?,?)"));
        const struct {
            const char* name;
            double x, y, z;
        } datums[] = {{"North Pin", 1005.0, 2011.5, 101.05},
                      {"South Pin", 1004.0, 1996.0, 100.62},
                      {"East Spike", 1013.5, 2004.0, 99.88}};
        for (const auto& d : datums) {
            datum.bindAll({QString::fromLatin1(d.name), QStringLiteral("2021-06-01"),
                           QStringLiteral("1899-12-30 09:00:00"), d.x, d.y, d.z});
            filled = datum.exec() && filled;
            datum.reset();
        }

        db::Statement pole = db.prepare(QStringLiteral(
            "INSERT INTO \"Sighter_Poles\"(\"Name\",\"Height\",\"Offset\") VALUES(?,?,?)"));
        for (const auto& p :
             {std::pair{"STD", 0.15}, std::pair{"LONG", 1.3}, std::pair{"MINI", 0.05}}) {
            pole.bindAll({QString::fromLatin1(p.first), p.second, 0.0});
            filled = pole.exec() && filled;
            pole.reset();
        }

        // A few refits between lithics of one level lying close together.
        db::Statement refit = db.prepare(QStringLiteral(
            "INSERT INTO \"Refits\"(\"ObjUnit\",\"ObjID\",\"RefUnit\",\"RefID\",\"RefitType\","
            "\"SeriesName\",\"Plotted\") VALUES(?,?,?,?,?,?,-1)"));
        int refits = 0;
        const char* types[] = {"Refit", "Conjoin", "Block"};
        // Every 97th object that is a lithic looks through the next 399 objects for another lithic
        // of the same level within 1.5 m, and records only the first it finds. The loop stops at
        // 24 refits. The type cycles Refit, Conjoin, Block, and the series number rises every six
        // refits, giving Series 1 to 4.
        for (size_t i = 0; i + 1 < objs.size() && refits < 24; i += 97) {
            const Obj& a = objs[i];
            if (a.code != u"LITHIC") continue;
            for (size_t j = i + 1; j < std::min(objs.size(), i + 400); ++j) {
                const Obj& b = objs[j];
                if (b.code != u"LITHIC" || b.level != a.level) continue;
                if (std::hypot(a.x - b.x, a.y - b.y) > 1.5 ||
                    (a.col == b.col && a.row == b.row && a.id == b.id))
                    continue;
                refit.bindAll({unitName(a.col, a.row), db::JustifyID(QString::number(a.id), 15),
                               unitName(b.col, b.row), db::JustifyID(QString::number(b.id), 15),
                               QString::fromLatin1(types[refits % 3]),
                               QStringLiteral("Series %1").arg(1 + refits / 6)});
                filled = refit.exec() && filled;
                refit.reset();
                ++refits;
                break;
            }
        }

        // Feature outlines recorded shot by shot, drawn as an overlay.
        db::FieldDef counter;
        counter.name = QStringLiteral("RecordCounter");
        counter.type = db::TypeLong;
        // The auto-increment counter numbers the feature points in insert order.
        counter.autoIncrement = true;
        auto textField = [](const char* n, int size) {
            db::FieldDef f;
            f.name = QString::fromLatin1(n);
            f.type = db::TypeText;
            f.size = size;
            return f;
        };
        auto num = [](const char* n, int type) {
            db::FieldDef f;
            f.name = QString::fromLatin1(n);
            f.type = type;
            return f;
        };
        db.catalogue().createTable(QStringLiteral("Features"),
                                   {textField("Unit", 15), textField("ID", 15),
                                    num("Suffix", db::TypeInteger), num("X", db::TypeDouble),
                                    num("Y", db::TypeDouble), num("Z", db::TypeDouble), counter});
        db::Statement feat = db.prepare(
            QStringLiteral("INSERT INTO \"Features\"(\"Unit\",\"ID\",\"Suffix\",\"X\",\"Y\",\"Z\") "
                           "VALUES(?,?,?,?,?,?)"));
        int fid = 0;
        for (const Hearth& h : hearths) {
            ++fid;
            // k runs from 0 to 16, but the angle uses k % 16, so the 17th point repeats the first
            // and closes the outline. The radius is 1.3 times the hearth's, with a 12% three-lobed
            // wobble, at the hearth's depth.
            for (int k = 0; k <= 16; ++k) {
                const double a = 2 * M_PI * (k % 16) / 16.0;
                const double rr = h.radius * 1.3 * (1.0 + 0.12 * std::sin(3 * a + fid));
                const double x = h.x + rr * std::cos(a), y = h.y + rr * std::sin(a);
                feat.bindAll({QStringLiteral("HEARTH"), db::JustifyID(QString::number(fid), 15), k,
                              mm(x), mm(y), mm(surfaceZ(x, y) - h.depth)});
                filled = feat.exec() && filled;
                feat.reset();
            }
        }
        ++fid;
        for (int k = 0; k < 6; ++k) {  // a line of wall stones along the north edge
            // Six stones 1.3 m apart run from x 1001.5 to 1008, about 0.6 m inside the north edge
            // and 10 cm below the surface.
            const double x = kX0 + 1.5 + k * 1.3, y = kY0 + kRows - 0.6 + 0.15 * std::sin(k);
            feat.bindAll({QStringLiteral("WALL"), db::JustifyID(QString::number(1), 15), k, mm(x),
                          mm(y), mm(surfaceZ(x, y) - 0.1)});
            filled = feat.exec() && filled;
            feat.reset();
        }
        // The error shown is only the database's last error, which may belong to a later insert
        // than the first one that failed.
        if (!filled) {
            *error = QStringLiteral("The demo's reference tables could not be filled: ") +
                     db.lastError().description;
            return false;
        }
        if (!tx.commit()) {
            *error = db.lastError().description;
            return false;
        }
    }
    // Indexes are built after the bulk inserts, for every table in the catalogue.
    for (const QString& t : db.catalogue().tables()) db::EnsureIndexes(db, t);
    if (!demo::writeLithicTables(db, opt.seed, error)) return false;
    // The catalogue is refreshed after the lithic tables are added, before the query builder reads
    // it.
    db.catalogue().refresh();
    {
        // One saved query that plots, made as "Build SQL Query" makes one: the bones.
        sel::QueryBuilder query(db);
        // The query is built the way the dialog builds one: the Context table, the context.code
        // field and the value BONE. It is saved as "Bones", and any failing step stops the whole
        // build.
        query.chooseTable(1, QStringLiteral("context"));
        if (!query.chooseField(QStringLiteral("context.code")) ||
            !query.enterValue(QStringLiteral("BONE")) ||
            !sel::storeQuery(db, QStringLiteral("Bones"), query.buildSql())) {
            *error = QStringLiteral("Cannot save the query Bones: ") + db.lastError().description;
            return false;
        }
    }
    // The database is closed before the field folder, images and ini are written.
    db.close();
    progress.end();

    // The field folder continues each unit's numbers from lastId. The images sample objs in its
    // final Unit, ID order.
    if (!writeFieldFolder(dir, lastId, error)) return false;
    if (!writeImageFolder(dir, objs, error)) return false;
    const QString fieldDir = QDir(dir).filePath(QStringLiteral("field"));
    // Each WriteINI writes one section, and the && chain skips the rest after the first failure.
    // The single error names the ini path.
    bool iniOk = WriteINI(
        iniPath, QStringLiteral("[Field Transfer]"),
        {{QStringLiteral("CFGfile"), QDir(fieldDir).filePath(QStringLiteral("sighterce.cfg")), {}},
         {QStringLiteral("Datafile"), QDir(fieldDir).filePath(QStringLiteral("field.mdb")), {}},
         {QStringLiteral("Arcpath"), QDir(fieldDir).filePath(QStringLiteral("archive")), {}},
         {QStringLiteral("PPcfgFile"), QStringLiteral("\\My Documents\\sighterce.cfg"), {}},
         {QStringLiteral("PPdataFile"), QStringLiteral("\\My Documents\\field.cdb"), {}}});
    iniOk = iniOk &&
            WriteINI(iniPath, QStringLiteral("[images]"),
                     {{QStringLiteral("NoteBookPath"), {}, {}},
                      {QStringLiteral("ImagePath"),
                       QFileInfo(QDir(dir).filePath(QStringLiteral("images"))).absoluteFilePath(),
                       {}},
                      {QStringLiteral("ImageType"), QStringLiteral("JPG"), {}},
                      {QStringLiteral("OtherImagePath"), {}, {}}});
    iniOk = iniOk && WriteINI(iniPath, QStringLiteral("[general]"),
                              {{QStringLiteral("DateField"), QStringLiteral("Context.DATE"), {}}});
    iniOk = iniOk &&
            WriteINI(iniPath, QStringLiteral("[QuickPlots]"),
                     {{QStringLiteral("QuickPlot1"), QStringLiteral("[Context].[CODE]"), {}},
                      {QStringLiteral("QuickPlot2"), QStringLiteral("[Context].[LEVEL]"), {}}});
    // Picking a find shows its record at once: the context and its coordinates.
    iniOk = iniOk &&
            WriteINI(iniPath, QStringLiteral("[editfields]"),
                     {{QStringLiteral("context"), QStringLiteral("code,level,excavator,date"), {}},
                      {QStringLiteral("xyz"), QStringLiteral("prism,x,y,z"), {}}});
    // The spatial-analysis grid over the excavated area (x 1000..1010, y 2000..2008).
    iniOk = iniOk && WriteINI(iniPath, QStringLiteral("[Spatial Analysis]"),
                              {{QStringLiteral("MinX"), QString::number(kX0), {}},
                               {QStringLiteral("MinY"), QString::number(kY0), {}},
                               {QStringLiteral("MaxX"), QString::number(kX0 + kCols), {}},
                               {QStringLiteral("MaxY"), QString::number(kY0 + kRows), {}}});
    iniOk = iniOk && WriteINI(iniPath, QStringLiteral("[OverLays]"),
                              {{QStringLiteral("Overlay1"), QStringLiteral("Features,True"), {}},
                               {QStringLiteral("Units"), QStringLiteral("True"), {}}});

    if (!iniOk) {
        *error = QStringLiteral("Cannot write ") + iniPath;
        return false;
    }
    // summary may be null, and the counts are then skipped. units is always the 80 cells of the
    // grid.
    if (summary) {
        summary->shots = shotCount;
        summary->objects = static_cast<qint64>(objs.size());
        summary->units = kCols * kRows;
        summary->databasePath = dbPath;
        summary->iniPath = iniPath;
    }
    return true;
}

}  // namespace

bool makeDemoSite(const QString& dir, const DemoOptions& opt, DemoSummary* summary, QString* error,
                  Progress& progress) {
    // What exists before writing is recorded so the cleanup keeps it. For example, if dir and its
    // images folder were already there, a failure removes the demo files, and removes the field
    // folder only when this run created it.
    const bool dirExisted = QFileInfo(dir).isDir();
    const QDir d(dir);
    const bool fieldExisted = QFileInfo(d.filePath(QStringLiteral("field"))).isDir();
    const bool imagesExisted = QFileInfo(d.filePath(QStringLiteral("images"))).isDir();
    if (writeDemoSite(dir, opt, summary, error, progress)) return true;
    // A failed demo leaves nothing of itself behind; folders that were there stay.
    if (!dirExisted) {
        QDir(dir).removeRecursively();
        return false;
    }
    // Only the demo's own files are removed by name; any other file in an existing folder stays.
    for (const char* f : {"demo.mdb", "demo.mdb-journal", "demo.ini", "field/field.mdb",
                          "field/field.mdb-journal", "field/sighterce.cfg"})
        QFile::remove(d.filePath(QLatin1String(f)));
    if (!fieldExisted) QDir(d.filePath(QStringLiteral("field"))).removeRecursively();
    if (!imagesExisted) QDir(d.filePath(QStringLiteral("images"))).removeRecursively();
    return false;
}

}  // namespace qx::app
