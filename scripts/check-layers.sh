#!/bin/sh
# Fails when a file breaks the layering of the sources:
#  - outside src/*/ui/ and src/app/, no Qt Widgets or Qt PrintSupport header;
#  - a library includes only its own headers and those of the libraries below it.
# The allowed graph (the same as the CMake DEPS in CMakeLists.txt), lowest first:
#   shell < database < {selection, fieldexchange} < {plot, records, images, labels}
#         < {analyses, export} < app
# selection and fieldexchange do not include each other; src/<name>/ (logic) never
# includes src/*/ui/; src/<name>/ui/ may include ui/ headers of the libraries it may see.
set -e
cd "$(dirname "$0")/.."

allowed() {
    case "$1" in
        shell) echo "shell" ;;
        database) echo "shell database" ;;
        selection) echo "shell database selection" ;;
        fieldexchange) echo "shell database fieldexchange" ;;
        plot | records | images | labels) echo "shell database selection $1" ;;
        analyses | export) echo "shell database selection plot $1" ;;
        app) echo "shell database selection fieldexchange plot records images labels analyses export app" ;;
        *) echo "" ;;
    esac
}

# Header names of Qt Widgets and Qt PrintSupport: from the installed headers when there,
# else a fixed list of the usual ones.
QTINC="${QT_INCLUDE_DIR:-/usr/include/x86_64-linux-gnu/qt6}"
widget_headers() {
    if [ -d "$QTINC/QtWidgets" ]; then
        ls "$QTINC/QtWidgets" "$QTINC/QtPrintSupport" 2>/dev/null | grep -v '[.:]' | grep -v '^$'
        ls "$QTINC/QtWidgets" "$QTINC/QtPrintSupport" 2>/dev/null | grep '\.h$'
    fi
    printf '%s\n' QtWidgets QtPrintSupport QWidget QDialog QApplication QMessageBox QMainWindow \
        QLabel QPushButton QLineEdit QTextEdit QComboBox QCheckBox QSpinBox QGroupBox QPrinter \
        QPrintDialog QFileDialog QInputDialog QMdiArea QMdiSubWindow QListWidget
}
TMP=$(mktemp)
trap 'rm -f "$TMP"' EXIT
widget_headers | sort -u >"$TMP"

fail=0
for f in $(find src -name '*.h' -o -name '*.cpp' | sort); do
    rel=${f#src/}
    lib=${rel%%/*}
    case "$rel" in
        app/*) ui=1 ;;
        */ui/*) ui=1 ;;
        *) ui=0 ;;
    esac
    # Qt headers as <Name>, <QtModule/Name> or "Name".
    for h in $(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]\([^>"]*\)[>"].*/\1/p' "$f"); do
        case "$h" in
            */*/* | [a-z]*/*)
                dep=${h%%/*}
                if [ -d "src/$dep" ]; then
                    ok=0
                    for a in $(allowed "$lib"); do [ "$a" = "$dep" ] && ok=1; done
                    if [ $ok -eq 0 ]; then
                        echo "$f: $lib may not include $h"
                        fail=1
                    fi
                    case "$h" in
                        */ui/*)
                            if [ $ui -eq 0 ]; then
                                echo "$f: a logic file may not include the window header $h"
                                fail=1
                            fi
                            ;;
                    esac
                fi
                ;;
        esac
        if [ $ui -eq 0 ]; then
            base=${h##*/}
            case "$h" in QtWidgets/* | QtPrintSupport/*) base=QtWidgets ;; esac
            if grep -qxF "$base" "$TMP"; then
                echo "$f: includes the Qt Widgets/PrintSupport header <$h> outside ui/"
                fail=1
            fi
        fi
    done
done
if [ $fail -ne 0 ]; then
    echo "check-layers: layering broken (see above)" >&2
    exit 1
fi
echo "check-layers: ok"
