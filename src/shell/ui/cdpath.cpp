/*
 * Asks for the folder that holds notebook or image files and saves it in the database INI file.
 * CDpathLogic does the work without widgets and prompts through prompter(), so it runs under a
 * ScriptedPrompter. CDpath lays out the path field and buttons and forwards Browse and OK to that
 * logic. A folder is stored only when it differs from CurrentPath; store then updates CurrentPath
 * and calls the stored callback. ask runs the dialog modally and returns the accepted folder, or
 * an empty string after Cancel.
 */
#include "shell/ui/cdpath.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "shell/ini.h"
#include "shell/prompter.h"

namespace qx {

namespace {

// Folders are stored without a trailing separator (except the root itself).
QString withoutTrailingSlash(const QString& p) {
    // After cleanPath, the loop drops any trailing separators but never shortens a one-character
    // path, so "/" stays the root.
    QString s = QDir::cleanPath(p);
    while (s.size() > 1 && s.endsWith(QLatin1Char('/'))) s.chop(1);
    return s;
}

bool samePath(const QString& a, const QString& b) {
    // A case-sensitive comparison after the same cleaning, so "d/x/" equals "d/x".
    return withoutTrailingSlash(a) == withoutTrailingSlash(b);
}

}  // namespace

CDpathLogic::CDpathLogic(CDpathSetup setup) : setup_(std::move(setup)) {}

void CDpathLogic::store(const QString& folder) {
    // FileType "notebook", in any letter case, selects NoteBookPath; every other type writes
    // ImagePath.
    const QString key = setup_.FileType.compare(QLatin1String("notebook"), Qt::CaseInsensitive) == 0
                            ? QStringLiteral("NoteBookPath")
                            : QStringLiteral("ImagePath");
    IniRequest r;
    r.prepare(setup_.DatabaseINIFile, QStringLiteral("[images]"), {key});
    r.set(key, folder);
    r.write();
    // Updated after the write, so later comparisons in browse and ok see the stored folder.
    setup_.CurrentPath = folder;
    if (setup_.stored) setup_.stored(folder);
}

QString CDpathLogic::browse() {
    const QString chosen = prompter().folder(QStringLiteral("Select Path"), setup_.DataPath);
    // An empty result from the folder dialog is a cancel, and nothing is stored.
    if (chosen.isEmpty()) return QString();
    const QString folder = withoutTrailingSlash(chosen);
    if (!samePath(folder, setup_.CurrentPath)) store(folder);
    return folder;
}

std::optional<QString> CDpathLogic::ok(const QString& typed) {
    const QString text = typed.trimmed();
    // Blank text is refused along with any path that is not an existing folder; the warning is
    // shown and no folder is returned.
    if (text.isEmpty() || !QFileInfo(text).isDir()) {
        prompter().message(QStringLiteral("The folder %1 does not exist.").arg(text), Buttons::OK,
                           QStringLiteral("Invalid path or CD not in drive."), Icon::Warning);
        return std::nullopt;
    }
    const QString folder = withoutTrailingSlash(text);
    if (!samePath(folder, setup_.CurrentPath)) store(folder);
    return folder;
}

CDpath::CDpath(CDpathSetup setup, QWidget* parent) : QDialog(parent), logic_(std::move(setup)) {
    setObjectName(QStringLiteral("CDpath"));
    setWindowTitle(QStringLiteral("Invalid path or CD not in drive."));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    // The field starts with the current path, read from the logic object that now owns the setup.
    Text1_ = new QLineEdit(logic_.CurrentPath(), this);
    Text1_->setMinimumWidth(360);
    auto* browse = new QPushButton(QStringLiteral("Browse"), this);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);

    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Path:"), this), 0, 0);
    grid->addWidget(Text1_, 0, 1);
    grid->addWidget(browse, 0, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    grid->addLayout(buttons, 1, 0, 1, 3);

    connect(browse, &QPushButton::clicked, this, [this] {
        const QString f = logic_.browse();
        if (!f.isEmpty()) Text1_->setText(f);
    });
    connect(ok, &QPushButton::clicked, this, [this] {
        // Only a valid folder closes the dialog; after a refusal the text stays editable.
        if (const auto f = logic_.ok(Text1_->text())) {
            result_ = *f;
            accept();
        }
    });
    connect(cancel, &QPushButton::clicked, this, [this] {
        result_.clear();
        reject();
    });
}

QString CDpath::ask(CDpathSetup setup, QWidget* parent) {
    CDpath w(std::move(setup), parent);
    // Blocks until OK accepts with a folder or Cancel rejects and clears result_.
    w.exec();
    return w.result();
}

}  // namespace qx
