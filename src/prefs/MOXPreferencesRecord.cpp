// The process's one record of each store file, and a save's laying of its own changes over the
// store's current content.
//
// Several handles of one store live in the program at once (the settings object's, and the short
// ones the editor's pages open at their OK), each with the document it read. A handle's save
// writes its own changed keys over what the store holds when it saves: the file as it is now
// where it changed since the handle read it, and, where the file is gone (its folder removed
// while the program runs), what this process last read from it or wrote to it. So a setting
// saved through one handle is never dropped by another's save.
#include "prefs/MOXPreferences.h"

#include "prefs/MOXPreferencesImpl.h"
#include "prefs/MOXPreferencesXml.h"

#include <tinyxml2.h>

#include <cerrno>
#include <map>
#include <memory>
#include <mutex>
#include <sys/stat.h>

using tinyxml2::XMLDocument;
using tinyxml2::XMLElement;
using namespace MOXPreferencesXml;

namespace
{
struct SKnown
{
    std::string content;
    unsigned long generation = 0;
};

std::mutex g_knownLock;
std::map<std::string, SKnown> g_known;
unsigned long g_lastGeneration = 0;

// Records the content of a store file; returns the record's generation, new only where the
// content is.
unsigned long remember(const std::string& file, const std::string& content)
{
    std::lock_guard<std::mutex> lock(g_knownLock);
    SKnown& known = g_known[file];
    if (known.generation == 0 || known.content != content)
    {
        known.content = content;
        known.generation = ++g_lastGeneration;
    }
    return known.generation;
}

// The record of a file where it is not the generation the caller has.
bool knownOtherThan(const std::string& file, unsigned long generation, SKnown& out)
{
    std::lock_guard<std::mutex> lock(g_knownLock);
    const auto found = g_known.find(file);
    if (found == g_known.end() || found->second.generation == generation)
        return false;
    out = found->second;
    return true;
}

bool goneFile(const std::string& file)
{
    struct stat named;
    return !file.empty() && ::lstat(file.c_str(), &named) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

std::unique_ptr<XMLDocument> readDocument(const std::string& content)
{
    auto document = std::make_unique<XMLDocument>(true, tinyxml2::PRESERVE_WHITESPACE);
    const tinyxml2::XMLError result = document->Parse(content.data(), content.size());
    if (result != tinyxml2::XML_SUCCESS && result != tinyxml2::XML_ERROR_EMPTY_DOCUMENT)
        return nullptr;
    tidyRead(document.get());
    return document;
}

// The entry of `segments` below `dict`: its key and value elements, or false.
bool entryOf(XMLElement* dict, const std::vector<std::string>& segments, XMLElement*& key, XMLElement*& value)
{
    for (size_t level = 0; dict && level < segments.size(); ++level)
    {
        XMLElement* found = nullptr;
        for (XMLElement* k = dict->FirstChildElement(); k; k = k->NextSiblingElement())
        {
            XMLElement* v = k->NextSiblingElement();
            if (!v)
                break;
            if (segments[level] == textOf(k))
            {
                found = k;
                break;
            }
            k = v;
        }
        if (!found)
            return false;
        key = found;
        value = found->NextSiblingElement();
        if (level + 1 == segments.size())
            return true;
        dict = isNamed(value, 6) ? value : nullptr;
    }
    return false;
}

XMLElement* topOf(XMLDocument& document)
{
    return topDictionary(document.FirstChildElement());
}

// Makes `segments` in `base` hold a copy of `value`: the dictionaries on the way made, or
// made of what held another value there.
void layValue(XMLDocument& base, const std::vector<std::string>& segments, const XMLElement* value)
{
    XMLElement* dict = topOf(base);
    for (size_t level = 0; dict && level < segments.size(); ++level)
    {
        const bool last = level + 1 == segments.size();
        XMLElement* key = nullptr;
        XMLElement* held = nullptr;
        const std::vector<std::string> one(1, segments[level]);
        if (!entryOf(dict, one, key, held))
        {
            dropEmptyText(dict);
            key = base.NewElement(c_plistHashTypes[8].name.c_str());
            key->InsertNewText(segments[level].c_str());
            dict->InsertEndChild(key);
            held = nullptr;
        }
        if (last || !isNamed(held, 6))
        {
            XMLElement* put = last ? value->DeepClone(&base)->ToElement()
                                   : base.NewElement(c_plistHashTypes[6].name.c_str());
            dict->InsertAfterChild(key, put);
            if (held)
                dict->DeleteChild(held);
            held = put;
        }
        dict = held;
    }
}

// Removes `segments` from `base`, and every dictionary on its way that is left empty.
void layRemoval(XMLDocument& base, const std::vector<std::string>& segments)
{
    for (size_t depth = segments.size(); depth > 0; --depth)
    {
        const std::vector<std::string> path(segments.begin(), segments.begin() + depth);
        XMLElement* key = nullptr;
        XMLElement* value = nullptr;
        if (!entryOf(topOf(base), path, key, value))
            return;
        if (depth < segments.size() && value->FirstChildElement())
            return;
        tinyxml2::XMLNode* parent = value->Parent();
        parent->DeleteChild(value);
        parent->DeleteChild(key);
    }
}
} // namespace

void MOXPreferences::noteChanged(const std::string& key)
{
    std::vector<std::string> segments;
    splitKeyHierarchy(key, segments);
    noteChanged(segments);
}

void MOXPreferences::noteChanged(const std::vector<std::string>& segments)
{
    std::vector<std::vector<std::string>>& changed = m_shared->changedKeys;
    for (const auto& key : changed)
        if (key == segments)
            return;
    changed.push_back(segments);
}

void MOXPreferences::noteInStep(const std::string* content)
{
    SShared& shared = *m_shared;
    shared.inStepFile = shared.impl->storeFile(m_name, m_type);
    shared.inStepStateKnown = shared.impl->lastModificationTimeHash(m_name, m_type, shared.inStepState);
    if (content && !shared.inStepFile.empty())
        shared.inStepGeneration = remember(shared.inStepFile, *content);
    shared.changedKeys.clear();
}

bool MOXPreferences::takeKnownForGone(bool reading)
{
    // Only the per-user store is ever made again; the system-wide one is never written here.
    SShared& shared = *m_shared;
    if (m_type != eUser || (!reading && !shared.changedKeys.empty()))
        return false;
    const std::string file = shared.impl->storeFile(m_name, m_type);
    const unsigned long held = !reading && file == shared.inStepFile ? shared.inStepGeneration : 0;
    SKnown known;
    if (!goneFile(file) || !knownOtherThan(file, held, known))
        return false;
    std::unique_ptr<XMLDocument> document = readDocument(known.content);
    if (!document)
        return false;
    delete shared.document;
    shared.document = document.release();
    shared.unreadableOnDisk = false;
    shared.unreadFile.clear();
    shared.unreadReason.clear();
    shared.unreadMissing = false;
    shared.inStepFile = file;
    shared.inStepStateKnown = false;
    shared.inStepGeneration = known.generation;
    shared.changedKeys.clear();
    shared.impl->noteReadWithoutFile(m_type);
    return true;
}

bool MOXPreferences::takeKnownForUnreadable()
{
    SShared& shared = *m_shared;
    SKnown known;
    if (shared.document || m_type != eUser || !knownOtherThan(shared.inStepFile, 0, known))
        return false;
    std::unique_ptr<XMLDocument> document = readDocument(known.content);
    if (!document)
        return false;
    shared.document = document.release();
    shared.inStepGeneration = known.generation;
    return true;
}

void MOXPreferences::rebaseOnCurrent()
{
    SShared& shared = *m_shared;
    MOXPreferencesImpl* impl = shared.impl;
    const std::string file = impl->storeFile(m_name, m_type);
    if (file.empty())
        return;
    const bool sameFile = file == shared.inStepFile;
    std::unique_ptr<XMLDocument> base;
    unsigned long generation = 0;
    MOXHash state = 0;
    bool unreadable = false;
    if (impl->lastModificationTimeHash(m_name, m_type, state))
    {
        if (sameFile && shared.inStepStateKnown && state == shared.inStepState)
            return;
        // Another handle or program saved since: read what it wrote.
        std::string message;
        MOXPreferencesImpl::SFile* read =
            impl->openPreferenceFile(m_name, MOXPreferencesImpl::eRead, m_type, false, message);
        int error = 0;
        if (read->file)
        {
            auto document = std::make_unique<XMLDocument>(true, tinyxml2::PRESERVE_WHITESPACE);
            const tinyxml2::XMLError result = document->LoadFile(read->file);
            if (result == tinyxml2::XML_SUCCESS || result == tinyxml2::XML_ERROR_EMPTY_DOCUMENT)
            {
                tidyRead(document.get());
                base = std::move(document);
                shared.unreadableOnDisk = false;
            }
            else
            {
                // What is there now cannot be read: it is kept beside the file, and what this
                // process last read from it or wrote to it stands for it, as for a file gone.
                shared.unreadableOnDisk = true;
                unreadable = true;
            }
        }
        impl->closeFile(read, false, error);
        if (base)
            generation = remember(file, printed(base.get()));
    }
    if (!base && m_type == eUser && (unreadable || goneFile(file)))
    {
        SKnown known;
        if (knownOtherThan(file, sameFile ? shared.inStepGeneration : 0, known))
        {
            base = readDocument(known.content);
            generation = known.generation;
        }
    }
    if (!base)
        return;
    std::string scratch;
    XMLDocument* own = shared.document;
    shared.document = base.get();
    if (!validate(scratch))
    {
        shared.document = own;
        return;
    }
    XMLElement* ownTop = topDictionary(own->FirstChildElement());
    for (const auto& segments : shared.changedKeys)
    {
        XMLElement* key = nullptr;
        XMLElement* value = nullptr;
        if (ownTop && entryOf(ownTop, segments, key, value))
            layValue(*base, segments, value);
        else
            layRemoval(*base, segments);
    }
    base.release();
    delete own;
    shared.inStepFile = file;
    shared.inStepStateKnown = false;
    shared.inStepGeneration = generation;
}
