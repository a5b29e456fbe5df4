/*
 * A five-page modal wizard that prepares a database for Quarrix through model_. Page 0 explains
 * the tables. Page 1 opens a database and asks about Sighter use, a CFG file and an existing
 * table. Page 2 maps CFG field names onto XYZ and Context fields and creates the tables. Page 3
 * maps an existing table's fields and transfers its rows. Page 4 collects inversion and
 * metre-conversion options. history_ records the pages visited so Prev retraces the path taken.
 * updateButtons recomputes the button states from the radio answers and the created_ and
 * transferred_ flags after every change. FieldList and FieldBox move field names by drag and drop,
 * and MappingPanel gathers them into a FieldMap.
 */
#include "fieldexchange/ui/convertwizardwindow.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "shell/appdata.h"
#include "shell/longwork.h"
#include "shell/progress.h"
#include "shell/prompter.h"

namespace qx::field {

// Names travel as plain text with a move action. The source list drops the dragged item once a
// target accepts it, so each name stays in one place.
FieldList::FieldList(QWidget* parent) : QListWidget(parent) {
    setDragEnabled(true);
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);
}

QStringList FieldList::names() const {
    QStringList r;
    for (int i = 0; i < count(); ++i) r << item(i)->text();
    return r;
}

void FieldList::setNames(const QStringList& names) {
    clear();
    addItems(names);
}

QStringList FieldList::mimeTypes() const {
    return {QStringLiteral("text/plain")};
}

// Only the first selected item travels. With no items there is nothing to drag.
QMimeData* FieldList::mimeData(const QList<QListWidgetItem*>& items) const {
    if (items.isEmpty()) return nullptr;
    auto* m = new QMimeData;
    m->setText(items.first()->text());
    return m;
}

// Empty text is refused. An index of -1 (a drop below the rows) appends at the end, and the drop
// action is not checked.
bool FieldList::dropMimeData(int index, const QMimeData* mime, Qt::DropAction) {
    if (!mime->hasText() || mime->text().isEmpty()) return false;
    insertItem(index < 0 ? count() : index, mime->text());
    return true;
}

Qt::DropActions FieldList::supportedDropActions() const {
    return Qt::MoveAction;
}

MappingPanel::MappingPanel(QWidget* parent) : QWidget(parent) {
    auto* lay = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("Fields"), this));
    fields_ = new FieldList(this);
    left->addWidget(fields_);
    lay->addLayout(left);

    // Builds one group: a form for the required boxes on the left and an "Optional" list on the
    // right. It stores the list in the member passed in and returns the group and form for the
    // box() calls.
    auto group = [&](const QString& title, FieldList** optional) {
        auto* g = new QGroupBox(title, this);
        auto* h = new QHBoxLayout(g);
        auto* form = new QFormLayout;
        h->addLayout(form);
        auto* v = new QVBoxLayout;
        v->addWidget(new QLabel(QStringLiteral("Optional"), g));
        *optional = new FieldList(g);
        v->addWidget(*optional);
        h->addLayout(v);
        lay->addWidget(g);
        return std::pair{g, form};
    };
    auto [xg, xf] = group(QStringLiteral("XYZ Fields"), &xyzOptional_);
    xyzUnit_ = box(QStringLiteral("Unit"), xg, xf);
    xyzId_ = box(QStringLiteral("ID"), xg, xf);
    prism_ = box(QStringLiteral("Prism"), xg, xf);
    suffix_ = box(QStringLiteral("Suffix"), xg, xf);
    x_ = box(QStringLiteral("X"), xg, xf);
    y_ = box(QStringLiteral("Y"), xg, xf);
    z_ = box(QStringLiteral("Z"), xg, xf);
    auto [cg, cf] = group(QStringLiteral("Context Fields"), &contextOptional_);
    contextUnit_ = box(QStringLiteral("Unit"), cg, cf);
    contextId_ = box(QStringLiteral("ID"), cg, cf);
    // Unit and ID boxes of the two groups mirror each other.
    for (auto [a, b] : {std::pair{xyzUnit_, contextUnit_},
                        {contextUnit_, xyzUnit_},
                        {xyzId_, contextId_},
                        {contextId_, xyzId_}})
        connect(a, &FieldBox::dropped, b, [b = b](const QString& n) { b->setText(n); });
    // Any insertion into the three lists emits changed, so drags between them refresh the wizard's
    // buttons.
    for (FieldList* l : {fields_, xyzOptional_, contextOptional_})
        connect(l->model(), &QAbstractItemModel::rowsInserted, this, &MappingPanel::changed);
}

