#pragma once

#include <QWidget>

#include "jpeg_decoder.h"

// An image control: holds a picture and paints it at its top-left corner.
class PictureWidget : public QWidget {
  Q_OBJECT
 public:
  explicit PictureWidget(QWidget* parent = nullptr);

  // Takes the picture and repaints the area it covers.
  void setPicture(Picture picture);
  const Picture& picture() const { return m_picture; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Picture m_picture;
};
