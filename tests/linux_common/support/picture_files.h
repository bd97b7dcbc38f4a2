// Reading back what vortigrid-render writes: a PNG as RGBA pixels (rows top down), and a GIF's
// frames with their delays, through the same libraries that write them.
#pragma once

#include <gif_lib.h>
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace linuxtest {

// RGBA, 4 bytes a pixel, rows top down: the form the frame comparison takes.
struct Rgba {
    int width = 0, height = 0;
    std::vector<std::uint8_t> pixels;
};

inline bool ReadPng(const std::string& path, Rgba* picture) {
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    image.format = PNG_FORMAT_RGBA;
    picture->width = static_cast<int>(image.width);
    picture->height = static_cast<int>(image.height);
    picture->pixels.assign(PNG_IMAGE_SIZE(image), 0);
    const bool ok = png_image_finish_read(&image, nullptr, picture->pixels.data(), 0, nullptr);
    png_image_free(&image);
    // The renderer writes RGB: the alpha libpng fills in is not the scene's, clear it.
    for (std::size_t p = 3; p < picture->pixels.size(); p += 4) picture->pixels[p] = 0;
    return ok;
}

struct GifFrame {
    int delay = -1;  // centiseconds; -1 without a graphics control block
    Rgba picture;
};

struct GifAnimation {
    int width = 0, height = 0;
    bool loops = false;  // the "NETSCAPE2.0" loop extension is present
    std::vector<GifFrame> frames;
};

inline bool ReadGif(const std::string& path, GifAnimation* animation) {
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    if (!gif) return false;
    if (DGifSlurp(gif) != GIF_OK) {
        DGifCloseFile(gif, &error);
        return false;
    }
    animation->width = gif->SWidth;
    animation->height = gif->SHeight;
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage& image = gif->SavedImages[i];
        for (int e = 0; e < image.ExtensionBlockCount; ++e) {
            const ExtensionBlock& block = image.ExtensionBlocks[e];
            if (block.Function == APPLICATION_EXT_FUNC_CODE && block.ByteCount == 11 &&
                std::string(reinterpret_cast<const char*>(block.Bytes), 11) == "NETSCAPE2.0")
                animation->loops = true;
        }
        GifFrame frame;
        GraphicsControlBlock control;
        if (DGifSavedExtensionToGCB(gif, i, &control) == GIF_OK) frame.delay = control.DelayTime;
        const ColorMapObject* map =
            image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
        frame.picture.width = image.ImageDesc.Width;
        frame.picture.height = image.ImageDesc.Height;
        const std::size_t count =
            static_cast<std::size_t>(frame.picture.width) * frame.picture.height;
        frame.picture.pixels.assign(count * 4, 0);
        for (std::size_t p = 0; map && p < count; ++p) {
            const GifColorType& colour = map->Colors[image.RasterBits[p] % map->ColorCount];
            frame.picture.pixels[4 * p] = colour.Red;
            frame.picture.pixels[4 * p + 1] = colour.Green;
            frame.picture.pixels[4 * p + 2] = colour.Blue;
        }
        animation->frames.push_back(frame);
    }
    DGifCloseFile(gif, &error);
    return true;
}

}  // namespace linuxtest
