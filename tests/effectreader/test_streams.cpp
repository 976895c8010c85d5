// Memory and file streams: clamped seeks, reads into the end, whole-stream
// reads and the exact messages of their errors.
#include "effectreader/BufferStream.h"
#include "effectreader/FileStream.h"
#include "effectreader/MoxError.h"
#include "support/TempFolder.h"

#include "../support/PipeWatchdog.h"

#include <gtest/gtest.h>
#include <string>

using namespace mox;

namespace
{

// Checks BufferStream over a fixed ten-byte block and FileStream over files made in a temporary
// folder. A typical test places the cursor with a seek, reads or writes through the stream, then
// compares the element count, the bytes and the position, so the three have to agree after errors
// as well as after success. Several tests also call the underscore-prefixed members directly,
// whose failures surface as FileIOError where the plain calls refuse with InvalidOperationError.
// Error texts that are checked are compared whole, so rewording a message breaks these tests.
const char c_ten[] = "0123456789";
// Seeks that would land before the start are expected to give this same text, not one of their
// own.
const std::string c_pastEnd = "[[BufferStream::seek] Attempted to seek past the end of stream]: File IO operation failed";

TEST(BufferStream, SeeksAreClampedAndReportOverruns)
{
    struct Case
    {
        long start;
        long offset;
        Stream::SeekOrigin origin;
        // Where the stream must stand afterwards, including after a seek that threw.
        size_t position;
        bool throws;
    };
    // An overrun moves the cursor to the nearer end and then throws: from 6, an offset of -7 gives
    // -1, so the position becomes 0; from 6, an offset of 5 gives 11, so it becomes 10. An origin
    // outside the enum leaves the position at 6, and is an error only when the offset isn't zero.
    const Case cases[] = {
        {0, 4, Stream::FromStart, 4, false},   {0, -3, Stream::FromEnd, 7, false},
        {0, 20, Stream::FromStart, 10, true},  {0, -12, Stream::FromEnd, 0, true},
        {0, -1, Stream::FromStart, 0, true},   {0, 1, Stream::FromEnd, 10, true},
        {6, 3, Stream::FromCurrent, 9, false}, {6, 5, Stream::FromCurrent, 10, true},
        {6, -7, Stream::FromCurrent, 0, true}, {6, 0, Stream::SeekOrigin(7), 6, false},
        {6, 2, Stream::SeekOrigin(7), 6, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.start) + " " + std::to_string(c.offset) + " " + std::to_string(c.origin));
        BufferStream stream("mem", c_ten, 10);
        stream.seek(c.start, Stream::FromStart);
        if (c.throws)
        {
            try
            {
                stream.seek(c.offset, c.origin);
                // ADD_FAILURE records the failure without leaving the test, so the position below
                // is still checked.
                ADD_FAILURE() << "no error";
            }
            catch (const FileIOError& e)
            {
                EXPECT_EQ(c_pastEnd, e.what());
            }
        }
        else
            stream.seek(c.offset, c.origin);
        EXPECT_EQ(c.position, stream._getPosition());
        char next = 0;
        size_t read = 0;
        // At position 10 no byte is left to compare, so the read is skipped.
        if (c.position < 10)
        {
            stream.read(1, 1, &next, read);
            EXPECT_EQ(c_ten[c.position], next) << "the cursor follows the position";
        }
    }
}

TEST(BufferStream, ReadsIntoTheEndWithoutAnError)
{
    BufferStream stream("mem", c_ten, 10);
    char data[12] = {};
    // Starts at a value the read can't produce, so a count left unset would show.
    size_t read = 99;
    // Asks for 12 bytes where 10 exist: two whole elements are counted, yet the two bytes of the
    // broken third are copied too and the position reaches 10.
    stream.read(4, 3, data, read);
    EXPECT_EQ(2u, read);
    EXPECT_EQ(std::string(c_ten), std::string(data, 10));
    EXPECT_EQ(10u, stream._getPosition());
    // A memory stream at its end reports zero elements and doesn't throw, unlike the file stream,
    // which raises FileEOFError.
    stream.read(4, 1, data, read);
    EXPECT_EQ(0u, read);

    stream.seek(3, Stream::FromStart);
    EXPECT_EQ(std::vector<char>(c_ten + 3, c_ten + 10), stream.readToEnd<char>());
}

