/*
 * Swaps libjpeg's exiting and printing handlers for a longjmp and no-ops.
 */
#include "picture/libjpeg_setup.h"

namespace {

void OnError(j_common_ptr cinfo) { std::longjmp(ErrorsOf(cinfo)->jump, 1); }
void OnMessage(j_common_ptr) {}
void OnEmit(j_common_ptr, int) {}

}  // namespace

jpeg_error_mgr* QuietJpegErrors(JpegErrorManager& err) {
  jpeg_error_mgr* pub = jpeg_std_error(&err.pub);
  // Set after jpeg_std_error, which would overwrite them with its defaults.
  pub->error_exit = OnError;
  pub->output_message = OnMessage;
  pub->emit_message = OnEmit;
  return pub;
}
