/*
 * Finds the user guide's Markdown among the program's data files and shows it in its own top-level
 * window that deletes itself when closed; findGuide gives an empty path when the file is absent,
 * and links to outside pages open outside the program.
 */
#include "app/userguide.h"

#include <QFileInfo>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

#include "shell/appdata.h"

namespace qx {

QString UserGuide::findGuide() {
    const QString file = appDataReadPath(QStringLiteral("guide/user-guide.md"));
    return QFileInfo::exists(file) ? file : QString();
}

UserGuide::UserGuide(const QString& file, QWidget* parent)
    : QWidget(parent, Qt::Window), browser_(new QTextBrowser(this)) {
    setObjectName(QStringLiteral("UserGuide"));
    setWindowTitle(QStringLiteral("User Guide"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(browser_);
    browser_->setOpenExternalLinks(true);
    // Relative picture paths in the Markdown resolve against the guide's own folder.
    browser_->setSearchPaths({QFileInfo(file).absolutePath()});
    browser_->setSource(QUrl::fromLocalFile(file), QTextDocument::MarkdownResource);
    resize(760, 640);
}

}  // namespace qx
