// Typed values: their element forms, text forms and round trips through the file.
#include "PrefsFixture.h"

#include "prefs/MOXPreferences.h"

#include <climits>
#include <deque>

namespace
{
using P = MOXPreferences;

// Helpers for seeing a store from both sides: hand-written plist text goes in under a handle, and
// the raw element text comes out beside what a handle reads. Checking the text as well catches a
// writer and a reader that are wrong in the same way.
class ValuesTest : public PrefsFixture
{
protected:
    // A store whose file holds exactly `dictBody` inside the top dictionary.
    P withFile(const std::string& name, const std::string& dictBody)
    {
        // This handle is a temporary, gone before the file is overwritten; the one returned is
        // loaded after the new text is in place.
        loaded(name);
        writeFile(storeFile(name),
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>" + dictBody +
                      "</dict>\n</plist>\n");
        return loaded(name);
    }

    // The text between <tag> and </tag> of the first such element in the store file.
    std::string elementText(const std::string& name, const std::string& tag)
    {
        std::string file = readFile(storeFile(name));
        std::string open = "<" + tag + ">";
        std::string::size_type a = file.find(open);
        // The search is for the exact opening tag, so a self-closed element such as <data/> also
        // counts as absent. The marker differs from an empty string, which means the element is
        // there with nothing inside.
        if (a == std::string::npos)
            return "<none>";
        a += open.size();
        return file.substr(a, file.find("</" + tag + ">", a) - a);
    }

    // The step 37 is odd, so the values run through all 256 bytes before they repeat: 11, 48, 85
    // and so on. The same size gives the same bytes each time.
    static std::vector<unsigned char> bytes(size_t n)
    {
        std::vector<unsigned char> v(n);
        for (size_t i = 0; i < n; ++i)
            v[i] = static_cast<unsigned char>(i * 37 + 11);
        return v;
    }

    // Returns the bytes stored under key, or an empty vector when the call hands back no array.
    // The expected result is checked here with the key in the message, so callers compare only the
    // bytes.
    static std::vector<unsigned char> readBytes(P& p, const std::string& key,
                                                P::Result expected = P::eSuccess)
    {
        unsigned char* data = nullptr;
        unsigned int size = 12345;
        EXPECT_EQ(p.getValue(key, &data, size), expected) << key;
        std::vector<unsigned char> out;
        if (data)
            out.assign(data, data + size);
        // The array from getValue belongs to the caller and must go with delete[]; on a null
        // pointer this does nothing.
        delete[] data;
        return out;
    }
};
} // namespace

