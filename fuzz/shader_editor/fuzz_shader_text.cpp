// A shader or effect file opened in the editor is coloured line by line in
// every language mode and scanned for preprocessor tests, whatever it holds:
// every format range must lie inside its line, every state must be one the
// highlighter knows, and the define lines must land after the first line.
#include "shader_editor/DefinesExtraction.h"
#include "shader_editor/DefinesOverrideDialogData.h"
#include "shader_editor/ShaderHighlightController.h"
#include "shader_editor/ShaderHighlightEngine.h"

#include <QGuiApplication>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace
{
void Check(bool condition)
{
    if (!condition)
        abort();
}

CShaderHighlightController& Controller()
{
    // The controller holds a font, which needs the application object; its
    // store goes to a folder of its own.
    static QTemporaryDir home;
    static int argc = 1;
    static char name[] = "fuzz_shader_text";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = []
    {
        qputenv("HOME", home.path().toLocal8Bit());
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QGuiApplication(argc, argv);
    }();
    (void)app;
    return *CShaderHighlightController::GetController();
}
} // namespace

// The application object makes fontconfig keep its cache for the life of the
// process; that is not a leak of this code.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const QStringList lines =
        QString::fromUtf8(bytes.data(), static_cast<int>(bytes.size())).split(QLatin1Char('\n'));

    static CShaderHighlightEngine engine(Controller());
    for (ESyntaxMode::Type mode :
         {ESyntaxMode::PlainText, ESyntaxMode::GLSL, ESyntaxMode::HLSL, ESyntaxMode::OpenCL,
          ESyntaxMode::JEX2, ESyntaxMode::JEX3, ESyntaxMode::KVN_ray_tracing})
    {
        int state = -1;
        for (const QString& line : lines)
        {
            const CShaderHighlightEngine::SBlockResult result = engine.highlightBlock(line, state, mode);
            for (const CShaderHighlightEngine::SFormatRange& range : result.ranges)
                Check(range.start >= 0 && range.length > 0 && range.start + range.length <= line.size());
            if (result.stateSet)
            {
                Check(result.state >= 1 && result.state <= 7 && (result.state & 1));
                state = result.state;
            }
        }
    }

    const std::set<std::string> names = CIDefinesExtraction::ProcessText(bytes);
    CDefinesOverrideDialogData model;
    model.postProcessData(names);
    for (const auto& entry : model.getDefines())
        model.setKey(entry.first, entry.first.size() % 2 ? DefineState_On : DefineState_Custom, "1", false);
    std::string text = bytes;
    model.applyActiveDefines(text);
    const std::size_t lineFeed = bytes.find('\n');
    const std::size_t firstLine = lineFeed == std::string::npos ? bytes.size() : lineFeed + 1;
    Check(text.compare(0, firstLine, bytes, 0, firstLine) == 0);
    Check(text.size() >= bytes.size());
    return 0;
}
