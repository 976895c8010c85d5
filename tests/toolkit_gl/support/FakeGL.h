#pragma once

#include "toolkit_gl/MOXTglExt.h"

#include <map>
#include <sstream>
#include <string>
#include <vector>

// A recording stand-in for the GL: the test executables that compile this file
// define glGetString, glGetError, glBindTexture and glTexParameteri themselves (so
// the library's direct GL calls land here), and FillTable points the extension
// table's shader, program, uniform and attribute entries at recording stubs.
namespace fakegl
{
struct State
{
    std::vector<std::string> calls; // one line per GL call, in call order
    const char* extensions = "";
    int getStringCalls = 0;
    GLenum error = GL_NO_ERROR;

    unsigned nextHandle = 1;
    GLhandleARB currentProgram = 0;          // what UseProgramObject last put in use
    std::map<unsigned, std::string> sources; // shader object -> text handed to the compiler
    std::vector<GLenum> failingShaderTypes;  // shader types whose compile fails
    std::string compileLog;
    bool linkSucceeds = true;
    std::string linkLog;
    std::map<std::string, GLint> uniformLocations; // absent names give -1
    std::map<std::string, GLint> attribLocations;
    std::vector<unsigned> deleted;
    std::string failingCall; // the recorded call of this name sets `error`
};

State& state();
void reset();

/// Clears the table, then sets the entries the loaders and the effect binding use.
void FillTable(CMOXTglExt& table);

/// Also sets a recording shader-binary entry.
void EnableShaderBinary(CMOXTglExt& table);

/// Appends one recorded line for the call `name` (stand-ins defined in other files
/// record through this, so `failingCall` applies to them too).
void Append(const char* name, const std::string& line);

/// The line the fake records for a call, e.g. Call("BindTexture", 0x0DE1, 5).
template <typename... Args> std::string Call(const char* name, Args... args)
{
    std::ostringstream line;
    line << name << "(";
    const char* sep = "";
    ((line << sep << args, sep = ","), ...);
    line << ")";
    return line.str();
}

/// Index of the first call that starts with `prefix` at or after `from`; -1 when none.
int Find(const std::string& prefix, size_t from = 0);

/// The calls that start with `prefix`, in order.
std::vector<std::string> CallsStartingWith(const std::string& prefix);
} // namespace fakegl