TEST(BufferStream, CountsWholeElementsOfEverySize)
{
    // Whole elements count; one running into the end brings what remains.
    struct Case
    {
        long start;
        // whole is the count the read must report; bytes is how much it must copy and advance,
        // which is more than whole * size when the last element is cut short.
        size_t size, count, whole, bytes;
    };
    // From 9, elements of 2 bytes find a single byte: none is whole, but that byte is copied. From
    // 0, four elements of 3 give 3 whole ones plus one byte, 10 in all. Elements of size zero are
    // all counted while nothing moves.
    const Case cases[] = {
        {0, 1, 10, 10, 10}, {0, 1, 11, 10, 10}, {0, 10, 1, 1, 10}, {0, 3, 4, 3, 10}, {0, 5, 2, 2, 10},
        {4, 3, 1, 1, 3},    {4, 3, 3, 2, 6},    {9, 2, 5, 0, 1},   {10, 1, 3, 0, 0}, {2, 0, 4, 4, 0},
        {2, 4, 0, 0, 0},    {0, 100000, 1, 0, 10},
    };
    for (const Case& c : cases)
    {
        BufferStream stream("mem", c_ten, 10);
        stream.seek(c.start, Stream::FromStart);
        // Larger than the ten bytes available and zero-filled, so the byte just after the copied
        // ones is valid to inspect and shows an overrun.
        char data[16] = {};
        size_t read = 0;
        stream.read(c.size, c.count, data, read);
        EXPECT_EQ(c.whole, read) << c.start << " " << c.size << " x " << c.count;
        EXPECT_EQ(static_cast<size_t>(c.start) + c.bytes, stream._getPosition()) << c.start << " " << c.size;
        EXPECT_EQ(std::string(c_ten + c.start, c.bytes), std::string(data, c.bytes));
        EXPECT_EQ('\0', data[c.bytes]) << "nothing past the block's end is written";
    }
}

TEST(BufferStream, EmptyAndNullBlocks)
{
    // An empty text gives an empty result, which the reader then reports as
    // not being XML.
    BufferStream empty("empty", "", 0);
    EXPECT_TRUE(empty.readToEnd<char>().empty());

    // The size of 5 doesn't count: without a block the stream has no ability at all, and its name
    // appears in the seek error.
    BufferStream null("the-name", nullptr, 5);
    EXPECT_FALSE(null.isReadable());
    EXPECT_FALSE(null.isSeekable());
    EXPECT_FALSE(null.isWritable());
    try
    {
        null.seek(1, Stream::FromStart);
        ADD_FAILURE() << "no error";
    }
    catch (const InvalidOperationError& e)
    {
        EXPECT_EQ(std::string("InvalidOperationError (Specified operation could not be performed) : "
                              "[mox::Stream] Attempted to seek on non-seekable stream 'the-name'"),
                  e.what());
    }
    char byte;
    size_t read = 0;
    EXPECT_THROW(null.read(1, 1, &byte, read), InvalidOperationError);
    // Here the stream is readable and the null destination alone causes the refusal.
    EXPECT_THROW(BufferStream("m", c_ten, 10).read(1, 1, nullptr, read), InvalidOperationError);
}

TEST(BufferStream, WritesIntoAWritableBlock)
{
    char block[4] = {'a', 'b', 'c', 'd'};
    BufferStream stream("mem", block, sizeof block);
    size_t written = 0;
    stream._write(2, 1, "XY", written);
    EXPECT_EQ(1u, written);
    // The stream writes into the caller's array itself, not into a copy.
    EXPECT_EQ(std::string("XYcd"), std::string(block, 4));
    written = 0;
    // From position 2, four bytes are asked for and two fit: "PQ" is stored before the error is
    // thrown, so a failed write can still change the block.
    EXPECT_THROW(stream._write(2, 2, "PQRS", written), FileIOError);
    EXPECT_EQ(std::string("XYPQ"), std::string(block, 4));
}

class FileStreamTest : public ::testing::Test
{
protected:
    TempFolder m_folder;
};

TEST_F(FileStreamTest, MissingFilesAndEmptyPaths)
{
    const std::string missing = m_folder.file("missing.glsl");
    try
    {
        FileStream stream(missing, "r", true);
        ADD_FAILURE() << "no error";
    }
    catch (const MoxError&)
    {
        // Handlers are tried in order, so this one must stay first: if FileNotFoundError ever
        // derived from MoxError, it would be caught here and fail the test.
        ADD_FAILURE() << "a missing file is no MoxError";
    }
    catch (const FileNotFoundError& e)
    {
        EXPECT_EQ("[" + missing + "]: File not found - [FileStream::open] Failed to open file.", e.what());
    }

    // With false as the last argument a missing file doesn't throw; the stream exists but can't be
    // read or sought.
    FileStream dead(missing, "r", false);
    EXPECT_FALSE(dead.isReadable());
    EXPECT_FALSE(dead.isSeekable());
    char byte;
    size_t read = 0;
    try
    {
        dead.read(1, 1, &byte, read);
        ADD_FAILURE() << "no error";
    }
    catch (const InvalidOperationError& e)
    {
        EXPECT_EQ(std::string("InvalidOperationError (Specified operation could not be performed) : "
                              "[Stream::read]: Attempted to read non readable stream"),
                  e.what());
    }

    for (const char* mode : {"r", ""})
    {
        // Exactly one argument is empty in each round: "r" goes with an empty path, the empty mode
        // with a file that exists. Both throw even though the last argument is false.
        const std::string path = *mode ? "" : m_folder.write("any.txt", "x");
        try
        {
            FileStream stream(path, mode, false);
            ADD_FAILURE() << "no error";
        }
        catch (const InvalidOperationError& e)
        {
            EXPECT_EQ(std::string("InvalidOperationError (Specified operation could not be performed) : "
                                  "[FileStream::open] Attempted to open a nonexistent file"),
                      e.what());
        }
    }
}

