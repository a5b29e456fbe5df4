/*
 * Shows the progress of Optimize Performance in a dialog. begin() empties both lists and shows the
 * dialog. Each detail() call appends the table to the left list, replaces the right list with that
 * table's fields and advances the count by one. end() hides the dialog again. The Cancel button
 * goes to the progress object's cancel().
 */
#include "app/optimizewindow.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace qx::app {

OptimizeWindow::OptimizeWindow(QWidget* parent)
    : QDialog(parent), EventLoopProgress(QStringLiteral("the optimization"), Shown::ByItself) {
    setWindowTitle(QStringLiteral("Optimize Performance"));
    setObjectName(QStringLiteral("frmOptimize"));
    auto* v = new QVBoxLayout(this);
    auto* h = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("Tables"), this));
    tables_ = new QListWidget(this);
    left->addWidget(tables_);
    auto* right = new QVBoxLayout;
    right->addWidget(new QLabel(QStringLiteral("Fields"), this));
    fields_ = new QListWidget(this);
    right->addWidget(fields_);
    h->addLayout(left);
    h->addLayout(right);
    v->addLayout(h);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::rejected, this, [this] { cancel(); });
    v->addWidget(buttons);
    resize(480, 360);
}

void OptimizeWindow::begin(const QString& label, std::int64_t total) {
    EventLoopProgress::begin(label, total);
    tables_->clear();
    fields_->clear();
    show();
}

// Each reported table advances the progress by exactly one, whatever total was given to begin():
// the step goes to one past what is done.
void OptimizeWindow::detail(const QString& item, const QStringList& parts) {
    tables_->addItem(item);
    tables_->scrollToBottom();
    fields_->clear();
    fields_->addItems(parts);
    // Stepping after the lists are filled means the new table and its fields are already in place
    // when the progress moves on.
    step(Progress::done() + 1);
}

void OptimizeWindow::end() {
    EventLoopProgress::end();
    hide();
}

}  // namespace qx::app