FieldBox* MappingPanel::box(const QString& caption, QWidget* group, QFormLayout* form) {
    auto* b = new FieldBox(group);
    b->setTakesName(true);
    form->addRow(caption, b);
    // A name pushed out of a box goes back to the field list.
    connect(b, &FieldBox::dropped, this, [this](const QString& name, const QString& previous) {
        if (!previous.isEmpty() && previous != name && !fields_->names().contains(previous))
            fields_->addItem(previous);
        Q_EMIT changed();
    });
    return b;
}

// autoMap fills the required boxes from the names. The optional lists are emptied, so each load
// starts the mapping afresh.
void MappingPanel::load(const QStringList& fields) {
    FieldMap m;
    m.fields = fields;
    m.autoMap();
    fields_->setNames(m.fields);
    xyzOptional_->clear();
    contextOptional_->clear();
    xyzUnit_->setText(m.xyzUnit);
    xyzId_->setText(m.xyzId);
    prism_->setText(m.prism);
    suffix_->setText(m.suffix);
    x_->setText(m.x);
    y_->setText(m.y);
    z_->setText(m.z);
    contextUnit_->setText(m.contextUnit);
    contextId_->setText(m.contextId);
    Q_EMIT changed();
}

FieldMap MappingPanel::map() const {
    FieldMap m;
    m.xyzUnit = xyzUnit_->text();
    m.xyzId = xyzId_->text();
    m.prism = prism_->text();
    m.suffix = suffix_->text();
    m.x = x_->text();
    m.y = y_->text();
    m.z = z_->text();
    m.contextUnit = contextUnit_->text();
    m.contextId = contextId_->text();
    m.xyzOptional = xyzOptional_->names();
    m.contextOptional = contextOptional_->names();
    // fields holds whatever names are still left in the Fields list.
    m.fields = fields_->names();
    return m;
}

namespace {

QLabel* text(const QString& s, QWidget* parent) {
    auto* l = new QLabel(s, parent);
    l->setWordWrap(true);
    return l;
}

// Page indexes follow the order of addPage calls. The 0 to 4 cases in showPage, updateButtons and
// next depend on that order.
QWidget* addPage(QStackedWidget* stack, const QString& heading, QVBoxLayout** lay) {
    auto* w = new QWidget(stack);
    *lay = new QVBoxLayout(w);
    auto* h = new QLabel(heading, w);
    QFont f = h->font();
    f.setBold(true);
    h->setFont(f);
    (*lay)->addWidget(h);
    stack->addWidget(w);
    return w;
}

// Each question gets its own QButtonGroup, so Yes and No exclude each other only within that
// question. holder receives the wrapper so the whole question can be hidden.
std::pair<QRadioButton*, QRadioButton*> yesNo(QWidget* parent, QVBoxLayout* lay,
                                              const QString& question, QWidget** holder) {
    auto* w = new QWidget(parent);
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(text(question, w));
    auto* row = new QHBoxLayout;
    auto* yes = new QRadioButton(QStringLiteral("Yes"), w);
    auto* no = new QRadioButton(QStringLiteral("No"), w);
    auto* g = new QButtonGroup(w);
    g->addButton(yes);
    g->addButton(no);
    row->addWidget(yes);
    row->addWidget(no);
    row->addStretch();
    v->addLayout(row);
    lay->addWidget(w);
    if (holder) *holder = w;
    return {yes, no};
}

}  // namespace

