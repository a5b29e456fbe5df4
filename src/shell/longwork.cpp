#include "shell/longwork.h"

#include <QCoreApplication>
#include <QMetaObject>

#include "shell/progress.h"
#include "shell/prompter.h"

namespace qx {

LongWork::Hold::Hold(const QString& what, Progress* progress) : owner_(longWork()) {
    owner_.holds_.push_back({what, progress});
    // A hold taken after the user asked to stop belongs to the same stopping work.
    if (owner_.stopRequested_ && progress) progress->cancel();
}

LongWork::Hold::~Hold() {
    owner_.release();
}

void LongWork::release() {
    holds_.pop_back();
    if (!holds_.empty()) return;
    stopRequested_ = false;
    if (queued_.empty()) return;
    // Queued for the event loop: the function that released the hold may still be on the
    // stack, and the actions may free what it uses.
    if (QCoreApplication::instance())
        QMetaObject::invokeMethod(
            &queue_, [this] { runQueued(); }, Qt::QueuedConnection);
    else
        runQueued();
}

void LongWork::runQueued() {
    // An action may start new work; what it defers is queued afresh.
    while (!queued_.empty() && holds_.empty()) {
        std::function<void()> next = std::move(queued_.front());
        queued_.erase(queued_.begin());
        if (next) next();
    }
}

bool LongWork::deferWhileBusy(std::function<void()> action) {
    if (holds_.empty()) return false;
    if (!stopRequested_) {
        const Answer a = prompter().message(QStringLiteral("Stop %1?").arg(what()), Buttons::YesNo,
                                            QStringLiteral("Quarrix"), Icon::Question);
        if (a != Answer::Yes) return true;
        stopRequested_ = true;
        for (Entry& e : holds_)
            if (e.progress) e.progress->cancel();
    }
    queued_.push_back(std::move(action));
    return true;
}

}  // namespace qx
