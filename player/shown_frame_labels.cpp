/*
 * Turns the player's state and a recording's path into the short texts that tell which frame of
 * which file is shown.
 */
#include "player/shown_frame_labels.h"

#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>

#include "look/qt_text.h"
#include "texts/shown_frame_texts.h"

QString FramePositionText(const PlayerState& state) {
  if (state.fileState == FileState::NoFile || state.recordingPath.empty()) return QString();
  const ShownFrameTextTable& t = ShownFrameTexts();
  // A recording can be open before any frame was loaded; a negative frame stands for that.
  if (state.LoadedFrame < 0) return Text(t.noFramePosition);
  return Text(t.framePosition).arg(state.LoadedFrame).arg(state.FrameCount());
}

void ShowOpenFileName(QLabel& label, const QString& path) {
  if (path.isEmpty()) {
    label.clear();
    label.setToolTip(QString());
    return;
  }
  const QString whole = Text(ShownFrameTexts().openFile).arg(QFileInfo(path).fileName());
  // Elided to the width the label has at this call, so it must have its size by then.
  label.setText(QFontMetrics(label.font()).elidedText(whole, Qt::ElideMiddle, label.width()));
  label.setToolTip(path);
}
