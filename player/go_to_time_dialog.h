#pragma once

#include <QDialog>
#include <cstdint>

#include "recording/header_scan.h"

class TimeField;
class QLabel;
class QPushButton;

// The "Go to time" dialog: one field for a recorded date and time, to the second, in the
// order and digits of the frame's date and time texts; what the last Go found; the
// recording's first and last recorded times; Go and Close. It does not block the main
// window and stays open after Go.
class GoToTimeDialog : public QDialog {
  Q_OBJECT
 public:
  explicit GoToTimeDialog(QWidget* parent = nullptr);

  TimeField* timeField;
  QLabel* statusLabel;
  QLabel* firstLabel;
  QLabel* lastLabel;
  QPushButton* goButton;
  QPushButton* closeButton;

  // The typed time in seconds since 2000-01-01 00:00:00, as headers are counted; -1
  // while the field holds no possible date and time.
  std::int64_t typedSeconds() const;
  // Puts a frame's date and time texts ("2010/04/02", "15:30:12") in the field; false,
  // the field unchanged, for texts that are no date and time it can hold (placeholders).
  bool setTyped(const QString& dateText, const QString& timeText);
  // The first and last recorded frames' stamps; null for one not known.
  void setRange(const BlockStamp* first, const BlockStamp* last);

 signals:
  // Go was pressed (or Return typed) with the field holding `seconds`. A field that
  // holds no possible date and time is not searched: the dialog says what is wrong.
  void goRequested(std::int64_t seconds);
};