ConvertWizard::ConvertWizard(QWidget* parent, std::function<void()> closeSite,
                             std::function<void(const QString&)> openSite)
    : QDialog(parent), closeSite_(std::move(closeSite)), openSite_(std::move(openSite)) {
    setObjectName(QStringLiteral("ConvertWizard"));
    setWindowTitle(QStringLiteral("Create New Quarrix Database"));
    setModal(true);
    auto* lay = new QVBoxLayout(this);
    pages_ = new QStackedWidget(this);
    lay->addWidget(pages_, 1);
    QVBoxLayout* p = nullptr;

    // Page 0
    QWidget* w = addPage(pages_, QStringLiteral("Preliminary Information"), &p);
    for (const char* s :
         {"Preparing  a database to work with Quarrix (and  Sighterce and Sighter Windows) "
          "requires that one table in the database be named XYZ, which will contain a record for "
          "each Sighter measurement taken, including multiple shots on the same point.The XYZ "
          "table must contain the following fields:",
          "Unit:       (Text)  The names of each excavation unit",
          "ID:          (Text)  An identifier for each separate artifact",
          "Suffix:    (Integer)  A numeric value indicating the number of provenience points for "
          "each artifact.  The first point for an artifact has a suffix of 0 and subsequent shots "
          "increase the value of suffix.",
          "X, Y, Z:  (Single)The coordinates for each shot in terms of a grid system that is "
          "valid for the entire site (i.e. not relative to each square boundary).",
          "Prism:   (Single) The height of the prism that was used to measure an object or point.",
          "A table called Context is also required.  It holds one record for each object, with "
          "the same Unit and ID fields as XYZ.",
          "An important requirement is that each object have a unique combination of Unit and "
          "ID.",
          "The ID field in all tables  must be a text field and right justified.  This requires "
          "that it be padded with leading spaces if necessary.  "})
        p->addWidget(text(QLatin1String(s), w));
    p->addStretch();

    // Page 1
    w = addPage(pages_, QStringLiteral("Data Identification"), &p);
    p->addWidget(
        text(QStringLiteral("Open or create the database that you will use with Quarrix:"), w));
    auto* row = new QHBoxLayout;
    dbPath_ = new QLineEdit(w);
    dbPath_->setReadOnly(true);
    auto* browse = new QPushButton(QStringLiteral("Browse"), w);
    row->addWidget(dbPath_);
    row->addWidget(browse);
    p->addLayout(row);
    warning_ =
        text(QStringLiteral("Warning:  This database already contains Quarrix system files."), w);
    warning_->hide();
    p->addWidget(warning_);
    std::tie(sighterYes_, sighterNo_) = yesNo(
        w, p,
        QStringLiteral("Will you be recording points in the field using Sighter CE or Sighter "
                       "Windows?"),
        nullptr);
    std::tie(cfgYes_, cfgNo_) =
        yesNo(w, p, QStringLiteral("Have you already created a field data collection CFG file?"),
              &cfgQuestion_);
    cfgChooser_ = new QWidget(w);
    {
        auto* h = new QHBoxLayout(cfgChooser_);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(new QLabel(QStringLiteral("Open the CFG file:"), cfgChooser_));
        cfgPath_ = new QLineEdit(cfgChooser_);
        cfgPath_->setReadOnly(true);
        h->addWidget(cfgPath_);
        auto* b = new QPushButton(QStringLiteral("Browse"), cfgChooser_);
        h->addWidget(b);
        connect(b, &QPushButton::clicked, this, &ConvertWizard::browseCfg);
    }
    p->addWidget(cfgChooser_);
    noCfgNote_ = text(QStringLiteral("Before continuing, use Sighter Windows to create your data "
                                     "collection CFG.  Then rerun this program to use that as a "
                                     "template for your database."),
                      w);
    p->addWidget(noCfgNote_);
    std::tie(tableYes_, tableNo_) =
        yesNo(w, p,
              QStringLiteral("Do you have a table in the Quarrix database that contains data "
                             "that you would like to convert?"),
              &tableQuestion_);
    p->addWidget(new QLabel(QStringLiteral("Select it from the list:"), w));
    tables_ = new QListWidget(w);
    p->addWidget(tables_);
    noTables_ = text(QStringLiteral("No tables found in database"), w);
    p->addWidget(noTables_);
    nothingNote_ = text(
        QStringLiteral("If you are not going to collect new data with the Sighter programs, and "
                       "you do not currently have any data, there is no reason to continue. "
                       "Please hit Cancel and return to this form when you are ready."),
        w);
    p->addWidget(nothingNote_);
    // Page 1 reveals itself step by step; all of these start hidden.
    for (QWidget* h : {cfgQuestion_, cfgChooser_, static_cast<QWidget*>(noCfgNote_), tableQuestion_,
                       static_cast<QWidget*>(tables_), static_cast<QWidget*>(noTables_),
                       static_cast<QWidget*>(nothingNote_)})
        h->hide();
    connect(browse, &QPushButton::clicked, this, &ConvertWizard::browseDatabase);
    // Yes shows the CFG question. Losing the check (No chosen) shows the table question instead.
    connect(sighterYes_, &QRadioButton::toggled, this, [this](bool on) {
        cfgQuestion_->setVisible(on);
        if (!on) tableQuestion_->show();
        updateButtons();
    });
    connect(sighterNo_, &QRadioButton::toggled, this, [this](bool on) {
        if (on) {
            cfgQuestion_->hide();
            tableQuestion_->show();
        }
        updateButtons();
    });
    connect(cfgYes_, &QRadioButton::toggled, this, [this](bool on) {
        cfgChooser_->setVisible(on);
        noCfgNote_->setVisible(!on);
        updateButtons();
    });
    // Yes fills the list from the model's tables and shows either the list or the "no tables"
    // note. No hides both.
    connect(tableYes_, &QRadioButton::toggled, this, [this](bool on) {
        const QStringList t = on ? model_.sourceTables() : QStringList();
        tables_->clear();
        tables_->addItems(t);
        tables_->setVisible(on && !t.isEmpty());
        noTables_->setVisible(on && t.isEmpty());
        updateButtons();
    });
    connect(tableNo_, &QRadioButton::toggled, this, [this] { updateButtons(); });
    connect(tables_, &QListWidget::currentTextChanged, this, &ConvertWizard::chooseTable);

    // Page 2
    w = addPage(pages_, QStringLiteral("Define basic structure from CFG file"), &p);
    cfgMap_ = new MappingPanel(w);
    p->addWidget(cfgMap_, 1);
    createButton_ = new QPushButton(QStringLiteral("Create Context and XYZ Tables"), w);
    p->addWidget(createButton_);
    connect(cfgMap_, &MappingPanel::changed, this, &ConvertWizard::updateButtons);
    connect(createButton_, &QPushButton::clicked, this, &ConvertWizard::createTables);

    // Page 3
    w = addPage(pages_, QStringLiteral("Transfer data from existing table"), &p);
    tableName_ = new QLabel(w);
    p->addWidget(tableName_);
    tableMap_ = new MappingPanel(w);
    p->addWidget(tableMap_, 1);
    transferButton_ = new QPushButton(QStringLiteral("Transfer Data"), w);
    p->addWidget(transferButton_);
    connect(transferButton_, &QPushButton::clicked, this, &ConvertWizard::transferData);

    // Page 4
    w = addPage(pages_, QStringLiteral("Other data conversion options"), &p);
    invX_ = new QCheckBox(QStringLiteral("Quarrix assumes that X values increase from West to "
                                         "East.  If your data are measured from East to West, "
                                         "check this box to invert them."),
                          w);
    invY_ = new QCheckBox(QStringLiteral("Quarrix assumes that Y values increase from South to "
                                         "North.  If your data are measured from North to South, "
                                         "check this box to invert them.."),
                          w);
    invZ_ = new QCheckBox(QStringLiteral("Z values (elevations) should increase from bottom to "
                                         "top.  Check here to invert them."),
                          w);
    units_ = new QCheckBox(QStringLiteral("Coordinate units must be in meters.  Convert from:"), w);
    cm_ = new QRadioButton(QStringLiteral("cm"), w);
    mm_ = new QRadioButton(QStringLiteral("mm"), w);
    convX_ = new QCheckBox(QStringLiteral("X"), w);
    convY_ = new QCheckBox(QStringLiteral("Y"), w);
    convZ_ = new QCheckBox(QStringLiteral("Z"), w);
    for (QWidget* c : {static_cast<QWidget*>(invX_), static_cast<QWidget*>(invY_),
                       static_cast<QWidget*>(invZ_), static_cast<QWidget*>(units_)})
        p->addWidget(c);
    row = new QHBoxLayout;
    for (QWidget* c :
         {static_cast<QWidget*>(cm_), static_cast<QWidget*>(mm_), static_cast<QWidget*>(convX_),
          static_cast<QWidget*>(convY_), static_cast<QWidget*>(convZ_)}) {
        c->setEnabled(false);
        row->addWidget(c);
    }
    p->addLayout(row);
    p->addStretch();
    // The unit choices are usable only while the conversion box is checked.
    connect(units_, &QCheckBox::toggled, this, [this](bool on) {
        for (QWidget* c :
             {static_cast<QWidget*>(cm_), static_cast<QWidget*>(mm_), static_cast<QWidget*>(convX_),
              static_cast<QWidget*>(convY_), static_cast<QWidget*>(convZ_)})
            c->setEnabled(on);
    });

    auto* buttons = new QHBoxLayout;
    prev_ = new QPushButton(QStringLiteral("Prev"), this);
    next_ = new QPushButton(QStringLiteral("Next"), this);
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    buttons->addStretch();
    buttons->addWidget(prev_);
    buttons->addWidget(next_);
    buttons->addWidget(cancel_);
    lay->addLayout(buttons);
    connect(prev_, &QPushButton::clicked, this, &ConvertWizard::prev);
    connect(next_, &QPushButton::clicked, this, &ConvertWizard::next);
    connect(cancel_, &QPushButton::clicked, this, &ConvertWizard::reject);
    // The first page is shown without recording history, so Prev starts disabled.
    showPage(0, false);
}

