#pragma once

#include <QObject>
#include <QPointF>

#include "picture/picture_view.h"

class PictureWidget;
class QLabel;

// The user's zoom and pan of a picture widget: the wheel zooms in and out a step at a
// time about the pointer, a double-click goes back to fitted, and while zoomed in a
// drag with the left button moves the view, the cursor an open hand and a closed one
// while dragging. A small label in the lower right corner tells the zoom meanwhile.
class PictureZoom : public QObject {
  Q_OBJECT
 public:
  explicit PictureZoom(PictureWidget& picture);

  // One step in or out about the picture area's centre.
  void zoomIn();
  void zoomOut();
  // Back to the whole picture fitted to the area.
  void fit();
  // The zoom label, shown only while zoomed in.
  QLabel* label() const { return m_label; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void zoomAt(int steps, const QPointF& at);
  // The label, its description and the cursor, after the view or the picture changed.
  void refresh();

  PictureWidget& m_picture;
  QLabel* m_label;
  // Wheel turns smaller than one step, kept until they make one.
  int m_wheelRemainder = 0;
  bool m_dragging = false;
  QPointF m_dragStart;
  PictureView m_dragFrom;
};
