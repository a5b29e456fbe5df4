#pragma once
// "Tool Box": a floating palette repeating the main window's view, draw-option and
// mouse-action choices and command buttons, with 28 colour swatches that are dragged onto
// the plot's foreground, highlight and background targets or sent, by a click, to the
// window that accepts colours.

#include <QWidget>

#include "plot/toolpalette.h"

class QButtonGroup;
class QCheckBox;
class QPushButton;

namespace qx::plot {

class ColourBox;

// A swatch: drags its colour, a click sends it, a double-click chooses a new one.
class Swatch : public QWidget {
    Q_OBJECT
  public:
    Swatch(int index, Bgr colour, QWidget* parent = nullptr);
    Bgr colour() const { return colour_; }
    void setColour(Bgr c);
  Q_SIGNALS:
    void clicked(qx::Bgr c);

  protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;

  private:
    Bgr colour_;
    QPoint pressAt_;
    bool pressed_ = false;
};

class frmToolBox : public QWidget {
    Q_OBJECT
  public:
    // iniFile: the program's settings file (the palette).
    explicit frmToolBox(const QString& iniFile, QWidget* parent = nullptr);

    // The main window's choices, copied in without triggering anything.
    void mirror(ViewPlane v, DrawOption d, MouseAction a);
    void setTargets(Bgr highlight, Bgr foreground, Bgr background);
    void setBrowseNonArtifactEnabled(bool on);
    Swatches swatches() const;
    Swatch* swatch(int k) const { return swatches_.value(k); }
    QPushButton* command(const QString& caption) const;
    ColourBox* target(int k) const;  // 0 Foreground, 1 Highlight Color, 2 Background

  Q_SIGNALS:
    void viewChosen(qx::ViewPlane v);
    void drawOptionChosen(qx::DrawOption d);
    void mouseActionChosen(qx::MouseAction a);
    void resizeModeChosen(bool scaleToFit);
    void gridToggled(bool on);
    void autoIdToggled(bool on);
    void numberedOnlyToggled(bool on);
    void commandPressed(const QString& caption);
    void keyCommand(int key);  // Ctrl+letter: the plot's keyboard commands
    void swatchClicked(qx::Bgr c);
    void foregroundDropped(qx::Bgr c);
    void highlightDropped(qx::Bgr c);
    void backgroundDropped(qx::Bgr c);
    void closed();

  protected:
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

  private:
    QString ini_;
    QButtonGroup* views_ = nullptr;
    QButtonGroup* draws_ = nullptr;
    QButtonGroup* mouse_ = nullptr;
    QList<Swatch*> swatches_;
    QList<ColourBox*> targets_;
    QHash<QString, QPushButton*> commands_;
};

}  // namespace qx::plot
