/*
 * Copies every option between the in-memory tables and a preferences store, each value under the
 * caller's prefix joined to the option's own path. Save and Load use the same paths and the same
 * type conversions, so the two must be changed together. Because values are found by path, the
 * differing order of the texture format in the two methods does not matter.
 */
#include "engine/COptionsData.h"

#include "prefs/MOXPreferences.h"

bool COptionsData::Save(MOXPreferences& prefs, const std::string& prefix)
{
    for (const SOption<bool>& b : m_bools)
        prefs.setValue(prefix + b.path, b.value);
    for (const SOption<float>& f : m_floats)
        prefs.setValue(prefix + f.path, static_cast<double>(f.value));
    for (int i : {c_enumExportFormat, c_enumCoordSystem, c_enumTriSort, c_enumPrimType})
        prefs.setValue(prefix + m_enums[i].path, static_cast<int>(m_enums[i].value));
    for (const SOption<std::string>& s : m_strings)
        prefs.setValue(prefix + s.path, s.value);
    // Unsigned values go through int, so 4294967295 is stored as -1; Load's cast back to uint32_t
    // restores 4294967295.
    for (const SOption<uint32_t>& u : m_uints)
        prefs.setValue(prefix + u.path, static_cast<int>(u.value));
    prefs.setValue(prefix + m_enums[c_enumTextureFormat].path,
                   static_cast<int>(m_enums[c_enumTextureFormat].value));
    for (int i = 0; i < eNumVectorFormats; ++i)
    {
        // With prefix "P/" and path "N" the three keys are "P/N/Export", "P/N/DataType" and
        // "P/N/Enable".
        const std::string base = prefix + m_vectorNames[i].path;
        prefs.setValue(base + "/Export", m_vectors[i].bExport);
        prefs.setValue(base + "/DataType", static_cast<int>(m_vectors[i].eType));
        prefs.setValue(base + "/Enable", static_cast<int>(m_vectors[i].nEnable));
    }
    // Called once, after the last setValue, so that it covers the whole set.
    prefs.save(false);
    return true;
}

bool COptionsData::Load(MOXPreferences& prefs, const std::string& prefix)
{
    for (SOption<bool>& b : m_bools)
        prefs.getValue(prefix + b.path, &b.value);
    for (SOption<float>& f : m_floats)
    {
        // Seeded with the present value, so the option stays as it was if getValue leaves v alone.
        // A float survives the trip through double exactly.
        double v = f.value;
        prefs.getValue(prefix + f.path, &v, v);
        f.value = static_cast<float>(v);
    }
    for (int i : {c_enumExportFormat, c_enumCoordSystem, c_enumTriSort, c_enumPrimType, c_enumTextureFormat})
    {
        int v = m_enums[i].value;
        prefs.getValue(prefix + m_enums[i].path, &v);
        m_enums[i].value = v;
    }
    for (SOption<std::string>& s : m_strings)
        prefs.getValue(prefix + s.path, &s.value);
    for (SOption<uint32_t>& u : m_uints)
    {
        int v = static_cast<int>(u.value);
        prefs.getValue(prefix + u.path, &v);
        u.value = static_cast<uint32_t>(v);
    }
    for (int i = 0; i < eNumVectorFormats; ++i)
    {
        const std::string base = prefix + m_vectorNames[i].path;
        // The export switch is read back too, so a saved set loads as it was saved.
        prefs.getValue(base + "/Export", &m_vectors[i].bExport, m_vectors[i].bExport);
        int type = m_vectors[i].eType;
        prefs.getValue(base + "/DataType", &type, type);
        m_vectors[i].eType = type;
        int enable = static_cast<int>(m_vectors[i].nEnable);
        prefs.getValue(base + "/Enable", &enable, enable);
        m_vectors[i].nEnable = static_cast<uint32_t>(enable);
    }
    // Runs after the loop over the enums, so it works on the loaded values and not on those they
    // replaced.
    EnforceAllowedAxes();
    return true;
}
