#include "timesync/clock_text.h"

#include <vector>

namespace {

// One piece of a date or time format: a run of one pattern letter, a quoted literal
// (quotes included) or a run of other characters.
struct Piece {
  enum Kind { Field, Quoted, Plain } kind;
  QString text;
};

bool IsPatternLetter(QChar c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

std::vector<Piece> Split(const QString& format) {
  std::vector<Piece> pieces;
  for (int i = 0; i < format.size();) {
    const QChar c = format[i];
    int j = i + 1;
    Piece::Kind kind = Piece::Plain;
    if (c == '\'') {
      kind = Piece::Quoted;
      while (j < format.size() && format[j] != '\'') ++j;
      j = std::min<int>(j + 1, format.size());
    } else if (IsPatternLetter(c)) {
      kind = Piece::Field;
      const bool amPm = (c == 'a' || c == 'A') && j < format.size() && (format[j] == 'p' || format[j] == 'P');
      if (amPm) ++j;  // "AP", "ap", "Ap", "aP": the AM/PM marker
      while (!amPm && j < format.size() && format[j] == c) ++j;
    } else {
      while (j < format.size() && format[j] != '\'' && !IsPatternLetter(format[j])) ++j;
    }
    pieces.push_back({kind, format.mid(i, j - i)});
    i = j;
  }
  return pieces;
}

bool IsSeparator(QChar c) {
  return c.isSpace() || c == ',' || c == QChar(0x060C) || c == QChar(0x3001) || c == QChar(0xFF0C);
}

QChar ClosingBracket(QChar open) {
  switch (open.unicode()) {
    case '(': return ')';
    case '[': return ']';
    case 0xFF08: return QChar(0xFF09);  // full-width brackets
    case 0xFF3B: return QChar(0xFF3D);
    default: return QChar();
  }
}

void TrimSeparatorsAtEnd(QString& s) {
  while (!s.isEmpty() && IsSeparator(s.back())) s.chop(1);
}
void TrimSeparatorsAtStart(QString& s) {
  while (!s.isEmpty() && IsSeparator(s.front())) s.remove(0, 1);
}

// Takes out the field at `at` and what only went with it: a pair of brackets around it,
// and the separators between it and its neighbours. Between two remaining pieces one
// blank stays.
void RemoveField(std::vector<Piece>& pieces, std::size_t at) {
  QString none;
  const bool hasBefore = at > 0 && pieces[at - 1].kind == Piece::Plain;
  const bool hasAfter = at + 1 < pieces.size() && pieces[at + 1].kind == Piece::Plain;
  QString& before = hasBefore ? pieces[at - 1].text : none;
  QString& after = hasAfter ? pieces[at + 1].text : none;
  const bool hadBlank = (!before.isEmpty() && before.back().isSpace()) || (!after.isEmpty() && after.front().isSpace());
  TrimSeparatorsAtEnd(before);
  TrimSeparatorsAtStart(after);
  if (!before.isEmpty() && !after.isEmpty()) {
    const QChar close = ClosingBracket(before.back());
    if (!close.isNull() && after.front() == close) {
      before.chop(1);
      after.remove(0, 1);
      TrimSeparatorsAtEnd(before);
      TrimSeparatorsAtStart(after);
    }
  }
  // Keep what stands on either side apart by one blank.
  const bool piecesOnBothSides = at > 0 && at + 1 < pieces.size();
  if (piecesOnBothSides && hadBlank) {
    if (hasBefore) {
      before += ' ';
    } else {
      after.prepend(' ');
    }
  }
  pieces.erase(pieces.begin() + static_cast<std::ptrdiff_t>(at));
}

// `format` with a day period made the AM/PM marker, every field whose letter is not in
// `known` removed, and blanks made single ASCII blanks.
QString Clean(const QString& format, const QString& known) {
  std::vector<Piece> pieces = Split(format);
  for (std::size_t i = 0; i < pieces.size();) {
    Piece& p = pieces[i];
    if (p.kind == Piece::Field && p.text[0] == 'B') {
      p.text = "AP";  // the day period ("in the afternoon") shown as AM/PM
    }
    if (p.kind == Piece::Field && !known.contains(p.text[0])) {
      RemoveField(pieces, i);
      continue;
    }
    ++i;
  }
  QString out;
  for (const Piece& p : pieces) {
    if (p.kind != Piece::Plain) {
      out += p.text;
      continue;
    }
    for (const QChar c : p.text) {
      if (!c.isSpace()) {
        out += c;
      } else if (!out.endsWith(' ')) {
        out += ' ';
      }
    }
  }
  return out.trimmed();
}

}  // namespace

QString ClockDateFormat(const QLocale& locale) { return Clean(locale.dateFormat(QLocale::ShortFormat), "dMy"); }

QString ClockTimeFormat(const QLocale& locale) {
  // The time zone ('t') is not wanted; milliseconds ('z') are no part of a long time.
  return Clean(locale.timeFormat(QLocale::LongFormat), "hHmsaA");
}

QString ClockText(const QDateTime& now, const QLocale& locale) {
  const QString date = locale.toString(now.date(), ClockDateFormat(locale));
  const QTime time = now.time();
  if (time.hour() == 0 && time.minute() == 0 && time.second() == 0) return date;
  return date + ' ' + locale.toString(time, ClockTimeFormat(locale));
}
