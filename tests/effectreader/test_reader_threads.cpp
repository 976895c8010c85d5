// XML effect reads on several threads at once: each thread keeps its own
// working lists from one read to the next.
#include "support/EffectDump.h"
#include "support/LogCapture.h"
#include "support/ReadText.h"

#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace
{

const bool g_log = (LogCapture::install(), true);

TEST(ReadJex, ThreadsReadSideBySide)
{
    const std::vector<std::string> texts = {"<jex><texture name=\"t\"/></jex>", documentWithShaders(3),
                                            documentWithShaders(200), documentWithShaders(1500)};
    std::vector<std::string> expected;
    for (const std::string& text : texts)
        expected.push_back(readOnAFreshThread(text).first);
    std::vector<std::vector<std::string>> mismatches(texts.size());
    std::vector<std::thread> threads;
    for (size_t t = 0; t < texts.size(); ++t)
        threads.emplace_back(
            [&, t]
            {
                // Each thread reads the others' documents too, in its own order.
                for (int round = 0; round < 5; ++round)
                    for (size_t i = 0; i < texts.size(); ++i)
                    {
                        const size_t which = (t + i) % texts.size();
                        if (dumpEffect(readText(texts[which])) != expected[which])
                            mismatches[t].push_back("round " + std::to_string(round) + ": document " +
                                                    std::to_string(which));
                    }
            });
    for (std::thread& thread : threads)
        thread.join();
    for (size_t t = 0; t < texts.size(); ++t)
        EXPECT_EQ(std::vector<std::string>(), mismatches[t]) << "thread " << t;
}

} // namespace
