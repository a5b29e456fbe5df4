/*
 * Progress only stores the label, counts and cancellation. EventLoopProgress adds a wait cursor, a
 * view and periodic event pumping, and holds the long-work guard for its lifetime.
 */
#include "shell/progress.h"

#include <QCursor>
#include <QDateTime>
#include <QGuiApplication>

#include "shell/program.h"

namespace qx {

void Progress::begin(const QString& label, std::int64_t total) {
    label_ = label;
    total_ = total;
    done_ = 0;
}

bool Progress::step(std::int64_t done) {
    done_ = done;
    return !cancelled_;
}

void Progress::end() {}

Progress& silentProgress() {
    static Progress p;
    // The single object is shared, so each call clears a cancellation left by earlier work.
    p.resetCancel();
    return p;
}

WaitCursor::WaitCursor() {
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        on_ = true;
    }
}

void WaitCursor::restore() {
    if (on_) QGuiApplication::restoreOverrideCursor();
    on_ = false;
}

EventLoopProgress::EventLoopProgress(const QString& what, Shown shown)
    : hold_(what, this), what_(what), shown_(shown) {}

EventLoopProgress::~EventLoopProgress() {
    end();
}

void EventLoopProgress::begin(const QString& label, std::int64_t total) {
    Progress::begin(label, total);
    if (!cursor_) cursor_.emplace();
    // The view is made once per object, at its first stage.
    if (shown_ == Shown::ByView && !view_ && program().progressViews)
        view_ = program().progressViews(*this, what_);
    if (view_) view_->stage(label, total);
}

bool EventLoopProgress::step(std::int64_t done) {
    Progress::step(done);
    if (view_) view_->advance(done);
    const std::int64_t now = QDateTime::currentMSecsSinceEpoch();
    // Events are pumped at most once every 50 ms. The first step always pumps because lastPumpMs_
    // starts at 0.
    if (now - lastPumpMs_ >= 50) {
        lastPumpMs_ = now;
        QCoreApplication::processEvents();
    }
    return !cancelled_;
}

void EventLoopProgress::end() {
    view_.reset();
    cursor_.reset();
}

}  // namespace qx
