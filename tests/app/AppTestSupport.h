/*
 * Gives tests of the settings object a text snapshot of its state, the snapshot expected on a
 * first start, and the list of keys written on exit. SettingsFields reads the live object through
 * its getters, and its result can be compared directly with ExpectedDefaults because both use the
 * same keys and the same text forms. A setting added to one of these two maps must be added to the
 * other, or the maps differ even when the values are right.
 */
#pragma once

#include "app/CKalmirData.h"

#include <QString>

#include <map>
#include <string>
#include <vector>

// Every setting and view field of the settings object as text, keyed by name, so a
// comparison shows exactly which ones differ.
inline std::map<std::string, std::string> SettingsFields(const CKalmirData& d)
{
    // QString::number keeps six significant digits by default. A float 0.2 widened to double
    // therefore still prints as 0.2, and 1.0 prints as 1, but two values that differ only beyond
    // the sixth digit look equal.
    auto num = [](double v) { return QString::number(v).toStdString(); };
    // Joins the components with commas and no spaces; the expected strings must be written the
    // same way.
    auto vec3 = [&](const MOXTVec3& v) { return num(v.x) + "," + num(v.y) + "," + num(v.z); };
    const Settings::SFindReplace& fr = d.FindReplaceSettings();
    // Flags and enumerations become decimal numbers, so true reads as 1. The grid colours are
    // printed in lower-case hexadecimal without a prefix. For the two floating windows just the w
    // component is captured, so a change to their other components does not show up in a
    // comparison.
    return {
        {"findReplace", std::to_string(fr.XPos) + "," + std::to_string(fr.YPos) + "," + std::to_string(fr.Width) +
                            "," + std::to_string(fr.Height) + "," + std::to_string(fr.Opts)},
        {"depth", std::to_string(d.GetDepthTest())},
        {"cullFront", std::to_string(d.GetCullFront())},
        {"cullBack", std::to_string(d.GetCullBack())},
        {"aa", std::to_string(d.GetAntialiasing())},
        {"lighting", std::to_string(d.GetDefaultLighting())},
        {"interval", std::to_string(d.GetAnimationInterval())},
        {"rotateSel", std::to_string(d.GetRotateAroundSelected())},
        {"invert", std::to_string(d.GetInvertMouse())},
        {"sensitivity", num(d.GetMouseSensitivity())},
        {"texTool", d.GetPathTexToolGUI()},
        {"exporter", d.GetPathCollada2KIV()},
        {"api", d.GetApiName()},
        {"apiType", std::to_string(d.GetAPIType())},
        {"viewMode", std::to_string(d.GetViewMode())},
        {"drawLC", std::to_string(d.GetDrawLightsAndCameras())},
        {"overrideFps", std::to_string(d.OverideKivFPS())},
        {"grid", std::to_string(d.ShowGrid())},
        {"axis", std::to_string(d.ShowAxisHelper())},
        {"gridA", QString::number(d.GetGridColourA(), 16).toStdString()},
        {"gridB", QString::number(d.GetGridColourB(), 16).toStdString()},
        {"ambient", vec3(d.GetDefaultAmbient())},
        {"diffuse", vec3(d.GetDefaultDiffuse())},
        {"specular", vec3(d.GetDefaultSpecular())},
        {"shininess", num(d.GetDefaultShininess())},
        {"compilerIdx", std::to_string(d.GetSelectedCompilerIndex())},
        {"compilerPath", d.GetCompilerPath().toStdString()},
        {"window", std::to_string(d.MainWindowState())},
        {"sceneGeomH", num(d.FloatingSceneGeometry().w)},
        {"editorGeomH", num(d.FloatingEditorGeometry().w)},
        {"kiv", d.GetKivFilename()},
        {"builtIn", d.GetBuiltInFilename()},
        {"renderMode", std::to_string(d.GetRenderingMode())},
        {"selectedNode", std::to_string(d.GetSelectedNode())},
        {"play", std::to_string(d.GetPlay())},
        {"mouseMode", std::to_string(d.GetMouseMoveMode())},
        {"viewport", std::to_string(d.GetViewportWidth()) + "x" + std::to_string(d.GetViewportHeight())},
        {"startTime", std::to_string(d.GetStartTime())},
    };
}

