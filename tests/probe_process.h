#pragma once

#include <string>

// The program `name` in the folder of the running test program, where the build puts
// the tests' helper programs.
std::string ProgramBesideThisOne(const std::string& name);

// The player's program `program` run as a process of its own in `startDir` on
// `recording`, its standard input and output piped here; killed, if still running, when
// this goes.
class Probe {
 public:
  Probe(const std::string& program, const std::string& recording, const std::string& startDir);
  ~Probe();
  Probe(const Probe&) = delete;
  Probe& operator=(const Probe&) = delete;

  // Waits up to ten seconds for the line `line` on the program's output.
  bool waitForLine(const std::string& line);
  // Sends `command` and a newline to the program's input.
  void send(const std::string& command) const;
  // Milliseconds until the program ended, waiting up to ten seconds; -1 if it did not.
  // `endedWell` tells whether it exited by itself with status 0.
  long millisecondsToEnd(bool& endedWell);
  // Ends the program at once, as the system ends one it must stop (nothing of the
  // program runs on), and waits until it is gone.
  void kill();

 private:
  // Takes the whole lines read so far off what is pending, up to `line`; true once it
  // was among them.
  bool takeLine(const std::string& line);

  long m_pid = -1;
  void* m_process = nullptr;  // Windows: the process's handle
  int m_in = -1;
  int m_out = -1;
  std::string m_pending;
};
