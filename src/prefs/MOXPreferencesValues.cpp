// Typed reads and writes of MOXPreferences.
#include "prefs/CImmutableByteWrapper.h"
#include "prefs/CVectorByteWrapper.h"
#include "prefs/MOXPreferences.h"
#include "prefs/MOXPreferencesXml.h"

#include <b64/decode.h>
#include <b64/encode.h>
#include <cstring>
#include <locale>
#include <sstream>
#include <strings.h>
#include <tinyxml2.h>
#include <utility>

using tinyxml2::XMLElement;
using namespace MOXPreferencesXml;

namespace
{
// Keeps every document the store writes well inside the nesting depth that
// the XML reader accepts when the file is loaded again.
const size_t c_maxKeySegments = 64;

// The padding sign is left out on purpose, since it carries no data. base64Letters tests
// characters against this list with strchr.
const char c_ValidBase64Chars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Cuts the value at its first NUL, because setText hands the text over as a C string. What is
// checked and compared is then the same text that gets written: "ab", NUL, "cd" becomes "ab".
std::string textForm(const std::string& value)
{
    return std::string(value.c_str());
}

// A null pointer counts as an empty string, so a null item in an array of C strings is written as
// an empty element.
std::string textForm(const char* value)
{
    return value ? std::string(value) : std::string();
}

std::string textForm(int value)
{
    return std::to_string(value);
}

// The classic locale keeps the decimal point a dot whatever locale the program runs in; readText
// reads with the same one. The stream's default format gives six significant digits: 1.0 is
// written as 1 and 3.14159265 as 3.14159.
std::string textForm(double value)
{
    std::ostringstream stream;
    stream.imbue(std::locale::classic());
    stream << value;
    return stream.str();
}

// The element type and the text an array item is written as: its own text
// under the array's item type, or for a switch an empty <true/> or <false/>.
template <typename T> std::pair<int, std::string> itemForm(const T& item, int itemType)
{
    return {itemType, textForm(item)};
}

// Overload resolution prefers this plain function to the template for a bool, which includes the
// items of a vector<bool>. Ints and C strings still match the template exactly and do not get
// converted to bool.
std::pair<int, std::string> itemForm(bool item, int)
{
    return {item ? 3 : 4, std::string()};
}

// Takes the text whole. Without this overload the template would be chosen for strings, and its
// stream extraction would stop at the first white space.
bool readText(const char* text, std::string& out)
{
    out = text;
    return true;
}

// Reads the number at the start of the text and ignores what follows, so "12abc" gives 12. The
// output is assigned even on failure: "abc" leaves 0, and a number too large for an int leaves the
// largest int, both with a false result.
template <typename Number> bool readText(const char* text, Number& out)
{
    std::istringstream stream(text);
    stream.imbue(std::locale::classic());
    Number value{};
    stream >> value;
    out = value;
    return !stream.fail();
}

// The comparison ignores case, so an array element whose name differs only in capitals is still
// read.
bool isArrayElement(const XMLElement* element)
{
    return element->Name() && strcasecmp(element->Name(), c_plistHashTypes[5].name.c_str()) == 0;
}

// Only the letters carry a byte value: line breaks, spaces and padding do not.
std::string base64Letters(const std::string& text)
{
    std::string letters;
    // Going through c_str() ends the text at its first NUL. This matters because strchr also finds
    // the terminating NUL of the alphabet and would count a NUL as a letter.
    for (char c : std::string(text.c_str()))
        if (std::strchr(c_ValidBase64Chars, c))
            letters.push_back(c);
    return letters;
}

// The value a scalar's text stands for, in the form the store writes it:
// 1.0 and 1, or 007 and 7, are one value.
bool valueForm(const char* text, int typeIndex, std::string& out)
{
    // Numbers are parsed and written out again, which removes differences of spelling. Text that
    // does not parse has no value form, so holdsValue answers false and the write goes ahead.
    if (typeIndex == 1 || typeIndex == 2)
    {
        int integer = 0;
        double real = 0.0;
        if (typeIndex == 1 ? !readText(text, integer) : !readText(text, real))
            return false;
        out = typeIndex == 1 ? textForm(integer) : textForm(real);
        return true;
    }
    out = typeIndex == 7 ? base64Letters(text) : std::string(text);
    return true;
}

// Whether the element already holds the value that `text` writes as `typeIndex`:
// such a write would change nothing a read gives, only the file's bytes.
bool holdsValue(const XMLElement* element, int typeIndex, const std::string& text)
{
    // The same text under another type is a change: the string 1 does not equal the integer 1.
    if (!isNamed(element, typeIndex))
        return false;
    // For a switch the element's name is the value, so a matching name settles it.
    if (typeIndex == 3 || typeIndex == 4)
        return true;
    // An element without children counts as empty text, which equals an empty string but never a
    // number, since empty text does not parse. A first child that is not text means the element
    // holds no scalar.
    const tinyxml2::XMLNode* first = element->FirstChild();
    if (first && !first->ToText())
        return false;
    std::string held, written;
    return valueForm(first ? first->Value() : "", typeIndex, held) &&
           valueForm(text.c_str(), typeIndex, written) && held == written;
}

bool holdsItems(const XMLElement* element, const std::vector<std::pair<int, std::string>>& forms)
{
    if (!isNamed(element, 5))
        return false;
    // Walks the stored items and the new ones in step, so order counts as well as content.
    const XMLElement* child = element->FirstChildElement();
    for (const auto& form : forms)
    {
        if (!child || !holdsValue(child, form.first, form.second))
            return false;
        child = child->NextSiblingElement();
    }
    // An item left over means the stored array is longer: 1, 2, 3 compared with 1, 2 passes the
    // loop and is told apart here. Two empty arrays are equal.
    return !child;
}

// An empty value is an element without content, written in the short form.
void setText(tinyxml2::XMLDocument* doc, XMLElement* element, const std::string& text, int typeIndex)
{
    if (text.empty())
        return;
    tinyxml2::XMLText* node = doc->NewText(text.c_str());
    // The XML reader drops text made only of white space; a CDATA section
    // keeps such a string through a save and a load. A carriage return is
    // printed as a reference, which keeps the text and cannot sit in a CDATA.
    node->SetCData(typeIndex == 0 && isBlank(text) && text.find('\r') == std::string::npos);
    element->InsertEndChild(node);
}
} // namespace

