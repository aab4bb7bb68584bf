#include "picture/jpeg_decoder.h"

#include <algorithm>
#include <cstring>

#include "picture/libjpeg_setup.h"

namespace {

// Stops a stream with more than kMaxPictureScans scans, through the error jump.
void OnProgress(j_common_ptr cinfo) {
  if (cinfo->is_decompressor) {
    auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (d->input_scan_number > kMaxPictureScans) {
      std::longjmp(ErrorsOf(cinfo)->jump, 1);
    }
  }
}

// Outcome of the libjpeg calls, kept in plain variables: nothing with a destructor
// may live in the frame that calls setjmp.
struct DecodeState {
  int width = 0;
  int height = 0;
  unsigned rowsDone = 0;
};

// Reads the header and sets the decoding options; the caller checks the size and
// sizes the buffer, then calls DecodeRows. Both return false when libjpeg reported
// an error.
bool ReadHeader(jpeg_decompress_struct* cinfo, const std::uint8_t* data, std::size_t size, DecodeState* st) {
  JpegErrorManager* err = ErrorsOf(reinterpret_cast<j_common_ptr>(cinfo));
  if (setjmp(err->jump)) return false;
  jpeg_mem_src(cinfo, data, static_cast<unsigned long>(size));
  jpeg_read_header(cinfo, TRUE);
  cinfo->dct_method = JDCT_FLOAT;
  cinfo->do_fancy_upsampling = TRUE;
  cinfo->scale_num = 1;
  cinfo->scale_denom = 1;
  cinfo->out_color_space = kPicturePixelSpace;
  cinfo->quantize_colors = FALSE;
  jpeg_calc_output_dimensions(cinfo);
  st->width = static_cast<int>(cinfo->output_width);
  st->height = static_cast<int>(cinfo->output_height);
  return true;
}

bool DecodeRows(jpeg_decompress_struct* cinfo, std::uint32_t* pixels, DecodeState* st) {
  JpegErrorManager* err = ErrorsOf(reinterpret_cast<j_common_ptr>(cinfo));
  if (setjmp(err->jump)) return false;
  jpeg_start_decompress(cinfo);
  while (cinfo->output_scanline < cinfo->output_height) {
    JSAMPROW row = reinterpret_cast<JSAMPROW>(pixels + static_cast<std::size_t>(cinfo->output_scanline) *
                                                           static_cast<std::size_t>(st->width));
    jpeg_read_scanlines(cinfo, &row, 1);
    st->rowsDone = cinfo->output_scanline;
  }
  jpeg_finish_decompress(cinfo);
  return true;
}

bool StartsJpegStream(const std::uint8_t* data, std::size_t size) {
  return size >= 2 && data[0] == 0xFF && data[1] == 0xD8;
}

bool WithinBounds(const DecodeState& st) {
  return st.width > 0 && st.height > 0 && st.width <= kMaxPictureSide && st.height <= kMaxPictureSide &&
         static_cast<std::int64_t>(st.width) * st.height <= kMaxPicturePixels;
}

// A decompress object with the quiet error manager and the scan limit.
struct Decompressor {
  jpeg_decompress_struct cinfo{};
  JpegErrorManager err{};
  jpeg_progress_mgr progress{};

  Decompressor() {
    cinfo.err = QuietJpegErrors(err);
    jpeg_create_decompress(&cinfo);
    progress.progress_monitor = OnProgress;
    cinfo.progress = &progress;
  }
  ~Decompressor() { jpeg_destroy_decompress(&cinfo); }
  Decompressor(const Decompressor&) = delete;
  Decompressor& operator=(const Decompressor&) = delete;
};

}  // namespace

bool ReadJpegSize(const std::uint8_t* data, std::size_t size, std::uint32_t& width, std::uint32_t& height) {
  if (data == nullptr || !StartsJpegStream(data, size)) return false;
  Decompressor d;
  DecodeState st;
  if (!ReadHeader(&d.cinfo, data, size, &st) || !WithinBounds(st)) return false;
  width = static_cast<std::uint32_t>(st.width);
  height = static_cast<std::uint32_t>(st.height);
  return true;
}

