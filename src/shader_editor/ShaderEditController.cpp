#include "shader_editor/ShaderEditController.h"

#include "compilers/CompilerTempDirectory.h"
#include "compilers/CompilerWisdom.h"
#include "compilers/ICompilerConfiguration.h"
#include "prefs/MOXPreferences.h"
#include "toolkit/MOXTArray.h"

#include <QBrush>
#include <QCoreApplication>
#include <QDir>
#include <QMetaType>
#include <QThreadPool>
#include <QTime>
#include <QtConcurrent/QtConcurrentRun>

#include <mutex>
#include <string>
#include <vector>

namespace
{
const char* const c_allFilesFilter = "All files (*.*)";

// Colours are stored as the signed value of QColor::rgb(): 0xAARRGGBB with
// alpha 0xFF.
const int c_defaultCursorMatchColour = static_cast<int>(0xFFC4FFFFu);
const int c_defaultFindResultColour = static_cast<int>(0xFFFFFF80u);
const int c_defaultWarningColour = static_cast<int>(0xFFE25A00u);
const int c_defaultErrorColour = static_cast<int>(0xFFFF0000u);

// Field bits of SetEditorSettings.
const uint c_editorTreatTabAsSpace = 0x1;
const uint c_editorPerformCursorMatch = 0x4;
const uint c_editorCursorMatchColour = 0x8;
const uint c_editorHighlightFindResults = 0x10;
const uint c_editorFindResultColour = 0x20;
const uint c_editorCloseTabsMiddleMouse = 0x40;
const uint c_editorTabSize = 0x80;
const uint c_editorShowWhitespace = 0x100;
const uint c_editorEnableOutputWordWrap = 0x200;

// Field bits of SetCompilerSettings.
const uint c_compilerGLSLES = 0x2;
const uint c_compilerTempDirectory = 0x8;
const uint c_compilerWarningColour = 0x10;
const uint c_compilerErrorColour = 0x20;
const uint c_compilerShouldFormat = 0x40;
const uint c_compilerSelection = 0x80;
const uint c_compilerOutputFontSize = 0x100;
const uint c_compilerCustomCompHistory = 0x200;

// Held while a compile is handed to the pool and taken first by the pooled
// task, so everything the caller wrote before (the controller itself when the
// first request creates it, the request, the task Qt copies it into) is
// ordered before the task reads it, also for checkers that cannot see the
// pool's own locking. A static with constant initialisation: no thread can see
// it before it is ready, unlike a member of the controller being built.
std::mutex s_handOverMutex;

int ColourToInt(const QColor& colour)
{
    return static_cast<int>(colour.rgb());
}

QColor IntToColour(int value)
{
    return QColor(static_cast<QRgb>(value));
}

// A handle on the component's per-user store, loaded with reload-on-change.
// A failed load is not reported: every read then yields its default.
class CStoreHandle
{
public:
    CStoreHandle() : m_prefs(CShaderEditController::getAppName(), MOXPreferences::eUser)
    {
        std::string error;
        m_prefs.load(error, true);
    }
    MOXPreferences* operator->() { return &m_prefs; }

    // Writes a setting the mask selects and takes it into the settings in
    // use; false when the mask leaves it out.
    template <typename T> bool take(uint mask, uint bit, const char* key, const T& value, T* inUse)
    {
        if (!(mask & bit))
            return false;
        m_prefs.setValue(key, value);
        *inUse = value;
        return true;
    }

private:
    MOXPreferences m_prefs;
};
} // namespace

std::string CShaderEditController::m_AppName = "ShaderEditComponent";

CShaderEditController* CShaderEditController::GetController()
{
    static CShaderEditController controller;
    return &controller;
}

std::string& CShaderEditController::getAppName()
{
    return m_AppName;
}

void CShaderEditController::SetAppName(const std::string& name)
{
    m_AppName = name;
}

CShaderEditController::CShaderEditController() : QObject(nullptr), m_compiler(nullptr)
{
    qRegisterMetaType<CMOXTHash>("CMOXTHash");
    qRegisterMetaType<CMOXTArray<int>>("CMOXTArray<int>");
    qRegisterMetaType<std::string>("std::string");
    qRegisterMetaType<CompileInputData>("CompileInputData");
    qRegisterMetaType<CompileOutput>("CompileOutput");

    // Results must be re-emitted on the GUI thread even if the first caller
    // happened to be another thread.
    if (QCoreApplication* app = QCoreApplication::instance())
    {
        moveToThread(app->thread());
        m_compiler.moveToThread(app->thread());
    }

    BuildFilters();
    connect(&m_compiler, &CCompiler::sig_compileFinished, this, &CShaderEditController::sig_compileFinished);
    LoadDefaultValues();
}

CShaderEditController::~CShaderEditController()
{
    // Pooled compiles use m_compiler; let those still running finish before it
    // goes away. Only standard primitives are used: this runs during exit, when
    // Qt's own process-wide objects may already be gone.
    std::unique_lock<std::mutex> lock(m_compileMutex);
    m_compilesDone.wait(lock, [this] { return m_runningCompiles == 0; });
}

