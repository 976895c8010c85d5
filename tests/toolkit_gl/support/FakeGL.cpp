/*
 * Stands in for a GL driver: each recording stub turns its arguments into one text line with Call
 * and passes it to Append, which stores the line in the shared State and raises the error a test
 * asked for. Queries answer from values the test put into that State. A test calls reset first,
 * then FillTable to point an extension table at the stubs; the C functions at the end catch calls
 * made straight to the library. The types of shader objects are kept outside State, in a map of
 * their own.
 */
#include "FakeGL.h"

#include <algorithm>
#include <cstring>
#include <sstream>

namespace fakegl
{
State& state()
{
    static State s;
    return s;
}

void reset()
{
    // Assigns into the same object, so references from state() stay valid. Handles start again at
    // 1, but the shader types stay until FillTable clears them, so call FillTable afterwards.
    state() = State();
}

// Matches the start of a line, so "Uniform2" finds both "Uniform2i(3,1,0)" and "Uniform2fv(3,1,1
// 2)". A `from` past the end gives -1.
int Find(const std::string& prefix, size_t from)
{
    const auto& calls = state().calls;
    for (size_t i = from; i < calls.size(); ++i)
        if (calls[i].compare(0, prefix.size(), prefix) == 0)
            return static_cast<int>(i);
    return -1;
}

std::vector<std::string> CallsStartingWith(const std::string& prefix)
{
    std::vector<std::string> out;
    for (const auto& c : state().calls)
        if (c.compare(0, prefix.size(), prefix) == 0)
            out.push_back(c);
    return out;
}

void Append(const char* name, const std::string& line)
{
    // The line is stored even when the call is the failing one; the error then waits in the State
    // until glGetError takes it.
    state().calls.push_back(line);
    if (state().failingCall == name)
        state().error = GL_INVALID_OPERATION;
}

namespace
{
// Arguments are streamed, so a float 1 gives "Uniform1f(3,1)", the same text a test gets from Call
// with an integer 1.
template <typename... Args> void Record(const char* name, Args... args)
{
    Append(name, Call(name, args...));
}

// Values are joined by spaces, not commas, so a whole array reads as one argument of the recorded
// line.
std::string Floats(const GLfloat* v, int n)
{
    std::ostringstream s;
    for (int i = 0; i < n; ++i)
        s << (i ? " " : "") << v[i];
    return s.str();
}

std::string Ints(const GLint* v, int n)
{
    std::ostringstream s;
    for (int i = 0; i < n; ++i)
        s << (i ? " " : "") << v[i];
    return s.str();
}

// Shaders, programs and textures draw handles from one counter, so being a key in this map is what
// tells a shader object from the others.
std::map<unsigned, GLenum>& ShaderTypes()
{
    static std::map<unsigned, GLenum> types;
    return types;
}

// `max` counts the terminating null: with max 4 a log of 10 characters gives 3 characters, the
// null at index 3 and a length of 3. With max 0 nothing is written to `out`.
void CopyLog(const std::string& log, GLsizei max, GLsizei* length, GLcharARB* out)
{
    GLsizei n = 0;
    if (max > 0)
    {
        n = std::min<GLsizei>(max - 1, static_cast<GLsizei>(log.size()));
        std::memcpy(out, log.data(), static_cast<size_t>(n));
        out[n] = '\0';
    }
    if (length)
        *length = n;
}

GLhandleARB CreateShaderObject(GLenum type)
{
    unsigned h = state().nextHandle++;
    ShaderTypes()[h] = type;
    Record("CreateShaderObject", type, h);
    return h;
}

void ShaderSource(GLhandleARB obj, GLsizei count, const GLcharARB** strings, const GLint* lengths)
{
    // Records just whether lengths were given; the text itself is read from null-terminated
    // strings.
    Record("ShaderSource", obj, count, lengths == nullptr ? "null" : "lengths");
    std::string text;
    for (GLsizei i = 0; i < count; ++i)
        text += strings[i];
    state().sources[obj] = text;
}

void CompileShader(GLhandleARB obj)
{
    Record("CompileShader", obj);
}

GLhandleARB CreateProgramObject()
{
    unsigned h = state().nextHandle++;
    Record("CreateProgramObject", h);
    return h;
}

void AttachObject(GLhandleARB program, GLhandleARB shader)
{
    Record("AttachObject", program, shader);
}

void BindAttribLocation(GLhandleARB program, GLuint index, const GLcharARB* name)
{
    Record("BindAttribLocation", program, index, name);
}

void LinkProgram(GLhandleARB program)
{
    Record("LinkProgram", program);
}

void UseProgramObject(GLhandleARB program)
{
    Record("UseProgramObject", program);
    state().currentProgram = program;
}

GLhandleARB GetHandle(GLenum pname)
{
    // Leaves no recorded line, so expected call lists need no entry for saving the program in use.
    return pname == GL_PROGRAM_OBJECT_ARB ? state().currentProgram : 0;
}

void DeleteObject(GLhandleARB obj)
{
    Record("DeleteObject", obj);
    state().deleted.push_back(obj);
}

bool IsShader(GLhandleARB obj)
{
    return ShaderTypes().count(obj) != 0;
}

bool CompileFails(GLhandleARB obj)
{
    const auto& failing = state().failingShaderTypes;
    return std::find(failing.begin(), failing.end(), ShaderTypes()[obj]) != failing.end();
}

void GetObjectParameteriv(GLhandleARB obj, GLenum pname, GLint* value)
{
    Record("GetObjectParameteriv", obj, pname);
    // The handle's kind picks the log. Its reported length includes the terminating null, so 13
    // characters give 14, and an empty log gives 0.
    const std::string& log = IsShader(obj) ? state().compileLog : state().linkLog;
    switch (pname)
    {
    case 0x8B81:
        *value = CompileFails(obj) ? 0 : 1;
        break;
    case 0x8B82:
        *value = state().linkSucceeds ? 1 : 0;
        break;
    case 0x8B84:
        *value = log.empty() ? 0 : static_cast<GLint>(log.size() + 1);
        break;
    default:
        *value = 0;
    }
}

void GetInfoLog(GLhandleARB obj, GLsizei max, GLsizei* length, GLcharARB* out)
{
    Record("GetInfoLog", obj, max);
    CopyLog(IsShader(obj) ? state().compileLog : state().linkLog, max, length, out);
}

GLint GetUniformLocation(GLhandleARB program, const GLcharARB* name)
{
    auto it = state().uniformLocations.find(name);
    // The answer becomes the last recorded argument, so a line shows both the question and its
    // result.
    GLint loc = it == state().uniformLocations.end() ? -1 : it->second;
    Record("GetUniformLocation", program, name, loc);
    return loc;
}

GLint GetAttribLocation(GLhandleARB program, const GLcharARB* name)
{
    auto it = state().attribLocations.find(name);
    GLint loc = it == state().attribLocations.end() ? -1 : it->second;
    Record("GetAttribLocation", program, name, loc);
    return loc;
}

void ActiveTexture(GLenum unit)
{
    Record("ActiveTexture", unit);
}

void Uniform1f(GLint l, GLfloat a)
{
    Record("Uniform1f", l, a);
}
void Uniform1i(GLint l, GLint a)
{
    Record("Uniform1i", l, a);
}
void Uniform2i(GLint l, GLint a, GLint b)
{
    Record("Uniform2i", l, a, b);
}
void Uniform3i(GLint l, GLint a, GLint b, GLint c)
{
    Record("Uniform3i", l, a, b, c);
}
void Uniform4i(GLint l, GLint a, GLint b, GLint c, GLint d)
{
    Record("Uniform4i", l, a, b, c, d);
}
void Uniform2fv(GLint l, GLsizei n, const GLfloat* v)
{
    // The array stubs record the values of one element, whatever count `n` says.
    Record("Uniform2fv", l, n, Floats(v, 2));
}
void Uniform3fv(GLint l, GLsizei n, const GLfloat* v)
{
    Record("Uniform3fv", l, n, Floats(v, 3));
}
void Uniform4fv(GLint l, GLsizei n, const GLfloat* v)
{
    Record("Uniform4fv", l, n, Floats(v, 4));
}
void Uniform2iv(GLint l, GLsizei n, const GLint* v)
{
    Record("Uniform2iv", l, n, Ints(v, 2));
}
void Uniform3iv(GLint l, GLsizei n, const GLint* v)
{
    Record("Uniform3iv", l, n, Ints(v, 3));
}
void Uniform4iv(GLint l, GLsizei n, const GLint* v)
{
    Record("Uniform4iv", l, n, Ints(v, 4));
}
void UniformMatrix2fv(GLint l, GLsizei n, GLboolean t, const GLfloat* v)
{
    // GLboolean is a character type and would be streamed as a raw character without the cast.
    Record("UniformMatrix2fv", l, n, int(t), Floats(v, 4));
}
void UniformMatrix3fv(GLint l, GLsizei n, GLboolean t, const GLfloat* v)
{
    Record("UniformMatrix3fv", l, n, int(t), Floats(v, 9));
}
void UniformMatrix4fv(GLint l, GLsizei n, GLboolean t, const GLfloat* v)
{
    Record("UniformMatrix4fv", l, n, int(t), Floats(v, 16));
}

void ShaderBinary(GLsizei count, const GLuint* shaders, GLenum format, const void*, GLsizei length)
{
    Record("ShaderBinary", count, shaders[0], format, length);
}
} // namespace

void FillTable(CMOXTglExt& t)
{
    // Entries not assigned below stay null, which stands for a function the driver does not offer.
    std::memset(static_cast<void*>(&t), 0, sizeof t);
    t.glCreateShaderObjectARB = CreateShaderObject;
    t.glShaderSourceARB = ShaderSource;
    t.glCompileShaderARB = CompileShader;
    t.glCreateProgramObjectARB = CreateProgramObject;
    t.glAttachObjectARB = AttachObject;
    t.glBindAttribLocationARB = BindAttribLocation;
    t.glLinkProgramARB = LinkProgram;
    t.glUseProgramObjectARB = UseProgramObject;
    t.glGetHandleARB = GetHandle;
    t.glDeleteObjectARB = DeleteObject;
    t.glGetObjectParameterivARB = GetObjectParameteriv;
    t.glGetInfoLogARB = GetInfoLog;
    t.glGetUniformLocationARB = GetUniformLocation;
    t.glGetAttribLocationARB = GetAttribLocation;
    t.glActiveTextureARB = ActiveTexture;
    t.glUniform1fARB = Uniform1f;
    t.glUniform1iARB = Uniform1i;
    t.glUniform2iARB = Uniform2i;
    t.glUniform3iARB = Uniform3i;
    t.glUniform4iARB = Uniform4i;
    t.glUniform2fvARB = Uniform2fv;
    t.glUniform3fvARB = Uniform3fv;
    t.glUniform4fvARB = Uniform4fv;
    t.glUniform2ivARB = Uniform2iv;
    t.glUniform3ivARB = Uniform3iv;
    t.glUniform4ivARB = Uniform4iv;
    t.glUniformMatrix2fvARB = UniformMatrix2fv;
    t.glUniformMatrix3fvARB = UniformMatrix3fv;
    t.glUniformMatrix4fvARB = UniformMatrix4fv;
    t.loaded = true;
    // After a reset, handles are given out again from 1; an old entry would make a new program
    // look like a shader.
    ShaderTypes().clear();
}

void EnableShaderBinary(CMOXTglExt& t)
{
    // Must follow FillTable, which would clear this entry again.
    t.glShaderBinary = ShaderBinary;
}
} // namespace fakegl

// The GL library's direct entry points, replaced in the headless test executables.
extern "C"
{
    const GLubyte* glGetString(GLenum name)
    {
        if (name != GL_EXTENSIONS)
            return nullptr;
        ++fakegl::state().getStringCalls;
        return reinterpret_cast<const GLubyte*>(fakegl::state().extensions);
    }

    GLenum glGetError(void)
    {
        // Reading the error clears it, so one failing call is reported once.
        GLenum e = fakegl::state().error;
        fakegl::state().error = GL_NO_ERROR;
        return e;
    }

    void glBindTexture(GLenum target, GLuint texture)
    {
        // Record sits in an unnamed namespace inside fakegl, so it can be reached from here but
        // not from other source files.
        fakegl::Record("BindTexture", target, texture);
    }

    void glTexParameteri(GLenum target, GLenum pname, GLint param)
    {
        fakegl::Record("TexParameteri", target, pname, param);
    }
}
