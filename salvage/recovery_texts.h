#pragma once

#include "texts/text_table.h"

// The texts of recovering recordings, shown by the command line and the window alike.
struct RecoveryTextTable {
  TextRow menuItem;
  TextRow cannotSave;
  TextRow noneFound;
  TextRow sourceMissing;
  TextRow sourceNotPermitted;
  // Why the system's disk service (udisks2) did not open the device instead: the lead,
  // then one of the answers; `udisksSaid` is followed by udisks2's own words.
  TextRow udisksLead;
  TextRow udisksNoBus;
  TextRow udisksNoService;
  TextRow udisksNotAuthorised;
  TextRow udisksUnknownDevice;
  TextRow udisksNoAnswer;
  TextRow udisksWrongDevice;
  TextRow udisksSaid;
  TextRow sourceNotSource;
  TextRow sourceFailed;
  TextRow outputNotFolder;
  TextRow outputOnSource;
  TextRow cancelled;
  TextRow written;
  TextRow usage;
  TextRow progressRead;
  TextRow progressFrames;
  TextRow progressLeft;
  TextRow progressWriting;
  TextRow recovered;
  TextRow reportAt;
  TextRow dialogTitle;
  TextRow sourceLabel;
  TextRow imageFile;
  TextRow outputLabel;
  TextRow chooseFolder;
  TextRow recoverButton;
  TextRow cancel;
  TextRow close;
  TextRow openFirst;
  TextRow chooseSourceFirst;
  TextRow chooseFolderFirst;
};

const RecoveryTextTable& RecoveryTexts();
