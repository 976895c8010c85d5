#include "toolkit/MOXTResourceFile.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

// Opening files while another thread changes the read path: every opening sees one whole read
// path (under the thread sanitizer: no race is reported).
TEST(ResourceFileThreads, ReadPathChangesWhileFilesOpen)
{
    std::atomic<bool> running{true};
    std::vector<std::thread> readers;
    for (int t = 0; t < 3; ++t)
        readers.emplace_back([&running] {
            while (running)
            {
                CMOXTResourceFile file("no-such-file.kiv");
                EXPECT_FALSE(file.IsOpen());
                EXPECT_LT(CMOXTResourceFile::GetReadPath().length(), 200u);
            }
        });
    for (int i = 0; i < 2000; ++i)
    {
        // Lengths that force the path's buffer to move.
        const std::string path = "/nonexistent/" + std::string(static_cast<size_t>(i % 150), 'p') + "/";
        CMOXTResourceFile::SetReadPath(path.c_str());
    }
    running = false;
    for (std::thread& t : readers)
        t.join();
    CMOXTResourceFile::SetReadPath(nullptr);
    EXPECT_EQ(CMOXTResourceFile::GetReadPath().length(), 0u);
}
