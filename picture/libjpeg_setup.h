#pragma once

#include <csetjmp>
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

// The shared pieces of the decoder and the encoder.

// libjpeg's name for the layout of Picture's pixels, 0xffRRGGBB in native byte order.
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
inline constexpr J_COLOR_SPACE kPicturePixelSpace = JCS_EXT_XRGB;
#else
inline constexpr J_COLOR_SPACE kPicturePixelSpace = JCS_EXT_BGRX;
#endif

// libjpeg reports errors through this manager. error_exit jumps back to the setjmp of the
// call in progress instead of calling exit(); warnings and messages stay quiet. Nothing
// with a destructor may live in a frame that calls setjmp.
struct JpegErrorManager {
  jpeg_error_mgr pub;  // must be first: libjpeg sees only this part
  std::jmp_buf jump;
};

// Sets `err` up as above and returns the part libjpeg's cinfo->err takes.
jpeg_error_mgr* QuietJpegErrors(JpegErrorManager& err);

// The manager of a libjpeg object, from the object.
inline JpegErrorManager* ErrorsOf(j_common_ptr cinfo) { return reinterpret_cast<JpegErrorManager*>(cinfo->err); }
