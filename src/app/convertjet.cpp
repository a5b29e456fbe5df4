/*
 * Takes the user through turning a legacy Jet file into a new site database. The Jet file is
 * opened only to read its version. The user then confirms and names the target, and the conversion
 * runs under a progress dialog that also lists each table as it is done. Every message goes
 * through the prompter, and every way out except success returns an empty path.
 */
#include "app/convertjet.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>

#include "database/jetconvert.h"
#include "shell/progress.h"
#include "shell/prompter.h"

namespace qx::app {

namespace {

const QString kTitle = QStringLiteral("Convert Jet Database");

// The conversion's progress: the stage at work (a table's rows, the saved queries, the
// check) with its bar, the tables done so far, and Cancel.
class ConvertWindow : public QDialog, public EventLoopProgress {
  public:
    // The window is not shown here; begin shows it when the first stage starts. The Cancel button
    // is wired to EventLoopProgress::cancel.
    explicit ConvertWindow(QWidget* parent)
        : QDialog(parent), EventLoopProgress(QStringLiteral("the conversion"), Shown::ByItself) {
        setWindowTitle(kTitle);
        setObjectName(QStringLiteral("frmConvertJet"));
        auto* v = new QVBoxLayout(this);
        stage_ = new QLabel(this);
        v->addWidget(stage_);
        bar_ = new QProgressBar(this);
        v->addWidget(bar_);
        tables_ = new QListWidget(this);
        v->addWidget(tables_);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
        connect(buttons, &QDialogButtonBox::rejected, this, [this] { cancel(); });
        v->addWidget(buttons);
        resize(420, 320);
    }

    void begin(const QString& label, std::int64_t total) override {
        EventLoopProgress::begin(label, total);
        stage_->setText(label);
        // QProgressBar takes int, so a total above INT_MAX is clamped. A zero or negative total
        // sets the range to 0..0, which QProgressBar shows as a busy bar with no percentage.
        bar_->setRange(0, total > 0 ? int(std::min<std::int64_t>(total, INT_MAX)) : 0);
        bar_->setValue(0);
        show();
    }
    bool step(std::int64_t done) override {
        // The bar moves only when it has a maximum, and done is clamped to that maximum. The base
        // class's step result is what is returned to the conversion.
        if (bar_->maximum() > 0) bar_->setValue(int(std::min<std::int64_t>(done, bar_->maximum())));
        return EventLoopProgress::step(done);
    }
    // Each detail item becomes a new line in the list, which scrolls to keep the latest in view;
    // the second argument is not used.
    void detail(const QString& item, const QStringList&) override {
        tables_->addItem(item);
        tables_->scrollToBottom();
    }

  private:
    QLabel* stage_;
    QProgressBar* bar_;
    QListWidget* tables_;
};

}  // namespace

QString offerJetConversion(const QString& jetPath, QWidget* parent) {
    QString error;
    int version = 0;
    {
        // The reader lives in its own block, so it is released before the user is asked anything
        // and before the conversion reads the file.
        const std::unique_ptr<db::JetReader> reader = db::openJetFile(jetPath, &error);
        if (!reader) {
            prompter().message(error, Buttons::OK, kTitle, Icon::Critical);
            return {};
        }
        version = reader->version();
    }
    // Any answer other than Yes returns an empty path without writing anything.
    if (prompter().message(
            QStringLiteral("%1 is a Jet %2 database, which Quarrix cannot open as it is.\n\n"
                           "Convert it into a new site database? The original file is not "
                           "changed.")
                .arg(QDir::toNativeSeparators(jetPath))
                .arg(version),
            Buttons::YesNo, kTitle, Icon::Question) != Answer::Yes)
        return {};
    QString target =
        prompter().saveFile(QStringLiteral("Save Converted Database As:"),
                            db::convertedName(jetPath), QStringLiteral("Site databases (*.mdb)"));
    if (target.isEmpty()) return {};
    // A file name with no dot gets ".mdb", so "site (converted)" becomes "site (converted).mdb". A
    // name that already has a dot anywhere is kept as it is.
    if (!QFileInfo(target).fileName().contains(u'.')) target += QStringLiteral(".mdb");
    // Absolute paths are compared, so a relative or differently written path to the Jet file is
    // still refused.
    if (QFileInfo(target).absoluteFilePath() == QFileInfo(jetPath).absoluteFilePath()) {
        prompter().message(QStringLiteral("The converted database needs a name other than the "
                                          "Jet file's."),
                           Buttons::OK, kTitle, Icon::Warning);
        return {};
    }
    db::JetConvertOptions options;
    // The file dialog has asked before an existing file is chosen.
    options.replace = QFileInfo::exists(target);
    // c is declared outside the block so the result outlives the window. The window is destroyed
    // when the block ends, before any result message appears.
    db::JetConversion c;
    {
        ConvertWindow progress(parent);
        c = db::convertJetFile(jetPath, target, progress, options);
    }
    // A cancelled conversion is reported as stopped rather than failed, because cancelled is
    // checked before ok.
    if (c.cancelled) {
        prompter().message(QStringLiteral("The conversion was stopped; no file was written."),
                           Buttons::OK, kTitle);
        return {};
    }
    if (!c.ok) {
        prompter().message(QStringLiteral("The conversion failed: ") + c.error, Buttons::OK, kTitle,
                           Icon::Critical);
        return {};
    }
    // The summary uses a warning icon when anything was left out of the conversion, and an
    // information icon otherwise.
    prompter().message(
        QStringLiteral("%1 converted into %2.\n\n")
                .arg(QDir::toNativeSeparators(jetPath), QDir::toNativeSeparators(target)) +
            db::conversionSummary(c),
        Buttons::OK, kTitle, c.leftOut.isEmpty() ? Icon::Information : Icon::Warning);
    return target;
}

}  // namespace qx::app
