#include "salvage/udisks_opener.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <systemd/sd-bus.h>
#include <vector>

namespace {

constexpr const char* kService = "org.freedesktop.UDisks2";
constexpr const char* kBlockInterface = "org.freedesktop.UDisks2.Block";
// How often the wait looks at the stop flag.
constexpr std::uint64_t kStopLookMicroseconds = 100'000;

struct BusClose {
  void operator()(sd_bus* bus) const { sd_bus_flush_close_unref(bus); }
};
struct MessageUnref {
  void operator()(sd_bus_message* message) const { sd_bus_message_unref(message); }
};
struct SlotUnref {
  void operator()(sd_bus_slot* slot) const { sd_bus_slot_unref(slot); }
};
using Bus = std::unique_ptr<sd_bus, BusClose>;
using Message = std::unique_ptr<sd_bus_message, MessageUnref>;
using Slot = std::unique_ptr<sd_bus_slot, SlotUnref>;

// One method call's answer: the reply, or the error it came back with.
struct Answer {
  Message reply;
  sd_bus_error error = SD_BUS_ERROR_NULL;
  bool done = false;
  bool stopped = false;

  Answer() = default;
  Answer(const Answer&) = delete;
  Answer& operator=(const Answer&) = delete;
  ~Answer() { sd_bus_error_free(&error); }