// Callers that have already called reloadIfChanged themselves pass false for reload. The setters
// do so because they must note a refused write when the reload fails, which the result code alone
// would not tell apart from a missing document.
MOXPreferences::Result MOXPreferences::lookupForRead(const std::string& key, XMLElement*& element,
                                                     bool reload)
{
    if (!m_shared || !m_shared->document)
        return eCriticalError;
    if (reload && !reloadIfChanged())
        return eCriticalError;
    std::vector<std::string> segments;
    splitKeyHierarchy(key, segments);
    XMLElement* keyElement = nullptr;
    return findEntry(segments, keyElement, element) ? eSuccess : eNoValue;
}

template <typename T>
MOXPreferences::Result MOXPreferences::getGenericValue(const std::string& key, T* out, int typeIndex,
                                                       const T& def, bool applyDefault)
{
    // The default is written only on the paths that go through here, and only if the caller asked
    // for it and gave an output.
    auto fallBack = [&](Result result)
    {
        if (applyDefault && out)
            *out = def;
        return result;
    };
    if (!m_shared || !m_shared->document)
        return fallBack(eCriticalError);
    // A failed reload returns directly, without the default, so the caller's variable keeps its
    // former content.
    if (!reloadIfChanged())
        return eCriticalError;
    XMLElement* element = nullptr;
    if (lookupForRead(key, element, false) != eSuccess)
        return fallBack(eNoValue);
    if (!isNamed(element, typeIndex))
        return fallBack(eIncorrectType);
    // Only the first child is looked at. An empty number element gives eNoValue and the default,
    // while an empty string or byte element goes on and is read as an empty value.
    const tinyxml2::XMLNode* first = element->FirstChild();
    const char* text = first && first->ToText() ? first->Value() : "";
    if ((first && !first->ToText()) || (!*text && typeIndex != 0 && typeIndex != 7))
        return fallBack(eNoValue);
    // An empty string or byte value is stored as an empty element.
    T value{};
    // Text that does not parse gives eIncorrectType, but the output then holds what readText left,
    // such as 0 for "abc", and not the default.
    bool ok = readText(text, value);
    if (out)
        *out = value;
    return ok ? eSuccess : eIncorrectType;
}

