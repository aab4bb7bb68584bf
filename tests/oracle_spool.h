#pragma once

// The bridge between a Windows test program under Wine and the Linux side: the program
// leaves a request file in a spool folder, the Linux responder (oracle_responder.cpp)
// runs the tool and leaves the answer beside it. Files, because Wine shares the file
// system and nothing else a Linux program can read safely.

#include <filesystem>
#include <optional>
#include <string>

#include "tests/oracle.h"

// The environment variable the Windows test stage names its spool folder in.
extern const char* const kOracleSpoolVariable;

// The request's file contents: a tag, then the folder, the program, whether errors are
// kept and the arguments, each ended by a NUL byte (no argument holds one).
std::string EncodeOracleCall(const OracleCall& call);
// The call back from a request's contents; none when they are not a whole request.
std::optional<OracleCall> DecodeOracleCall(const std::string& bytes);

// The answer's contents: the exit status in decimal, a line break, then the text.
std::string EncodeOracleOutput(const OracleOutput& output);
// The output back from an answer's contents; none when they are not a whole answer.
std::optional<OracleOutput> DecodeOracleOutput(const std::string& bytes);

// The whole of the spool file at `path`; "" when there is none.
std::string ReadSpoolFile(const std::filesystem::path& path);
// Leaves `bytes` at `path`, written beside it first and then given the name, so the
// other side never reads half of them; false when it could not.
bool LeaveSpoolFile(const std::filesystem::path& path, const std::string& bytes);

// Asks the responder watching `spool` to run `call` and waits for its answer, polling,
// for at most `seconds`; status -1 with the reason when none comes.
OracleOutput AskThroughSpool(const std::string& spool, const OracleCall& call, int seconds);
