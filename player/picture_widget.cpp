#include "picture_widget.h"

#include <QImage>
#include <QPainter>
#include <QPaintEvent>

PictureWidget::PictureWidget(QWidget* parent) : QWidget(parent) {
  // Every pixel is painted by paintEvent, so Qt need not clear the background first.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void PictureWidget::setPicture(Picture picture) {
  m_picture = std::move(picture);
  update(0, 0, m_picture.width, m_picture.height);
}

void PictureWidget::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  if (m_picture.pixels.empty()) {
    painter.fillRect(event->rect(), Qt::black);
    return;
  }
  // The decoder's pixels are already in the window's format: wrap them, no copy.
  const QImage image(reinterpret_cast<const uchar*>(m_picture.pixels.data()), m_picture.width, m_picture.height,
                     m_picture.width * 4, QImage::Format_RGB32);
  painter.drawImage(event->rect().topLeft(), image, event->rect());
}
