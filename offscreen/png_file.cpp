/*
 * Writes a picture row by row through libpng into a temporary file, which Commit renames at the
 * end. libpng reports errors by calling PngError, which stores the message and jumps back into
 * WritePng to clean up.
 */
#include "offscreen/png_file.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "offscreen/atomic_file.h"

namespace {
void PngError(png_structp png, png_const_charp message) {
    auto* error = static_cast<std::string*>(png_get_error_ptr(png));
    *error = message;
    // libpng does not allow an error handler to return.
    png_longjmp(png, 1);
}
// Replaces libpng's default handler, which would print to standard error.
void PngWarning(png_structp, png_const_charp) {}
}  // namespace

bool WritePng(const std::string& path, const Picture& picture, std::string* error) {
    AtomicFile file(path);
    if (!file.Open(error)) return false;
    std::string pngError;
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, &pngError, PngError, PngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        *error = "cannot write " + path + ": out of memory";
        return false;
    }
    // A jump back here skips destructors, so file and pngError are created before it and no such
    // object is added among the libpng calls below.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        *error = "cannot write " + path + ": " + pngError;
        return false;
    }
    png_init_io(png, file.file());
    png_set_IHDR(png, info, picture.width, picture.height, 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < picture.height; ++y)
        png_write_row(png, &picture.rgb[static_cast<std::size_t>(y) * picture.width * 3]);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    // The stream's error flag stays set after a failed write, so this one test covers the earlier
    // ones before Commit.
    if (std::ferror(file.file())) {
        *error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    return file.Commit(error);
}
