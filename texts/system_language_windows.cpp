#include <windows.h>

#include "texts/text_language.h"

TextLanguage SystemTextLanguage() {
  // The display language the user chose for Windows, whatever the code page or the
  // regional formats.
  return PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_CHINESE ? TextLanguage::Chinese : TextLanguage::English;
}
