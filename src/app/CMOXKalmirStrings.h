#pragma once

#include <QString>

/**
 * The application's user-interface texts, by id, for the current language
 * (one language, English). Stored once as UTF-8 and served as Qt strings or C
 * strings; the tables are filled on the first lookup of any kind. GUI thread
 * only.
 */
class CMOXKalmirStrings
{
public:
    enum ELanguages
    {
        eEnglish = 0,
        eNumLanguages
    };

    enum EStringVals
    {
        eAmbientColour = 0,
        eASMOutput,
        eBinormals,
        eBoneBatches,
        eBrowse,
        eCancel,
        eCloseTabsMiddleMouse,
        eCol,
        eCommandLine,
        eCompile,
        eCompilerPaths,
        eCompile2,
        eCompileOptions,
        eCompileInBackground,
        eCustomCommandline,
        eDelete,
        eDirectory,
        eDisableWarnings,
        eDocumentModified,
        eEditorColours,
        eEditorSettings,
        eEnablePerfSim,
        eGenerateCycleCounts,
        eFaces,
        eFilterDirectXEffects,
        eFilterTalvoraEffects,
        eFilterTextures,
        eFilterImages,
        eGeneral,
        eIndexed,
        eInvalidCommandline,
        eLine,
        eNode,
        eNone,
        eNormals,
        eOK,
        eOpenFile,
        eErrorOpeningFile,
        eOutput,
        eOutputDirectory,
        eCompilerOutput,
        ePadding,
        eKIVExplorer,
        ePreferences,
        ePrimitive,
        eProfile,
        eReadOnlyFile,
        eSaveAs,
        eSaveSession,
        eSceneExplorer,
        eSelectDirectory,
        eSelectFile,
        eShowReferences,
        eSourceDirectory,
        eSourceFilename,
        eSourceFilenameNoExt,
        eStride,
        eTangents,
        eType,
        eUnsavedChangesCompile,
        eUVs,
        eVertices,
        eVtxColours,
        eSaveChangesQuestion,
        eNumStrings
    };

    /** Text id of the current language; an empty text for an id outside the table. */
    static const QString& QtText(EStringVals id);
    /** The same text as UTF-8; "" for an id outside the table. */
    static const char* CStrText(EStringVals id);
    static const QString& LangNameAsQtText(ELanguages lang);
    static const char* LangNameAsCStrText(ELanguages lang);
    static void SetLanguage(ELanguages lang);
    /** Fills the tables of every language (the argument is not used). */
    static void Initialise(ELanguages lang);
};
