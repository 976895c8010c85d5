#pragma once

#include <stdexcept>
#include <string>

namespace mox
{

/// Root of the reader's error family. Each class builds its whole message in
/// the constructor, so a handler needs nothing but what(). Making an error of
/// this branch stops an attached debugger at the place it is made.
class MoxError : public std::runtime_error
{
public:
    explicit MoxError(const std::string& message);
    ~MoxError() override;
};

/// "[Invalid data provided]: " followed by the message.
class InvalidDataError : public MoxError
{
public:
    explicit InvalidDataError(const std::string& message);
    ~InvalidDataError() override;
};

/// "InvalidOperationError (Specified operation could not be performed) : "
/// followed by the message.
class InvalidOperationError : public MoxError
{
public:
    explicit InvalidOperationError(const std::string& message);
    ~InvalidOperationError() override;
};

/// "[<file>]: Attempted to read past the end of file - <message>".
class FileEOFError : public MoxError
{
public:
    FileEOFError(const std::string& fileName, const std::string& message);
    ~FileEOFError() override;
};

/// "[<file>]: File IO operation failed - <message>", or with one text
/// "[<text>]: File IO operation failed".
class FileIOError : public MoxError
{
public:
    FileIOError(const std::string& fileName, const std::string& message);
    explicit FileIOError(const std::string& text);
    ~FileIOError() override;
};

/// "[<file>]: File not found - <message>". Deliberately outside MoxError:
/// only a handler for std::runtime_error (or this class) sees it.
class FileNotFoundError : public std::runtime_error
{
public:
    FileNotFoundError(const std::string& fileName, const std::string& message);
    ~FileNotFoundError() override;
};

} // namespace mox
