/*
 * Lets the user choose a stretch of frames and a name, and accepts only once RefuseExport finds
 * nothing against them. The choice lives in the fields as text: each edit updates the time labels,
 * the suggested name and any refusal on show. The frame numbers are stored only when Export
 * succeeds, while the name and the annotated choice are read from the widgets whenever asked for.
 */
#include "player/export_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

#include "player/bookmark_chooser.h"
#include "player/export_messages.h"
#include "recording/file_rules.h"
#include "export/video_export.h"
#include "look/qt_path.h"
#include "look/qt_text.h"
#include "recording/prompts.h"
#include "recording/recording_format.h"
#include "texts/shown_frame_texts.h"

namespace {

// Frame indexes as the GoTo field counts them: up to 65,534.
constexpr int kFrameDigits = 5;

}  // namespace

ExportDialog::ExportDialog(ExportDialogSource source, Prompts& prompts, QWidget* parent)
    : QDialog(parent), m_source(std::move(source)), m_prompts(prompts) {
  const ExportTextTable& t = ExportTexts();
  setWindowTitle(Text(t.dialogTitle));
  setModal(true);

  // Keeps out signs and letters but not numbers past the end: 99999 passes here whatever the
  // recording's length, and an emptied field is possible too. readFrame does the real check.
  const auto* digits =
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{1,%1}").arg(kFrameDigits)), this);
  fromEdit = new QLineEdit(QString::number(m_source.shownFrame), this);
  // The count is unsigned, so an empty recording needs its own case: 0 - 1 would wrap round to
  // 4294967295. With 1000 frames the field starts at 999.
  toEdit = new QLineEdit(QString::number(m_source.frameCount == 0 ? 0 : m_source.frameCount - 1), this);
  for (QLineEdit* edit : {fromEdit, toEdit}) edit->setValidator(digits);
  fromTimeLabel = new QLabel(this);
  toTimeLabel = new QLabel(this);
  fromBookmark = new BookmarkChooser(m_source.bookmarks, *fromEdit, this);
  toBookmark = new BookmarkChooser(m_source.bookmarks, *toEdit, this);
  m_suggested = suggestedName(m_source.shownFrame);
  nameEdit = new QLineEdit(PathToQt(m_suggested), this);
  nameEdit->setMinimumWidth(360);
  browseButton = new QPushButton(Text(t.browse), this);
  // Off at first: the copy takes as long again and more room than the video, and the
  // video itself is what is exact; the copy is for handing over.
  annotatedCheck = new QCheckBox(Text(t.annotatedCopy), this);
  refusalLabel = new QLabel(this);
  refusalLabel->setStyleSheet(QStringLiteral("color: #b00000"));
  refusalLabel->setWordWrap(true);

  auto* buttons = new QDialogButtonBox(this);
  exportButton = buttons->addButton(Text(t.exportButton), QDialogButtonBox::AcceptRole);
  cancelButton = buttons->addButton(Text(t.cancel), QDialogButtonBox::RejectRole);
  exportButton->setDefault(true);

  auto* grid = new QGridLayout(this);
  grid->addWidget(new QLabel(Text(t.fromFrame), this), 0, 0);
  grid->addWidget(fromEdit, 0, 1);
  grid->addWidget(fromTimeLabel, 0, 2);
  grid->addWidget(fromBookmark, 0, 3);
  grid->addWidget(new QLabel(Text(t.toFrame), this), 1, 0);
  grid->addWidget(toEdit, 1, 1);
  grid->addWidget(toTimeLabel, 1, 2);
  grid->addWidget(toBookmark, 1, 3);
  grid->addWidget(new QLabel(Text(t.saveAs), this), 2, 0);
  grid->addWidget(nameEdit, 2, 1, 1, 2);
  grid->addWidget(browseButton, 2, 3);
  countingLabel = new QLabel(Text(ShownFrameTexts().exportCounting), this);
  countingLabel->setWordWrap(true);
  grid->addWidget(countingLabel, 3, 0, 1, 4);
  grid->addWidget(annotatedCheck, 4, 0, 1, 4);
  grid->addWidget(refusalLabel, 5, 0, 1, 4);
  grid->addWidget(buttons, 6, 0, 1, 4);

  connect(fromEdit, &QLineEdit::textChanged, this, &ExportDialog::fromChanged);
  connect(toEdit, &QLineEdit::textChanged, this, [this] { toTimeLabel->setText(frameTimeText(toEdit)); });
  // Slots run in the order they were connected, so for From a new suggested name is in place
  // before this looks at the fields again.
  for (QLineEdit* edit : {fromEdit, toEdit, nameEdit}) {
    connect(edit, &QLineEdit::textChanged, this, &ExportDialog::recheckRefusal);
  }
  connect(browseButton, &QPushButton::clicked, this, &ExportDialog::browse);
  connect(exportButton, &QPushButton::clicked, this, &ExportDialog::tryExport);
  connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
  // The fields were filled before their signals were connected, so the first times have to be set
  // by hand.
  fromTimeLabel->setText(frameTimeText(fromEdit));
  toTimeLabel->setText(frameTimeText(toEdit));
}

