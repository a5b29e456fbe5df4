/*
 * Builds the three export dialogs and connects their buttons to the export classes. frmDXFWriter
 * only asks for a DxfLayering and is shown through the static ask(). frmSurfer and frmAmira take a
 * file name in a line edit and open a save dialog on double-click through their eventFilter(). On
 * a button they run the matching SurferExport or AmiraExport call inside an EventLoopProgress and
 * show the export's error text when it fails. frmSurfer stays open for further files; frmAmira
 * closes after one successful write.
 */
#include "export/ui/exportwindows.h"

#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "shell/progress.h"
#include "shell/prompter.h"
#include "shell/ui/modal.h"

namespace qx::xport {

// ---- frmDXFWriter

frmDXFWriter::frmDXFWriter(bool colorsWindowOpen, std::size_t subsetCount, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("frmDXFWriter"));
    setWindowTitle(QStringLiteral("DXF Color Options"));
    setModal(true);
    auto* top = new QVBoxLayout(this);
    auto* frame = new QGroupBox(QStringLiteral("Define different layers for: "), this);
    auto* v = new QVBoxLayout(frame);
    subsets_ = new QRadioButton(QStringLiteral("Workbook Subsets"), frame);
    colors_ = new QRadioButton(QStringLiteral("Colors"), frame);
    single_ = new QRadioButton(QStringLiteral("Single Layer only for Points"), frame);
    subsets_->setObjectName(QStringLiteral("optSubsets"));
    colors_->setObjectName(QStringLiteral("optColors"));
    single_->setObjectName(QStringLiteral("optSingle"));
    for (QRadioButton* b : {subsets_, colors_, single_}) v->addWidget(b);
    top->addWidget(frame);
    // Without the Colors window open, the Colors option can be seen but not chosen.
    colors_->setEnabled(colorsWindowOpen);
    // The initial choice comes from defaultLayering() with the same two inputs, so the
    // preselection follows the Colors window's state and the number of subsets.
    switch (defaultLayering(colorsWindowOpen, subsetCount)) {
        case DxfLayering::Colors:
            colors_->setChecked(true);
            break;
        case DxfLayering::One:
            single_->setChecked(true);
            break;
        case DxfLayering::Subsets:
            subsets_->setChecked(true);
            break;
    }
    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("Command1"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("Command2"));
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    top->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Checks Colors before Subsets; when neither is checked the answer is One, the single-layer
// choice.
DxfLayering frmDXFWriter::choice() const {
    if (colors_->isChecked()) return DxfLayering::Colors;
    if (subsets_->isChecked()) return DxfLayering::Subsets;
    return DxfLayering::One;
}

std::optional<DxfLayering> frmDXFWriter::ask(bool colorsWindowOpen, std::size_t subsetCount,
                                             QWidget* parent) {
    frmDXFWriter w(colorsWindowOpen, subsetCount, parent);
    // The dialog lives on the stack, so its choice is read before ask() returns and the window is
    // destroyed.
    if (execDialog(w) != QDialog::Accepted) return std::nullopt;
    return w.choice();
}

namespace {

const char* const kHint = "(double-click in box to browse)";

// A file chosen for writing: not empty, and an existing file only when the user agrees.
bool mayWrite(const QString& path) {
    Prompter& pr = prompter();
    // A name made only of blanks counts as empty.
    if (path.trimmed().isEmpty()) {
        pr.message(QStringLiteral("Supply a filename first."), Buttons::OK, QString(),
                   Icon::Information);
        return false;
    }
    // Any answer but Yes to the overwrite question keeps the existing file and writes nothing.
    if (QFileInfo::exists(path) &&
        pr.message(QStringLiteral("Overwrite existing file?"), Buttons::YesNo, QString(),
                   Icon::Question) != Answer::Yes)
        return false;
    return true;
}

}  // namespace

// ---- frmSurfer

frmSurfer::frmSurfer(SurferSources sources, QWidget* parent)
    : QDialog(parent), src_(std::move(sources)) {
    setObjectName(QStringLiteral("frmSurfer"));
    setWindowTitle(QStringLiteral("Export to Surfer"));
    setModal(true);
    auto* g = new QGridLayout(this);
    const char* captions[5] = {
        "Write points as Surfer DAT file :", "Write lines as Surfer BLN file :",
        "Write Units as Surfer BLN file :", "Write Overlays as Surfer BLN file :",
        "Write Datums as Surfer BLN file :"};
    for (int r = 0; r < 5; ++r) {
        // Each row takes two grid rows: the caption at r*2 across both columns, the box and button
        // at r*2+1. So Datums (r=4) uses grid rows 8 and 9, and Close goes below at row 10.
        g->addWidget(new QLabel(QString::fromLatin1(captions[r]), this), r * 2, 0, 1, 2);
        auto* box = new QLineEdit(this);
        box->setObjectName(QStringLiteral("txtFile%1").arg(r));
        box->setPlaceholderText(QString::fromLatin1(kHint));
        // The dialog itself filters the box's events, which is how a double-click reaches
        // eventFilter().
        box->installEventFilter(this);
        boxes_[r] = box;
        g->addWidget(box, r * 2 + 1, 0);
        auto* write = new QPushButton(QStringLiteral("Write File"), this);
        write->setObjectName(QStringLiteral("cmdWrite%1").arg(r));
        // r is captured by value so each button writes its own row. The loop index maps directly
        // to Row because the enum lists the rows in caption order.
        connect(write, &QPushButton::clicked, this, [this, r] { writeFile(Row(r)); });
        g->addWidget(write, r * 2 + 1, 1);
    }
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("cmdClose"));
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    g->addWidget(close, 10, 1);
}

