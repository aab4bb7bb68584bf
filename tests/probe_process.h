#pragma once

#include <string>

// The player's program `program` run as a process of its own in `startDir` on
// `recording`, its standard input and output piped here; killed, if still running, when
// this goes. Linux's: on Windows a case that makes one fails (the cases that do skip
// there first, on the stalling mount).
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

 private:
  long m_pid = -1;
  int m_in = -1;
  int m_out = -1;
  std::string m_pending;
};
