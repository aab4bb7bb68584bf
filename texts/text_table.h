#pragma once

#include <string>

#include "texts/text_language.h"

// Every text the windows show, with its Chinese and its English form; the program shows
// the column of the system's language (texts/text_language.h). Kept free of any toolkit,
// so tests of the recording side can name them.

struct TextRow {
  const char* chinese;  // UTF-8
  const char* english;
  // The form the program shows.
  const char* shown() const { return ShownLanguage() == TextLanguage::Chinese ? chinese : english; }
};

struct TextTable {
  TextRow title;
  TextRow play;
  TextRow pause;
  TextRow loadFile;
  TextRow capture;
  TextRow openDirectory;
  TextRow record;
  TextRow stop;
  TextRow fileInformation;
  TextRow lastFrame;
  TextRow totalFrame;
  TextRow pictureSaveTo;
  TextRow goTo;
  TextRow about;
  TextRow otherFunctions;
  TextRow syncTime;
  TextRow version;
  TextRow copyright;
  TextRow webAddress;
  TextRow pleaseLoad;
  TextRow playFinished;
  TextRow fileError;
  TextRow cannotSavePicture;
  TextRow cannotCreateRecord;
  TextRow cannotWriteRecord;
  // Names and descriptions for assistive technology, for the controls without a caption.
  TextRow positionSliderName;
  TextRow speedSliderName;
  TextRow jumpFieldName;
  TextRow jumpFieldDescription;
  TextRow pictureAreaName;
  // Record's keeping of the previous record.tag, and Stop's box. %1 is a count of
  // frames (oneFrame or frames), %2 a file's path.
  TextRow oneFrame;
  TextRow frames;
  TextRow cannotKeepRecord;
  TextRow recordStopped;
  TextRow previousRecordKept;
};

// The time-sync window's own texts.
struct TimeSyncTextTable {
  TextRow title;
  TextRow expressTime;
  TextRow timeSyncTo;
  TextRow insertCard;
  TextRow cannotCreate;
  // The Express time button's tooltip: what it writes, and where.
  TextRow expressTimeHint;
};

// The main window's key hints: each button's tooltip, naming the key that works it, and
// the hints of the controls a first-time user has to guess at.
struct KeyTextTable {
  TextRow loadFileKey;
  TextRow playKey;
  TextRow stepBackKey;
  TextRow stepForwardKey;
  // The menu item beside which the menu names Ctrl+Q.
  TextRow quitItem;
  TextRow jumpFieldHint;
  TextRow speedSliderHint;
  // The speed slider's value under its hint: %1 the milliseconds between frames, %2 the
  // frames a second that wait allows at most.
  TextRow speedSliderValue;
};

// The position slider's hover texts about the frame under the pointer and what the
// header scan found there. %1 and %2 stand for the numbers filled in.
struct SliderHintTextTable {
  TextRow frame;
  TextRow frameNumber;
  TextRow damagedBlock;
  TextRow damagedBlocks;
  TextRow numberJump;
  TextRow numberJumps;
  TextRow clockBack;
  TextRow clockForward;
  TextRow clockJumps;
  TextRow lengthPastBlock;
  TextRow lengthPastBlocks;
  // The thumb's place past the last frame: %1 the frame it stands for, %2 the last one.
  TextRow pastEnd;
  // What each kind of mark looks like, one line under the marks described.
  TextRow legendDamaged;
  TextRow legendNumberJump;
  TextRow legendClockBack;
  TextRow legendClockJump;
  TextRow legendLengthPastBlock;
  // Pictures whose bytes are not a JPEG, or whose headers do not parse.
  TextRow pictureUndecodable;
  TextRow picturesUndecodable;
  TextRow legendPictureUndecodable;
};

// The picture area's zoom label while zoomed in: its text and, for assistive technology,
// what part of the picture is shown. %1 is the zoom in percent; %2-%3 and %4-%5 the
// pixel columns and rows in view, counted from 1; %6 x %7 the picture's size.
struct ZoomTextTable {
  TextRow level;
  TextRow shown;
};

// The "Go to time" menu item and dialog. %1 and %2 stand for the numbers filled in.
struct GoToTimeTextTable {
  TextRow menuItem;
  TextRow title;
  TextRow recordedTime;
  TextRow firstRecorded;
  TextRow lastRecorded;
  TextRow go;
  TextRow close;
  TextRow occursFirst;
  TextRow occursNext;
  TextRow occursLast;
  TextRow beforeFirst;
  TextRow afterLast;
  TextRow noRecordedTime;
  TextRow notAllRead;
  // A typed text that is no possible date and time, said instead of a search.
  TextRow incompleteTime;
  TextRow noSuchYear;
  TextRow noSuchMonth;
  TextRow noSuchDay;
  TextRow noSuchTime;
  // A time at which no frame was recorded: %1 the time typed, %2 the shown frame's.
  TextRow notRecorded;
};

// The main window's table, filled at start-up.
const TextTable& MainTexts();
// The time-sync window's table.
const TimeSyncTextTable& TimeSyncTexts();
// The main window's key hints.
const KeyTextTable& KeyTexts();
// The position slider's hover texts.
const SliderHintTextTable& SliderHintTexts();
// The zoom label's texts.
const ZoomTextTable& ZoomTexts();
// The "Go to time" texts.
const GoToTimeTextTable& GoToTimeTexts();

