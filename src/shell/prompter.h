#pragma once
// One injectable prompter for every message box, input box and file dialog, so that
// core code never opens a dialog itself and tests can script the answers.

#include <QString>
#include <QStringList>
#include <deque>
#include <optional>
#include <vector>

namespace qx {

enum class Buttons { OK, OKCancel, YesNo, YesNoCancel };
enum class Answer { OK, Cancel, Yes, No };
enum class Icon { None, Information, Question, Warning, Critical };

class Prompter {
  public:
    virtual ~Prompter() = default;
    // Modal message box; returns the button pressed.
    virtual Answer message(const QString& text, Buttons buttons = Buttons::OK,
                           const QString& title = QString(), Icon icon = Icon::None) = 0;
    // Input box; std::nullopt when cancelled.
    virtual std::optional<QString> input(const QString& prompt, const QString& title = QString(),
                                         const QString& initial = QString()) = 0;
    // File dialogs; empty string when cancelled. filter uses Qt's "Text (*.txt)" form.
    virtual QString openFile(const QString& title, const QString& dir,
                             const QString& filter = QString()) = 0;
    virtual QString saveFile(const QString& title, const QString& dir,
                             const QString& filter = QString()) = 0;
    virtual QString folder(const QString& title, const QString& dir) = 0;
    // A file to open or to create: a new name is accepted and an existing file is not
    // questioned (the caller decides what happens to it).
    virtual QString openOrCreateFile(const QString& title, const QString& dir,
                                     const QString& filter = QString()) {
        return saveFile(title, dir, filter);
    }
};

// The prompter in use. With none installed, prompts are logged and answered with the safe
// answer (OK for a message with only OK, else Cancel or No; no input, no file); the
// desktop program installs its dialog prompter at start-up.
Prompter& prompter();
// Replaces the prompter (not owned); nullptr restores the default one.
void setPrompter(Prompter* p);

// Shows "Internal error in " + procedure for an internal inconsistency.
void internalError(const QString& procedure);

// A prompter that answers from a script and records every prompt; used by tests and by
// the command-line jobs (which run with no windows).
class ScriptedPrompter : public Prompter {
  public:
    struct Call {
        QString kind;  // "message", "input", "open", "save", "folder"
        QString text;
        QString title;
        Buttons buttons = Buttons::OK;
        QString dir;  // the folder a file or folder dialog starts in
    };

    // Queue answers; when a queue is empty the default is OK/Yes-less: message gives the first
    // button (OK or Yes), input gives nullopt, dialogs give "".
    void pushAnswer(Answer a) { answers_.push_back(a); }
    void pushInput(std::optional<QString> s) { inputs_.push_back(std::move(s)); }
    void pushPath(const QString& p) { paths_.push_back(p); }

    const std::vector<Call>& calls() const { return calls_; }
    QStringList texts() const;
    void clear();

    Answer message(const QString& text, Buttons buttons, const QString& title, Icon icon) override;
    std::optional<QString> input(const QString& prompt, const QString& title,
                                 const QString& initial) override;
    QString openFile(const QString& title, const QString& dir, const QString& filter) override;
    QString saveFile(const QString& title, const QString& dir, const QString& filter) override;
    QString folder(const QString& title, const QString& dir) override;

  private:
    QString nextPath();
    std::vector<Call> calls_;
    std::deque<Answer> answers_;
    std::deque<std::optional<QString>> inputs_;
    std::deque<QString> paths_;
};

// Installs a prompter for the lifetime of the guard.
class PrompterGuard {
  public:
    explicit PrompterGuard(Prompter* p);
    ~PrompterGuard();
    PrompterGuard(const PrompterGuard&) = delete;
    PrompterGuard& operator=(const PrompterGuard&) = delete;

  private:
    Prompter* previous_;
};

}  // namespace qx
