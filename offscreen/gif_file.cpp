/*
 * Compresses pictures into GIF blocks and joins those blocks into one file, using separate giflib
 * encoders for the two jobs. EncodeGifFrame runs a short-lived encoder into a string: PutFrame
 * gets palette and indices from IndexColours and writes the blocks, which are then cut out of the
 * string. GifWriter's own encoder writes just the file's start and end. Its calls must come as
 * Open, AddEncodedFrame in display order, then Finish, which alone commits the file.
 */
#include "offscreen/gif_file.h"

#include <gif_lib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {
// UserData is the FILE that Open handed to EGifOpen; the count returned lets giflib notice a short
// write.
int WriteToFile(GifFileType* gif, const GifByteType* bytes, int length) {
    return static_cast<int>(std::fwrite(bytes, 1, static_cast<std::size_t>(length),
                                        static_cast<std::FILE*>(gif->UserData)));
}

// GifErrorString gives null for a code it does not know; the bare number is then shown.
std::string GifFailure(const std::string& what, int code) {
    const char* text = GifErrorString(code);
    return what + ": " + (text ? text : "giflib error " + std::to_string(code));
}

// A palette of the frame's own colours, sorted so that it depends on nothing but the pixels. The
// lattice is one hue at a few brightnesses on black; should a frame ever hold more than 256
// colours, giflib's median-cut quantiser (deterministic as well) picks them.
bool IndexColours(const Picture& picture, std::vector<GifColorType>* palette,
                  std::vector<GifByteType>* indices) {
    const std::size_t count = static_cast<std::size_t>(picture.width) * picture.height;
    const std::uint8_t* rgb = picture.rgb.data();
    auto colourAt = [rgb](std::size_t p) -> std::uint32_t {
        return rgb[3 * p] << 16 | rgb[3 * p + 1] << 8 | rgb[3 * p + 2];
    };
    // The distinct colours, in a small open-addressed table (at most 257 of its 1024 entries are
    // ever filled); runs of one colour, black above all, are looked up once.
    const std::uint32_t kEmpty = 0xFFFFFFFFu;  // no 24-bit colour
    std::uint32_t keys[1024];
    std::uint8_t ranks[1024];
    std::fill(std::begin(keys), std::end(keys), kEmpty);
    auto slotOf = [&keys, kEmpty](std::uint32_t colour) {
        std::size_t slot = (colour * 2654435761u) >> 22;
        while (keys[slot] != colour && keys[slot] != kEmpty) slot = (slot + 1) & 1023;
        return slot;
    };
    std::vector<std::uint32_t> colours;
    std::uint32_t previous = kEmpty;
    // Stopping at the 257th distinct colour is enough to rule out an exact palette, and it keeps
    // empty slots in the table, without which slotOf's probe might not end.
    for (std::size_t p = 0; p < count && colours.size() <= 256; ++p) {
        const std::uint32_t colour = colourAt(p);
        if (colour == previous) continue;
        previous = colour;
        const std::size_t slot = slotOf(colour);
        if (keys[slot] == kEmpty) {
            keys[slot] = colour;
            colours.push_back(colour);
        }
    }
    indices->resize(count);
    // At most 256 colours means the loop above saw the whole picture, so every pixel's colour has
    // a slot. Pixels 000000, 102030, 000000 give the palette 000000, 102030 and the indices 0, 1,
    // 0.
    if (colours.size() <= 256) {
        std::sort(colours.begin(), colours.end());
        palette->resize(colours.size());
        for (std::size_t c = 0; c < colours.size(); ++c) {
            (*palette)[c] = {static_cast<GifByteType>(colours[c] >> 16),
                             static_cast<GifByteType>(colours[c] >> 8),
                             static_cast<GifByteType>(colours[c])};
            ranks[slotOf(colours[c])] = static_cast<std::uint8_t>(c);
        }
        // Forces a lookup for the first pixel; otherwise one equal to the last colour scanned
        // would get index 0 whatever its rank.
        previous = kEmpty;
        GifByteType index = 0;
        for (std::size_t p = 0; p < count; ++p) {
            const std::uint32_t colour = colourAt(p);
            if (colour != previous) index = ranks[slotOf(previous = colour)];
            (*indices)[p] = index;
        }
        return true;
    }
    std::vector<GifByteType> red(count), green(count), blue(count);
    for (std::size_t p = 0; p < count; ++p) {
        red[p] = picture.rgb[3 * p];
        green[p] = picture.rgb[3 * p + 1];
        blue[p] = picture.rgb[3 * p + 2];
    }
    // Goes in as the room in the palette and comes back as the number of entries used, to which
    // the palette is then cut.
    int size = 256;
    palette->resize(256);
    if (GifQuantizeBuffer(picture.width, picture.height, &size, red.data(), green.data(),
                          blue.data(), indices->data(), palette->data()) != GIF_OK)
        return false;
    palette->resize(static_cast<std::size_t>(size));
    return true;
}
}  // namespace

