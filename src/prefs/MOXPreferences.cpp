/*
 * Keeps settings as a property list: an XML tree whose dictionaries hold alternating key and value
 * elements, addressed by paths such as "a/b". Handles copied from one another share one document
 * and file back end, while each has its own modified flag and reload state. Loading parses, tidies
 * and validates the file, then remembers its content; saving first rebases the handle's changes on
 * the store's current content, then checks, writes and replaces. A file that cannot be parsed is
 * flagged, so that a save copies it aside before replacing it.
 */
#include "prefs/MOXPreferences.h"

#include "prefs/MOXPreferencesUnix.h"
#include "prefs/MOXPreferencesXml.h"
#include "toolkit/MOXTRegularFile.h"

#include <tinyxml2.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <sys/stat.h>

using tinyxml2::XMLDocument;
using tinyxml2::XMLElement;
using namespace MOXPreferencesXml;

// The position is the type number passed to addElement and isNamed: 5 is an array, 6 a dictionary,
// 8 a key. Reordering the entries changes what those calls mean.
const MOXStringHash c_plistHashTypes[9] = {
    MOXStringHash("string"), MOXStringHash("integer"), MOXStringHash("real"),
    MOXStringHash("true"),   MOXStringHash("false"),   MOXStringHash("array"),
    MOXStringHash("dict"),   MOXStringHash("data"),    MOXStringHash("key"),
};

namespace
{
// Longest piece of the parser's own error text that is passed on.
const size_t c_maxErrorDetail = 1023;

// Makes an element and links it as the last child of parent. The document owns the element from
// NewElement on, so callers never delete it. name is the tag and what is only the wording for
// errors.
bool appendNew(XMLDocument* doc, tinyxml2::XMLNode* parent, const char* name, const char* what,
               std::string& errors, XMLElement*& created)
{
    created = doc->NewElement(name);
    if (!created)
    {
        errors += std::string("ERROR: Failed to recreate <") + what + "> tag. Out of memory!\n";
        return false;
    }
    // When the root itself is made, parent is the document, which is no element, and this step is
    // skipped.
    if (XMLElement* element = parent->ToElement())
        dropEmptyText(element);
    if (!parent->InsertEndChild(created))
    {
        errors += std::string("ERROR: Failed to link <") + what + "> tag!\n";
        return false;
    }
    return true;
}

// Guards g_lastFailure, which all stores of the process share.
std::mutex g_failureLock;
MOXPreferences::SSaveFailure g_lastFailure;

// Negative codes belong to the toolkit, positive ones are errno values, and zero means no code was
// given, so the caller's own wording is used.
std::string reasonOf(int error, const std::string& otherwise)
{
    // A read's own reasons (a store left torn) are the toolkit's to word.
    return error < 0 ? MOXTFileErrorText(error) : error ? std::string(std::strerror(error)) : otherwise;
}

// Returns false every time, so that a save can record its failure and leave in one statement. The
// serial grows with each failure, which lets a reader tell a repeated failure from one already
// seen.
bool failedSave(const std::string& file, const std::string& reason)
{
    std::lock_guard<std::mutex> lock(g_failureLock);
    ++g_lastFailure.serial;
    g_lastFailure.file = file;
    g_lastFailure.reason = reason;
    return false;
}
} // namespace

MOXPreferences::SSaveFailure MOXPreferences::lastSaveFailure()
{
    // The copy is made under the lock, so file, reason and serial belong to the same failure.
    std::lock_guard<std::mutex> lock(g_failureLock);
    return g_lastFailure;
}

MOXPreferences::MOXPreferences(const std::string& name, Type type)
    : m_shared(new SShared), m_name(name), m_modificationHash(0), m_reloadOnChange(false), m_modified(false),
      m_type(type)
{
    m_shared->impl = new MOXPreferencesUnix;
}

// The copy shares the document and the back end, so an edit through one handle shows in the other.
// The modified flag and the reload state are copied once and then go their own ways.
MOXPreferences::MOXPreferences(const MOXPreferences& other)
    : RefCounted(other), m_shared(other.m_shared), m_name(other.m_name),
      m_modificationHash(other.m_modificationHash), m_reloadOnChange(other.m_reloadOnChange),
      m_modified(other.m_modified), m_type(other.m_type)
{
}

