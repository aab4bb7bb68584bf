#include "picture/jpeg_encoder.h"

#include "picture/libjpeg_setup.h"

namespace {

// Output into a growing std::vector: the stream's bytes go straight into `out`, which
// is sized to what was written when the stream ends.
struct VectorDestination {
  jpeg_destination_mgr pub;  // must be first
  std::vector<std::uint8_t>* out;
};

VectorDestination* DestinationOf(j_compress_ptr cinfo) { return reinterpret_cast<VectorDestination*>(cinfo->dest); }

void StartOutput(j_compress_ptr cinfo) {
  VectorDestination* dest = DestinationOf(cinfo);
  std::vector<std::uint8_t>& out = *dest->out;
  // A picture at this program's quality is rarely over a byte a pixel.
  const std::size_t guess = static_cast<std::size_t>(cinfo->image_width) * cinfo->image_height + 4096;
  if (out.size() < guess) out.resize(guess);
  dest->pub.next_output_byte = out.data();
  dest->pub.free_in_buffer = out.size();
}

boolean GrowOutput(j_compress_ptr cinfo) {
  VectorDestination* dest = DestinationOf(cinfo);
  std::vector<std::uint8_t>& out = *dest->out;
  // libjpeg asks only when the buffer is full.
  const std::size_t used = out.size();
  out.resize(used * 2);
  dest->pub.next_output_byte = out.data() + used;
  dest->pub.free_in_buffer = out.size() - used;
  return TRUE;
}

void EndOutput(j_compress_ptr cinfo) {
  VectorDestination* dest = DestinationOf(cinfo);
  dest->out->resize(dest->out->size() - dest->pub.free_in_buffer);
}

// A compress object with the quiet error manager.
struct Compressor {
  jpeg_compress_struct cinfo{};
  JpegErrorManager err{};
  VectorDestination dest{};

  explicit Compressor(std::vector<std::uint8_t>& out) {
    cinfo.err = QuietJpegErrors(err);
    jpeg_create_compress(&cinfo);
    dest.pub.init_destination = StartOutput;
    dest.pub.empty_output_buffer = GrowOutput;
    dest.pub.term_destination = EndOutput;
    dest.out = &out;
    cinfo.dest = &dest.pub;
  }
  ~Compressor() { jpeg_destroy_compress(&cinfo); }
  Compressor(const Compressor&) = delete;
  Compressor& operator=(const Compressor&) = delete;
};

// The libjpeg calls, in a frame of their own for the error jump.
bool Compress(jpeg_compress_struct* cinfo, const Picture* picture, int quality) {
  if (setjmp(ErrorsOf(reinterpret_cast<j_common_ptr>(cinfo))->jump)) return false;
  cinfo->image_width = static_cast<JDIMENSION>(picture->width);
  cinfo->image_height = static_cast<JDIMENSION>(picture->height);
  cinfo->input_components = 4;
  cinfo->in_color_space = kPicturePixelSpace;
  jpeg_set_defaults(cinfo);
  jpeg_set_quality(cinfo, quality, TRUE);
  cinfo->dct_method = JDCT_ISLOW;
  jpeg_start_compress(cinfo, TRUE);
  while (cinfo->next_scanline < cinfo->image_height) {
    // libjpeg only reads the rows it is given.
    auto* row = reinterpret_cast<JSAMPROW>(const_cast<std::uint32_t*>(
        picture->pixels.data() + static_cast<std::size_t>(cinfo->next_scanline) * picture->width));
    jpeg_write_scanlines(cinfo, &row, 1);
  }
  jpeg_finish_compress(cinfo);
  return true;
}

}  // namespace

bool EncodeJpeg(const Picture& picture, int quality, std::vector<std::uint8_t>& out) {
  const bool sized = picture.width > 0 && picture.height > 0 && picture.width <= kMaxPictureSide &&
                     picture.height <= kMaxPictureSide &&
                     static_cast<std::int64_t>(picture.width) * picture.height <= kMaxPicturePixels &&
                     picture.pixels.size() == static_cast<std::size_t>(picture.width) * picture.height;
  if (!sized || quality < 1 || quality > 100) {
    out.clear();
    return false;
  }
  Compressor c(out);
  if (!Compress(&c.cinfo, &picture, quality)) {
    out.clear();
    return false;
  }
  return true;
}