void CShaderEditController::BuildFilters()
{
    m_openFilter = tr("All supported formats (");
    for (const CompilerWisdom::CKnownExtInfo& row : CompilerWisdom::sk_fileExtensionList)
    {
        m_typeFilters += row.description + QStringLiteral(" (");
        for (const QString& extension : row.extensions)
        {
            const QString pattern = QStringLiteral("*.") + extension + QStringLiteral(" ");
            m_typeFilters += pattern;
            m_openFilter += pattern;
        }
        m_typeFilters.chop(1);
        m_typeFilters += QStringLiteral(");;");
    }
    m_openFilter += QStringLiteral(");;") + m_typeFilters + QLatin1String(c_allFilesFilter);
}

void CShaderEditController::LoadDefaultValues()
{
    CStoreHandle store;
    Settings::SCompiler& compiler = m_compilerSettings;
    Settings::SEditor& editor = m_editorSettings;

    store->getValue("Compiler/GLSLES", &compiler.GLSLES, std::string());
    store->getValue("Compiler/TempDirectory", &compiler.TempDirectory,
                    QDir::tempPath().toUtf8().toStdString());
    store->getValue("Compiler/CompilerSelection", &compiler.CompilerSelection, 2);
    store->getValue("Compiler/OutputFontSize", &compiler.OutputFontSize, 12);
    compiler.CustomCompHistory.clear();
    store->getValue("Compiler/CustomCompHistory", &compiler.CustomCompHistory);
    store->getValue("Output/ShouldFormat", &compiler.ShouldFormat, true);
    int warningColour = c_defaultWarningColour;
    int errorColour = c_defaultErrorColour;
    store->getValue("Output/Warning", &warningColour, c_defaultWarningColour);
    store->getValue("Output/Error", &errorColour, c_defaultErrorColour);

    int findResultColour = c_defaultFindResultColour;
    int cursorMatchColour = c_defaultCursorMatchColour;
    store->getValue("Editor/PerformCursorMatch", &editor.PerformCursorMatch, true);
    store->getValue("Editor/HighlightFindResults", &editor.HighlightFindResults, true);
    store->getValue("Editor/FindResultColour", &findResultColour, c_defaultFindResultColour);
    store->getValue("Editor/CursorMatchColour", &cursorMatchColour, c_defaultCursorMatchColour);
    store->getValue("Editor/TreatTabAsSpace", &editor.TreatTabAsSpace, false);
    store->getValue("Editor/CloseTabsMiddleMouse", &editor.CloseTabsMiddleMouse, true);
    store->getValue("Editor/TabSize", &editor.TabSize, 4);
    store->getValue("Editor/ShowWhitespace", &editor.ShowWhitespace, false);
    store->getValue("Editor/EnableOutputWordWrap", &editor.EnableOutputWordWrap, false);

    compiler.WarningFormat.setForeground(QBrush(IntToColour(warningColour), Qt::SolidPattern));
    compiler.ErrorFormat.setForeground(QBrush(IntToColour(errorColour), Qt::SolidPattern));
    editor.FindResultColour = IntToColour(findResultColour);
    editor.CursorMatchColour = IntToColour(cursorMatchColour);

    // Compiles read the folder on their own threads, through the compile layer's guarded copy.
    CompilerWisdom::setTempDirectory(QString::fromStdString(compiler.TempDirectory));
}

void CShaderEditController::SetEditorSettings(const Settings::SEditor& settings, uint uiSettingMask)
{
    CStoreHandle store;
    Settings::SEditor& editor = m_editorSettings;
    const uint mask = uiSettingMask;

    store.take(mask, c_editorTreatTabAsSpace, "Editor/TreatTabAsSpace", settings.TreatTabAsSpace,
               &editor.TreatTabAsSpace);
    store.take(mask, c_editorPerformCursorMatch, "Editor/PerformCursorMatch", settings.PerformCursorMatch,
               &editor.PerformCursorMatch);
    store.take(mask, c_editorHighlightFindResults, "Editor/HighlightFindResults",
               settings.HighlightFindResults, &editor.HighlightFindResults);
    if (mask & c_editorCursorMatchColour)
    {
        store->setValue("Editor/CursorMatchColour", ColourToInt(settings.CursorMatchColour));
        editor.CursorMatchColour = settings.CursorMatchColour;
    }
    if (mask & c_editorFindResultColour)
    {
        store->setValue("Editor/FindResultColour", ColourToInt(settings.FindResultColour));
        editor.FindResultColour = settings.FindResultColour;
    }
    store.take(mask, c_editorCloseTabsMiddleMouse, "Editor/CloseTabsMiddleMouse",
               settings.CloseTabsMiddleMouse, &editor.CloseTabsMiddleMouse);
    if (store.take(mask, c_editorTabSize, "Editor/TabSize", settings.TabSize, &editor.TabSize))
        emit TabSizeChanged(editor.TabSize);
    store.take(mask, c_editorShowWhitespace, "Editor/ShowWhitespace", settings.ShowWhitespace,
               &editor.ShowWhitespace);
    if (store.take(mask, c_editorEnableOutputWordWrap, "Editor/EnableOutputWordWrap",
                   settings.EnableOutputWordWrap, &editor.EnableOutputWordWrap))
        emit enableOutputWordWrapStateChanged(editor.EnableOutputWordWrap);

    store->save(false);
    emit EditorSettingsChanged(m_editorSettings);
}

