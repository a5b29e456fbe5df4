/*
 * Builds the spatial analysis window and runs one statistic each time one of its check boxes is
 * clicked. The constructor fills the level list from the site if it is open, offers three cell
 * sizes and adds one check box per statistic whose minimum is above zero, plus "Highest Z". A
 * click shows the progress box and passes the box's caption to run. run reads the selected levels,
 * builds a grid from the INI file's extents and halfCell, loads and bins the shots, shows the last
 * cell and writes the result table. When plotTable is set, it then hides the window and hands the
 * host a title.
 */
#include "analyses/ui/spatialwindow.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QRadioButton>
#include <QVBoxLayout>

#include "shell/prompter.h"

namespace qx::analyses {

frmSpatialAnalysis::frmSpatialAnalysis(db::Site& site, QWidget* parent)
    : QWidget(parent, Qt::Window), site_(site) {
    setObjectName(QStringLiteral("frmSpatialAnalysis"));
    setWindowTitle(QStringLiteral("Prepare Analysis Table"));
    auto* top = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    auto* type = new QGroupBox(QStringLiteral("Analysis Type"), this);
    auto* typeLayout = new QVBoxLayout(type);
    const char* sizes[] = {"Full Square", "Quarter Square", "1/10 Square"};
    for (int i = 0; i < 3; ++i) {
        sizes_[i] = new QRadioButton(QString::fromLatin1(sizes[i]), type);
        typeLayout->addWidget(sizes_[i]);
    }
    // Full Square is the default, so halfCell starts at 0.5.
    sizes_[0]->setChecked(true);
    levels_ = new QListWidget(type);
    levels_->setObjectName(QStringLiteral("lstAnalLevels"));
    levels_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The list is filled only here, so levels added later are not offered until a new window is
    // built.
    if (site_.isOpen()) levels_->addItems(contextLevels(site_.db()));
    typeLayout->addWidget(levels_);
    left->addWidget(type);
    auto* progress = new QGroupBox(this);
    auto* pl = new QGridLayout(progress);
    pl->addWidget(new QLabel(QStringLiteral("X"), progress), 0, 0);
    pl->addWidget(new QLabel(QStringLiteral("Y"), progress), 0, 1);
    pl->addWidget(new QLabel(QStringLiteral("Value"), progress), 0, 2);
    x_ = new QLabel(progress);
    y_ = new QLabel(progress);
    value_ = new QLabel(progress);
    pl->addWidget(x_, 1, 0);
    pl->addWidget(y_, 1, 1);
    pl->addWidget(value_, 1, 2);
    outside_ = new QLabel(progress);
    pl->addWidget(outside_, 2, 0, 1, 3);
    progress->hide();
    left->addWidget(progress);
    top->addLayout(left);

    auto* vars = new QGroupBox(QStringLiteral("Variables to Compute"), this);
    auto* vl = new QVBoxLayout(vars);
    QStringList captions;
    for (const StatisticDef& d : statistics())
        if (d.minimum > 0) captions << QString::fromLatin1(d.caption);
    captions << QStringLiteral("Highest Z");
    for (const QString& c : captions) {
        auto* box = new QCheckBox(c, vars);
        box->setObjectName(c);
        vl->addWidget(box);
        // Ticking and unticking alike run the statistic.
        connect(box, &QCheckBox::clicked, this, [this, c, progress] {
            progress->show();
            run(c);
        });
    }
    top->addWidget(vars);
}

double frmSpatialAnalysis::halfCell() const {
    // The last checked size wins the test order: Quarter Square gives 0.25, and no checked button
    // falls through to 0.5.
    return sizes_[2]->isChecked() ? 0.1 : sizes_[1]->isChecked() ? 0.25 : 0.5;
}

QString frmSpatialAnalysis::outsideText() const {
    return outside_->text();
}

bool frmSpatialAnalysis::run(const QString& caption) {
    const bool highestZ = caption == u"Highest Z";
    const StatisticDef* d =
        highestZ ? &definitionOf(Statistic::PercentBurned) : statisticByCaption(caption);
    if (!d || !site_.isOpen()) return false;
    QStringList picked;  // in list order
    for (int i = 0; i < levels_->count(); ++i)
        if (levels_->item(i)->isSelected()) picked << levels_->item(i)->text();
    if (picked.isEmpty()) {
        prompter().message(QStringLiteral("Select Level for analysis"));
        return false;
    }
    const SpatialGrid grid(readGridExtents(site_.paths.DatabaseINIFile), halfCell());
    SpatialData loaded;
    QString error;
    if (!loadSpatialData(site_.db(), site_.paths.DatabaseINIFile, picked, *d, &loaded, &error)) {
        prompter().message(error);
        return false;
    }
    const SpatialResult r =
        highestZ ? binHighestZ(grid, loaded.shots) : binStatistic(grid, d->id, loaded.shots);
    // This is set before the empty check, so a stale count from an earlier run is cleared even
    // when no cells come back.
    outside_->setText(r.shotsOutside > 0
                          ? QStringLiteral("%1 shots outside the grid").arg(r.shotsOutside)
                          : QString());
    if (r.cells.empty()) {
        prompter().message(QStringLiteral("No values to be computed"));
        return false;
    }
    // Only the last cell of the result is shown.
    x_->setText(QString::number(r.cells.back().x));
    y_->setText(QString::number(r.cells.back().y));
    value_->setText(QString::number(r.cells.back().value));
    if (!writeSpatialTable(site_.db(), site_.keys, r, &error)) {
        prompter().message(error);
        return false;
    }
    // For example, picked levels "A" and "B" with Highest Z give "Spatial-Level A, B: " followed
    // by kHighestZLabel.
    const QString title =
        QStringLiteral("Spatial-Level ") + picked.join(QStringLiteral(", ")) +
        QStringLiteral(": ") +
        (highestZ ? QString::fromLatin1(kHighestZLabel) : QString::fromLatin1(d->label));
    // Without a plotTable hook the table is still written and run still returns true.
    if (plotTable) {
        hide();
        plotTable(title);
    }
    return true;
}

}  // namespace qx::analyses
