#include "clock_text.h"

namespace {

// The long time format less its time-zone fields ('t'), outside quoted literals.
QString TimeFormatWithoutZone(const QLocale& locale) {
  const QString format = locale.timeFormat(QLocale::LongFormat);
  QString out;
  bool quoted = false;
  for (const QChar c : format) {
    if (c == '\'') quoted = !quoted;
    if (!quoted && c == 't') continue;
    out += c;
  }
  return out.simplified();
}

}  // namespace

QString ClockText(const QDateTime& now, const QLocale& locale) {
  const QString date = locale.toString(now.date(), QLocale::ShortFormat);
  const QTime time = now.time();
  if (time.hour() == 0 && time.minute() == 0 && time.second() == 0) return date;
  return date + ' ' + locale.toString(time, TimeFormatWithoutZone(locale));
}
