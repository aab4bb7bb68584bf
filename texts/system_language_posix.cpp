/*
 * Hands over the locale variables with the overriding one first; getenv gives null for an unset
 * one, which LanguageOfLocaleNames skips.
 */
#include <cstdlib>

#include "texts/text_language.h"

TextLanguage SystemTextLanguage() {
  return LanguageOfLocaleNames(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG"));
}
