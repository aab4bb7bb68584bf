#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "recording/file_handle.h"
#include "recording/file_rules.h"
#include "recording/file_system.h"
#include "recording/frame_view.h"
#include "recording/record_file.h"
#include "recording/recording_format.h"

enum class FileState { NoFile = 0, Loaded = 1, FileError = 2 };

// What the last load of a frame left on screen.
enum class FrameShows : std::uint8_t {
  OwnPicture,          // the frame's texts over its own picture
  PictureUndecodable,  // the frame's texts over an older picture: its own does not decode
  HeaderDamaged,       // its header is not a frame's: the older number and picture stay
  ReadFailed,          // it could not be read: the older picture stays
};

// Paths fixed once at start-up from the start directory.
struct PlayerPaths {
  std::string StartDir;
  std::string TempPicturePath;
  std::string CaptureDir;
  std::string RecordPath;
};

// Builds the paths from `startDir` as the system reports it, adding no separator of its own.
PlayerPaths PathsFromStartDir(const std::string& startDir);

// The player's shared state: one instance for the whole run, read and written in place
// by every handler.
struct PlayerState {
  FileState fileState = FileState::NoFile;
  std::string recordingPath;
  std::string indexPath;
  FileHandle recording;
  // Whether the shared lock on the recording is held. Refused while someone held the
  // file exclusively (a recording into it), it is asked for again until it is held.
  bool recordingHeld = false;
  // The file the recording handle is open on, and how often it was opened onto a file
  // other than the one before (a reopen onto a file put in the recording's place).
  FileIdentity recordingIdentity;
  std::uint64_t recordingReplacements = 0;
  FileHandle index;
  IndexTable indexTable{};
  std::int64_t CurrentFrame = 0;
  std::int64_t LastShownFrame = 0;
  std::string CaptureBaseName;
  // The picture bytes of the last frame whose picture was read: what tmp.jpg should
  // hold, and what a capture saves, whatever the file itself holds by then.
  std::vector<std::uint8_t> lastPicture;
  bool lastPictureRead = false;
  // Whether lastPicture decoded when it was drawn: a capture of one that did not is no
  // picture.
  bool lastPictureDecodes = true;
  // The frame the last load that reached the recording was for (-1: none since the
  // opening) and what it left on screen; the frame whose picture the picture area
  // shows (-1: none of this recording's, the start picture or an earlier recording's).
  std::int64_t LoadedFrame = -1;
  FrameShows loadedShows = FrameShows::OwnPicture;
  std::int64_t PictureFrame = -1;
  // tmp.jpg, held open from frame to frame.
  KeptOwnFile tempPicture;
  bool RecordingOn = false;
  RecordFile record;
  bool SliderSuppressed = false;
  bool CaptureBusy = false;
  bool CaptureNoticeShown = false;
  int PlaybackSpeed = 0;
  PlayerPaths paths;
  // The one buffer every load reads a picture into, a whole block long.
  FrameBlock FrameBuffer{};

  // Whole blocks of the open recording; it lives in word 10 of the index table.
  std::uint32_t FrameCount() const { return static_cast<std::uint32_t>(indexTable[kIndexFrameCountWord]); }
  void setFrameCount(std::uint32_t count) { indexTable[kIndexFrameCountWord] = static_cast<std::int32_t>(count); }
};

// Closes the recording handle (unless nothing was opened yet) and opens the recording
// path again; a folder there does not open. On failure reports
// RecordingFault::ReopenFailed and returns false; FileState is left alone.
bool ReopenRecording(PlayerState& state, FrameView& view);

// The reopen after a failed read: as ReopenRecording, but only a regular file at the
// recording path is taken (a folder or FIFO put in its place is a failed reopen).
bool ReopenAfterFailedRead(PlayerState& state, FrameView& view);

// Takes the shared lock on the open recording if it is not held yet.
void HoldRecording(PlayerState& state);

// Opens the record file emptied and sets RecordingOn, turning the record indicator on only
// once the file exists. False, with nothing changed, when it cannot be opened.
bool StartRecording(PlayerState& state, FrameView& view);

// Turns the record indicator off, closes the record file and clears RecordingOn. When
// the file cannot be made whole on the medium (its flush or close fails), reports
// RecordingFault::RecordNotWhole and returns false.
bool EndRecording(PlayerState& state, FrameView& view);
