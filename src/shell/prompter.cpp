/*
 * Holds the process-wide prompter that core code reaches through prompter(), and falls back to a
 * logging prompter when none is installed. setPrompter and PrompterGuard both write the same
 * global pointer. The guard restores the pointer it saw when it was built, so nested guards must
 * be destroyed in reverse order. ScriptedPrompter records each call in calls_ and answers from
 * three separate queues: answers_ for messages, inputs_ for input boxes, and paths_ shared by all
 * file and folder dialogs.
 */
#include "shell/prompter.h"

#include <QtGlobal>

namespace qx {

namespace {
// The installed prompter; null selects the logging default.
Prompter* g_current = nullptr;

// Answers without a dialog, for programs and tests that installed no prompter: the text
// goes to the log and the answer is the one that changes nothing.
class LoggingPrompter : public Prompter {
  public:
    Answer message(const QString& text, Buttons buttons, const QString& title, Icon) override {
        // A non-empty title prefixes the text as "title: text" in a single warning line.
        qWarning("%s%s", qPrintable(title.isEmpty() ? QString() : title + QStringLiteral(": ")),
                 qPrintable(text));
        // Each button set maps to the answer that declines or only acknowledges; for example,
        // YesNoCancel gives Cancel rather than No.
        switch (buttons) {
            case Buttons::OK:
                return Answer::OK;
            case Buttons::OKCancel:
            case Buttons::YesNoCancel:
                return Answer::Cancel;
            case Buttons::YesNo:
                return Answer::No;
        }
        // Reached only when buttons holds a value outside the four enumerators.
        return Answer::Cancel;
    }
    std::optional<QString> input(const QString& prompt, const QString&, const QString&) override {
        qWarning("%s", qPrintable(prompt));
        return std::nullopt;
    }
    QString openFile(const QString& title, const QString&, const QString&) override {
        qWarning("%s", qPrintable(title));
        return QString();
    }
    QString saveFile(const QString& title, const QString&, const QString&) override {
        qWarning("%s", qPrintable(title));
        return QString();
    }
    QString folder(const QString& title, const QString&) override {
        qWarning("%s", qPrintable(title));
        return QString();
    }
};

// A function-local static built on first use, so the fallback exists before any prompter is
// installed.
Prompter& defaultPrompter() {
    static LoggingPrompter p;
    return p;
}
}  // namespace

Prompter& prompter() {
    return g_current ? *g_current : defaultPrompter();
}

void setPrompter(Prompter* p) {
    g_current = p;
}

// Goes through prompter(), so with no prompter installed the text is logged rather than shown.
void internalError(const QString& procedure) {
    prompter().message(QStringLiteral("Internal error in ") + procedure, Buttons::OK, QString(),
                       Icon::Critical);
}

// Saves whatever is installed now, possibly null, so the destructor can put it back.
PrompterGuard::PrompterGuard(Prompter* p) : previous_(g_current) {
    g_current = p;
}
PrompterGuard::~PrompterGuard() {
    g_current = previous_;
}

QStringList ScriptedPrompter::texts() const {
    QStringList out;
    for (const auto& c : calls_) out << c.text;
    return out;
}

void ScriptedPrompter::clear() {
    calls_.clear();
    answers_.clear();
    inputs_.clear();
    paths_.clear();
}

Answer ScriptedPrompter::message(const QString& text, Buttons buttons, const QString& title, Icon) {
    // The call is recorded before answering, so calls_ keeps the prompt even when the answer queue
    // is empty.
    calls_.push_back({QStringLiteral("message"), text, title, buttons, {}});
    if (!answers_.empty()) {
        Answer a = answers_.front();
        answers_.pop_front();
        return a;
    }
    // With no scripted answer, question boxes get Yes and all others get OK, including OKCancel.
    return (buttons == Buttons::YesNo || buttons == Buttons::YesNoCancel) ? Answer::Yes
                                                                          : Answer::OK;
}

std::optional<QString> ScriptedPrompter::input(const QString& prompt, const QString& title,
                                               const QString&) {
    calls_.push_back({QStringLiteral("input"), prompt, title, Buttons::OKCancel, {}});
    std::optional<QString> result;
    if (!inputs_.empty()) {
        // Swapping moves the queued value out; a queued nullopt comes back as a cancel, just like
        // an empty queue.
        result.swap(inputs_.front());
        inputs_.pop_front();
    }
    return result;
}

// Shared by openFile, saveFile and folder, so one queue supplies paths in call order whatever the
// dialog kind.
QString ScriptedPrompter::nextPath() {
    if (paths_.empty()) return QString();
    QString p = paths_.front();
    paths_.pop_front();
    return p;
}

QString ScriptedPrompter::openFile(const QString& title, const QString& dir, const QString&) {
    // The title fills both text and title, so texts() lists dialog titles as well.
    calls_.push_back({QStringLiteral("open"), title, title, Buttons::OKCancel, dir});
    return nextPath();
}

QString ScriptedPrompter::saveFile(const QString& title, const QString& dir, const QString&) {
    calls_.push_back({QStringLiteral("save"), title, title, Buttons::OKCancel, dir});
    return nextPath();
}

QString ScriptedPrompter::folder(const QString& title, const QString& dir) {
    calls_.push_back({QStringLiteral("folder"), title, title, Buttons::OKCancel, dir});
    return nextPath();
}

}  // namespace qx