// The model is released on every way out: here, in reject and in finish.
ConvertWizard::~ConvertWizard() {
    model_.release();
}

int ConvertWizard::page() const {
    return pages_->currentIndex();
}

// A forward move pushes the current page; Prev passes false so returning adds nothing. Pages 2 and
// 3 reload their mapping on every visit, which discards earlier drags. CFG names are lowercased
// first.
void ConvertWizard::showPage(int page, bool remember) {
    if (remember) history_ << pages_->currentIndex();
    pages_->setCurrentIndex(page);
    if (page == 2)
        cfgMap_->load([this] {
            QStringList l;
            for (const QString& n : model_.cfgFieldNames()) l << n.toLower();
            return l;
        }());
    if (page == 3) {
        tableName_->setText(table_);
        tableMap_->load(model_.sourceFields(table_));
    }
    updateButtons();
}

void ConvertWizard::updateButtons() {
    const int p = pages_->currentIndex();
    prev_->setEnabled(!history_.isEmpty());
    next_->setText(QStringLiteral("Next"));
    switch (p) {
        case 0:
            next_->setEnabled(true);
            break;
        // Next needs an open database, not both answers No, and either a chosen table with Yes, or
        // Sighter and CFG Yes with CFG fields read and table No. Example: Sighter Yes, CFG read,
        // table Yes and a table chosen gives tableReady, and next() then goes to page 2.
        case 1: {
            const bool neither = sighterNo_->isChecked() && tableNo_->isChecked();
            nothingNote_->setVisible(neither);
            const bool cfgReady = sighterYes_->isChecked() && cfgYes_->isChecked() &&
                                  !model_.cfgFieldNames().isEmpty();
            const bool tableReady = tableYes_->isChecked() && !table_.isEmpty();
            next_->setEnabled(model_.isOpen() && !neither &&
                              (tableReady || (cfgReady && tableNo_->isChecked())));
            break;
        }
        // Create works once, until created_ is set. With no table to transfer, Next becomes
        // Finish.
        case 2:
            createButton_->setEnabled(!created_ && cfgMap_->map().readyForCfg());
            if (!tableYes_->isChecked()) next_->setText(QStringLiteral("Finish"));
            next_->setEnabled(created_);
            break;
        case 3:
            transferButton_->setEnabled(!transferred_);
            next_->setEnabled(transferred_);
            break;
        case 4:
            next_->setText(QStringLiteral("Finish"));
            next_->setEnabled(true);
            break;
    }
}

