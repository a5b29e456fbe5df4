/*
 * Shows a window of lithic statistics for the current plot, one check box per statistic. Checking
 * a box runs that statistic and writes one text value per group into grid_, a ValueGrid whose row
 * 0 and column 0 are headings. sync then rebuilds the QTableWidget from grid_. Clicking a column-0
 * heading hands that row's bars to the host's showChart, and clicking the corner cell copies the
 * whole grid as text.
 */
#include "analyses/ui/calculatewindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "shell/prompter.h"

namespace qx::analyses {

// This order drives both the check boxes built in the constructor and doAll. Each caption also
// becomes its box's object name, which is how doAll finds the box.
QStringList calculatedCaptions() {
    return {QStringLiteral("Blank to Core Ratio"),
            QStringLiteral("Percent Burned"),
            QStringLiteral("Core Length"),
            QStringLiteral("Cortex"),
            QStringLiteral("Flake Length"),
            QStringLiteral("Flake Weight"),
            QStringLiteral("Surface Area"),
            QStringLiteral("Levallois Index"),
            QStringLiteral("Racloir Index"),
            QStringLiteral("New Cortex"),
            QStringLiteral("Percent Shatter"),
            QStringLiteral("Percent Broken"),
            QStringLiteral("Percent T-F"),
            QStringLiteral("Reduction Index"),
            QStringLiteral("Rolled"),
            QStringLiteral("Scrapers/Flake ratio"),
            QStringLiteral("Tool to Flake Ratio")};
}

frmCalculate::frmCalculate(db::Site& site, CurrentPlotState& plot, QWidget* parent)
    : QWidget(parent, Qt::Window), site_(site), plot_(plot) {
    setObjectName(QStringLiteral("frmCalculate"));
    setWindowTitle(QStringLiteral("Calulate Analytical Values"));
    auto* top = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    table_ = new QTableWidget(this);
    table_->horizontalHeader()->hide();
    table_->verticalHeader()->hide();
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setToolTip(
        QStringLiteral("Click on Row Heading for graph, Click * to copy to system clipboard"));
    left->addWidget(table_, 1);
    // The first group picks all points or per-subset columns, and the second picks whether only
    // on-screen points count. Only bySubset_ and onScreen_ are kept, because run reads nothing
    // else.
    auto* groups = new QGroupBox(this);
    auto* gl = new QGridLayout(groups);
    auto* allPoints = new QRadioButton(QStringLiteral("All Points"), groups);
    bySubset_ = new QRadioButton(QStringLiteral("By Subset (all)"), groups);
    bySubset_->setChecked(true);
    gl->addWidget(allPoints, 0, 0);
    gl->addWidget(bySubset_, 1, 0);
    auto* which = new QGroupBox(this);
    auto* wl = new QVBoxLayout(which);
    auto* everyPoint = new QRadioButton(QStringLiteral("All Points"), which);
    onScreen_ = new QRadioButton(QStringLiteral("On-screen points only"), which);
    everyPoint->setChecked(true);
    wl->addWidget(everyPoint);
    wl->addWidget(onScreen_);
    auto* options = new QHBoxLayout;
    options->addWidget(groups);
    options->addWidget(which);
    left->addLayout(options);
    top->addLayout(left, 1);

    auto* right = new QVBoxLayout;
    for (const QString& c : calculatedCaptions()) {
        auto* box = new QCheckBox(c, this);
        box->setObjectName(c);
        right->addWidget(box);
        // Only checking a box runs its statistic; unchecking does nothing. To rerun a statistic,
        // its box must be unchecked and checked again.
        connect(box, &QCheckBox::toggled, this, [this, c](bool on) {
            if (on) run(c);
        });
    }
    auto* all = new QPushButton(QStringLiteral("Do all Variables"), this);
    auto* clear = new QPushButton(QStringLiteral("Clear"), this);
    right->addWidget(all);
    right->addWidget(clear);
    right->addStretch();
    top->addLayout(right);
    connect(all, &QPushButton::clicked, this, &frmCalculate::doAll);
    connect(clear, &QPushButton::clicked, this, &frmCalculate::clearGrid);
    // Cell (0,0) copies the grid, and other column-0 cells chart their row. Clicks in row 0 away
    // from the corner, and in data cells, do nothing.
    connect(table_, &QTableWidget::cellClicked, this, [this](int row, int column) {
        if (row == 0 && column == 0)
            QApplication::clipboard()->setText(gridText());
        else if (column == 0)
            chartRow(row);
    });
    resize(640, 420);
    sync();
}

// Every item is recreated on each call, so the table always mirrors grid_ exactly. Heading cells
// take the palette's button brush.
void frmCalculate::sync() {
    table_->setRowCount(grid_.rows());
    table_->setColumnCount(grid_.columns());
    for (int r = 0; r < grid_.rows(); ++r)
        for (int c = 0; c < grid_.columns(); ++c) {
            auto* item = new QTableWidgetItem(grid_.cell(r, c));
            if (r == 0 || c == 0) item->setBackground(palette().button());
            table_->setItem(r, c, item);
        }
}

bool frmCalculate::run(const QString& caption) {
    const StatisticDef* d = statisticByCaption(caption);
    // An unknown caption, a closed site or a missing workbook data table returns false with no
    // message. Only a loader failure is shown to the user.
    if (!d || !site_.isOpen() || plot_.WorkbookDataTable.isEmpty()) return false;
    RecordValues rv;
    QString error;
    if (!loadRecordValues(site_.db(), site_.paths.DatabaseINIFile, plot_.WorkbookDataTable,
                          plot_.points.maxRecordCounter(), *d, &rv, &error)) {
        prompter().message(error);
        return false;
    }
    // The statistic's label picks the grid row, and the "All Points" caption or the subset name
    // picks the column.
    const int row = grid_.rowOf(QString::fromLatin1(d->label));
    const bool onScreen = onScreen_->isChecked();
    if (!bySubset_->isChecked()) {
        const int col = grid_.columnOf(QStringLiteral("All Points"));
        // "All Points" covers record counters 1..maxRecordCounter. Each subset covers its own
        // range, from s.first to s.last().
        grid_.setCell(row, col,
                      valueText(groupValue(d->id, rv, plot_.points, 1,
                                           plot_.points.maxRecordCounter(), onScreen)));
    } else {
        for (const Subset& s : plot_.subsets) {
            const int col = grid_.columnOf(s.name);
            grid_.setCell(
                row, col,
                valueText(groupValue(d->id, rv, plot_.points, s.first, s.last(), onScreen)));
        }
    }
    sync();
    return true;
}

void frmCalculate::doAll() {
    for (const QString& c : calculatedCaptions()) {
        auto* box = findChild<QCheckBox*>(c);
        // Already checked boxes are skipped, so statistics run earlier are not recalculated here.
        if (box && !box->isChecked()) box->setChecked(true);
    }
}

void frmCalculate::clearGrid() {
    grid_.clear();
    sync();
}

std::vector<ChartBar> frmCalculate::rowBars(int row) const {
    std::vector<ChartBar> bars;
    // Row 0 holds the headings, so it yields no bars, and neither does any row out of range.
    // Column 0 is skipped because it holds the row heading.
    if (row <= 0 || row >= grid_.rows()) return bars;
    for (int c = 1; c < grid_.columns(); ++c) {
        const QString& t = grid_.cell(row, c);
        if (t.isEmpty() || t == u"n/a") continue;
        bars.push_back({grid_.cell(0, c), t.toDouble()});
    }
    return bars;
}

void frmCalculate::chartRow(int row) {
    // If the host installed no showChart, the click does nothing.
    if (showChart) showChart(QStringLiteral("Breakdown of ") + grid_.cell(row, 0), rowBars(row));
}

QString frmCalculate::gridText() const {
    QString t;
    for (int r = 0; r < grid_.rows(); ++r) {
        QStringList cells;
        for (int c = 0; c < grid_.columns(); ++c) cells << grid_.cell(r, c);
        // Cells are joined by TAB and rows end in CR LF. The heading row and heading column are
        // included.
        t += cells.join(u'\t') + QStringLiteral("\r\n");
    }
    return t;
}

}  // namespace qx::analyses
