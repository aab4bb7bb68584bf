#pragma once

#include "texts/text_table.h"

// What the screen says about the frame it is on: a picture that is not the frame's
// own, and where the frame lies in the file. %1 and %2 stand for what is filled in.
struct ShownFrameTextTable {
  // The band on a picture that is not the shown frame's: %1 the frame (its place in the
  // file, counted from 0, as the GoTo field counts), %2 whose picture shows instead.
  TextRow pictureUndecodable;
  TextRow headerDamaged;
  TextRow readFailed;
  // %1 a frame.
  TextRow pictureOfFrame;
  TextRow pictureOfNoFrame;
  // Capture on a frame whose picture does not decode: %1 the file its bytes went to.
  TextRow captureNotPicture;
  // Near the position slider: the frame the screen is on, %1, of %2 frames.
  TextRow framePosition;
  TextRow noFramePosition;
  // The open recording's name beside it, %1; its whole path is in the tooltip.
  TextRow openFile;
  // Export's From and To: beside each field the frame's own number (%1) and recorded
  // time (%2), and under them how the fields count.
  TextRow exportFrameStamp;
  TextRow exportCounting;
};

// The shown-frame texts.
const ShownFrameTextTable& ShownFrameTexts();