MOXPreferences& MOXPreferences::operator=(const MOXPreferences& other)
{
    if (this == &other)
        return *this;
    // Must come before the base assignment, which changes what refCount() answers. If this handle
    // is the last on its old store, that store would otherwise leak; if both already share one
    // store, it must stay.
    if (m_shared != other.m_shared && refCount() == 1)
        dropShared();
    RefCounted::operator=(other);
    m_shared = other.m_shared;
    m_name = other.m_name;
    m_type = other.m_type;
    m_modificationHash = other.m_modificationHash;
    m_reloadOnChange = other.m_reloadOnChange;
    m_modified = other.m_modified;
    return *this;
}

MOXPreferences::~MOXPreferences()
{
    // A count of 1 means this is the last handle. The test has to be made here, while the base
    // part still exists.
    if (refCount() == 1)
        dropShared();
}

void MOXPreferences::dropShared()
{
    if (!m_shared)
        return;
    // Deleting the document frees its elements too, so XMLElement pointers obtained from this
    // store end here.
    delete m_shared->impl;
    delete m_shared->document;
    delete m_shared;
    m_shared = nullptr;
}

// Replaces the shared document by the file's content. A false return does not always mean that
// there is no document: after a parse failure a known or an empty one stands in, while a file that
// could not be opened leaves the document as it was, possibly null.
bool MOXPreferences::load(std::string& errors, bool reloadOnChange)
{
    if (!m_shared || !m_shared->impl)
        return false;
    MOXPreferencesImpl* impl = m_shared->impl;
    // A store file gone while the program runs (its folder removed) is what this process last
    // read from it or wrote to it, not a new empty store: nothing is made on disk until a save.
    if (takeKnownForGone(true))
    {
        m_reloadOnChange = reloadOnChange;
        return validate(errors);
    }
    std::string message;
    MOXPreferencesImpl::SFile* file =
        impl->openPreferenceFile(m_name, MOXPreferencesImpl::eRead, m_type, false, message);
    int error = 0;
    // A failed open still returns a record with the path and the error. It must go through
    // closeFile like any other, after those fields have been read.
    if (!file->file)
    {
        errors += "ERROR: " + message;
        m_shared->unreadFile = file->path;
        m_shared->unreadReason = reasonOf(file->error, message);
        // A first start has no file; a link to a file on a disk not mounted is the user's store.
        struct stat named;
        // lstat looks at the link itself, so a dangling link is found and does not count as
        // missing. Only when the name itself does not exist is the failure kept out of
        // unreadProblem.
        m_shared->unreadMissing =
            file->error == ENOENT && ::lstat(file->path.c_str(), &named) != 0 && errno == ENOENT;
        impl->closeFile(file, false, error);
        return false;
    }
    m_shared->unreadFile.clear();
    m_shared->unreadReason.clear();
    m_shared->unreadMissing = false;

    // Copied out because the record is not touched again once closeFile has had it.
    const std::string path = file->path;
    // Whitespace is preserved because blanks inside a string value are part of the setting.
    XMLDocument* doc = new XMLDocument(true, tinyxml2::PRESERVE_WHITESPACE);
    tinyxml2::XMLError result = doc->LoadFile(file->file);
    impl->closeFile(file, false, error);
    // The text is copied because ErrorStr belongs to doc, which is deleted below when parsing
    // failed.
    std::string detail;
    if (result != tinyxml2::XML_SUCCESS && doc->ErrorStr())
        detail = std::string(doc->ErrorStr()).substr(0, c_maxErrorDetail);

    // An empty file is an empty store; anything else that does not parse is
    // somebody's settings, which must not be replaced by defaults unnoticed.
    if (result != tinyxml2::XML_SUCCESS && result != tinyxml2::XML_ERROR_EMPTY_DOCUMENT)
    {
        delete doc;
        errors += "ERROR: The preference file is not a readable property list: " + detail + "\n";
        // Makes the next save put a copy of this file aside before it replaces it.
        m_shared->unreadableOnDisk = true;
        // The document stays what it was; the file it is compared with at a save is this one.
        noteInStep(nullptr);
        m_shared->unreadFile = path;
        m_shared->unreadReason = "The file is not a readable property list.";
        if (!takeKnownForUnreadable() && !m_shared->document)
        {
            // With nothing else to stand in, an empty property list is made, so lookups and a
            // later save have a document to work on. The load still reports failure.
            m_shared->document = new XMLDocument(true, tinyxml2::PRESERVE_WHITESPACE);
            std::string scratch;
            validate(scratch);
        }
        return false;
    }

    // Tidied before it is printed, so the content noted below is that of the tree the handles work
    // on. The old document is freed here, and elements taken from it are no longer valid.
    tidyRead(doc);
    delete m_shared->document;
    m_shared->document = doc;
    m_shared->unreadableOnDisk = false;
    // Taken before validate, which may add a root and a dictionary: what is noted is what was
    // read, without those additions.
    const std::string content = printed(doc);
    noteInStep(&content);
    if (!validate(errors))
    {
        errors += detail;
        return false;
    }
    m_reloadOnChange = reloadOnChange;
    // The hash is stored only at this successful end; reloadIfChanged compares the file with it.
    if (reloadOnChange)
        impl->lastModificationTimeHash(m_name, m_type, m_modificationHash);
    return true;
}

