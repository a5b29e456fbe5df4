// quarrix: the desktop program.

#include <QApplication>
#include <clocale>
#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Numbers in files, SQL and settings always use "."; the user's own locale settings
    // are left untouched outside this process.
    std::setlocale(LC_NUMERIC, "C");
    QLocale::setDefault(QLocale::c());
    QCoreApplication::setApplicationName(QStringLiteral("quarrix"));
    QCoreApplication::setApplicationVersion(QStringLiteral(QX_VERSION));
    const QStringList args = QCoreApplication::arguments();
    if (args.contains(QLatin1String("--version"))) {
        std::printf("quarrix %s\n", QX_VERSION);
        return 0;
    }
    return 0;
}
