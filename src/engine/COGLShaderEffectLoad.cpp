#include "engine/COGLShaderEffect.h"

#include "compilers/ICompilerConfiguration.h"
#include "engine/C3DCapabilities.h"
#include "engine/CKalmirText.h"
#include "engine/COutputController.h"
#include "engine/CScene.h"
#include "engine/CShaderValidationLoad.h"
#include "engine/FileStamp.h"
#include "engine/GLSLES2GLSL.h"
#include "engine/IEngineHost.h"
#include "engine/ProgramSemantics.h"
#include "toolkit/MOXTJEXParser.h"
#include "toolkit_gl/MOXTContext.h"
#include "toolkit_gl/MOXTJEXEffect.h"

#include <QDateTime>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <stdexcept>
#include <vector>

namespace
{

std::string Str(const CMOXTString& s)
{
    return s.c_str() ? std::string(s.c_str(), s.length()) : std::string();
}

CMOXTString Text(const std::string& s)
{
    return CMOXTString(s.c_str(), s.size());
}

// When the file a shader's text came from was last modified; 0 when it cannot be examined.
uint64_t StampNow(const CMOXTString& file)
{
    try
    {
        return KalmirUtils::GetFileStamp(file);
    }
    catch (const std::exception&)
    {
        return 0;
    }
}

std::string LowerSuffix(const std::string& file)
{
    const size_t dot = file.rfind('.');
    std::string suffix = dot == std::string::npos ? std::string() : file.substr(dot + 1);
    for (char& c : suffix)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return suffix;
}

// The task list's row of a compiler that gave no answer: how it ended, and for one that could not
// start why and where another is chosen, as the editor's log says it.
CMOXTString NoAnswerRow(const CShaderValidationLoad::SChosen& compiler, CompileOutput::ENoAnswer reason)
{
    // A custom command that could not start is named by its program, as the editor's log names it.
    QString name = compiler.Name();
    QString how;
    switch (reason)
    {
    case CompileOutput::ENoAnswer::TimedOut:
        how = QStringLiteral("timed out");
        break;
    case CompileOutput::ENoAnswer::Crashed:
        how = QStringLiteral("crashed");
        break;
    default:
        how = QStringLiteral("could not start: ") + compilerStartFailure(compiler.Program());
        if (!compiler.customPath.isEmpty())
            name = compiler.Program();
        break;
    }
    std::string row = CMOXTString()
                          .format(CKalmirText::Text(CKalmirText::eCompilerDidNotAnswer).c_str(),
                                  name.toUtf8().constData(), how.toUtf8().constData())
                          .c_str();
    if (reason == CompileOutput::ENoAnswer::FailedToStart)
        row += std::string(" ") + ICompilerConfiguration::c_msgChooseInPreferences;
    return CMOXTString(row.c_str());
}

// A parse that succeeded read the effect file and every shader file it names whole: a row
// saying one of them cannot be opened no longer holds, nor one saying the effects of a file
// that declares some cannot be read.
void SayFilesRead(COutputController& output, const CMOXTJEXParser& parser, const CMOXTString& file)
{
    output.TaskListFileOpened(file);
    if (parser.GetNumberEffects() > 0)
        output.TaskListEffectsRead(file);
    const auto say = [&output](const SMOXTJEXParserShader& shader)
    {
        if (shader.useFileName && shader.fileName && shader.fileName[0])
            output.TaskListFileOpened(CMOXTString(shader.filePath.c_str()));
    };
    for (unsigned i = 0; i < parser.GetNumberVertexShaders(); ++i)
        say(parser.GetVertexShader(i));
    for (unsigned i = 0; i < parser.GetNumberFragmentShaders(); ++i)
        say(parser.GetFragmentShader(i));
}

// A malloc'ed replacement for a shader's code text, as the parser's records own theirs.
void ReplaceCode(SMOXTJEXParserShader& shader, char* code)
{
    std::free(shader.code);
    shader.code = code;
}

} // namespace

bool COGLShaderEffect::LoadEffectFromFilename(CMOXTString file, CMOXTString effect)
{
    if (m_Effect.IsLoaded())
    {
        // Kept unchanged, it may hold the semantics of the material a deletion took away.
        MatchUserSemantics();
        return true;
    }
    if (LowerSuffix(Str(file)) != "jex")
        m_pOutputController->TaskListAddItem(
            "File extension is not jex. Only Talvora Effect Files can be used for OpenGL and OpenGL ES2.",
            file, 0, TaskListType::eWarning);
    if (!LoadEffectFromFilename(&m_Effect, file, effect))
        return false;
    const int required = UniformComponentsRequired();
    if (required > m_pCapabilities->MaxVertexUniformComponents())
    {
        m_pOutputController->TaskListAddItem(CKalmirText::Text(CKalmirText::eTooManyUniforms),
                                             TaskListType::eError);
        return false;
    }
    return true;
}