std::string MOXPreferences::unreadProblem() const
{
    // A file that simply does not exist yet is no problem to report, and an empty result means
    // there is none.
    if (!m_shared || m_shared->unreadMissing || m_shared->unreadFile.empty())
        return std::string();
    std::string reason = m_shared->unreadReason;
    // The toolkit's reasons are worded to follow a colon; here the reason is a sentence.
    if (!reason.empty() && reason[0] >= 'a' && reason[0] <= 'z')
        reason[0] = static_cast<char>(reason[0] - 'a' + 'A');
    // With the reason "permission denied" the result reads "<path>" in quotes, then ": Permission
    // denied."
    std::string problem = "\"" + m_shared->unreadFile + "\": " + reason;
    if (problem.back() != '.')
        problem += '.';
    if (m_shared->unreadableOnDisk)
        problem += " A copy of it, named after it with \".corrupt\", is kept beside it before the settings are saved.";
    return problem;
}

// Writes the document and returns true also when there was nothing to write. force only skips the
// test for changes; a closed store, a missing document or a refused write still fails. After a
// failure m_modified stays set, so a later save tries again.
bool MOXPreferences::save(bool force)
{
    if (!m_shared || !m_shared->impl)
        return failedSave(std::string(), "The preferences store is closed.");
    if (!m_shared->document)
        return failedSave(m_shared->unreadFile, m_shared->unreadReason.empty()
                                                    ? std::string("The preferences file was never read.")
                                                    : m_shared->unreadReason);
    if (m_refusedWrite)
    {
        // Reported once: the flag is cleared, so the next save goes on. It is tested before
        // m_modified, so a refused write is reported even when no change is pending.
        m_refusedWrite = false;
        return failedSave(m_shared->unreadFile,
                          m_shared->unreadReason.empty()
                              ? std::string("The file changed and could not be read again.")
                              : m_shared->unreadReason);
    }
    if (!force && !m_modified)
        return true;
    // What another handle saved since this document was read (the editor's pages written at
    // their OK), or what this process last wrote where the file has gone, is kept: this
    // handle's own writes go over the store's current content, not over the content it read.
    rebaseOnCurrent();
    MOXPreferencesImpl* impl = m_shared->impl;
    std::string message;
    MOXPreferencesImpl::SFile* file =
        impl->openPreferenceFile(m_name, MOXPreferencesImpl::eWrite, m_type, true, message);
    // Kept for the failure reports, which come after closeFile.
    const std::string path = file->path;
    int error = 0;
    if (!file->file)
    {
        const std::string reason = reasonOf(file->error, message);
        impl->closeFile(file, false, error);
        return failedSave(path, reason);
    }

    // Printed after the rebase, so it holds the other handles' saved values as well as this one's
    // changes.
    const std::string content = printed(m_shared->document);
    const size_t size = content.size();
    // Never replace a readable store by one that would not load again.
    XMLDocument check(true, tinyxml2::PRESERVE_WHITESPACE);
    std::string reason;
    // Empty text makes the parser report an error, yet load accepts an empty file as an empty
    // store, so size 0 passes.
    bool written = check.Parse(content.data(), size) == tinyxml2::XML_SUCCESS || size == 0;
    if (!written)
        reason = "The settings would not read back as a property list.";
    if (written && (std::fwrite(content.data(), 1, size, file->file) != size || std::ferror(file->file)))
    {
        written = false;
        reason = reasonOf(errno, "The file could not be written.");
    }
    if (written && m_shared->unreadableOnDisk)
    {
        // The copy must exist before closeFile replaces the original. If it cannot be made,
        // written turns false and the unreadable file stays where it is.
        std::string copyPath;
        written = impl->preserveUnreadable(m_name, m_type, copyPath);
        if (!written)
            reason = "The unreadable file could not be kept as " + copyPath + ": " +
                     reasonOf(errno, "unknown error") + ".";
    }
    std::string kept;
    // Called on success and failure alike, since it also ends the record; written tells it whether
    // the new content may take the file's place. Its own result matters only when writing went
    // well.
    const bool closed = impl->closeFile(file, written, error, &kept);
    if (written && !closed)
        reason = reasonOf(error, "The file could not be replaced.") + MOXTSaveTemp::CSave::KeptCopyNote(kept);
    if (!written || !closed)
        return failedSave(path, reason);

    // Reached only once the file has been replaced, so these flags never claim a save that failed.
    m_shared->unreadableOnDisk = false;
    m_modified = false;
    noteInStep(&content);
    // Takes over the hash of the file just written, so that reloadIfChanged does not mistake this
    // save for somebody else's change.
    if (m_reloadOnChange)
        impl->lastModificationTimeHash(m_name, m_type, m_modificationHash);
    return true;
}

