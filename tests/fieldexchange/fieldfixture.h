/*
 * Builds the site database and the field database that the import and exchange tests share, plus
 * two small SQL helpers. makeSite gives the site eight objects and nine shots, three unit rows,
 * three datums, one pole and a Last Import row. makeField gives the field database thirteen shots,
 * each picked to reach one import case, and lower-case reference tables whose columns sit in
 * another order. Each builder expects a path where no database exists yet. Any failed statement
 * stops the whole test process through qFatal, so a test never runs on a half-built fixture.
 */
#pragma once
// Small site and field databases for the import and exchange tests. Key fields are six
// characters wide so that justification and over-long values show.

#include <QDir>
#include <QTemporaryDir>
#include <QVariant>

#include "database/auxtables.h"
#include "database/coretables.h"
#include "database/engine.h"
#include "support/testfiles.h"

namespace fixture {

using namespace qx;

using qxtest::fd;

// Any failure ends the test process, and the message shows the SQL and the engine's error text. A
// broken fixture therefore never looks like a failed assertion.
inline void exec(db::Database& d, const QString& sql, const QVariantList& p = {}) {
    if (!d.execute(sql, p))
        qFatal("%s: %s", qPrintable(sql), qPrintable(d.lastError().description));
}

// sqlWhere is pasted straight after FROM, so it is a table name that may carry a WHERE clause,
// e.g. count(d, "XYZ WHERE Suffix=1"). Callers bracket and quote names themselves, as in "[Field
// Errors]" or 'O''K'.
inline qint64 count(db::Database& d, const QString& sqlWhere) {
    return d.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + sqlWhere).toLongLong();
}

// The site "cave7": objects A12 1, 2, 7, 8, 41, 12A, QWERTY and B3 5, one first shot each
// plus A12 8 suffix 1; units A12, B3, C1; three datums; one pole; "Last Import" holding A12 1.
inline void makeSite(db::Database& s, const QString& path) {
    // Both key widths are 6. JustifyID below pads IDs to six characters, and a seventh character
    // no longer fits.
    if (!s.create(path) || !db::CreateXYZTable(s, 6, 6) || !db::CreateContextTable(s, 6, 6))
        qFatal("site: %s", qPrintable(s.lastError().description));
    auto& c = s.catalogue();
    // The site's Shooter is 4 wide, while the field's Points.Shooter is 10. That gap is what makes
    // a seven-letter shooter a value that is too long.
    c.addField("XYZ", fd("Shooter", db::TypeText, 4));
    c.addField("Context", fd("Level", db::TypeText, 4));
    c.addField("Context", fd("Code", db::TypeText, 10));
    c.addField("Context", fd("WordCode", db::TypeText, 10));
    db::CreateUnitsTable(s, {6, 6});
    db::CreateDatumsTable(s);
    db::CreatePolesTable(s);
    db::CreatePlotfileTable(s, "Last Import", {6, 6});
    // Refreshed so the catalogue sees the tables just created before rows go in. It is refreshed
    // again at the end, after the indexes are made.
    c.refresh();
    const QList<QPair<QString, QString>> objects = {
        {"A12", "1"},  {"A12", "2"},   {"A12", "7"},      {"A12", "8"},
        {"A12", "41"}, {"A12", "12A"}, {"A12", "QWERTY"}, {"B3", "5"}};
    // Each object gets one Context row with Code FLAKE and one suffix-0 XYZ shot. That gives 8
    // rows each, and the extra shot below brings XYZ to 9, the base that the import tests add to.
    for (const auto& [u, i] : objects) {
        const QString id = db::JustifyID(i, 6);
        exec(s, "INSERT INTO Context(Unit, ID, Code) VALUES(?,?,'FLAKE')", {u, id});
        exec(s, "INSERT INTO XYZ(Unit, ID, Suffix, X, Y, Z) VALUES(?,?,0,100.5,200.5,99)", {u, id});
    }
    // The ID is written already padded to six, the form that JustifyID gives "8". The field's A12
    // 8 suffix-1 shot meets this row as a repeated shot.
    exec(s, "INSERT INTO XYZ(Unit, ID, Suffix, X, Y, Z) VALUES('A12','     8',1,100.6,200.5,99)");
    // A12 is bounded by a rectangle, B3 by a centre and radius, and C1 has a NULL ID. The exchange
    // test expects C1's last ID to come out as a padded 0.
    exec(s,
         "INSERT INTO Sighter_Units(Unit, ID, MinX, MaxX, MinY, MaxY) "
         "VALUES('A12','    41',100,101,200,201)");
    exec(s,
         "INSERT INTO Sighter_Units(Unit, ID, CenterX, CenterY, Radius) "
         "VALUES('B3','     5',110,210,0.5)");
    exec(s, "INSERT INTO Sighter_Units(Unit, ID) VALUES('C1', NULL)");
    // The Day values differ from the field's, so the exchange can show which side's coordinates
    // win. South Pin has no coordinates and West Pin has only x.
    exec(s,
         "INSERT INTO Sighter_Datums(Name, Day, x, y, z) "
         "VALUES('North Pin','2004-07-10',1000,2000,100)");
    exec(s, "INSERT INTO Sighter_Datums(Name, Day) VALUES('South Pin','2004-07-12')");
    exec(s, "INSERT INTO Sighter_Datums(Name, Day, x) VALUES('West Pin','2004-07-01',5)");
    exec(s, "INSERT INTO Sighter_Poles(Name, Height, [Offset]) VALUES('STD',0.15,0)");
    // This is the one row that overwriting Last Import should remove and keeping it should
    // preserve.
    exec(s, "INSERT INTO [Last Import](Unit, ID) VALUES('A12','     1')");
    for (const char* t : {"XYZ", "Context"}) db::EnsureIndexes(s, t);
    c.refresh();
}

