#pragma once
// The orientation windows: frmOrientations ("Inclinations and Declinations", the three roses)
// and frmOrientations2 ("Schmidt Equal Area Diagrams (lower hemisphere)", the net with the
// quadrant counts, the orientation statistics and Benn's diagram). They show what the
// analyses compute; the pairs and the files come through the hooks the host installs.

#include <QWidget>
#include <functional>
#include <vector>

#include "analyses/orientation.h"
#include "analyses/orientationdiagram.h"

class QCheckBox;
class QLabel;

namespace qx::analyses {

struct OrientationHooks {
    // The pairs to show (the plot's two-shot objects on screen, or the shown refit lines).
    std::function<std::vector<Orientation>()> collect;
    std::function<bool(const QString& path, const Diagram& d, QString* error)> writeDxf;
    std::function<bool(const QString& path, const std::vector<Orientation>& v, QString* error)>
        writeStereonet;
    std::function<QString(const std::vector<Orientation>& v)> histogramClip;
    std::function<QString(const std::vector<Orientation>& v, const OrientationSummary& s)> netClip;
    std::function<QString(const std::vector<Orientation>& v)> stereonetClip;
};

// Asks for a file to write (an existing one: "<path> already exists.  Overwrite?"); empty
// when the user stops.
QString askOutputFile(const QString& title, const QString& filter, const QString& dir);

class frmOrientations : public QWidget {
    Q_OBJECT
  public:
    explicit frmOrientations(OrientationHooks hooks, QWidget* parent = nullptr);
    // "Refresh": collects the pairs again and redraws the roses.
    void refresh();
    const std::vector<Orientation>& pairs() const { return v_; }
    QString plottedText() const;

  private:
    void writeDxf(bool inclinations);
    OrientationHooks hooks_;
    std::vector<Orientation> v_;
    QLabel* roses_[3] = {};
    QLabel* plotted_ = nullptr;
};

class frmOrientations2 : public QWidget {
    Q_OBJECT
  public:
    explicit frmOrientations2(OrientationHooks hooks, QWidget* parent = nullptr);
    // "Redraw".
    void redraw();
    NetOptions options() const;
    const std::vector<Orientation>& pairs() const { return v_; }
    const OrientationSummary& summary() const { return s_; }
    QString statisticsText() const;

  private:
    void outputDxf();
    void stereonet();
    OrientationHooks hooks_;
    std::vector<Orientation> v_;
    OrientationSummary s_;
    QLabel* net_ = nullptr;
    QLabel* benn_ = nullptr;
    QLabel* stats_ = nullptr;
    QCheckBox* normals_ = nullptr;
    QCheckBox* planes_ = nullptr;
    QCheckBox* rose_ = nullptr;
};

}  // namespace qx::analyses