// Repairs and checks: a missing root or top dictionary is added, while wrong contents are only
// reported. An empty document thus becomes a plist with an empty dict, and a null first child
// passes as an empty dictionary.
bool MOXPreferences::validate(std::string& errors)
{
    if (!m_shared || !m_shared->document)
        return false;
    XMLDocument* doc = m_shared->document;
    XMLElement* root = doc->FirstChildElement();
    if (!root)
    {
        if (!appendNew(doc, doc, "plist", "plist", errors, root))
            return false;
        root->SetAttribute("version", "1.0");
    }
    if (XMLElement* top = topDictionary(root))
        return recursiveValidate(errors, top->FirstChildElement(), false);
    XMLElement* top = nullptr;
    return appendNew(doc, root, "dict", "dict", errors, top);
}

// In a dictionary it steps two elements at a time, a key and its value; in an array one at a time.
// It stops at the first error and goes one call deeper per nested container. Element names other
// than key, dict and array are not checked.
bool MOXPreferences::recursiveValidate(std::string& errors, XMLElement* first, bool inArray)
{
    for (XMLElement* element = first; element;)
    {
        XMLElement* value = element;
        if (!inArray)
        {
            if (!isNamed(element, 8))
            {
                errors += "ERROR: Missing <key> tag\n";
                return false;
            }
            value = element->NextSiblingElement();
            // Key a, its value, then a key b with nothing after it ends here; two keys in a row
            // end at the next test.
            if (!value)
            {
                errors += "ERROR: Key missing value!";
                return false;
            }
            if (isNamed(value, 8))
            {
                errors += "ERROR: Key missing value\n";
                return false;
            }
        }
        else if (isNamed(value, 8))
        {
            errors += "ERROR: Array elements cannot contain a <key> tag!\n";
            return false;
        }
        if (isNamed(value, 6) && !recursiveValidate(errors, value->FirstChildElement(), false))
            return false;
        if (isNamed(value, 5) && !recursiveValidate(errors, value->FirstChildElement(), true))
            return false;
        element = value->NextSiblingElement();
    }
    return true;
}

