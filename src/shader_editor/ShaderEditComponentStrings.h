/*
 * Maps text ids to user-interface strings through static functions, so the tables and the chosen
 * language are shared by the whole process and no object is needed. An id is the position of its
 * text in the source array, and together with the language it selects a slot in each table. The
 * public lookups trigger the private one-time fill, so no call has to come first; SetLanguage
 * affects only text lookups made after it.
 */
#pragma once

#include "toolkit/MOXTString.h"

#include <QString>

#include <atomic>

/**
 * The shader-editor component's user-interface texts, addressed by id.
 *
 * Every text is available as a C string, as a toolkit string and as a QString.
 * The run-time tables are filled on the first lookup (or by Initialise) and
 * live until process exit. Ids outside the table and unknown languages give
 * an empty text.
 */
class CShaderEditComponentStrings
{
public:
    /* Values serve as table positions, so they must run from 0 without gaps. The unsigned base
       turns a negative number into a huge one, which lets a single upper-bound test reject it. */
    enum ELanguages : unsigned
    {
        eEnglish = 0,
        /* Counts the languages and sizes the tables, so it has to stay last. A new language placed
           before it gets slots, but Fill and the two conversions must be extended to put texts in
           them. */
        eNumLanguages
    };

    /* Each number must match the position of its text in the source array. Inserting in the middle
       means renumbering everything after it; appending leaves existing ids alone. */
    enum EStringVals : unsigned
    {
        eAllFiles = 0,
        eAllSupportedFormats = 1,
        eGLSL = 2,
        eGLSLES = 3,
        eHLSL = 4,
        eOpenCL = 5,
        eAuthor = 6,
        eBackgroundColour = 7,
        eBold = 8,
        eBrowse = 9,
        eCancel = 10,
        eCodeElements = 11,
        eColourCompilerOutput = 12,
        eNoCompilerSpecified = 13,
        eCompilerLaunchFailed = 14,
        eCompilerCriticalError = 15,
        eLanguage = 16,
        eCompilerNotExecutable = 17,
        eCompilerOutput = 18,
        eCompilerUnrecognised = 19,
        eCompilerMissing = 20,
        eCompilerCoreTooltip = 21,
        eVersion = 22,
        eCompiler = 23,
        eCompileFailed = 24,
        eCompileSucceeded = 25,
        eComputeShader = 26,
        eCursorMatching = 27,
        eCustomCompiler = 28,
        eDefaults = 29,
        eWarning = 30,
        eResetAllValuesQuestion = 31,
        eNEWDEFINE = 32,
        eDefinesOverride = 33,
        eDescription = 34,
        eEffectName = 35,
        eEmptyFile = 36,
        eEmulatedCyclesWorstCase = 37,
        eEmulatedCycles = 38,
        /* Labels and their tooltips are not a fixed distance apart: label 37 has tooltip 42, label
           38 has 39 and label 41 has 40. Use the named id, not arithmetic. */
        eEmulatedCyclesTooltip = 39,
        eEmulatedCycleTotalTooltip = 40,
        eEmulatedCycleTotal = 41,
        eEmulatedCyclesWorstCaseTooltip = 42,
        eEnableCursorMatching = 43,
        eErrorColour = 44,
        eErrorWhileReadingFile = 45,
        eErrorExecuteCompilerPath = 46,
        eErrorExecuteCompilerShell = 47,
        eErrorCompilerTimedOut = 48,
        eErrorCompilerAccessViolation = 49,
        eErrorCompilerUnknown = 50,
        eErrorForkProcess = 51,
        eErrorWhileParsingJEX = 52,
        eFileDeletedQuestion = 53,
        /* The descriptions do not run parallel to the type names that start at 70, because the
           frame and ray shaders have a name but no description here: compute pairs 54 with 70,
           geometry 56 with 73 and vertex 60 with 78. */
        eDescESComputeShader = 54,
        eDescESFragmentShader = 55,
        eDescESGeometryShader = 56,
        eDescESEffect = 57,
        eDescESTessControlShader = 58,
        eDescESTessEvalShader = 59,
        eDescESVertexShader = 60,
        eDescGLFragmentShader = 61,
        eDescGLEffect = 62,
        eDescGLVertexShader = 63,
        eDescDXFragmentShader = 64,
        eDescDXEffect = 65,
        eDescDXGeometryShader = 66,
        eDescDXVertexShader = 67,
        eDescOpenCLKernel = 68,
        eDescPlainText = 69,
        eGLSLESComputeShader = 70,
        eGLSLESFragmentShader = 71,
        eGLSLESFrameShader = 72,
        eGLSLESGeometryShader = 73,
        eTalvoraEffectFileGLSLES = 74,
        eGLSLESRayShader = 75,
        eGLSLESTessellationControlShader = 76,
        eGLSLESTessellationEvaluationShader = 77,
        eGLSLESVertexShader = 78,
        eGLSLFragmentShader = 79,
        eTalvoraEffectFileGLSL = 80,
        eGLSLVertexShader = 81,
        eHLSLFragmentShader = 82,
        eHLSLFXFile = 83,
        eHLSLGeometryShader = 84,
        eHLSLVertexShader = 85,
        eFileModifiedQuestion = 86,
        eOpenCLKernel = 87,
        ePlainText = 88,
        eFind = 89,
        eFindResults = 90,
        /* The form with a colon, "Find:", while eFind is the bare word. */
        eFindLabel = 91,
        eFinish = 92,
        eFontColour = 93,
        eFontFace = 94,
        eFontSize = 95,
        eFragmentShader = 96,
        eGeometryShader = 97,
        eGlobalBackgroundColour = 98,
        eGlobalCursorColour = 99,
        eGlobalALUInstructionsTooltip = 100,
        eGlobalALUInstructions = 101,
        eCompilerDetails = 102,
        eCustomCompilerPath = 103,
        eGLSLImplementation = 104,
        eGLSLPreferences = 105,
        eHighlightFindResults = 106,
        eLocationForTemporaryFiles = 107,
        eErrorMalformedProfile = 108,
        eMatches = 109,
        eMatchCase = 110,
        eMatchWholeWord = 111,
        eMethod = 112,
        eNewFile = 113,
        eNext = 114,
        /* This text contains quotes outside ASCII, so its C string form must be read as UTF-8. */
        eNonDependentTextureLoadsTooltip = 115,
        eNonDependentTextureLoads = 116,
        eOccurencesReplaced = 117,
        eKernel = 118,
        eOptions = 119,
        ePerLineCycleEstimateTotalTooltip = 120,
        ePerLineCycleEstimateTotal = 121,
        eJEXPreferences = 122,
        eErrorCreatePipes = 123,
        ePrevious = 124,
        ePrimaryAttributesUsedTooltip = 125,
        ePrimaryAttributesUsed = 126,
        eReadOnly = 127,
        eRegularExpression = 128,
        eReplace = 129,
        eReplaceAll = 130,
        eReplaceWith = 131,
        eSample = 132,
        eSelectCompiler = 133,
        eSelectDirectory = 134,
        eShaderLanguageProfile = 135,
        eShaderLanguageVersion = 136,
        eShader = 137,
        eSpecificLanguageVersion = 138,
        eSupportedOptions = 139,
        eTab = 140,
        eTabSize = 141,
        eTabSpaceSize = 142,
        eTemporaryRegistersUsedTooltip = 143,
        eTemporaryRegistersUsed = 144,
        eTessellationControlShader = 145,
        eTessellationEvaluationShader = 146,
        eTextual = 147,
        eTextured = 148,
        eTextureFilename = 149,
        eErrorCreateTemporaryFile = 150,
        eTreatTabsAsSpaces = 151,
        eUnderline = 152,
        eUnknown = 153,
        eUntitled = 154,
        eUseGlobal = 155,
        eDriverRevisionTooltip = 156,
        eVertexShader = 157,
        eWarningColour = 158,
        eWarningCompilerSourceMismatch = 159,
        eWarningCompilerUnidentified = 160,
        eWrapAround = 161,
    };