TEST_F(ValuesTest, EveryTypeRoundTripsThroughAFreshHandle)
{
    // More than 256 bytes, so every byte value occurs at least once, zero included.
    const std::vector<unsigned char> blob = bytes(300);
    {
        P p = loaded("Round");
        ASSERT_EQ(p.setValue("s", std::string("  lead and trail \n second line ")), P::eSuccess);
        // A literal converts to bool more readily than to std::string, so a missing const char*
        // overload could store true here. Reading the text back below rules that out, and the
        // markup characters show that escaping is undone.
        ASSERT_EQ(p.setValue("c", "c-string <&> \"quoted\" 'single'"), P::eSuccess);
        // Characters of two, three and four UTF-8 bytes.
        ASSERT_EQ(p.setValue("u", std::string("\xc3\xa9t\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xa8")),
                  P::eSuccess);
        // Written as a subtraction because 2147483648 does not fit an int: its negation would have
        // a wider type and could pick another overload.
        ASSERT_EQ(p.setValue("i", -2147483647 - 1), P::eSuccess);
        ASSERT_EQ(p.setValue("r", 0.1), P::eSuccess);
        ASSERT_EQ(p.setValue("t", true), P::eSuccess);
        ASSERT_EQ(p.setValue("f", false), P::eSuccess);
        ASSERT_EQ(p.setValue("d", blob.data(), static_cast<unsigned>(blob.size())), P::eSuccess);
        ASSERT_EQ(p.setValue("vs", std::vector<std::string>{"one", " two ", ""}), P::eSuccess);
        ASSERT_EQ(p.setValue("qs", std::deque<std::string>{"newest", "older"}), P::eSuccess);
        // The null entry is stored as an empty string, so the list keeps its three places.
        ASSERT_EQ(p.setValue("vc", std::vector<const char*>{"x", nullptr, "z"}), P::eSuccess);
        ASSERT_EQ(p.setValue("vi", std::vector<int>{1, -2, 3}), P::eSuccess);
        ASSERT_EQ(p.setValue("vd", std::vector<double>{0.5, 1e-5, 100000.0}), P::eSuccess);
        ASSERT_EQ(p.setValue("vb", std::vector<bool>{true, false, true}), P::eSuccess);
        ASSERT_EQ(p.setValue("empty", std::vector<int>{}), P::eSuccess);
        ASSERT_TRUE(p.save(false));
    }
    P p = loaded("Round");
    std::string s;
    EXPECT_EQ(p.getValue("s", &s), P::eSuccess);
    EXPECT_EQ(s, "  lead and trail \n second line ");
    EXPECT_EQ(p.getValue("c", &s), P::eSuccess);
    EXPECT_EQ(s, "c-string <&> \"quoted\" 'single'");
    EXPECT_EQ(p.getValue("u", &s), P::eSuccess);
    EXPECT_EQ(s, "\xc3\xa9t\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xa8");
    int i = 0;
    EXPECT_EQ(p.getValue("i", &i), P::eSuccess);
    EXPECT_EQ(i, INT_MIN);
    double r = 0;
    EXPECT_EQ(p.getValue("r", &r), P::eSuccess);
    EXPECT_DOUBLE_EQ(r, 0.1);
    // Both start as the opposite of what is stored, so a read that leaves them alone fails.
    bool t = false, f = true;
    EXPECT_EQ(p.getValue("t", &t), P::eSuccess);
    EXPECT_EQ(p.getValue("f", &f), P::eSuccess);
    EXPECT_TRUE(t);
    EXPECT_FALSE(f);
    EXPECT_EQ(readBytes(p, "d"), blob);
    std::vector<std::string> vs;
    EXPECT_EQ(p.getValue("vs", &vs), P::eSuccess);
    EXPECT_EQ(vs, (std::vector<std::string>{"one", " two ", ""}));
    std::deque<std::string> qs;
    EXPECT_EQ(p.getValue("qs", &qs), P::eSuccess);
    EXPECT_EQ(qs, (std::deque<std::string>{"newest", "older"}));
    EXPECT_EQ(p.getValue("vc", &vs), P::eSuccess);
    // Reading a list appends to the vector. vs still holds the three strings of the earlier read,
    // so the three of vc follow them and make six.
    EXPECT_EQ(vs, (std::vector<std::string>{"one", " two ", "", "x", "", "z"}));
    std::vector<int> vi;
    EXPECT_EQ(p.getValue("vi", &vi), P::eSuccess);
    EXPECT_EQ(vi, (std::vector<int>{1, -2, 3}));
    std::vector<double> vd;
    EXPECT_EQ(p.getValue("vd", &vd), P::eSuccess);
    EXPECT_EQ(vd, (std::vector<double>{0.5, 1e-5, 100000.0}));
    std::vector<bool> vb;
    EXPECT_EQ(p.getValue("vb", &vb), P::eSuccess);
    EXPECT_EQ(vb, (std::vector<bool>{true, false, true}));
    // Emptied first because reads append: the 1, -2, 3 from above would otherwise still be there.
    vi.clear();
    EXPECT_EQ(p.getValue("empty", &vi), P::eSuccess);
    EXPECT_TRUE(vi.empty());

    // These checks run only where Python is found, so the reads above have to prove the round trip
    // without them.
    if (havePython())
    {
        std::string json = plistAsJson(storeFile("Round"));
        EXPECT_NE(json.find("\"s\": \"  lead and trail \\n second line \""), std::string::npos) << json;
        EXPECT_NE(json.find("\"i\": -2147483648"), std::string::npos) << json;
        // The comma closes the number: without it, a longer one such as 0.10000000000000001 would
        // match too.
        EXPECT_NE(json.find("\"r\": 0.1,"), std::string::npos) << json;
        EXPECT_NE(json.find("\"t\": true"), std::string::npos) << json;
        EXPECT_NE(json.find("\"f\": false"), std::string::npos) << json;
        EXPECT_NE(json.find("\"vb\": [true, false, true]"), std::string::npos) << json;
        EXPECT_NE(json.find("\"vd\": [0.5, 1e-05, 100000.0]"), std::string::npos) << json;
        EXPECT_NE(json.find("\"vs\": [\"one\", \" two \", \"\"]"), std::string::npos) << json;
        EXPECT_NE(json.find("\"vc\": [\"x\", \"\", \"z\"]"), std::string::npos) << json;
        EXPECT_NE(json.find("\"empty\": []"), std::string::npos) << json;
        EXPECT_NE(json.find("\"u\": \"\xc3\xa9t\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xa8\""), std::string::npos)
            << json;
        // Only the start of the encoding is compared, and it is shorter than one 72-character
        // line, so line breaks play no part.
        EXPECT_NE(json.find("\"d\": {\"$data\": \"CzBVep/E6Q4zWH2ix+wRNluApcrvFDleg6jN8hc8YYar0PUa"),
                  std::string::npos)
            << json;
    }
}

