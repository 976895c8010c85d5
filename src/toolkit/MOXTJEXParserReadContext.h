#pragma once

/**
 * A text split into reduced lines for one parse: separately allocated NUL-terminated lines with
 * their 1-based line numbers, at most GetMaxLines() of them.
 */
class CMOXTJEXParserReadContext
{
public:
    explicit CMOXTJEXParserReadContext(unsigned maxLines = 5000);
    ~CMOXTJEXParserReadContext();

    CMOXTJEXParserReadContext(const CMOXTJEXParserReadContext&) = delete;
    CMOXTJEXParserReadContext& operator=(const CMOXTJEXParserReadContext&) = delete;

    /** Stores a copy of n bytes of line; false when the context is full. */
    bool AddLine(const char* line, unsigned long n, int lineNumber);

    unsigned GetNumLines() const { return m_uiNumLines; }
    unsigned GetMaxLines() const { return m_uiMaxLines; }
    const char* const* GetLines() const { return m_ppszLines; }
    const char* GetLine(unsigned i) const { return m_ppszLines[i]; }
    int GetLineNumber(unsigned i) const { return m_piLineNumbers[i]; }

private:
    char** m_ppszLines;
    int* m_piLineNumbers;
    unsigned m_uiNumLines;
    unsigned m_uiMaxLines;
};