// Appends to out without clearing it. "/a//b/" loses its outer slashes and gives "a" and "b", as
// empty pieces in the middle are skipped. The last piece is added even when empty, so "" gives one
// empty segment.
void MOXPreferences::splitKeyHierarchy(const std::string& key, std::vector<std::string>& out) const
{
    std::string copy = key;
    if (!copy.empty() && copy.front() == '/')
        copy.erase(0, 1);
    if (!copy.empty() && copy.back() == '/')
        copy.pop_back();
    std::string::size_type start = 0;
    for (std::string::size_type slash = copy.find('/'); slash != std::string::npos;
         slash = copy.find('/', start))
    {
        if (slash > start)
            out.push_back(copy.substr(start, slash - start));
        start = slash + 1;
    }
    out.push_back(copy.substr(start));
}

int MOXPreferences::getValueElement(const std::vector<std::string>& segments, XMLElement*& value) const
{
    XMLElement* key = nullptr;
    // 0 means found and 1 not found, the reverse of findEntry's bool.
    return findEntry(segments, key, value) ? 0 : 1;
}

// Walks one dictionary level per segment. current stands on a key and next on its value, so moving
// on skips both. For "a/b" it finds a, requires its value to be a dictionary and looks for b among
// that one's children. key and value are set only when it returns true.
bool MOXPreferences::findEntry(const std::vector<std::string>& segments, XMLElement*& key,
                               XMLElement*& value) const
{
    if (!m_shared || !m_shared->document || segments.empty())
        return false;
    XMLElement* dict = topDictionary(m_shared->document->FirstChildElement());
    XMLElement* current = dict ? dict->FirstChildElement() : nullptr;
    size_t index = 0;
    while (current)
    {
        XMLElement* next = current->NextSiblingElement();
        if (!next)
            return false;
        if (segments[index] == textOf(current))
        {
            if (index + 1 == segments.size())
            {
                key = current;
                value = next;
                return true;
            }
            // Only dictionaries hold entries; anything else ends the path.
            if (!isNamed(next, 6))
                return false;
            // The first key that matches decides: a later duplicate on the same level is not tried
            // if the rest of the path fails below this one.
            ++index;
            current = next->FirstChildElement();
        }
        else
        {
            current = next->NextSiblingElement();
        }
    }
    return false;
}

// Creates the entry for segments from level on, entering dictionaries that exist and making those
// that do not, and returns the new empty value element for the caller to fill. The last segment is
// added without looking for it, so the caller must know that it is absent; a duplicate would stay
// hidden behind the first. On null nothing has been added to the tree.
XMLElement* MOXPreferences::addElement(const std::vector<std::string>& segments, unsigned level,
                                       int typeIndex, XMLElement* firstKey, XMLElement* dict)
{
    if (!m_shared || !m_shared->document || !dict || segments.empty() || level >= segments.size() ||
        typeIndex < 0 || typeIndex > 8)
        return nullptr;
    XMLDocument* doc = m_shared->document;
    XMLElement* scan = firstKey;
    for (;;)
    {
        const bool last = level + 1 == segments.size();
        if (!last)
        {
            bool descended = false;
            for (XMLElement* key = scan; key;)
            {
                XMLElement* value = key->NextSiblingElement();
                if (!value)
                    return nullptr;
                if (segments[level] == textOf(key))
                {
                    // A value that is no dictionary blocks the path: it is left alone rather than
                    // replaced.
                    if (!isNamed(value, 6))
                        return nullptr;
                    ++level;
                    dict = value;
                    scan = value->FirstChildElement();
                    descended = true;
                    break;
                }
                key = value->NextSiblingElement();
            }
            if (descended)
                continue;
        }
        // The key goes in directly before its value, because readers pair each key with the
        // element after it.
        XMLElement* key = doc->NewElement(c_plistHashTypes[8].name.c_str());
        key->InsertNewText(segments[level].c_str());
        dropEmptyText(dict);
        dict->InsertEndChild(key);
        if (!last)
        {
            XMLElement* child = doc->NewElement(c_plistHashTypes[6].name.c_str());
            dict->InsertEndChild(child);
            ++level;
            dict = child;
            // A new dictionary has no keys to search. For {"a","b"} in an empty store this adds
            // key a with a dict, then key b and its value inside it.
            scan = nullptr;
            continue;
        }
        XMLElement* value = doc->NewElement(c_plistHashTypes[typeIndex].name.c_str());
        dict->InsertEndChild(value);
        return value;
    }
}

