#pragma once

#include <QDialog>
#include <cstdint>
#include <vector>

#include "recording/bookmark_file.h"

class QLineEdit;
class QTableWidget;

// Asks for a bookmark's note: one line, Return accepts.
class BookmarkNoteDialog : public QDialog {
  Q_OBJECT
 public:
  BookmarkNoteDialog(std::uint32_t position, const std::string& recordedTime, QWidget* parent);
  std::string note() const;

 private:
  QLineEdit* m_note = nullptr;
};

// The open recording's bookmarks: a double-click or Go to shows a bookmark's frame, the
// note column is edited in place, Remove takes the selected one away.
class BookmarksDialog : public QDialog {
  Q_OBJECT
 public:
  BookmarksDialog(const std::vector<Bookmark>& bookmarks, QWidget* parent);
  // Shows `bookmarks` in place of the list shown.
  void showBookmarks(const std::vector<Bookmark>& bookmarks);
  QTableWidget* table() const { return m_table; }

 signals:
  void goToRequested(std::uint32_t position);
  void removeRequested(std::size_t index);
  void noteEdited(std::size_t index, const std::string& note);

 private:
  void goToSelected();

  QTableWidget* m_table = nullptr;
  std::vector<Bookmark> m_shown;
  bool m_filling = false;
};
