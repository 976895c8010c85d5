// The store handle, its keys, loading, saving and the file it lives in.
#include "PrefsFixture.h"

#include "../support/FileSizeLimit.h"
#include "../support/SaveRuleCases.h"
#include "../support/WithoutWriteOverride.h"

#include "prefs/MOXPreferences.h"
#include "prefs/MOXPreferencesUnix.h"
#include "support/writer_process.h"

#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <filesystem>
#include <memory>
#include <sys/resource.h>
#include <sys/stat.h>
#include <tinyxml2.h>
#include <unistd.h>

namespace
{
using P = MOXPreferences;

// Spelled out here apart from c_szTemplate, so that a change to the store's own template shows up
// as a failed comparison in FirstLoadCreatesFoldersAndTheTemplate.
const char c_expectedTemplate[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                  "<!DOCTYPE plist PUBLIC \"-//Apple Computer//DTD PLIST 1.0//EN\" "
                                  "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                                  "<plist version=\"1.0\">\n"
                                  "<dict>\n"
                                  "</dict>\n"
                                  "</plist>\n";

// The names are sorted because readdir promises no order and the tests compare whole lists.
// Skipping a leading dot drops "." and ".." and hidden files with them. A folder that cannot be
// opened gives an empty list.
std::vector<std::string> directoryEntries(const std::string& dir)
{
    std::vector<std::string> names;
    if (DIR* d = ::opendir(dir.c_str()))
    {
        while (dirent* e = ::readdir(d))
            if (e->d_name[0] != '.')
                names.push_back(e->d_name);
        ::closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Tells a replaced file from one left alone: a new file moved over the old name has another inode
// number, while the same file keeps its own. A failed stat gives 0.
ino_t inodeOf(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// PrefsFixture gives each TEST_F a HOME folder of its own, so a store name used in one test may be
// used again in another without meeting its file.
class StoreTest : public PrefsFixture
{
};
} // namespace

TEST(StringHash, MatchesFnv1AndGivesZeroForEmptyText)
{
    // FNV-1 multiplies before it xors. For "a", 0x811c9dc5 * 0x01000193 leaves 0x050c5d1f in 32
    // bits, and xor with 0x61 gives 0x050c5d7e; the FNV-1a order would give a different number.
    EXPECT_EQ(MOXStringHash("a").hash, 0x050c5d7eu);
    EXPECT_EQ(MOXStringHash("foobar").hash, 0x31f0b262u);
    // Plain FNV-1 would leave its offset basis, 0x811c9dc5, for empty text. Here empty and null
    // text both hash to 0, and null is stored as an empty name.
    EXPECT_EQ(MOXStringHash("").hash, 0u);
    EXPECT_EQ(MOXStringHash(nullptr).hash, 0u);
    EXPECT_EQ(MOXStringHash(nullptr).name, "");
    EXPECT_EQ(c_plistHashTypes[6].name, "dict");
    EXPECT_EQ(c_plistHashTypes[8].name, "key");
}

TEST(RefCountedTest, CopiesShareOneCount)
{
    RefCounted a;
    EXPECT_EQ(a.refCount(), 1);
    {
        RefCounted b(a);
        EXPECT_EQ(a.refCount(), 2);
        RefCounted c;
        c = b;
        EXPECT_EQ(a.refCount(), 3);
        // Self-assignment must not let go of the count before taking it again; it stays at 3 for
        // a, b and c.
        c = c;
        EXPECT_EQ(c.refCount(), 3);
        c.release();
        EXPECT_EQ(c.refCount(), 0);
        EXPECT_EQ(a.refCount(), 2);
        // A released handle holds no share any more, so releasing it again must not take one from
        // a and b.
        c.release();
        EXPECT_EQ(a.refCount(), 2);
    }
    // Leaving the block destroys b and c, but c had already let go, so the count drops by one,
    // from 2 to 1.
    EXPECT_EQ(a.refCount(), 1);
}

TEST(KeySplit, FollowsTheSlashRules)
{
    struct Case
    {
        const char* key;
        // Empty segments at the front and in the middle are dropped, and one slash at the end is
        // ignored. A doubled slash at the end names an entry with an empty name, so "a//" gives
        // "a" and "". A key of nothing but "" or "/" is one empty segment.
        std::vector<std::string> segments;
    } cases[] = {
        {"a/b/c", {"a", "b", "c"}},
        {"/a/b/", {"a", "b"}},
        {"a//b", {"a", "b"}},
        {"//a", {"a"}},
        {"a//", {"a", ""}},
        {"", {""}},
        {"/", {""}},
        {"abc", {"abc"}},
    };
    P p("split", P::eUser);
    for (const Case& c : cases)
    {
        // The element put in beforehand shows that the split appends to the vector and does not
        // clear it.
        std::vector<std::string> out{"kept"};
        p.splitKeyHierarchy(c.key, out);
        std::vector<std::string> expected{"kept"};
        expected.insert(expected.end(), c.segments.begin(), c.segments.end());
        EXPECT_EQ(out, expected) << "key '" << c.key << "'";
    }
}

TEST_F(StoreTest, FirstLoadCreatesFoldersAndTheTemplate)
{
    // A fixed umask makes the folder modes below independent of the user's own: with 0022, a
    // folder asked for as 0775 or 0777 comes out as 0755.
    mode_t mask = ::umask(0022);
    P p("Fresh", P::eUser);
    std::string errors = "before;";
    ASSERT_TRUE(p.load(errors, true));
    ::umask(mask);
    // A load that succeeds leaves text already in the string as it was, so one string can gather
    // the messages of several calls.
    EXPECT_EQ(errors, "before;");
    EXPECT_EQ(readFile(storeFile("Fresh")), c_expectedTemplate);
    EXPECT_EQ(std::string(c_szTemplate), c_expectedTemplate);
    struct stat st;
    ASSERT_EQ(::stat((home() + "/.moxconfig").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0755u);
    ASSERT_EQ(::stat(configDir().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0755u);
    EXPECT_EQ(p.path(), configDir());
    EXPECT_EQ(p.getFirstKey(), nullptr);
    std::string value;
    // The default is stored in the output even though the result says that there is no value.
    EXPECT_EQ(p.getValue("missing", &value, std::string("dflt")), P::eNoValue);
    EXPECT_EQ(value, "dflt");
    if (havePython())
    {
        EXPECT_EQ(plistAsJson(storeFile("Fresh")), "{}");
    }
}

TEST_F(StoreTest, EmptyHomeFailsWithoutFallingBack)
{
    ::setenv("HOME", "", 1);
    // HOME is set but empty here, and that alone fails the load. The handle is left without a path
    // and without a document, which is why the write and even the forced save below are refused.
    P p("NoHome", P::eUser);
    std::string errors;
    EXPECT_FALSE(p.load(errors, true));
    EXPECT_EQ(errors, "ERROR: Failed to retrieve $(HOME) variable.");
    EXPECT_EQ(p.path(), "");
    EXPECT_EQ(p.setValue("k", 1), P::eCriticalError);
    EXPECT_FALSE(p.save(true));
}

TEST_F(StoreTest, UnsetHomeUsesThePasswordDatabase)
{
    ::unsetenv("HOME");
    std::string home;
    bool ok = GetHomeDirectory(home);
    // The account running the test may have no entry in the password database, so no fixed path is
    // expected, just that success and a non-empty result go together.
    EXPECT_EQ(ok, !home.empty());
    ::setenv("HOME", "/somewhere", 1);
    ASSERT_TRUE(GetHomeDirectory(home));
    // HOME is handed back as it stands; the folder does not have to exist.
    EXPECT_EQ(home, "/somewhere");
}

TEST_F(StoreTest, FolderThatCannotBeCreatedIsReported)
{
    // A plain file takes the name of the first folder to be made, which stops the creation with
    // whatever rights the test runs.
    writeFile(home() + "/.moxconfig", "a file where the folder should be");
    P p("Blocked", P::eUser);
    std::string errors;
    EXPECT_FALSE(p.load(errors, true));
    // rfind from position 0 can match at the start of the text and nowhere else, so this checks
    // the prefix and leaves the system's wording after it open.
    EXPECT_EQ(errors.rfind("ERROR: Failed to create preference directory structure: ", 0), 0u) << errors;
}

TEST_F(StoreTest, SystemStoreLivesUnderEtcAndIsNeverCreatedByReading)
{
    // The process id keeps the name apart from a store that may really exist on the machine.
    const std::string name = "no-such-store-" + std::to_string(::getpid());
    P p(name, P::eSystem);
    EXPECT_EQ(p.path(), "/etc/.moxconfig/Corvanta Technologies");
    // The machine may already have this folder, so the test compares its presence before and after
    // instead of expecting it to be missing.
    const bool folderBefore = exists("/etc/.moxconfig");
    std::string errors;
    EXPECT_FALSE(p.load(errors, false));
    EXPECT_EQ(errors, "ERROR: Failed to open preference file: No such file or directory");
    EXPECT_EQ(exists("/etc/.moxconfig"), folderBefore);
    EXPECT_FALSE(exists("/etc/.moxconfig/Corvanta Technologies/com.talvora." + name + ".plist"));
}

TEST_F(StoreTest, NeverLoadedHandleRefusesEverything)
{
    P p("Unloaded", P::eUser);
    int v = 7;
    // Even a refused read writes the default: v goes from 7 to 3, so a caller who ignores the
    // result still gets a defined value.
    EXPECT_EQ(p.getValue("k", &v, 3), P::eCriticalError);
    EXPECT_EQ(v, 3);
    EXPECT_EQ(p.setValue("k", 1), P::eCriticalError);
    EXPECT_FALSE(p.save(false));
    EXPECT_FALSE(p.keyExists("k"));
    EXPECT_EQ(p.clearKey("k"), P::eCriticalError);
    EXPECT_FALSE(exists(storeFile("Unloaded")));
}

TEST_F(StoreTest, ZeroByteFileLoadsEmptyAndSavesBareSkeleton)
{
    // This first load makes the folders; writeFile makes none and could not create the file
    // without them.
    P first("Empty", P::eUser);
    std::string errors;
    ASSERT_TRUE(first.load(errors, true));
    writeFile(storeFile("Empty"), "");
    P p("Empty", P::eUser);
    // A file of zero bytes counts as an empty store and not as a broken one, so the load succeeds
    // and the save below sets no .corrupt copy aside.
    ASSERT_TRUE(p.load(errors, true)) << errors;
    // Nothing was changed, so it takes the forced save to write. The declaration and the DOCTYPE
    // come from the template, which this file no longer holds, so the output has just the root and
    // an empty dictionary.
    ASSERT_TRUE(p.save(true));
    EXPECT_EQ(readFile(storeFile("Empty")), "<plist version=\"1.0\">\n    <dict/>\n</plist>\n");
    EXPECT_FALSE(exists(storeFile("Empty") + ".corrupt"));
}

TEST_F(StoreTest, SaveWithoutChangesLeavesTheFileAlone)
{
    P p = loaded("Quiet");
    // An equal inode after the save proves that the file was not even replaced by an identical
    // one, which a comparison of the contents could not tell.
    ino_t before = inodeOf(storeFile("Quiet"));
    EXPECT_TRUE(p.save(false));
    EXPECT_EQ(inodeOf(storeFile("Quiet")), before);
    EXPECT_EQ(readFile(storeFile("Quiet")), c_expectedTemplate);
    ASSERT_EQ(p.setValue("k", 1), P::eSuccess);
    EXPECT_TRUE(p.isModified());
    EXPECT_TRUE(p.save(false));
    EXPECT_FALSE(p.isModified());
    // The save puts a new file in the old one's place. Both exist for a moment, so the new one
    // cannot have been given the old number.
    EXPECT_NE(inodeOf(storeFile("Quiet")), before);
    // The temporary file the save wrote to must be gone from the folder.
    EXPECT_EQ(directoryEntries(configDir()), std::vector<std::string>{"com.talvora.Quiet.plist"});
}

TEST_F(StoreTest, NestedKeysBecomeDictionariesInTheFile)
{
    {
        // The block ends this handle before the next one loads, so the values checked below come
        // from the file and not from a shared document.
        P p = loaded("Nested");
        ASSERT_EQ(p.setValue("Window/Main/Width", 640), P::eSuccess);
        ASSERT_EQ(p.setValue("/Window/Main/Height/", 480), P::eSuccess);
        ASSERT_EQ(p.setValue("Window//Title", std::string("Scene")), P::eSuccess);
        ASSERT_EQ(p.setValue("Top", true), P::eSuccess);
        // The key splits into "Window" and "", so this is an entry with an empty name inside
        // Window, beside Main and Title.
        ASSERT_EQ(p.setValue("Window//", std::string("unnamed")), P::eSuccess);
        ASSERT_TRUE(p.save(false));
    }
    P p = loaded("Nested");
    int width = 0;
    EXPECT_EQ(p.getValue("Window/Main/Width", &width), P::eSuccess);
    EXPECT_EQ(width, 640);
    // These spellings split into the same three segments, so they must find the one value that was
    // written as /Window/Main/Height/.
    for (const char* key : {"/Window/Main/Height/", "Window//Main//Height", "Window/Main/Height"})
    {
        int height = 0;
        EXPECT_EQ(p.getValue(key, &height), P::eSuccess) << key;
        EXPECT_EQ(height, 480);
    }
    std::string unnamed;
    EXPECT_EQ(p.getValue("Window//", &unnamed), P::eSuccess);
    EXPECT_EQ(unnamed, "unnamed");
    // A key that leads to a dictionary exists too, not just one that leads to a value.
    EXPECT_TRUE(p.keyExists("Window/Main"));
    EXPECT_FALSE(p.keyExists("Window/Side"));
    if (havePython())
    {
        // The JSON has the names in sorted order and not in the order of writing: Top comes first
        // although Window was set before it. The entry with the empty name is an ordinary member
        // to plistlib.
        EXPECT_EQ(
            plistAsJson(storeFile("Nested")),
            "{\"Top\": true, \"Window\": {\"\": \"unnamed\", \"Main\": {\"Height\": 480, \"Width\": 640}, "
            "\"Title\": \"Scene\"}}");
    }
}

TEST_F(StoreTest, FirstOfTwoEqualKeysWins)
{
    P first = loaded("Twice");
    // A property list with one key twice is still loaded; the reader has to choose an entry and
    // must choose the same one for reads and writes.
    writeFile(storeFile("Twice"), "<plist version=\"1.0\"><dict><key>k</key><integer>1</integer>"
                                  "<key>k</key><integer>2</integer></dict></plist>");
    P p = loaded("Twice");
    int v = 0;
    EXPECT_EQ(p.getValue("k", &v), P::eSuccess);
    EXPECT_EQ(v, 1);
    ASSERT_EQ(p.setValue("k", 5), P::eSuccess);
    ASSERT_TRUE(p.save(false));
    // The write changes the first entry, from 1 to 5, and leaves the second as it was, so data
    // that reads cannot reach is carried along and not dropped.
    EXPECT_NE(readFile(storeFile("Twice")).find("<integer>5</integer>"), std::string::npos);
    EXPECT_NE(readFile(storeFile("Twice")).find("<integer>2</integer>"), std::string::npos);
}

TEST_F(StoreTest, StructureCheckFailuresAreReported)
{
    struct Case
    {
        // The bodies are well-formed XML that breaks the rules of a property list: a key at the
        // end of its dictionary, a key followed by another key, a value without a key, and a key
        // inside an array. The last one repeats the first a level down, so the check has to
        // descend.
        const char* body;
        const char* message;
    } cases[] = {
        {"<dict><key>a</key></dict>", "ERROR: Key missing value!"},
        {"<dict><key>a</key><key>b</key></dict>", "ERROR: Key missing value\n"},
        {"<dict><string>a</string><integer>1</integer></dict>", "ERROR: Missing <key> tag\n"},
        {"<dict><key>a</key><array><key>x</key></array></dict>",
         "ERROR: Array elements cannot contain a <key> tag!\n"},
        {"<dict><key>a</key><dict><key>b</key></dict></dict>", "ERROR: Key missing value!"},
    };
    // This handle is loaded to make the folders; its template is overwritten by each case.
    P creator = loaded("Broken");
    for (const Case& c : cases)
    {
        writeFile(storeFile("Broken"), std::string("<plist version=\"1.0\">") + c.body + "</plist>");
        P p("Broken", P::eUser);
        std::string errors;
        EXPECT_FALSE(p.load(errors, true)) << c.body;
        EXPECT_EQ(errors, c.message) << c.body;
    }
    writeFile(storeFile("Broken"), "<plist version=\"1.0\"><dict><key>a</key></dict></plist>");
    P p("Broken", P::eUser);
    std::string errors;
    EXPECT_FALSE(p.load(errors, true));
    // A failed structure check still leaves a document to work on. Going through "a" meets the key
    // without a value and is refused, while "c" is a new name that does not touch it.
    EXPECT_EQ(p.setValue("a/b", 1), P::eCriticalError);
    EXPECT_EQ(p.setValue("c", 1), P::eSuccess);
}

TEST_F(StoreTest, MissingRootOrDictionaryIsCompleted)
{
    P creator = loaded("Shape");
    struct Case
    {
        const char* content;
        const char* json;
    } cases[] = {
        {"<plist version=\"1.0\"/>", "{}"},
        {"<!-- nothing but a comment -->", "{}"},
    };
    for (const Case& c : cases)
    {
        // The first content has a root without a dictionary and the second has no root element.
        // The load accepts both, and the write must then find or make a dictionary to put k in.
        writeFile(storeFile("Shape"), c.content);
        P p = loaded("Shape");
        ASSERT_EQ(p.setValue("k", 3), P::eSuccess);
        ASSERT_TRUE(p.save(false));
        if (havePython())
        {
            EXPECT_EQ(plistAsJson(storeFile("Shape")), "{\"k\": 3}") << c.content;
        }
    }
}

TEST_F(StoreTest, ClearKeyRemovesEmptiedDictionaries)
{
    P p = loaded("Clear");
    ASSERT_EQ(p.setValue("a/b", 1), P::eSuccess);
    ASSERT_EQ(p.setValue("c/d", 2), P::eSuccess);
    ASSERT_EQ(p.setValue("c/e", 3), P::eSuccess);
    // An empty key is refused with a result of its own and stores nothing, or getFirstKey would
    // still find an entry at the end of the test. A single slash is different: it names an entry
    // with an empty name.
    ASSERT_EQ(p.setValue("", 4), P::eEmptyKey);
    EXPECT_EQ(p.clearKey("a/b"), P::eSuccess);
    // Clearing a/b leaves "a" without entries, so it is removed as well. After c/d goes, "c" still
    // holds e and has to stay.
    EXPECT_FALSE(p.keyExists("a"));
    EXPECT_EQ(p.clearKey("c/d"), P::eSuccess);
    EXPECT_TRUE(p.keyExists("c"));
    EXPECT_TRUE(p.keyExists("c/e"));
    // The failed clear must not tidy up "c" on its way; the next line still finds c/e and, by
    // removing it, empties the store.
    EXPECT_EQ(p.clearKey("c/zzz"), P::eNoValue);
    EXPECT_EQ(p.clearKey("c/e"), P::eSuccess);
    EXPECT_EQ(p.getFirstKey(), nullptr);
}

TEST_F(StoreTest, ClearingATopLevelKeyLeavesAnEntryWithAnEmptyName)
{
    P p = loaded("ClearTop");
    // The slash splits into one empty segment, so this stores an entry whose name is empty at the
    // top level.
    ASSERT_EQ(p.setValue("/", std::string("empty name")), P::eSuccess);
    ASSERT_EQ(p.setValue("x", 1), P::eSuccess);
    EXPECT_EQ(p.clearKey("x"), P::eSuccess);
    // No named dictionary stands above x, so clearing it has nothing more to tidy, and the entry
    // with the empty name must not be taken for such a parent.
    EXPECT_TRUE(p.keyExists("/"));
}

TEST_F(StoreTest, ErrorTexts)
{
    P p("Texts", P::eUser);
    EXPECT_STREQ(p.errorDesc(P::eSuccess), "SUCCESS");
    EXPECT_STREQ(p.errorDesc(P::eNoValue), "NO_VALUE");
    EXPECT_STREQ(p.errorDesc(P::eEmptyKey), "EMPTY_KEY");
    EXPECT_STREQ(p.errorDesc(P::eIncorrectType), "INCORRECT_TYPE");
    EXPECT_STREQ(p.errorDesc(P::eCriticalError), "CRITICAL_ERROR");
    // A number outside the known results still gives a text, so the return value can be printed
    // without a check.
    EXPECT_STREQ(p.errorDesc(static_cast<P::Result>(17)), "UNKNOWN_ERROR");
}

TEST_F(StoreTest, CopiesShareTheDocument)
{
    P a = loaded("Shared");
    P b(a);
    // The copy takes a share of the same document, so a value set through a is there for b at
    // once, without a save.
    EXPECT_EQ(a.refCount(), 2);
    ASSERT_EQ(a.setValue("k", 9), P::eSuccess);
    int v = 0;
    EXPECT_EQ(b.getValue("k", &v), P::eSuccess);
    EXPECT_EQ(v, 9);
    // The document is shared but the modified flag belongs to each handle: a made the change, so b
    // has nothing to save and save(false) through it would write nothing.
    EXPECT_FALSE(b.isModified());
    P c("Other", P::eUser);
    // Assignment drops the document of "Other", takes a share of the other one and copies the
    // flag, which is set at this point. It takes over the file as well, since the save through c
    // is found again under "Shared" below.
    c = a;
    EXPECT_EQ(a.refCount(), 3);
    EXPECT_TRUE(c.isModified());
    EXPECT_TRUE(c.save(false));
    P fresh = loaded("Shared");
    EXPECT_EQ(fresh.getValue("k", &v), P::eSuccess);
}

TEST_F(StoreTest, AnotherHandleSeesSavedChanges)
{
    P reader = loaded("Live");
    // Both handles load the same file, but their documents are separate; what one writes can reach
    // the other through the file alone.
    P writer = loaded("Live");
    int v = 0;
    EXPECT_EQ(reader.getValue("k", &v), P::eNoValue);
    // Several saves in quick succession, all within one second of each other.
    for (int i = 1; i <= 3; ++i)
    {
        ASSERT_EQ(writer.setValue("k", i), P::eSuccess);
        ASSERT_EQ(writer.setValue("flag", i % 2 == 1), P::eSuccess);
        ASSERT_TRUE(writer.save(false));
        // The read notices that the file has changed and loads it again first. File times in whole
        // seconds would not be enough for this, because k keeps one digit and the saves follow
        // each other at once.
        EXPECT_EQ(reader.getValue("k", &v), P::eSuccess);
        EXPECT_EQ(v, i);
        bool flag = false;
        EXPECT_EQ(reader.getValue("flag", &flag), P::eSuccess);
        EXPECT_EQ(flag, i % 2 == 1);
    }
    // Unsaved writes are never overwritten by an outside change.
    ASSERT_EQ(reader.setValue("mine", 1), P::eSuccess);
    ASSERT_EQ(writer.setValue("k", 100), P::eSuccess);
    ASSERT_TRUE(writer.save(false));
    EXPECT_EQ(reader.getValue("k", &v), P::eSuccess);
    // The file now says 100, but the reader holds an unsaved "mine". Loading again would lose it,
    // so the reader stays with the 3 from its last load.
    EXPECT_EQ(v, 3);
    // A handle loaded without reload-on-change keeps its snapshot.
    P snapshot("Live", P::eUser);
    std::string errors;
    // The second argument decides whether reads follow the file; with false, the 100 loaded here
    // remains although the file goes on to 200.
    ASSERT_TRUE(snapshot.load(errors, false));
    ASSERT_EQ(writer.setValue("k", 200), P::eSuccess);
    ASSERT_TRUE(writer.save(false));
    EXPECT_EQ(snapshot.getValue("k", &v), P::eSuccess);
    EXPECT_EQ(v, 100);
}

TEST_F(StoreTest, OwnSaveDoesNotLookLikeAnOutsideChange)
{
    P p = loaded("Own");
    ASSERT_EQ(p.setValue("k", 1), P::eSuccess);
    ASSERT_TRUE(p.save(false));
    // Change the document in memory behind the file's back through a copy
    // that does not mark this handle modified; a reload would undo it.
    P copy(p);
    // The flag is set on the copy alone, so p still counts as unmodified and is free to load
    // again, while the document they share already says 2.
    ASSERT_EQ(copy.setValue("k", 2), P::eSuccess);
    int v = 0;
    EXPECT_EQ(p.getValue("k", &v), P::eSuccess);
    // If p took its own save for an outside change, it would read the file again here and give 1.
    EXPECT_EQ(v, 2);
}

TEST_F(StoreTest, SaveThatCannotWriteLeavesTheOldFile)
{
    P p = loaded("Full");
    ASSERT_EQ(p.setValue("k", std::string("small")), P::eSuccess);
    ASSERT_TRUE(p.save(false));
    const std::string before = readFile(storeFile("Full"));
    // These 64 KiB are well past the limit of 4096 bytes set below, while the store saved before
    // fits under it.
    ASSERT_EQ(p.setValue("big", std::string(64 * 1024, 'x')), P::eSuccess);

    moxtest::FileSizeLimit limit(4096);
    ASSERT_TRUE(limit.Held());
    // The result is kept and checked after the limit is lifted, because the limit would also hold
    // for files the test itself writes.
    bool saved = p.save(false);
    limit.Lift();

    EXPECT_FALSE(saved);
    // The failed save must leave the change marked as unsaved; otherwise the save(false) further
    // down would find nothing to do and the value would be lost.
    EXPECT_TRUE(p.isModified());
    EXPECT_EQ(readFile(storeFile("Full")), before);
    // The temporary file that was cut short has to be removed by the save that failed, not left
    // for a later one.
    EXPECT_EQ(directoryEntries(configDir()), std::vector<std::string>{"com.talvora.Full.plist"});
    EXPECT_TRUE(p.save(false));
    EXPECT_NE(readFile(storeFile("Full")).find(std::string(100, 'x')), std::string::npos);
}

TEST_F(StoreTest, SaveThatCannotOpenTheTemporaryFileLeavesTheOldFile)
{
    P p = loaded("NoFiles");
    ASSERT_EQ(p.setValue("k", 1), P::eSuccess);
    ASSERT_TRUE(p.save(false));
    const std::string before = readFile(storeFile("NoFiles"));
    ASSERT_EQ(p.setValue("k", 2), P::eSuccess);

    struct rlimit old;
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &old), 0);
    // dup returns the lowest free descriptor number. RLIMIT_NOFILE is one above the highest number
    // allowed, so using that number as the limit blocks new descriptors: if it is 5, then 0 to 4
    // are allowed and already in use.
    int lowest = ::dup(0);
    ASSERT_GE(lowest, 0);
    ::close(lowest);
    // The hard limit is kept from the old values; lowering it too could make the way back
    // impossible for a process without privileges.
    struct rlimit none = old;
    none.rlim_cur = static_cast<rlim_t>(lowest);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &none), 0);
    bool saved = p.save(false);
    ::setrlimit(RLIMIT_NOFILE, &old);

    EXPECT_FALSE(saved);
    EXPECT_EQ(readFile(storeFile("NoFiles")), before);
    EXPECT_EQ(directoryEntries(configDir()), std::vector<std::string>{"com.talvora.NoFiles.plist"});
}

TEST_F(StoreTest, NextSaveOrLoadRemovesWhatKilledSavesLeft)
{
    using moxtest::CWriterProcess;
    P p = loaded("Killed");
    ASSERT_EQ(p.setValue("k", 1), P::eSuccess);
    ASSERT_TRUE(p.save(false));
    // Temporary files carry the store's file name and this ending in front of a part of their own,
    // which is how a later save can tell whose leftovers they are.
    const std::string prefix = storeFile("Killed") + ".tmp.";
    {
        // Three leftovers are set up: one whose writer is dead, one whose writer is still running,
        // and one of another store whose writer is dead.
        CWriterProcess killed(prefix, CWriterProcess::eKilled);
        CWriterProcess live(prefix, CWriterProcess::eKeepsWriting);
        CWriterProcess otherStore(storeFile("Other") + ".tmp.", CWriterProcess::eKilled);
        ASSERT_FALSE(killed.path().empty());
        ASSERT_FALSE(live.path().empty());
        ASSERT_FALSE(otherStore.path().empty());
        writeFile(storeFile("Killed") + ".corrupt", "kept");
        // The five are the store, the three temporary files and the .corrupt copy. The count makes
        // sure they are really there before their removal is tested.
        ASSERT_EQ(directoryEntries(configDir()).size(), 5u);

        ASSERT_EQ(p.setValue("k", 2), P::eSuccess);
        ASSERT_TRUE(p.save(false));
        EXPECT_FALSE(exists(killed.path()));
        EXPECT_TRUE(exists(live.path())); // a writer still at work keeps its file
        // This writer is dead as well, but its file belongs to another store, and a save cleans up
        // for its own store alone.
        EXPECT_TRUE(exists(otherStore.path()));
        EXPECT_TRUE(exists(storeFile("Killed") + ".corrupt"));

        // Once its writer has stopped, the file is a leftover like the first one, and this time a
        // load has to remove it.
        live.stop();
        P again = loaded("Killed");
        EXPECT_FALSE(exists(live.path()));
        EXPECT_TRUE(exists(otherStore.path()));
    }
}

TEST_F(StoreTest, SavedStoreKeepsItsModeWhateverTheUmask)
{
    P p = loaded("Modes");
    ::chmod(storeFile("Modes").c_str(), 0666);
    // A file made under this umask loses the rights of group and others, so 0666 would become
    // 0600. The save replaces the file, so it must carry the old mode over itself for 0666 to
    // remain.
    const mode_t old = ::umask(077);
    ASSERT_EQ(p.setValue("k", 1), P::eSuccess);
    const bool saved = p.save(false);
    ::umask(old);
    ASSERT_TRUE(saved);
    struct stat st;
    ASSERT_EQ(::stat(storeFile("Modes").c_str(), &st), 0);
    // The mask 07777 takes in the set-id and sticky bits too, so the test also fails if one of
    // those appears.
    EXPECT_EQ(st.st_mode & 07777, 0666u);
}

TEST_F(StoreTest, UnparsableFileFailsTheLoadAndIsKeptBeforeSaving)
{
    P creator = loaded("Corrupt");
    // The control character is not allowed in XML and the open tags are never closed, so the
    // parser cannot accept the text although it starts like a good store.
    const std::string garbage = "<plist version=\"1.0\"><dict><key>a</key><integer>1</integer>\x01<<<";
    writeFile(storeFile("Corrupt"), garbage);
    {
        P p("Corrupt", P::eUser);
        std::string errors;
        EXPECT_FALSE(p.load(errors, true));
        EXPECT_EQ(errors.rfind("ERROR: ", 0), 0u);
        int v = 5;
        // After a failed parse the handle works on an empty document. The read therefore reports a
        // missing value with the default 7, not a critical error, and the write below is accepted.
        EXPECT_EQ(p.getValue("a", &v, 7), P::eNoValue);
        EXPECT_EQ(v, 7);
        // Nothing is written until a save, and then the old bytes go aside first.
        EXPECT_FALSE(exists(storeFile("Corrupt") + ".corrupt"));
        ASSERT_EQ(p.setValue("b", 2), P::eSuccess);
        ASSERT_TRUE(p.save(false));
    }
    EXPECT_EQ(readFile(storeFile("Corrupt") + ".corrupt"), garbage);
    P p = loaded("Corrupt");
    int v = 0;
    EXPECT_EQ(p.getValue("b", &v), P::eSuccess);
    EXPECT_EQ(v, 2);

    // A second broken file does not overwrite the first copy.
    writeFile(storeFile("Corrupt"), "not xml at all <");
    P again("Corrupt", P::eUser);
    std::string errors;
    EXPECT_FALSE(again.load(errors, true));
    // Nothing was set on this handle, so the save must be forced to write at all. It still has to
    // put the broken bytes aside first, under the next free name, since .corrupt is taken.
    ASSERT_TRUE(again.save(true));
    EXPECT_EQ(readFile(storeFile("Corrupt") + ".corrupt"), garbage);
    EXPECT_EQ(readFile(storeFile("Corrupt") + ".corrupt.1"), "not xml at all <");
}

TEST_F(StoreTest, BrokenFileOnReloadKeepsTheLoadedValues)
{
    P p = loaded("Reload");
    ASSERT_EQ(p.setValue("k", 1), P::eSuccess);
    ASSERT_TRUE(p.save(false));
    writeFile(storeFile("Reload"), "<plist><dict><key>k</key>");
    int v = 0;
    // The handle has no unsaved change, so the read tries to load the changed file and fails. That
    // is reported as a critical error and not answered from the older values.
    EXPECT_EQ(p.getValue("k", &v), P::eCriticalError);
    EXPECT_EQ(v, 0);
    // The loaded document was kept through the failed reload, so the forced save writes k back as
    // 1 once the broken file has been set aside.
    ASSERT_TRUE(p.save(true));
    EXPECT_EQ(readFile(storeFile("Reload") + ".corrupt"), "<plist><dict><key>k</key>");
    EXPECT_EQ(p.getValue("k", &v), P::eSuccess);
    EXPECT_EQ(v, 1);
}

TEST_F(StoreTest, StoreFileThatIsAFolderIsReported)
{
    P creator = loaded("Folder");
    // The file must go first, because mkdir fails while the name is taken.
    ASSERT_EQ(::unlink(storeFile("Folder").c_str()), 0);
    ASSERT_EQ(::mkdir(storeFile("Folder").c_str(), 0775), 0);
    P p("Folder", P::eUser);
    std::string errors;
    EXPECT_FALSE(p.load(errors, true));
    EXPECT_EQ(errors.rfind("ERROR: Failed to open preference file: ", 0), 0u) << errors;
}

TEST_F(StoreTest, PathsThroughNonDictionariesAreRefused)
{
    P p = loaded("Through");
    ASSERT_EQ(p.setValue("s", std::string("text")), P::eSuccess);
    ASSERT_EQ(p.setValue("list", std::vector<std::string>{"a", "b"}), P::eSuccess);
    // A child needs a dictionary above it. The write is refused and does not turn the text or the
    // array into one, which would destroy the value stored there.
    EXPECT_EQ(p.setValue("s/child", 1), P::eIncorrectType);
    EXPECT_EQ(p.setValue("list/a", 1), P::eIncorrectType);
    std::string v;
    // Reading through an array is no type error: the path leads nowhere, so the result is a
    // missing value.
    EXPECT_EQ(p.getValue("list/a", &v), P::eNoValue);
    ASSERT_TRUE(p.save(true));
    if (havePython())
    {
        EXPECT_EQ(plistAsJson(storeFile("Through")), "{\"list\": [\"a\", \"b\"], \"s\": \"text\"}");
    }
}

TEST_F(StoreTest, KeysTooDeepOrUnstorableAreRefused)
{
    P p = loaded("Limits");
    std::string deep;
    // 65 steps and the leaf make 66 segments, which is refused; the 60 steps below make 61, which
    // is accepted. The limit lies somewhere between the two.
    for (int i = 0; i < 65; ++i)
        deep += "d/";
    EXPECT_EQ(p.setValue(deep + "leaf", 1), P::eIncorrectType);
    std::string fine;
    for (int i = 0; i < 60; ++i)
        fine += "d/";
    EXPECT_EQ(p.setValue(fine + "leaf", 1), P::eSuccess);
    // XML 1.0 cannot hold most control characters, and the bytes ff fe are not UTF-8. Storing any
    // of these would give a file that does not load again, so they are refused on the write, in
    // keys as well as in values.
    EXPECT_EQ(p.setValue("bad\x01key", 1), P::eIncorrectType);
    EXPECT_EQ(p.setValue("k", std::string("bell\x07")), P::eIncorrectType);
    EXPECT_EQ(p.setValue("k", std::string("\xff\xfe")), P::eIncorrectType);
    // One bad element refuses the whole list; the check after it shows that the good first element
    // was not stored alone.
    EXPECT_EQ(p.setValue("k", std::vector<std::string>{"ok", "\x02"}), P::eIncorrectType);
    EXPECT_FALSE(p.keyExists("k"));
    ASSERT_TRUE(p.save(false));
    P again = loaded("Limits");
    int v = 0;
    // The deepest key accepted has to load again too, so the limit for writing may not be above
    // what the reader takes.
    EXPECT_EQ(again.getValue(fine + "leaf", &v), P::eSuccess);
    EXPECT_EQ(v, 1);
}

TEST_F(StoreTest, TextOutsideTheRootDoesNotMakeTheSavedFileUnreadable)
{
    P creator = loaded("Stray");
    // The reader takes the stray ">" after the root as text, which it would
    // not read back once written escaped.
    writeFile(storeFile("Stray"),
              "<plist version=\"1.0\"><dict><key>k</key><integer>1</integer></dict></plist>>\n</plist>\n");
    // loaded() expects success, so the text behind the root does not fail the load by itself.
    P p = loaded("Stray");
    ASSERT_EQ(p.setValue("k", 2), P::eSuccess);
    ASSERT_TRUE(p.save(false));
    // The real check is this second load: it fails if the save carried the stray text into the
    // file.
    P again = loaded("Stray");
    int v = 0;
    EXPECT_EQ(again.getValue("k", &v), P::eSuccess);
    EXPECT_EQ(v, 2);
    EXPECT_FALSE(exists(storeFile("Stray") + ".corrupt"));
}

TEST_F(StoreTest, AFailedSaveNamesTheFileAndTheSystemsReason)
{
    struct Case
    {
        const char* what;
        // The reasons are the system's texts for EFBIG, EISDIR and ENOTDIR.
        const char* reason;
        // Spoils the store for the handle loaded before; the handle then writes one key.
        void (*spoil)(const std::string& folder, const std::string& file);
        // The size limit is a flag and not part of spoil, because it has to be set just before the
        // failing save and lifted right after it.
        bool limitSize;
    };
    const Case cases[] = {
        {"a disk that fills", "File too large", [](const std::string&, const std::string&) {}, true},
        {"a folder of the store file's name", "Is a directory",
         [](const std::string&, const std::string& file)
         {
             ASSERT_EQ(::unlink(file.c_str()), 0);
             ASSERT_EQ(::mkdir(file.c_str(), 0755), 0);
         },
         false},
        {"a file where its folder belongs", "Not a directory",
         [](const std::string& folder, const std::string& file)
         {
             ASSERT_EQ(::unlink(file.c_str()), 0);
             // rmdir takes an empty folder only, so the store file is unlinked before it.
             ASSERT_EQ(::rmdir(folder.c_str()), 0);
             writeFile(folder, "not a folder");
         },
         false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A case may leave a folder or a file in the wrong place, so each one starts with a new
        // HOME of its own.
        TearDown();
        SetUp();
        P p = loaded("Failing");
        ASSERT_EQ(p.setValue("k", std::string(2000, 'k')), P::eSuccess);
        ASSERT_TRUE(p.save(false));
        const std::string before = readFile(storeFile("Failing"));
        c.spoil(configDir(), storeFile("Failing"));
        // The record of the last failure is shared by the handles and outlives them, so the test
        // needs the serial from before to recognise a new one.
        const P::SSaveFailure earlier = P::lastSaveFailure();

        std::unique_ptr<moxtest::FileSizeLimit> limit;
        if (c.limitSize)
        {
            // The value has 2000 characters, so the file cannot fit into 1024 bytes, whatever
            // surrounds the value.
            limit = std::make_unique<moxtest::FileSizeLimit>(1024);
            ASSERT_TRUE(limit->Held());
        }
        // The write itself may be refused (a store that cannot be read again); the save says so.
        p.setValue("k", std::string(2000, 'n'));
        const bool saved = p.save(false);
        limit.reset();

        EXPECT_FALSE(saved);
        const P::SSaveFailure failure = P::lastSaveFailure();
        // Exactly one more: the failed save reports itself once, and the setup above adds no
        // failure of its own.
        EXPECT_EQ(failure.serial, earlier.serial + 1);
        EXPECT_EQ(failure.file, storeFile("Failing"));
        EXPECT_EQ(failure.reason, c.reason);
        // The other two cases removed the store file themselves, so there are no old contents to
        // compare.
        if (c.limitSize)
        {
            EXPECT_EQ(readFile(storeFile("Failing")), before);
        }
    }
}

// Settings kept in a folder of the user's own with the store file linked into place: a save
// writes the file the link leads to, beside it, and the link stays a link; a store its owner made
// read-only is refused, kept as it was and the change kept for a later save. Run without the
// power that lets root write any file.
TEST_F(StoreTest, ASaveWritesWhereTheLinksLeadAndRefusesAReadOnlyStore)
{
    for (const moxtest::SaveRuleCase& c : moxtest::SaveRuleCases())
    {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        // The first path is the name the store is opened by; the second is the file in the user's
        // own folder that the links lead to.
        const std::string named = storeFile("Linked");
        const std::string file = home() + "/mine/settings/linked.plist";
        moxtest::LaySaveRuleCase(c, named, file, c_expectedTemplate);
        P p = loaded("Linked");
        ASSERT_EQ(p.setValue("colour", std::string("teal")), P::eSuccess);
        // Taken after the load and the write in memory, so a difference found later comes from the
        // save alone.
        const auto before = moxtest::SaveRuleTree(home());
        const P::SSaveFailure earlier = P::lastSaveFailure();
        bool saved = false;
        {
            // The block limits this scope to the save, so that the checks and the clean-up
            // afterwards run with the usual rights.
            moxtest::SaveRuleSaver scope(c);
            ASSERT_TRUE(scope.Held());
            saved = p.save(false);
        }
        // After a save that worked, the record may still hold the failure of an earlier case, so
        // it is read for a failed one alone.
        const std::string reason = saved ? std::string() : P::lastSaveFailure().reason;
        const std::string written = moxtest::SaveRuleFile(c, named, file);
        moxtest::ExpectSaveRules(c, home(), before, written, saved, reason);
        if (c.readOnly)
        {
            EXPECT_EQ(P::lastSaveFailure().serial, earlier.serial + 1);
            // The failure names the store by the path it was opened with, not by the file behind
            // the link.
            EXPECT_EQ(P::lastSaveFailure().file, named);
            EXPECT_TRUE(p.isModified());
        }
        else
        {
            EXPECT_FALSE(p.isModified());
            P again = loaded("Linked");
            std::string value;
            EXPECT_EQ(again.getValue("colour", &value), P::eSuccess);
            EXPECT_EQ(value, "teal");
        }
    }
}

// A store file linked into a folder of the user's own where the file is not made yet (a fresh
// checkout of that folder): the first load makes it where the link leads, from the template, and
// reads it; a change is saved there, a later load reads it back, and the link stays a link, for
// an absolute link, a relative one and a link to a link.
TEST_F(StoreTest, ALinkToAFileNotYetMadeIsMadeWhereItLeadsReadAndSaved)
{
    const struct
    {
        const char* what;
        const char* link; // the store file's link text ("" for the file's absolute path)
        const char* hop;  // a link between them, "" for none
    } cases[] = {
        {"an absolute link", "", ""},
        {"a relative link", "../../mine/settings/linked.plist", ""},
        {"a link to a link", "../../mine/settings/hop.plist", "linked.plist"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        const std::string named = storeFile("Linked");
        const std::string folder = home() + "/mine/settings";
        const std::string file = folder + "/linked.plist";
        std::filesystem::create_directories(configDir());
        std::filesystem::create_directories(folder);
        if (*c.hop)
            std::filesystem::create_symlink(c.hop, folder + "/hop.plist");
        // A relative link is resolved from the folder it lies in. Two levels above configDir() is
        // HOME, so ../../mine/settings leads to the folder made here; the hop beside the file
        // needs no path at all.
        const std::string text = *c.link ? std::string(c.link) : file;
        // create_symlink stores the text without looking for its target, so the link may lead to a
        // file that does not exist yet.
        std::filesystem::create_symlink(text, named);

        P p = loaded("Linked");
        // Read through the final path and not through the link, which proves that the template was
        // made at the far end.
        EXPECT_EQ(readFile(file), c_expectedTemplate);
        ASSERT_EQ(p.setValue("colour", std::string("teal")), P::eSuccess);
        EXPECT_TRUE(p.save(false)) << P::lastSaveFailure().reason;

        P again = loaded("Linked");
        std::string value;
        EXPECT_EQ(again.getValue("colour", &value), P::eSuccess);
        EXPECT_EQ(value, "teal");
        EXPECT_TRUE(std::filesystem::is_symlink(named));
        // The text is compared too, because a link made anew with an absolute path would still be
        // a link.
        EXPECT_EQ(std::filesystem::read_symlink(named).string(), text);
        // The order follows directoryEntries, which sorts: hop.plist comes before linked.plist.
        std::vector<std::string> expected = {"linked.plist"};
        if (*c.hop)
            expected.insert(expected.begin(), "hop.plist");
        EXPECT_EQ(directoryEntries(folder), expected) << "nothing else made there";
    }
}

// A store file with a second name (the same file hard linked into a folder of the user's own)
// that no longer reads as a property list: the load says so, and the next save keeps the
// unreadable bytes in a copy beside the store and writes the new settings into the one file, so
// both names read them back.
TEST_F(StoreTest, AnUnreadableStoreWithASecondNameIsKeptAndSavedUnderBothNames)
{
    const std::string named = storeFile("Twin");
    const std::string second = home() + "/mine/twin.plist";
    std::filesystem::create_directories(configDir());
    std::filesystem::create_directories(home() + "/mine");
    const std::string broken = "<plist version=\"1.0\"><dict><key>colour</key>";
    writeFile(named, broken);
    // Both names now stand for one inode. A save that moved a new file over the first name would
    // leave the second with the broken bytes, so here the save has to write into the existing
    // file.
    std::filesystem::create_hard_link(named, second);

    P p("Twin", P::eUser);
    std::string errors;
    p.load(errors, true);
    EXPECT_FALSE(errors.empty());
    ASSERT_EQ(p.setValue("colour", std::string("teal")), P::eSuccess);
    EXPECT_TRUE(p.save(false)) << P::lastSaveFailure().reason;

    // The bytes must be copied aside. Renaming the broken file would take the inode along, and the
    // second name would then share it with the .corrupt file.
    EXPECT_EQ(readFile(named + ".corrupt"), broken);
    EXPECT_EQ(readFile(second), readFile(named));
    struct stat st;
    ASSERT_EQ(::stat(named.c_str(), &st), 0);
    // A count of 2 rules out a second file with equal contents, which the comparison above would
    // let pass.
    EXPECT_EQ(st.st_nlink, 2u) << "still one file";
    EXPECT_EQ(directoryEntries(home() + "/mine"), std::vector<std::string>{"twin.plist"});
    P again = loaded("Twin");
    std::string value;
    EXPECT_EQ(again.getValue("colour", &value), P::eSuccess);
    EXPECT_EQ(value, "teal");
}

// A store file linked into a folder that is not there (a drive not mounted, a checkout not made):
// the load says the file cannot be made, and neither the folder nor a file in place of the link
// is made; the link stays as it was.
TEST_F(StoreTest, ALinkIntoAFolderThatIsNotThereIsReportedAndKept)
{
    const std::string named = storeFile("Away");
    const std::string text = home() + "/unmounted/settings/away.plist";
    std::filesystem::create_directories(configDir());
    std::filesystem::create_symlink(text, named);

    P p("Away", P::eUser);
    std::string errors;
    EXPECT_FALSE(p.load(errors, true));
    // The text is looked up with strerror, so the test does not depend on how the system words it.
    EXPECT_NE(errors.find(std::strerror(ENOENT)), std::string::npos) << errors;
    EXPECT_FALSE(std::filesystem::exists(home() + "/unmounted"));
    EXPECT_TRUE(std::filesystem::is_symlink(named));
    EXPECT_EQ(std::filesystem::read_symlink(named).string(), text);
    // The one entry is the link itself: no temporary file and no .corrupt copy was left beside it.
    EXPECT_EQ(directoryEntries(configDir()), std::vector<std::string>{"com.talvora.Away.plist"});
}

// What a load that kept the defaults tells the user: the store file and why, for every file that
// is there and cannot be read, and nothing for a first start (no file, or an empty one). The file
// is left as it was.
TEST_F(StoreTest, AStoreThatIsThereAndCannotBeReadIsNamedWithItsReason)
{
    struct Case
    {
        const char* what;
        // Puts the store file's name in place; the folder is there.
        void (*make)(const std::string& file);
        // What follows the file's quoted name, or nothing said.
        const char* said;
    };
    // Opening a pipe for reading normally waits until somebody writes to it, so a load that did
    // this without looking at the file type first would hang the test and not just fail it.
    const Case cases[] = {
        {"no file yet", [](const std::string&) {}, nullptr},
        {"an empty file", [](const std::string& file) { writeFile(file, ""); }, nullptr},
        {"a file cut short", [](const std::string& file) { writeFile(file, "<plist><dict><key>k</key><int"); },
         ": The file is not a readable property list. A copy of it, named after it with \".corrupt\", is kept "
         "beside it before the settings are saved."},
        {"a folder", [](const std::string& file) { ASSERT_EQ(::mkdir(file.c_str(), 0755), 0); },
         ": Is a directory."},
        {"a pipe, never waited on", [](const std::string& file) { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); },
         ": Not a regular file."},
        {"a link into a folder that is not there",
         [](const std::string& file)
         { std::filesystem::create_symlink(std::filesystem::path(file).parent_path() / "gone/away.plist", file); },
         ": No such file or directory."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        std::filesystem::create_directories(configDir());
        const std::string file = storeFile("Told");
        c.make(file);
        const std::vector<std::string> before = directoryEntries(configDir());
        P p("Told", P::eUser);
        std::string errors;
        // The result is not checked, since it differs between the cases; what counts is the
        // message the handle keeps afterwards.
        p.load(errors, true);
        EXPECT_EQ(p.unreadProblem(), c.said ? "\"" + file + "\"" + c.said : std::string());
        // Without a file the load makes one from the template, so the folder is compared just for
        // the cases that report a problem.
        if (c.said)
        {
            EXPECT_EQ(directoryEntries(configDir()), before);
        }
    }
}