bool COGLShaderEffect::LoadEffectFromFilename(CJEXEffect* record, CMOXTString file, CMOXTString effect)
{
    delete record->effect;
    record->effect = nullptr;
    delete record->parser;
    record->parser = new CMOXTJEXParser();
    CMOXTJEXParser& parser = *record->parser;
    CMOXTString error;
    if (parser.ParseFromFile(file.c_str() ? file.c_str() : "", &error) != 0)
    {
        m_pOutputController->TaskListAddItemParseJEXString(error, file);
        return false;
    }
    SayFilesRead(*m_pOutputController, parser, file);
    if (effect.empty() && parser.GetNumberEffects() > 0)
        effect = parser.GetEffect(0).name.String();

    const SMOXTJEXParserEffect* chosen = nullptr;
    for (unsigned i = 0; i < parser.GetNumberEffects() && !chosen; ++i)
        if (parser.GetEffect(i).name.String() == effect)
            chosen = &parser.GetEffect(i);
    if (!chosen)
    {
        m_pOutputController->TaskListAddItem(
            Text("Effect '" + Str(effect) + "' not found in JEX file '" + Str(file) + "'."), file, -1,
            TaskListType::eError);
        return false;
    }

    const EAPIType api = m_pData ? m_pData->GetAPIType() : OGLES2;
    if (api == OGLES2 && !ValidShaders(file))
        return false;
    if (api == OGLES2 || api == OGLES3)
        StripGLSLES2Modifiers(&parser);
    if (api == OGLES3 && !ReplaceGLES3Version(&parser))
    {
        m_pOutputController->TaskListAddItem(CKalmirText::Text(CKalmirText::eUnknownGLSLESVersion),
                                             TaskListType::eError);
        return false;
    }

    bool texturesValid = true;
    for (unsigned i = 0; i < chosen->textures.GetSize(); ++i)
        if (parser.FindTextureByName(chosen->textures[i].name) < 0)
            texturesValid = false;

    for (unsigned i = 0; i < parser.GetNumberRenderPasses(); ++i)
    {
        const SMOXTJEXRenderPass& pass = parser.GetRenderPass(i);
        if (pass.renderPassType != eMOXTJEXRenderPass_Camera || pass.cameraName.empty())
            continue;
        bool found = false;
        for (int c = 0; c < m_pScene->NumberOfCameras() && !found; ++c)
            found = m_pScene->GetCameraName(c) == Str(pass.cameraName);
        if (!found)
        {
            m_pOutputController->TaskListAddItem(
                Text("Camera '" + Str(pass.cameraName) + "' not found in KIV file."), file, -1,
                TaskListType::eError);
            return false;
        }
    }
    if (!texturesValid)
    {
        m_pOutputController->TaskListAddItem(CKalmirText::Text(CKalmirText::eInvalidTextures),
                                             TaskListType::eError);
        return false;
    }

    if (!m_pContext)
        return false;
    record->effect = new CMOXTJEXEffect(*m_pContext);
    const SUniformSemantic* own = nullptr;
    const unsigned ownCount = GetKalmirSemantics(&own);
    std::vector<SMOXTJEXUniformSemantic> rows(own, own + ownCount);
    if (record->effect->RegisterUniformSemantic(rows.data(), ownCount, &error) != 0)
    {
        m_pOutputController->TaskListAddItemParseJEXString(error, file);
        return false;
    }
    // The semantics the user added to the material are known before the effect binds its
    // uniforms, as they were when added: a reload keeps them and their values.
    if (record == &m_Effect && GetMaterialNumber() >= 0)
        for (const auto& user : m_pScene->GetUserSemantics(static_cast<unsigned>(GetMaterialNumber())))
        {
            // Its id is above the program's own and unique among the material's: never refused.
            const SMOXTJEXUniformSemantic row = {user.second.c_str(), user.first};
            record->effect->RegisterUniformSemantic(&row, 1, nullptr);
        }
    unsigned unknown = 0;
    if (record->effect->Load(parser, effect.c_str(), file.c_str(), nullptr, unknown, &error) != 0)
    {
        m_pOutputController->TaskListAddItemParseJEXString(error, file);
        return false;
    }
    if (unknown != 0)
        m_pOutputController->TaskListAddItemParseJEXString(error, file);
    return true;
}

