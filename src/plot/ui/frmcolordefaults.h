#pragma once
// frmColorDefaults ("Options"): the standard plot colours, point size, grid width, click
// width, sampling rate, date field, database check and image folders. OK validates, writes
// "[options]" of the program settings file and "[images]"/"[general]" of the database's
// settings file, and applies the values to the display settings and the open site.

#include <QDialog>
#include <array>
#include <functional>

#include "database/site.h"
#include "shell/displaysettings.h"

class QLineEdit;
class QSpinBox;
class QCheckBox;
class QComboBox;
class QRadioButton;
class QPushButton;

namespace qx::plot {

// The values the window edits, as typed.
struct OptionValues {
    // Background, Foreground, Highlight, Overlays, Grid, Units, Labels, Title, Datums.
    std::array<Bgr, 9> colours{};
    QString gridWidth = QStringLiteral("1");
    int pixelWidth = 1;
    int sensitivity = 2;
    QString sampling = QStringLiteral("100");
    QString dateField;
    bool dbCheck = true;
    QString imageType = QStringLiteral("JPG");
    QString notebookPath, imagePath, otherImagePath;

    static OptionValues from(const DisplaySettings& d, const db::Site& site);
};

// The message refusing the values, or empty when they are acceptable.
QString validateOptions(const OptionValues& v);

// Writes the values to the settings files and applies them to `d` and, when a site is
// open, to the site and its settings file. Folders lose one trailing separator. False
// when a settings file could not be written.
bool applyOptions(const OptionValues& v, DisplaySettings& d, const QString& programIni,
                  db::Site& site);

class frmColorDefaults : public QDialog {
    Q_OBJECT
  public:
    // `site` may be closed: then only the program's settings are shown and written.
    frmColorDefaults(const QString& programIni, db::Site& site, QWidget* parent = nullptr);

    OptionValues values() const;
    void setValues(const OptionValues& v);

    // "New ..." in the date field list: returns "table.field" or empty (the host shows
    // the table and field picker).
    std::function<QString()> pickDateField;
    // Status-bar panels of the main window (panel 6 gets the sampling rate).
    std::function<void(int panel, const QString& text)> onStatus;
    // After OK applied the values (the host repaints the plot, reloads overlays).
    std::function<void()> onApplied;

    bool ok();  // "OK": false (window stays) when the values were refused
    QLineEdit* gridWidth() const { return grid_; }
    QLineEdit* sampling() const { return sampling_; }
    QCheckBox* dbCheck() const { return dbCheck_; }

  protected:
    void closeEvent(QCloseEvent* e) override;

  private:
    void showSwatch(int i);

    QString programIni_;
    db::Site& site_;
    std::array<Bgr, 9> colours_{};
    std::array<QPushButton*, 9> swatch_{};
    QLineEdit *grid_, *sampling_, *notebook_, *image_, *other_;
    QSpinBox *pixel_, *click_;
    QComboBox* dateField_;
    QCheckBox* dbCheck_;
    QRadioButton *jpg_, *bmp_;
    bool dirty_ = false, applied_ = false;
};

}  // namespace qx::plot
