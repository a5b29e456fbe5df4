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
    // The guide's file, guide/user-guide.md, where the program's own files are read
    // (shell/appdata.h: the installation's data folders, or beside the executable in a build
    // tree). Empty when none is found.
    static QString findGuide();
    explicit UserGuide(const QString& file, QWidget* parent = nullptr);
    QTextBrowser* browser() const { return browser_; }

  private:
    QTextBrowser* browser_;
};

}  // namespace qx
