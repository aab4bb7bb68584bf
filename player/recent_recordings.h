#pragma once

#include <QString>
#include <memory>
#include <string>
#include <vector>

class QSettings;

// The recordings opened last, most recent first, ten at most, kept in the user's
// settings (QSettings: ~/.config on Linux, the registry on Windows) as nothing but their
// paths. Settings that cannot be read count as an empty list, and settings that cannot be
// written leave the list for this run only: neither ever stops the program.
class RecentRecordings {
 public:
  static constexpr std::size_t kMost = 10;

  // The list kept in `settings`, read once here.
  explicit RecentRecordings(std::unique_ptr<QSettings> settings);
  ~RecentRecordings();
  RecentRecordings(const RecentRecordings&) = delete;
  RecentRecordings& operator=(const RecentRecordings&) = delete;

  // The user's own settings, at the platform's normal place.
  static std::unique_ptr<RecentRecordings> OfUser();

  // The paths, most recent first, in the program's path form.
  const std::vector<std::string>& paths() const { return m_paths; }
  // `path` opened: put first (once), the eleventh and later dropped, and saved.
  void add(const std::string& path);
  // `path` taken off the list, and saved.
  void remove(const std::string& path);
  // The list emptied, and saved.
  void clear();
  // The folder of the recording opened last, where Load File's dialog starts; empty
  // when there is none.
  std::string lastFolder() const;

 private:
  void save();

  std::unique_ptr<QSettings> m_settings;
  std::vector<std::string> m_paths;
};
