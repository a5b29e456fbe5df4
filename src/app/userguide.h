#pragma once
#include <QString>
#include <QWidget>

class QTextBrowser;

namespace qx {

// Help > "User Guide": the guide shipped with the program (Markdown and its pictures),
// shown in a text browser; no web browser needed.
class UserGuide : public QWidget {
    Q_OBJECT
  public:
    // The guide's file: guide/user-guide.md beside the executable (a build tree) or in the
    // data folders of the installation. Empty when none is found.
    static QString findGuide();
    explicit UserGuide(const QString& file, QWidget* parent = nullptr);
    QTextBrowser* browser() const { return browser_; }

  private:
    QTextBrowser* browser_;
};

}  // namespace qx
