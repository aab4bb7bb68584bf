#include "timesync/volumes.h"

#include <QDir>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "recording/file_system.h"
#include "look/qt_path.h"

std::vector<bool> RootsAnswering(const std::vector<std::string>& roots) {
  // Each volume is asked on a thread of its own, which owns what it needs: one that
  // never answers is left behind, still waiting, and the list goes on without it.
  struct Answers {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<int> answered;  // per root: 0 not yet, 1 ready, -1 not ready
    std::size_t pending = 0;
  };
  const auto answers = std::make_shared<Answers>();
  answers->answered.assign(roots.size(), 0);
  answers->pending = roots.size();
  for (std::size_t i = 0; i < roots.size(); ++i) {
    std::thread([answers, i, root = roots[i]] {
      const bool ready = VolumeAnswers(root);
      std::lock_guard<std::mutex> lock(answers->mutex);
      answers->answered[i] = ready ? 1 : -1;
      --answers->pending;
      answers->changed.notify_all();
    }).detach();
  }
  std::unique_lock<std::mutex> lock(answers->mutex);
  answers->changed.wait_for(lock, std::chrono::milliseconds(kVolumeAnswerMilliseconds),
                            [&answers] { return answers->pending == 0; });
  std::vector<bool> ready;
  for (const int a : answers->answered) ready.push_back(a == 1);
  return ready;
}

std::string RootBytes(const Volume& volume) {
  return volume.rootBytes.empty() ? PathFromQt(volume.root) : volume.rootBytes;
}

int VolumeIndexFor(const std::vector<Volume>& volumes, const QString& path) {
  const QString target = QDir::cleanPath(QDir::fromNativeSeparators(path));
  int best = -1;
  int bestLength = -1;
  for (int i = 0; i < static_cast<int>(volumes.size()); ++i) {
    const QString root = QDir::cleanPath(volumes[static_cast<std::size_t>(i)].root);
    const bool inside = root == "/" || target.compare(root, kPathCase) == 0 || target.startsWith(root + "/", kPathCase);
    if (inside && root.size() > bestLength) {
      best = i;
      bestLength = static_cast<int>(root.size());
    }
  }
  return best;
}
