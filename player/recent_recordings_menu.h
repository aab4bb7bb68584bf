#pragma once

#include <QMenu>
#include <string>

class RecentRecordings;

// Other functions › Recent recordings: one item a recording, most recent first, named by
// the file's name with its folder in the tooltip, a recording no longer there greyed;
// then "Clear the list". Filled afresh each time it opens.
class RecentRecordingsMenu : public QMenu {
  Q_OBJECT
 public:
  explicit RecentRecordingsMenu(QWidget* parent = nullptr);

  // The list it shows; none (the menu off) until set.
  void setRecordings(RecentRecordings* recordings);
  // Fills the menu from the list, as it does each time it opens, and turns its item off
  // while the list is empty.
  void refresh();
  // True when `item` stands for a recording that was not there when the menu opened.
  static bool isMissing(const QAction* item);
  // The look `item` is drawn with (a missing recording's text in the greyed colour).
  QStyleOptionMenuItem itemLook(const QAction* item) const;

 signals:
  // A recording's item was chosen; `missing` when it was not there as the menu opened.
  void chosen(const std::string& path, bool missing);

 protected:
  void initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const override;

 private:
  RecentRecordings* m_recordings = nullptr;
};
