// A stand-in for the OpenGL library that draws nothing and records every call it receives, with
// its arguments, in order. Linked instead of libGL, it shows exactly what the drawing code asks of
// OpenGL; presenting (SwapBuffers) is recorded the same way.
#pragma once

#include <ostream>
#include <string>
#include <vector>

struct GlCall {
    std::string name;
    std::vector<double> args;  // enums, sizes and handles too: all fit a double exactly

    bool operator==(const GlCall& other) const { return name == other.name && args == other.args; }
};

std::ostream& operator<<(std::ostream& out, const GlCall& call);

// Every call since the last ClearGlCalls.
const std::vector<GlCall>& RecordedGlCalls();
void ClearGlCalls();
