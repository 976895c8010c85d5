/*
 * Keeps the shared texts as one constant character block per language and answers lookups by id.
 * The offsets of the texts are worked out at compile time; at run time the public functions all
 * pass their call to one table object, which is created on first use.
 */
#include "gui_common/CCommonGUIStrings.h"

#include "gui_common/CommonGUILinks.h"
#include "gui_common/TextTable.h"

namespace
{
// Fills two ids, eVisitInstallersPage and eVisitInstallersPageLink, so an edit here changes both
// texts.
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

// Catches a text added or lost without its id; 28 are expected now. It cannot see two swapped
// texts, so the block's order must be checked against EStringVals by hand.
static_assert(TextTable::CountTexts(c_englishBlock, sizeof(c_englishBlock)) == CCommonGUIStrings::eNumStrings,
              "one text per id");

// The first text has 42 characters and a NUL, so the second starts at byte 43.
constexpr auto c_englishOffsets =
    TextTable::OffsetsOf<CCommonGUIStrings::eNumStrings>(c_englishBlock, sizeof(c_englishBlock));

using Table = TTextTable<CCommonGUIStrings::eNumLanguages, CCommonGUIStrings::eNumStrings>;

Table& Texts()
{
    // Built on the first call, so static objects elsewhere can ask for texts during start-up. The
    // list has one row, for the one language in ELanguages.
    static Table table(Table::Languages{{{c_englishBlock, c_englishOffsets.data(), c_languageNames}}});
    return table;
}
} // namespace

void CCommonGUIStrings::Initialise(ELanguages)
{
    Texts().Initialise();
}

void CCommonGUIStrings::SetLanguage(ELanguages lang)
{
    Texts().SetLanguage(lang);
}

const QString& CCommonGUIStrings::QtText(EStringVals id)
{
    return Texts().QtText(id);
}

const char* CCommonGUIStrings::CStrText(EStringVals id)
{
    return Texts().CStrText(id);
}

const QString& CCommonGUIStrings::LangNameAsQtText(ELanguages lang)
{
    return Texts().LangNameAsQtText(lang);
}

const char* CCommonGUIStrings::LangNameAsCStrText(ELanguages lang)
{
    return Texts().LangNameAsCStrText(lang);
}