void ConvertWizard::next() {
    switch (pages_->currentIndex()) {
        case 0:
            showPage(1);
            break;
        case 1:
            // Page 2 is reached only when both Sighter and CFG are Yes; otherwise the path goes
            // straight to the table transfer.
            showPage(cfgYes_->isChecked() && sighterYes_->isChecked() ? 2 : 3);
            break;
        case 2:
            if (tableYes_->isChecked())
                showPage(3);
            else
                finish();
            break;
        case 3:
            showPage(4);
            break;
        case 4: {
            Conversion c;
            c.invertX = invX_->isChecked();
            c.invertY = invY_->isChecked();
            c.invertZ = invZ_->isChecked();
            c.units = units_->isChecked();
            // cm gives divisor 100 and mm gives 1000; 0 means neither was picked. The wizard
            // finishes only if the conversion succeeds.
            c.divisor = cm_->isChecked() ? 100 : mm_->isChecked() ? 1000 : 0;
            c.x = convX_->isChecked();
            c.y = convY_->isChecked();
            c.z = convZ_->isChecked();
            if (model_.convert(c)) finish();
            break;
        }
    }
}

void ConvertWizard::prev() {
    if (history_.isEmpty()) return;
    const int back = history_.takeLast();
    showPage(back, false);
}

void ConvertWizard::browseDatabase() {
    // The page says "Open or create": a new name must be accepted.
    const QString chosen = prompter().openOrCreateFile(
        QStringLiteral("Open Main File:"), appDataFolder(), QStringLiteral("Databases (*.mdb)"));
    // A returned "*.mdb" is the filter pattern, not a file name, and is ignored.
    if (chosen.isEmpty() || chosen == u"*.mdb") return;
    // The open database and every window on it go before the wizard takes a database.
    if (closeSite_) closeSite_();
    // If opening fails, the earlier site has already been closed and the page keeps its old path.
    if (!model_.openDatabase(chosen)) return;
    dbPath_->setText(model_.path());
    const QStringList present = model_.systemTablesPresent();
    warning_->setVisible(!present.isEmpty());
    // Yes deletes the existing system tables; No keeps them. The warning label stays visible
    // either way.
    if (!present.isEmpty() &&
        prompter().message(QStringLiteral("Warning:  This database already contains Quarrix "
                                          "system files.  Delete and Rebuild them?  (No: "
                                          "Continue with them)"),
                           Buttons::YesNo, QString(), Icon::Warning) == Answer::Yes)
        model_.deleteSystemTables();
    updateButtons();
}

