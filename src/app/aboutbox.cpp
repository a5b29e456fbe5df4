/*
 * Builds the modal about dialog: a drawn emblem, the title with the build version, a credits line,
 * a clickable web address and an OK button that accepts. The emblem is painted at run time from a
 * seeded generator, so the picture is the same every time.
 */
#include "app/aboutbox.h"

#include <QDesktopServices>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRandomGenerator>
#include <QUrl>
#include <QVBoxLayout>

#include "shell/version.h"

namespace qx {

namespace {

// A small plan of shots on a grid, drawn rather than shipped as an image file.
QPixmap emblem() {
    QPixmap pm(96, 96);
    pm.fill(QColor(15, 15, 15));
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(159, 159, 159));
    // Grid lines fall at 8, 28, 48, 68 and 88 on both axes.
    for (int x = 8; x < 96; x += 20) p.drawLine(x, 4, x, 92);
    for (int y = 8; y < 96; y += 20) p.drawLine(4, y, 92, y);
    // The fixed seed makes the scatter identical each time the dialog opens.
    QRandomGenerator rng(7);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 70; ++i) {
        // The sum of two uniform values minus 1 lies in -1..1 and clusters near 0. Scaled by
        // 22*1.6=35.2, that keeps each dot between about 12.8 and 83.2, inside the 96-pixel
        // square.
        const double x = 48 + 22 * (rng.generateDouble() + rng.generateDouble() - 1) * 1.6;
        const double y = 48 + 22 * (rng.generateDouble() + rng.generateDouble() - 1) * 1.6;
        // Every ninth dot, indexes 0, 9, …, 63, is red: 8 of the 70.
        p.setBrush(i % 9 == 0 ? QColor(255, 0, 0) : QColor(255, 255, 0));
        p.drawEllipse(QPointF(x, y), 1.8, 1.8);
    }
    return pm;
}

}  // namespace

AboutBox::AboutBox(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Quarrix"));
    setModal(true);
    auto* v = new QVBoxLayout(this);
    auto* picture = new QLabel(this);
    picture->setPixmap(emblem());
    picture->setAlignment(Qt::AlignHCenter);
    v->addWidget(picture);
    auto* title =
        new QLabel(QStringLiteral("<b>Quarrix %1</b>").arg(QStringLiteral(QX_VERSION)), this);
    title->setAlignment(Qt::AlignHCenter);
    v->addWidget(title);
    auto* names = new QLabel(QStringLiteral("Written by the Quarrix developers"), this);
    names->setAlignment(Qt::AlignHCenter);
    v->addWidget(names);
    auto* visit = new QLabel(QStringLiteral("For Software, data, and images, visit"), this);
    visit->setAlignment(Qt::AlignHCenter);
    v->addWidget(visit);
    const QString address = QString::fromLatin1(kWebAddress);
    auto* link = new QLabel(
        QStringLiteral("<a href=\"%1\" style=\"color:#0000ff; text-decoration:underline\">%1</a>")
            .arg(address),
        this);
    link->setObjectName(QStringLiteral("link"));
    link->setAlignment(Qt::AlignHCenter);
    link->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    // The link is opened through this slot because the label is not set to open external links
    // itself.
    connect(link, &QLabel::linkActivated, this,
            [](const QString& url) { QDesktopServices::openUrl(QUrl(url)); });
    v->addWidget(link);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    v->addWidget(ok, 0, Qt::AlignHCenter);
}

}  // namespace qx
