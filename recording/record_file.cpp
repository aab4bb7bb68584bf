#include "recording/record_file.h"

#include <cstring>

#include "recording/file_system.h"
#include "recording/previous_record.h"
#include "recording/recording_format.h"

bool RecordFile::start(const std::string& path) {
  close();
  PreviousRecordKeeper keeper(path);
  const OwnFileOutcome outcome = OpenOwnFileEmptied(path, m_file, &keeper);
  m_previousNotKept = keeper.refused();
  m_previousKeptAs = keeper.keptAs();
  m_previousFrames = keeper.keptFrames();
  return outcome == OwnFileOutcome::Opened;
}

bool RecordFile::appendBlock(const std::uint8_t* header, const std::uint8_t* body) {
  if (!m_file.isOpen()) return false;
  // One write of the whole block: a write that stops part-way is then undone below.
  m_block.resize(kFrameBlockSize);
  std::memcpy(m_block.data(), header, kFrameHeaderSize);
  std::memcpy(m_block.data() + kFrameHeaderSize, body, kFrameBodySize);
  if (m_file.writeAt(m_size, m_block.data(), m_block.size())) {
    m_size += kFrameBlockSize;
    return true;
  }
  // Undo a partial block. Should the cut fail too, nothing more can be done here;
  // the caller ends the recording either way.
  SetDescriptorSize(m_file.fd(), m_size);
  return false;
}

bool RecordFile::finish() {
  if (!m_file.isOpen()) return true;
  const bool flushed = FlushDescriptor(m_file.fd());
  const bool closed = CloseDescriptor(m_file.release());
  m_size = 0;
  return flushed && closed;
}

void RecordFile::close() {
  m_file.close();
  m_size = 0;
}
