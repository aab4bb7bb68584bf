/*
 * Two dialogs for bookmarks: one asks for a note, the other lists bookmarks in a table. The list
 * dialog changes no bookmarks itself; it turns clicks and edits into signals that carry a frame
 * position or a row index. It keeps a copy of the list it was last given, and row i of the table
 * stands for entry i of that copy. Whoever handles a signal passes the changed list back through
 * showBookmarks, which refills table and copy together.
 */
#include "player/bookmark_dialogs.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "look/qt_text.h"
#include "texts/review_texts.h"

namespace {

// The order must match the header labels set in BookmarksDialog. kColumns comes last, so its
// value, 4, is the number of columns.
enum Column { kFrame, kFrameNumber, kRecorded, kNote, kColumns };

// Clears only the editable flag, so the cell can still be selected and its row used by the
// buttons. The caller hands the item to a table, which then owns it.
QTableWidgetItem* ReadOnlyItem(const QString& text) {
  auto* item = new QTableWidgetItem(text);
  item->setFlags(item->flags() & ~Qt::ItemIsEditable);
  return item;
}

}  // namespace

BookmarkNoteDialog::BookmarkNoteDialog(std::uint32_t position, const std::string& recordedTime, QWidget* parent)
    : QDialog(parent) {
  const ReviewTextTable& t = ReviewTexts();
  setWindowTitle(Text(t.bookmarkTitle));
  auto* layout = new QVBoxLayout(this);
  auto* label = new QLabel(Text(t.bookmarkNote).arg(position).arg(QString::fromStdString(recordedTime)), this);
  m_note = new QLineEdit(this);
  m_note->setAccessibleName(Text(t.columnNote));
  label->setBuddy(m_note);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  // Makes Return in the note field press OK.
  buttons->button(QDialogButtonBox::Ok)->setDefault(true);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(label);
  layout->addWidget(m_note);
  layout->addWidget(buttons);
  m_note->setFocus();
}

// Reads the field as it stands, whether the dialog was accepted or cancelled, so the caller has to
// check the result first.
std::string BookmarkNoteDialog::note() const { return m_note->text().toStdString(); }

BookmarksDialog::BookmarksDialog(const std::vector<Bookmark>& bookmarks, QWidget* parent) : QDialog(parent) {
  const ReviewTextTable& t = ReviewTexts();
  setWindowTitle(Text(t.bookmarksTitle));
  auto* layout = new QVBoxLayout(this);
  m_table = new QTableWidget(0, kColumns, this);
  m_table->setHorizontalHeaderLabels(
      {Text(t.columnFrame), Text(t.columnFrameNumber), Text(t.columnRecorded), Text(t.columnNote)});
  m_table->setAccessibleName(Text(t.bookmarksTitle));
  m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
  m_table->setSelectionMode(QAbstractItemView::SingleSelection);
  m_table->horizontalHeader()->setStretchLastSection(true);
  m_table->verticalHeader()->hide();
  m_table->setMinimumWidth(520);
  auto* buttons = new QDialogButtonBox(this);
  QPushButton* go = buttons->addButton(Text(t.goToBookmark), QDialogButtonBox::ActionRole);
  QPushButton* remove = buttons->addButton(Text(t.removeBookmark), QDialogButtonBox::DestructiveRole);
  QPushButton* close = buttons->addButton(Text(t.closeBookmarks), QDialogButtonBox::RejectRole);
  connect(go, &QPushButton::clicked, this, &BookmarksDialog::goToSelected);
  // A double-click in the note column is left out because it starts editing there. The row is
  // checked against m_shown before it is used as an index.
  connect(m_table, &QTableWidget::cellDoubleClicked, this, [this](int row, int column) {
    if (column != kNote && row >= 0 && row < static_cast<int>(m_shown.size())) emit goToRequested(m_shown[row].position);
  });
  // With no current row, currentRow gives -1 and nothing is sent. The row stays in the table until
  // showBookmarks is called with a list without it.
  connect(remove, &QPushButton::clicked, this, [this] {
    const int row = m_table->currentRow();
    if (row >= 0 && row < static_cast<int>(m_shown.size())) emit removeRequested(static_cast<std::size_t>(row));
  });
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
  // Qt sends itemChanged for cells set by code as well as by the user. m_filling holds back the
  // former, so filling the table isn't reported as a series of note edits.
  connect(m_table, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
    if (m_filling || item->column() != kNote) return;
    emit noteEdited(static_cast<std::size_t>(item->row()), item->text().toStdString());
  });
  layout->addWidget(m_table);
  layout->addWidget(buttons);
  showBookmarks(bookmarks);
}

void BookmarksDialog::showBookmarks(const std::vector<Bookmark>& bookmarks) {
  // The flag has to be set before the first setItem and cleared after the last. Shrinking the row
  // count drops surplus rows with their items, and setItem replaces and deletes the item a cell
  // held before.
  m_filling = true;
  m_shown = bookmarks;
  m_table->setRowCount(static_cast<int>(bookmarks.size()));
  for (int row = 0; row < static_cast<int>(bookmarks.size()); ++row) {
    const Bookmark& b = bookmarks[row];
    m_table->setItem(row, kFrame, ReadOnlyItem(QString::number(b.position)));
    m_table->setItem(row, kFrameNumber, ReadOnlyItem(QString::number(b.frameNumber)));
    m_table->setItem(row, kRecorded, ReadOnlyItem(QString::fromStdString(b.recordedTime)));
    // The note is the one cell left with the default flags, and so the one that can be edited.
    m_table->setItem(row, kNote, new QTableWidgetItem(QString::fromStdString(b.note)));
  }
  m_table->resizeColumnsToContents();
  m_filling = false;
}

void BookmarksDialog::goToSelected() {
  const int row = m_table->currentRow();
  if (row >= 0 && row < static_cast<int>(m_shown.size())) emit goToRequested(m_shown[row].position);
}