bool frmSurfer::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonDblClick) {
        for (QLineEdit* box : boxes_) {
            if (watched != box) continue;
            const QString f = prompter().saveFile(windowTitle(), box->text());
            if (!f.isEmpty()) box->setText(f);
            // The double-click is consumed even when the file dialog is cancelled; the box then
            // keeps its text.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

bool frmSurfer::writeFile(Row r) {
    const QString path = boxes_[r]->text();
    if (!mayWrite(path)) return false;
    // A fresh SurferExport is built on the window's scene for each click.
    SurferExport x(src_.scene);
    bool ok = false;
    {
        EventLoopProgress progress(QStringLiteral("writing the Surfer file"));
        switch (r) {
            case Points:
                ok = x.writePoints(path, src_.rows, progress);
                break;
            case Lines:
                ok = x.writeLines(path, progress);
                break;
            case Units:
                ok = x.writeUnits(path, src_.units);
                break;
            case Overlays:
                ok = x.writeOverlays(path);
                break;
            case Datums:
                ok = x.writeDatums(path, src_.datums);
                break;
        }
    }
    // A failure with an empty error text shows no message.
    if (!ok && !x.errorString().isEmpty()) prompter().message(x.errorString());
    return ok;
}

// ---- frmAmira

frmAmira::frmAmira(const PlotScene& scene, QWidget* parent) : QDialog(parent), scene_(scene) {
    setObjectName(QStringLiteral("frmAmira"));
    setWindowTitle(QStringLiteral("Export to Amira Format"));
    setModal(true);
    auto* top = new QVBoxLayout(this);
    top->addWidget(
        new QLabel(QStringLiteral("Amira filename (double-click in box to browse) :"), this));
    box_ = new QLineEdit(this);
    box_->setObjectName(QStringLiteral("txtFile"));
    box_->installEventFilter(this);
    top->addWidget(box_);
    top->addWidget(new QLabel(QStringLiteral("Note: Only on screen points are written."), this));
    auto* row = new QHBoxLayout;
    // Caption and AmiraKind of each export button; the loop names them cmdExport0 to cmdExport2 in
    // this order.
    const std::pair<const char*, AmiraKind> buttons[] = {
        {"Suffix 0 Points Only", AmiraKind::Suffix0},
        {"All Points as Points", AmiraKind::AllPoints},
        {"Export 2-Point Artifacts", AmiraKind::TwoPoint}};
    int k = 0;
    for (const auto& [caption, kind] : buttons) {
        auto* b = new QPushButton(QString::fromLatin1(caption), this);
        b->setObjectName(QStringLiteral("cmdExport%1").arg(k++));
        // kind is copied into its own capture because a C++17 lambda cannot capture a structured
        // binding.
        connect(b, &QPushButton::clicked, this, [this, kind = kind] { exportAs(kind); });
        row->addWidget(b);
    }
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cmdCancel"));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    row->addWidget(cancel);
    top->addLayout(row);
}

bool frmAmira::eventFilter(QObject* watched, QEvent* event) {
    // Only the single file box is watched, and the double-click is consumed whether or not a file
    // was chosen.
    if (watched == box_ && event->type() == QEvent::MouseButtonDblClick) {
        const QString f = prompter().saveFile(windowTitle(), box_->text(),
                                              QStringLiteral("Amira Files (*.hx);;All Files (*)"));
        if (!f.isEmpty()) box_->setText(f);
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

bool frmAmira::exportAs(AmiraKind kind) {
    const QString path = box_->text();
    // A blank name returns without a message and without an overwrite question, unlike frmSurfer's
    // rows.
    if (path.trimmed().isEmpty()) return false;
    AmiraExport x(scene_);
    bool ok = false;
    {
        EventLoopProgress progress(QStringLiteral("writing the Amira files"));
        ok = x.write(path, kind, progress);
    }
    if (!ok) {
        if (!x.errorString().isEmpty()) prompter().message(x.errorString());
        return false;
    }
    // Only a successful write closes the window; on failure it stays open so another name or kind
    // can be tried.
    accept();
    return true;
}

}  // namespace qx::xport
