/*
 * Builds two windows over orientation data supplied through the host's OrientationHooks. The
 * collect hook gives the orientations, and the other hooks write DXF or StereoNett files and
 * produce clipboard text. frmOrientations draws three rose pictures, and frmOrientations2 draws an
 * equal-area net, a Benn image and a statistics summary. Each window caches the last collected
 * list in v_, filling it on construction and on its refresh or redraw button. Every export uses
 * that cached list, so it matches the last refresh or redraw and not the current plot.
 */
#include "analyses/ui/orientationwindows.h"

#include <QCheckBox>
#include <QClipboard>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "shell/prompter.h"

namespace qx::analyses {

namespace {

// The caption doubles as the object name, so a button can be found by its caption.
QPushButton* button(const QString& caption, QWidget* parent) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(caption);
    return b;
}

// Fixed-point text, with 4 decimals unless stated.
QString number(double v, int digits = 4) {
    return QString::number(v, 'f', digits);
}

}  // namespace

// Returns empty if the dialog is cancelled or an overwrite is declined. Every caller treats empty
// as "stop".
QString askOutputFile(const QString& title, const QString& filter, const QString& dir) {
    Prompter& pr = prompter();
    const QString path = pr.saveFile(title, dir, filter);
    if (path.isEmpty()) return {};
    if (QFileInfo::exists(path) && pr.message(path + QStringLiteral(" already exists.  Overwrite?"),
                                              Buttons::YesNo) != Answer::Yes)
        return {};
    return path;
}

frmOrientations::frmOrientations(OrientationHooks hooks, QWidget* parent)
    : QWidget(parent, Qt::Window), hooks_(std::move(hooks)) {
    setObjectName(QStringLiteral("frmOrientations"));
    setWindowTitle(QStringLiteral("Inclinations and Declinations"));
    auto* top = new QVBoxLayout(this);
    auto* pictures = new QGridLayout;
    // These captions match by index the Bearings, Trends and Plunges kinds used in refresh, so
    // both orders must change together.
    const char* captions[] = {"0-180 Declinations", "Schmitt Lower Hemi", "Inclinations"};
    for (int i = 0; i < 3; ++i) {
        pictures->addWidget(new QLabel(QString::fromLatin1(captions[i]), this), 0, i);
        roses_[i] = new QLabel(this);
        roses_[i]->setMinimumSize(240, 240);
        pictures->addWidget(roses_[i], 1, i);
    }
    top->addLayout(pictures);
    plotted_ = new QLabel(this);
    top->addWidget(plotted_);
    auto* buttons = new QHBoxLayout;
    QPushButton* refreshButton = button(QStringLiteral("Refresh"), this);
    QPushButton* clip = button(QStringLiteral("Data to Clipboard"), this);
    QPushButton* incl = button(QStringLiteral("Inclination Data as DXF"), this);
    QPushButton* decl = button(QStringLiteral("Declination Data as DXF"), this);
    for (QPushButton* b : {refreshButton, clip, incl, decl}) buttons->addWidget(b);
    top->addLayout(buttons);
    connect(refreshButton, &QPushButton::clicked, this, &frmOrientations::refresh);
    connect(clip, &QPushButton::clicked, this, [this] {
        // A missing hook leaves the button doing nothing.
        if (hooks_.histogramClip) QGuiApplication::clipboard()->setText(hooks_.histogramClip(v_));
    });
    connect(incl, &QPushButton::clicked, this, [this] { writeDxf(true); });
    connect(decl, &QPushButton::clicked, this, [this] { writeDxf(false); });
    refresh();
}

QString frmOrientations::plottedText() const {
    return plotted_->text();
}

void frmOrientations::refresh() {
    // Without a collect hook the list is empty, and all three roses are drawn for zero
    // orientations.
    v_ = hooks_.collect ? hooks_.collect() : std::vector<Orientation>{};
    const RoseCounts c = roseCounts(v_);
    const OrientationSummary s = summarise(v_);
    const Rose kinds[] = {Rose::Bearings, Rose::Trends, Rose::Plunges};
    for (int i = 0; i < 3; ++i)
        roses_[i]->setPixmap(QPixmap::fromImage(roseImage(kinds[i], c, s, 240)));
    QString text = QString::number(s.count) + QStringLiteral(" plotted");
    if (s.undefined > 0)
        text += QStringLiteral(" (%1 with coincident shots not measured)").arg(s.undefined);
    plotted_->setText(text);
}

void frmOrientations::writeDxf(bool inclinations) {
    if (!hooks_.writeDxf) return;
    const QString path = askOutputFile(inclinations ? QStringLiteral("Inclination Data as DXF")
                                                    : QStringLiteral("Declination Data as DXF"),
                                       QStringLiteral("*.dxf (*.dxf)"), QString());
    if (path.isEmpty()) return;
    // Counts are recomputed from the cached v_, so the DXF matches the roses on screen.
    const RoseCounts c = roseCounts(v_);
    QString error;
    if (!hooks_.writeDxf(path, inclinations ? inclinationDiagram(c) : declinationDiagram(c),
                         &error))
        prompter().message(error, Buttons::OK);
}