  bool failed() const { return sd_bus_error_is_set(&error); }
  bool is(const char* name) const { return sd_bus_error_has_name(&error, name); }
  void failWith(int r) {
    sd_bus_error_free(&error);
    sd_bus_error_set_errno(&error, r);
    done = true;
  }
};

int OnReply(sd_bus_message* message, void* userdata, sd_bus_error*) {
  auto* answer = static_cast<Answer*>(userdata);
  answer->done = true;
  if (sd_bus_message_is_method_error(message, nullptr)) {
    sd_bus_error_copy(&answer->error, sd_bus_message_get_error(message));
  } else {
    answer->reply.reset(sd_bus_message_ref(message));
  }
  return 0;
}

// Sends `request` and waits for its answer, or for `stop`. The bus times the call out
// itself (a NoReply error) after kUdisksAnswerMicroseconds.
void Call(sd_bus* bus, sd_bus_message* request, const std::atomic<bool>& stop, Answer& answer) {
  sd_bus_slot* slot = nullptr;
  int r = sd_bus_call_async(bus, &slot, request, OnReply, &answer, kUdisksAnswerMicroseconds);
  if (r < 0) return answer.failWith(r);
  const Slot pending(slot);  // dropping it forgets the call, so a late reply finds no one
  while (!answer.done) {
    if (stop.load()) {
      answer.stopped = true;
      return;
    }
    r = sd_bus_process(bus, nullptr);
    if (r < 0) return answer.failWith(r);
    if (r > 0) continue;
    r = sd_bus_wait(bus, kStopLookMicroseconds);
    if (r < 0 && r != -EINTR) return answer.failWith(r);
  }
}

bool StartsWith(const char* name, const char* start) {
  return name != nullptr && std::strncmp(name, start, std::strlen(start)) == 0;
}

std::string Words(const Answer& answer) {
  std::string words = answer.error.name != nullptr ? answer.error.name : "";
  if (answer.error.message != nullptr && *answer.error.message != '\0') {
    words += (words.empty() ? "" : ": ") + std::string(answer.error.message);
  }
  return words;
}

// What a failed call's error says of why udisks2 did not open the device.
UdisksOpening Refusal(const Answer& answer) {
  UdisksOpening opening;
  opening.detail = Words(answer);
  if (answer.stopped) {
    opening.answer = UdisksAnswer::Stopped;
  } else if (answer.is(SD_BUS_ERROR_SERVICE_UNKNOWN) || answer.is(SD_BUS_ERROR_NAME_HAS_NO_OWNER) ||
             StartsWith(answer.error.name, "org.freedesktop.DBus.Error.Spawn.")) {
    opening.answer = UdisksAnswer::NoService;
  } else if (StartsWith(answer.error.name, "org.freedesktop.UDisks2.Error.NotAuthorized") ||
             answer.is(SD_BUS_ERROR_ACCESS_DENIED) || answer.is(SD_BUS_ERROR_INTERACTIVE_AUTHORIZATION_REQUIRED)) {
    opening.answer = UdisksAnswer::NotAuthorised;  // NotAuthorized, NotAuthorizedCanObtain, NotAuthorizedDismissed
  } else if (answer.is(SD_BUS_ERROR_NO_REPLY) || answer.is(SD_BUS_ERROR_TIMEOUT)) {
    opening.answer = UdisksAnswer::NoAnswer;
  } else {
    opening.answer = UdisksAnswer::Failed;
  }
  return opening;
}

// A failure on this side: the message could not be made or the answer not read.
void FailedAt(UdisksOpening& opening, const char* method) {
  opening.answer = UdisksAnswer::Failed;
  opening.detail = std::string(method) + ": " + std::strerror(EBADMSG);
}

Message NewCall(sd_bus* bus, const char* object, const char* interface, const char* method) {
  sd_bus_message* message = nullptr;
  if (sd_bus_message_new_method_call(bus, &message, kService, object, interface, method) < 0) return {};
  return Message(message);
}

// The block objects udisks2 gives for the device's path; empty when it knows none.
bool ReadObjectPaths(sd_bus_message* reply, std::vector<std::string>& objects) {
  if (sd_bus_message_enter_container(reply, 'a', "o") < 0) return false;
  const char* object = nullptr;
  int r = 0;
  while ((r = sd_bus_message_read(reply, "o", &object)) > 0) objects.emplace_back(object);
  return r == 0;
}

// Reads the Block properties of one object, setting `matches` when its DeviceNumber is
// `deviceNumber`; false when the answer cannot be read.
bool BlockHasNumber(sd_bus_message* reply, std::uint64_t deviceNumber, bool& matches) {
  if (sd_bus_message_enter_container(reply, 'a', "{sv}") < 0) return false;
  int r = 0;
  while ((r = sd_bus_message_enter_container(reply, 'e', "sv")) > 0) {
    const char* name = nullptr;
    if (sd_bus_message_read(reply, "s", &name) < 0) return false;
    if (std::strcmp(name, "DeviceNumber") == 0) {
      std::uint64_t number = 0;
      if (sd_bus_message_read(reply, "v", "t", &number) < 0) return false;
      matches = matches || number == deviceNumber;
    } else if (sd_bus_message_skip(reply, "v") < 0) {
      return false;
    }
    if (sd_bus_message_exit_container(reply) < 0) return false;
  }
  return r == 0 && sd_bus_message_exit_container(reply) >= 0;
}

// The block objects among all udisks2 keeps (GetManagedObjects) whose DeviceNumber is
// the device's: for a udisks2 without ResolveDevice, or a path it does not know.
bool FindObjectsByNumber(sd_bus_message* reply, std::uint64_t deviceNumber, std::vector<std::string>& objects) {
  if (sd_bus_message_enter_container(reply, 'a', "{oa{sa{sv}}}") < 0) return false;
  int r = 0;
  while ((r = sd_bus_message_enter_container(reply, 'e', "oa{sa{sv}}")) > 0) {
    const char* object = nullptr;
    if (sd_bus_message_read(reply, "o", &object) < 0) return false;
    const std::string path = object;
    if (sd_bus_message_enter_container(reply, 'a', "{sa{sv}}") < 0) return false;
    bool matches = false;
    int i = 0;
    while ((i = sd_bus_message_enter_container(reply, 'e', "sa{sv}")) > 0) {
      const char* interface = nullptr;
      if (sd_bus_message_read(reply, "s", &interface) < 0) return false;
      if (std::strcmp(interface, kBlockInterface) == 0) {
        if (!BlockHasNumber(reply, deviceNumber, matches)) return false;
      } else if (sd_bus_message_skip(reply, "a{sv}") < 0) {
        return false;
      }
      if (sd_bus_message_exit_container(reply) < 0) return false;
    }
    if (i < 0 || sd_bus_message_exit_container(reply) < 0 || sd_bus_message_exit_container(reply) < 0) return false;
    if (matches) objects.push_back(path);
  }
  return r == 0;
}

// Asks udisks2 which block objects stand for the device; sets `refusal` when the
// asking itself failed.
std::vector<std::string> BlockObjects(sd_bus* bus, const std::string& devicePath, std::uint64_t deviceNumber,
                                      const std::atomic<bool>& stop, UdisksOpening& refusal) {
  std::vector<std::string> objects;
  const Message resolve =
      NewCall(bus, "/org/freedesktop/UDisks2/Manager", "org.freedesktop.UDisks2.Manager", "ResolveDevice");
  if (!resolve || sd_bus_message_append(resolve.get(), "a{sv}", 1, "path", "s", devicePath.c_str()) < 0 ||
      sd_bus_message_append(resolve.get(), "a{sv}", 0) < 0) {
    FailedAt(refusal, "ResolveDevice");
    return objects;
  }
  Answer resolved;
  Call(bus, resolve.get(), stop, resolved);
  if (!resolved.stopped && !resolved.failed() && ReadObjectPaths(resolved.reply.get(), objects) && !objects.empty()) {
    return objects;
  }
  objects.clear();
  if (resolved.stopped || (resolved.failed() && !resolved.is(SD_BUS_ERROR_UNKNOWN_METHOD))) {
    refusal = Refusal(resolved);
    return objects;
  }
  // An older udisks2 without ResolveDevice, or a name for the device it does not keep.
  const Message list = NewCall(bus, "/org/freedesktop/UDisks2", "org.freedesktop.DBus.ObjectManager", "GetManagedObjects");
  if (!list) {
    FailedAt(refusal, "GetManagedObjects");
    return objects;
  }
  Answer listed;
  Call(bus, list.get(), stop, listed);
  if (listed.stopped || listed.failed()) {
    refusal = Refusal(listed);
  } else if (!FindObjectsByNumber(listed.reply.get(), deviceNumber, objects)) {
    objects.clear();
    FailedAt(refusal, "GetManagedObjects");
  } else if (objects.empty()) {
    refusal.answer = UdisksAnswer::UnknownDevice;
  }
  return objects;
}

// True when `fd` is the block device numbered `deviceNumber`, open for reading only.
bool IsThatDeviceReadOnly(int fd, std::uint64_t deviceNumber) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISBLK(st.st_mode) || st.st_rdev != deviceNumber) return false;
  const int flags = ::fcntl(fd, F_GETFL);
  return flags >= 0 && (flags & O_ACCMODE) == O_RDONLY;
}

}  // namespace