namespace {

// Every warning libjpeg gives (corrupt entropy data, a premature end, extra bytes
// before a marker) counts: a stream that needed one is not whole.
void OnEmitCounting(j_common_ptr cinfo, int level) {
  if (level < 0) cinfo->err->num_warnings++;
}

bool ReadCoefficients(jpeg_decompress_struct* cinfo) {
  JpegErrorManager* err = ErrorsOf(reinterpret_cast<j_common_ptr>(cinfo));
  if (setjmp(err->jump)) return false;
  jpeg_read_coefficients(cinfo);
  jpeg_finish_decompress(cinfo);
  return true;
}

}  // namespace

bool DecodesCleanly(const std::uint8_t* data, std::size_t size) {
  if (data == nullptr || !StartsJpegStream(data, size)) return false;
  Decompressor d;
  d.err.pub.emit_message = OnEmitCounting;
  DecodeState st;
  if (!ReadHeader(&d.cinfo, data, size, &st) || !WithinBounds(st)) return false;
  // Entropy decoding of every coefficient, without the inverse DCT or colour conversion:
  // the whole stream is read and checked at a fraction of a full decode's cost.
  if (!ReadCoefficients(&d.cinfo)) return false;
  return d.err.pub.num_warnings == 0 && d.cinfo.src->bytes_in_buffer == 0;
}

namespace {

// A source over the bytes given that suspends where they end, rather than inventing an
// end marker as the memory source does: a header cut off by the end of the bytes read
// is told from one that is wrong.
struct SuspendingSource {
  jpeg_source_mgr pub;  // must be first
};

void SourceInit(j_decompress_ptr) {}
boolean SourceFill(j_decompress_ptr) { return FALSE; }
void SourceSkip(j_decompress_ptr cinfo, long count) {
  jpeg_source_mgr* src = cinfo->src;
  if (count <= 0) return;
  const auto wanted = static_cast<std::size_t>(count);
  if (wanted > src->bytes_in_buffer) {
    // Past the bytes given: the next fill suspends.
    src->next_input_byte += src->bytes_in_buffer;
    src->bytes_in_buffer = 0;
    return;
  }
  src->next_input_byte += wanted;
  src->bytes_in_buffer -= wanted;
}
void SourceTerm(j_decompress_ptr) {}

// jpeg_read_header's answer; -1 when libjpeg reported an error.
int ReadHeaderOnly(jpeg_decompress_struct* cinfo) {
  JpegErrorManager* err = ErrorsOf(reinterpret_cast<j_common_ptr>(cinfo));
  if (setjmp(err->jump)) return -1;
  return jpeg_read_header(cinfo, TRUE);
}

}  // namespace

struct JpegStartCheck::Parts {
  Decompressor d;
  SuspendingSource source{};
};

JpegStartCheck::JpegStartCheck() : m_parts(new Parts) {
  jpeg_source_mgr& src = m_parts->source.pub;
  src.init_source = SourceInit;
  src.fill_input_buffer = SourceFill;
  src.skip_input_data = SourceSkip;
  src.resync_to_restart = jpeg_resync_to_restart;
  src.term_source = SourceTerm;
  m_parts->d.cinfo.src = &src;
}

JpegStartCheck::~JpegStartCheck() { delete m_parts; }

JpegStart JpegStartCheck::check(const std::uint8_t* data, std::size_t size) {
  if (data == nullptr || !StartsJpegStream(data, size)) return JpegStart::NotJpeg;
  jpeg_decompress_struct& cinfo = m_parts->d.cinfo;
  jpeg_source_mgr& src = m_parts->source.pub;
  src.next_input_byte = data;
  src.bytes_in_buffer = size;
  const int answer = ReadHeaderOnly(&cinfo);
  DecodeState st;
  st.width = static_cast<int>(cinfo.image_width);
  st.height = static_cast<int>(cinfo.image_height);
  // Ready for the next picture, whatever this one did.
  jpeg_abort_decompress(&cinfo);
  if (answer == JPEG_SUSPENDED) return JpegStart::CutBefore;
  return answer == JPEG_HEADER_OK && WithinBounds(st) ? JpegStart::Parses : JpegStart::NotJpeg;
}