bool MOXPreferences::keyExists(const std::string& key)
{
    if (!m_shared || !m_shared->document)
        return false;
    std::vector<std::string> segments;
    splitKeyHierarchy(key, segments);
    XMLElement* value = nullptr;
    return getValueElement(segments, value) == 0;
}

// Removes an entry and then each parent dictionary left empty by it. level is 0 for the caller's
// key and counts up for the parents. Clearing "a/b" where b is the only entry of a also removes a;
// the top dictionary itself stays.
MOXPreferences::Result MOXPreferences::clearKey(const std::string& key, int level)
{
    if (!m_shared || !m_shared->document)
        return eCriticalError;
    std::vector<std::string> segments;
    splitKeyHierarchy(key, segments);
    if (segments.empty())
        return eEmptyKey;
    XMLElement* keyElement = nullptr;
    XMLElement* value = nullptr;
    if (!findEntry(segments, keyElement, value))
        return eNoValue;
    // A parent that still holds entries ends the climb.
    if (level > 0 && value->FirstChildElement())
        return eSuccess;
    // Noted once, for the key that was asked for and not for the parents tidied away after it.
    if (level == 0)
        noteChanged(segments);
    // Read before the deletion, which frees value.
    tinyxml2::XMLNode* parent = value->Parent();
    parent->DeleteChild(value);
    parent->DeleteChild(keyElement);
    if (segments.size() > 1)
    {
        std::string parentPath;
        for (size_t i = 0; i + 1 < segments.size(); ++i)
            parentPath += (i ? "/" : "") + segments[i];
        // The result is ignored: the requested key is already gone, whatever happens to its
        // parents.
        clearKey(parentPath, level + 1);
    }
    return eSuccess;
}

const char* MOXPreferences::errorDesc(Result code) const
{
    switch (code)
    {
    case eSuccess:
        return "SUCCESS";
    case eNoValue:
        return "NO_VALUE";
    case eEmptyKey:
        return "EMPTY_KEY";
    case eIncorrectType:
        return "INCORRECT_TYPE";
    case eCriticalError:
        return "CRITICAL_ERROR";
    }
    // Reached only by a number outside the enumeration.
    return "UNKNOWN_ERROR";
}

std::string MOXPreferences::path() const
{
    std::string directory;
    // An empty string stands both for a closed store and for a folder that could not be
    // determined.
    if (!m_shared || !m_shared->impl || !m_shared->impl->getConfigPath(directory, m_type))
        return std::string();
    return directory;
}

XMLElement* MOXPreferences::getFirstKey() const
{
    if (!m_shared || !m_shared->document)
        return nullptr;
    XMLElement* dict = topDictionary(m_shared->document->FirstChildElement());
    // Null means an empty dictionary as well as no document. The element is valid only until the
    // document is next replaced or the entry cleared.
    return dict ? dict->FirstChildElement() : nullptr;
}

// True means that nothing went wrong, not that something was reloaded. Unsaved changes come first:
// while m_modified is set the file is not even looked at. After a reload, elements taken earlier
// from the document are invalid.
bool MOXPreferences::reloadIfChanged()
{
    if (m_modified || !m_reloadOnChange)
        return true;
    MOXHash current = 0;
    if (!m_shared->impl->lastModificationTimeHash(m_name, m_type, current))
    {
        // Gone: what this process wrote to it since this document was read stands for it.
        takeKnownForGone(false);
        return true;
    }
    if (current == m_modificationHash)
        return true;
    // The error text is dropped and only load's result is passed on; the reason stays available
    // through unreadProblem when the file could not be opened or parsed.
    std::string scratch;
    return load(scratch, true);
}
