/*
 * Turns the wheel, left-button drags and double clicks on a picture into changes of its view, and
 * shows the magnification in a corner label while the picture is not fitted. The view itself is
 * kept by the picture: each change goes out through setView, whose viewChanged signal comes back
 * to refresh, which updates label and cursor. Only the drag and the unused wheel movement are
 * remembered here.
 */
#include "player/picture_zoom.h"

#include <QLabel>
#include <QMouseEvent>
#include <QWheelEvent>
#include <cmath>

#include "player/picture_widget.h"
#include "look/qt_text.h"
#include "texts/text_table.h"
#include "look/window_look.h"

namespace {

// One notch of a mouse wheel, in the wheel event's eighths of a degree.
constexpr int kWheelNotch = 120;
constexpr int kLabelMargin = 4;

// The pixels, counted from 1, that a region from `start` or up to `end` begins or ends
// in; an edge a rounding error past a pixel's border does not count that pixel.
int FirstPixel(double start) { return static_cast<int>(std::floor(start + 1e-9)) + 1; }
// A region from 320.0 to 640.0 reads as pixels 321 to 640; an end of 640.0000000001 still gives
// 640, not 641.
int LastPixel(double end) { return static_cast<int>(std::ceil(end - 1e-9)); }

}  // namespace

// The picture is the Qt parent of both this object and the label, so it deletes them with itself.
PictureZoom::PictureZoom(PictureWidget& picture)
    : QObject(&picture), m_picture(picture), m_label(new QLabel(&picture)) {
  m_label->setFont(WindowFont(11, false));
  m_label->setContentsMargins(4, 1, 4, 1);
  QPalette colours = m_label->palette();
  colours.setColor(QPalette::Window, QColor(0, 0, 0, 150));
  colours.setColor(QPalette::WindowText, Qt::white);
  m_label->setPalette(colours);
  m_label->setAutoFillBackground(true);
  // The pointer over the label still zooms and drags the picture beneath it.
  m_label->setAttribute(Qt::WA_TransparentForMouseEvents);
  m_label->hide();
  picture.installEventFilter(this);
  connect(&picture, &PictureWidget::viewChanged, this, &PictureZoom::refresh);
}

void PictureZoom::zoomIn() { zoomAt(1, QPointF(m_picture.width() / 2.0, m_picture.height() / 2.0)); }
void PictureZoom::zoomOut() { zoomAt(-1, QPointF(m_picture.width() / 2.0, m_picture.height() / 2.0)); }

void PictureZoom::fit() {
  m_dragging = false;
  m_wheelRemainder = 0;
  m_picture.setView(PictureView{});
}

// A drag in progress ends here: its next move would pan from m_dragFrom, the view before this
// zoom, and so undo it.
void PictureZoom::zoomAt(int steps, const QPointF& at) {
  m_dragging = false;
  m_picture.setView(ZoomAbout(m_picture.view(), m_picture.viewSizes(), steps, at.x(), at.y()));
}

bool PictureZoom::eventFilter(QObject* watched, QEvent* event) {
  if (watched != &m_picture) return QObject::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::Wheel: {
      auto* wheel = static_cast<QWheelEvent*>(event);
      // Fine wheels send less than a notch at a time, so the rest is carried over: three deltas of
      // 50 add up to 150, which gives one step and leaves 30. Division truncates toward zero, so
      // turning back works the same way with negative numbers.
      m_wheelRemainder += wheel->angleDelta().y();
      const int steps = m_wheelRemainder / kWheelNotch;
      m_wheelRemainder -= steps * kWheelNotch;
      if (steps != 0) zoomAt(steps, wheel->position());
      return true;
    }
    case QEvent::MouseButtonDblClick:
      if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton) break;
      // Clears m_dragging too, so the release that follows the double click is passed on as an
      // ordinary one.
      fit();
      return true;
    case QEvent::MouseButtonPress: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() != Qt::LeftButton || IsFitted(m_picture.view(), m_picture.viewSizes())) break;
      m_dragging = true;
      m_dragStart = mouse->position();
      m_dragFrom = m_picture.view();
      // The press leaves the view unchanged, so no viewChanged arrives; the closed hand needs this
      // direct call.
      refresh();
      return true;
    }
    case QEvent::MouseMove: {
      if (!m_dragging) break;
      // From where the drag began, so small moves do not add up rounding.
      const QPointF moved = static_cast<QMouseEvent*>(event)->position() - m_dragStart;
      m_picture.setView(PanBy(m_dragFrom, m_picture.viewSizes(), moved.x(), moved.y()));
      return true;
    }
    case QEvent::MouseButtonRelease:
      if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton || !m_dragging) break;
      m_dragging = false;
      refresh();
      return true;
    default: break;
  }
  return QObject::eventFilter(watched, event);
}

void PictureZoom::refresh() {
  const PictureView& view = m_picture.view();
  const ViewSizes sizes = m_picture.viewSizes();
  if (IsFitted(view, sizes)) {
    // However the picture came to be fitted, a drag still under way ends, as nothing is left to
    // pan.
    m_dragging = false;
    m_label->hide();
    m_picture.unsetCursor();
    return;
  }
  m_picture.setCursor(m_dragging ? Qt::ClosedHandCursor : Qt::OpenHandCursor);
  const int percent = static_cast<int>(std::lround(Magnification(view, sizes) * 100));
  const ViewRegion r = VisibleRegion(view, sizes);
  const ZoomTextTable& t = ZoomTexts();
  m_label->setText(Text(t.level).arg(percent));
  m_label->setAccessibleDescription(Text(t.shown)
                                        .arg(percent)
                                        .arg(FirstPixel(r.left))
                                        .arg(LastPixel(r.left + r.width))
                                        .arg(FirstPixel(r.top))
                                        .arg(LastPixel(r.top + r.height))
                                        .arg(sizes.pictureWidth)
                                        .arg(sizes.pictureHeight));
  // The new text must set the label's size before the move, which counts back from the corner: 60
  // wide in a picture of 640, it lands at x 576.
  m_label->adjustSize();
  m_label->move(m_picture.width() - m_label->width() - kLabelMargin,
                m_picture.height() - m_label->height() - kLabelMargin);
  m_label->show();
}
