/*
 * Turns shader text, shader binaries and shader files into GL shader objects and links two of them
 * into a program. The file loader ends in one of the two memory loaders, with the source as
 * fallback for the binary. Each loader tests the context's extension table before using it.
 * SetError replaces the error text and AppendError extends it, so the order of these calls decides
 * which messages the caller sees.
 */
#include "toolkit_gl/MOXTShader.h"

#include "toolkit/MOXTResourceFile.h"
#include "toolkit/MOXTString.h"
#include "toolkit_gl/MOXTContext.h"
#include "toolkit_gl/MOXTglExt.h"

#include <climits>
#include <cstring>
#include <vector>

namespace
{
const GLenum c_eCompileStatus = 0x8B81; // GL_OBJECT_COMPILE_STATUS_ARB
const GLenum c_eLinkStatus = 0x8B82;    // GL_OBJECT_LINK_STATUS_ARB
const GLenum c_eInfoLogLength = 0x8B84; // GL_OBJECT_INFO_LOG_LENGTH_ARB

const char c_pszSourceNullContext[] = "Error: Unable to load shader, pContext or pgleseExt is Null.\n";
const char c_pszBinaryNullContext[] = "Error: Unable to load shader as pContext or pgleseExt is Null.\n";

bool HasTable(const SMOXTContext* context)
{
    return context != nullptr && context->pglesExt != nullptr;
}

void SetError(CMOXTString* error, const char* text)
{
    if (error != nullptr)
        error->assign(text);
}

void AppendError(CMOXTString* error, const char* text)
{
    if (error != nullptr)
        error->append(text);
}

// The info log of a shader or program object; the driver's length counts the NUL.
CMOXTString InfoLog(const CMOXTglExt& gl, GLhandleARB object)
{
    GLint length = 0;
    gl.glGetObjectParameterivARB(object, c_eInfoLogLength, &length);
    if (length <= 0)
        return CMOXTString();
    // One byte more than the reported length, zero-filled, keeps the text terminated whatever the
    // driver writes: a length of 12 gives 13 bytes, of which at most 12 are written.
    std::vector<GLcharARB> log(static_cast<size_t>(length) + 1, '\0');
    gl.glGetInfoLogARB(object, length, nullptr, log.data());
    return CMOXTString(log.data());
}
} // namespace

unsigned MOXTShaderLoadSourceFromMemory(const char* source, GLenum type, unsigned* shader, CMOXTString* error,
                                        const SMOXTContext* context, const char* const* defines,
                                        unsigned defineCount)
{
    if (!HasTable(context))
    {
        SetError(error, c_pszSourceNullContext);
        return 1;
    }
    const CMOXTglExt& gl = *context->pglesExt;

    CMOXTString text;
    // A define is pasted as text, so "FOO 1" becomes the line "#define FOO 1". A null list is
    // skipped whatever the count says.
    for (unsigned i = 0; defines != nullptr && i < defineCount; ++i)
    {
        text.append("#define ");
        text.append(defines[i]);
        text.append("\n");
    }
    text.append(source);

    const GLhandleARB object = gl.glCreateShaderObjectARB(type);
    *shader = object;
    // The null length array below makes the GL read up to the NUL. It copies the text, so the
    // local string may go afterwards.
    const GLcharARB* sources[] = {text.c_str()};
    gl.glShaderSourceARB(object, 1, sources, nullptr);
    gl.glCompileShaderARB(object);

    // Starts at 0 so that a query that writes nothing counts as a failed compile.
    GLint compiled = 0;
    gl.glGetObjectParameterivARB(object, c_eCompileStatus, &compiled);
    if (compiled != 0)
        return 0;

    CMOXTString message("Failed to compile shader: ");
    message.append(InfoLog(gl, object));
    message.append("\n");
    SetError(error, message.c_str());
    return 1;
}

