#include "images/ui/notebook.h"

#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "images/ui/pictureview.h"
#include "shell/ui/formwindow.h"

namespace qx::img {

Notebook::Notebook(const QString& notebookPath, QWidget* parent)
    : QDialog(parent), path_(normaliseFolder(notebookPath)) {
    setObjectName(QStringLiteral("Notebook"));
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setWindowTitle(QStringLiteral("Notebook"));
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    unit_ = new QLineEdit(this);
    id_ = new QLineEdit(this);
    find_ = new QPushButton(QStringLiteral("Find Unit-ID"), this);
    top->addWidget(new QLabel(QStringLiteral("Unit"), this));
    top->addWidget(unit_);
    top->addWidget(new QLabel(QStringLiteral("ID"), this));
    top->addWidget(id_);
    top->addWidget(find_);
    layout->addLayout(top);
    view_ = new PictureView(this);
    // Left halves the visible part, right enlarges it 1.25 times (doubles it with Shift).
    view_->setFactors(0.5, 1.25, 2);
    view_->setMinimumSize(296, 400);
    layout->addWidget(view_, 1);
    auto enableFind = [this] {
        find_->setEnabled(!unit_->text().trimmed().isEmpty() && !id_->text().trimmed().isEmpty());
    };
    connect(unit_, &QLineEdit::textEdited, this, [this, enableFind](const QString& t) {
        // "-" ends the unit and moves on to the ID.
        if (t.contains(u'-')) {
            unit_->setText(QString(t).remove(u'-'));
            id_->setFocus();
        }
        enableFind();
    });
    connect(id_, &QLineEdit::textEdited, this, enableFind);
    connect(id_, &QLineEdit::returnPressed, this, [this] { GetImage(); });
    connect(find_, &QPushButton::clicked, this,
            [this] { Q_EMIT findObject(unit_->text().trimmed(), id_->text().trimmed()); });
    enableFind();
    FormPosition(this, 0);
}

void Notebook::setObject(const QString& unit, const QString& id) {
    unit_->setText(unit.trimmed());
    id_->setText(id.trimmed());
    find_->setEnabled(!unit_->text().isEmpty() && !id_->text().isEmpty());
    GetImage();
}

bool Notebook::GetImage() {
    const QString unit = unit_->text().trimmed();
    bool ok = false;
    const int id = id_->text().trimmed().toInt(&ok);
    if (unit.isEmpty() || !ok || id <= 0) return false;
    if (unit.compare(indexedUnit_, Qt::CaseInsensitive) != 0) {
        index_.read(path_, unit);
        indexedUnit_ = unit;
    }
    double fraction = 0;
    const QString page = index_.pageFile(id, &fraction);
    if (page.isEmpty()) {
        view_->setPicture({});
        page_.clear();
        return false;
    }
    return LoadImage(page, fraction);
}

bool Notebook::LoadImage(const QString& path, double fraction) {
    QImageReader r(path);
    const QImage img = r.read();
    if (img.isNull()) {
        view_->setPicture({});
        page_.clear();
        return false;
    }
    page_ = path;
    setWindowTitle(path);
    view_->setPicture(img);
    // The page at the view's width, scrolled to the ID's place.
    const QSizeF area = view_->viewport()->size();
    const double scale = area.width() > 0 ? img.width() / area.width() : 1;
    view_->zoom().showFraction(QSizeF(img.width(), area.height() * scale), fraction);
    view_->refresh();
    return true;
}

}  // namespace qx::img
