#include "player/recent_recordings_menu.h"

#include <QStyleOptionMenuItem>
#include <filesystem>
#include <system_error>

#include "look/qt_path.h"
#include "look/qt_text.h"
#include "player/recent_recordings.h"
#include "recording/file_rules.h"
#include "texts/text_table.h"

namespace {

const char* const kMissing = "vantrelMissing";
const char* const kPath = "vantrelPath";

bool Exists(const std::string& path) {
  std::error_code error;
  return std::filesystem::exists(std::filesystem::u8path(path), error);
}

}  // namespace

RecentRecordingsMenu::RecentRecordingsMenu(QWidget* parent) : QMenu(parent), m_exists(Exists) {
  setTitle(Text(RecentTexts().menu));
  setToolTipsVisible(true);
  connect(this, &QMenu::aboutToShow, this, &RecentRecordingsMenu::refresh);
  refresh();
}

void RecentRecordingsMenu::setRecordings(RecentRecordings* recordings) {
  m_recordings = recordings;
  refresh();
}

void RecentRecordingsMenu::refresh() {
  clear();
  const bool any = m_recordings != nullptr && !m_recordings->paths().empty();
  menuAction()->setEnabled(any);
  if (!any) return;
  for (const std::string& path : m_recordings->paths()) {
    // "&" in a name is a letter of it, not the mark of a shortcut key.
    QAction* item = addAction(PathToQt(NameOf(path)).replace('&', QStringLiteral("&&")));
    const auto known = m_missing.find(path);
    item->setToolTip(PathToQt(FolderOf(path)));
    item->setProperty(kMissing, known != m_missing.end() && known->second);
    item->setProperty(kPath, QByteArray::fromStdString(path));
    connect(item, &QAction::triggered, this, [this, path, item] { emit chosen(path, isMissing(item)); });
  }
  // A lookup still waiting on a file system that does not answer is left to finish:
  // another would only wait beside it.
  if (!m_lookup.running()) {
    m_lookup.start([paths = m_recordings->paths(), exists = m_exists](JobChannel<Looked>& channel) {
      for (const std::string& path : paths) {
        if (channel.stopped()) return;
        channel.post({path, !exists(path)});
      }
    });
  }
  addSeparator();
  QAction* clearItem = addAction(Text(RecentTexts().clearList));
  connect(clearItem, &QAction::triggered, this, [this] {
    m_recordings->clear();
    refresh();
  });
}

void RecentRecordingsMenu::looked(Looked& looked) {
  m_missing[looked.path] = looked.missing;
  for (QAction* item : actions()) {
    if (item->property(kPath).toByteArray() == QByteArray::fromStdString(looked.path)) item->setProperty(kMissing, looked.missing);
  }
  // Drawn again with the look the answer gives.
  update();
}

bool RecentRecordingsMenu::isMissing(const QAction* item) { return item->property(kMissing).toBool(); }

QStyleOptionMenuItem RecentRecordingsMenu::itemLook(const QAction* item) const {
  QStyleOptionMenuItem option;
  initStyleOption(&option, item);
  return option;
}

void RecentRecordingsMenu::initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const {
  QMenu::initStyleOption(option, action);
  // Greyed as an item that is off, yet it can still be chosen: choosing it takes it off.
  if (action != nullptr && isMissing(action)) {
    for (const QPalette::ColorRole role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText}) {
      option->palette.setColor(QPalette::Active, role, option->palette.color(QPalette::Disabled, role));
      option->palette.setColor(QPalette::Inactive, role, option->palette.color(QPalette::Disabled, role));
    }
  }
}
