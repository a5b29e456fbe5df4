/*
 * Declares the modal about dialog and the web address its link label shows and opens.
 */
#pragma once
#include <QDialog>

namespace qx {

// Help > "About Quarrix".
class AboutBox : public QDialog {
    Q_OBJECT
  public:
    static constexpr const char* kWebAddress = "https://quarrix.example.org/";
    explicit AboutBox(QWidget* parent = nullptr);
};

}  // namespace qx
