// The tools' list, one for the tests and the bridge's responder alike.
#include "tests/oracle.h"

const char* const kOracleTools[10] = {"ffprobe",  "ffmpeg",  "sha256sum", "mediainfo", "tesseract",
                                     "pdftotext", "pdfinfo", "pdffonts",  "pdftoppm",  "convert"};
