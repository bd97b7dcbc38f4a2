// frame_reference DIRECTORY: draws every frame of the agreement cases offscreen and writes each,
// with its size and angles, to DIRECTORY/<case name>.rgba (RGBA bytes, rows bottom up).
#include <cstdio>
#include <string>
#include <vector>

#include "frame_cases.h"
#include "offscreen/offscreen_context.h"

// Takes each agreement case through a context of its own: DrawCaseFrame seeds the schedule, steps
// it and draws, then the pixels are read back and written behind a FrameHeader. Wrong usage ends
// with 2. The first context or file that fails ends the run with 1, and files of earlier cases
// stay in place.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: frame_reference DIRECTORY\n");
        return 2;
    }
    for (const FrameCase& c : kFrameCases) {
        OffscreenContext context(c.width, c.height);
        if (!context.current()) {
            std::fprintf(stderr, "frame_reference: no offscreen context\n");
            return 1;
        }
        DrawCaseFrame(c, context.surface());
        const std::vector<std::uint8_t> pixels = context.ReadPixels();

        FrameHeader header = {};
        std::copy(kFrameMagic, kFrameMagic + sizeof header.magic, header.magic);
        header.width = c.width;
        header.height = c.height;
        // Read after the drawing, so the header records where the schedule stands once the frame
        // is done.
        for (int i = 0; i < 3; ++i) header.angles[i] = motionSchedule.angles[i];

        const std::string path = std::string(argv[1]) + "/" + FrameFileName(c);
        std::FILE* file = std::fopen(path.c_str(), "wb");
        const bool written = file && std::fwrite(&header, sizeof header, 1, file) == 1 &&
                             std::fwrite(pixels.data(), 1, pixels.size(), file) == pixels.size();
        // The close comes before the test of written, so an opened file is closed even after a
        // short write. It also flushes, so its failure counts as a failed write.
        if (!file || std::fclose(file) != 0 || !written) {
            std::fprintf(stderr, "frame_reference: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
