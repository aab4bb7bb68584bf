/*
 * Keeps the one process-wide language that TextRow::shown() reads at each call, and works out a
 * language from locale names. Working it out does not set it: the result has to be passed to
 * SetShownLanguage.
 */
#include "texts/text_language.h"

#include <atomic>
#include <cstring>

namespace {

// Relaxed order is enough, since the value stands alone and no other data is published through it.
std::atomic<TextLanguage> g_shown{TextLanguage::English};

}  // namespace

TextLanguage ShownLanguage() { return g_shown.load(std::memory_order_relaxed); }

void SetShownLanguage(TextLanguage language) { g_shown.store(language, std::memory_order_relaxed); }

TextLanguage LanguageOfLocaleNames(const char* lcAll, const char* lcMessages, const char* lang) {
  for (const char* name : {lcAll, lcMessages, lang}) {
    // Empty counts as unset: an empty LC_ALL with LANG "zh_CN.UTF-8" gives Chinese.
    if (name == nullptr || *name == '\0') continue;
    // The first name that is set decides, whatever follows: LC_ALL "C" with LANG "zh_CN.UTF-8"
    // gives English.
    return std::strncmp(name, "zh", 2) == 0 ? TextLanguage::Chinese : TextLanguage::English;
  }
  return TextLanguage::English;
}
