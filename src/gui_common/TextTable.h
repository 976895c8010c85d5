#pragma once

#include <QtCore/QString>

#include <array>
#include <cstddef>
#include <cstdint>

namespace TextTable
{
/** How many NUL-terminated texts a block of `size` bytes holds. */
constexpr size_t CountTexts(const char* block, size_t size)
{
    size_t n = 0;
    for (size_t i = 0; i < size; ++i)
        n += block[i] == '\0';
    return n;
}

/** Byte offset of each of the first N texts of a block of NUL-terminated texts. */
template <size_t N> constexpr std::array<uint32_t, N> OffsetsOf(const char* block, size_t size)
{
    std::array<uint32_t, N> offsets{};
    size_t k = 0;
    for (size_t i = 0; i + 1 < size && k + 1 < N; ++i)
        if (block[i] == '\0')
            offsets[++k] = static_cast<uint32_t>(i + 1);
    return offsets;
}
} // namespace TextTable

/**
 * A table of user-interface texts by id, per language: each language's texts
 * are NUL-terminated UTF-8 placed back to back in id order, found through an
 * offset per id, and served as Qt strings or as C strings into the block. The
 * tables are filled on the first lookup of any kind; an id or language outside
 * the table gives an empty text. GUI thread only.
 */
template <int NumLanguages, int NumStrings> class TTextTable
{
public:
    struct SLanguage
    {
        const char* block;
        const uint32_t* offsets; ///< NumStrings entries
        const char* name;
    };

    using Languages = std::array<SLanguage, NumLanguages>;

    explicit TTextTable(const Languages& languages) : m_languages(languages) {}

    /** Fills every language's tables. */
    void Initialise()
    {
        for (int l = 0; l < NumLanguages; ++l)
        {
            const SLanguage& language = m_languages[l];
            for (int i = 0; i < NumStrings; ++i)
            {
                m_cstr[l][i] = language.block + language.offsets[i];
                m_qt[l][i] = QString::fromUtf8(m_cstr[l][i]);
            }
            m_nameCStr[l] = language.name;
            m_nameQt[l] = QString::fromUtf8(language.name);
        }
        m_init = true;
    }

    void SetLanguage(int lang)
    {
        if (lang >= 0 && lang < NumLanguages)
            m_lang = lang;
    }

    const QString& QtText(int id)
    {
        Ready();
        return id >= 0 && id < NumStrings ? m_qt[m_lang][id] : m_empty;
    }

    const char* CStrText(int id)
    {
        Ready();
        return id >= 0 && id < NumStrings ? m_cstr[m_lang][id] : "";
    }

    const QString& LangNameAsQtText(int lang)
    {
        Ready();
        return lang >= 0 && lang < NumLanguages ? m_nameQt[lang] : m_empty;
    }

    const char* LangNameAsCStrText(int lang)
    {
        Ready();
        return lang >= 0 && lang < NumLanguages ? m_nameCStr[lang] : "";
    }

private:
    void Ready()
    {
        if (!m_init)
            Initialise();
    }

    Languages m_languages;
    QString m_qt[NumLanguages][NumStrings];
    const char* m_cstr[NumLanguages][NumStrings] = {};
    QString m_nameQt[NumLanguages];
    const char* m_nameCStr[NumLanguages] = {};
    const QString m_empty;
    int m_lang = 0;
    bool m_init = false;
};
