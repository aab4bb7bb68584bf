#pragma once

#include <string>

// Which column of the text tables the program shows: the Chinese one where the system's
// language is Chinese, the English one everywhere else. Chosen once at start-up, before
// any window is built; read from any thread.

enum class TextLanguage { English, Chinese };

// The column the text tables' shown() gives; English until set.
TextLanguage ShownLanguage();
// Sets the column shown() gives.
void SetShownLanguage(TextLanguage language);

// The language a POSIX system's locale settings name for messages: the first of
// LC_ALL, LC_MESSAGES and LANG that is set and not empty; Chinese for a name that
// starts "zh" ("zh_CN.UTF-8", "zh_TW", "zh"), English for any other and for none.
TextLanguage LanguageOfLocaleNames(const char* lcAll, const char* lcMessages, const char* lang);

// The system's language for the user's texts: on Linux its locale settings, on Windows the
// user's display language.
TextLanguage SystemTextLanguage();
