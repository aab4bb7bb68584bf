#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>
#include <vector>

#include "handover/recording_facts.h"
#include "recording/bookmark_file.h"
#include "recording/header_scan.h"
#include "recording/recording_format.h"

// One file saved in this run from the recording, shown in the report with a thumbnail.
struct ReportOutput {
  QImage thumbnail;  // may be null: the picture did not decode
  QString caption;
  // Each file, as "path" then its SHA-256.
  std::vector<std::pair<QString, QString>> files;
  // Lines under the files: which of them is the original and which is derived.
  QStringList notes;
};

// Everything the examination report says.
struct ReportContent {
  QString caseReference, examiner, notes;
  QString sourcePath;
  quint64 sourceSize = 0;
  QString sourceSha256;
  QString sourceModified;
  bool indexRead = false;
  IndexTable indexWords{};
  std::vector<BlockStamp> stamps;
  std::vector<MarkRun> marks;
  RecordingFacts facts;
  std::vector<ReportOutput> outputs;
  std::vector<Bookmark> bookmarks;
  QStringList actionLines;
  QString program;
  QString computerTime;  // with its offset from UTC and the zone's name
};

// The report as a PDF: A4 pages with the program's fonts embedded, numbered "Page n of N".
QByteArray RenderReportPdf(const ReportContent& content);
