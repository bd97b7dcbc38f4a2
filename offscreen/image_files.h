// Pictures written as files: PNG (libpng) and animated GIF (giflib). A file is written beside its
// final name and renamed into place only when complete, so a failure never leaves a partial file.
// The output depends on the pixels alone (no time stamps), so the same frames give the same bytes.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// RGB, 8 bits a channel, rows top down.
struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;
};

// A file under construction: a temporary one in the target's directory until Commit renames it.
class AtomicFile {
public:
    explicit AtomicFile(std::string path) : path_(std::move(path)) {}
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    bool Open(std::string* error);
    std::FILE* file() const { return file_; }
    const std::string& path() const { return path_; }
    bool Commit(std::string* error);

private:
    void Discard();
    std::string path_, temporary_;
    std::FILE* file_ = nullptr;
};

bool WritePng(const std::string& path, const Picture& picture, std::string* error);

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
    // One frame, shown for delay centiseconds, with a palette of its own colours.
    bool AddFrame(const Picture& picture, int delay, std::string* error);
    // A frame EncodeGifFrame made, for an animation of the same size.
    bool AddEncodedFrame(const std::string& bytes, std::string* error);
    bool Finish(std::string* error);

private:
    AtomicFile file_;
    struct GifFileType* gif_ = nullptr;
};
