#pragma once

#include "texts/text_table.h"

// The texts of going over a stretch: playing backwards, the recorded pace, the jog keys.
// %1 stands for the number filled in.
struct ReviewTextTable {
  TextRow playBackwardsItem;
  TextRow recordedPaceItem;
  // Shown on the picture while a long gap between two frames plays shortened.
  TextRow gapShortened;
  // The speed slider's tooltip at the recorded pace: the factor it plays at.
  TextRow paceFactorHint;
  // Bookmarks: the menu items, the note dialog, the list and what can go wrong.
  TextRow bookmarkItem;
  TextRow bookmarksItem;
  TextRow bookmarkTitle;
  TextRow bookmarkNote;
  TextRow bookmarksTitle;
  TextRow columnFrame;
  TextRow columnFrameNumber;
  TextRow columnRecorded;
  TextRow columnNote;
  TextRow goToBookmark;
  TextRow removeBookmark;
  TextRow closeBookmarks;
  TextRow cannotSaveBookmarks;
  TextRow bookmarksKeptAside;
  TextRow fullScreenItem;
  // The Export dialog's choice of a bookmark for From or To, and one bookmark in it:
  // %1 the frame, %2 its recorded time, %3 its note.
  TextRow chooseBookmark;
  TextRow bookmarkChoice;
  // The examination report's list of the recording's bookmarks.
  // %1 the frame, %2 its frame number, %3 its recorded time, %4 its note.
  TextRow bookmarksSection;
  TextRow noBookmarks;
  TextRow reportBookmark;
};

// The review texts.
const ReviewTextTable& ReviewTexts();