bool DecodeJpeg(const std::uint8_t* data, std::size_t size, Picture& out) {
  if (data == nullptr || !StartsJpegStream(data, size)) return false;

  Decompressor d;
  jpeg_decompress_struct& cinfo = d.cinfo;
  DecodeState st;
  bool ok = ReadHeader(&cinfo, data, size, &st) && WithinBounds(st);
  if (ok) {
    // The buffer `out` already holds is reused: no allocation from frame to frame.
    out.width = st.width;
    out.height = st.height;
    const std::size_t count = static_cast<std::size_t>(st.width) * static_cast<std::size_t>(st.height);
    out.pixels.resize(count);
    // An error after some rows still leaves a picture drawn as far as it decoded;
    // mid-grey stands in for the rows the stream never delivered.
    ok = DecodeRows(&cinfo, out.pixels.data(), &st) || st.rowsDone > 0;
    if (ok && st.rowsDone < static_cast<unsigned>(st.height)) {
      std::fill(out.pixels.begin() + static_cast<std::ptrdiff_t>(st.rowsDone) * st.width, out.pixels.end(),
                0xFF808080u);
    }
  }
  return ok;
}

namespace {

// True when the entropy-coded data from `at` on holds what a whole single-scan picture
// holds: each 0xFF a stuffed byte (FF 00) or a restart marker, until the end marker as
// the stream's last two bytes. Fill bytes, a second scan (progressive), an end marker
// elsewhere or none at all look wrong.
bool EntropyDataLooksWhole(const std::uint8_t* data, std::size_t size, std::size_t at) {
  while (at < size) {
    const auto* mark = static_cast<const std::uint8_t*>(std::memchr(data + at, 0xFF, size - at));
    if (mark == nullptr) return false;
    at = static_cast<std::size_t>(mark - data) + 1;
    if (at >= size) return false;
    const std::uint8_t code = data[at++];
    if (code == 0x00 || (code >= 0xD0 && code <= 0xD7)) continue;
    return code == 0xD9 && at == size;
  }
  return false;
}


// True when libjpeg gets as far as the first row with the player's own output settings
// (`cinfo` just past its header): the tables the scan names are there and sound, and its
// colours convert. A stream whose data looks whole can still fail here.
bool DecodingStarts(jpeg_decompress_struct* cinfo) {
  JpegErrorManager* err = ErrorsOf(reinterpret_cast<j_common_ptr>(cinfo));
  if (setjmp(err->jump)) return false;
  jpeg_start_decompress(cinfo);
  return true;
}

bool DecodingStarts(const std::uint8_t* data, std::size_t size) {
  Decompressor d;
  DecodeState st;
  return ReadHeader(&d.cinfo, data, size, &st) && DecodingStarts(&d.cinfo);
}

}  // namespace

PictureSoundness CheckPicture(const std::uint8_t* data, std::size_t size, std::uint32_t& width, std::uint32_t& height) {
  if (data == nullptr || !StartsJpegStream(data, size)) return PictureSoundness::DoesNotDecode;
  Decompressor d;
  d.err.pub.emit_message = OnEmitCounting;
  DecodeState st;
  if (!ReadHeader(&d.cinfo, data, size, &st) || !WithinBounds(st)) return PictureSoundness::DoesNotDecode;
  width = static_cast<std::uint32_t>(st.width);
  height = static_cast<std::uint32_t>(st.height);
  // The header reader stops just after the scan's header: what follows is entropy-coded.
  const std::size_t scanAt = size - d.cinfo.src->bytes_in_buffer;
  if (EntropyDataLooksWhole(data, size, scanAt)) {
    return DecodingStarts(&d.cinfo) ? PictureSoundness::Whole : PictureSoundness::DoesNotDecode;
  }
  // Warnings in the headers (stray bytes between segments) leave the pixels whole.
  d.err.pub.num_warnings = 0;
  PictureSoundness soundness = PictureSoundness::Whole;
  if (!ReadCoefficients(&d.cinfo)) {
    const bool anyRow = d.cinfo.input_scan_number > 1 || d.cinfo.input_iMCU_row > 0;
    if (!anyRow) return PictureSoundness::DoesNotDecode;
    soundness = PictureSoundness::DecodesInPart;
  } else if (d.err.pub.num_warnings != 0) {
    soundness = PictureSoundness::DecodesInPart;
  }
  // The coefficients read without the colour conversion the player's decode needs.
  return DecodingStarts(data, size) ? soundness : PictureSoundness::DoesNotDecode;
}
