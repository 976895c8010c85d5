/*
 * Keeps a bounded list of copied lines and their line numbers in two parallel arrays, sized once
 * at construction.
 */
#include "toolkit/MOXTJEXParserReadContext.h"

#include <cstring>

CMOXTJEXParserReadContext::CMOXTJEXParserReadContext(unsigned maxLines)
    : m_ppszLines(new char*[maxLines]), m_piLineNumbers(new int[maxLines]), m_uiNumLines(0),
      m_uiMaxLines(maxLines)
{
}

CMOXTJEXParserReadContext::~CMOXTJEXParserReadContext()
{
    // Slots from m_uiNumLines on were never set, so the loop must stop there.
    for (unsigned i = 0; i < m_uiNumLines; ++i)
    {
        delete[] m_ppszLines[i];
    }
    delete[] m_ppszLines;
    delete[] m_piLineNumbers;
}

bool CMOXTJEXParserReadContext::AddLine(const char* line, unsigned long n, int lineNumber)
{
    if (m_uiNumLines >= m_uiMaxLines)
    {
        return false;
    }
    // One byte more than n, for the terminator.
    char* copy = new char[n + 1];
    memcpy(copy, line, n);
    copy[n] = '\0';
    m_ppszLines[m_uiNumLines] = copy;
    m_piLineNumbers[m_uiNumLines] = lineNumber;
    ++m_uiNumLines;
    return true;
}
