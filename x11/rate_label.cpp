/*
 * Copies an X font's glyphs into display lists once, then formats the rate and draws it over a
 * frame. Loading needs a current OpenGL context; without lists or text, drawing returns early.
 */
#include "x11/rate_label.h"

#include <GL/glx.h>

#include <cstdio>
#include <cstring>

void LoadRateFont(Display* display, RateLabel* label) {
    XFontStruct* font = XLoadQueryFont(display, "fixed");
    if (!font) {
        std::fprintf(stderr,
                     "vortigrid: no font \"fixed\" on this display; the frame rate is "
                     "printed but not shown\n");
        return;
    }
    label->fontLists = glGenLists(96);
    // Characters 32 to 127 fill the 96 lists, beginning with the space.
    glXUseXFont(font->fid, 32, 96, label->fontLists);
    label->fontAscent = font->ascent;
    label->fontDescent = font->descent;
    label->fontWidth = font->max_bounds.width;
    XFreeFont(display, font);
}

void SetRateText(RateLabel* label, double rate) {
    std::snprintf(label->text, sizeof label->text, "%.1f fps", rate);
}

// White on a black box, so that it reads over the brightest crossings.
void DrawRateLabel(const RateLabel& label, int width, int height) {
    const int length = static_cast<int>(std::strlen(label.text));
    if (!label.fontLists || length == 0) return;
    const int margin = 4;
    // The attribute stack does not hold the matrices, so both are pushed separately below.
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_POLYGON_BIT | GL_LIST_BIT | GL_TRANSFORM_BIT);
    glDisable(GL_BLEND);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0, width, 0, height, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glColor3d(0, 0, 0);
    // Eight characters of width 6 with margin 4 give a box 56 pixels wide.
    glRecti(0, 0, length * label.fontWidth + 2 * margin,
            label.fontAscent + label.fontDescent + 2 * margin);
    glColor3d(1, 1, 1);
    // The raster position captures the current colour, so white is set first; adding the descent
    // keeps descenders inside the box.
    glRasterPos2i(margin, margin + label.fontDescent);
    // Character codes index from this base: 'A', 65, calls fontLists + 33.
    glListBase(label.fontLists - 32);
    glCallLists(length, GL_UNSIGNED_BYTE, label.text);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glPopAttrib();
}
