#include "picture_widget.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QImage>
#include <QPainter>
#include <QPaintEvent>

#include "picture_stretch.h"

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
  update(0, 0, m_picture.width, m_picture.height);
}

void PictureWidget::showStretched(const Picture& source) {
  if (source.width == width() && source.height == height()) {
    m_shown = &source;
  } else {
    m_picture = StretchPicture(source, width(), height());
    m_shown = &m_picture;
  }
  update();
}

void PictureWidget::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  const Picture& shown = *m_shown;
  if (shown.pixels.empty()) {
    painter.fillRect(event->rect(), Qt::black);
    return;
  }
  // The decoder's pixels are already in the window's format: wrap them, no copy.
  const QImage image(reinterpret_cast<const uchar*>(shown.pixels.data()), shown.width, shown.height,
                     shown.width * 4, QImage::Format_RGB32);
  painter.drawImage(event->rect().topLeft(), image, event->rect());
}
