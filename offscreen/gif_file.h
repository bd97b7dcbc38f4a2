// Pictures as an animated GIF (giflib), renamed into place when complete. Nothing but the pixels
// goes into it (no time stamp), so the same frames give the same bytes.
#pragma once

#include <string>

#include "offscreen/atomic_file.h"
#include "offscreen/picture.h"

// One frame of an animation encoded on its own, as an animated GIF carries it: its graphics
// control (shown for delay centiseconds), its image descriptor with a palette of its own colours,
// and its compressed pixels. Frames can so be encoded on several threads and written in order.
bool EncodeGifFrame(const Picture& picture, int delay, std::string* bytes, std::string* error);

// Frames are added one at a time, so that a long animation is never held in memory at once.
class GifWriter {
public:
    explicit GifWriter(const std::string& path) : file_(path) {}
    ~GifWriter();
    GifWriter(const GifWriter&) = delete;
    GifWriter& operator=(const GifWriter&) = delete;

    // An animation of width x height that loops for ever.
    bool Open(int width, int height, std::string* error);
    // A frame EncodeGifFrame made, for an animation of the same size.
    bool AddEncodedFrame(const std::string& bytes, std::string* error);
    bool Finish(std::string* error);

private:
    AtomicFile file_;
    struct GifFileType* gif_ = nullptr;
};
