/*
 * Keeps a Vocabulary snapshot v_ loaded from the database, showing its categories on the left and
 * the selected category's keywords in the middle. Every edit goes through PictureQueries and then
 * run(), which reports a failure and reloads the snapshot, so the lists show the database as it
 * stands after each edit. The Add/Remove/Rename choice decides what the Category and Keyword
 * buttons do. A Ctrl-drop onto a category or the context menu moves a keyword, and clicking or
 * activating a keyword emits keywordChosen.
 */
#include "images/ui/frmkeywords.h"

#include <QContextMenuEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "database/database.h"
#include "images/ui/keywordlist.h"
#include "shell/prompter.h"

namespace qx::img {

frmKeywords::frmKeywords(db::Database& db, QWidget* parent) : QDialog(parent), db_(db) {
    setObjectName(QStringLiteral("frmKeywords"));
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setWindowTitle(QStringLiteral("Keywords"));
    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("Categories"), this));
    auto* categories = new KeywordList(this);
    categories->setDragEnabled(false);
    // A keyword dragged with Ctrl onto another category moves there.
    categories->accepts = [](QListWidgetItem* at, Qt::KeyboardModifiers keys) {
        // Drops are offered only over a category item while Ctrl is held.
        return at && (keys & Qt::ControlModifier);
    };
    categories->dropped = [this](const QString& keyword, const QString& from, QListWidgetItem* at,
                                 Qt::KeyboardModifiers keys) {
        // Dropping onto the keyword's own category (in any letter case) is refused, so no move is
        // made.
        if (!at || !(keys & Qt::ControlModifier) ||
            at->text().compare(from, Qt::CaseInsensitive) == 0)
            return false;
        moveKeyword(keyword, at->text());
        return true;
    };
    categories_ = categories;
    left->addWidget(categories_, 1);
    layout->addLayout(left);
    auto* middle = new QVBoxLayout;
    middle->addWidget(new QLabel(QStringLiteral("Keywords"), this));
    auto* keywords = new KeywordList(this);
    keywords->category = [this] { return currentCategory(); };
    keywords_ = keywords;
    keywords_->setContextMenuPolicy(Qt::CustomContextMenu);
    middle->addWidget(keywords_, 1);
    layout->addLayout(middle);
    auto* right = new QVBoxLayout;
    add_ = new QRadioButton(QStringLiteral("Add"), this);
    remove_ = new QRadioButton(QStringLiteral("Remove"), this);
    rename_ = new QRadioButton(QStringLiteral("Rename"), this);
    for (QRadioButton* r : {add_, remove_, rename_}) right->addWidget(r);
    auto* category = new QPushButton(QStringLiteral("Category"), this);
    auto* keyword = new QPushButton(QStringLiteral("Keyword"), this);
    right->addWidget(category);
    right->addWidget(keyword);
    right->addStretch();
    layout->addLayout(right);
    connect(category, &QPushButton::clicked, this, [this] { categoryButton(); });
    connect(keyword, &QPushButton::clicked, this, [this] { keywordButton(); });
    connect(categories_, &QListWidget::currentRowChanged, this, [this] { showKeywords(); });
    // Clicking or activating a keyword passes it, with the selected category, to keywordChosen.
    connect(keywords_, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
        Q_EMIT keywordChosen(item->text(), currentCategory());
    });
    connect(keywords_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        Q_EMIT keywordChosen(item->text(), currentCategory());
    });
    connect(keywords_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QListWidgetItem* item = keywords_->itemAt(at);
        if (!item) return;
        QMenu m(this);
        QMenu* to = m.addMenu(QStringLiteral("Move to category"));
        // The menu offers every category except the current one.
        for (const QString& c : v_.categories)
            if (c != currentCategory())
                to->addAction(c, this, [this, k = item->text(), c] { moveKeyword(k, c); });
        m.exec(keywords_->viewport()->mapToGlobal(at));
    });
    LoadForm();
}

// Reloads v_ and refills the category list, keeping the previous selection by name when it still
// exists and otherwise selecting the first row. Signals are blocked while refilling, so
// currentRowChanged does not refresh the keywords from a half-built list; showKeywords runs once
// at the end.
void frmKeywords::LoadForm() {
    const QString was = currentCategory();
    v_ = loadVocabulary(db_);
    categories_->blockSignals(true);
    categories_->clear();
    categories_->addItems(v_.categories);
    int row = v_.categories.indexOf(was);
    // After renaming the selected category its old name is gone, so the first category is
    // selected.
    categories_->setCurrentRow(row < 0 ? 0 : row);
    categories_->blockSignals(false);
    showKeywords();
}

