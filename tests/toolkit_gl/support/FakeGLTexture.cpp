// Recording stand-ins for the GL texture calls, for the headless texture upload test.
// Each image call records its first data byte (or "null"), so a test can tell which
// part of the texture data it was given.
#include "FakeGL.h"

#include <string>

namespace
{
// The byte is written as a number, so 65 gives "65" and not "A". A pointer that is not null must
// have at least one readable byte.
std::string FirstByte(const void* pixels)
{
    return pixels == nullptr ? std::string("null")
                             : std::to_string(*static_cast<const unsigned char*>(pixels));
}
} // namespace

extern "C"
{
    // Records one line per texture, so a request for three names leaves three lines. Names come
    // from the counter that also numbers shaders and programs.
    void glGenTextures(GLsizei n, GLuint* textures)
    {
        for (GLsizei i = 0; i < n; ++i)
        {
            textures[i] = fakegl::state().nextHandle++;
            // The first name is what failingCall is compared with; the second begins the recorded
            // line.
            fakegl::Append("GenTextures", fakegl::Call("GenTextures", textures[i]));
        }
    }

    // Leaves recorded lines only; State::deleted lists what DeleteObject was given, not textures.
    void glDeleteTextures(GLsizei n, const GLuint* textures)
    {
        for (GLsizei i = 0; i < n; ++i)
            fakegl::Append("DeleteTextures", fakegl::Call("DeleteTextures", textures[i]));
    }

    void glPixelStorei(GLenum pname, GLint param)
    {
        fakegl::Append("PixelStorei", fakegl::Call("PixelStorei", pname, param));
    }

    void glTexImage2D(GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height,
                      GLint border, GLenum format, GLenum type, const GLvoid* pixels)
    {
        // A null pointer, which asks the GL for storage without data, shows as "null" in the last
        // argument.
        fakegl::Append("TexImage2D", fakegl::Call("TexImage2D", target, level, internalFormat, width, height,
                                                  border, format, type, FirstByte(pixels)));
    }

    void glTexImage3D(GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height,
                      GLsizei depth, GLint border, GLenum format, GLenum type, const GLvoid* pixels)
    {
        fakegl::Append("TexImage3D", fakegl::Call("TexImage3D", target, level, internalFormat, width, height,
                                                  depth, border, format, type, FirstByte(pixels)));
    }

    void glCompressedTexImage2DARB(GLenum target, GLint level, GLenum internalFormat, GLsizei width,
                                   GLsizei height, GLint border, GLsizei imageSize, const void* data)
    {
        // The name is recorded without its ARB ending, so a test must use the short form in
        // failingCall and in Find. The image size is part of the line, so tests can check it for
        // each level.
        fakegl::Append("CompressedTexImage2D",
                       fakegl::Call("CompressedTexImage2D", target, level, internalFormat, width, height,
                                    border, imageSize, FirstByte(data)));
    }

    void glCompressedTexImage3DARB(GLenum target, GLint level, GLenum internalFormat, GLsizei width,
                                   GLsizei height, GLsizei depth, GLint border, GLsizei imageSize,
                                   const void* data)
    {
        // Same line as the 2D form, with the depth between height and border.
        fakegl::Append("CompressedTexImage3D",
                       fakegl::Call("CompressedTexImage3D", target, level, internalFormat, width, height,
                                    depth, border, imageSize, FirstByte(data)));
    }
}
