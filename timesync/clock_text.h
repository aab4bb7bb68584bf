#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

// The time-sync window's clock: the date in the locale's short date format, a blank,
// and the time in its long time format without a time-zone name. The time is left
// out when it is exactly 0:00:00.
QString ClockText(const QDateTime& now, const QLocale& locale);

// The locale's short date format, cleaned as below.
QString ClockDateFormat(const QLocale& locale);
// The locale's long time format with the time-zone field taken out together with the
// brackets, comma and blanks that only went with it; a day-period letter becomes the
// AM/PM marker and any other letter unknown to the formatter is dropped. Blanks are
// single ASCII blanks, none at either end.
QString ClockTimeFormat(const QLocale& locale);
