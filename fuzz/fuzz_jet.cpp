// The Jet translator on arbitrary statement text: it must finish and never crash, and
// whatever it accepts SQLite prepares or refuses with an error.

#include <QString>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "database/coretables.h"
#include "database/engine.h"
#include "database/jetsql.h"

using namespace qx::db;

namespace {

Database* site() {
    static std::unique_ptr<Database> db = [] {
        static QTemporaryDir dir;
        auto d = std::make_unique<Database>();
        if (d->create(dir.filePath(QStringLiteral("f.mdb")))) {
            CreateXYZTable(*d, 15, 15);
            CreateContextTable(*d, 15, 15);
        }
        return d;
    }();
    return db.get();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    jet::Translation t;
    Error e;
    if (jet::translate(text, &t, &e) && site()->isOpen()) site()->check(text);
    return 0;
}
