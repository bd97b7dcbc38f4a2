// A stand-in for the OpenGL library that draws nothing and records every call it receives, with
// its arguments, in order. Linked as a program's only OpenGL, it shows exactly what the drawing
// code asks of OpenGL; a test's surface records its presents the same way (RecordCall).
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
// Adds a call of the test's own (a present, say) to the record.
void RecordCall(const char* name, std::vector<double> args = {});
