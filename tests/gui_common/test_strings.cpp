// The shared GUI string table.
#include "gui_common/CCommonGUIStrings.h"
#include "gui_common/CommonGUILinks.h"

#include <gtest/gtest.h>

#include <cstring>

using S = CCommonGUIStrings;

// Compares the whole string table with a literal copy, through both the QString and the C string
// accessor. The position of a text in the array is its numeric id, so a text added to or moved in
// EStringVals must be added or moved here at the same place.
TEST(CommonGUIStrings, HoldsTheTwentyEightTexts)
{
    // One arg() call replaces both %1 marks, the link target and the visible text.
    const QString visit = QString("Please visit <a href=\"%1\">%1</a> to update to the latest version.")
                              .arg(MOX_LINK_INSTALLERS);
    // Adjacent literals without a comma form one entry, as in the three-part download failure text
    // at index 8.
    const QString texts[] = {
        "The AutoUpdater encountered a fatal error.",
        "Failed to start the AutoUpdater executable.",
        "Failed to find AutoUpdater executable.",
        "The AutoUpdater timed out.",
        "The AutoUpdater encountered an unknown error.",
        "cannot be automatically updated because a major SDK revision has been released.",
        "Cannot Update",
        "This may be because of a network failure or the update servers may be busy.",
        "The Auto Updater failed to download.\n\nThis may be because of a network failure or the update "
        "servers "
        "may be busy.",
        "Check for updates",
        "Feedback",
        "Post your feedback in the Talvora Circle Forum",
        "The installer failed to launch. This may happen on several Linux distributions.",
        "cannot be updated using this method.",
        "New Update Available",
        "A new update is available for",
        "No Update Available",
        "Ok",
        visit,
        "Please include the following text in your feedback",
        "Update Required",
        "Select text [Ctrl + A] and copy [Ctrl + C]",
        "Select text [Cmd + A] and copy [Cmd + C]",
        "Send your feedback to Talvora Zodizovud Technology",
        "Update",
        "Update Failed",
        visit,
        "is up to date.",
    };
    // A forgotten comma or entry changes the array's length and stops the build here, before the
    // loop could read past the end.
    static_assert(sizeof(texts) / sizeof(texts[0]) == S::eNumStrings, "28 texts");
    for (int id = 0; id < S::eNumStrings; ++id)
    {
        const auto e = static_cast<S::EStringVals>(id);
        EXPECT_EQ(S::QtText(e), texts[id]) << "id " << id;
        // The UTF-8 temporary lives until the end of this statement, long enough for the
        // comparison.
        EXPECT_STREQ(S::CStrText(e), texts[id].toUtf8().constData()) << "id " << id;
    }
    // These two ids share one text, which is why visit stands in the array twice, at 18 and 26.
    EXPECT_EQ(S::QtText(S::eVisitInstallersPage), S::QtText(S::eVisitInstallersPageLink));
    EXPECT_EQ(S::QtText(S::eIsUpToDate), QString("is up to date."));
}

TEST(CommonGUIStrings, LanguageNameAndOutOfRangeIds)
{
    EXPECT_STREQ(S::LangNameAsCStrText(S::eBritishEnglish), "British English");
    EXPECT_EQ(S::LangNameAsQtText(S::eBritishEnglish), QString("British English"));
    S::SetLanguage(S::eBritishEnglish);
    EXPECT_EQ(S::QtText(S::eOk), QString("Ok"));
    // Valid ids run from 0 to 27, so 28 is the first one past the end and -1 tests the lower
    // bound.
    EXPECT_TRUE(S::QtText(static_cast<S::EStringVals>(28)).isEmpty());
    EXPECT_TRUE(S::QtText(static_cast<S::EStringVals>(-1)).isEmpty());
    // EXPECT_STREQ tells a null pointer from "", so the C string accessors must return a real
    // empty string here.
    EXPECT_STREQ(S::CStrText(static_cast<S::EStringVals>(99)), "");
    EXPECT_STREQ(S::LangNameAsCStrText(static_cast<S::ELanguages>(3)), "");
    // Setting an unknown language must leave the texts readable: eOk still gives "Ok" afterwards.
    S::SetLanguage(static_cast<S::ELanguages>(5));
    EXPECT_EQ(S::QtText(S::eOk), QString("Ok"));
}
