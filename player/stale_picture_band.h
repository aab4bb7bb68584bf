#pragma once

#include <QObject>
#include <QString>
#include <cstdint>

#include "recording/player_state.h"

class PictureWidget;
class QLabel;

// What the picture area says when the picture it shows is not the frame's whose texts
// are shown: empty when it is (or no frame was loaded), else which frame the screen is
// on, what went wrong with it, and whose picture shows instead.
QString StalePictureText(std::int64_t loadedFrame, FrameShows shows, std::int64_t pictureFrame);

// Keeps the picture area honest about its picture: while it is not the shown frame's, a
// band across its top says so, the picture is dimmed, and the picture area's accessible
// description carries the same words. The band is a child of the picture area, so it
// goes along into full screen.
class StalePictureBand : public QObject {
 public:
  explicit StalePictureBand(PictureWidget& picture);

  // Shows `words` (StalePictureText's) on the picture, or, when empty, nothing.
  void show(const QString& words);
  // The band's words; empty while it is hidden.
  QString text() const;
  QLabel* band() const { return m_band; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void layOut();

  PictureWidget& m_picture;
  QLabel* m_band = nullptr;
};
