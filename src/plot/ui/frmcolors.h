#pragma once
// frmColors ("Colors"): the tool window over ColorBy. A list of the variable's values, each
// shown in its colour on the plot background; eleven swatches; the assignment buttons. The
// host gives it the database, the plot state and a repaint callback; every prompt goes
// through the prompter.

#include <QWidget>
#include <array>
#include <functional>

#include "plot/colorby.h"

class QListWidget;
class QCheckBox;
class QPushButton;

namespace qx::plot {

class frmColors : public QWidget {
    Q_OBJECT
  public:
    frmColors(CurrentPlotState& state, QWidget* parent = nullptr);
    ~frmColors() override;

    // ColorsWindowOpen: true while a Colors window exists.
    static bool ColorsWindowOpen();
    static frmColors* instance();

    ColorBy& model() { return model_; }
    QListWidget* list() const { return list_; }

    std::function<db::Database*()> database;  // the open site database, null when none
    QString iniFile;                          // DatabaseINIFile
    QString dataPath;                         // DataPath (default folder of colour groups)
    std::function<void()> onRepaint;          // repaint the current plot
    std::function<void()> onNewVar;           // "New Var": choose a variable again
    std::function<void(Bgr)> onCurrentColor;  // CurrentColor changed (highlighting uses it)

    // The window's operations (public so the host and tests drive them directly).
    bool RefreshColors();
    void ColorChoice_Click(int index);
    void Command4_Click();  // "Unique"
    void ChangeColor(Bgr colour);
    void clickValue(int k);
    void strokeValue(int k);  // the mouse over value k with Ctrl held
    void same();
    void reset();
    void original();
    void assignMissing();
    void redraw();
    void removeColour();  // "Remove"
    void CFExcept();      // "Keep"
    void save();
    void load();
    void newVar();

  protected:
    void closeEvent(QCloseEvent* e) override;

  private:
    void showValues();
    void showSwatches();
    void repaintPlot();

    CurrentPlotState& state_;
    ColorBy model_;
    QListWidget* list_;
    QCheckBox* autoRedraw_;
    std::array<QPushButton*, kSwatchCount> swatch_{};
    QString lastGroup_;
};

}  // namespace qx::plot