// A stream that only reads takes only a regular file: a pipe is never waited on and a device never
// read, whoever asks for the file (the reader's own checks before it only narrow the window).
TEST_F(FileStreamTest, PipesFoldersAndDevicesAreNotFoundForReading)
{
    moxtest::PipeWatchdog pipe(m_folder.file("pipe.glsl"));
    ASSERT_TRUE(pipe.Made());
    const std::vector<moxtest::NotRegularFile> files = moxtest::NotRegularFiles(pipe, m_folder.path(), ".glsl");
    ASSERT_EQ(files.size(), 4u);
    for (const moxtest::NotRegularFile& file : files)
    {
        SCOPED_TRACE(file.kind);
        for (const char* mode : {"r", "rb"})
        {
            EXPECT_THROW(FileStream(file.path, mode, true), FileNotFoundError);
            FileStream dead(file.path, mode, false);
            EXPECT_FALSE(dead.isReadable());
        }
    }
    // Asked after every open, in both modes and with both values of the last argument, so a wait
    // in any of them shows.
    EXPECT_FALSE(pipe.Released()) << "the open waited on the pipe";
}

TEST_F(FileStreamTest, ReadsKeepThePositionAndStopAtTheEnd)
{
    const std::string path = m_folder.write("data.bin", "abcdefghij");
    FileStream stream(path, "r", true);
    EXPECT_TRUE(stream.isReadable());
    EXPECT_FALSE(stream.isWritable());
    stream.seek(4, Stream::FromStart);
    EXPECT_EQ(10u, stream._getSize());
    EXPECT_EQ(4u, stream._getPosition()) << "asking for the size must not move the file";
    const std::vector<char> rest = stream.readToEnd<char>();
    EXPECT_EQ("efghij", std::string(rest.begin(), rest.end()));

    stream.seek(6, Stream::FromStart);
    char data[8];
    size_t read = 0;
    try
    {
        // Four bytes remain and six are asked for; the two whole elements are already stored in
        // read when the exception leaves.
        stream.read(2, 3, data, read);
        ADD_FAILURE() << "no error";
    }
    catch (const FileEOFError& e)
    {
        EXPECT_EQ("[" + path + "]: Attempted to read past the end of file - "
                  "[Filestream::read] Was attempting to read past the end of stream.",
                  e.what());
    }
    EXPECT_EQ(2u, read);

    stream.open();
    EXPECT_EQ(0u, stream._getPosition()) << "opening an open file rewinds it";
    stream.close();
    // A second close must be harmless.
    stream.close();
    EXPECT_EQ(0u, stream._getSize());
    EXPECT_THROW(stream._read(1, 1, data, read), FileIOError);
    // On a closed file, seeking to 0 is accepted while any real move fails.
    EXPECT_NO_THROW(stream._seek(0, Stream::FromStart));
    EXPECT_THROW(stream._seek(1, Stream::FromStart), FileIOError);

    FileStream empty(m_folder.write("empty.bin", ""), "r", true);
    // An empty file gives an empty result, not an end-of-file error.
    EXPECT_TRUE(empty.readToEnd<char>().empty());
}

TEST_F(FileStreamTest, WritesThroughWritableModes)
{
    const std::string path = m_folder.file("out.bin");
    {
        // The inner block destroys the stream before the file is read back.
        FileStream stream(path, "w", true);
        EXPECT_FALSE(stream.isReadable());
        EXPECT_TRUE(stream.isWritable());
        size_t written = 0;
        stream._write(3, 2, "abcdef", written);
        EXPECT_EQ(2u, written);
        char byte;
        size_t read = 0;
        EXPECT_THROW(stream.read(1, 1, &byte, read), InvalidOperationError);
    }
    EXPECT_EQ("abcdef", readFile(path));
    FileStream reader(path, "r", true);
    size_t written = 0;
    EXPECT_THROW(reader._write(1, 1, "x", written), FileIOError);
}

} // namespace
