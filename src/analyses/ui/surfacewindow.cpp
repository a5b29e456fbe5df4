/*
 * Builds the surface window. It takes two grid spacings, an output file and a top or bottom
 * choice, then computes a surface from the current plot's points and table. Double-clicking the
 * file box opens a save dialog through the event filter. start checks the path, parses the
 * spacings, calls computeSurface and hands its cells to the writeFile hook. The window closes only
 * when that succeeds.
 */
#include "analyses/ui/surfacewindow.h"

#include <QEvent>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QVBoxLayout>

#include "shell/prompter.h"

namespace qx::analyses {

namespace {

// The leading number of a box (".5 m" -> 0.5); 0 when there is none.
double leadingNumber(const QString& text) {
    // An optional sign, then digits with an optional fraction, or a bare fraction: "-2x" gives -2,
    // "abc" gives 0.
    static const QRegularExpression re(QStringLiteral("^\\s*([-+]?(\\d+\\.?\\d*|\\.\\d+))"));
    const auto m = re.match(text);
    return m.hasMatch() ? m.captured(1).toDouble() : 0.0;
}

}  // namespace

frmSurface::frmSurface(CurrentPlotState& plot, QWidget* parent)
    : QWidget(parent, Qt::Window), plot_(plot) {
    setObjectName(QStringLiteral("frmSurface"));
    setWindowTitle(QStringLiteral("Create Surfaces"));
    auto* top = new QVBoxLayout(this);
    auto* note = new QLabel(
        QStringLiteral("This code calculates the top or bottom of a layer by looking for the "
                       "lowest/heighest artifact in each grid cell specified.  It writes the XYZ "
                       "of the lowest artifact to a data file suitable for Surfer."),
        this);
    note->setWordWrap(true);
    top->addWidget(note);
    auto* form = new QFormLayout;
    sx_ = new QLineEdit(QStringLiteral(".5"), this);
    sy_ = new QLineEdit(QStringLiteral(".5"), this);
    file_ = new QLineEdit(this);
    file_->setToolTip(QStringLiteral("(Double-click in box for a file save menu)"));
    file_->installEventFilter(this);
    form->addRow(QStringLiteral("X spacing :"), sx_);
    form->addRow(QStringLiteral("Y spacing :"), sy_);
    form->addRow(QStringLiteral("Output dat file :"), file_);
    top->addLayout(form);
    // Neither button is checked at start, so computeSurface gets false for bottom unless Bottom is
    // picked.
    bottom_ = new QRadioButton(QStringLiteral("Bottom of Data Set"), this);
    top_ = new QRadioButton(QStringLiteral("Top of Data Set"), this);
    top->addWidget(bottom_);
    top->addWidget(top_);
    auto* go = new QPushButton(QStringLiteral("Start"), this);
    top->addWidget(go);
    connect(go, &QPushButton::clicked, this, [this] {
        if (start()) close();
    });
}

bool frmSurface::eventFilter(QObject* o, QEvent* e) {
    if (o == file_ && e->type() == QEvent::MouseButtonDblClick) {
        // The dialog starts from the box's current text. Cancelling returns empty and leaves the
        // box unchanged.
        const QString p = prompter().saveFile(QStringLiteral("Output dat file"), file_->text(),
                                              QStringLiteral("*.dat (*.dat)"));
        if (!p.isEmpty()) file_->setText(p);
        // Returning true consumes the double-click, so the line edit never handles it itself.
        return true;
    }
    return QWidget::eventFilter(o, e);
}

bool frmSurface::start() {
    const QString path = file_->text().trimmed();
    if (path.isEmpty()) {
        prompter().message(QStringLiteral("Supply a filename first."));
        return false;
    }
    // Using leadingNumber means text such as ".5 m" is accepted; text with no number gives 0.
    const SurfaceResult r = computeSurface(plot_.points, plot_.table, leadingNumber(sx_->text()),
                                           leadingNumber(sy_->text()), bottom_->isChecked());
    if (!r.ok) {
        prompter().message(r.error);
        return false;
    }
    QString error;
    // A missing writer counts as a failure, just as a refused write does.
    if (!writeFile || !writeFile(path, r.cells, &error)) {
        prompter().message(error);
        return false;
    }
    return true;
}

}  // namespace qx::analyses