std::string ExportDialog::videoPath() const { return PathFromQt(nameEdit->text()); }

bool ExportDialog::annotated() const { return annotatedCheck->isChecked(); }

// A frame past the end or a damaged header leaves the base empty, and the name is then the folder
// and the number alone.
std::string ExportDialog::suggestedName(std::uint32_t frame) const {
  std::string base;
  if (frame < m_source.frameCount && m_source.stampOf) {
    const BlockStamp stamp = m_source.stampOf(frame);
    if (stamp.hasPicture) base = CaptureBaseName(stamp);
  }
  const std::string prefix = m_source.captureDir + base;
  const std::string free =
      FirstNumberedName(prefix, ".avi", [](const std::string& name) { return !ExportNamesTaken(name); });
  // With every number taken the dialog refuses the name it suggests.
  return free.empty() ? prefix + std::to_string(kLastNameNumber + 1) + ".avi" : free;
}

// Fails on an empty field and on an index at or past the count, and then leaves `frame` as it was.
// With 1000 frames, 999 is read and 1000 is not; with none, no number is.
bool ExportDialog::readFrame(const QLineEdit* edit, std::uint32_t& frame) const {
  bool ok = false;
  const uint value = edit->text().toUInt(&ok);
  if (!ok || value >= m_source.frameCount) return false;
  frame = value;
  return true;
}

QString ExportDialog::frameTimeText(const QLineEdit* edit) const {
  std::uint32_t frame = 0;
  if (!readFrame(edit, frame) || !m_source.stampOf) return QString();
  const BlockStamp stamp = m_source.stampOf(frame);
  if (!stamp.hasPicture) return QString::fromStdString(StampText(nullptr));
  // The number shown comes from the block's header and can differ from the index typed in the
  // field.
  return Text(ShownFrameTexts().exportFrameStamp)
      .arg(stamp.frameNumber)
      .arg(QString::fromStdString(StampText(&stamp)));
}

void ExportDialog::fromChanged() {
  fromTimeLabel->setText(frameTimeText(fromEdit));
  // The name follows the From frame until the user gives one of their own.
  std::uint32_t frame = 0;
  // The name counts as the user's own as soon as it differs from the last suggestion. m_suggested
  // must therefore change together with the field, or the name would stop following From. While
  // From is unreadable the last suggestion stays.
  if (videoPath() == m_suggested && readFrame(fromEdit, frame)) {
    m_suggested = suggestedName(frame);
    nameEdit->setText(PathToQt(m_suggested));
  }
}

void ExportDialog::browse() {
  const std::string chosen = m_prompts.chooseSaveFile(videoPath());
  if (!chosen.empty()) nameEdit->setText(PathToQt(chosen));
}

// `first` and `last` are both set only if both fields can be read: when From fails, To is not
// looked at. An empty or unreadable field is reported as a frame that is not there.
ExportRefusal ExportDialog::refusal(std::uint32_t& first, std::uint32_t& last) const {
  const bool framesRead = readFrame(fromEdit, first) && readFrame(toEdit, last);
  return framesRead ? RefuseExport(m_source.frameCount, first, last, videoPath())
                    : ExportRefusal{ExportRefusal::Kind::NoSuchFrame};
}

void ExportDialog::recheckRefusal() {
  // Only a refusal on show is looked at again: until Export is pressed, a field being
  // typed into is not found fault with.
  if (refusalLabel->text().isEmpty()) return;
  std::uint32_t first = 0, last = 0;
  // With nothing left to refuse the text is empty, which hides the line and also ends the checking
  // until the next refused Export.
  refusalLabel->setText(ExportRefusalText(refusal(first, last), m_source.frameCount));
}

void ExportDialog::tryExport() {
  std::uint32_t first = 0, last = 0;
  const ExportRefusal refused = refusal(first, last);
  if (refused.kind != ExportRefusal::Kind::None) {
    refusalLabel->setText(ExportRefusalText(refused, m_source.frameCount));
    return;
  }
  refusalLabel->clear();
  // Stored before accept(), which emits accepted, so that whoever receives it already finds the
  // new stretch.
  m_first = first;
  m_last = last;
  accept();
}
