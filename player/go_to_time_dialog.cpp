/*
 * Builds the dialog that asks for a recorded time and reports on it, without searching itself. Go
 * reads the field: a possible time is sent out as seconds through goRequested, and any other is
 * explained in the status line. The owner of the dialog fills the field from a frame's texts with
 * setTyped and the two range lines with setRange.
 */
#include "player/go_to_time_dialog.h"

#include "player/time_field.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "look/qt_text.h"
#include "recording/recording_format.h"
#include "recording/time_search.h"
#include "texts/text_table.h"

namespace {

// A stamp not known is null and is passed on as it is; StampText supplies the text for either
// case.
QString RangeText(const TextRow& row, const BlockStamp* stamp) {
  return Text(row).arg(QString::fromStdString(StampText(stamp)));
}

// The line that says why `typed`, shown as `shown`, is not searched.
QString ProblemText(const TypedTime& typed, const QString& shown) {
  const GoToTimeTextTable& t = GoToTimeTexts();
  const auto& f = typed.fields;
  // The positions rely on the field's fixed layout: in "2011/02/30 15:30:12" the first 10
  // characters are the date and the time starts at 11. For that date the Day line names 2011/02/30
  // and the 28 days of its month. None is listed to complete the switch; the Go handler calls this
  // only for a problem.
  switch (typed.problem) {
    case TypedTimeProblem::None:
    case TypedTimeProblem::Incomplete: return Text(t.incompleteTime);
    case TypedTimeProblem::Year: return Text(t.noSuchYear).arg(f[0]);
    case TypedTimeProblem::Month: return Text(t.noSuchMonth).arg(shown.left(10)).arg(f[1]);
    case TypedTimeProblem::Day: return Text(t.noSuchDay).arg(shown.left(10)).arg(DaysInMonth(f[0], f[1]));
    case TypedTimeProblem::Time: return Text(t.noSuchTime).arg(shown.mid(11));
  }
  return {};
}

}  // namespace

GoToTimeDialog::GoToTimeDialog(QWidget* parent) : QDialog(parent) {
  const GoToTimeTextTable& t = GoToTimeTexts();
  setWindowTitle(Text(t.title));
  setModal(false);

  auto* fieldLabel = new QLabel(Text(t.recordedTime), this);
  timeField = new TimeField(this);
  timeField->setText(QStringLiteral("2000/01/01 00:00:00"));
  fieldLabel->setBuddy(timeField);

  // One line for each thing said, never cut: the dialog widens to the longest.
  statusLabel = new QLabel(this);
  firstLabel = new QLabel(this);
  lastLabel = new QLabel(this);
  // The range lines are filled through the same call that later changes them, so the labels have
  // to exist by now.
  setRange(nullptr, nullptr);

  goButton = new QPushButton(Text(t.go), this);
  goButton->setDefault(true);
  closeButton = new QPushButton(Text(t.close), this);
  // A focused button with auto-default would take Return for itself; without it, Return stays with
  // Go.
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

  connect(goButton, &QPushButton::clicked, this, [this] {
    const TypedTime typed = timeField->typed();
    if (typed.problem != TypedTimeProblem::None) {
      statusLabel->setText(ProblemText(typed, QString::fromStdString(timeField->shownText())));
      return;
    }
    emit goRequested(typed.seconds);
  });
  // What was said about the text before no longer holds for the one typed now.
  connect(timeField, &QLineEdit::textEdited, statusLabel, &QLabel::clear);
  connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);
}

std::int64_t GoToTimeDialog::typedSeconds() const { return timeField->typed().seconds; }

bool GoToTimeDialog::setTyped(const QString& dateText, const QString& timeText) {
  const QString text = dateText + QLatin1Char(' ') + timeText;
  // Checked before the field is touched, so refused texts leave what the user typed in place.
  if (ParseTypedTime(text.toStdString()).problem != TypedTimeProblem::None) return false;
  timeField->setText(text);
  // Selected, so that typing next starts from the whole text.
  timeField->selectAll();
  return true;
}

void GoToTimeDialog::setRange(const BlockStamp* first, const BlockStamp* last) {
  const GoToTimeTextTable& t = GoToTimeTexts();
  firstLabel->setText(RangeText(t.firstRecorded, first));
  lastLabel->setText(RangeText(t.lastRecorded, last));
}
