/*
 * Builds the edit tool window and keeps its widgets in step with an EditSession, which holds the
 * shot, the field rows and their texts. User input (Find, the two arrows, keys, double-clicks)
 * goes into session calls, and the results come back through showShot or fillRows, which repaint
 * boxes, arrows, colours and the thumbnail. The shared filling_ flag is set while this code itself
 * writes into boxes or scroll bars, so the textChanged and valueChanged handlers do not feed those
 * writes back into the session or start another find. buildRows must follow any change to the
 * session's row list, because rows_ index i has to match session row i. Plot work, main-window
 * shortcuts and closing leave through signals.
 */
#include "records/ui/frmedit.h"

#include <QCloseEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "database/coretables.h"
#include "shell/appstate.h"
#include "shell/formposition.h"
#include "shell/ui/formwindow.h"

namespace qx::rec {

namespace {

// Used only to size the scroll area's minimum height; more rows than this scroll.
constexpr int kVisibleRows = 10;

// The thumbnail box: 1333 x 1000 twips at most.
QSize thumbnailBox(const QWidget* w) {
    // 1440 twips per inch, with 96 dpi when the widget reports none; at 96 dpi the box is
    // 1333*96/1440 = 88 by 1000*96/1440 = 66 pixels (66.6 truncated).
    const double dpi = w->logicalDpiX() > 0 ? w->logicalDpiX() : 96;
    return QSize(int(1333 * dpi / 1440), int(1000 * dpi / 1440));
}

// "Delete Options": the whole object (the default) or this point only.
DeleteOption askDeleteOption(QWidget* parent, DeleteOption preset, bool pointAllowed) {
    QDialog d(parent);
    d.setWindowTitle(QStringLiteral("Delete Options"));
    d.setModal(true);
    auto* v = new QVBoxLayout(&d);
    auto* whole = new QRadioButton(QStringLiteral("Delete entire artifact (all suffixes)"));
    auto* point = new QRadioButton(QStringLiteral("Delete this point only"));
    // A ThisPoint preset selects the point button; every other preset selects the whole-object
    // button.
    point->setEnabled(pointAllowed);
    (preset == DeleteOption::ThisPoint ? point : whole)->setChecked(true);
    v->addWidget(whole);
    v->addWidget(point);
    auto* b = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    v->addWidget(b);
    QObject::connect(b, &QDialogButtonBox::accepted, &d, &QDialog::accept);
    QObject::connect(b, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    // Cancel, Escape or closing the dialog all give Cancel; on OK the checked button decides.
    if (d.exec() != QDialog::Accepted) return DeleteOption::Cancel;
    return point->isChecked() ? DeleteOption::ThisPoint : DeleteOption::EntireObject;
}

}  // namespace

frmEdit::frmEdit(db::Site& site, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint), session_(site) {
    setObjectName(QStringLiteral("frmEdit"));
    setWindowTitle(QStringLiteral("Edit"));
    setAttribute(Qt::WA_DeleteOnClose);

    auto* outer = new QHBoxLayout(this);
    auto* main = new QVBoxLayout;
    outer->addLayout(main);

    auto* top = new QHBoxLayout;
    cmdFind_ = new QPushButton(QStringLiteral("Find"));
    txtSquare_ = new QLineEdit;
    // Box lengths come from the site's key widths, so typed unit and ID cannot be longer than the
    // stored keys.
    txtSquare_->setMaxLength(site.keys.UnitWidth);
    txtID_ = new QLineEdit;
    txtID_->setMaxLength(site.keys.IDWidth);
    txtID_->setAlignment(Qt::AlignRight);
    idScroll_ = new QScrollBar(Qt::Vertical);
    // Starting values only; showShot and find replace the range with the session's maximum ID and
    // the arrow position.
    idScroll_->setRange(1, 32000);
    idScroll_->setValue(10000);
    idScroll_->setFixedHeight(txtID_->sizeHint().height());
    txtSuffix_ = new QLineEdit(QStringLiteral("0"));
    txtSuffix_->setMaxLength(4);
    txtSuffix_->setAlignment(Qt::AlignRight);
    txtSuffix_->setStyleSheet(QStringLiteral("color: red"));
    // Wide enough for five digits plus a little padding.
    txtSuffix_->setFixedWidth(txtSuffix_->fontMetrics().horizontalAdvance(QStringLiteral("00000")) +
                              8);
    suffixScroll_ = new QScrollBar(Qt::Vertical);
    // A 0..0 range makes the suffix arrows inert until showShot sets the session's maximum suffix.
    suffixScroll_->setRange(0, 0);
    suffixScroll_->setFixedHeight(txtSuffix_->sizeHint().height());
    top->addWidget(cmdFind_);
    top->addWidget(txtSquare_);
    top->addWidget(new QLabel(QStringLiteral("-")));
    top->addWidget(txtID_);
    top->addWidget(idScroll_);
    top->addWidget(txtSuffix_);
    top->addWidget(suffixScroll_);
    main->addLayout(top);

    scroll_ = new QScrollArea;
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    rowsHost_ = new QWidget;
    rowsGrid_ = new QGridLayout(rowsHost_);
    rowsGrid_->setAlignment(Qt::AlignTop);
    scroll_->setWidget(rowsHost_);
    // Ten rows of box height plus 4 px spacing, plus 8; with 22 px boxes that is 10*26+8 = 268 px.
    scroll_->setMinimumHeight(kVisibleRows * (txtID_->sizeHint().height() + 4) + 8);
    main->addWidget(scroll_);

    auto* bottom = new QHBoxLayout;
    cmdDelete_ = new QPushButton(QStringLiteral("Delete Record"));
    cmdDelete_->setEnabled(false);
    image_ = new QLabel;
    image_->setFixedSize(thumbnailBox(this));
    image_->setAlignment(Qt::AlignCenter);
    image_->hide();
    // Filtered so that a double-click on the picture emits openArtifactImage.
    image_->installEventFilter(this);
    bottom->addWidget(cmdDelete_);
    bottom->addWidget(image_);
    main->addLayout(bottom);
    cmdFields_ = new QPushButton(QStringLiteral("Add New Fields"));
    main->addWidget(cmdFields_);
    main->addWidget(new QLabel(QStringLiteral("Double-click on field name to remove")));
    cmdSaveList_ = new QPushButton(QStringLiteral("Save Field List as ..."));
    cmdOpenList_ = new QPushButton(QStringLiteral("Open Saved Field List"));
    main->addWidget(cmdSaveList_);
    main->addWidget(cmdOpenList_);

    chooser_ = new QWidget;
    auto* ch = new QVBoxLayout(chooser_);
    ch->setContentsMargins(0, 0, 0, 0);
    ch->addWidget(new QLabel(QStringLiteral("Tables:")));
    lstTables_ = new QListWidget;
    ch->addWidget(lstTables_);
    ch->addWidget(new QLabel(QStringLiteral("Fields:")));
    lstFields_ = new QListWidget;
    lstFields_->setSelectionMode(QAbstractItemView::MultiSelection);
    ch->addWidget(lstFields_);
    chooser_->hide();
    outer->addWidget(chooser_);
    // The window takes its layout's size, so showing the chooser widens it and hiding it shrinks
    // it back.
    outer->setSizeConstraint(QLayout::SetFixedSize);

    connect(cmdFind_, &QPushButton::clicked, this, &frmEdit::find);
    connect(cmdDelete_, &QPushButton::clicked, this, &frmEdit::deleteRecord);
    connect(cmdFields_, &QPushButton::clicked, this, &frmEdit::addNewFields);
    connect(cmdSaveList_, &QPushButton::clicked, this, [this] { session_.saveFieldListAs(); });
    connect(cmdOpenList_, &QPushButton::clicked, this, [this] {
        // Rows are rebuilt only when a list was really opened.
        if (session_.openFieldListDialog()) buildRows();
    });
    // Choosing a table refills the field list, dropping any field selection made for the previous
    // table.
    connect(lstTables_, &QListWidget::currentTextChanged, this, [this](const QString& t) {
        lstFields_->clear();
        lstFields_->addItems(session_.fieldsOf(t));
    });
    connect(lstFields_, &QListWidget::itemDoubleClicked, this, [this] { addSelectedFields(); });
    txtSquare_->installEventFilter(this);
    txtID_->installEventFilter(this);
    // A changed ID starts again at the first shot; nothing is saved by typing.
    connect(txtID_, &QLineEdit::textEdited, this,
            [this] { txtSuffix_->setText(QStringLiteral("0")); });
    // Setting range or value in showShot and find emits valueChanged; the filling_ guard stops
    // those writes from running find again in a loop. A user move turns the arrow position into an
    // ID and starts at suffix 0.
    connect(idScroll_, &QScrollBar::valueChanged, this, [this](int pos) {
        if (filling_) return;
        txtID_->setText(session_.idFromArrow(pos));
        txtSuffix_->setText(QStringLiteral("0"));
        find();
    });
    // The arrow position is turned into a suffix by the session, then the shot is looked up at
    // once.
    connect(suffixScroll_, &QScrollBar::valueChanged, this, [this](int pos) {
        if (filling_) return;
        txtSuffix_->setText(QString::number(session_.suffixFromArrow(pos)));
        find();
    });
    // The session reports caption and plot changes through these callbacks; they are re-emitted as
    // the form's signals.
    session_.onCaption = [this](const QString& c) { setWindowTitle(c); };
    session_.onPlotChanged = [this] { Q_EMIT plotChanged(); };
    session_.onPlotRedraw = [this] { Q_EMIT plotRedrawNeeded(); };
}

frmEdit::~frmEdit() = default;

void frmEdit::openForm(const QString& unit, const QString& id, int suffix,
                       std::int32_t recordCounter) {
    // Paired with FormPosition(this, 1) in closeEvent.
    FormPosition(this, 0);
    session_.refreshTables();
    session_.loadFieldList();
    buildRows();
    show();
    raise();
    // Set here and cleared in closeEvent; the host checks it before making another form.
    appState().Editing = true;
    // With no saved rows the chooser opens so fields can be picked straight away.
    if (session_.rows().isEmpty()) addNewFields();
    if (!unit.trimmed().isEmpty() && !id.trimmed().isEmpty())
        SetFields(unit, id, suffix, recordCounter);
    else
        cmdDelete_->setEnabled(false);
    txtSquare_->setFocus();
}

void frmEdit::buildRows() {
    // Old labels and boxes are deleted, which also takes them out of the grid; every row is made
    // again from the session so each lambda's captured i still names the same session row.
    for (Row& r : rows_) {
        delete r.label;
        delete r.box;
    }
    rows_.clear();
    const auto& rows = session_.rows();
    for (int i = 0; i < rows.size(); ++i) {
        Row r;
        r.label = new QLabel(rows[i].label());
        r.box = new QLineEdit;
        r.box->setReadOnly(rows[i].readOnly);
        r.label->installEventFilter(this);
        r.box->installEventFilter(this);
        rowsGrid_->addWidget(r.label, i, 0);
        rowsGrid_->addWidget(r.box, i, 1);
        connect(r.box, &QLineEdit::textChanged, this, [this, i](const QString& t) {
            if (filling_) return;
            // setRowText returns the index of another row whose text it changed, or a negative
            // number; only that row is repainted.
            const int other = session_.setRowText(i, t);
            if (other >= 0) fillRow(other);
        });
        rows_.push_back(r);
    }
    fillRows();
}

void frmEdit::fillRow(int i) {
    if (i < 0 || i >= rows_.size()) return;
    // The previous flag is restored rather than cleared, so a call made inside another guarded
    // section keeps the guard on.
    const bool was = filling_;
    filling_ = true;
    const EditRow& r = session_.rows()[i];
    // Writing only differing text avoids moving the cursor and firing textChanged for nothing.
    if (rows_[i].box->text() != r.text) rows_[i].box->setText(r.text);
    filling_ = was;
}

void frmEdit::fillRows() {
    for (int i = 0; i < rows_.size(); ++i) fillRow(i);
}

void frmEdit::showShot() {
    // Guard on while boxes and arrows are written, so their signals do not call back into the
    // session.
    filling_ = true;
    const IdBoxState& b = session_.idBox();
    // Without an object (for example after NotInDatabase) the typed unit, ID and suffix stay as
    // entered.
    if (session_.hasObject()) {
        txtSquare_->setText(session_.unit());
        txtID_->setText(session_.id());
        txtSuffix_->setText(QString::number(session_.suffix()));
    }
    txtID_->setStyleSheet(b.idRed ? QStringLiteral("color: red") : QString());
    idScroll_->setEnabled(b.idArrowsEnabled);
    // max keeps the range valid: a maximum ID of 0 or below gives the range 1..1.
    idScroll_->setRange(1, std::max(1, b.maxId));
    idScroll_->setValue(b.idArrowPos);
    suffixScroll_->setRange(0, b.maxSuffix);
    suffixScroll_->setValue(b.suffixArrowPos);
    txtSuffix_->setStyleSheet(b.suffixRed ? QStringLiteral("color: red")
                                          : QStringLiteral("color: black"));
    filling_ = false;
    fillRows();
    cmdDelete_->setEnabled(session_.hasObject());

    const QString thumb = session_.thumbnailPath();
    QImageReader reader(thumb);
    // An empty path skips the read; an unreadable file also gives a null image, and both hide the
    // picture.
    const QImage img = thumb.isEmpty() ? QImage() : reader.read();
    if (img.isNull()) {
        image_->hide();
    } else {
        image_->setPixmap(QPixmap::fromImage(
            img.scaled(image_->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
        image_->show();
    }
    // Focus goes to the first editable row; if every row is read-only it stays where it was.
    for (int i = 0; i < rows_.size(); ++i) {
        if (!rows_[i].box->isReadOnly()) {
            rows_[i].box->setFocus();
            break;
        }
    }
}

void frmEdit::SetFields(const QString& unit, const QString& id, int suffix,
                        std::int32_t recordCounter) {
    // An empty or blank unit or ID clears the form instead of searching.
    if (unit.trimmed().isEmpty() || id.trimmed().isEmpty()) {
        ClearFields();
        return;
    }
    // showShot runs for every result, found or not.
    if (session_.setFields(unit, id, suffix, recordCounter) == ShowResult::NotInDatabase)
        txtSquare_->setFocus();
    showShot();
}

void frmEdit::ClearFields() {
    session_.clearFields();
    fillRows();
    cmdDelete_->setEnabled(false);
    image_->hide();
}

SaveResult frmEdit::chkUpdate(bool ask) {
    const SaveResult r = session_.chkUpdate(ask);
    fillRows();
    return r;
}

void frmEdit::find() {
    bool ok = false;
    // Suffix text that is not a number, such as "" or "x", is searched as suffix 0.
    const int suffix = txtSuffix_->text().trimmed().toInt(&ok);
    const auto r = session_.find(txtSquare_->text(), txtID_->text(), ok ? suffix : 0);
    // Shown and NotInDatabase repaint everything; MaxId, ParityError and Refused only put the
    // session's ID text back, and MaxId also turns the ID red and resets the arrow to 1 of the
    // session maximum; Nothing changes no widget.
    switch (r.kind) {
        case EditSession::FindResult::Shown:
        case EditSession::FindResult::NotInDatabase:
            showShot();
            break;
        case EditSession::FindResult::MaxId:
        case EditSession::FindResult::ParityError:
        case EditSession::FindResult::Refused:
            filling_ = true;
            txtID_->setText(r.idText);
            if (r.kind == EditSession::FindResult::MaxId) {
                txtID_->setStyleSheet(QStringLiteral("color: red"));
                idScroll_->setRange(1, session_.idBox().maxId);
                idScroll_->setValue(1);
            }
            filling_ = false;
            break;
        case EditSession::FindResult::Nothing:
            break;
    }
    // Focus returns to the unit box for every outcome except Shown.
    if (r.kind != EditSession::FindResult::Shown) txtSquare_->setFocus();
}

void frmEdit::addNewFields() {
    // One button toggles the chooser; each time it opens, the table list is reloaded and the first
    // table selected, which fills the field list through currentTextChanged.
    widened_ = !widened_;
    chooser_->setVisible(widened_);
    cmdFields_->setText(widened_ ? QStringLiteral("Shrink") : QStringLiteral("Add New Fields"));
    if (!widened_) return;
    lstTables_->clear();
    lstTables_->addItems(session_.dataTables());
    if (lstTables_->count()) lstTables_->setCurrentRow(0);
}

void frmEdit::addSelectedFields() {
    const QListWidgetItem* t = lstTables_->currentItem();
    if (!t) return;
    QStringList fields;
    // Selections are cleared as they are collected, so the next double-click starts from nothing.
    for (QListWidgetItem* f : lstFields_->selectedItems()) {
        fields << f->text();
        f->setSelected(false);
    }
    // When no field was added nothing is rebuilt; otherwise the view scrolls to the bottom, where
    // the new rows appear.
    if (session_.addFields(t->text(), fields) == 0) return;
    buildRows();
    scroll_->verticalScrollBar()->setValue(scroll_->verticalScrollBar()->maximum());
}

void frmEdit::removeRow(int row) {
    if (row < 0 || row >= rows_.size()) return;
    rows_[row].label->setStyleSheet(QStringLiteral("color: red"));
    // The session drops the row first, then the rows are rebuilt so indexes match again.
    session_.removeRow(row);
    buildRows();
}

void frmEdit::deleteRecord() {
    // Nothing to delete without a shot; a false result (cancelled or failed) leaves the form
    // unchanged.
    if (!session_.hasObject()) return;
    const DeleteOption o =
        askDeleteOption(this, session_.defaultDeleteOption(), session_.pointOnlyAllowed());
    if (!session_.deleteRecord(o)) return;
    fillRows();
    cmdDelete_->setEnabled(false);
    image_->hide();
}

void frmEdit::showValues(int row) {
    if (row < 0 || row >= rows_.size() || session_.rows()[row].readOnly) return;
    // Made once as a child and reused; valuesRow_ tells its click handlers which row receives the
    // chosen value.
    if (!values_) {
        values_ = new QListWidget(this);
        values_->setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint);
        values_->setWindowTitle(QStringLiteral("Current Values"));
        values_->setObjectName(QStringLiteral("ZoomValues"));
        connect(values_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
            // Text1 gives null for a row that no longer exists, so the value is dropped in that
            // case.
            if (Text1(valuesRow_)) Text1(valuesRow_)->setText(item->text());
        });
        connect(values_, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
            if (Text1(valuesRow_)) Text1(valuesRow_)->setText(item->text());
        });
    }
    valuesRow_ = row;
    values_->clear();
    values_->addItems(session_.distinctValues(row));
    // Placed at the form's top-right corner, beside it.
    values_->move(frameGeometry().topRight());
    values_->show();
}

void frmEdit::unitKey(QKeyEvent* e, bool* handled) {
    const QString t = e->text();
    // Spaces are swallowed, so none can be typed into the unit.
    if (e->key() == Qt::Key_Space) {
        *handled = true;
    } else if (t == u"-" || t == u"/" || e->key() == Qt::Key_Tab) {
        // "/" stands for "-": both end the unit and move on to the ID.
        QString u = txtSquare_->text();
        while (u.endsWith(u'-') || u.endsWith(u'/')) u.chop(1);
        txtSquare_->setText(u);
        txtID_->setFocus();
        txtID_->selectAll();
        *handled = true;
    } else if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        find();
        *handled = true;
    }
}

void frmEdit::rowKey(int i, QKeyEvent* e, bool* handled) {
    *handled = true;
    switch (e->key()) {
        case Qt::Key_Escape:
            // Escape takes the row's text back from the session and repaints all rows.
            session_.restoreRow(i);
            fillRows();
            break;
        case Qt::Key_Up:
            if (i > 0) rows_[i - 1].box->setFocus();
            break;
        case Qt::Key_Down:
            if (i + 1 < rows_.size()) rows_[i + 1].box->setFocus();
            break;
        case Qt::Key_Home:
            txtSquare_->setFocus();
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Enter saves without asking.
            chkUpdate(false);
            break;
        default:
            *handled = false;
    }
}

bool frmEdit::eventFilter(QObject* o, QEvent* e) {
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        bool handled = false;
        // Ctrl keys from any filtered child go to keyPressEvent; its accept decides whether the
        // filter eats the event.
        if (k->modifiers() & Qt::ControlModifier) {
            keyPressEvent(k);
            return k->isAccepted();
        }
        if (o == txtSquare_) {
            unitKey(k, &handled);
        } else if (o == txtID_ && (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter)) {
            find();
            handled = true;
        } else {
            for (int i = 0; i < rows_.size(); ++i)
                if (o == rows_[i].box) rowKey(i, k, &handled);
        }
        return handled;
    }
    if (e->type() == QEvent::MouseButtonDblClick) {
        if (o == image_) {
            // Opens the picture for the current unit and ID.
            Q_EMIT openArtifactImage(session_.unit(), session_.id());
            return true;
        }
        for (int i = 0; i < rows_.size(); ++i) {
            if (o == rows_[i].label) {
                removeRow(i);
                return true;
            }
            if (o == rows_[i].box) {
                showValues(i);
                return true;
            }
        }
    }
    return QWidget::eventFilter(o, e);
}

void frmEdit::keyPressEvent(QKeyEvent* e) {
    if (e->modifiers() & Qt::ControlModifier) {
        const int k = e->key();
        if (k == Qt::Key_Return || k == Qt::Key_Enter || k == Qt::Key_N) {
            chkUpdate(false);
            e->accept();
            return;
        }
        // These shortcuts belong to the main window and are passed on through mainShortcut.
        static const int forwarded[] = {Qt::Key_A, Qt::Key_E, Qt::Key_F, Qt::Key_G, Qt::Key_L,
                                        Qt::Key_P, Qt::Key_Q, Qt::Key_R, Qt::Key_W};
        for (int f : forwarded) {
            if (k == f) {
                Q_EMIT mainShortcut(k);
                e->accept();
                return;
            }
        }
    }
    // Ignored keys go on to the parent.
    e->ignore();
}

void frmEdit::closeEvent(QCloseEvent* e) {
    // Closing the session first, then the values window; Editing is cleared so the host may open a
    // new form, and closed is emitted before the form is deleted.
    session_.close();
    if (values_) values_->close();
    appState().Editing = false;
    FormPosition(this, 1);
    Q_EMIT closed();
    e->accept();
}

}  // namespace qx::rec
