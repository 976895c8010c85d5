// A value nobody changed keeps its exact bytes in the store file, whichever
// write rewrites the file, and writing back what a key holds writes nothing.
#include "PrefsFixture.h"

#include "prefs/MOXPreferences.h"

#include <sys/stat.h>

#include <deque>
#include <functional>

namespace
{
using P = MOXPreferences;

const char c_head[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<!DOCTYPE plist PUBLIC \"-//Apple Computer//DTD PLIST 1.0//EN\" "
                      "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                      "<plist version=\"1.0\">\n    <dict>\n";
const char c_tail[] = "    </dict>\n</plist>\n";

// Entries in the layout the store writes, each in a form a run of this program (or an
// older one) has written or a person may have typed; "Changed" is the one key rewritten.
const char c_entries[] = "        <key>EmptyOpen</key>\n"
                         "        <string></string>\n"
                         "        <key>EmptyShort</key>\n"
                         "        <string/>\n"
                         "        <key>Text</key>\n"
                         "        <string> a &amp; b &lt;c&gt; \"q\" 'x' \xc3\xa9\n second line </string>\n"
                         "        <key>Return</key>\n"
                         "        <string>a&#13;b</string>\n"
                         "        <key>Blank</key>\n"
                         "        <string><![CDATA[  \t ]]></string>\n"
                         "        <key>Padded</key>\n"
                         "        <integer>007</integer>\n"
                         "        <key>Negative</key>\n"
                         "        <integer>-4144960</integer>\n"
                         "        <key>RealWithPoint</key>\n"
                         "        <real>1.0</real>\n"
                         "        <key>RealLong</key>\n"
                         "        <real>0.123456789</real>\n"
                         "        <key>RealExponent</key>\n"
                         "        <real>1.23457e+06</real>\n"
                         "        <key>Yes</key>\n"
                         "        <true/>\n"
                         "        <key>NoOpen</key>\n"
                         "        <false></false>\n"
                         "        <key>Date</key>\n"
                         "        <date>2024-01-02T03:04:05Z</date>\n"
                         "        <key>Bytes</key>\n"
                         "        <data>AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8gISIjJCUmJygpKissLS4vMDEyMzQ1\n"
                         "Njc4OTo7PD0+P0BB\n"
                         "</data>\n"
                         "        <key>NoBytes</key>\n"
                         "        <data>\n"
                         "</data>\n"
                         "        <key>List</key>\n"
                         "        <array>\n"
                         "            <string>newest</string>\n"
                         "            <string></string>\n"
                         "            <string/>\n"
                         "        </array>\n"
                         "        <key>Numbers</key>\n"
                         "        <array>\n"
                         "            <integer>01</integer>\n"
                         "            <real>2.50</real>\n"
                         "            <true></true>\n"
                         "        </array>\n"
                         "        <key>NoItems</key>\n"
                         "        <array></array>\n"
                         "        <key>NoItemsShort</key>\n"
                         "        <array/>\n"
                         "        <key>Nothing</key>\n"
                         "        <dict></dict>\n"
                         "        <!-- kept -->\n"
                         "        <key>Group</key>\n"
                         "        <dict>\n"
                         "            <key>Inner</key>\n"
                         "            <string></string>\n"
                         "        </dict>\n"
                         "        <key>Changed</key>\n"
                         "        <integer>1</integer>\n";

std::string storeText(const std::string& entries)
{
    return c_head + entries + c_tail;
}

std::string withChanged(int value)
{
    std::string entries = c_entries;
    const std::string old = "<key>Changed</key>\n        <integer>1</integer>";
    entries.replace(entries.find(old), old.size(),
                    "<key>Changed</key>\n        <integer>" + std::to_string(value) + "</integer>");
    return storeText(entries);
}

class UntouchedBytesTest : public PrefsFixture
{
protected:
    // The store file holds exactly `text`.
    void writeStore(const std::string& name, const std::string& text)
    {
        loaded(name);
        writeFile(storeFile(name), text);
    }

    ino_t inodeOf(const std::string& name)
    {
        struct stat status = {};
        EXPECT_EQ(::stat(storeFile(name).c_str(), &status), 0);
        return status.st_ino;
    }
};
} // namespace

// Each rewrite replaces the file by a new one; after two rewrites by fresh handles only the
// changed key's line differs from what was there, whatever form the other values had.
TEST_F(UntouchedBytesTest, RewritesForAnotherKeyKeepEveryOtherValueByteForByte)
{
    writeStore("Forms", storeText(c_entries));
    for (int value : {2, 3})
    {
        P p = loaded("Forms");
        ASSERT_EQ(p.setValue("Changed", value), P::eSuccess);
        ASSERT_TRUE(p.save(false));
        EXPECT_EQ(readFile(storeFile("Forms")), withChanged(value)) << "rewrite to " << value;
    }
}

// What the settings object does at exit: read every key and write it back. Nothing changes,
// so the handle has nothing to save and the file is not replaced.
TEST_F(UntouchedBytesTest, WritingBackWhatAKeyHoldsLeavesTheStoreUnmodified)
{
    writeStore("Same", storeText(c_entries));
    const ino_t before = inodeOf("Same");
    P p = loaded("Same");
    using Write = std::function<P::Result(P&, const std::string&)>;
    auto same = [](auto value)
    {
        return Write([value](P& store, const std::string& key) mutable
                     {
                         EXPECT_EQ(store.getValue(key, &value), P::eSuccess) << key;
                         return store.setValue(key, value);
                     });
    };
    const std::pair<const char*, Write> cases[] = {
        {"EmptyOpen", same(std::string("x"))},
        {"EmptyShort", same(std::string("x"))},
        {"Text", same(std::string())},
        {"Return", same(std::string())},
        {"Blank", same(std::string())},
        {"Padded", same(0)},
        {"Negative", same(0)},
        {"RealWithPoint", same(0.0)},
        {"RealLong", same(0.0)},
        {"RealExponent", same(0.0)},
        {"Yes", same(false)},
        {"NoOpen", same(true)},
        {"List", same(std::deque<std::string>())},
        {"NoItems", same(std::vector<std::string>())},
        {"NoItemsShort", same(std::vector<int>())},
        {"Group/Inner", same(std::string("x"))},
        // A real read as a float and widened again, as the window geometry is.
        {"RealLong", [](P& store, const std::string& key)
         {
             double value = 0;
             store.getValue(key, &value);
             return store.setValue(key, static_cast<double>(static_cast<float>(value)));
         }},
        {"Bytes", [](P& store, const std::string& key)
         {
             unsigned char* bytes = nullptr;
             unsigned int size = 0;
             EXPECT_EQ(store.getValue(key, &bytes, size), P::eSuccess);
             const P::Result result = store.setValue(key, bytes, size);
             delete[] bytes;
             return result;
         }},
        {"NoBytes", [](P& store, const std::string& key)
         { return store.setValue(key, static_cast<const unsigned char*>(nullptr), 0u); }},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.second(p, c.first), P::eSuccess) << c.first;
        EXPECT_FALSE(p.isModified()) << c.first;
    }
    ASSERT_TRUE(p.save(false));
    EXPECT_EQ(inodeOf("Same"), before);
    EXPECT_EQ(readFile(storeFile("Same")), storeText(c_entries));

