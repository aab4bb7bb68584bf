#include "player/go_to_time_dialog.h"

#include <QDateTimeEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "look/qt_text.h"
#include "recording/recording_format.h"
#include "texts/text_table.h"
#include "recording/time_search.h"

namespace {

// Recorded times are the recorder's clock fields as they stand: no time zone, no
// daylight-saving gaps in which a typed time could not exist.
QDateTime FieldTime(const QDate& date, const QTime& time) { return QDateTime(date, time, Qt::UTC); }

QString RangeText(const TextRow& row, const BlockStamp* stamp) {
  return Text(row).arg(QString::fromStdString(StampText(stamp)));
}

}  // namespace

GoToTimeDialog::GoToTimeDialog(QWidget* parent) : QDialog(parent) {
  const GoToTimeTextTable& t = GoToTimeTexts();
  setWindowTitle(Text(t.title));
  setModal(false);

  auto* fieldLabel = new QLabel(Text(t.recordedTime), this);
  timeField = new QDateTimeEdit(this);
  timeField->setTimeSpec(Qt::UTC);
  // The year byte counts from 2000 and reaches 2255.
  timeField->setDateTimeRange(FieldTime(QDate(2000, 1, 1), QTime(0, 0, 0)),
                              FieldTime(QDate(2255, 12, 31), QTime(23, 59, 59)));
  timeField->setDisplayFormat("yyyy/MM/dd HH:mm:ss");
  timeField->setDateTime(FieldTime(QDate(2000, 1, 1), QTime(0, 0, 0)));
  fieldLabel->setBuddy(timeField);

  // One line for each thing said, never cut: the dialog widens to the longest.
  statusLabel = new QLabel(this);
  firstLabel = new QLabel(this);
  lastLabel = new QLabel(this);
  setRange(nullptr, nullptr);

  goButton = new QPushButton(Text(t.go), this);
  goButton->setDefault(true);
  closeButton = new QPushButton(Text(t.close), this);
  closeButton->setAutoDefault(false);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(goButton);
  buttons->addWidget(closeButton);
  auto* layout = new QVBoxLayout(this);
  layout->setSizeConstraint(QLayout::SetMinimumSize);
  layout->addWidget(fieldLabel);
  layout->addWidget(timeField);
  layout->addWidget(statusLabel);
  layout->addWidget(firstLabel);
  layout->addWidget(lastLabel);
  layout->addLayout(buttons);

  connect(goButton, &QPushButton::clicked, this, [this] { emit goRequested(typedSeconds()); });
  connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);
}

std::int64_t GoToTimeDialog::typedSeconds() const {
  const QDateTime typed = timeField->dateTime();
  const QDate d = typed.date();
  const QTime t = typed.time();
  return RecordedSeconds(d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second());
}

bool GoToTimeDialog::setTyped(const QString& dateText, const QString& timeText) {
  const QDate date = QDate::fromString(dateText, "yyyy/MM/dd");
  const QTime time = QTime::fromString(timeText, "HH:mm:ss");
  const QDateTime typed = FieldTime(date, time);
  if (!date.isValid() || !time.isValid() || typed < timeField->minimumDateTime() ||
      typed > timeField->maximumDateTime()) {
    return false;
  }
  timeField->setDateTime(typed);
  return true;
}

void GoToTimeDialog::setRange(const BlockStamp* first, const BlockStamp* last) {
  const GoToTimeTextTable& t = GoToTimeTexts();
  firstLabel->setText(RangeText(t.firstRecorded, first));
  lastLabel->setText(RangeText(t.lastRecorded, last));
}
