/*
 * Declares the tables for five rule families and defines none of them. The arrays have no size
 * here, so sizeof cannot give their length: a loop takes its bound from the count declared right
 * after the array. An array and its count therefore have to change together.
 */
#pragma once

// The pattern lists of the default highlighting rules, each with its entry
// count. A word w stands as the whole-word pattern "\bw\b".

extern const char* const RX_GLSLESKeywords[];
extern const int RX_GLSLESNumKeywords;
extern const char* const RX_GLSLESBuiltins[];
extern const int RX_GLSLESNumBuiltins;
extern const char* const RX_GLSLESTypes[];
extern const int RX_GLSLESNumTypes;
extern const char* const RX_KVNRAYKeywords[];
extern const int RX_KVNRAYNumKeywords;
extern const char* const RX_KVNRAYBuiltins[];
extern const int RX_KVNRAYNumBuiltins;
extern const char* const RX_KVNRAYTypes[];
extern const int RX_KVNRAYNumTypes;
extern const char* const RX_HLSLKeywords[];
extern const int RX_HLSLNumKeywords;
extern const char* const RX_HLSLBuiltins[];
extern const int RX_HLSLNumBuiltins;
extern const char* const RX_HLSLTypes[];
extern const int RX_HLSLNumTypes;
extern const char* const RX_OPENCLKeywords[];
extern const int RX_OPENCLNumKeywords;
extern const char* const RX_OPENCLBuiltins[];
extern const int RX_OPENCLNumBuiltins;
extern const char* const RX_OPENCLTypes[];
extern const int RX_OPENCLNumTypes;
// JEX differs from the four families above: its second and third lists are values and tags, not
// builtins and types.
extern const char* const RX_JEXKeywords[];
extern const int RX_JEXNumKeywords;
extern const char* const RX_JEXValues[];
extern const int RX_JEXNumValues;
extern const char* const RX_JEXTags[];
extern const int RX_JEXNumTags;
