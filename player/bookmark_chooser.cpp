#include "player/bookmark_chooser.h"

#include <QLineEdit>

#include "look/qt_text.h"
#include "texts/review_texts.h"

BookmarkChooser::BookmarkChooser(const std::vector<Bookmark>& bookmarks, QLineEdit& field, QWidget* parent)
    : QComboBox(parent), m_field(field) {
  const ReviewTextTable& t = ReviewTexts();
  addItem(Text(t.chooseBookmark));
  for (const Bookmark& b : bookmarks) {
    addItem(Text(t.bookmarkChoice)
                .arg(b.position)
                .arg(QString::fromStdString(b.recordedTime), QString::fromStdString(b.note))
                .trimmed());
    m_positions.push_back(b.position);
  }
  setAccessibleName(Text(t.chooseBookmark));
  setSizeAdjustPolicy(QComboBox::AdjustToContents);
  setVisible(!bookmarks.empty());
  // Keys and clicks both end here; a chosen entry stays shown while the field holds it.
  connect(this, &QComboBox::activated, this, &BookmarkChooser::choose);
  connect(&m_field, &QLineEdit::textEdited, this, &BookmarkChooser::fieldEdited);
}

void BookmarkChooser::choose(int index) {
  if (index <= 0 || index > static_cast<int>(m_positions.size())) return;
  // setText runs the field's own change handlers, as typing the number would.
  m_field.setText(QString::number(m_positions[static_cast<std::size_t>(index - 1)]));
}

void BookmarkChooser::fieldEdited() {
  const int index = currentIndex();
  if (index > 0 && m_field.text() != QString::number(m_positions[static_cast<std::size_t>(index - 1)])) {
    setCurrentIndex(0);
  }
}
