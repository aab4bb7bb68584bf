#pragma once

#include <QMenu>
#include <functional>
#include <map>
#include <string>

#include "jobs/background_job.h"

class RecentRecordings;

// Other functions › Recent recordings: one item a recording, most recent first, named by
// the file's name with its folder in the tooltip, a recording no longer there greyed;
// then "Clear the list". Filled afresh each time it opens. Whether each recording is still
// there is looked up off the window's thread (a share or a card may not answer): an item
// is greyed once its lookup says the file is gone, and one lookup at a time runs.
class RecentRecordingsMenu : public QMenu {
  Q_OBJECT
 public:
  explicit RecentRecordingsMenu(QWidget* parent = nullptr);

  // The list it shows; none (the menu off) until set.
  void setRecordings(RecentRecordings* recordings);
  // Fills the menu from the list, as it does each time it opens, and turns its item off
  // while the list is empty.
  void refresh();
  // True when `item` stands for a recording its lookup found gone.
  static bool isMissing(const QAction* item);
  // True while a lookup of the list's recordings has not answered.
  bool lookingUp() const { return m_lookup.running(); }
  // Puts in what tells whether a recording is there; tests put in one they hold. It runs
  // on a worker and may outlive the menu.
  void setPathCheck(std::function<bool(const std::string& path)> exists) { m_exists = std::move(exists); }
  // The look `item` is drawn with (a missing recording's text in the greyed colour).
  QStyleOptionMenuItem itemLook(const QAction* item) const;

 signals:
  // A recording's item was chosen; `missing` when its lookup found it gone.
  void chosen(const std::string& path, bool missing);

 protected:
  void initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const override;

 private:
  struct Looked {
    std::string path;
    bool missing = false;
  };
  // The recordings' lookup answered for `looked.path`: its item is greyed or not.
  void looked(Looked& looked);

  RecentRecordings* m_recordings = nullptr;
  std::function<bool(const std::string& path)> m_exists;
  // What the lookups have found so far, by path; a path not in it is shown as there.
  std::map<std::string, bool> m_missing;
  BackgroundJob<Looked> m_lookup{[this](Looked& l) { looked(l); }};
};
