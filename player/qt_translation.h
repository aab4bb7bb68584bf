#pragma once

#include "texts/text_language.h"

class QCoreApplication;

// Qt's own words (the standard buttons of the boxes and dialogs, the file dialog) in
// `language`, from the Qt translations installed on the system; English needs none.
// True when Qt now speaks `language`.
bool InstallQtTranslation(QCoreApplication& app, TextLanguage language);
