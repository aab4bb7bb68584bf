#pragma once

#include <QObject>
#include <QRect>
#include <QTimer>
#include <functional>

class QLabel;
class QMainWindow;
class QWidget;
class PictureWidget;
struct MainWindowControls;

// The picture alone on the whole screen: F11 (or a double-click with Ctrl on the
// picture) shows it there, scaled to fit with its shape kept or, with A, stretched as in
// the window; the frame number, date and time stand in a band along the bottom that
// hides after 2 s without a mouse move and shows again on one. Escape or F11 goes back
// to the window as it was. The picture area itself moves onto the screen, so every key
// of the window, the zoom and the pan work there as in the window.
class FullScreenPicture : public QObject {
 public:
  // `redraw` draws the picture shown into the picture area again, at its new size.
  FullScreenPicture(QMainWindow& window, const MainWindowControls& controls, std::function<void()> redraw);

  bool active() const { return m_active; }
  void toggle();
  void leave();
  // Stretched to the whole screen, or fitted with the picture's shape kept.
  void toggleStretched();
  bool stretched() const { return m_stretched; }
  // The band's texts follow the frame shown.
  void frameShown();
  // The band, for tests.
  QLabel* band() const { return m_band; }
  static constexpr int kBandHideMs = 2000;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void enter();
  // Places the picture area on the stage for the screen's size and the picture's shape.
  void layOut();
  void showBand();

  QMainWindow& m_window;
  const MainWindowControls& m_c;
  std::function<void()> m_redraw;
  QWidget* m_stage = nullptr;
  QLabel* m_band = nullptr;
  QTimer m_bandTimer;
  bool m_active = false;
  bool m_stretched = false;
  // The window and the picture area as they were, to go back to.
  QRect m_windowGeometry;
  QSize m_windowSize;
  QWidget* m_pictureParent = nullptr;
  QRect m_pictureGeometry;
};

// The full-screen keys: Other functions › Full screen with F11, Escape, A, and Ctrl with
// a double-click on the picture.
void AddFullScreenKeys(QWidget& window, const MainWindowControls& controls, FullScreenPicture& fullScreen);
