#pragma once
// The export windows: frmDXFWriter ("DXF Color Options", the layering of a DXF drawing),
// frmSurfer ("Export to Surfer", five files each with its "Write File" button) and frmAmira
// ("Export to Amira Format"). The writing is done by the export classes.

#include <QDialog>
#include <optional>
#include <vector>

#include "export/amira.h"
#include "export/plotdxf.h"
#include "export/surfer.h"

class QLineEdit;
class QRadioButton;

namespace qx::xport {

class frmDXFWriter : public QDialog {
    Q_OBJECT
  public:
    // "Colors" is offered only while the Colors window is open; the preselected choice is
    // defaultLayering().
    frmDXFWriter(bool colorsWindowOpen, std::size_t subsetCount, QWidget* parent = nullptr);
    DxfLayering choice() const;

    // Shows the window modally; std::nullopt when cancelled.
    static std::optional<DxfLayering> ask(bool colorsWindowOpen, std::size_t subsetCount,
                                          QWidget* parent = nullptr);

  private:
    QRadioButton* subsets_;
    QRadioButton* colors_;
    QRadioButton* single_;
};

// What the Surfer window writes from.
struct SurferSources {
    PlotScene scene;
    SurferExport::UnitIdRows rows;
    std::vector<plot::UnitShape> units;
    std::vector<plot::DatumMark> datums;
};

class frmSurfer : public QDialog {
    Q_OBJECT
  public:
    enum Row { Points, Lines, Units, Overlays, Datums };
    explicit frmSurfer(SurferSources sources, QWidget* parent = nullptr);

    QLineEdit* fileBox(Row r) const { return boxes_[r]; }
    // "Write File" of a row; false when nothing was written.
    bool writeFile(Row r);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    SurferSources src_;
    QLineEdit* boxes_[5] = {};
};

class frmAmira : public QDialog {
    Q_OBJECT
  public:
    explicit frmAmira(const PlotScene& scene, QWidget* parent = nullptr);

    QLineEdit* fileBox() const { return box_; }
    // One of the three export buttons; false when nothing was written. Writing closes the
    // window.
    bool exportAs(AmiraKind kind);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    PlotScene scene_;
    QLineEdit* box_ = nullptr;
};

}  // namespace qx::xport