QString frmKeywords::currentCategory() const {
    const QListWidgetItem* i = categories_->currentItem();
    return i ? i->text() : QString();
}

void frmKeywords::showKeywords() {
    keywords_->clear();
    // value() gives an empty list for an unknown or empty category, so no selection shows no
    // keywords.
    keywords_->addItems(v_.keywords.value(currentCategory()));
}

void frmKeywords::setMode(Mode m) {
    add_->setChecked(m == Mode::Add);
    remove_->setChecked(m == Mode::Remove);
    rename_->setChecked(m == Mode::Rename);
}

// The form is reloaded after success and failure alike; the flag is passed through to the caller.
bool frmKeywords::run(bool ok) {
    if (!ok) prompter().message(db_.lastError().description);
    LoadForm();
    return ok;
}

void frmKeywords::categoryButton() {
    db::PictureQueries q(db_);
    const QString current = currentCategory();
    if (add_->isChecked()) {
        const auto name = prompter().input(QStringLiteral("Enter new subject Category"),
                                           QStringLiteral("New Subject Category"));
        if (!name || name->trimmed().isEmpty()) return;
        if (const QString why = categoryProblem(*name); !why.isEmpty()) {
            prompter().message(why);
            return;
        }
        // A new category is stored as a subject row with an empty ID and an empty keyword.
        run(q.addSubject(QString(), QString(), name->trimmed()));
        // Selects the new category after the reload; if it is not found, indexOf gives -1 and the
        // selection is cleared.
        categories_->setCurrentRow(v_.categories.indexOf(name->trimmed()));
    } else if (remove_->isChecked()) {
        if (current.isEmpty()) return;
        // The check uses the loaded snapshot: a category is removed only when v_ lists no keywords
        // for it.
        if (!v_.keywords.value(current).isEmpty()) {
            prompter().message(QStringLiteral(
                "Category must be empty before it is removed.  Either delete keywords or "
                "Cntl-drag them onto other category buttons."));
            return;
        }
        if (prompter().message(QStringLiteral("Remove category ") + current + u'?',
                               Buttons::OKCancel) != Answer::OK)
            return;
        run(q.removeCategory(current));
    } else if (rename_->isChecked()) {
        if (current.isEmpty()) return;
        const auto name = prompter().input(QStringLiteral("Rename subject category to:"),
                                           QStringLiteral("Rename Subject"), current);
        if (!name || name->trimmed().isEmpty()) return;
        if (const QString why = categoryProblem(*name); !why.isEmpty()) {
            prompter().message(why);
            return;
        }
        run(q.renameCategory(current, name->trimmed()));
    } else {
        prompter().message(QStringLiteral("Click on Add, Remove or Rename option first"));
    }
}

void frmKeywords::keywordButton() {
    db::PictureQueries q(db_);
    const QListWidgetItem* item = keywords_->currentItem();
    const QString keyword = item ? item->text() : QString();
    if (add_->isChecked()) {
        // A keyword can only be added into a selected category.
        if (currentCategory().isEmpty()) return;
        const auto k =
            prompter().input(QStringLiteral("Input new keyword"), QStringLiteral("Add Keyword"));
        if (!k || k->trimmed().isEmpty()) return;
        if (const QString why = keywordProblem(*k); !why.isEmpty()) {
            prompter().message(why);
            return;
        }
        run(q.addSubject(QString(), k->trimmed(), currentCategory()));
    } else if (remove_->isChecked()) {
        if (keyword.isEmpty()) {
            prompter().message(QStringLiteral("Click on keyword first."));
            return;
        }
        if (prompter().message(QStringLiteral("Remove keyword '") + keyword + QStringLiteral("'?"),
                               Buttons::YesNo) != Answer::Yes)
            return;
        // The keyword is removed by its text alone; no category is passed.
        run(q.removeKeyword(keyword));
    } else if (rename_->isChecked()) {
        if (keyword.isEmpty()) {
            prompter().message(QStringLiteral("Click on keyword first."));
            return;
        }
        const auto k = prompter().input(QStringLiteral("Rename to "),
                                        QStringLiteral("Rename Keyword"), keyword);
        if (!k || k->trimmed().isEmpty()) return;
        if (const QString why = keywordProblem(*k, true); !why.isEmpty()) {
            prompter().message(why);
            return;
        }
        run(q.renameKeyword(keyword, k->trimmed()));
    } else {
        prompter().message(QStringLiteral("Click on Add, Remove or Rename option first"));
    }
}

// Shared by the Ctrl-drop and the context menu.
void frmKeywords::moveKeyword(const QString& keyword, const QString& category) {
    run(db::PictureQueries(db_).moveKeyword(keyword, category));
}

}  // namespace qx::img