// The text follows the default formatting of C++ streams: six significant digits, trailing zeros
// dropped, and an exponent once the power of ten is below -4 or above 5. So 0.0001 and 100000 stay
// plain, while 1e-05 and 1.23457e+06 do not.
TEST_F(ValuesTest, RealsKeepSixSignificantDigits)
{
    struct Case
    {
        double value;
        const char* text;
    } cases[] = {
        {0.1, "0.1"},         {100000.0, "100000"}, {1234567.0, "1.23457e+06"}, {1e-5, "1e-05"},
        {0.5, "0.5"},         {-2.25, "-2.25"},     {3.14159265, "3.14159"},    {0.0001, "0.0001"},
        {123456.7, "123457"},
    };
    for (const Case& c : cases)
    {
        P p = loaded("Reals");
        ASSERT_EQ(p.setValue("r", c.value), P::eSuccess);
        ASSERT_TRUE(p.save(false));
        EXPECT_EQ(elementText("Reals", "real"), c.text);
        P again = loaded("Reals");
        double back = 0;
        EXPECT_EQ(again.getValue("r", &back), P::eSuccess);
        // Compared with the text, not with the value that was set, because the dropped digits are
        // lost for good: 1234567 comes back as 1234570.
        EXPECT_DOUBLE_EQ(back, std::stod(c.text));
    }
}

// Three bytes make four characters, so a full line of 72 holds 54 bytes. For 200 bytes, three
// lines take 162 and the last 38 need 13 groups, which is 52 characters.
TEST_F(ValuesTest, BytesAreBase64In72CharacterLines)
{
    struct Case
    {
        size_t size;
        std::vector<size_t> lineLengths;
    } cases[] = {
        {0, {}}, {1, {4}}, {54, {72}}, {55, {72, 4}}, {108, {72, 72}}, {200, {72, 72, 72, 52}},
    };
    for (const Case& c : cases)
    {
        P p = loaded("Bytes");
        const std::vector<unsigned char> data = bytes(c.size);
        ASSERT_EQ(p.setValue("d", data.data(), static_cast<unsigned>(data.size())), P::eSuccess);
        ASSERT_TRUE(p.save(false));
        std::string text = elementText("Bytes", "data");
        std::string expected;
        // The question marks only stand for characters; the comparison below looks at where the
        // newlines are.
        for (size_t len : c.lineLengths)
            expected += std::string(len, '?') + "\n";
        // A size that fills its last line exactly ends with one more newline, and zero counts as
        // such a size. So 54 bytes give 72 characters and two newlines, and no bytes give a single
        // newline.
        if (c.size % 54 == 0)
            expected += "\n";
        // This has to stop the test on a mismatch, since the loop below indexes both strings by
        // the length of text.
        ASSERT_EQ(text.size(), expected.size()) << c.size << " bytes: [" << text << "]";
        for (size_t k = 0; k < text.size(); ++k)
            EXPECT_EQ(text[k] == '\n', expected[k] == '\n') << c.size << " bytes, position " << k;
        P again = loaded("Bytes");
        EXPECT_EQ(readBytes(again, "d"), data) << c.size << " bytes";
        // At 54 bytes the encoding is exactly one line, so its first 72 characters are the whole
        // of it with no break inside.
        if (havePython() && c.size == 54)
        {
            EXPECT_EQ(plistAsJson(storeFile("Bytes")),
                      "{\"d\": {\"$data\": \"" + text.substr(0, 72) + "\"}}");
        }
    }
}