    /* One more than the last id, 161. To add a text, append it to the array, give it id 162 and
       raise this to 163; the source file fails to compile if this number and the array's length
       differ. */
    static constexpr unsigned c_numStrings = 162;

    /** Text id in the current language, decoded from UTF-8. */
    static const QString& QtText(EStringVals id);
    /** Text id in the current language as a NUL-terminated UTF-8 string. */
    static const char* CStrText(EStringVals id);
    /** Text id in the current language as a toolkit string. */
    static const CMOXTString& MOXText(EStringVals id);

    /** Name of language lang ("English") in the three forms. */
    static const QString& LangNameAsQtText(ELanguages lang);
    static const char* LangNameAsCStrText(ELanguages lang);
    static const CMOXTString& LangNameAsMOXText(ELanguages lang);

    /** Selects the language of later lookups; fills nothing. */
    static void SetLanguage(ELanguages lang);
    /** Fills the run-time tables (always for the one built-in language). */
    static void Initialise(ELanguages lang);

private:
    /* Cheap after the first call: one atomic load and no lock. */
    static void EnsureInitialised();
    /* To be called only from EnsureInitialised, which holds the lock and sets the flag afterwards. */
    static void Fill();
    static void InitialiseType_MOX();
    static void InitialiseType_Qt();
    static unsigned Index(EStringVals id);

    /* Points into the constant text block, so nothing here is owned or freed. */
    static const char* m_CStrText[eNumLanguages * c_numStrings];
    static CMOXTString m_MOXText[eNumLanguages * c_numStrings];
    static QString m_QtText[eNumLanguages * c_numStrings];
    static const char* m_LangNameCStrText[eNumLanguages];
    static CMOXTString m_LangNameMOXText[eNumLanguages];
    static QString m_LangNameQtText[eNumLanguages];
    /* Read at each text lookup, so a change needs no refill of the tables. */
    static ELanguages m_eLang;
    /* Goes from false to true once, after all the tables are complete, and is not reset. */
    static std::atomic<bool> m_bInit;
};
