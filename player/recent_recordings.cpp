#include "player/recent_recordings.h"

#include <QSettings>
#include <algorithm>

#include "look/qt_path.h"
#include "recording/file_rules.h"

namespace {

const QString kGroup = QStringLiteral("recentRecordings");
const QString kKey = QStringLiteral("path");

// A path as the settings keep it: its text where that gives the path back exactly,
// else its bytes (a Linux name that is not UTF-8), so no name is ever changed.
QVariant Stored(const std::string& path) {
  const QString text = PathToQt(path);
  if (PathFromQt(text) == path) return text;
  return QByteArray::fromStdString(path);
}

std::string Restored(const QVariant& value) {
  if (value.typeId() == QMetaType::QByteArray) return value.toByteArray().toStdString();
  return value.typeId() == QMetaType::QString ? PathFromQt(value.toString()) : std::string();
}

}  // namespace

RecentRecordings::RecentRecordings(std::unique_ptr<QSettings> settings) : m_settings(std::move(settings)) {
  const int size = m_settings->beginReadArray(kGroup);
  for (int i = 0; i < size && m_paths.size() < kMost; ++i) {
    m_settings->setArrayIndex(i);
    const std::string path = Restored(m_settings->value(kKey));
    // A settings file edited by hand may hold anything: only paths, each once.
    if (!path.empty() && std::find(m_paths.begin(), m_paths.end(), path) == m_paths.end()) m_paths.push_back(path);
  }
  m_settings->endArray();
}

RecentRecordings::~RecentRecordings() = default;

std::unique_ptr<RecentRecordings> RecentRecordings::OfUser() {
  return std::make_unique<RecentRecordings>(std::make_unique<QSettings>(
      QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Vantrel"), QStringLiteral("Vantrel Player")));
}

void RecentRecordings::add(const std::string& path) {
  m_paths.erase(std::remove(m_paths.begin(), m_paths.end(), path), m_paths.end());
  m_paths.insert(m_paths.begin(), path);
  if (m_paths.size() > kMost) m_paths.resize(kMost);
  save();
}

void RecentRecordings::remove(const std::string& path) {
  m_paths.erase(std::remove(m_paths.begin(), m_paths.end(), path), m_paths.end());
  save();
}

void RecentRecordings::clear() {
  m_paths.clear();
  save();
}

std::string RecentRecordings::lastFolder() const { return m_paths.empty() ? std::string() : FolderOf(m_paths.front()); }

void RecentRecordings::save() {
  m_settings->remove(kGroup);
  m_settings->beginWriteArray(kGroup, static_cast<int>(m_paths.size()));
  for (std::size_t i = 0; i < m_paths.size(); ++i) {
    m_settings->setArrayIndex(static_cast<int>(i));
    m_settings->setValue(kKey, Stored(m_paths[i]));
  }
  m_settings->endArray();
  // Written now, so a later crash loses nothing; a failure keeps the list for this run.
  m_settings->sync();
}
