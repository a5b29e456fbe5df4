#pragma once
// The progress window of "Optimize Performance": the tables done so far and the fields of
// the one being worked on, with a Cancel button.

#include <QDialog>

#include "shell/progress.h"

class QListWidget;

namespace qx::app {

class OptimizeWindow : public QDialog, public EventLoopProgress {
  public:
    explicit OptimizeWindow(QWidget* parent = nullptr);
    void begin(const QString& label, std::int64_t total = 0) override;
    void detail(const QString& item, const QStringList& parts) override;
    void end() override;

  private:
    QListWidget* tables_;
    QListWidget* fields_;
};

}  // namespace qx::app