// The dialog starts in the database's folder. A failed read leaves the path box unchanged. Success
// reveals the table question.
void ConvertWizard::browseCfg() {
    const QString chosen = prompter().openFile(QStringLiteral("Open CFG File:"),
                                               QFileInfo(model_.path()).absolutePath(),
                                               QStringLiteral("CFG files (*.cfg)"));
    if (chosen.isEmpty()) return;
    if (!model_.readCfg(chosen)) return;
    cfgPath_->setText(chosen);
    tableQuestion_->show();
    updateButtons();
}

void ConvertWizard::chooseTable(const QString& table) {
    table_ = table;
    // A new table must be transferred before Next is allowed again.
    transferred_ = false;
    updateButtons();
}

void ConvertWizard::createTables() {
    QStringList skipped;
    // On failure the database's last error is shown. Skipped fields are reported, but the creation
    // still counts as done.
    if (!model_.createFromCfg(cfgMap_->map(), &skipped)) {
        prompter().message(model_.database().lastError().description);
        return;
    }
    if (!skipped.isEmpty())
        prompter().message(QStringLiteral("These fields were not created: ") +
                           skipped.join(QStringLiteral(", ")));
    prompter().message(QStringLiteral("Tables successfully created."));
    created_ = true;
    updateButtons();
}

void ConvertWizard::transferData() {
    // Hold marks long work in progress, so reject defers while the transfer runs. The progress
    // object is scoped so it closes before any message appears.
    LongWork::Hold hold(QStringLiteral("the data transfer"));
    QStringList skipped;
    qint64 n = 0;
    {
        EventLoopProgress progress(QStringLiteral("the data transfer"));
        n = model_.transfer(table_, tableMap_->map(), progress, &skipped);
    }
    // Skipped fields are reported even when the transfer then fails; a negative count means
    // failure.
    if (!skipped.isEmpty())
        prompter().message(QStringLiteral("These fields were not copied: ") +
                           skipped.join(QStringLiteral(", ")));
    if (n < 0) return;
    transferred_ = true;
    updateButtons();
}

void ConvertWizard::finish() {
    if (!model_.finish()) return;
    prompter().message(QStringLiteral(
        "When you open this database for the first time in Quarrix, the program may find errors "
        "in some of the tables.  If so, click on the Repair button to continue."));
    // The path is taken before the model is released. The wizard is hidden before the question and
    // accepted whatever the answer.
    const QString path = model_.path();
    model_.release();
    hide();
    if (prompter().message(QStringLiteral("Open database now?"), Buttons::YesNo) == Answer::Yes &&
        openSite_)
        openSite_(path);
    accept();
}

void ConvertWizard::reject() {
    // Cancel, Esc and the close button all land here; the transfer uses the database.
    if (longWork().deferWhileBusy([w = QPointer<ConvertWizard>(this)] {
            if (w) w->reject();
        }))
        return;
    model_.release();
    QDialog::reject();
}

}  // namespace qx::field
