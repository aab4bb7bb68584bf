#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

// The time-sync window's clock: the date in the locale's short date format, a blank,
// and the time in its long time format without a time-zone name. The time is left
// out when it is exactly 0:00:00.
QString ClockText(const QDateTime& now, const QLocale& locale);
