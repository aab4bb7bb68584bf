#pragma once

#include <QDialog>
#include <cstdint>
#include <functional>
#include <string>

#include "player/export_messages.h"
#include "recording/bookmark_file.h"
#include "recording/header_scan.h"

class BookmarkChooser;
class Prompts;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

// What the export dialog needs to know of the open recording.
struct ExportDialogSource {
  std::uint32_t frameCount = 0;
  std::uint32_t shownFrame = 0;
  // The header of a block, read from the open recording.
  std::function<BlockStamp(std::uint32_t index)> stampOf;
  // The folder videos are suggested in, ending in a separator.
  std::string captureDir;
  // The recording's bookmarks, offered as From and To.
  std::vector<Bookmark> bookmarks;
};

// "Export video": the stretch from one frame to another and the name to save it as.
// Refuses a From after To, a frame past the end and a name that is taken, each with a
// line of its own, and accepts only a choice that can be exported.
class ExportDialog : public QDialog {
  Q_OBJECT
 public:
  ExportDialog(ExportDialogSource source, Prompts& prompts, QWidget* parent = nullptr);

  QLineEdit* fromEdit;
  // Beside From and To: that frame's number and recorded time.
  QLabel* fromTimeLabel;
  QLineEdit* toEdit;
  QLabel* toTimeLabel;
  // Under them: that they count by place in the file, from 0, and not by frame number.
  QLabel* countingLabel;
  // The bookmarks to take From and To from; hidden when the recording has none.
  BookmarkChooser* fromBookmark;
  BookmarkChooser* toBookmark;
  QLineEdit* nameEdit;
  QPushButton* browseButton;
  // Also write NAME.annotated.avi; off until the user asks for it.
  QCheckBox* annotatedCheck;
  QPushButton* exportButton;
  QPushButton* cancelButton;
  // Why the last Export was refused, kept up as the fields change; empty otherwise, and
  // emptied once the fields can be exported.
  QLabel* refusalLabel;

  // The chosen stretch and name, once accepted.
  std::uint32_t first() const { return m_first; }
  std::uint32_t last() const { return m_last; }
  std::string videoPath() const;
  bool annotated() const;

  // The capture folder + the frame's capture base name + the first number free for all
  // five files + ".avi".
  std::string suggestedName(std::uint32_t frame) const;

 private:
  void tryExport();
  // The first refusal that applies to the fields as they are; the frames read, if any.
  ExportRefusal refusal(std::uint32_t& first, std::uint32_t& last) const;
  // While a refusal is shown: the fields looked at again, the line cleared once they
  // can be exported or changed to what applies now.
  void recheckRefusal();
  void browse();
  void fromChanged();
  // "2010/04/02 15:30:12" for the frame in `edit`, the placeholders for a damaged
  // header, nothing for a frame that is not there.
  QString frameTimeText(const QLineEdit* edit) const;
  bool readFrame(const QLineEdit* edit, std::uint32_t& frame) const;

  ExportDialogSource m_source;
  Prompts& m_prompts;
  std::string m_suggested;
  std::uint32_t m_first = 0;
  std::uint32_t m_last = 0;
};
