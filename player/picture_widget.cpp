#include "player/picture_widget.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>

#include "picture/picture_stretch.h"

namespace {

// Presents the picture area to assistive technology as a picture, not a bare pane.
QAccessibleInterface* PictureAccessible(const QString& className, QObject* object) {
  if (className != QLatin1String(PictureWidget::staticMetaObject.className()) || !object->isWidgetType()) {
    return nullptr;
  }
  return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Graphic);
}

}  // namespace

PictureWidget::PictureWidget(QWidget* parent) : QWidget(parent) {
  static const bool factoryInstalled = (QAccessible::installFactory(PictureAccessible), true);
  (void)factoryInstalled;
  // Every pixel is painted by paintEvent, so Qt need not clear the background first.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void PictureWidget::swapPicture(Picture& other) {
  std::swap(m_picture, other);
  m_shown = &m_picture;
  m_source = nullptr;
  m_pending = false;
  update(0, 0, m_picture.width, m_picture.height);
}

void PictureWidget::showStretched(const Picture& source) {
  m_source = &source;
  const bool resized = source.width != m_sourceWidth || source.height != m_sourceHeight;
  m_sourceWidth = source.width;
  m_sourceHeight = source.height;
  if (!IsFitted(m_view, viewSizes())) {
    // Drawn in the paint, which playback's wait holds, not in the load.
    m_shown = &m_picture;
    m_pending = true;
  } else if (source.width == width() && source.height == height()) {
    m_shown = &source;
    m_pending = false;
  } else {
    StretchPicture(source, width(), height(), m_picture);
    m_shown = &m_picture;
    m_pending = false;
  }
  update();
  if (resized) emit viewChanged();
}

const Picture& PictureWidget::picture() const {
  drawPending();
  return *m_shown;
}

void PictureWidget::setView(const PictureView& view) {
  m_view = view;
  if (m_source != nullptr) showStretched(*m_source);
  emit viewChanged();
}

void PictureWidget::setDimmed(bool dimmed) {
  if (dimmed == m_dimmed) return;
  m_dimmed = dimmed;
  update();
}

ViewSizes PictureWidget::viewSizes() const { return {width(), height(), m_sourceWidth, m_sourceHeight}; }

void PictureWidget::drawPending() const {
  if (!m_pending || m_source == nullptr) return;
  m_pending = false;
  const ViewSizes sizes = viewSizes();
  const ViewRegion region = VisibleRegion(m_view, sizes);
  if (DrawsBlocks(m_view, sizes)) {
    StretchRegionNearest(*m_source, region, width(), height(), m_picture);
  } else {
    StretchRegionSmooth(*m_source, region, width(), height(), m_picture);
  }
}

void PictureWidget::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  const Picture& shown = picture();
  if (shown.pixels.empty()) {
    painter.fillRect(event->rect(), Qt::black);
    return;
  }
  const Picture* painted = &shown;
  if (m_dimmed) {
    // Five eighths of each pixel's brightness goes: the picture stays legible as what it
    // is, and plainly unlike one shown as the frame's own. Darkened here rather than by
    // a translucent fill, which the paint engine would spread over threads of its own.
    m_dimmedCopy.width = shown.width;
    m_dimmedCopy.height = shown.height;
    m_dimmedCopy.pixels.resize(shown.pixels.size());
    for (std::size_t i = 0; i < shown.pixels.size(); ++i) {
      const std::uint32_t p = shown.pixels[i];
      m_dimmedCopy.pixels[i] = 0xFF000000u | (((p >> 2) & 0x3F3F3Fu) + ((p >> 3) & 0x1F1F1Fu));
    }
    painted = &m_dimmedCopy;
  }
  // The decoder's pixels are already in the window's format: wrap them, no copy.
  const QImage image(reinterpret_cast<const uchar*>(painted->pixels.data()), painted->width, painted->height,
                     painted->width * 4, QImage::Format_RGB32);
  painter.drawImage(event->rect().topLeft(), image, event->rect());
}
