// quarrix-cli: the batch jobs of Quarrix for users' scripts and for tests.

#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <clocale>
#include <cstdio>

#include "app/cli/cli.h"
#include "shell/program.h"
#include "shell/prompter.h"
#include "shell/version.h"

namespace qx::cli {

std::map<std::string, Command>& registry() {
    static std::map<std::string, Command> r;
    return r;
}

void out(const QString& line) {
    const QByteArray b = line.toUtf8();
    std::fwrite(b.constData(), 1, static_cast<size_t>(b.size()), stdout);
    std::fputc('\n', stdout);
}

void err(const QString& line) {
    const QByteArray b = line.toUtf8();
    std::fwrite(b.constData(), 1, static_cast<size_t>(b.size()), stderr);
    std::fputc('\n', stderr);
}

}  // namespace qx::cli

namespace {

void usage() {
    using namespace qx::cli;
    out(QStringLiteral("Usage: quarrix-cli COMMAND [ARGUMENTS]"));
    out(QString());
    out(QStringLiteral("Batch jobs on Quarrix site databases. Commands:"));
    for (const auto& [name, c] : registry()) {
        out(QStringLiteral("  %1").arg(QString::fromStdString(c.usage)));
        out(QStringLiteral("      %1").arg(QString::fromStdString(c.summary)));
    }
    out(QString());
    out(QStringLiteral("  --help       show this text"));
    out(QStringLiteral("  --version    show the version"));
}

// Prompts of core code have no one to answer them here: each is printed on stderr and
// answered with its first button, so scripts never hang.
class ConsolePrompter : public qx::ScriptedPrompter {
  public:
    qx::Answer message(const QString& text, qx::Buttons b, const QString& title,
                       qx::Icon icon) override {
        qx::cli::err(text);
        return ScriptedPrompter::message(text, b, title, icon);
    }
};

}  // namespace

int main(int argc, char** argv) {
    // Rendering jobs need a GUI application; without a display they render offscreen.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt warns on every start when the runtime folder is not set (scripts, CI): give it one.
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        const QByteArray dir = QByteArray("/tmp/quarrix-runtime-") + QByteArray::number(getuid());
        QDir().mkpath(QString::fromLocal8Bit(dir));
        QFile::setPermissions(QString::fromLocal8Bit(dir), QFileDevice::ReadOwner |
                                                               QFileDevice::WriteOwner |
                                                               QFileDevice::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", dir);
    }
    QGuiApplication app(argc, argv);
    qx::ProgramScope programState;
    std::setlocale(LC_NUMERIC, "C");
    QLocale::setDefault(QLocale::c());
    QCoreApplication::setApplicationName(QStringLiteral("quarrix"));

    ConsolePrompter prompter;
    qx::PrompterGuard guard(&prompter);

    QStringList args = QCoreApplication::arguments();
    args.removeFirst();
    if (args.isEmpty() || args[0] == QLatin1String("--help") || args[0] == QLatin1String("-h")) {
        usage();
        return args.isEmpty() ? 2 : 0;
    }
    if (args[0] == QLatin1String("--version")) {
        qx::cli::out(QStringLiteral("quarrix-cli " QX_VERSION));
        return 0;
    }
    const auto it = qx::cli::registry().find(args[0].toStdString());
    if (it == qx::cli::registry().end()) {
        qx::cli::err(
            QStringLiteral("quarrix-cli: unknown command \"%1\" (see --help)").arg(args[0]));
        return 2;
    }
    args.removeFirst();
    return it->second.run(args);
}
