#pragma once

#include <cstdint>
#include <string>
#include <vector>

/** One built-in file: the name it is registered under and its bytes. */
struct SMediaFile
{
    std::string name;
    std::vector<uint8_t> bytes;
};

/** Where an effect source of the built-in set comes from. */
struct SEffectSource
{
    const char* name; ///< registered name
    const char* file; ///< file below the effects folder
};

/** The two built-in effect sources, then the fourteen library effects in library order. */
extern const SEffectSource c_builtInEffects[2];
extern const SEffectSource c_libraryEffects[14];

/** Reads an effect source and gives every line a carriage return and line feed ending. */
std::vector<uint8_t> ReadEffectSource(const std::string& path);

/**
 * All 34 built-in files in registration order: the scenes with the default texture
 * among them, the two effect sources, the six library textures, the library effects.
 * Throws std::runtime_error when a file cannot be made or does not come out as it must
 * (counts of the meshes, sizes of the textures).
 */
std::vector<SMediaFile> BuildMediaSet(const std::string& effectsFolder);
