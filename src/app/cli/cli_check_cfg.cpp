// check-cfg: parses a field configuration file and prints its field list or its error.

#include "app/cli/cli.h"
#include "fieldexchange/fieldconfig.h"

namespace {

// Exit codes: 2 on wrong usage, 1 when the file is missing or has an error, 0 when the fields are
// listed.
int run(const QStringList& args) {
    using namespace qx;
    QStringList files = args;
    // The flag may appear anywhere among the arguments; removing it leaves only the file name.
    const bool handheld = files.removeAll(QStringLiteral("--handheld")) > 0;
    if (files.size() != 1) {
        cli::err(QStringLiteral("usage: quarrix-cli check-cfg FILE [--handheld]"));
        return 2;
    }
    if (handheld) {
        field::SighterFieldList l;
        field::ReadSighterFieldList(files[0], l);
        if (!l.found) {
            cli::err(QStringLiteral("CFG file not found"));
            return 1;
        }
        // value(i) yields an empty string when the type or length list is shorter than the name
        // list.
        for (int i = 0; i < l.fieldNames.size(); ++i)
            cli::out(l.fieldNames[i] + u'\t' + l.fieldTypes.value(i) + u'\t' +
                     l.fieldLengths.value(i));
        return 0;
    }
    const field::FieldConfig c = field::ReadFieldConfig(files[0]);
    // A missing file in the ordinary format exits 1 without printing anything.
    if (!c.found) return 1;
    if (c.errorCode != 0) {
        // The parse error goes to standard output, not standard error.
        cli::out(QStringLiteral("error %1: %2 (line %3)")
                     .arg(c.errorCode)
                     .arg(c.errorText)
                     .arg(c.linesRead));
        return 1;
    }
    for (const auto& f : c.fields)
        cli::out(f.name + u'\t' + QString::number(f.inputType) + u'\t' + QString::number(f.length));
    return 0;
}

}  // namespace

QX_CLI_COMMAND("check-cfg", "check-cfg FILE [--handheld]",
               "Parse a field configuration file; print its fields (name, input type, length) "
               "or the error code, text and line",
               run);
