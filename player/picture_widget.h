#pragma once

#include <QWidget>

#include "picture/jpeg_decoder.h"
#include "picture/picture_view.h"

// An image control: holds a picture and paints it at its top-left corner, the whole of
// it fitted to the control or, zoomed in, the part in view enlarged.
class PictureWidget : public QWidget {
  Q_OBJECT
 public:
  explicit PictureWidget(QWidget* parent = nullptr);

  // Exchanges the held picture with `other`, so a decode buffer can be reused.
  void swapPicture(Picture& other);
  // Shows `source` through the view: fitted, stretched to this control's size (a picture
  // that already has that size is shown as it is, without a copy), or zoomed, its part in
  // view enlarged straight into the control when it is next painted. `source` must
  // outlive its use here.
  void showStretched(const Picture& source);
  // What the control shows.
  const Picture& picture() const;

  // The zoom and the part in view.
  const PictureView& view() const { return m_view; }
  // Sets the view and shows the same source through it.
  void setView(const PictureView& view);
  // This control's size and that of the picture it shows, the sizes the view is for.
  ViewSizes viewSizes() const;
  // Dimmed: the picture painted darker, for one that is not the frame's shown.
  void setDimmed(bool dimmed);
  bool dimmed() const { return m_dimmed; }

 signals:
  // The view, or the size of the picture shown, changed: what is in view may differ.
  void viewChanged();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  // Draws the part in view into m_picture, if a zoomed picture is waiting to be drawn.
  void drawPending() const;

  // Drawn on demand from the const picture(), so these may change in a const call.
  mutable Picture m_picture;
  mutable bool m_pending = false;
  const Picture* m_shown = &m_picture;
  const Picture* m_source = nullptr;
  PictureView m_view;
  int m_sourceWidth = 0;
  int m_sourceHeight = 0;
  bool m_dimmed = false;
  // The picture darkened, made at each paint while dimmed.
  Picture m_dimmedCopy;
};
