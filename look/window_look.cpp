/*
 * Supplies the fonts and palette colours of the windows. Fonts carry a list of families, so a
 * character the first one lacks can come from kChineseFamily. Widget colours are changed on a copy
 * of the palette that is then set back, which keeps the other roles.
 */
#include "look/window_look.h"

#include <QCoreApplication>
#include <QDir>
#include <QFontDatabase>
#include <QWidget>

QStringList WindowFamilies(const char* family) {
  return {QString::fromLatin1(family), QString::fromLatin1(kChineseFamily)};
}

void AddFontsBesideProgram() {
  const QDir fonts(QCoreApplication::applicationDirPath() + "/fonts");
  for (const QString& name : fonts.entryList(QDir::Files)) QFontDatabase::addApplicationFont(fonts.filePath(name));
}

QFont WithWindowFamilies(QFont font, const char* family) {
  font.setFamilies(WindowFamilies(family));
  return font;
}

QFont WindowFont(int pixelSize, bool bold, const char* family) {
  QFont font = WithWindowFamilies(QFont(), family);
  font.setPixelSize(pixelSize);
  font.setBold(bold);
  return font;
}

void SetEnabledColour(QPalette& palette, QPalette::ColorRole role, const QColor& colour) {
  // The Disabled group is left as it was, so a disabled control can still look different.
  palette.setColor(QPalette::Active, role, colour);
  palette.setColor(QPalette::Inactive, role, colour);
}

void SetEnabledColour(QWidget* widget, QPalette::ColorRole role, const QColor& colour) {
  QPalette p = widget->palette();
  SetEnabledColour(p, role, colour);
  widget->setPalette(p);
}

void SetTextColour(QWidget* widget, const QColor& colour) {
  // Push buttons draw their captions with ButtonText and labels with WindowText, so setting both
  // serves either kind.
  SetEnabledColour(widget, QPalette::ButtonText, colour);
  SetEnabledColour(widget, QPalette::WindowText, colour);
}

void SetBackground(QWidget* widget, const QColor& colour) {
  QPalette p = widget->palette();
  p.setColor(QPalette::Window, colour);
  widget->setPalette(p);
  // Without this a plain child widget does not paint its Window colour, and its parent shows
  // through.
  widget->setAutoFillBackground(true);
}