bool COGLShaderEffect::ValidShaders(CMOXTString file)
{
    std::list<SMOXTJEXParserShader*> vertex;
    std::list<SMOXTJEXParserShader*> fragment;
    m_bShadersUnchecked = false;
    if (!m_Effect.parser)
        return true;
    // An effect loaded on its own makes a load of its own.
    if (!m_pValidationLoad)
        ValidationLoad().Begin();
    CMOXTJEXParser& parser = *m_Effect.parser;
    for (unsigned i = 0; i < parser.GetNumberVertexShaders(); ++i)
        vertex.push_back(&parser.GetVertexShader(i));
    for (unsigned i = 0; i < parser.GetNumberFragmentShaders(); ++i)
        fragment.push_back(&parser.GetFragmentShader(i));
    const bool vertexValid = ValidateShaders(vertex, true, file);
    const bool fragmentValid = ValidateShaders(fragment, false, file);
    return vertexValid && fragmentValid;
}

bool COGLShaderEffect::ValidateShaders(const std::list<SMOXTJEXParserShader*>& shaders, bool vertex,
                                       CMOXTString file)
{
    bool valid = true;
    for (const SMOXTJEXParserShader* shader : shaders)
    {
        const bool fromFile = shader->useFileName && shader->fileName && shader->fileName[0];
        // A shader file's rows name the file its name led to, which a double-click opens.
        const CMOXTString reportFile = fromFile ? CMOXTString(shader->filePath.c_str()) : file;
        if (!shader->code)
        {
            m_pOutputController->TaskListAddItem(Text(std::string(vertex ? "Vertex" : "Fragment") +
                                                      " shader '" + Str(shader->name.String()) + "' empty."),
                                                 reportFile, -1, TaskListType::eError);
            continue;
        }
        // Leading line feeds put an inline shader's lines at their effect-file line numbers.
        std::string source = fromFile ? std::string() : std::string(shader->firstLineNumber, '\n');
        source += shader->code;

        CShaderValidationLoad& load = ValidationLoad();
        const CShaderValidationLoad::SChosen compiler =
            load.Choose(m_pData ? m_pData->GetSelectedCompilerIndex() : 2,
                        m_pData ? QString::fromStdString(m_pData->GetCustomCompilerPath()) : QString());
        if (!compiler.compiler)
            return valid;

        CompileInputData request;
        request.id = QDateTime::currentMSecsSinceEpoch();
        request.source = QString::fromUtf8(source.c_str());
        request.kind = vertex ? CompilerWisdom::Vertex : CompilerWisdom::Fragment;
        const CShaderAnswers::SKey key =
            CShaderAnswers::Key(compiler.Identity(), load.ProgramIdentity(compiler), request,
                                QByteArray::fromStdString(Str(reportFile)), StampNow(reportFile));
        CShaderAnswers& answers = *load.Answers();
        // Asked once until the next check: every material of the file, and every later load,
        // gets the answer it gave, or goes unchecked as it did.
        const CShaderAnswers::SAnswer* kept = answers.Find(key);
        CShaderAnswers::SAnswer answer;
        if (kept)
        {
            answer = *kept;
        }
        else if (!load.HasNotAnswered(compiler))
        {
            const CompileOutput output = load.Compile(compiler, request);
            const CompileOutput::ENoAnswer noAnswer = output.noAnswer();
            answer.answered = noAnswer == CompileOutput::ENoAnswer::None;
            answer.exitCode = output.exitCode;
            answer.log = output.log;
            // Said once, when it first gave no answer in this load. Not a fault of the effect,
            // which loads unchecked; but never taken for a pass.
            if (!answer.answered)
            {
                m_pOutputController->TaskListAddItem(NoAnswerRow(compiler, noAnswer), file, -1,
                                                     TaskListType::eWarning);
            }
        }
        if (!kept)
            answers.Keep(key, answer);
        if (!answer.answered)
        {
            m_bShadersUnchecked = true;
            continue;
        }
        if (answer.exitCode != 0)
        {
            m_pOutputController->TaskListAddItemParseJEXString(CMOXTString(answer.log.toUtf8().constData()),
                                                               reportFile);
            valid = false;
        }
    }
    return valid;
}

bool COGLShaderEffect::ChecksAgain() const
{
    return m_pValidationLoad ? m_pValidationLoad->ChecksAgain() : m_bShadersUnchecked;
}

CShaderValidationLoad& COGLShaderEffect::ValidationLoad()
{
    if (m_pValidationLoad)
        return *m_pValidationLoad;
    if (!m_pOwnValidationLoad)
        m_pOwnValidationLoad = std::make_unique<CShaderValidationLoad>();
    return *m_pOwnValidationLoad;
}

