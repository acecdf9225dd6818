// The widget that hosts a map window's plan view: a QOpenGLWidget drawing through the GL sink
// (render/gl/renderer.h). It owns no map state: at every paint it asks its frame source for the
// map and the frame's parameters, as the map window fills them.
//
// When its context cannot draw the plan view (no context at all, OpenGL ES, or a profile
// without the fixed-function pipeline) the view fails clearly: it draws nothing, shows message
// 137 in its place and emits renderFailure(137). Other views are not affected.
#pragma once

#include <QOpenGLWidget>
#include <functional>

#include "render/planview.h"

class QLabel;

namespace tessaly {

struct MAP;

class PlanViewWidget : public QOpenGLWidget {
  Q_OBJECT

 public:
  // Fills the frame's parameters and returns the map to draw; null draws the background only.
  using FrameSource = std::function<const MAP*(REDRAWPARAMS& params)>;

  explicit PlanViewWidget(QWidget* parent = nullptr);
  ~PlanViewWidget() override;

  void setFrameSource(FrameSource source);

  // The client area in device pixels, the size the view record takes (HiDPI screens have
  // more device pixels than logical ones).
  QSize deviceSize() const;

  bool renderFailed() const { return failed_; }
  // The string-table message of the failure; 0 while the view draws.
  int failureMessage() const { return failed_ ? kFailureMessage : 0; }
  // Frames drawn since the widget was made.
  int framesDrawn() const { return frames_; }

  static constexpr int kFailureMessage = 137;

 signals:
  // The device-pixel size changed; the owner hands it to SetViewSize and repaints.
  void deviceSizeChanged(int width, int height);
  void renderFailure(int message);

 protected:
  void initializeGL() override;
  void resizeGL(int w, int h) override;
  void paintGL() override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void Fail();
  void ReleaseGL();

  FrameSource source_;
  QLabel* failureLabel_ = nullptr;
  const void* shareGroup_ = nullptr;
  bool attached_ = false;
  bool failed_ = false;
  int frames_ = 0;
  QSize reportedSize_;
};

}  // namespace tessaly
