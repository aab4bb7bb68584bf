#include "player/qt_translation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

bool InstallQtTranslation(QCoreApplication& app, TextLanguage language) {
  if (language == TextLanguage::English) return true;
  auto* translator = new QTranslator(&app);
  // The text tables' Chinese column is simplified Chinese. A program that carries its own
  // (the Windows zip) has them beside it; otherwise they are Qt's, where Qt keeps them.
  const QLocale chinese(QLocale::Chinese, QLocale::China);
  for (const QString& folder : {QCoreApplication::applicationDirPath() + QStringLiteral("/translations"),
                                QLibraryInfo::path(QLibraryInfo::TranslationsPath)}) {
    if (translator->load(chinese, QStringLiteral("qtbase"), QStringLiteral("_"), folder)) {
      return app.installTranslator(translator);
    }
  }
  delete translator;
  return false;
}
