// quarrix: the desktop program.

#include <QAction>
#include <QApplication>
#include <QIcon>
#include <QTimer>
#include <clocale>
#include <cstdio>

#include "app/commandline.h"
#include "app/mdimain.h"
#include "app/session.h"
#include "shell/appstate.h"
#include "shell/program.h"
#include "shell/ui/dialogprompter.h"
#include "shell/ui/placement.h"
#include "shell/ui/progresswindow.h"
#include "shell/version.h"

// Parses the command line before any Qt application object exists, so a parse error, help or
// version prints to the console and exits without opening a window. Otherwise it fixes number
// formatting to the C locale, builds the main window with its dialog, placement and progress
// helpers, and starts it on the named or last database. It then queues any requested menu actions
// and an optional screenshot, and runs the event loop.
int main(int argc, char** argv) {
    QStringList raw;
    for (int i = 1; i < argc; ++i) raw << QString::fromLocal8Bit(argv[i]);
    const qx::CommandLine cl = qx::parseCommandLine(raw);
    // A parse error prints the message and then the usage text to stderr and exits with status 2,
    // apart from the 0 that help and version return.
    if (!cl.error.isEmpty()) {
        std::fprintf(stderr, "quarrix: %s\n%s", qPrintable(cl.error), qPrintable(qx::usageText()));
        return 2;
    }
    if (cl.help) {
        std::fputs(qPrintable(qx::usageText()), stdout);
        return 0;
    }
    if (cl.version) {
        std::printf("quarrix %s\n", QX_VERSION);
        return 0;
    }

    QApplication app(argc, argv);
    qx::ProgramScope programState;
    // Numbers in files, SQL and settings always use "."; the user's own locale settings
    // are left untouched outside this process.
    std::setlocale(LC_NUMERIC, "C");
    QLocale::setDefault(QLocale::c());
    QCoreApplication::setApplicationName(QStringLiteral("quarrix"));
    QCoreApplication::setApplicationVersion(QStringLiteral(QX_VERSION));
    // The installed desktop entry and icon (packaging/), for the window list and taskbar.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.example.quarrix"));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("quarrix")));

    qx::DialogPrompter dialogs;
    qx::PrompterGuard prompts(&dialogs);
    qx::MDImain w(qx::resolveProgramIniFile(cl.iniFile));
    qx::DialogPrompter::setParentWindow(&w);
    qx::WindowPlacer placer(&w);
    app.installEventFilter(&placer);
    qx::installProgressWindows(&w);
    qx::app::Session session(w);
    w.startUp(cl.database);
    // Each requested menu path is triggered once the event loop has run for 100 ms; a path that
    // names no item, or whose item is still disabled then, is skipped without a message.
    for (const QString& path : cl.actions) {
        QTimer::singleShot(100, &w, [&w, path] {
            if (QAction* a = w.action(path); a && a->isEnabled()) a->trigger();
        });
    }
    if (!cl.screenshot.isEmpty()) {
        // The grab waits 700 ms, or 2500 ms when actions were queued so their windows can appear
        // first; the exit status is 0 only if the image file was written. Capturing cl by
        // reference holds because main does not return before app.exec does.
        QTimer::singleShot(cl.actions.isEmpty() ? 700 : 2500, &w, [&w, &cl] {
            const bool saved = w.grab().save(cl.screenshot);
            w.close();
            QCoreApplication::exit(saved ? 0 : 1);
        });
    }
    return app.exec();
}