MOXPreferences::Result MOXPreferences::getBoolValue(const std::string& key, bool* out, const bool& def,
                                                    bool applyDefault)
{
    auto fallBack = [&](Result result)
    {
        if (applyDefault && out)
            *out = def;
        return result;
    };
    if (!m_shared || !m_shared->document)
        return fallBack(eCriticalError);
    XMLElement* element = nullptr;
    // The document was checked just above, so eCriticalError here means that the reload failed. As
    // in getGenericValue, the output is then left alone.
    Result found = lookupForRead(key, element, true);
    if (found == eCriticalError)
        return eCriticalError;
    if (found != eSuccess)
        return fallBack(eNoValue);
    if (!isNamed(element, 3) && !isNamed(element, 4))
        return fallBack(eIncorrectType);
    // The two names were checked above, so anything that is not type 3 is type 4, the false
    // switch.
    if (out)
        *out = isNamed(element, 3);
    return eSuccess;
}

// Items are appended to the container, which is not cleared first. With a null output the array is
// only checked.
template <typename Container>
MOXPreferences::Result MOXPreferences::getGenericArrayValue(const std::string& key, Container* out)
{
    XMLElement* element = nullptr;
    Result found = lookupForRead(key, element, true);
    if (found != eSuccess)
        return found;
    if (!isArrayElement(element))
        return eIncorrectType;
    for (XMLElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement())
    {
        typename Container::value_type item{};
        const tinyxml2::XMLNode* first = child->FirstChild();
        // An item without text counts as valid and keeps its initial value, an empty string or
        // zero. The item's element name is not checked, so an array of numbers can also be read as
        // strings.
        bool ok = !first || !first->ToText() || !*first->Value() || readText(first->Value(), item);
        // The item is added before its result is tested, so after eIncorrectType the container
        // holds the items up to and including the one that failed.
        if (out)
            out->push_back(item);
        if (!ok)
            return eIncorrectType;
    }
    return eSuccess;
}

MOXPreferences::Result MOXPreferences::getBoolArrayValue(const std::string& key, std::vector<bool>* out)
{
    XMLElement* element = nullptr;
    Result found = lookupForRead(key, element, true);
    if (found != eSuccess)
        return found;
    if (!isArrayElement(element))
        return eIncorrectType;
    for (XMLElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement())
    {
        // An item that is neither switch is appended as false before eIncorrectType is returned,
        // so the output counts only when the result is eSuccess.
        bool isTrue = isNamed(child, 3);
        if (out)
            out->push_back(isTrue);
        if (!isTrue && !isNamed(child, 4))
            return eIncorrectType;
    }
    return eSuccess;
}

MOXPreferences::Result MOXPreferences::findOrCreate(const std::string& key, int typeIndex,
                                                    XMLElement*& element)
{
    std::vector<std::string> segments;
    splitKeyHierarchy(key, segments);
    // The limit is tested before the lookup, so a key of 65 segments is refused even if the file
    // already has such an entry.
    if (segments.size() > c_maxKeySegments)
        return eIncorrectType;
    XMLElement* keyElement = nullptr;
    // An existing entry is returned whatever its type; the setters rename it and replace its
    // content afterwards.
    if (findEntry(segments, keyElement, element))
        return eSuccess;
    // Entries live only in dictionaries: a path through any other value
    // would make a file that no property-list reader accepts.
    std::vector<std::string> prefix;
    // Tests the parents only, not the full key: for the segments a, b, c it looks up a, then a
    // with b. A parent that does not exist yet passes.
    for (size_t i = 0; i + 1 < segments.size(); ++i)
    {
        prefix.push_back(segments[i]);
        XMLElement* value = nullptr;
        if (findEntry(prefix, keyElement, value) && !isNamed(value, 6))
            return eIncorrectType;
    }
    XMLElement* top = topDictionary(m_shared->document->FirstChildElement());
    element = top ? addElement(segments, 0, typeIndex, top->FirstChildElement(), top) : nullptr;
    return element ? eSuccess : eCriticalError;
}

