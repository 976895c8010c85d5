/*
 * Writes the options as "key=value" lines and reads such lines back. SetFromString cuts the text
 * into lines and hands each key and value to ApplyEntry, which looks through the option tables,
 * then the dotted vector-format fields, then two old switch names. After the last line
 * SetFromString sets four switches to fixed values, so calling ApplyEntry directly is not the same
 * as loading a text.
 */
#include "engine/COptionsData.h"

#include "toolkit/MOXTCLocale.h"

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <locale>
#include <sstream>

namespace
{

// Numbers read the way the exporter's own reader reads them: leading blanks
// skipped, digits up to the first other character, 0 when there are none.
// Values beyond 64 bits saturate and then keep their low 32 bits, so no
// out-of-range text can trip a conversion.
int32_t AsInt(const std::string& text)
{
    long long v = std::strtoll(text.c_str(), nullptr, 10);
    // The unsigned steps keep the low 32 bits: "4294967296" gives 0, and "99999999999999999999"
    // saturates to the largest long long and gives -1.
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<unsigned long long>(v)));
}

float AsFloat(const std::string& text)
{
    double v = MOXTStrtodC(text.c_str(), nullptr);
    // Converting a double outside float's range is undefined, so such values become infinities
    // first: "1e39" gives positive infinity. NaN fails both tests and passes through the cast.
    if (v > FLT_MAX)
        return HUGE_VALF;
    if (v < -FLT_MAX)
        return -HUGE_VALF;
    return static_cast<float>(v);
}

bool Matches(const std::string& key, const char* name)
{
    // The null test must come first, since comparing a std::string with a null pointer is
    // undefined. A null name matches no key.
    return name && key == name;
}

} // namespace

std::string COptionsData::ToString() const
{
    std::ostringstream out;
    // The classic locale keeps the decimal point and leaves out digit grouping, whatever the
    // global locale is.
    out.imbue(std::locale::classic());
    for (const SOption<bool>& b : m_bools)
        out << b.key << '=' << (b.value ? 1 : 0) << '\n';
    // Two significant digits, not two decimals: 0.333 is written as 0.33 and 123.4 as 1.2e+02.
    out.precision(2);
    for (const SOption<float>& f : m_floats)
        out << f.key << '=' << f.value << '\n';
    for (int i : {c_enumExportFormat, c_enumCoordSystem, c_enumTriSort, c_enumPrimType})
        out << m_enums[i].key << '=' << m_enums[i].value << '\n';
    for (const SOption<std::string>& s : m_strings)
        out << s.key << '=' << s.value << '\n';
    for (const SOption<uint32_t>& u : m_uints)
        out << u.key << '=' << u.value << '\n';
    out << m_enums[c_enumTextureFormat].key << '=' << m_enums[c_enumTextureFormat].value << '\n';
    for (int i = 0; i < eNumVectorFormats; ++i)
    {
        const char* prefix = m_vectorNames[i].key;
        out << prefix << ".bExport=" << (m_vectors[i].bExport ? 1 : 0) << '\n';
        out << prefix << ".eType=" << m_vectors[i].eType << '\n';
        out << prefix << ".nEnable=" << m_vectors[i].nEnable << '\n';
    }
    return out.str();
}

// Returns true when the key was recognised, and the first match wins. Current and old keys are
// tried together, table by table, so a key must be unique across all tables to reach its option.
bool COptionsData::ApplyEntry(const std::string& key, const std::string& value)
{
    for (SOption<bool>& b : m_bools)
        if (Matches(key, b.key) || Matches(key, b.oldKey))
        {
            b.value = AsInt(value) != 0;
            return true;
        }
    for (SOption<float>& f : m_floats)
        if (Matches(key, f.key) || Matches(key, f.oldKey))
        {
            f.value = AsFloat(value);
            return true;
        }
    for (SOption<int32_t>& e : m_enums)
        if (Matches(key, e.key) || Matches(key, e.oldKey))
        {
            e.value = AsInt(value);
            return true;
        }
    for (SOption<std::string>& s : m_strings)
        if (Matches(key, s.key) || Matches(key, s.oldKey))
        {
            s.value = value;
            return true;
        }
    for (SOption<uint32_t>& u : m_uints)
        if (Matches(key, u.key) || Matches(key, u.oldKey))
        {
            // AsInt's wrapped result is undone by the cast: "3000000000" becomes -1294967296 and
            // then 3000000000 again.
            u.value = static_cast<uint32_t>(AsInt(value));
            return true;
        }

    // Whole keys were tried above, so only unmatched ones are split, at the first dot: "A.eType"
    // gives prefix "A" and field "eType". A key ending in a dot has no field and is refused.
    size_t dot = key.find('.');
    if (dot != std::string::npos)
    {
        if (dot + 1 == key.size())
            return false;
        std::string prefix = key.substr(0, dot);
        std::string field = key.substr(dot + 1);
        for (int i = 0; i < eNumVectorFormats; ++i)
        {
            if (prefix != m_vectorNames[i].key)
                continue;
            // An unknown field takes the break past the return below, so the entry ends up refused
            // and uncounted.
            if (field == "bExport")
                m_vectors[i].bExport = AsInt(value) != 0;
            else if (field == "eType")
                m_vectors[i].eType = AsInt(value);
            else if (field == "nEnable")
                m_vectors[i].nEnable = static_cast<uint32_t>(AsInt(value));
            else
                break;
            return true;
        }
    }

    // Switches of the oldest exporters, which kept no normal or colour format.
    if (key == "exportNormals")
    {
        m_vectors[eNormal].bExport = AsInt(value) != 0;
        return true;
    }
    if (key == "exportVertexColor")
    {
        m_vectors[eColour].bExport = AsInt(value) != 0;
        return true;
    }
    return false;
}

// Returns the number of entries recognised. A repeated key counts each time and its last value
// stands. Empty text returns at once and changes nothing, not even the four switches set at the
// end.
unsigned COptionsData::SetFromString(const std::string& text)
{
    if (text.empty())
        return 0;
    unsigned applied = 0;
    size_t pos = 0;
    while (pos < text.size())
    {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            end = text.size();
        if (end > pos)
        {
            // A carriage return before the line feed stays part of the value.
            std::string line = text.substr(pos, end - pos);
            // Only the first '=' splits, so "a=b=c" gives key "a" and value "b=c". Lines with no
            // key or no value are passed over: "a=" leaves the option as it is.
            size_t eq = line.find('=');
            if (eq != std::string::npos && eq > 0 && eq + 1 < line.size() &&
                ApplyEntry(line.substr(0, eq), line.substr(eq + 1)))
                ++applied;
        }
        // For a last line without a line feed this lands one past the size, which ends the loop.
        pos = end + 1;
    }
    EnforceAllowedAxes();
    // Set after the entries are applied, so these four values hold whatever the text said about
    // them.
    m_bools[eUseCustomOptSettings].value = false;
    m_bools[eExportVisible].value = false;
    m_bools[eExportAdjacencyList].value = false;
    m_bools[eExportBoneBatching].value = true;
    return applied;
}
