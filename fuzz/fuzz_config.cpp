// The handheld configuration and settings-file readers on arbitrary file contents.

#include <QFile>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>

#include "fieldexchange/fieldconfig.h"
#include "shell/ini.h"

using namespace qx;
using namespace qx::field;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // One folder for the whole run, and the file is truncated for each input.
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("f.cfg"));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
        // The inner block closes the file before the readers open it.
        f.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }
    const FieldConfig c = ReadFieldConfig(path);
    // Trapping makes the fuzzer report any input that yields more than kMaxFields fields.
    if (c.fieldCount() > kMaxFields) __builtin_trap();
    SighterFieldList l;
    ReadSighterFieldList(path, l);
    // The names and types must stay paired.
    if (l.fieldTypes.size() != l.fieldNames.size()) __builtin_trap();
    IniVars v{{QStringLiteral("Type"), {}, {}}, {QStringLiteral("PointTable"), {}, {}}};
    // Only finishing is checked here; the values read are not examined.
    ReadINI(path, QStringLiteral("[Unit]"), v);
    return 0;
}