MOXPreferences::Result MOXPreferences::setGenericValue(const std::string& key, const std::string& text,
                                                       int typeIndex)
{
    if (!m_shared || !m_shared->document)
        return eCriticalError;
    if (key.empty())
        return eEmptyKey;
    // The key and text are checked before the reload and before the tree is touched, so refused
    // input changes nothing.
    if (!isStorableText(key) || !isStorableText(text))
        return eIncorrectType;
    if (!reloadIfChanged())
    {
        // The failed write is recorded in the handle as well as returned, since the value never
        // reached the document.
        m_refusedWrite = true;
        return eCriticalError;
    }
    XMLElement* element = nullptr;
    // Writing back what a key holds leaves the handle unmodified: an untouched
    // setting keeps its bytes and a save has nothing to write.
    if (lookupForRead(key, element, false) == eSuccess && holdsValue(element, typeIndex, text))
        return eSuccess;
    Result result = findOrCreate(key, typeIndex, element);
    if (result != eSuccess)
        return result;
    // Whatever the element held before (a dictionary, an array, other text)
    // goes, so its name and its content always agree.
    element->SetName(c_plistHashTypes[typeIndex].name.c_str());
    // Must come before setText, which appends its node and would otherwise leave the old content
    // in front, where the getters read.
    element->DeleteChildren();
    if (typeIndex != 3 && typeIndex != 4)
        setText(m_shared->document, element, text, typeIndex);
    // Reached only when the document really changed; the early returns above leave the modified
    // flag as it was.
    m_modified = true;
    noteChanged(key);
    return eSuccess;
}

template <typename Container>
MOXPreferences::Result MOXPreferences::setGenericArrayValue(const std::string& key, const Container& items,
                                                            int itemType)
{
    if (!m_shared || !m_shared->document)
        return eCriticalError;
    if (key.empty())
        return eEmptyKey;
    if (!isStorableText(key))
        return eIncorrectType;
    std::vector<std::pair<int, std::string>> forms;
    forms.reserve(items.size());
    // The whole list is converted and checked first. One bad item in the middle then refuses the
    // call while the stored array is still complete.
    for (const auto& item : items)
    {
        forms.push_back(itemForm(item, itemType));
        if (!isStorableText(forms.back().second))
            return eIncorrectType;
    }
    if (!reloadIfChanged())
    {
        m_refusedWrite = true;
        return eCriticalError;
    }
    XMLElement* element = nullptr;
    if (lookupForRead(key, element, false) == eSuccess && holdsItems(element, forms))
        return eSuccess;
    Result result = findOrCreate(key, 5, element);
    if (result != eSuccess)
        return result;
    element->SetName(c_plistHashTypes[5].name.c_str());
    element->DeleteChildren();
    tinyxml2::XMLDocument* doc = m_shared->document;
    for (const auto& form : forms)
    {
        // The name comes from the item's own form and not from itemType, which lets a switch array
        // mix true and false elements.
        XMLElement* child = doc->NewElement(c_plistHashTypes[form.first].name.c_str());
        if (form.first != 3 && form.first != 4)
            setText(doc, child, form.second, form.first);
        element->InsertEndChild(child);
    }
    m_modified = true;
    noteChanged(key);
    return eSuccess;
}

MOXPreferences::Result MOXPreferences::getValue(const std::string& key, std::string* out,
                                                const std::string& def)
{
    return getGenericValue<std::string>(key, out, 0, def, true);
}

MOXPreferences::Result MOXPreferences::getValue(const std::string& key, std::string* out)
{
    return getGenericValue<std::string>(key, out, 0, std::string(), false);
}

MOXPreferences::Result MOXPreferences::getValue(const std::string& key, int* out, int def)
{
    return getGenericValue<int>(key, out, 1, def, true);
}

MOXPreferences::Result MOXPreferences::getValue(const std::string& key, int* out)
{
    return getGenericValue<int>(key, out, 1, 0, false);
}

MOXPreferences::Result MOXPreferences::getValue(const std::string& key, double* out, double def)
{
    return getGenericValue<double>(key, out, 2, def, true);
}

MOXPreferences::Result MOXPreferences::getValue(const std::string& key, double* out)
{
    return getGenericValue<double>(key, out, 2, 0.0, false);
}

MOXPreferences::Result MOXPreferences::getValue(const std::string& key, bool* out, bool def)
{
    return getBoolValue(key, out, def, true);
}

MOXPreferences::Result MOXPreferences::getValue(const std::string& key, bool* out)
{
    return getBoolValue(key, out, false, false);
}

