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
};

// The review texts.
const ReviewTextTable& ReviewTexts();
