#include "tests/stall_mount.h"

// The stalling mount is a FUSE file system, which Windows does not have: every case on
// it skips there with this reason, before it asks the mount for anything.
StallMount::StallMount(const std::string&) {
  m_unavailable = "the stalling mount is a FUSE file system, which Windows does not have";
}

StallMount::~StallMount() = default;

void StallMount::holdReadsFrom(std::uint64_t, const std::string&, Readers) {}
void StallMount::holdWritesFrom(std::uint64_t, const std::string&) {}
void StallMount::holdFlushes(const std::string&) {}
void StallMount::stallStatfs() {}
void StallMount::release() {}
bool StallMount::waitUntilHolding(int) const { return false; }
void StallMount::failFlushes(bool) {}
void StallMount::failReads(std::uint64_t, std::uint64_t) {}
void StallMount::takeDown() {}
