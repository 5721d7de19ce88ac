/*
 * Converts between PNG files and bottom-up pixel records through libpng. Both directions check
 * their input, build a table of row pointers in reverse order so that no pixel row has to be
 * moved, and let libpng swap the colour bytes. libpng reports a failure by jumping back to the
 * setjmp in WritePNG or ReadPNG, which frees the libpng structures and returns a result code. The
 * file holders close their files on every return, and a half-written output is removed.
 */
#include "render/bmg_image.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "shell/messages.h"

namespace {

struct FileCloser {
    std::FILE* file;
    ~FileCloser() {
        if (file) std::fclose(file);
    }
};

// A file being written; one that is not finished is closed and removed, so that a failed
// write (a full disk) leaves no file behind.
class OutputFile {
  public:
    // Only the pointer to the path is kept, so the string must outlive this object.
    explicit OutputFile(const char* path) : path_(path), file_(std::fopen(path, "wb")) {}
    // Does its work only when Finish was not reached: each early return of WritePNG ends here.
    ~OutputFile() {
        if (file_ == nullptr) return;
        std::fclose(file_);
        std::remove(path_);
    }
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    std::FILE* get() const { return file_; }
    // Flushes and closes; false, with the file removed, when anything failed.
    bool Finish() {
        // The flush comes first so that an error in the buffered bytes shows up before the result
        // is judged.
        bool ok = std::fflush(file_) == 0 && std::ferror(file_) == 0;
        // fclose stands on the left of && so that it runs even when the flush has failed.
        ok = std::fclose(file_) == 0 && ok;
        // A null file tells the destructor that nothing is left to close or remove.
        file_ = nullptr;
        if (!ok) std::remove(path_);
        return ok;
    }

  private:
    const char* path_;
    std::FILE* file_;
};

// libpng's messages go to the plug-in's trace instead of the host's standard error.
void PngError(png_structp png, png_const_charp message) {
    EmitDebugTrace("libpng error: %s", message != nullptr ? message : "");
    // libpng does not allow its error handler to return; the jump lands in the setjmp of the
    // running read or write.
    png_longjmp(png, 1);
}

void PngWarning(png_structp, png_const_charp message) {
    EmitDebugTrace("libpng warning: %s", message != nullptr ? message : "");
}

} // namespace

extern "C" void InitBMGImage(BMGImageStruct* image) {
    if (image == nullptr) return;
    std::memset(image, 0, sizeof(*image));
    image->transparencyIndex = -1;
}

// The pointers are null afterwards, so a second call does no harm. Both buffers must come from
// malloc.
extern "C" void FreeBMGImage(BMGImageStruct* image) {
    if (image == nullptr) return;
    std::free(image->bits);
    std::free(image->palette);
    InitBMGImage(image);
}

extern "C" int32_t WritePNG(const char* path, BMGImageStruct image) {
    if (path == nullptr || image.bits == nullptr || image.width == 0 || image.height == 0 ||
        (image.bitsPerPixel != 24 && image.bitsPerPixel != 32))
        return BMG_ERR_INVALID_ARGUMENT;
    const size_t bytesPerPixel = image.bitsPerPixel / 8;
    // Rows may be padded but not short: 5 pixels of 24 bits need 15 bytes, so a scanWidth of 16
    // passes and 14 is refused.
    if (size_t(image.scanWidth) < size_t(image.width) * bytesPerPixel)
        return BMG_ERR_INVALID_ARGUMENT;

    // Opening truncates an existing file, so it waits until the arguments have passed.
    OutputFile out(path);
    if (out.get() == nullptr) return BMG_ERR_OPEN_FILE;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
    if (png == nullptr) return BMG_ERR_OUT_OF_MEMORY;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        return BMG_ERR_OUT_OF_MEMORY;
    }
    // Rows listed top first: the record holds them bottom-up.
    std::vector<png_bytep> rows(image.height);
    // With 3 rows, rows[0] points 2 * scanWidth bytes in and rows[2] at the start.
    for (uint32_t y = 0; y < image.height; y++)
        rows[y] = image.bits + size_t(image.height - 1 - y) * image.scanWidth;
    // The row table and the output file are built before this point, so the jump skips no
    // destructor and the return still cleans both up.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return BMG_ERR_PNG;
    }
    png_init_io(png, out.get());
    png_set_IHDR(png, info, image.width, image.height, 8,
                 bytesPerPixel == 4 ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // Makes libpng exchange blue and red as it writes; the caller's pixels stay unchanged.
    png_set_bgr(png);
    png_write_image(png, rows.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    // A failed flush or close also gives BMG_ERR_OPEN_FILE, so that code does not prove the file
    // could not be opened.
    return out.Finish() ? BMG_OK : BMG_ERR_OPEN_FILE;
}

// The record is written only on success. Whatever it pointed to before is overwritten without
// being freed, so release an old image first; the new pixels belong to the caller.
extern "C" int32_t ReadPNG(const char* path, BMGImageStruct* image) {
    if (path == nullptr || image == nullptr) return BMG_ERR_INVALID_ARGUMENT;
    FileCloser in{std::fopen(path, "rb")};
    if (in.file == nullptr) return BMG_ERR_OPEN_FILE;
    png_byte signature[8];
    if (std::fread(signature, 1, 8, in.file) != 8 || png_sig_cmp(signature, 0, 8) != 0)
        return BMG_ERR_UNSUPPORTED;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
    if (png == nullptr) return BMG_ERR_OUT_OF_MEMORY;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return BMG_ERR_OUT_OF_MEMORY;
    }
    // Assigned after setjmp and read after a jump back; without volatile its value would be
    // indeterminate there and the free unreliable.
    uint8_t* volatile pixels = nullptr;
    std::vector<png_bytep> rows;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::free(pixels);
        return BMG_ERR_PNG;
    }
    png_init_io(png, in.file);
    // The signature check has already consumed these 8 bytes from the file.
    png_set_sig_bytes(png, 8);
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    const int colorType = png_get_color_type(png, info);
    // Turns palette images into RGB, small grey depths into 8 bits and transparency entries into
    // alpha. Grey stays grey, hence the separate conversion below.
    png_set_expand(png);
    png_set_strip_16(png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    png_set_bgr(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const png_byte channels = png_get_channels(png, info);
    // Channels are counted after the conversions, so palette and grey files pass as 3 or 4.
    if ((channels != 3 && channels != 4) || width == 0 || height == 0) {
        png_destroy_read_struct(&png, &info, nullptr);
        return BMG_ERR_UNSUPPORTED;
    }
    const size_t rowBytes = png_get_rowbytes(png, info);
    // The second test keeps rowBytes * height below from wrapping to a small allocation.
    if (rowBytes < size_t(width) * channels || rowBytes > SIZE_MAX / height) {
        png_destroy_read_struct(&png, &info, nullptr);
        return BMG_ERR_UNSUPPORTED;
    }
    pixels = static_cast<uint8_t*>(std::malloc(rowBytes * height));
    if (pixels == nullptr) {
        png_destroy_read_struct(&png, &info, nullptr);
        return BMG_ERR_OUT_OF_MEMORY;
    }
    rows.resize(height);
    for (png_uint_32 y = 0; y < height; y++)
        rows[y] = pixels + size_t(height - 1 - y) * rowBytes;
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    InitBMGImage(image);
    image->width = width;
    image->height = height;
    image->bitsPerPixel = uint8_t(channels * 8);
    image->bits = pixels;
    image->scanWidth = uint32_t(rowBytes);
    return BMG_OK;
}
