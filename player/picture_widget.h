#pragma once

#include <QWidget>

#include "jpeg_decoder.h"

// An image control: holds a picture and paints it at its top-left corner.
class PictureWidget : public QWidget {
  Q_OBJECT
 public:
  explicit PictureWidget(QWidget* parent = nullptr);

  // Exchanges the held picture with `other`, so a decode buffer can be reused.
  void swapPicture(Picture& other);
  // Shows `source` stretched to this control's size. A picture that already has that
  // size is shown as it is, without a copy; it must then outlive its use here.
  void showStretched(const Picture& source);
  // What the control shows.
  const Picture& picture() const { return *m_shown; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Picture m_picture;
  const Picture* m_shown = &m_picture;
};