bool COGLShaderEffect::StripGLSLES2Modifiers(CMOXTJEXParser* parser)
{
    for (unsigned i = 0; i < parser->GetNumberVertexShaders(); ++i)
        if (parser->GetVertexShader(i).code)
            ReplaceCode(parser->GetVertexShader(i),
                        RemoveOGLESModifiersForOGL(parser->GetVertexShader(i).code));
    for (unsigned i = 0; i < parser->GetNumberFragmentShaders(); ++i)
        if (parser->GetFragmentShader(i).code)
            ReplaceCode(parser->GetFragmentShader(i),
                        RemoveOGLESModifiersForOGL(parser->GetFragmentShader(i).code));
    return true;
}

bool COGLShaderEffect::ReplaceGLES3Version(CMOXTJEXParser* parser)
{
    const auto convert = [](SMOXTJEXParserShader& shader)
    {
        if (!shader.code)
            return true;
        char* converted = ConvertOGLESVersionForOGL(shader.code);
        if (!converted)
            return false;
        ReplaceCode(shader, converted);
        return true;
    };
    for (unsigned i = 0; i < parser->GetNumberVertexShaders(); ++i)
        if (!convert(parser->GetVertexShader(i)))
            return false;
    for (unsigned i = 0; i < parser->GetNumberFragmentShaders(); ++i)
        if (!convert(parser->GetFragmentShader(i)))
            return false;
    return true;
}

bool COGLShaderEffect::LoadEffect()
{
    if (m_Effect.IsLoaded())
        return true;
    return LoadAndInitJEXFromMemory(GetEffectFileContents(), &m_Effect.parser, &m_Effect.effect,
                                    CMOXTJEXParser::MAX_LINES);
}

namespace
{
// The lines a variant of an effect file may have: the file's limit, and the lines the variant's
// longer fragment shader added, so a file the user may have loads in every render mode.
unsigned VariantLineLimit(const std::string& file, const std::string& variant)
{
    const auto lines = [](const std::string& text) { return std::count(text.begin(), text.end(), '\n'); };
    const auto added = lines(variant) - lines(file);
    return CMOXTJEXParser::MAX_LINES + static_cast<unsigned>(std::max<decltype(added)>(added, 0));
}
} // namespace

bool COGLShaderEffect::LoadEffectWhite()
{
    if (m_EffectWhite.IsLoaded())
        return true;
    const std::string file = GetEffectFileContents();
    const std::string white = GetWhiteEffectFromMemory(file);
    return LoadAndInitJEXFromMemory(white, &m_EffectWhite.parser, &m_EffectWhite.effect,
                                    VariantLineLimit(file, white));
}

bool COGLShaderEffect::LoadEffectDepthComplexity()
{
    if (m_EffectDepthComplexity.IsLoaded())
        return true;
    const std::string file = GetEffectFileContents();
    const std::string depth = GetDepthComplexityEffectFromMemory(file);
    return LoadAndInitJEXFromMemory(depth, &m_EffectDepthComplexity.parser, &m_EffectDepthComplexity.effect,
                                    VariantLineLimit(file, depth));
}

bool COGLShaderEffect::LoadEffect(CJEXEffect* record, const std::string& text)
{
    return LoadAndInitJEXFromMemory(text, &record->parser, &record->effect, CMOXTJEXParser::MAX_LINES);
}

bool COGLShaderEffect::LoadAndInitJEXFromMemory(const std::string& text, CMOXTJEXParser** parser,
                                                CMOXTJEXEffect** effect, unsigned maxLines)
{
    // A variant's names lead from the folder of the effect file it is made from, as the file's own.
    const std::string folder = m_Effect.parser ? m_Effect.parser->GetFolder() : std::string();
    // The old binding refers to the old parse.
    delete *effect;
    *effect = nullptr;
    delete *parser;
    *parser = new CMOXTJEXParser();
    CMOXTString error;
    if ((*parser)->ParseFromMemory(text.c_str(), &error, maxLines, folder) != 0 || (*parser)->GetNumberEffects() == 0)
        return false;
    // The built-in texts are GLSL ES, and the view draws with desktop GL, whose GLSL before
    // 1.30 refuses precision qualifiers: they go whatever API type the user writes for.
    // (In desktop GLSL they mean nothing, so an effect file's variants lose nothing.)
    StripGLSLES2Modifiers(*parser);
    const EAPIType api = m_pData ? m_pData->GetAPIType() : OGLES2;
    if (api == OGLES3 && !ReplaceGLES3Version(*parser))
        return false;
    if (!m_pContext)
        return false;
    *effect = new CMOXTJEXEffect(*m_pContext);
    unsigned unknown = 0;
    const CMOXTString name = (*parser)->GetEffect(0).name.String();
    return (*effect)->Load(**parser, name.c_str(), "", nullptr, unknown, &error) == 0;
}
