/*
 * Draws the lattice through the GLES2 interface in two phases. PrepareWebLattice compiles and
 * links the shaders, uploads fixed line geometry and sets the blending state; DrawWebLattice then
 * clears, sends one matrix and one colour, and draws. The program, buffer and attribute stay bound
 * between frames, so drawing relies on nothing else having changed that state. Only the two
 * uniform locations and the vertex count are kept here, and a later preparation overwrites them.
 */
#include "web/webgl_lattice.h"

#include <GLES2/gl2.h>

#include <cmath>
#include <vector>

namespace {

const char kVertexShader[] =
    "uniform mat4 transform;\n"
    "attribute vec3 corner;\n"
    "void main() { gl_Position = transform * vec4(corner, 1.0); }\n";
const char kFragmentShader[] =
    "precision mediump float;\n"
    "uniform vec4 colour;\n"
    "void main() { gl_FragColor = colour; }\n";

// GL ignores uniform writes to location -1, and a count of 0 draws nothing.
GLint transformLocation = -1;
GLint colourLocation = -1;
GLsizei vertexCount = 0;

GLuint Compile(GLenum kind, const char* source) {
    const GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint compiled = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    // 0 is never a valid shader name, so it serves as the failure result.
    return compiled ? shader : 0;
}

// WebGL has no quads and no polygon mode: each square becomes its four edges. An edge two squares
// share is drawn by both, so that where it lies the additive blending brightens it as the native
// outlines do.
std::vector<float> LatticeLines() {
    std::vector<float> lines;
    // Four edges of two ends make 8 vertices a square, 3 floats each: 1000 squares take 24000
    // floats.
    lines.reserve(kLatticeSide * kLatticeSide * kLatticeSide * 8 * 3);
    for (int i = 0; i < kLatticeSide; ++i)
        for (int j = 0; j < kLatticeSide; ++j)
            for (int k = 0; k < kLatticeSide; ++k) {
                const double cell[3] = {kLatticeSpacing * i, kLatticeSpacing * j,
                                        kLatticeSpacing * k};
                for (int edge = 0; edge < 4; ++edge)
                    for (int end = 0; end < 2; ++end) {
                        // The remainder closes the outline: edge 3 runs from corner 3 to (3 + 1) %
                        // 4 = corner 0.
                        const double* corner = kSquareCorners[(edge + end) % 4];
                        for (int axis = 0; axis < 3; ++axis)
                            lines.push_back(static_cast<float>(corner[axis] + cell[axis]));
                    }
            }
    return lines;
}

// out = a * b, column-major.
void Multiply(const double a[16], const double b[16], double out[16]) {
    // `out` must not be `a` or `b`: entries are written while both inputs are still being read.
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row) {
            double sum = 0;
            for (int k = 0; k < 4; ++k) sum += a[k * 4 + row] * b[column * 4 + k];
            out[column * 4 + row] = sum;
        }
}

// The frustum as glFrustum builds it, column-major.
void ProjectionMatrix(const Frustum& f, double out[16]) {
    for (int i = 0; i < 16; ++i) out[i] = 0;
    out[0] = 2 * f.nearPlane / (f.right - f.left);
    out[5] = 2 * f.nearPlane / (f.top - f.bottom);
    out[8] = (f.right + f.left) / (f.right - f.left);
    out[9] = (f.top + f.bottom) / (f.top - f.bottom);
    // With near 1 and far 3 this is -2 and out[14] is -3: z = -1 gives depth -1, z = -3 gives 3 /
    // 3 = 1.
    out[10] = -(f.farPlane + f.nearPlane) / (f.farPlane - f.nearPlane);
    // Makes the clip w equal to -z, which gives the perspective division; out[15] has to stay 0
    // for that.
    out[11] = -1;
    out[14] = -2 * f.farPlane * f.nearPlane / (f.farPlane - f.nearPlane);
}

// An 8-bit framebuffer keeps the colour as Mesa stores a glColor4d: each channel rounded to
// 8 bits, the alpha of 0.25 as 64/255. Sending those values gives the native pixel values.
float Stored(double channel) { return static_cast<float>(std::lround(channel * 255) / 255.0); }

}  // namespace

bool PrepareWebLattice() {
    const GLuint vertex = Compile(GL_VERTEX_SHADER, kVertexShader);
    const GLuint fragment = Compile(GL_FRAGMENT_SHADER, kFragmentShader);
    if (!vertex || !fragment) return false;
    const GLuint program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    // A binding takes effect only at the next link, so this comes before glLinkProgram; attribute
    // 0 is the one enabled below.
    glBindAttribLocation(program, 0, "corner");
    glLinkProgram(program);
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (!linked) return false;
    glUseProgram(program);
    transformLocation = glGetUniformLocation(program, "transform");
    colourLocation = glGetUniformLocation(program, "colour");

    const std::vector<float> lines = LatticeLines();
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(lines.size() * sizeof(float)),
                 lines.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    // Stride 0 means tightly packed, and the null pointer is offset 0 into the buffer bound above,
    // so that binding must come first.
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 0, nullptr);
    vertexCount = static_cast<GLsizei>(lines.size() / 3);

    // No depth test, additive blending, cleared to black: the native programs' fixed state.
    glDisable(GL_DEPTH_TEST);
    // Each line adds its colour times alpha to what is there, so the order of drawing does not
    // matter until a channel saturates.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glEnable(GL_BLEND);
    glClearColor(0, 0, 0, 1);
    // GL keeps an error until it is read, so one left from before this function also gives false.
    return glGetError() == GL_NO_ERROR;
}

void DrawWebLattice(const LatticeFrame& frame, int bufferWidth, int bufferHeight, int shapeWidth,
                    int shapeHeight) {
    glViewport(0, 0, bufferWidth, bufferHeight);
    glClear(GL_COLOR_BUFFER_BIT);
    double projection[16], model[16], whole[16];
    ProjectionMatrix(ProjectionFor(shapeWidth, shapeHeight), projection);
    LatticeTransform(frame.angles, model);
    // The model's turns apply first, then the projection; the product stays in double until the
    // single narrowing below.
    Multiply(projection, model, whole);
    float transform[16];
    for (int i = 0; i < 16; ++i) transform[i] = static_cast<float>(whole[i]);
    // GLES2 accepts only GL_FALSE for transpose, hence the column-major matrices.
    glUniformMatrix4fv(transformLocation, 1, GL_FALSE, transform);
    glUniform4f(colourLocation, Stored(frame.colour.red), Stored(frame.colour.green),
                Stored(frame.colour.blue), Stored(kLineAlpha));
    glDrawArrays(GL_LINES, 0, vertexCount);
}