GifWriter::~GifWriter() {
    // Reached with gif_ set when Finish was not called or Open failed halfway. Closing still
    // writes to file_, which is destroyed only after this body.
    if (gif_) EGifCloseFile(gif_, nullptr);
}

bool GifWriter::Open(int width, int height, std::string* error) {
    if (!file_.Open(error)) return false;
    int code = 0;
    gif_ = EGifOpen(file_.file(), WriteToFile, &code);
    if (!gif_) {
        *error = GifFailure("cannot start the GIF", code);
        return false;
    }
    // Has to precede the screen descriptor, because that call also writes the version header.
    EGifSetGifVersion(gif_, true);
    if (EGifPutScreenDesc(gif_, width, height, 8, 0, nullptr) != GIF_OK) {
        *error = GifFailure("cannot write the GIF", gif_->Error);
        return false;
    }
    // The application extension that browsers read as "loop for ever".
    static const GifByteType kLoop[3] = {1, 0, 0};
    if (EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE) != GIF_OK ||
        EGifPutExtensionBlock(gif_, 11, "NETSCAPE2.0") != GIF_OK ||
        EGifPutExtensionBlock(gif_, 3, kLoop) != GIF_OK ||
        EGifPutExtensionTrailer(gif_) != GIF_OK) {
        *error = GifFailure("cannot write the GIF", gif_->Error);
        return false;
    }
    return true;
}

namespace {
int AppendToString(GifFileType* gif, const GifByteType* bytes, int length) {
    static_cast<std::string*>(gif->UserData)
        ->append(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length));
    return length;
}

// The frame's blocks written through a GIF encoder of its own that holds nothing but this frame:
// what follows its screen descriptor, up to the trailer, is the frame as any GIF carries it.
bool PutFrame(GifFileType* gif, const Picture& picture, int delay) {
    std::vector<GifColorType> palette;
    std::vector<GifByteType> indices;
    if (!IndexColours(picture, &palette, &indices)) return false;
    // Colour maps hold a power of two entries, at least two.
    std::size_t size = 2;
    while (size < palette.size()) size *= 2;
    // Five colours give a size of 8, with three black entries that no index uses.
    palette.resize(size, GifColorType{0, 0, 0});
    ColorMapObject* map = GifMakeMapObject(static_cast<int>(size), palette.data());
    GraphicsControlBlock control = {};
    control.DisposalMode = DISPOSE_DO_NOT;
    // The extension stores the delay in two bytes, so it must lie within 0 to 65535.
    control.DelayTime = delay;
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType extension[4];
    const std::size_t length = EGifGCBToExtension(&control, extension);
    bool ok = map &&
              EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension) ==
                  GIF_OK &&
              EGifPutImageDesc(gif, 0, 0, picture.width, picture.height, false, map) == GIF_OK;
    for (int y = 0; ok && y < picture.height; ++y)
        ok = EGifPutLine(gif, &indices[static_cast<std::size_t>(y) * picture.width],
                         picture.width) == GIF_OK;
    GifFreeMapObject(map);
    return ok;
}
}  // namespace

bool EncodeGifFrame(const Picture& picture, int delay, std::string* bytes, std::string* error) {
    std::string buffer;
    int code = 0;
    GifFileType* gif = EGifOpen(&buffer, AppendToString, &code);
    if (!gif) {
        *error = GifFailure("cannot encode a GIF frame", code);
        return false;
    }
    EGifSetGifVersion(gif, true);
    bool ok = EGifPutScreenDesc(gif, picture.width, picture.height, 8, 0, nullptr) == GIF_OK;
    // Once the descriptor is written the buffer holds a 6-byte signature and 7 bytes of
    // descriptor, so the frame starts at byte 13.
    const std::size_t start = buffer.size();
    ok = ok && PutFrame(gif, picture, delay);
    // Measured before EGifCloseFile appends the trailer; the last EGifPutLine has already flushed
    // the compressed pixels.
    const std::size_t end = buffer.size();
    // The error has to be read before EGifCloseFile frees gif. A failure in IndexColours leaves
    // gif->Error at zero, which selects the second message.
    if (!ok)
        *error = gif->Error ? GifFailure("cannot encode a GIF frame", gif->Error)
                            : "cannot reduce a frame to 256 colours";
    EGifCloseFile(gif, nullptr);
    if (ok) bytes->assign(buffer, start, end - start);
    return ok;
}

bool GifWriter::AddEncodedFrame(const std::string& bytes, std::string* error) {
    // Bypasses gif_ but shares its stream, so the frame lands after the header from Open and any
    // frames added earlier.
    if (std::fwrite(bytes.data(), 1, bytes.size(), file_.file()) != bytes.size()) {
        *error = "cannot write " + file_.path() + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

bool GifWriter::Finish(std::string* error) {
    int code = 0;
    const int closed = EGifCloseFile(gif_, &code);
    // The encoder is gone after the close, so the destructor must not close it again.
    gif_ = nullptr;
    if (closed != GIF_OK) {
        *error = GifFailure("cannot finish the GIF", code);
        return false;
    }
    return file_.Commit(error);
}
