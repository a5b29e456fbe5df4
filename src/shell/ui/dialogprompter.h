#pragma once
#include "shell/prompter.h"

class QWidget;

namespace qx {

// The prompter of the desktop program: Qt message boxes, input boxes and file dialogs.
class DialogPrompter : public Prompter {
  public:
    // Parent window for the dialogs (the main window); may be null.
    static void setParentWindow(QWidget* w);

    Answer message(const QString& text, Buttons buttons, const QString& title, Icon icon) override;
    std::optional<QString> input(const QString& prompt, const QString& title,
                                 const QString& initial) override;
    QString openFile(const QString& title, const QString& dir, const QString& filter) override;
    QString saveFile(const QString& title, const QString& dir, const QString& filter) override;
    QString openOrCreateFile(const QString& title, const QString& dir,
                             const QString& filter) override;
    QString folder(const QString& title, const QString& dir) override;
};

}  // namespace qx