// Whitespace is skipped wherever it stands, even between single characters or padding signs, and
// the padding may be left out. The element's type still counts: the same text inside a string
// element is not data.
TEST_F(ValuesTest, BytesDecodeWhateverTheLayoutOfTheirText)
{
    P p = withFile("Layout", "<key>a</key><data>aGVs\n bG8=\n</data>"
                             "<key>b</key><data>aGVsbG8</data>"
                             "<key>c</key><data>  a G V s b G 8 =  = </data>"
                             "<key>s</key><string>aGVsbG8=</string>");
    const std::vector<unsigned char> hello{'h', 'e', 'l', 'l', 'o'};
    EXPECT_EQ(readBytes(p, "a"), hello);
    EXPECT_EQ(readBytes(p, "b"), hello);
    EXPECT_EQ(readBytes(p, "c"), hello);
    EXPECT_TRUE(readBytes(p, "s", P::eIncorrectType).empty());
    EXPECT_TRUE(readBytes(p, "missing", P::eNoValue).empty());
}

// Leading blanks are skipped and reading stops at the first character that cannot belong to the
// number, so " 42abc" gives 42 and "2.5e3xyz" gives 2500.
TEST_F(ValuesTest, NumbersReadLikeStreamExtraction)
{
    P p = withFile("Numbers", "<key>lead</key><integer> 42abc</integer>"
                              "<key>junk</key><integer>abc</integer>"
                              "<key>huge</key><integer>99999999999</integer>"
                              "<key>neg</key><integer>-17</integer>"
                              "<key>real</key><real>2.5e3xyz</real>"
                              "<key>emptyint</key><integer/>");
    int v = -1;
    EXPECT_EQ(p.getValue("lead", &v, 9), P::eSuccess);
    EXPECT_EQ(v, 42);
    // The default of 9 is not used here. The element has the right type and only its text fails,
    // so the value is the 0 that a failed extraction stores.
    EXPECT_EQ(p.getValue("junk", &v, 9), P::eIncorrectType);
    EXPECT_EQ(v, 0);
    // Too large for an int: the result reports failure, yet the value is set to the nearest limit,
    // as stream extraction does.
    EXPECT_EQ(p.getValue("huge", &v), P::eIncorrectType);
    EXPECT_EQ(v, INT_MAX);
    EXPECT_EQ(p.getValue("neg", &v), P::eSuccess);
    EXPECT_EQ(v, -17);
    double d = 0;
    EXPECT_EQ(p.getValue("real", &d), P::eSuccess);
    EXPECT_DOUBLE_EQ(d, 2500.0);
    v = -1;
    // An element with no text counts as having no value, so here the default does apply, unlike
    // for the unreadable text above.
    EXPECT_EQ(p.getValue("emptyint", &v, 9), P::eNoValue);
    EXPECT_EQ(v, 9);
    EXPECT_EQ(p.getValue("emptyint", &v), P::eNoValue);
    // A null target is allowed, which lets a caller ask only for the result.
    EXPECT_EQ(p.getValue("neg", static_cast<int*>(nullptr)), P::eSuccess);
}

// With a default, a missing key and an element of another type both set the target to it, while
// the result still tells the two apart. Without one, the target keeps what it held.
TEST_F(ValuesTest, DefaultsApplyOnlyWhereTheyShould)
{
    P p = withFile("Defaults", "<key>n</key><integer>5</integer><key>b</key><true/>");
    struct Case
    {
        const char* key;
        P::Result result;
    } cases[] = {{"n", P::eIncorrectType}, {"missing", P::eNoValue}, {"b", P::eIncorrectType}};
    for (const Case& c : cases)
    {
        std::string s = "untouched";
        EXPECT_EQ(p.getValue(c.key, &s, std::string("default")), c.result) << c.key;
        EXPECT_EQ(s, "default") << c.key;
        s = "untouched";
        EXPECT_EQ(p.getValue(c.key, &s), c.result) << c.key;
        EXPECT_EQ(s, "untouched") << c.key;
    }
    bool flag = false;
    EXPECT_EQ(p.getValue("n", &flag, true), P::eIncorrectType);
    EXPECT_TRUE(flag);
    EXPECT_EQ(p.getValue("missing", &flag, false), P::eNoValue);
    EXPECT_FALSE(flag);
    double d = 1;
    // An integer element is not widened to a double: d becomes 2.0 from the default, not 5.
    EXPECT_EQ(p.getValue("n", &d, 2.0), P::eIncorrectType);
    EXPECT_EQ(d, 2.0);
}

