#pragma once

#include <string>
#include <vector>

// Card images made with the real formatting and file tools (tests/card_image.sh), kept
// under /var/tmp between runs, named after a hash of the script, the steps and the
// files copied on, so a changed recipe makes a new image.

// The tools the images need are all here; otherwise why not, for a skip.
bool CardToolsPresent(std::string& why);

// The image the steps make; "{0}", "{1}"... in a step stand for `files`' paths. Empty,
// with the script's complaint in `why`, when it could not be made. The image is shared
// between tests: only read it.
std::string CardImage(const std::vector<std::string>& steps, const std::vector<std::string>& files, std::string& why);
