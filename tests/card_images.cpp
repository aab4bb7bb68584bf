/*
 * Builds card images by running a shell script and reuses them between runs. The script, the
 * unexpanded steps and the files' contents are hashed into the image's name, so an existing file
 * of that name is returned at once. Otherwise the script works on a partial file, which gets the
 * final name only after success; a failure hands back the log's text.
 */
#include "tests/card_images.h"

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

#include "export/sha256.h"
#include "tests/test_support.h"

namespace {

std::string Quoted(const std::string& text) {
  std::string out = "'";
  // A single quote can't stand inside single quotes, so it closes them, adds an escaped quote and
  // reopens them: a'b becomes 'a'\''b'.
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

}  // namespace

bool CardToolsPresent(std::string& why) {
  for (const char* tool : {"mkfs.vfat", "mcopy", "mdel", "mkfs.exfat"}) {
    // Looks in /usr/sbin too, which an ordinary user's PATH may lack.
    const std::string probe = std::string("command -v ") + tool + " >/dev/null 2>&1 || test -x /usr/sbin/" + tool;
    if (std::system(probe.c_str()) != 0) {
      why = std::string(tool) + " is not installed (tools/install-deps.sh test installs it)";
      return false;
    }
  }
  return true;
}

std::string CardImage(const std::vector<std::string>& steps, const std::vector<std::string>& files, std::string& why) {
  Sha256 recipe;
  const std::string script = FileText(VANTREL_CARD_IMAGE_SCRIPT);
  recipe.update(script.data(), script.size());
  // The steps as written, not as expanded: the files' paths are temporary, their bytes count.
  std::vector<std::string> expanded;
  for (const std::string& written : steps) {
    // The + 1 hashes the closing zero byte as well, so the steps "ab", "c" and "a", "bc" give
    // different names.
    recipe.update(written.data(), written.size() + 1);
    std::string step = written;
    for (std::size_t i = 0; i < files.size(); ++i) {
      const std::string mark = "{" + std::to_string(i) + "}";
      for (std::size_t at = step.find(mark); at != std::string::npos; at = step.find(mark)) {
        step.replace(at, mark.size(), files[i]);
      }
    }
    expanded.push_back(step);
  }
  for (const std::string& file : files) {
    const std::string bytes = FileText(file);
    recipe.update(bytes.data(), bytes.size());
  }
  const std::string folder = "/var/tmp/vantrel-card-images";
  std::filesystem::create_directories(folder);
  const std::string image = folder + "/" + HexOf(recipe.finish()) + ".img";
  if (std::filesystem::exists(image)) return image;

  // Made under a name of this process's, then renamed: tests running side by side may
  // make the same image at once.
  const std::string partial = image + ".partial-" + std::to_string(::getpid());
  std::filesystem::remove(partial);
  std::string command = "PATH=\"$PATH:/usr/sbin:/sbin\" bash " + Quoted(VANTREL_CARD_IMAGE_SCRIPT) + " " + Quoted(partial);
  for (const std::string& step : expanded) command += " " + Quoted(step);
  const std::string log = partial + ".log";
  command += " >" + Quoted(log) + " 2>&1";
  if (std::system(command.c_str()) != 0) {
    why = "card image steps failed: " + FileText(log);
    std::filesystem::remove(partial);
    std::filesystem::remove(log);
    return {};
  }
  std::filesystem::remove(log);
  // Both names are in one folder, so the rename is a single step and no other test sees a
  // half-made image.
  std::filesystem::rename(partial, image);
  return image;
}
