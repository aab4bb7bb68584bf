#include "player/time_lookup.h"

#include <array>
#include <atomic>
#include <memory>

#include "recording/file_handle.h"
#include "recording/file_system.h"
#include "recording/recording_format.h"

TimeLookup::TimeLookup(QObject* parent) : QObject(parent), m_job([this](Answer& answer) { deliver(answer); }) {}

TimeLookup::~TimeLookup() { cancel(); }

bool TimeLookup::start(int fd, std::vector<BlockStamp> known, std::uint32_t blockCount, std::int64_t seconds) {
  cancel();
  // A duplicate, so the player may close or reopen its own descriptor meanwhile.
  auto file = std::make_shared<FileHandle>(fd < 0 ? -1 : DuplicateDescriptor(fd));
  if (!file->isOpen()) return false;
  m_job.start([file, known = std::move(known), blockCount, seconds,
               hook = beforeRead](JobChannel<Answer>& channel) mutable {
    const StampReader read = [&](std::uint32_t block) -> std::optional<BlockStamp> {
      // Once cancelled every read counts as the file's end, so the search ends at once.
      if (channel.stopped()) return std::nullopt;
      if (hook) hook(block);
      std::array<std::uint8_t, kFrameHeaderFieldBytes> header{};
      if (!file->readAt(FrameBlockOffset(block), header.data(), header.size())) return std::nullopt;
      return StampFromHeader(header.data());
    };
    Answer answer;
    answer.search = SearchRecordedTime(known, blockCount, read, seconds);
    file->close();
    answer.known = std::move(known);
    answer.seconds = seconds;
    channel.post(std::move(answer));
  });
  return true;
}

void TimeLookup::cancel() { m_job.cancel(); }

void TimeLookup::deliver(Answer& answer) {
  // Over before the handler runs: it may start the next search at once.
  cancel();
  emit answered(answer.seconds, answer.search, answer.known);
}
