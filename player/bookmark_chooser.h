#pragma once

#include <QComboBox>
#include <vector>

#include "recording/bookmark_file.h"

class QLineEdit;

// A list of the recording's bookmarks beside a frame field: choosing one puts its frame
// into the field. Its first entry only names the list, and it shows again once the field
// holds another frame. Hidden while there are no bookmarks.
class BookmarkChooser : public QComboBox {
  Q_OBJECT
 public:
  BookmarkChooser(const std::vector<Bookmark>& bookmarks, QLineEdit& field, QWidget* parent);

 private:
  void choose(int index);
  void fieldEdited();

  QLineEdit& m_field;
  std::vector<std::uint32_t> m_positions;
};