// The field database of one day: thirteen shots (see the expectations of each test) and
// reference tables whose column order differs from the site's.
inline void makeField(db::Database& f, const QString& path) {
    if (!f.create(path)) qFatal("field: %s", qPrintable(f.lastError().description));
    auto& c = f.catalogue();
    // The column names match the site's except Note, which the site lacks and which the import
    // reports as unmatched.
    c.createTable("Points", {fd("Unit", db::TypeText, 6), fd("ID", db::TypeText, 6),
                             fd("Suffix", db::TypeInteger), fd("Prism", db::TypeSingle),
                             fd("X", db::TypeDouble), fd("Y", db::TypeDouble),
                             fd("Z", db::TypeDouble), fd("Level", db::TypeText, 4),
                             fd("Code", db::TypeText, 10), fd("Shooter", db::TypeText, 10),
                             fd("Note", db::TypeText, 20), fd("RecordCounter", db::TypeLong)});
    struct P {
        const char* unit;
        const char* id;
        int suffix;
        bool xNull;
        const char* shooter;
    };
    // 42 is a new object with suffixes 0, 1 and 2. 7 suffix 0 and lower-case a12 2 already exist
    // on the site, while 7 suffix 1 is a new shot. 8 suffix 1 and the second 42 suffix 1 repeat
    // shots. " 43 " has blanks, 44 has no X and 45 a seven-letter shooter. D5 is an unknown unit
    // and O'K holds a quote.
    const P rows[] = {{"A12", "42", 0, false, "JD"},      {"A12", "42", 1, false, "JD"},
                      {"A12", "42", 2, false, "JD"},      {"A12", "7", 0, false, "JD"},
                      {"A12", "7", 1, false, "JD"},       {"A12", "8", 1, false, "JD"},
                      {"a12", "2", 0, false, "JD"},       {"A12", "42", 1, false, "JD"},
                      {"A12", " 43 ", 0, false, "JD"},    {"A12", "44", 0, true, "JD"},
                      {"A12", "45", 0, false, "ABCDEFG"}, {"D5", "1", 0, false, "JD"},
                      {"O'K", "1", 0, false, "JD"}};
    // n is the 1-based row number. It becomes RecordCounter and sets X = 100 + n/100, so row 1
    // gets 100.01 and row 13 gets 100.13. The archive test reads the 100.01 back.
    int n = 0;
    for (const P& p : rows) {
        ++n;
        // Note holds a comma and double quotes, which the archive's comma-separated text has to
        // quote.
        exec(f,
             "INSERT INTO Points(Unit, ID, Suffix, Prism, X, Y, Z, Level, Code, Shooter, Note, "
             "RecordCounter) VALUES(?,?,?,0.15,?,200.25,99.5,'B','FLAKE',?,?,?)",
             {QString::fromLatin1(p.unit), QString::fromLatin1(p.id), p.suffix,
              p.xNull ? QVariant() : QVariant(100.0 + n / 100.0), QString::fromLatin1(p.shooter),
              QStringLiteral("n, \"q\""), n});
    }
    // The columns are the site's Sighter_Units columns in lower case, with id after the bounds.
    // The exchange therefore has to pair them by name, not by position.
    c.createTable("Sighter_units", {fd("unit", db::TypeText, 6), fd("minx", db::TypeDouble),
                                    fd("maxx", db::TypeDouble), fd("miny", db::TypeDouble),
                                    fd("maxy", db::TypeDouble), fd("id", db::TypeText, 6),
                                    fd("centerx", db::TypeDouble), fd("centery", db::TypeDouble),
                                    fd("radius", db::TypeDouble)});
    // A12's last ID here is 42, above the site's 41. E7 exists only on this side.
    exec(f, "INSERT INTO Sighter_units(unit, id) VALUES('A12','    42')");
    exec(f,
         "INSERT INTO Sighter_units(unit, minx, maxx, miny, maxy, id) "
         "VALUES('E7',120,121,220,221,'     3')");
    c.createTable("Sighter_datums",
                  {fd("day", db::TypeDate), fd("name", db::TypeText, 20), fd("x", db::TypeSingle),
                   fd("y", db::TypeSingle), fd("z", db::TypeSingle)});
    // North Pin has a later Day than the site's row, South Pin an earlier one, and East Pin is
    // new.
    exec(f, "INSERT INTO Sighter_datums(name, day, x) VALUES('North Pin','2004-07-15',1000.5)");
    exec(f, "INSERT INTO Sighter_datums(name, day, x) VALUES('South Pin','2004-07-01',7)");
    exec(f, "INSERT INTO Sighter_datums(name, day, x) VALUES('East Pin','2004-07-15',9)");
    c.createTable("Sighter_poles", {fd("name", db::TypeText, 15), fd("height", db::TypeSingle),
                                    fd("offset", db::TypeSingle)});
    // STD exists on both sides and TALL only here.
    exec(f, "INSERT INTO Sighter_poles(name, height, [offset]) VALUES('STD',0.15,0)");
    exec(f, "INSERT INTO Sighter_poles(name, height, [offset]) VALUES('TALL',2.0,0)");
    c.refresh();
}

}  // namespace fixture
