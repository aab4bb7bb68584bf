#pragma once

#include <QMargins>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

// Where the windows go on the screen: the main window wholly on its screen, the dialogs
// beside it rather than over its picture.

// The top-left corner for a window frame of `frame` size that would go at `wanted`: there
// when the whole frame fits in `available`, otherwise moved in just enough (to the left
// or top edge when the frame is larger than `available`).
QPoint FittedOnScreen(QPoint wanted, QSize frame, const QRect& available);

// The top-left corner for a dialog frame of `dialog` size beside the window frame
// `window`, within `available`: to its right, else its left, below or above, wherever
// the dialog fits without covering the window; failing that, over a corner of the window
// where it leaves `keepClear` (the middle of the picture) uncovered; failing that, over
// its right side. Always wholly within `available` where the dialog is not larger.
QPoint BesideWindow(const QRect& window, QSize dialog, const QRect& available, QPoint keepClear);

// Keeps `window` wholly on its screen at `wanted` (moved in where it does not fit), and
// every dialog of it beside it as each is shown: a QDialog whose parent is `window`, and
// the windows added with alsoBeside(). Message boxes and file dialogs go where the
// platform puts them. The dialogs leave the middle of `keepClear`, a widget of the
// window (its picture), uncovered.
class WindowPlacement : public QObject {
  Q_OBJECT
 public:
  WindowPlacement(QWidget& window, QPoint wanted, const QWidget& keepClear);
  ~WindowPlacement() override;

  // `other`, a window of its own (the time-sync window), also goes beside the window.
  void alsoBeside(QWidget& other);
  // Puts the window at its place: called before it is first shown.
  void placeWindow();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The frame the desktop puts around the window, or a likely one before it has.
  QMargins frameMargins() const;
  void placeDialog(QWidget& dialog);

  QWidget& m_window;
  QPoint m_wanted;
  const QWidget& m_keepClear;
  // Once the desktop has framed the window, a frame past the screen's edge is moved in
  // once more.
  bool m_framed = false;
};