// What a first start, without any store file, gives.
inline std::map<std::string, std::string> ExpectedDefaults()
{
    // The values are the exact text that SettingsFields produces, not numbers: 4 would not match
    // 4.0, nor ffc0c0c0 its upper-case form. In findReplace the four -1 entries are position and
    // size, and the final 6 is the options value. A viewport of 0x0 is width and height joined by
    // an x, not a hexadecimal number.
    return {
        {"findReplace", "-1,-1,-1,-1,6"},
        {"depth", "1"},
        {"cullFront", "0"},
        {"cullBack", "1"},
        {"aa", "1"},
        {"lighting", "1"},
        {"interval", "10"},
        {"rotateSel", "1"},
        {"invert", "0"},
        {"sensitivity", "1"},
        {"texTool", "/../../Lumaforge/GUI/OSX_x86/LumaforgeGUI"},
        {"exporter", ""},
        {"api", "OGLES2"},
        {"apiType", "1"},
        {"viewMode", "0"},
        {"drawLC", "1"},
        {"overrideFps", "0"},
        {"grid", "1"},
        {"axis", "1"},
        {"gridA", "ffc0c0c0"},
        {"gridB", "ff808080"},
        {"ambient", "0.2,0.2,0.2"},
        {"diffuse", "0.8,0.8,0.8"},
        {"specular", "0.6,0.6,0.6"},
        {"shininess", "4"},
        {"compilerIdx", "2"},
        {"compilerPath", ""},
        {"window", "3"},
        {"sceneGeomH", "-1"},
        {"editorGeomH", "-1"},
        {"kiv", ""},
        {"builtIn", ""},
        {"renderMode", "0"},
        {"selectedNode", "-1"},
        {"play", "0"},
        {"mouseMode", "0"},
        {"viewport", "0x0"},
        {"startTime", "0"},
    };
}

// The keys that the settings object writes back when it is destroyed.
inline const std::vector<std::string>& ExitKeys()
{
    // This list does not pair off with the fields of SettingsFields. It has all four geometry keys
    // of each floating window and the KIV directory, while the find and replace settings, the
    // selected compiler index and view state such as the selected node have no key here. A test
    // that checks the store after destruction should not expect those.
    static const std::vector<std::string> keys = {
        "Rendering/DepthTest", "Rendering/CullFront", "Rendering/CullBack", "Rendering/Antialias",
        "Rendering/DefaultLighting", "Rendering/AnimationInterval", "Rendering/RotateAroundSelected",
        "Rendering/InvertMouse", "Rendering/MouseSensitivity", "Rendering/TexToolPath", "Rendering/MeshwrightPath",
        "Rendering/APIName", "Rendering/ViewMode", "Rendering/KIVDirectory", "Rendering/DrawLightsAndCams",
        "Rendering/OverideKIVFPS", "Rendering/ShowGrid", "Rendering/ShowAxisHelper", "Rendering/GridColourA",
        "Rendering/GridColourB", "Rendering/DefaultAmbient", "Rendering/DefaultDiffuse",
        "Rendering/DefaultSpecular", "Rendering/DefaultShininess", "Rendering/compilerPath", "Window/State",
        "Window/FloatingScene/X", "Window/FloatingScene/Y", "Window/FloatingScene/W", "Window/FloatingScene/H",
        "Window/FloatingEditor/X", "Window/FloatingEditor/Y", "Window/FloatingEditor/W",
        "Window/FloatingEditor/H"};
    // The vector is built on the first call and lives until the program ends, so callers may keep
    // the reference.
    return keys;
}