// On success the caller owns the buffer, which is allocated with new[] and needs delete[]. Empty
// data still gives an allocated buffer, with size 0. A null output asks for the size alone, and on
// failure neither output is changed.
MOXPreferences::Result MOXPreferences::getValue(const std::string& key, unsigned char** out,
                                                unsigned int& size)
{
    std::string text;
    Result result = getGenericValue<std::string>(key, &text, 7, std::string(), false);
    if (result != eSuccess)
        return result;
    // Line breaks and padding go before decoding: "TQ==" becomes "TQ", which decodes to one byte.
    // The text stays in a named local because the input wrapper is given pointers into it.
    const std::string code = base64Letters(text);

    CImmutableByteWrapper input(code.data(), code.data() + code.size());
    std::istream in(&input);
    CVectorByteWrapper output;
    std::ostream decoded(&output);
    base64::decoder decoder;
    decoder.decode(in, decoded);
    if (!decoded)
        return eCriticalError;
    const std::vector<unsigned char>& bytes = output.bytes();
    if (out)
    {
        *out = new unsigned char[bytes.size()];
        if (!bytes.empty())
            std::memcpy(*out, bytes.data(), bytes.size());
    }
    size = static_cast<unsigned int>(bytes.size());
    return eSuccess;
}

MOXPreferences::Result MOXPreferences::getValue(const std::string& key, std::vector<std::string>* out)
{
    return getGenericArrayValue(key, out);
}

MOXPreferences::Result MOXPreferences::getValue(const std::string& key, std::deque<std::string>* out)
{
    return getGenericArrayValue(key, out);
}

MOXPreferences::Result MOXPreferences::getValue(const std::string& key, std::vector<int>* out)
{
    return getGenericArrayValue(key, out);
}

MOXPreferences::Result MOXPreferences::getValue(const std::string& key, std::vector<double>* out)
{
    return getGenericArrayValue(key, out);
}

MOXPreferences::Result MOXPreferences::getValue(const std::string& key, std::vector<bool>* out)
{
    return getBoolArrayValue(key, out);
}

MOXPreferences::Result MOXPreferences::setValue(const std::string& key, const std::string& value)
{
    return setGenericValue(key, textForm(value), 0);
}

MOXPreferences::Result MOXPreferences::setValue(const std::string& key, const char* value)
{
    return setGenericValue(key, textForm(value), 0);
}

MOXPreferences::Result MOXPreferences::setValue(const std::string& key, const unsigned char* bytes,
                                                unsigned int length)
{
    // Null with length 0 is accepted as an empty value; null with a length has nothing to read
    // from.
    if (!bytes && length > 0)
        return eCriticalError;
    const char* begin = reinterpret_cast<const char*>(bytes);
    CImmutableByteWrapper input(begin, begin ? begin + length : begin);
    std::istream in(&input);
    std::ostringstream encoded;
    base64::encoder encoder;
    encoder.encode(in, encoded);
    if (!encoded)
        return eCriticalError;
    // Line breaks or padding in the encoded text do not make equal bytes look changed, because
    // holdsValue compares the base64 letters alone.
    return setGenericValue(key, encoded.str(), 7);
}

MOXPreferences::Result MOXPreferences::setValue(const std::string& key, int value)
{
    return setGenericValue(key, textForm(value), 1);
}

MOXPreferences::Result MOXPreferences::setValue(const std::string& key, double value)
{
    return setGenericValue(key, textForm(value), 2);
}

MOXPreferences::Result MOXPreferences::setValue(const std::string& key, bool value)
{
    // True gives 4 - 1 = 3 and false gives 4, the two switch elements. The text stays empty
    // because the name carries the value.
    return setGenericValue(key, std::string(), 4 - (value ? 1 : 0));
}

MOXPreferences::Result MOXPreferences::setValue(const std::string& key, const std::vector<std::string>& value)
{
    return setGenericArrayValue(key, value, 0);
}

MOXPreferences::Result MOXPreferences::setValue(const std::string& key, const std::deque<std::string>& value)
{
    return setGenericArrayValue(key, value, 0);
}

MOXPreferences::Result MOXPreferences::setValue(const std::string& key, const std::vector<const char*>& value)
{
    return setGenericArrayValue(key, value, 0);
}

MOXPreferences::Result MOXPreferences::setValue(const std::string& key, const std::vector<int>& value)
{
    return setGenericArrayValue(key, value, 1);
}

MOXPreferences::Result MOXPreferences::setValue(const std::string& key, const std::vector<double>& value)
{
    return setGenericArrayValue(key, value, 2);
}

MOXPreferences::Result MOXPreferences::setValue(const std::string& key, const std::vector<bool>& value)
{
    // Each switch names its own element; the item type is not used.
    return setGenericArrayValue(key, value, 3);
}
