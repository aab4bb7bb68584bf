#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QStringList>

class QWidget;

// The family of every window text: a sans-serif with a real bold face, so bold captions
// stay bold whatever the desktop's default font is.
inline constexpr char kWindowFamily[] = "DejaVu Sans";
// A narrow family for the time-sync window's large clock: at 32 pixels a whole date and
// time, Japanese ones included, fits between the clock's left edge and the window's.
inline constexpr char kClockFamily[] = "Liberation Sans Narrow";
// Where characters the families above lack, Chinese above all, are taken from.
inline constexpr char kChineseFamily[] = "WenQuanYi Micro Hei";

// The windows' colours.
inline const QColor kNavy(0x00, 0x00, 0x80);
inline const QColor kPurple(0x80, 0x00, 0x80);
inline const QColor kRed(0xFF, 0x00, 0x00);
inline const QColor kTeal(0x00, 0x80, 0x80);
inline const QColor kLime(0x00, 0xFF, 0x00);
inline const QColor kBlue(0x00, 0x00, 0xFF);
// The fill of the main window's sunken panels.
inline const QColor kDesktop(0x3A, 0x6E, 0xA5);

// Adds the fonts in the folder "fonts" beside the program, for where the families above
// are not the system's own (the Windows zip). Needs the application object.
void AddFontsBesideProgram();

// `family` first, then the Chinese fallback.
QStringList WindowFamilies(const char* family = kWindowFamily);
// `font` with its families set to WindowFamilies(family), size and weight kept.
QFont WithWindowFamilies(QFont font, const char* family = kWindowFamily);
// A window font of `pixelSize` pixels, bold or not.
QFont WindowFont(int pixelSize, bool bold, const char* family = kWindowFamily);

// Sets `colour` for `role` in the active and inactive groups only, so a disabled widget
// keeps the platform's disabled look.
void SetEnabledColour(QPalette& palette, QPalette::ColorRole role, const QColor& colour);
// The same on `widget`'s own palette.
void SetEnabledColour(QWidget* widget, QPalette::ColorRole role, const QColor& colour);
// A caption's colour while enabled, for buttons and labels alike; a disabled control
// shows the platform's disabled look.
void SetTextColour(QWidget* widget, const QColor& colour);
// Fills `widget`'s background with `colour`.
void SetBackground(QWidget* widget, const QColor& colour);
