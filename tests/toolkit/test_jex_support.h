#pragma once

// What the JEX parser tests share: the outcome of one parse, and a table of
// texts that must each be refused with a given message.

#include "toolkit/MOXTJEXParser.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace jextest
{

struct SResult
{
    uint32_t code;
    std::string error;
};

inline SResult Parse(CMOXTJEXParser& parser, const std::string& text)
{
    CMOXTString error;
    const uint32_t code = parser.ParseFromMemory(text.c_str(), &error);
    return {code, error.c_str()};
}

inline SResult Parse(const std::string& text)
{
    CMOXTJEXParser parser;
    return Parse(parser, text);
}

struct SErrorCase
{
    const char* what;
    std::string text;
    std::string error;
};

// Parses each text with a parser of its own and expects it refused with its message.
inline void ExpectErrors(const SErrorCase* cases, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        CMOXTJEXParser parser;
        const SResult result = Parse(parser, cases[i].text);
        EXPECT_EQ(result.code, 1u) << cases[i].what;
        EXPECT_EQ(result.error, cases[i].error) << cases[i].what;
    }
}

} // namespace jextest