    // A new key, even an empty one, and a value that differs are changes.
    EXPECT_EQ(p.setValue("New", std::string()), P::eSuccess);
    EXPECT_TRUE(p.isModified());
    EXPECT_TRUE(p.keyExists("New"));
    P other = loaded("Same");
    EXPECT_EQ(other.setValue("Padded", 8), P::eSuccess);
    EXPECT_TRUE(other.isModified());
}

// An empty value read in either form reads as it did before; the form only decides the bytes.
TEST_F(UntouchedBytesTest, EmptyElementsReadAlikeInBothForms)
{
    for (const char* form : {"<integer></integer>", "<integer/>"})
    {
        writeStore("EmptyForms", storeText(std::string("        <key>n</key>\n        ") + form +
                                           "\n        <key>s</key>\n        " + form +
                                           "\n        <key>list</key>\n        <array>" + form + "</array>\n"));
        P p = loaded("EmptyForms");
        int n = 5;
        EXPECT_EQ(p.getValue("n", &n, 9), P::eNoValue) << form;
        EXPECT_EQ(n, 9) << form;
        std::vector<int> list;
        EXPECT_EQ(p.getValue("list", &list), P::eSuccess) << form;
        EXPECT_EQ(list, std::vector<int>{0}) << form;
    }
    for (const char* form : {"<string></string>", "<string/>"})
    {
        writeStore("EmptyForms", storeText(std::string("        <key>s</key>\n        ") + form + "\n"));
        P p = loaded("EmptyForms");
        std::string s = "x";
        EXPECT_EQ(p.getValue("s", &s, std::string("default")), P::eSuccess) << form;
        EXPECT_EQ(s, "") << form;
        // A value given to it, and an entry added to an empty dictionary, are written plainly.
        ASSERT_EQ(p.setValue("s", std::string("given")), P::eSuccess);
        ASSERT_TRUE(p.save(false));
        EXPECT_EQ(readFile(storeFile("EmptyForms")),
                  storeText("        <key>s</key>\n        <string>given</string>\n"))
            << form;
    }
    writeStore("EmptyForms", storeText("        <key>d</key>\n        <dict></dict>\n"));
    P p = loaded("EmptyForms");
    ASSERT_EQ(p.setValue("d/k", std::string()), P::eSuccess);
    ASSERT_TRUE(p.save(false));
    EXPECT_EQ(readFile(storeFile("EmptyForms")),
              storeText("        <key>d</key>\n        <dict>\n            <key>k</key>\n"
                        "            <string/>\n        </dict>\n"));
}

// The reader turns a carriage return into a line feed; a value holding one still reads back
// as written after any number of saves, and its bytes stay put.
TEST_F(UntouchedBytesTest, CarriageReturnsSurviveSavesAndLoads)
{
    const std::vector<std::string> values = {"a\rb", "line\r\n", " \r ", "\r", "  \t "};
    {
        P p = loaded("Returns");
        for (size_t i = 0; i < values.size(); ++i)
            ASSERT_EQ(p.setValue("v" + std::to_string(i), values[i]), P::eSuccess);
        ASSERT_EQ(p.setValue("list", std::vector<std::string>(values)), P::eSuccess);
        ASSERT_TRUE(p.save(false));
    }
    const std::string first = readFile(storeFile("Returns"));
    for (int round = 0; round < 2; ++round)
    {
        P p = loaded("Returns");
        for (size_t i = 0; i < values.size(); ++i)
        {
            std::string s;
            EXPECT_EQ(p.getValue("v" + std::to_string(i), &s), P::eSuccess) << i;
            EXPECT_EQ(s, values[i]) << i;
        }
        std::vector<std::string> list;
        EXPECT_EQ(p.getValue("list", &list), P::eSuccess);
        EXPECT_EQ(list, values);
        ASSERT_EQ(p.setValue("round", round), P::eSuccess);
        ASSERT_TRUE(p.save(false));
    }
    std::string last = readFile(storeFile("Returns"));
    last.erase(last.find("        <key>round</key>"), std::string("        <key>round</key>\n"
                                                                     "        <integer>1</integer>\n")
                                                          .size());
    EXPECT_EQ(last, first);
}
