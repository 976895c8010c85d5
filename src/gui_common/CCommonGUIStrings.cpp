#include "gui_common/CCommonGUIStrings.h"

#include "gui_common/CommonGUILinks.h"

#include <array>

namespace
{
#define MOX_VISIT_INSTALLERS                                                                                 \
    "Please visit <a href=\"" MOX_LINK_INSTALLERS "\">" MOX_LINK_INSTALLERS "</a> to update to the latest "  \
    "version."

// The British English texts, in id order, each ending with a NUL.
constexpr char c_englishBlock[] =
    "The AutoUpdater encountered a fatal error.\0"
    "Failed to start the AutoUpdater executable.\0"
    "Failed to find AutoUpdater executable.\0"
    "The AutoUpdater timed out.\0"
    "The AutoUpdater encountered an unknown error.\0"
    "cannot be automatically updated because a major SDK revision has been released.\0"
    "Cannot Update\0"
    "This may be because of a network failure or the update servers may be busy.\0"
    "The Auto Updater failed to download.\n\nThis may be because of a network failure or the update servers "
    "may be busy.\0"
    "Check for updates\0"
    "Feedback\0"
    "Post your feedback in the Talvora Circle Forum\0"
    "The installer failed to launch. This may happen on several Linux distributions.\0"
    "cannot be updated using this method.\0"
    "New Update Available\0"
    "A new update is available for\0"
    "No Update Available\0"
    "Ok\0" MOX_VISIT_INSTALLERS "\0"
    "Please include the following text in your feedback\0"
    "Update Required\0"
    "Select text [Ctrl + A] and copy [Ctrl + C]\0"
    "Select text [Cmd + A] and copy [Cmd + C]\0"
    "Send your feedback to Talvora Zodizovud Technology\0"
    "Update\0"
    "Update Failed\0" MOX_VISIT_INSTALLERS "\0"
    "is up to date.";

const char c_languageNames[] = "British English";

constexpr size_t countTexts(const char* block, size_t size)
{
    size_t n = 0;
    for (size_t i = 0; i < size; ++i)
        n += block[i] == '\0';
    return n;
}

static_assert(countTexts(c_englishBlock, sizeof(c_englishBlock)) == CCommonGUIStrings::eNumStrings,
              "one text per id");

constexpr std::array<uint32_t, CCommonGUIStrings::eNumStrings> offsetsOf(const char* block, size_t size)
{
    std::array<uint32_t, CCommonGUIStrings::eNumStrings> offsets{};
    size_t k = 0;
    for (size_t i = 0; i + 1 < size && k + 1 < offsets.size(); ++i)
        if (block[i] == '\0')
            offsets[++k] = static_cast<uint32_t>(i + 1);
    return offsets;
}

constexpr std::array<uint32_t, CCommonGUIStrings::eNumStrings> c_englishOffsets =
    offsetsOf(c_englishBlock, sizeof(c_englishBlock));

const QString c_emptyQt;
} // namespace

QString CCommonGUIStrings::m_QtText[eNumLanguages][eNumStrings];
const char* CCommonGUIStrings::m_CStrText[eNumLanguages][eNumStrings] = {};
QString CCommonGUIStrings::m_LangNameQtText[eNumLanguages];
const char* CCommonGUIStrings::m_LangNameCStrText[eNumLanguages] = {};
CCommonGUIStrings::ELanguages CCommonGUIStrings::m_eLang = CCommonGUIStrings::eBritishEnglish;
bool CCommonGUIStrings::m_bInit = false;

void InitialiseType_Qt(QString* texts, QString& name, const uint32_t* offsets, const char* block,
                       uint32_t nameOffset, const char* nameBlock)
{
    for (int i = 0; i < CCommonGUIStrings::eNumStrings; ++i)
        texts[i] = QString::fromUtf8(block + offsets[i]);
    name = QString::fromUtf8(nameBlock + nameOffset);
}

void InitialiseType_CString(const char** texts, const char*& name, const uint32_t* offsets, const char* block,
                            uint32_t nameOffset, const char* nameBlock)
{
    for (int i = 0; i < CCommonGUIStrings::eNumStrings; ++i)
        texts[i] = block + offsets[i];
    name = nameBlock + nameOffset;
}

void CCommonGUIStrings::Initialise(ELanguages)
{
    InitialiseType_Qt(m_QtText[eBritishEnglish], m_LangNameQtText[eBritishEnglish], c_englishOffsets.data(),
                      c_englishBlock, 0, c_languageNames);
    InitialiseType_CString(m_CStrText[eBritishEnglish], m_LangNameCStrText[eBritishEnglish],
                           c_englishOffsets.data(), c_englishBlock, 0, c_languageNames);
    m_bInit = true;
}

void CCommonGUIStrings::SetLanguage(ELanguages lang)
{
    if (lang >= 0 && lang < eNumLanguages)
        m_eLang = lang;
}

const QString& CCommonGUIStrings::QtText(EStringVals id)
{
    if (!m_bInit)
        Initialise(m_eLang);
    return id >= 0 && id < eNumStrings ? m_QtText[m_eLang][id] : c_emptyQt;
}

const char* CCommonGUIStrings::CStrText(EStringVals id)
{
    if (!m_bInit)
        Initialise(m_eLang);
    return id >= 0 && id < eNumStrings ? m_CStrText[m_eLang][id] : "";
}

const QString& CCommonGUIStrings::LangNameAsQtText(ELanguages lang)
{
    if (!m_bInit)
        Initialise(m_eLang);
    return lang >= 0 && lang < eNumLanguages ? m_LangNameQtText[lang] : c_emptyQt;
}

const char* CCommonGUIStrings::LangNameAsCStrText(ELanguages lang)
{
    if (!m_bInit)
        Initialise(m_eLang);
    return lang >= 0 && lang < eNumLanguages ? m_LangNameCStrText[lang] : "";
}
