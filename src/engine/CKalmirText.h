#pragma once

#include "toolkit/MOXTString.h"

/** The renderer's and effect loader's fixed messages, by number; one language (English). */
class CKalmirText
{
public:
    enum EText : int
    {
        eFatalRendererError = 0,
        eGLVersionTooLowForES3 = 1, ///< printf format with one "%.1f": the GL version found
        eUnknownGLSLESVersion = 2,
        eStripPrecisionFailed = 3,
        eInvalidFileTag = 4,
        eLoadingEffects = 5,
        eBuiltInOneLight = 6,
        eMissingFramebufferObject = 7,
        eUniformTableFailed = 8,
        eInvalidTextures = 9,
        eTooManyUniforms = 10,
        eCompilerDidNotAnswer = 11, ///< printf format with two "%s": the compiler's name and what happened
        eTextCount = 12,
    };

    enum ELanguage : int
    {
        eEnglish = 0,
        eLanguageCount = 1,
    };

    /** Text id of the current language; ids outside 0..11 give an empty string. */
    static const CMOXTString& Text(EText id);

private:
    static ELanguage m_eCurrentLang;
};
