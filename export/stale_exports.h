#pragma once

#include <string>

// Exports written where the file system makes no unnamed files (FAT and exFAT cards,
// some network shares) leave their hidden temporaries behind when the program is
// killed or ends during one. The folders they went to are remembered in a small list,
// and the next start of the program removes them: only names that are its own
// temporaries (hidden, ending in kStagedMarker), only regular files, and only those
// no running export holds locked.

// Adds `folder` to the list at `listPath`, which keeps the latest folders only.
// False when the list cannot be written.
bool RememberExportFolder(const std::string& listPath, const std::string& folder);

// Removes the stale temporaries of every folder in the list at `listPath` and keeps
// in the list only the folders where some may still be (one busy, or the folder not
// there now: a card taken out). May wait on a medium that does not answer: run it
// off the window's thread.
void RemoveStaleExports(const std::string& listPath);
