// An offscreen Mesa drawing surface with its context made current, for drawing the lattice
// natively and reading it back. RGBA, 8 bits a channel, no depth or stencil: what the scene asks of
// a window's pixel format. Programs that draw with it link Mesa's offscreen library as their only
// OpenGL.
#pragma once

#include <GL/osmesa.h>

#include <cstdint>
#include <vector>

#include "core/surface.h"

class OffscreenContext {
public:
    OffscreenContext(int width, int height)
        : width_(width), height_(height), buffer_(static_cast<std::size_t>(width) * height * 4) {
        context_ = OSMesaCreateContextExt(OSMESA_RGBA, 0, 0, 0, nullptr);
        current_ = context_ &&
                   OSMesaMakeCurrent(context_, buffer_.data(), GL_UNSIGNED_BYTE, width, height);
        // Catches a build whose OpenGL calls go to a library other than this context's.
        current_ = current_ && glGetString(GL_RENDERER) != nullptr;
        surface_ = {width, height, Finish};
    }
    ~OffscreenContext() {
        if (context_) OSMesaDestroyContext(context_);
    }
    OffscreenContext(const OffscreenContext&) = delete;
    OffscreenContext& operator=(const OffscreenContext&) = delete;

    bool current() const { return current_; }
    int width() const { return width_; }
    int height() const { return height_; }
    // The scene's surface on this buffer. There is no second buffer to swap to: presenting
    // finishes the frame, so that it can be read back.
    DrawingSurface& surface() { return surface_; }

    // What was drawn, read back through OpenGL; rows bottom up, 4 bytes a pixel.
    std::vector<std::uint8_t> ReadPixels() const {
        std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width_) * height_ * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }

private:
    static void Finish(DrawingSurface&) { glFinish(); }

    int width_;
    int height_;
    std::vector<std::uint8_t> buffer_;
    OSMesaContext context_ = nullptr;
    bool current_ = false;
    DrawingSurface surface_;
};
