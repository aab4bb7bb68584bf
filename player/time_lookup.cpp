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
  // A duplicate, so the player may close or reopen its own descriptor meanwhile.
  Request request{std::make_shared<FileHandle>(fd < 0 ? -1 : DuplicateDescriptor(fd)), std::move(known), blockCount,
                  seconds};
  if (!request.file->isOpen()) {
    cancel();
    return false;
  }
  m_expecting = true;
  {
    std::lock_guard<std::mutex> lock(m_slot->mutex);
    m_slot->wanted = true;
    if (m_slot->busy) {
      // The thread at work takes this one next, once its read returns.
      m_slot->pending = std::move(request);
      m_slot->superseded = true;
      return true;
    }
    m_slot->busy = true;
    m_slot->superseded = false;
  }
  m_job.start([slot = m_slot, request = std::move(request), hook = beforeRead](JobChannel<Answer>& channel) mutable {
    run(channel, slot, std::move(request), hook);
  });
  return true;
}

void TimeLookup::run(JobChannel<Answer>& channel, const std::shared_ptr<Slot>& slot, Request request,
                     const std::function<void(std::uint32_t)>& hook) {
  for (;;) {
    const StampReader read = [&](std::uint32_t block) -> std::optional<BlockStamp> {
      // Once cancelled or replaced every read counts as the file's end, so the search ends at once.
      if (channel.stopped() || slot->superseded) return std::nullopt;
      if (hook) hook(block);
      std::array<std::uint8_t, kFrameHeaderFieldBytes> header{};
      if (!request.file->readAt(FrameBlockOffset(block), header.data(), header.size())) return std::nullopt;
      return StampFromHeader(header.data());
    };
    Answer answer;
    answer.search = SearchRecordedTime(request.known, request.blockCount, read, request.seconds);
    {
      std::lock_guard<std::mutex> lock(slot->mutex);
      if (slot->pending) {
        request = std::move(*slot->pending);
        slot->pending.reset();
        slot->superseded = false;
        continue;
      }
      slot->busy = false;
      if (!slot->wanted || channel.stopped()) return;
      slot->wanted = false;
    }
    request.file->close();
    answer.known = std::move(request.known);
    answer.seconds = request.seconds;
    channel.post(std::move(answer));
    return;
  }
}

void TimeLookup::cancel() {
  m_expecting = false;
  std::lock_guard<std::mutex> lock(m_slot->mutex);
  m_slot->wanted = false;
  m_slot->pending.reset();
  m_slot->superseded = true;
}

void TimeLookup::deliver(Answer& answer) {
  // An answer the window let go of meanwhile is not its to take.
  if (!m_expecting) return;
  // Over before the handler runs: it may start the next search at once.
  m_expecting = false;
  emit answered(answer.seconds, answer.search, answer.known);
}
