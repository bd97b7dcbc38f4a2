// The frame rate's label that -fps puts in the picture's lower left corner: the glyphs of an X
// core font as display lists, drawn over a finished frame in the hack's own context.
#pragma once

#include <GL/gl.h>
#include <X11/Xlib.h>

struct RateLabel {
    GLuint fontLists = 0;  // 0: no font, nothing is shown
    int fontAscent = 0, fontDescent = 0, fontWidth = 0;
    char text[32] = "";  // empty until a first second has been measured
};

// The glyphs, into display lists of the context current on display. The server's built-in
// "fixed" font is always there; should it not be, one line says the rate is printed, not shown.
void LoadRateFont(Display* display, RateLabel* label);

// The text shown from now on, for a rate in frames per second.
void SetRateText(RateLabel* label, double rate);

// The label over the finished frame of a width x height drawing area; every state it touches is
// put back, so the next frame is drawn as without it.
void DrawRateLabel(const RateLabel& label, int width, int height);