// The texts of exporting a stretch as a video: the menu item, its dialog and its
// progress. %1, %2 and %3 stand for the numbers filled in.
struct ExportTextTable {
  TextRow menuItem;
  TextRow dialogTitle;
  TextRow fromFrame;
  TextRow toFrame;
  TextRow saveAs;
  TextRow browse;
  TextRow exportButton;
  TextRow cancel;
  TextRow fromAfterTo;
  TextRow noSuchFrame;
  TextRow nameTaken;
  TextRow noName;
  TextRow progressTitle;
  TextRow progress;
  TextRow finishing;
  TextRow videoSaveTo;
  TextRow cannotSaveVideo;
  TextRow nothingToExport;
  // Why a video was not saved: one line each, under cannotSaveVideo.
  TextRow sourceUnreadable;
  TextRow sourceChanged;
  TextRow notEnoughSpace;
  TextRow tooLargeForFat;
  TextRow targetFull;
  TextRow tooLargeForTarget;
  TextRow nameRefused;
  TextRow writeFailed;
  // The name to save as ends in a separator, or is only ".avi".
  TextRow nameIsFolder;
  // The folder to save in (%1) is not there, or is a file.
  TextRow noFolder;
  // Asked when the window is closed while an export runs.
  TextRow quitDuringExport;
  // The notice of a saved video: one line for each of the five files, %1 the file's
  // name (%2 in videoFile: how many frames it holds), then what was skipped and why, %1
  // the count and %2 the frame list's name.
  TextRow videoFile;
  TextRow subtitlesFile;
  TextRow frameListFile;
  TextRow checksumsFile;
  TextRow manifestFile;
  TextRow noneSkipped;
  TextRow oneSkipped;
  TextRow someSkipped;
  // The greyed menu item's tooltip while playing.
  TextRow notWhilePlaying;
  // The dialog's choice of the annotated copy, and the band drawn into its pictures:
  // %1 the frame number, %2 the recorded date, %3 the recorded time.
  TextRow annotatedCopy;
  TextRow bandText;
  // The notice's line for the annotated copy, %1 its name.
  TextRow annotatedFile;
};

// The export's texts.
const ExportTextTable& ExportTexts();

// What became of a block, as an exported frame list says it in its last column.
struct FrameListTextTable {
  TextRow exported;
  TextRow skippedDamagedHeader;
  TextRow pictureDoesNotDecode;
  // In the video as stored; the decoder warned of a picture cut short or damaged.
  TextRow pictureDecodesInPart;
};

// The frame list's words; the file always has the English column.
const FrameListTextTable& FrameListTexts();

// The programs' command lines: what --help and --version print, and what a command line
// that cannot be followed is told. %1 stands for what is filled in.
struct CommandLineTextTable {
  TextRow playerUsage;
  TextRow playerHelp;
  TextRow exportUsage;
  TextRow exportHelp;
  TextRow unknownOption;
  TextRow oneFileAtMost;
  TextRow missingArguments;
  TextRow notAFrameNumber;
  TextRow frameNumberMissing;
  TextRow noFrames;
  TextRow exportProgress;
  TextRow exportCancelled;
};

// The command lines' texts.
const CommandLineTextTable& CommandLineTexts();

// The texts of what is handed over with a recording: the action log's error, and the
// examination report's menu item, dialog, progress, boxes and headings. %1 and %2 stand
// for what is filled in.
struct HandOverTextTable {
  TextRow cannotWriteActionLog;
  TextRow reportMenuItem;
  TextRow reportTitle;
  TextRow caseReference;
  TextRow examiner;
  TextRow notes;
  TextRow saveAs;
  TextRow writeReport;
  TextRow cancel;
  TextRow nameTaken;
  TextRow noName;
  TextRow reading;
  TextRow reportSaved;
  TextRow cannotSaveReport;
  TextRow caseSection;
  TextRow notGiven;
  TextRow sourceSection;
  TextRow path;
  TextRow size;
  TextRow bytes;
  TextRow modified;
  TextRow indexWords;
  TextRow noIndex;
  TextRow frameCount;
  TextRow firstRecorded;
  TextRow lastRecorded;
  TextRow frameRate;
  TextRow spread;
  TextRow spreadText;
  TextRow findingsSection;
  TextRow noFindings;
  TextRow kind;
  TextRow fromFrame;
  TextRow toFrame;
  TextRow recordedTimes;
  TextRow count;
  TextRow moreFindings;
  TextRow timeline;
  TextRow intervalPlot;
  TextRow missingFrames;
  TextRow outputsSection;
  TextRow noOutputs;
  TextRow captureOf;
  TextRow exportOf;
  TextRow actionsSection;
  TextRow noActions;
  TextRow aboutSection;
  TextRow program;
  TextRow computerTime;
  TextRow neverChanges;
  TextRow page;
  TextRow kindDamaged;
  TextRow kindNumberJump;
  TextRow kindClockBack;
  TextRow kindClockJump;
  TextRow kindLengthPastBlock;
  TextRow kindPictureUndecodable;
  // The greyed Examination report item's tooltip: while playing, while a report is written.
  TextRow reportNotWhilePlaying;
  TextRow reportBeingWritten;
  // After an export's video and its annotated copy in the report's list of outputs.
  TextRow originalVideo;
  TextRow derivedCopy;
  TextRow derivedHow;  // %1 the JPEG quality
};

// The hand-over texts.
const HandOverTextTable& HandOverTexts();

// Other functions › Recent recordings. %1 stands for the recording's path.
struct RecentTextTable {
  TextRow menu;
  TextRow clearList;
  TextRow noLongerThere;
};

// The recent recordings' texts.
const RecentTextTable& RecentTexts();
