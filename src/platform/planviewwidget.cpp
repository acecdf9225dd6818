#include "platform/planviewwidget.h"

#include <QLabel>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QResizeEvent>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

#include "foundation/messages.h"
#include "platform/labelglyphs.h"
#include "render/gl/renderer.h"

namespace tessaly {

PlanViewWidget::PlanViewWidget(QWidget* parent) : QOpenGLWidget(parent) {
  setMinimumSize(1, 1);
  setFocusPolicy(Qt::StrongFocus);
}

PlanViewWidget::~PlanViewWidget() {
  ReleaseGL();
  // The base class destroys the context after this object is gone: its signal must not
  // reach this object any more.
  if (QOpenGLContext* ctx = context()) disconnect(ctx, nullptr, this, nullptr);
}

void PlanViewWidget::setFrameSource(FrameSource source) {
  source_ = std::move(source);
  update();
}

QSize PlanViewWidget::deviceSize() const {
  const qreal ratio = devicePixelRatioF();
  return QSize(static_cast<int>(std::lround(width() * ratio)),
               static_cast<int>(std::lround(height() * ratio)));
}

void PlanViewWidget::initializeGL() {
  QOpenGLContext* ctx = context();
  const QSurfaceFormat format = ctx->format();
  // A Core profile has no immediate mode; asking the context itself catches what the
  // format does not say.
  if (ctx->isOpenGLES() || format.profile() == QSurfaceFormat::CoreProfile ||
      !RendererAttachContext(ctx->shareGroup(), LabelGlyphs())) {
    Fail();
    return;
  }
  shareGroup_ = ctx->shareGroup();
  attached_ = true;
  connect(ctx, &QOpenGLContext::aboutToBeDestroyed, this, &PlanViewWidget::ReleaseGL, Qt::DirectConnection);
}

void PlanViewWidget::resizeGL(int, int) {
  const QSize size = deviceSize();
  if (size != reportedSize_ && !size.isEmpty()) {
    reportedSize_ = size;
    emit deviceSizeChanged(size.width(), size.height());
  }
}

void PlanViewWidget::resizeEvent(QResizeEvent* event) {
  QOpenGLWidget::resizeEvent(event);
  // The base class makes the context here; without one, initializeGL never runs.
  if (!failed_ && !event->size().isEmpty() && !isValid()) Fail();
}

void PlanViewWidget::paintGL() {
  if (failed_ || !attached_) {
    if (QOpenGLContext* ctx = context()) {
      QOpenGLFunctions* f = ctx->functions();
      f->glClearColor(0.5f, 0.5f, 0.5f, 1);
      f->glClear(GL_COLOR_BUFFER_BIT);
    }
    return;
  }
  REDRAWPARAMS params;
  const MAP* map = source_ ? source_(params) : nullptr;
  if (map) {
    RedrawMap(*map, params, shareGroup_);
  } else {
    PRIMITIVELIST empty;
    empty.background = (params.palette ? *params.palette : DefaultPalette())[CLR_BACKGROUND];
    MAPVIEW view;
    const QSize size = deviceSize();
    (void)SetViewSize(view, size.width(), size.height(), RENDEROPTIONS{});
    DrawPrimitives(empty, view, shareGroup_);
  }
  ++frames_;
}

void PlanViewWidget::Fail() {
  if (failed_) return;
  failed_ = true;
  const QString text = QString::fromStdU16String(LoadStringFromTable(kFailureMessage));
  failureLabel_ = new QLabel(text, this);
  failureLabel_->setObjectName(QStringLiteral("renderFailure"));
  failureLabel_->setAlignment(Qt::AlignCenter);
  failureLabel_->setWordWrap(true);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(failureLabel_);
  failureLabel_->show();
  // Queued: the failure is found inside GL set-up, where a message box must not open.
  QTimer::singleShot(0, this, [this] { emit renderFailure(kFailureMessage); });
}

void PlanViewWidget::ReleaseGL() {
  if (!attached_) return;
  makeCurrent();
  RendererDetachContext(shareGroup_);
  attached_ = false;
  doneCurrent();
}

}  // namespace tessaly
