#pragma once

#include "prefs/MOXStringHash.h"
#include "prefs/RefCounted.h"

#include <deque>
#include <string>
#include <vector>

namespace tinyxml2
{
class XMLDocument;
class XMLElement;
} // namespace tinyxml2

class MOXPreferencesImpl;

/** Element names of the property-list format; the index is the type index of the typed operations. */
extern const MOXStringHash c_plistHashTypes[9];

/**
 * A handle on one property-list preferences store. Copies share the loaded
 * document and the file layer; name, kind, modification hash and the two flags
 * belong to each handle. Keys are '/'-separated; every segment but the last
 * names a nested dictionary.
 *
 * Usage: construct, load(), typed getValue()/setValue(), save() after writes.
 * Writes only change the in-memory document. Nothing throws.
 */
class MOXPreferences : public RefCounted
{
public:
    /** Store kind: 0 is a per-user store, anything else the system-wide store. */
    enum Type
    {
        eUser = 0,
        eSystem = 1
    };

    /** Result of the key and value operations. */
    enum Result
    {
        eSuccess = 0,
        eNoValue = 1,
        eEmptyKey = 2,
        eIncorrectType = 3,
        eCriticalError = 4
    };

    MOXPreferences(const std::string& name, Type type);
    MOXPreferences(const MOXPreferences& other);
    MOXPreferences& operator=(const MOXPreferences& other);
    ~MOXPreferences();

    /**
     * Reads the store file (a missing per-user store is first created from the
     * empty template; a missing system-wide store fails the load)
     * and checks its structure. Messages are appended to `errors`. A file that
     * is not well-formed XML fails the load; it is kept beside the store under
     * a ".corrupt" name before a later save replaces it.
     */
    bool load(std::string& errors, bool reloadOnChange);

    /**
     * Writes the document through a temporary file renamed over the store
     * file. Without `force`, a handle without unsaved writes returns true and
     * leaves the file alone. On failure the store file is left as it was, the
     * handle keeps its unsaved writes and the failure becomes the process's
     * latest (lastSaveFailure).
     */
    bool save(bool force);

    /** A save that did not reach the disk. */
    struct SSaveFailure
    {
        /** Counts the failed saves of the process; 0 before the first. */
        unsigned long serial = 0;
        /** The store file. */
        std::string file;
        /** Why: the system's text for the failing call's error number, where there is one. */
        std::string reason;
    };

    /**
     * The latest failed save of any store of the process. Saves are often made
     * by code that keeps their result to itself; whoever answers to the user
     * for them compares the serial before and after to learn of a failure and
     * its reason.
     */
    static SSaveFailure lastSaveFailure();

    /** Gives the document a root and a top dictionary when missing, and checks every entry. */
    bool validate(std::string& errors);
    bool recursiveValidate(std::string& errors, tinyxml2::XMLElement* first, bool inArray);

    /** Appends the segments of `key` to `out` (at least one, possibly empty). */
    void splitKeyHierarchy(const std::string& key, std::vector<std::string>& out) const;

    /** 0 and the value element when the segments lead to one, 1 otherwise. */
    int getValueElement(const std::vector<std::string>& segments, tinyxml2::XMLElement*& value) const;

    /** Creates the missing entries of a key path; returns the new value element or null. */
    tinyxml2::XMLElement* addElement(const std::vector<std::string>& segments, unsigned level, int typeIndex,
                                     tinyxml2::XMLElement* firstKey, tinyxml2::XMLElement* dict);

    bool keyExists(const std::string& key);

    /** Removes a key and every dictionary its removal leaves empty (level is 0 for callers). */
    Result clearKey(const std::string& key, int level = 0);

    const char* errorDesc(Result code) const;

    /** Directory of the store file; empty when it cannot be determined. */
    std::string path() const;

    /** First key element of the top dictionary, or null. */
    tinyxml2::XMLElement* getFirstKey() const;

    bool isModified() const { return m_modified; }

    Result getValue(const std::string& key, std::string* out, const std::string& def);
    Result getValue(const std::string& key, std::string* out);
    Result getValue(const std::string& key, int* out, int def);
    Result getValue(const std::string& key, int* out);
    Result getValue(const std::string& key, double* out, double def);
    Result getValue(const std::string& key, double* out);
    Result getValue(const std::string& key, bool* out, bool def);
    Result getValue(const std::string& key, bool* out);
    /** A new[]-allocated copy of the bytes (the caller delete[]s it) and its length. */
    Result getValue(const std::string& key, unsigned char** out, unsigned int& size);
    Result getValue(const std::string& key, std::vector<std::string>* out);
    Result getValue(const std::string& key, std::deque<std::string>* out);
    Result getValue(const std::string& key, std::vector<int>* out);
    Result getValue(const std::string& key, std::vector<double>* out);
    Result getValue(const std::string& key, std::vector<bool>* out);

