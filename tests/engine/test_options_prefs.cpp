/*
 * Checks that an option set survives a trip through the preference store: values saved under a
 * prefix load back equal through a second handle, land under the expected key paths, and options
 * without a stored key keep their value. Each test creates its temporary home first, then opens a
 * loaded store through the helper, and only then saves or loads options through it.
 */
#include "support/options_fixture.h"

#include "engine/COptionsData.h"
#include "prefs/MOXPreferences.h"

#include <gtest/gtest.h>

#include <string>

using namespace optionsfixture;
using O = COptionsData;

namespace
{

// A failed load is reported as a non-fatal failure with the store's error text, and the handle is
// returned all the same, so the test goes on.
MOXPreferences Store(const std::string& name)
{
    MOXPreferences p(name, MOXPreferences::eUser);
    std::string errors;
    EXPECT_TRUE(p.load(errors, false)) << errors;
    return p;
}

} // namespace

TEST(OptionsPrefs, SavedSetLoadsBackEqualFromAnotherHandle)
{
    TempHome home;
    O saved;
    ChangeEverything(saved);
    {
        MOXPreferences p = Store("ExportOptions");
        EXPECT_TRUE(saved.Save(p, "Exporter"));
    }
    // A fresh handle reads the file the save wrote.
    MOXPreferences p = Store("ExportOptions");
    O loaded;
    EXPECT_TRUE(loaded.Load(p, "Exporter"));
    EXPECT_TRUE(loaded == saved) << loaded.ToString();
    // The export switch of every vertex format comes back as well.
    EXPECT_FALSE(loaded.GetOption(O::ePosition, CVectorOpt::eExport));
    EXPECT_TRUE(loaded.GetOption(O::eColour, CVectorOpt::eExport));
}

TEST(OptionsPrefs, KeysAreThePrefixAndThePath)
{
    TempHome home;
    MOXPreferences p = Store("ExportOptions");
    O o;
    o.SetOption(O::eCoordSystem, static_cast<O::ECoordSystem>(1));
    o.SetOption(O::eScriptFile, "run.js");
    o.SetOption(O::eTangentSpaceVtxSplit, 0.5f);
    o.Save(p, "Max");

    // The starting values all differ from the ones expected below, so a lookup that leaves its
    // output untouched fails the check.
    int cs = -1, enable = -1, type = -1, texture = -1;
    bool flip = true, uvw1 = true;
    double split = 0;
    std::string script;
    EXPECT_EQ(p.getValue("Max/CS", &cs), MOXPreferences::eSuccess);
    EXPECT_EQ(cs, 1);
    EXPECT_EQ(p.getValue("Max/UNDEFINED/ScriptFile", &script), MOXPreferences::eSuccess);
    EXPECT_EQ(script, "run.js");
    EXPECT_EQ(p.getValue("Max/FlipTextureV", &flip), MOXPreferences::eSuccess);
    EXPECT_FALSE(flip);
    EXPECT_EQ(p.getValue("Max/fTangentSpaceVtxSplit", &split), MOXPreferences::eSuccess);
    EXPECT_EQ(split, 0.5);
    EXPECT_EQ(p.getValue("Max/TextureFormat", &texture), MOXPreferences::eSuccess);
    EXPECT_EQ(texture, 1);
    EXPECT_EQ(p.getValue("Max/Colour/Enable", &enable), MOXPreferences::eSuccess);
    EXPECT_EQ(enable, 0x12480F);
    EXPECT_EQ(p.getValue("Max/BoneIndices/DataType", &type), MOXPreferences::eSuccess);
    EXPECT_EQ(type, 10);
    EXPECT_EQ(p.getValue("Max/UVW1/Export", &uvw1), MOXPreferences::eSuccess);
    EXPECT_FALSE(uvw1);
    EXPECT_FALSE(p.isModified()) << "the set saves the store itself";
}

TEST(OptionsPrefs, MissingKeysKeepValuesAndLoadKeepsAllowedBits)
{
    TempHome home;
    MOXPreferences p = Store("ExportOptions");
    O changed;
    ChangeEverything(changed);
    O loaded = changed;
    // Loading under a prefix with no keys still reports success, so the result does not tell
    // whether anything was found.
    EXPECT_TRUE(loaded.Load(p, "Nothing"));
    EXPECT_TRUE(loaded == changed);

    // Loading clears the disallowed bits 4 to 7 and adds source axes: 0xFF becomes 0xF, then
    // 0x12480F.
    p.setValue("Some/Colour/Enable", 0xFF);
    p.setValue("Some/CS", 0);
    p.setValue("Some/StaticFrame", -1);
    O o;
    o.Load(p, "Some");
    EXPECT_EQ(o.GetOption(O::eColour, CVectorOpt::eEnable), 0x12480Fu);
    EXPECT_EQ(o.GetOption(O::eCoordSystem), 0);
    EXPECT_EQ(o.GetOption(O::eStaticFrame), -1);
    // No key was stored for this one, so the default of 9 stays.
    EXPECT_EQ(o.GetOption(O::eBoneLimit), 9);
}
