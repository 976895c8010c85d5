#pragma once

#include <string>

namespace tinyxml2
{
class XMLDocument;
class XMLElement;
class XMLNode;
} // namespace tinyxml2

/** Small document helpers shared by the store's key and value operations. */
namespace MOXPreferencesXml
{
/** The element's text when its first child is text, else "". */
const char* textOf(const tinyxml2::XMLElement* element);

/** Whether the element is named exactly like entry `typeIndex` of c_plistHashTypes. */
bool isNamed(const tinyxml2::XMLElement* element, int typeIndex);

/** The root's first child element named "dict", or null. */
tinyxml2::XMLElement* topDictionary(tinyxml2::XMLElement* root);

/**
 * Whether the text can be stored and read back: valid UTF-8 made only of
 * characters that XML 1.0 allows.
 */
bool isStorableText(const std::string& text);

/**
 * Gives every element below `node` that was read as <name></name> an empty
 * text (a line break for a byte value), so that it is written back in the
 * form it was read in and not as <name/>.
 */
void keepOpenEmptyForms(tinyxml2::XMLNode* node);

/** Removes the empty text keepOpenEmptyForms gave `element`, before content goes in. */
void dropEmptyText(tinyxml2::XMLElement* element);

/** Whether the text is non-empty and made only of XML white space. */
bool isBlank(const std::string& text);

/**
 * Puts a document just read in the form the store works on: text outside every element goes
 * (it carries no settings, and the library could not read it back once escaped), and elements
 * read as <name></name> keep that form.
 */
void tidyRead(tinyxml2::XMLDocument* document);

/** The bytes a save writes for the document (a carriage return as a character reference). */
std::string printed(const tinyxml2::XMLDocument* document);
} // namespace MOXPreferencesXml
