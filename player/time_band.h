#pragma once

#include <QImage>
#include <QString>
#include <map>

#include "export/annotated_copy.h"

// The band the annotated copy draws at the foot of each picture: the frame number and
// the recorded date and time, light on dark, in the windows' font, sized for a 640x480
// picture and scaled with the picture otherwise. Every character is drawn once, when
// the band is made, on the thread that makes it; the copy's workers only lay those
// drawings out on a QImage over the picture, so no worker touches the font machinery.
class TimeBand : public FrameBand {
 public:
  TimeBand();
  void draw(Picture& picture, const BlockStamp& stamp) const override;

  // The band's text for `stamp`: "Frame 1234   2010/04/02   15:30:12" in the shown language.
  static QString textFor(const BlockStamp& stamp);
  // The band's height on a picture `pictureHeight` rows high.
  static int heightFor(int pictureHeight);

 private:
  struct Glyph {
    QImage image;  // the character, light on transparent, the band's height
    int advance = 0;
  };
  void addGlyphs(const QString& characters);

  std::map<char16_t, Glyph> m_glyphs;
};
