/*
 * Defines OpenGL entry points with C linkage, so drawing code linked against them appends to one
 * in-memory log and reaches no driver. The entry points hand their name and arguments, as doubles,
 * to Record; RecordCall feeds the same log, so a test's own entries keep their place among the GL
 * calls. A test clears the log, runs the drawing code, then reads it back. No GL state is
 * modelled: an unbalanced glPopMatrix is logged like any other call.
 */
#include "gl_recorder.h"

#include <GL/gl.h>

namespace {
// Shared by the whole program without a lock, so record from one thread only. It grows until
// ClearGlCalls.
std::vector<GlCall> calls;

void Record(const char* name, std::vector<double> args = {}) {
    calls.push_back({name, std::move(args)});
}
}  // namespace

void RecordCall(const char* name, std::vector<double> args) { Record(name, std::move(args)); }

// Prints {"glRotated", {45, 1, 0, 0}} as glRotated(45, 1, 0, 0). At a stream's default six digits,
// calls that compare unequal can print alike.
std::ostream& operator<<(std::ostream& out, const GlCall& call) {
    out << call.name << "(";
    for (std::size_t i = 0; i < call.args.size(); ++i) out << (i ? ", " : "") << call.args[i];
    return out << ")";
}

// A live reference, not a snapshot: later calls append to it and may invalidate iterators, so copy
// it to keep a frame.
const std::vector<GlCall>& RecordedGlCalls() { return calls; }
void ClearGlCalls() { calls.clear(); }

extern "C" {
void glViewport(GLint x, GLint y, GLsizei width, GLsizei height) {
    Record("glViewport", {double(x), double(y), double(width), double(height)});
}
void glMatrixMode(GLenum mode) { Record("glMatrixMode", {double(mode)}); }
void glLoadIdentity() { Record("glLoadIdentity"); }
void glFrustum(GLdouble left, GLdouble right, GLdouble bottom, GLdouble top, GLdouble nearVal,
               GLdouble farVal) {
    Record("glFrustum", {left, right, bottom, top, nearVal, farVal});
}
void glPolygonMode(GLenum face, GLenum mode) {
    Record("glPolygonMode", {double(face), double(mode)});
}
void glBlendFunc(GLenum source, GLenum destination) {
    Record("glBlendFunc", {double(source), double(destination)});
}
void glEnable(GLenum capability) { Record("glEnable", {double(capability)}); }
void glDisable(GLenum capability) { Record("glDisable", {double(capability)}); }
void glClear(GLbitfield mask) { Record("glClear", {double(mask)}); }
void glClearColor(GLclampf red, GLclampf green, GLclampf blue, GLclampf alpha) {
    // Widening float to double is exact, so 0.1f is logged as about 0.1000000015 and does not
    // equal 0.1.
    Record("glClearColor", {red, green, blue, alpha});
}
void glColor4d(GLdouble red, GLdouble green, GLdouble blue, GLdouble alpha) {
    Record("glColor4d", {red, green, blue, alpha});
}
void glPushMatrix() { Record("glPushMatrix"); }
void glPopMatrix() { Record("glPopMatrix"); }
void glTranslated(GLdouble x, GLdouble y, GLdouble z) { Record("glTranslated", {x, y, z}); }
void glRotated(GLdouble angle, GLdouble x, GLdouble y, GLdouble z) {
    Record("glRotated", {angle, x, y, z});
}
void glBegin(GLenum mode) { Record("glBegin", {double(mode)}); }
void glVertex3d(GLdouble x, GLdouble y, GLdouble z) { Record("glVertex3d", {x, y, z}); }
void glEnd() { Record("glEnd"); }
void glFlush() { Record("glFlush"); }
void glFinish() { Record("glFinish"); }

// The single-precision twins of the entry points above: drawing code that strayed to them shows up
// as a wrong call in the record rather than as a link error.
void glColor4f(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha) {
    Record("glColor4f", {red, green, blue, alpha});
}
void glTranslatef(GLfloat x, GLfloat y, GLfloat z) { Record("glTranslatef", {x, y, z}); }
void glRotatef(GLfloat angle, GLfloat x, GLfloat y, GLfloat z) {
    Record("glRotatef", {angle, x, y, z});
}
void glVertex3f(GLfloat x, GLfloat y, GLfloat z) { Record("glVertex3f", {x, y, z}); }
}
