/*
 * Shows a small progress dialog while the artifact image folder is updated or resumed, then tells
 * the user how it went. run() shows the window, builds a WindowProgress over the status label,
 * file label and bar, and keeps a pointer to it in running_ only while the update call lasts, so
 * the Cancel button can reach it. Afterwards the window hides and a single message gives either
 * the failure text or the counts.
 */
#include "images/ui/folderupdatewindow.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "shell/prompter.h"

namespace qx::img {

namespace {

// Progress that mirrors each stage into the window's widgets and leaves the rest of the stepping
// and cancelling to EventLoopProgress.
class WindowProgress : public EventLoopProgress {
  public:
    WindowProgress(QLabel* status, QLabel* file, QProgressBar* bar)
        : EventLoopProgress(QStringLiteral("the image folder update"), Shown::ByItself),
          status_(status),
          file_(file),
          bar_(bar) {}
    void begin(const QString& label, std::int64_t total) override {
        EventLoopProgress::begin(label, total);
        status_->setText(label);
        file_->clear();
        // The maximum is at least 1: a total of 0 would give Qt's 0..0 range, which it draws as a
        // busy indicator instead of an empty bar.
        bar_->setRange(0, int(std::max<std::int64_t>(total, 1)));
        bar_->setValue(0);
    }
    bool step(std::int64_t done) override {
        bar_->setValue(int(done));
        return EventLoopProgress::step(done);
    }
    void detail(const QString& item, const QStringList&) override { file_->setText(item); }

  private:
    QLabel *status_, *file_;
    QProgressBar* bar_;
};

}  // namespace

FolderUpdateWindow::FolderUpdateWindow(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmUpdateImages"));
    setWindowTitle(QStringLiteral("Update Artifact Image Folder"));
    auto* layout = new QVBoxLayout(this);
    status_ = new QLabel(this);
    file_ = new QLabel(this);
    bar_ = new QProgressBar(this);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    layout->addWidget(status_);
    layout->addWidget(file_);
    layout->addWidget(bar_);
    layout->addWidget(cancel);
    // Outside run() running_ is null, so Cancel then does nothing.
    connect(cancel, &QPushButton::clicked, this, [this] {
        if (running_) running_->cancel();
    });
    resize(420, 120);
}

FolderUpdateResult FolderUpdateWindow::run(db::Database& db, const ImageFolders& folders,
                                           int idWidth, bool resume, const QString& tracePath) {
    show();
    FolderUpdateResult r;
    {
        WindowProgress p(status_, file_, bar_);
        // running_ points at a stack object and is cleared before the block ends, so the Cancel
        // handler never reaches a destroyed progress.
        running_ = &p;
        r = resume ? resumeArtifactFolder(db, folders, idWidth, p, tracePath)
                   : updateArtifactFolder(db, folders, idWidth, p, tracePath);
        running_ = nullptr;
    }
    hide();
    if (!r.ok) {
        prompter().message(r.message);
        return r;
    }
    QString text = QStringLiteral("Rows added: %1\nRows removed: %2\nThumbnails made: %3")
                       .arg(r.added)
                       .arg(r.removed)
                       .arg(r.thumbnails);
    if (r.cancelled) text += QStringLiteral("\nStopped before the end.");
    if (!r.unreadable.isEmpty()) {
        // One message for all of them, not one box per picture.
        text += QStringLiteral("\n\nThese pictures could not be read and were skipped:\n");
        // At most 20 names are listed; with 23 unreadable pictures the message shows 20 lines and
        // then "... and 3 more".
        const QStringList shown = r.unreadable.mid(0, 20);
        text += shown.join(u'\n');
        if (r.unreadable.size() > shown.size())
            text += QStringLiteral("\n... and %1 more").arg(r.unreadable.size() - shown.size());
    }
    prompter().message(text);
    return r;
}

}  // namespace qx::img