    Result setValue(const std::string& key, const std::string& value);
    Result setValue(const std::string& key, const char* value);
    Result setValue(const std::string& key, const unsigned char* bytes, unsigned int length);
    Result setValue(const std::string& key, int value);
    Result setValue(const std::string& key, double value);
    Result setValue(const std::string& key, bool value);
    Result setValue(const std::string& key, const std::vector<std::string>& value);
    Result setValue(const std::string& key, const std::deque<std::string>& value);
    Result setValue(const std::string& key, const std::vector<const char*>& value);
    Result setValue(const std::string& key, const std::vector<int>& value);
    Result setValue(const std::string& key, const std::vector<double>& value);
    Result setValue(const std::string& key, const std::vector<bool>& value);

    /**
     * Why the last load could not read a store file that is there (not a readable property
     * list, no permission), naming the file; empty after a good load and where there was no
     * file yet. An unreadable list is copied beside the file (".corrupt") before a save
     * replaces it.
     */
    std::string unreadProblem() const;

private:
    struct SShared
    {
        tinyxml2::XMLDocument* document = nullptr;
        MOXPreferencesImpl* impl = nullptr;
        // The file on disk could not be read as XML when last loaded: keep a
        // copy of it before the next save replaces it.
        bool unreadableOnDisk = false;
        // Why the last load could not read the store file (a save that cannot
        // write what it was given names it); empty after a good load.
        std::string unreadFile;
        std::string unreadReason;
        // The last load found no store file: a first start, nothing to tell.
        bool unreadMissing = false;
        // The store file the document was last in step with (read from it or written to it):
        // its path, its state then, and the generation of the process's record of its content.
        std::string inStepFile;
        bool inStepStateKnown = false;
        MOXHash inStepState = 0;
        unsigned long inStepGeneration = 0;
        // The keys written since, each as its segments: a save lays them over the store's
        // current content where another handle or program saved meanwhile.
        std::vector<std::vector<std::string>> changedKeys;
    };

    // Handles share one store; giving up a share by hand would leave this
    // handle pointing at a store that the last owner frees.
    using RefCounted::release;

    void dropShared();
    bool findEntry(const std::vector<std::string>& segments, tinyxml2::XMLElement*& key,
                   tinyxml2::XMLElement*& value) const;
    bool reloadIfChanged();

    // One record of each store in the process (MOXPreferencesRecord.cpp): what it last read
    // from or wrote to each store file, so that a file gone while the program runs (its folder
    // removed) is written again whole, with what every handle saved, and a handle that saves
    // keeps what others saved since it read.
    void noteChanged(const std::string& key);
    void noteChanged(const std::vector<std::string>& segments);
    /** The document is the file's content now; `content`, its bytes, becomes the record. */
    void noteInStep(const std::string* content);
    /** Where the store file is gone, takes the process's record of it as the document: for a
     *  load (`reading`) whatever the document held, as a read of the file would; otherwise only
     *  a record newer than a document without writes of its own. True when taken. */
    bool takeKnownForGone(bool reading);
    /** After a load that found the file unreadable, a handle without a document yet (one opened
     *  now) takes the process's record of the file, so that its save, which keeps the
     *  unreadable file beside, does not write a store of its own writes alone. True when taken. */
    bool takeKnownForUnreadable();
    /** Before a save: where the file changed since the document was in step with it, or is gone
     *  and the record is newer, the document becomes that content with this store's own
     *  changed keys laid over it. */
    void rebaseOnCurrent();
    Result lookupForRead(const std::string& key, tinyxml2::XMLElement*& element, bool reload);
    Result findOrCreate(const std::string& key, int typeIndex, tinyxml2::XMLElement*& element);

    template <typename T>
    Result getGenericValue(const std::string& key, T* out, int typeIndex, const T& def, bool applyDefault);
    Result getBoolValue(const std::string& key, bool* out, const bool& def, bool applyDefault);
    template <typename Container> Result getGenericArrayValue(const std::string& key, Container* out);
    Result getBoolArrayValue(const std::string& key, std::vector<bool>* out);
    Result setGenericValue(const std::string& key, const std::string& text, int typeIndex);
    template <typename Container>
    Result setGenericArrayValue(const std::string& key, const Container& items, int itemType);

    SShared* m_shared;
    std::string m_name;
    MOXHash m_modificationHash;
    bool m_reloadOnChange;
    bool m_modified;
    // A write was refused because the store file changed on disk and could
    // not be read again: the next save reports it.
    bool m_refusedWrite = false;
    Type m_type;
};