// A stored empty string is a value of its own, so the default must not replace it, and text made
// only of whitespace must come back unchanged.
TEST_F(ValuesTest, EmptyAndBlankValuesSurviveSaveAndLoad)
{
    {
        P p = loaded("Blank");
        ASSERT_EQ(p.setValue("empty", std::string()), P::eSuccess);
        ASSERT_EQ(p.setValue("blank", std::string("  \n\t ")), P::eSuccess);
        ASSERT_EQ(p.setValue("nothing", static_cast<const unsigned char*>(nullptr), 0u), P::eSuccess);
        ASSERT_EQ(p.setValue("list", std::vector<std::string>{"   ", ""}), P::eSuccess);
        std::string s = "x";
        EXPECT_EQ(p.getValue("empty", &s, std::string("default")), P::eSuccess);
        EXPECT_EQ(s, "");
        // Setting a value changes only the handle; the file has no such element until save.
        EXPECT_EQ(elementText("Blank", "data"), "<none>");
        ASSERT_TRUE(p.save(false));
        EXPECT_EQ(elementText("Blank", "data"), "\n");
    }
    P p = loaded("Blank");
    std::string s = "x";
    EXPECT_EQ(p.getValue("empty", &s, std::string("default")), P::eSuccess);
    EXPECT_EQ(s, "");
    EXPECT_EQ(p.getValue("blank", &s, std::string("default")), P::eSuccess);
    EXPECT_EQ(s, "  \n\t ");
    unsigned char* data = reinterpret_cast<unsigned char*>(1);
    unsigned int size = 99;
    // Bytes of length zero are still a value: the result is success with a non-null array to
    // delete. Size starts at 99, so the 0 must come from the call.
    EXPECT_EQ(p.getValue("nothing", &data, size), P::eSuccess);
    EXPECT_NE(data, nullptr);
    EXPECT_EQ(size, 0u);
    delete[] data;
    std::vector<std::string> list;
    EXPECT_EQ(p.getValue("list", &list), P::eSuccess);
    EXPECT_EQ(list, (std::vector<std::string>{"   ", ""}));
    if (havePython())
    {
        EXPECT_EQ(plistAsJson(storeFile("Blank")),
                  "{\"blank\": \"  \\n\\t \", \"empty\": \"\", \"list\": [\"   \", \"\"], "
                  "\"nothing\": {\"$data\": \"\"}}");
    }
}

// Setting a key may change its element's type, and nothing of the old content may remain: no array
// items, nested keys or comment nodes.
TEST_F(ValuesTest, WritesReplaceTheElementAndItsContent)
{
    P p = withFile("Replace", "<key>s</key><string>text</string>"
                              "<key>arr</key><array><string>a</string><string>b</string></array>"
                              "<key>dict</key><dict><key>inner</key><integer>1</integer></dict>"
                              "<key>mixed</key><string><!-- note -->old</string>");
    ASSERT_EQ(p.setValue("s", 5), P::eSuccess);
    int v = 0;
    EXPECT_EQ(p.getValue("s", &v), P::eSuccess);
    EXPECT_EQ(v, 5);
    ASSERT_EQ(p.setValue("s", true), P::eSuccess);
    bool b = false;
    EXPECT_EQ(p.getValue("s", &b), P::eSuccess);
    EXPECT_TRUE(b);
    EXPECT_EQ(p.getValue("s", &v), P::eIncorrectType);

    ASSERT_EQ(p.setValue("arr", std::string("now a string")), P::eSuccess);
    std::string s;
    EXPECT_EQ(p.getValue("arr", &s), P::eSuccess);
    EXPECT_EQ(s, "now a string");
    ASSERT_EQ(p.setValue("dict", 2.5), P::eSuccess);
    // The slash steps into a nested dictionary. The key inner went away with the dictionary that
    // the number replaced.
    EXPECT_FALSE(p.keyExists("dict/inner"));
    ASSERT_EQ(p.setValue("mixed", std::string("new")), P::eSuccess);
    EXPECT_EQ(p.getValue("mixed", &s), P::eSuccess);
    EXPECT_EQ(s, "new");
    ASSERT_EQ(p.setValue("t", std::string("scalar")), P::eSuccess);
    ASSERT_EQ(p.setValue("t", std::vector<std::string>{"x", "y"}), P::eSuccess);
    std::vector<std::string> list;
    EXPECT_EQ(p.getValue("t", &list), P::eSuccess);
    EXPECT_EQ(list, (std::vector<std::string>{"x", "y"}));
    ASSERT_TRUE(p.save(false));
    if (havePython())
    {
        EXPECT_EQ(plistAsJson(storeFile("Replace")), "{\"arr\": \"now a string\", \"dict\": 2.5, \"mixed\": "
                                                     "\"new\", \"s\": true, \"t\": [\"x\", \"y\"]}");
    }
}

