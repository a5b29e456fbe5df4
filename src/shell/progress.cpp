#include "shell/progress.h"

#include <QApplication>
#include <QDateTime>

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
    p.resetCancel();
    return p;
}

EventLoopProgress::EventLoopProgress(const QString& what) : hold_(what, this) {}

EventLoopProgress::~EventLoopProgress() {
    end();
}

void EventLoopProgress::begin(const QString& label, std::int64_t total) {
    Progress::begin(label, total);
    if (!cursorSet_ && qobject_cast<QApplication*>(QCoreApplication::instance())) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        cursorSet_ = true;
    }
}

bool EventLoopProgress::step(std::int64_t done) {
    Progress::step(done);
    const std::int64_t now = QDateTime::currentMSecsSinceEpoch();
    if (now - lastPumpMs_ >= 50) {
        lastPumpMs_ = now;
        QCoreApplication::processEvents();
    }
    return !cancelled_;
}

void EventLoopProgress::end() {
    if (cursorSet_) {
        QApplication::restoreOverrideCursor();
        cursorSet_ = false;
    }
}

}  // namespace qx
