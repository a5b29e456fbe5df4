// The table definition reader on arbitrary file contents, and the statement it leads to.

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>

#include "database/engine.h"
#include "export/tableexport.h"

using namespace qx;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Static because QCoreApplication keeps using argc and argv after construction, so they must
    // outlive it.
    static int argc = 1;
    static char name[] = "fuzz_tabledef";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    (void)app;
    static QTemporaryDir dir;
    // The database is made once per process, with a Context table (Unit, ID, LEVEL) and an XYZ
    // table (Unit, ID, Suffix, X).
    static db::Database* site = [] {
        auto* d = new db::Database;
        d->create(dir.filePath(QStringLiteral("site.mdb")));
        const auto text = [](const char* n, int w) {
            return db::FieldDef::text(QString::fromLatin1(n), w);
        };
        d->catalogue().createTable(QStringLiteral("Context"),
                                   {text("Unit", 15), text("ID", 15), text("LEVEL", 20)});
        d->catalogue().createTable(QStringLiteral("XYZ"),
                                   {text("Unit", 15), text("ID", 15),
                                    db::FieldDef::number(QStringLiteral("Suffix"), db::TypeInteger),
                                    db::FieldDef::number(QStringLiteral("X"), db::TypeDouble)});
        return d;
    }();
    const QString path = dir.filePath(QStringLiteral("f.tbl"));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
        f.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }
    // Each input gets a fresh exporter on the Context table; only the definition file differs
    // between runs.
    xport::TableExport te(*site);
    te.setSource(xport::ExportSource::Table, QStringLiteral("Context"));
    te.openDefinition(path);
    QString error;
    const xport::ExportStatement st = te.statement(&error);
    // An empty statement passes; a non-empty one that the database does not accept traps, marking
    // the input as a failure.
    if (!st.sql.isEmpty() && !site->check(st.sql)) __builtin_trap();
    return 0;
}
