/*
 * Builds the folder-picking window: a drive list, a folder tree and a file list, each backed by a
 * file system model, plus a pattern box, a Make Default box and OK and New buttons. Picking a
 * drive, a tree node or a newly made folder all end in folderChosen, which stores the folder and
 * roots the file list there. Presets are applied before exec and results read afterwards. New
 * folders are checked and created by the free helpers at the top, which report problems through
 * the program's prompter.
 */
#include "shell/ui/dirform.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QStorageInfo>
#include <QTreeView>

#include "shell/prompter.h"

namespace qx {

// Whitespace-only names, "." and "..", and names containing a slash or NUL are refused; for
// example "a b" passes and "x/y" does not.
bool validFolderName(const QString& name) {
    if (name.trimmed().isEmpty()) return false;
    if (name == QLatin1String(".") || name == QLatin1String("..")) return false;
    return !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}

QString childFolderPath(const QString& current, const QString& name) {
    // Example: "/home/" with "docs" and "/home" with "docs" both give "/home/docs".
    if (current.endsWith(QLatin1Char('/'))) return current + name;
    return current + QLatin1Char('/') + name;
}

QString makeNewFolder(const QString& current) {
    const auto answer =
        prompter().input(QStringLiteral("Input Folder Name"), QStringLiteral("New Folder"));
    // A cancelled box and an empty answer both return "" without a message; a whitespace-only
    // answer gets past this check and is refused with a warning below.
    if (!answer || answer->isEmpty()) return QString();
    if (!validFolderName(*answer)) {
        prompter().message(QStringLiteral("\"%1\" cannot be used as a folder name.").arg(*answer),
                           Buttons::OK, QStringLiteral("New Folder"), Icon::Warning);
        return QString();
    }
    const QString path = childFolderPath(current, *answer);
    // mkdir creates a single level and fails when the folder already exists or its parent is
    // missing; the warning then names the full path.
    if (!QDir().mkdir(path)) {
        prompter().message(QStringLiteral("The folder %1 could not be created.").arg(path),
                           Buttons::OK, QStringLiteral("New Folder"), Icon::Warning);
        return QString();
    }
    return path;
}

DirForm::DirForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("DirForm"));
    setWindowTitle(QStringLiteral("Select Directory"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);

    Drive1_ = new QComboBox(this);
    // Only volumes that are valid and ready are listed; "/" is put first when no volume reported
    // it, so the list is never empty.
    for (const QStorageInfo& v : QStorageInfo::mountedVolumes())
        if (v.isValid() && v.isReady()) Drive1_->addItem(v.rootPath());
    if (Drive1_->findText(QStringLiteral("/")) < 0) Drive1_->insertItem(0, QStringLiteral("/"));

    dirs_ = new QFileSystemModel(this);
    // The tree shows folders only, with no "." or ".." entries.
    dirs_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    dirs_->setRootPath(QStringLiteral("/"));
    Dir1_ = new QTreeView(this);
    Dir1_->setModel(dirs_);
    // Only the name column stays visible; the model's other columns are hidden.
    for (int c = 1; c < dirs_->columnCount(); ++c) Dir1_->hideColumn(c);
    Dir1_->setHeaderHidden(true);

    files_ = new QFileSystemModel(this);
    files_->setFilter(QDir::Files);
    // With name-filter disabling turned off, files that do not match are removed from the list
    // rather than shown greyed out.
    files_->setNameFilterDisables(false);
    File1_ = new QListView(this);
    File1_->setModel(files_);

    // The pattern box starts as "*.dat"; the file list's own filter is set separately through
    // setFileListPattern.
    Text1_ = new QLineEdit(QStringLiteral("*.dat"), this);
    makeDefault_ = new QCheckBox(QStringLiteral("Make Default"), this);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setDefault(true);
    auto* create = new QPushButton(QStringLiteral("New"), this);

    auto* grid = new QGridLayout(this);
    grid->addWidget(Text1_, 0, 0);
    grid->addWidget(File1_, 1, 0, 2, 1);
    grid->addWidget(Drive1_, 0, 1);
    grid->addWidget(Dir1_, 1, 1, 2, 1);
    auto* side = new QVBoxLayout;
    side->addWidget(ok);
    side->addWidget(create);
    side->addStretch();
    side->addWidget(makeDefault_);
    grid->addLayout(side, 0, 2, 3, 1);
    resize(560, 340);

    connect(Drive1_, &QComboBox::activated, this, &DirForm::driveChanged);
    connect(Dir1_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& i) { folderChosen(dirs_->filePath(i)); });
    // A single click copies the file's name into the pattern box; a double click accepts the
    // window.
    connect(File1_, &QListView::clicked, this,
            [this](const QModelIndex& i) { Text1_->setText(files_->fileName(i)); });
    connect(File1_, &QListView::doubleClicked, this, &QDialog::accept);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(create, &QPushButton::clicked, this, &DirForm::newFolder);
}

void DirForm::setDrive(const QString& root) {
    int i = Drive1_->findText(root);
    // A root that is not in the list is appended and selected. setCurrentIndex does not emit
    // activated, so this does not move the tree; call setFolder for that.
    if (i < 0) {
        Drive1_->addItem(root);
        i = Drive1_->count() - 1;
    }
    Drive1_->setCurrentIndex(i);
}

void DirForm::driveChanged(int index) {
    const QString root = Drive1_->itemText(index);
    const QDir d(root);
    // An unreadable drive leaves the current folder unchanged, after a warning.
    if (!d.exists() || !d.isReadable()) {
        prompter().message(QStringLiteral("%1 cannot be read.").arg(root), Buttons::OK,
                           windowTitle(), Icon::Warning);
        return;
    }
    setFolder(root);
}

void DirForm::setFolder(const QString& path) {
    const QModelIndex i = dirs_->index(path);
    // A path not loaded in the model gives an invalid index, and the tree is left alone. When the
    // index is valid, setCurrentIndex also fires currentChanged, so folderChosen runs twice with
    // the same path, which does no harm.
    if (i.isValid()) {
        Dir1_->setCurrentIndex(i);
        Dir1_->scrollTo(i);
    }
    folderChosen(path);
}

void DirForm::folderChosen(const QString& path) {
    // An empty path, such as one from an invalid index, is ignored and the previous folder is
    // kept.
    if (path.isEmpty()) return;
    folder_ = path;
    File1_->setRootIndex(files_->setRootPath(path));
}

void DirForm::setPattern(const QString& pattern) {
    Text1_->setText(pattern);
}

void DirForm::setFileListPattern(const QString& pattern) {
    // Patterns are separated by ";": "*.dat;*.txt" gives two filters. Empty pieces are dropped, so
    // "" clears the filters and every file is listed.
    files_->setNameFilters(pattern.split(QLatin1Char(';'), Qt::SkipEmptyParts));
}

QString DirForm::pattern() const {
    return Text1_->text();
}
bool DirForm::makeDefault() const {
    return makeDefault_->isChecked();
}

void DirForm::newFolder() {
    // When no folder has been chosen yet, the new folder is made in the file system root.
    const QString made = makeNewFolder(folder_.isEmpty() ? QDir::rootPath() : folder_);
    if (!made.isEmpty()) setFolder(made);
}

}  // namespace qx
