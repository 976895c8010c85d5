// Every document under input/ reads into the model written under reference/.
// Run with MOX_UPDATE_REFERENCE=1 to rewrite the references after a change
// that is meant, then review the diff.
#include "effectreader/BufferStream.h"
#include "effectreader/JexReader.h"
#include "support/EffectDump.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"

#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{

// The comma expression runs install() during static initialisation, before the tests start, and
// then yields true for the constant.
const bool g_log = (LogCapture::install(), true);
const std::string c_data = MOX_EFFECTREADER_DATA;

std::vector<std::string> inputs()
{
    std::vector<std::string> names;
    if (DIR* dir = ::opendir((c_data + "/input").c_str()))
    {
        while (dirent* entry = ::readdir(dir))
        {
            const std::string name = entry->d_name;
            // The name must be longer than the suffix, so a file called just .xml is passed over;
            // a.xml gives a.
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".xml") == 0)
                names.push_back(name.substr(0, name.size() - 4));
        }
        ::closedir(dir);
    }
    // readdir promises no order, so sorting keeps the order of runs and failures stable.
    std::sort(names.begin(), names.end());
    return names;
}

TEST(Golden, DocumentsReadIntoTheirReferences)
{
    const std::vector<std::string> names = inputs();
    // Without this a missing or empty input folder would pass, as the loop would have nothing to
    // compare.
    ASSERT_GE(names.size(), 3u);
    const bool update = std::getenv("MOX_UPDATE_REFERENCE") != nullptr;
    for (const std::string& name : names)
    {
        SCOPED_TRACE(name);
        const std::string text = readFile(c_data + "/input/" + name + ".xml");
        mox::BufferStream stream(name, text.data(), text.size());
        const std::string dump = dumpEffect(mox::jex::readJEX(stream, nullptr));
        const std::string referencePath = c_data + "/reference/" + name + ".txt";
        // The temporary stream is closed at the end of this statement, so the comparison below
        // already reads the new reference.
        if (update)
            std::ofstream(referencePath, std::ios::binary) << dump;
        EXPECT_EQ(readFile(referencePath), dump);
    }
}

} // namespace
