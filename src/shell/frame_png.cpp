#include "shell/frame_png.h"

#ifndef KALVOR_NO_PNG
#include <png.h>
#endif

#include "raster/raster_types.h"

namespace kalvor {

#ifdef KALVOR_NO_PNG

bool EncodeFramePng(const uint32_t*, FrameSize, std::vector<uint8_t>& out, std::string& error, const DepthAlpha*) {
  out.clear();
  error = "this build has no PNG encoder";
  return false;
}

#else

namespace {

// Passed to libpng as both the error pointer and the write pointer. It holds borrowed pointers, so
// it and its targets must outlive the encoding.
struct PngSink {
  std::vector<uint8_t>* out;
  std::string* error;
};

void AppendPngData(png_structp png, png_bytep data, png_size_t length) {
  std::vector<uint8_t>* out = static_cast<PngSink*>(png_get_io_ptr(png))->out;
  out->insert(out->end(), data, data + length);
}

// libpng requires that an error handler does not return. The message is copied first, then the
// jump lands in EncodeFramePng's setjmp with the value 1.
void PngError(png_structp png, png_const_charp message) {
  *static_cast<PngSink*>(png_get_error_ptr(png))->error = message;
  png_longjmp(png, 1);
}

// The rows of the image, top first, with the alpha channel when `alpha` is given. A libpng error leaves through
// the caller's setjmp.
void WriteRows(png_structp png, const uint32_t* frame, FrameSize size, const DepthAlpha* alpha) {
  const int channels = alpha != nullptr ? 4 : 3;
  std::vector<uint8_t> row(static_cast<size_t>(size.width) * channels);
  for (int y = 0; y < size.height; ++y) {
    for (int x = 0; x < size.width; ++x) {
      // Rows are stride cells apart, which may exceed the width: with a stride of 8, pixel x 3, y
      // 2 is cell 2 * 8 + 3 = 19. The depth cells share this index.
      const size_t i = static_cast<size_t>(y) * static_cast<size_t>(size.stride) + static_cast<size_t>(x);
      const uint32_t p = frame[i];
      uint8_t* pixel = &row[x * channels];
      // PNG wants red first, while the cell keeps blue lowest: 0x00112233 becomes the bytes 0x11,
      // 0x22, 0x33.
      pixel[0] = static_cast<uint8_t>(p >> 16);
      pixel[1] = static_cast<uint8_t>(p >> 8);
      pixel[2] = static_cast<uint8_t>(p);
      if (alpha != nullptr) pixel[3] = alpha->depth[i] != alpha->clear ? 255 : 0;
    }
    png_write_row(png, row.data());
  }
}

}  // namespace

bool EncodeFramePng(const uint32_t* frame, FrameSize size, std::vector<uint8_t>& out, std::string& error,
                    const DepthAlpha* alpha) {
  out.clear();
  PngSink sink{&out, &error};
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &sink, PngError, nullptr);
  if (png == nullptr) {
    error = "cannot start the PNG encoder";
    return false;
  }
  png_infop info = png_create_info_struct(png);
  // The null test comes first, so the jump target is set only once both structures exist. A later
  // libpng error arrives here a second time with a nonzero value; PngError has then filled
  // `error`, so only the null case writes its own text.
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    if (info == nullptr) error = "cannot start the PNG encoder";
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, &sink, AppendPngData, nullptr);
  png_set_IHDR(png, info, static_cast<png_uint_32>(size.width), static_cast<png_uint_32>(size.height), 8, alpha != nullptr ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  WriteRows(png, frame, size, alpha);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

#endif  // KALVOR_NO_PNG

}  // namespace kalvor
