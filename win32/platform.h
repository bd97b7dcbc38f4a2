// The one place where the scene meets the platform's types. On Windows the scene presents through
// GDI's SwapBuffers; the Linux build, which draws into an offscreen Mesa context, supplies a small
// equivalent of the same name so that both builds compile the same drawing code.
#pragma once

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <GL/gl.h>
#else
#include <GL/gl.h>
#include <cstdint>

// A Linux front end's drawing surface: how a finished frame reaches its platform (a GLX window's
// buffer swap, say). A surface without a present function, or none at all (the offscreen
// drawing), only has the frame finished.
struct NativeSurface {
    void (*present)(NativeSurface* surface) = nullptr;
};
typedef NativeSurface* HDC;
typedef void* HGLRC;
typedef std::uintptr_t UINT_PTR;

// Presents the frame on the surface, or finishes it offscreen (see scene/native_present.cpp).
int SwapBuffers(HDC deviceContext);
// How many frames have been presented so far, for the tests.
extern int nativePresentCount;
#endif
