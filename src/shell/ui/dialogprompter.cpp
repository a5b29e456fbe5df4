/*
 * Implements the desktop prompter with Qt message boxes, input boxes and file dialogs, all
 * parented to the window given to setParentWindow. That parent is kept in one file-level guarded
 * pointer shared by every prompt, so setParentWindow should be called before the first prompt for
 * dialogs to belong to the main window. message translates the program's Buttons and Icon values
 * into QMessageBox settings, runs the box, and translates the clicked button back into an Answer;
 * the file and folder prompts pass straight through to QFileDialog.
 */
#include "shell/ui/dialogprompter.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPointer>

namespace qx {

namespace {
// QPointer clears itself when the widget is destroyed, so prompts fall back to having no parent
// instead of using a dead window.
QPointer<QWidget> g_parent;

// An empty title becomes the program name, so no box opens with a blank title bar.
QString titleOr(const QString& t) {
    return t.isEmpty() ? QStringLiteral("Quarrix") : t;
}
}  // namespace

void DialogPrompter::setParentWindow(QWidget* w) {
    g_parent = w;
}

Answer DialogPrompter::message(const QString& text, Buttons buttons, const QString& title,
                               Icon icon) {
    QMessageBox box(g_parent);
    box.setWindowTitle(titleOr(title));
    box.setText(text);
    switch (icon) {
        case Icon::Information:
            box.setIcon(QMessageBox::Information);
            break;
        case Icon::Question:
            box.setIcon(QMessageBox::Question);
            break;
        case Icon::Warning:
            box.setIcon(QMessageBox::Warning);
            break;
        case Icon::Critical:
            box.setIcon(QMessageBox::Critical);
            break;
        case Icon::None:
            break;
    }
    switch (buttons) {
        case Buttons::OK:
            box.setStandardButtons(QMessageBox::Ok);
            break;
        case Buttons::OKCancel:
            box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
            break;
        case Buttons::YesNo:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            break;
        case Buttons::YesNoCancel:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
            break;
    }
    // A wait cursor set by long work must not hide the pointer over the box.
    const bool waiting = QApplication::overrideCursor() != nullptr;
    // The arrow is pushed onto the override-cursor stack and popped right after exec, so the
    // caller's wait cursor is back in place for the rest of its work.
    if (waiting) QApplication::setOverrideCursor(Qt::ArrowCursor);
    const int r = box.exec();
    if (waiting) QApplication::restoreOverrideCursor();
    switch (r) {
        case QMessageBox::Yes:
            return Answer::Yes;
        case QMessageBox::No:
            return Answer::No;
        case QMessageBox::Cancel:
            return Answer::Cancel;
        default:
            // Any other result counts as OK for a box with only an OK button; for the other button
            // sets, only a real Ok counts as OK and anything else becomes Cancel.
            return buttons == Buttons::OK ? Answer::OK
                                          : (r == QMessageBox::Ok ? Answer::OK : Answer::Cancel);
    }
}

std::optional<QString> DialogPrompter::input(const QString& prompt, const QString& title,
                                             const QString& initial) {
    bool ok = false;
    QString v =
        QInputDialog::getText(g_parent, titleOr(title), prompt, QLineEdit::Normal, initial, &ok);
    // A cancelled box gives nullopt, while OK with an empty box gives an empty string, so callers
    // can tell "no answer" from "blank answer".
    if (!ok) return std::nullopt;
    return v;
}

// Each file dialog returns an empty string when cancelled.
QString DialogPrompter::openFile(const QString& title, const QString& dir, const QString& filter) {
    return QFileDialog::getOpenFileName(g_parent, title, dir, filter);
}

QString DialogPrompter::saveFile(const QString& title, const QString& dir, const QString& filter) {
    return QFileDialog::getSaveFileName(g_parent, title, dir, filter);
}

QString DialogPrompter::openOrCreateFile(const QString& title, const QString& dir,
                                         const QString& filter) {
    // The save dialog allows a name that does not exist yet to be typed, and DontConfirmOverwrite
    // stops it asking anything when an existing file is picked.
    return QFileDialog::getSaveFileName(g_parent, title, dir, filter, nullptr,
                                        QFileDialog::DontConfirmOverwrite);
}

QString DialogPrompter::folder(const QString& title, const QString& dir) {
    return QFileDialog::getExistingDirectory(g_parent, title, dir);
}

}  // namespace qx