frmOrientations2::frmOrientations2(OrientationHooks hooks, QWidget* parent)
    : QWidget(parent, Qt::Window), hooks_(std::move(hooks)) {
    setObjectName(QStringLiteral("frmOrientations2"));
    setWindowTitle(QStringLiteral("Schmidt Equal Area Diagrams (lower hemisphere)"));
    auto* top = new QHBoxLayout(this);
    net_ = new QLabel(this);
    net_->setMinimumSize(480, 480);
    top->addWidget(net_);
    auto* side = new QVBoxLayout;
    normals_ = new QCheckBox(QStringLiteral("Artifact normals"), this);
    planes_ = new QCheckBox(QStringLiteral("Artifact planes"), this);
    rose_ = new QCheckBox(QStringLiteral("Rose Diagram"), this);
    // By default, planes and rose are on and normals are off. The planes box sets
    // NetOptions::axes.
    planes_->setChecked(true);
    rose_->setChecked(true);
    for (QCheckBox* b : {normals_, planes_, rose_}) side->addWidget(b);
    QPushButton* redrawButton = button(QStringLiteral("Redraw"), this);
    QPushButton* dxf = button(QStringLiteral("Output as DXF"), this);
    QPushButton* image = button(QStringLiteral("Image to Clipboard"), this);
    QPushButton* dataClip = button(QStringLiteral("Data to Clipboard"), this);
    QPushButton* stereo = button(QStringLiteral("Clip (format StereoNett)"), this);
    for (QPushButton* b : {redrawButton, dxf, image, dataClip, stereo}) side->addWidget(b);
    stats_ = new QLabel(this);
    stats_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    side->addWidget(stats_);
    benn_ = new QLabel(this);
    side->addWidget(benn_);
    side->addStretch();
    top->addLayout(side);
    connect(redrawButton, &QPushButton::clicked, this, &frmOrientations2::redraw);
    connect(dxf, &QPushButton::clicked, this, &frmOrientations2::outputDxf);
    connect(image, &QPushButton::clicked, this,
            [this] { QGuiApplication::clipboard()->setImage(netImage(v_, options(), 600)); });
    connect(dataClip, &QPushButton::clicked, this, [this] {
        // The data text pairs the cached v_ with s_, the summary from the same redraw.
        if (hooks_.netClip) QGuiApplication::clipboard()->setText(hooks_.netClip(v_, s_));
    });
    connect(stereo, &QPushButton::clicked, this, &frmOrientations2::stereonet);
    redraw();
}

NetOptions frmOrientations2::options() const {
    NetOptions o;
    o.normals = normals_->isChecked();
    o.axes = planes_->isChecked();
    o.rose = rose_->isChecked();
    return o;
}

QString frmOrientations2::statisticsText() const {
    // With no pairs, only the counts are shown; the other statistics are left out.
    if (s_.count == 0)
        return QStringLiteral("0 pairs") +
               (s_.undefined ? QStringLiteral(", %1 with coincident shots").arg(s_.undefined)
                             : QString());
    QString t = QStringLiteral("%1 pairs").arg(s_.count);
    if (s_.undefined) t += QStringLiteral(", %1 with coincident shots").arg(s_.undefined);
    // Precision varies by line: plunge has 2 decimals, eigenvalues 4, isotropy and elongation 3,
    // and the Rayleigh p values 3 significant digits.
    t += QStringLiteral("\nMean plunge %1").arg(number(s_.meanPlunge, 2));
    t += QStringLiteral("\nS1 %1  S2 %2  S3 %3")
             .arg(number(s_.eigenvalues[0]), number(s_.eigenvalues[1]), number(s_.eigenvalues[2]));
    t += QStringLiteral("\nIsotropy %1  Elongation %2")
             .arg(number(s_.isotropy, 3), number(s_.elongation, 3));
    t +=
        QStringLiteral("\nRayleigh p (trends) %1\nRayleigh p (bearings, axial) %2")
            .arg(QString::number(s_.rayleighP, 'g', 3), QString::number(s_.rayleighAxialP, 'g', 3));
    return t;
}

void frmOrientations2::redraw() {
    // Recollecting here means both pictures and the statistics always describe the same list.
    v_ = hooks_.collect ? hooks_.collect() : std::vector<Orientation>{};
    s_ = summarise(v_);
    net_->setPixmap(QPixmap::fromImage(netImage(v_, options(), 480)));
    benn_->setPixmap(QPixmap::fromImage(bennImage(s_, 200)));
    stats_->setText(statisticsText());
}

void frmOrientations2::outputDxf() {
    if (!hooks_.writeDxf) return;
    const QString path =
        askOutputFile(QStringLiteral("Output as DXF"), QStringLiteral("*.dxf (*.dxf)"), QString());
    if (path.isEmpty()) return;
    QString error;
    // The DXF follows the current check boxes, like the image button.
    if (!hooks_.writeDxf(path, netDiagram(v_, options()), &error))
        prompter().message(error, Buttons::OK);
}

void frmOrientations2::stereonet() {
    if (!hooks_.writeStereonet) return;
    const QString path = askOutputFile(QStringLiteral("Clip (format StereoNett)"),
                                       QStringLiteral("*.txt (*.txt)"), QString());
    if (path.isEmpty()) return;
    QString error;
    // The file is written first. The clipboard is set only after a successful write, and only if
    // the stereonetClip hook is installed.
    if (!hooks_.writeStereonet(path, v_, &error)) {
        prompter().message(error, Buttons::OK);
        return;
    }
    if (hooks_.stereonetClip) QGuiApplication::clipboard()->setText(hooks_.stereonetClip(v_));
}

}  // namespace qx::analyses
