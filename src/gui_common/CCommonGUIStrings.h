#pragma once

#include <QtCore/QString>

/**
 * User-interface texts of the shared GUI library, by id, for the current
 * language. The tables are filled on the first lookup. GUI thread only.
 */
class CCommonGUIStrings
{
public:
    enum ELanguages
    {
        eBritishEnglish = 0,
        eNumLanguages
    };

    enum EStringVals
    {
        eUpdaterFatalError = 0,
        eUpdaterFailedToStart,
        eUpdaterNotFound,
        eUpdaterTimedOut,
        eUpdaterUnknownError,
        eMajorRevisionReleased,
        eCannotUpdate,
        eNetworkFailureHint,
        eDownloadFailed,
        eCheckForUpdates,
        eFeedback,
        ePostFeedbackInForum,
        eInstallerFailedToLaunch,
        eCannotBeUpdatedThisWay,
        eNewUpdateAvailable,
        eNewUpdateAvailableFor,
        eNoUpdateAvailable,
        eOk,
        eVisitInstallersPage,
        eIncludeTextInFeedback,
        eUpdateRequired,
        eSelectAndCopyCtrl,
        eSelectAndCopyCmd,
        eSendFeedbackToSupport,
        eUpdate,
        eUpdateFailed,
        eVisitInstallersPageLink,
        eIsUpToDate,
        eNumStrings
    };

    /** The text of `id`; an empty text for an id outside the table. */
    static const QString& QtText(EStringVals id);
    static const char* CStrText(EStringVals id);
    static const QString& LangNameAsQtText(ELanguages lang);
    static const char* LangNameAsCStrText(ELanguages lang);
    static void SetLanguage(ELanguages lang);
    /** Fills every language's tables (the argument is not used). */
    static void Initialise(ELanguages lang);
};