void CShaderEditController::SetCompilerSettings(const Settings::SCompiler& settings, uint uiSettingMask)
{
    CStoreHandle store;
    Settings::SCompiler& compiler = m_compilerSettings;
    const uint mask = uiSettingMask;

    store.take(mask, c_compilerShouldFormat, "Output/ShouldFormat", settings.ShouldFormat,
               &compiler.ShouldFormat);
    // The two log colours are only written to the store; the formats in use
    // keep their colours until the next start.
    if (mask & c_compilerErrorColour)
        store->setValue("Output/Error", ColourToInt(settings.ErrorFormat.foreground().color()));
    if (mask & c_compilerWarningColour)
        store->setValue("Output/Warning", ColourToInt(settings.WarningFormat.foreground().color()));
    store.take(mask, c_compilerGLSLES, "Compiler/GLSLES", settings.GLSLES, &compiler.GLSLES);
    if (store.take(mask, c_compilerTempDirectory, "Compiler/TempDirectory", settings.TempDirectory,
                   &compiler.TempDirectory))
        CompilerWisdom::setTempDirectory(QString::fromStdString(compiler.TempDirectory));
    store.take(mask, c_compilerSelection, "Compiler/CompilerSelection", settings.CompilerSelection,
               &compiler.CompilerSelection);
    store.take(mask, c_compilerOutputFontSize, "Compiler/OutputFontSize", settings.OutputFontSize,
               &compiler.OutputFontSize);
    store.take(mask, c_compilerCustomCompHistory, "Compiler/CustomCompHistory", settings.CustomCompHistory,
               &compiler.CustomCompHistory);

    store->save(false);
}

void CShaderEditController::OnToggledDisplayWhitespace(bool enabled)
{
    emit ToggleShowWhitespace(enabled);
    Settings::SEditor settings;
    settings.ShowWhitespace = enabled;
    SetEditorSettings(settings, c_editorShowWhitespace);
}

CMOXTHash CShaderEditController::GenerateHashID(const QString& name)
{
    const QString text = name + QTime::currentTime().toString(QStringLiteral("hh:mm:ss.zzz"));
    const QByteArray bytes = text.toUtf8();
    // The toolkit hash reads the C string, so a NUL inside the name ends the
    // input.
    return CMOXTHash(bytes.constData());
}

void CShaderEditController::getSaveFilterString(const QString& suffix, QString* filter,
                                                QString* selectedFilter) const
{
    selectedFilter->clear();
    *filter = m_typeFilters + QLatin1String(c_allFilesFilter);
    if (suffix.isEmpty())
    {
        selectedFilter->append(QLatin1String(c_allFilesFilter));
        return;
    }
    const QString lowerSuffix = suffix.toLower();
    for (const CompilerWisdom::CKnownExtInfo& row : CompilerWisdom::sk_fileExtensionList)
    {
        if (row.extensions.contains(lowerSuffix, Qt::CaseSensitive))
        {
            selectedFilter->append(row.description);
            return;
        }
    }
}

void CShaderEditController::OnCompilePanel(ICompilerConfiguration* configuration,
                                           const CompileInputData& input)
{
    if (!configuration)
        return;
    // The configuration is always ours: with nothing to compile it is freed here,
    // otherwise the compile run deletes it when it is done.
    if (input.source.isEmpty())
    {
        delete configuration;
        emit sig_compileRequestDone(input.id);
        return;
    }
    std::lock_guard<std::mutex> handOver(s_handOverMutex);
    {
        std::lock_guard<std::mutex> lock(m_compileMutex);
        ++m_runningCompiles;
    }
    QtConcurrent::run(QThreadPool::globalInstance(),
                      [this, configuration, input]()
                      {
                          {
                              std::lock_guard<std::mutex> lock(s_handOverMutex);
                          }
                          // Counted down however the compile ends: the pool swallows
                          // an exception, and the destructor waits for the count.
                          struct SDoneGuard
                          {
                              CShaderEditController* controller;
                              ~SDoneGuard()
                              {
                                  std::lock_guard<std::mutex> lock(controller->m_compileMutex);
                                  if (--controller->m_runningCompiles == 0)
                                      controller->m_compilesDone.notify_all();
                              }
                          } done{this};
                          m_compiler.runCompile(configuration, input);
                          // Emitted on the GUI thread, behind the request's results, which
                          // are queued there too: every receiver, a direct one as well,
                          // has them all by the time it hears of the end.
                          const qint64 id = input.id;
                          QMetaObject::invokeMethod(
                              this, [this, id] { emit sig_compileRequestDone(id); }, Qt::QueuedConnection);
                      });
}