unsigned MOXTShaderLoadBinaryFromMemory(const void* data, size_t size, GLenum type, GLenum format,
                                        unsigned* shader, CMOXTString* error, const SMOXTContext* context)
{
    if (!HasTable(context))
    {
        SetError(error, c_pszBinaryNullContext);
        return 1;
    }
    const CMOXTglExt& gl = *context->pglesExt;
    if (gl.glShaderBinary == nullptr)
    {
        SetError(error, "Error: Unable to load binary shader as they are unsupported.\n");
        return 1;
    }
    // The GL takes a 32-bit length; a larger blob cannot be handed over whole.
    if (size > static_cast<size_t>(INT_MAX))
    {
        SetError(error, "Failed to load binary shader\n");
        return 1;
    }

    *shader = gl.glCreateShaderObjectARB(type);
    const GLuint objects[] = {*shader};
    gl.glShaderBinary(1, objects, format, data, static_cast<GLsizei>(size));
    // A refused binary shows up only in the GL error state. By now the new object is in *shader,
    // so the caller has to delete it after a failure; MOXTShaderLoadFromFile does so.
    if (glGetError() == GL_NO_ERROR)
        return 0;
    SetError(error, "Failed to load binary shader\n");
    return 1;
}

unsigned MOXTShaderLoadFromFile(const char* binaryFileName, const char* sourceFileName, GLenum type,
                                GLenum format, unsigned* shader, CMOXTString* error,
                                const SMOXTContext* context, const char* const* defines, unsigned defineCount)
{
    SetError(error, "");
    if (!HasTable(context))
    {
        SetError(error, c_pszBinaryNullContext);
        return 1;
    }

    if (format != 0)
    {
        CMOXTResourceFile binary(binaryFileName);
        if (binary.IsOpen())
        {
            // A local object keeps *shader untouched until the binary has loaded. Zero afterwards
            // means the loader failed before creating anything, as with a missing binary entry or
            // an oversized blob.
            unsigned object = 0;
            if (MOXTShaderLoadBinaryFromMemory(binary.DataPtr(), binary.Size(), type, format, &object, error,
                                               context) == 0)
            {
                *shader = object;
                return 0;
            }
            // The object of a refused binary would be lost under the source fallback.
            if (object != 0)
                context->pglesExt->glDeleteObjectARB(object);
        }
        // Reached when the binary did not open and also when it was refused; in the second case
        // this line follows the loader's own message. A later compile failure of the source
        // replaces both.
        AppendError(error, "Failed to open shader ");
        AppendError(error, binaryFileName);
        AppendError(error, "\n");
    }

    CMOXTResourceFile file(sourceFileName);
    if (!file.IsOpen())
    {
        AppendError(error, "Failed to open shader ");
        AppendError(error, sourceFileName);
        AppendError(error, "\n");
        return 1;
    }

    const char* bytes = static_cast<const char*>(file.DataPtr());
    const size_t size = file.Size();
    // The source loader needs NUL-terminated text. A file that already ends in a NUL is used in
    // place; others, an empty file included, go through the terminated copy below.
    if (size > 0 && bytes[size - 1] == '\0')
        return MOXTShaderLoadSourceFromMemory(bytes, type, shader, error, context, defines, defineCount);

    std::vector<char> terminated(bytes, bytes + size);
    terminated.push_back('\0');
    return MOXTShaderLoadSourceFromMemory(terminated.data(), type, shader, error, context, defines,
                                          defineCount);
}

unsigned MOXTCreateProgram(unsigned* program, unsigned vertexShader, unsigned fragmentShader,
                           const char** attributes, int attributeCount, CMOXTString* error,
                           const SMOXTContext* context)
{
    if (!HasTable(context))
    {
        SetError(error, c_pszSourceNullContext);
        return 1;
    }
    const CMOXTglExt& gl = *context->pglesExt;

    *program = gl.glCreateProgramObjectARB();
    gl.glAttachObjectARB(*program, fragmentShader);
    gl.glAttachObjectARB(*program, vertexShader);
    // Attribute locations take effect at the next link, so they have to be bound before
    // glLinkProgramARB; a later binding would not change this program.
    for (int i = 0; attributes != nullptr && i < attributeCount; ++i)
        gl.glBindAttribLocationARB(*program, static_cast<GLuint>(i), attributes[i]);

    gl.glLinkProgramARB(*program);
    GLint linked = 0;
    gl.glGetObjectParameterivARB(*program, c_eLinkStatus, &linked);
    if (linked != 0)
    {
        gl.glUseProgramObjectARB(*program);
        return 0;
    }

    CMOXTString message("Failed to link: ");
    message.append(InfoLog(gl, *program));
    message.append("\n");
    SetError(error, message.c_str());
    return 1;
}
