#pragma once

#include "engine/EAPIType.h"
#include "engine/SCamera.h"
#include "toolkit/MOXTVector.h"

#include <string>

/**
 * The settings the scene model reads, through IEngineHost, with the application's
 * defaults where no settings object is registered (tests, tools).
 */
namespace scenesettings
{

/** OGLES2 without settings. */
EAPIType APIType();
/** Empty without settings (nothing is added to a saved history then). */
std::string AppModifiedString();
/** Empty without settings. */
std::string BuiltInFilename();
/** (-0.57735, -0.57735, -0.57735) without settings. */
MOXTVec3 DefaultLightDir();
/** (1000, 1000, 1000, 1) without settings. */
MOXTVec4 DefaultLightPos();
/** The folder the names the scene holds lead from (the host's; without settings, the folder
 *  where the file at scenePath lies, a link followed, MOXTNamesFolder), or the current
 *  directory when it has none. */
std::string KivDirectory(const std::string& scenePath);
/** A default SCamera without settings. */
SCamera CurrentCamera();
/** Nothing without settings. */
void SetKivFilename(const std::string& path, const std::string& builtInName);

/** The folder part of path ("" when it has none; "/" for a file in the root). */
std::string DirectoryOf(const std::string& path);
/** The part after the last separator. */
std::string FileNameOf(const std::string& path);
std::string CurrentDirectory();

} // namespace scenesettings
