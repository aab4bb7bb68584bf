/*
 * Tells the user when the picture on screen is not the loaded frame's own. One function words the
 * reason, with an empty text meaning there is nothing to tell; the band shows such words across
 * the top of the picture and dims it, or undoes both for an empty text. An event filter on the
 * picture keeps the band as wide as the picture.
 */
#include "player/stale_picture_band.h"

#include <QEvent>
#include <QLabel>

#include "look/qt_text.h"
#include "player/picture_widget.h"
#include "texts/shown_frame_texts.h"

QString StalePictureText(std::int64_t loadedFrame, FrameShows shows, std::int64_t pictureFrame) {
  if (loadedFrame < 0 || shows == FrameShows::OwnPicture) return QString();
  const ShownFrameTextTable& t = ShownFrameTexts();
  const QString instead = pictureFrame >= 0 ? Text(t.pictureOfFrame).arg(pictureFrame) : Text(t.pictureOfNoFrame);
  // Any value other than the two tested here is worded as a failed read.
  const TextRow& row = shows == FrameShows::PictureUndecodable ? t.pictureUndecodable
                       : shows == FrameShows::HeaderDamaged    ? t.headerDamaged
                                                               : t.readFailed;
  return Text(row).arg(loadedFrame).arg(instead);
}

StalePictureBand::StalePictureBand(PictureWidget& picture) : QObject(&picture), m_picture(picture) {
  // A child of the picture, so it is placed in the picture's coordinates and deleted with it.
  m_band = new QLabel(&picture);
  m_band->setObjectName("stalePictureBand");
  m_band->setWordWrap(true);
  m_band->setAlignment(Qt::AlignCenter);
  m_band->setStyleSheet(
      "QLabel { background: rgba(0, 0, 0, 215); color: #FFD34D; padding: 6px 10px; font-weight: bold; }");
  m_band->hide();
  picture.installEventFilter(this);
}

void StalePictureBand::show(const QString& words) {
  // Set for empty words too, so that the description and the dimming go away with the band.
  m_picture.setAccessibleDescription(words);
  m_picture.setDimmed(!words.isEmpty());
  if (words.isEmpty()) {
    m_band->hide();
    m_band->clear();
    return;
  }
  m_band->setText(words);
  // Comes after the text is set, because the height depends on how the words wrap.
  layOut();
  m_band->show();
  m_band->raise();
}

// isHidden() tells whether the band itself was hidden, so the text is returned even while the
// window is not on screen.
QString StalePictureBand::text() const { return m_band->isHidden() ? QString() : m_band->text(); }

void StalePictureBand::layOut() {
  const int width = m_picture.width();
  m_band->setFixedWidth(width);
  m_band->setFixedHeight(m_band->heightForWidth(width));
  m_band->move(0, 0);
}

bool StalePictureBand::eventFilter(QObject* watched, QEvent* event) {
  // The picture area takes the whole screen in full screen, and back.
  if (watched == &m_picture && event->type() == QEvent::Resize && !m_band->isHidden()) layOut();
  // The resize is only watched, not consumed, so the picture still handles it.
  return QObject::eventFilter(watched, event);
}