UdisksOpening OpenThroughUdisks(const std::string& devicePath, std::uint64_t deviceNumber,
                                const std::atomic<bool>& stop) {
  UdisksOpening opening;
  sd_bus* opened = nullptr;
  const int r = sd_bus_open_system(&opened);
  if (r < 0) {
    opening.answer = UdisksAnswer::NoBus;
    opening.detail = std::strerror(-r);
    return opening;
  }
  const Bus bus(opened);
  // udisks2's authority may ask the user (a password prompt) before it answers.
  sd_bus_set_allow_interactive_authorization(bus.get(), 1);

  const std::vector<std::string> objects = BlockObjects(bus.get(), devicePath, deviceNumber, stop, opening);
  if (objects.empty()) return opening;

  const Message open = NewCall(bus.get(), objects.front().c_str(), kBlockInterface, "OpenDevice");
  if (!open || sd_bus_message_append(open.get(), "sa{sv}", "r", 1, "auth.no_user_interaction", "b", 0) < 0) {
    FailedAt(opening, "OpenDevice");
    return opening;
  }
  Answer answer;
  Call(bus.get(), open.get(), stop, answer);
  if (answer.stopped || answer.failed()) return Refusal(answer);
  int fd = -1;
  if (sd_bus_message_read(answer.reply.get(), "h", &fd) < 0) {
    FailedAt(opening, "OpenDevice");
    return opening;
  }
  // The reply owns the descriptor it carries; ours is a copy that outlives it.
  FileHandle file(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
  if (!file.isOpen()) {
    opening.answer = UdisksAnswer::Failed;
    opening.detail = std::strerror(errno);
    return opening;
  }
  if (!IsThatDeviceReadOnly(file.fd(), deviceNumber)) {
    opening.answer = UdisksAnswer::WrongDevice;
    return opening;
  }
  opening.answer = UdisksAnswer::Opened;
  opening.file = std::move(file);
  return opening;
}
