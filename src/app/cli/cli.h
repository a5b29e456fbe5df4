#pragma once
// Batch jobs of quarrix-cli. Each job file defines one command and registers it with
// QX_CLI_COMMAND; the registry lists them for --help in name order.

#include <QStringList>
#include <functional>
#include <map>
#include <string>

namespace qx::cli {

struct Command {
    std::string usage;    // "sql SITE.mdb \"STATEMENT\""
    std::string summary;  // one line
    // Arguments after the command name; returns the exit code.
    std::function<int(const QStringList& args)> run;
};

std::map<std::string, Command>& registry();

struct Registrar {
    Registrar(const std::string& name, Command c) { registry()[name] = std::move(c); }
};

// Output helpers: stdout/stderr in UTF-8, one line at a time.
void out(const QString& line);
void err(const QString& line);

}  // namespace qx::cli

#define QX_CLI_CONCAT2(a, b) a##b
#define QX_CLI_CONCAT(a, b) QX_CLI_CONCAT2(a, b)
#define QX_CLI_COMMAND(name, ...)                                     \
    static ::qx::cli::Registrar QX_CLI_CONCAT(qx_cli_reg_, __LINE__)( \
        name, ::qx::cli::Command{__VA_ARGS__})
