/*
 * Free functions that ready an XML document for a settings store and query it, with no state kept
 * between calls. isStorableText and isBlank judge plain strings, while the others work on tinyxml2
 * nodes that stay owned by their document. After a parse, tidyRead strips stray top-level text and
 * gives open, empty elements a text child; dropEmptyText takes such a child away again, and
 * printed turns the tree into bytes whose carriage returns survive a reload.
 */
#include "prefs/MOXPreferencesXml.h"

#include "prefs/MOXPreferences.h"

#include <cstring>
#include <tinyxml2.h>

namespace MOXPreferencesXml
{
const char* textOf(const tinyxml2::XMLElement* element)
{
    const tinyxml2::XMLNode* child = element ? element->FirstChild() : nullptr;
    const tinyxml2::XMLText* text = child ? child->ToText() : nullptr;
    return text && text->Value() ? text->Value() : "";
}

bool isNamed(const tinyxml2::XMLElement* element, int typeIndex)
{
    // typeIndex goes straight into the table, so the caller must keep it in range.
    return element && element->Name() && c_plistHashTypes[typeIndex].name == element->Name();
}

tinyxml2::XMLElement* topDictionary(tinyxml2::XMLElement* root)
{
    return root ? root->FirstChildElement(c_plistHashTypes[6].name.c_str()) : nullptr;
}

bool isStorableText(const std::string& text)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char* end = p + text.size();
    while (p < end)
    {
        unsigned c = *p;
        unsigned code = 0;
        int extra = 0;
        if (c < 0x80)
            code = c;
        else if ((c & 0xE0) == 0xC0)
            code = c & 0x1F, extra = 1;
        else if ((c & 0xF0) == 0xE0)
            code = c & 0x0F, extra = 2;
        else if ((c & 0xF8) == 0xF0)
            code = c & 0x07, extra = 3;
        else
            return false;
        // The lead byte and its continuation bytes must all lie before the end, or p[i] below
        // would read past it: with two bytes left and extra 2, 2 <= 2 rejects the text.
        if (end - p <= extra)
            return false;
        for (int i = 1; i <= extra; ++i)
        {
            if ((p[i] & 0xC0) != 0x80)
                return false;
            // Each continuation byte adds six bits: C3 A9 starts as 3 and becomes (3 << 6) | 0x29
            // = 0xE9.
            code = (code << 6) | (p[i] & 0x3F);
        }
        static const unsigned minimum[4] = {0, 0x80, 0x800, 0x10000};
        // The minimum for each length rejects overlong forms: C0 80 decodes to 0, below 0x80.
        // Surrogate halves fail here too, as they are not characters on their own.
        if (code < minimum[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        if (code < 0x20 && code != '\t' && code != '\n' && code != '\r')
            return false;
        if (code == 0xFFFE || code == 0xFFFF)
            return false;
        p += extra + 1;
    }
    return true;
}

bool isBlank(const std::string& text)
{
    if (text.empty())
        return false;
    for (char c : text)
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r')
            return false;
    return true;
}

void keepOpenEmptyForms(tinyxml2::XMLNode* node)
{
    for (tinyxml2::XMLElement* child = node->FirstChildElement(); child; child = child->NextSiblingElement())
    {
        // The reader keeps no text made only of white space; the store writes
        // an empty byte value as one line break, so that is the form it had.
        if (!child->FirstChild() && child->ClosingType() == tinyxml2::XMLElement::OPEN)
            child->InsertEndChild(child->GetDocument()->NewText(isNamed(child, 7) ? "\n" : ""));
        else
            keepOpenEmptyForms(child);
    }
}

void tidyRead(tinyxml2::XMLDocument* document)
{
    for (tinyxml2::XMLNode* node = document->FirstChild(); node;)
    {
        // The sibling is fetched first because DeleteChild frees the node that holds the link to
        // it.
        tinyxml2::XMLNode* next = node->NextSibling();
        if (node->ToText())
            document->DeleteChild(node);
        node = next;
    }
    keepOpenEmptyForms(document);
}

namespace
{
// The XML reader turns a carriage return into a line feed, so one printed as
// itself would change the value it belongs to at the next load: it is printed
// as a character reference, which the reader gives back as it was.
class CReturnKeepingPrinter : public tinyxml2::XMLPrinter
{
public:
    CReturnKeepingPrinter() : XMLPrinter(nullptr, false) {}

protected:
    void Write(const char* data, size_t size) override
    {
        const char* end = data + size;
        for (const char* cr; (cr = static_cast<const char*>(std::memchr(data, '\r', end - data)));
             data = cr + 1)
        {
            // The qualified call reaches the base writer; an unqualified one would come back into
            // this override.
            XMLPrinter::Write(data, cr - data);
            XMLPrinter::Write("&#13;", 5);
        }
        XMLPrinter::Write(data, end - data);
    }
};
} // namespace

std::string printed(const tinyxml2::XMLDocument* document)
{
    CReturnKeepingPrinter printer;
    document->Print(&printer);
    // CStrSize counts the terminating null, which is left out; the test keeps a size of 0 from
    // wrapping round to a huge length.
    const size_t size = printer.CStrSize() > 0 ? static_cast<size_t>(printer.CStrSize() - 1) : 0;
    return std::string(printer.CStr(), size);
}

void dropEmptyText(tinyxml2::XMLElement* element)
{
    // Goes only when the empty text is the sole child. The line break given to a byte value is not
    // empty, so it stays.
    tinyxml2::XMLNode* first = element->FirstChild();
    if (first && first->ToText() && !*first->Value() && !first->NextSibling())
        element->DeleteChild(first);
}
} // namespace MOXPreferencesXml