// Array tags match in any letter case, and items are added after what the vector already holds: 7
// is followed by 1 and 2.
TEST_F(ValuesTest, ArraysReadAnyCaseAndAppend)
{
    P p = withFile("Arrays",
                   "<key>a</key><Array><integer>1</integer><integer>2</integer></Array>"
                   "<key>b</key><ARRAY><string>x</string><integer/></ARRAY>"
                   "<key>bad</key><array><integer>1</integer><integer>z</integer><integer>3</integer></array>"
                   "<key>bools</key><array><true/><string>no</string></array>"
                   "<key>notarray</key><string>v</string>");
    std::vector<int> ints{7};
    EXPECT_EQ(p.getValue("a", &ints), P::eSuccess);
    EXPECT_EQ(ints, (std::vector<int>{7, 1, 2}));
    std::vector<std::string> strings{"first"};
    // A list of strings takes the empty integer element as an empty string and still succeeds,
    // though a single integer read as a string is an incorrect type.
    EXPECT_EQ(p.getValue("b", &strings), P::eSuccess);
    EXPECT_EQ(strings, (std::vector<std::string>{"first", "x", ""}));
    ints.clear();
    // Reading ends at the first item that fails, after adding the 0 it left; the 3 behind it is
    // not reached.
    EXPECT_EQ(p.getValue("bad", &ints), P::eIncorrectType);
    EXPECT_EQ(ints, (std::vector<int>{1, 0}));
    std::vector<bool> bools;
    EXPECT_EQ(p.getValue("bools", &bools), P::eIncorrectType);
    EXPECT_EQ(bools, (std::vector<bool>{true, false}));
    EXPECT_EQ(p.getValue("notarray", &strings), P::eIncorrectType);
    EXPECT_EQ(p.getValue("notarray", &bools), P::eIncorrectType);
    EXPECT_EQ(p.getValue("missing", &ints), P::eNoValue);
}

// The empty key is refused for single values and lists alike, before the handle is marked as
// modified or gains a key.
TEST_F(ValuesTest, EmptyKeyWriteChangesNothing)
{
    P p = loaded("EmptyKey");
    EXPECT_EQ(p.setValue("", 1), P::eEmptyKey);
    EXPECT_EQ(p.setValue("", std::vector<int>{1}), P::eEmptyKey);
    EXPECT_EQ(p.setValue("", std::vector<bool>{true}), P::eEmptyKey);
    EXPECT_FALSE(p.isModified());
    EXPECT_EQ(p.getFirstKey(), nullptr);
}

// A handle without unsaved writes follows what others save. Its first own write holds its view
// still until it saves, and then it follows the store again.
TEST_F(ValuesTest, EveryReadSeesOutsideChangesUntilTheHandleWrites)
{
    P reader = loaded("Outside");
    P writer = loaded("Outside");
    ASSERT_EQ(writer.setValue("b", true), P::eSuccess);
    ASSERT_EQ(writer.setValue("v", std::vector<int>{1, 2}), P::eSuccess);
    ASSERT_EQ(writer.setValue("d", reinterpret_cast<const unsigned char*>("ab"), 2u), P::eSuccess);
    ASSERT_TRUE(writer.save(false));
    bool b = false;
    EXPECT_EQ(reader.getValue("b", &b), P::eSuccess);
    EXPECT_TRUE(b);
    std::vector<bool> none;
    std::vector<int> v;
    EXPECT_EQ(reader.getValue("v", &v), P::eSuccess);
    EXPECT_EQ(v, (std::vector<int>{1, 2}));
    EXPECT_EQ(readBytes(reader, "d"), (std::vector<unsigned char>{'a', 'b'}));

    ASSERT_EQ(reader.setValue("mine", 1), P::eSuccess);
    ASSERT_EQ(writer.setValue("b", false), P::eSuccess);
    ASSERT_TRUE(writer.save(false));
    // The writer has saved false by now, but the reader has an unsaved key and so still answers
    // with true.
    EXPECT_EQ(reader.getValue("b", &b), P::eSuccess);
    EXPECT_TRUE(b);
    // The reader's save writes its own key over what the store holds now: the writer's saved
    // value stays.
    ASSERT_TRUE(reader.save(false));
    P check = loaded("Outside");
    EXPECT_EQ(check.getValue("b", &b), P::eSuccess);
    EXPECT_FALSE(b);
    EXPECT_TRUE(check.keyExists("mine"));
    // With its own write saved, the reader shows the writer's value again.
    EXPECT_EQ(reader.getValue("b", &b), P::eSuccess);
    EXPECT_FALSE(b);
}
