#pragma once

#include "compilers/CCompiler.h"
#include "compilers/CompileInputData.h"
#include "compilers/CompileOutput.h"
#include "shader_editor/CompilerSettings.h"
#include "shader_editor/EditorSettings.h"
#include "toolkit/MOXTHash.h"

#include <QObject>
#include <QString>

#include <condition_variable>
#include <mutex>
#include <string>

class ICompilerConfiguration;

/**
 * Process-wide controller of the shader-editor component.
 *
 * Holds the editor and compiler settings (read from the preferences store
 * named by getAppName() when the controller is created, written back field by
 * field through the setters), starts background compiles on the global thread
 * pool and re-emits each shader's result on the GUI thread, builds the file
 * dialog filters from the known-extension table and hands out panel ids.
 */
class CShaderEditController : public QObject
{
    Q_OBJECT

public:
    /** Compiler path for the next compile requests; set and read by the
     * application, never stored. */
    QString m_compilerPath;

    /** The controller, created on the first call; the store name must be set
     * before that. */
    static CShaderEditController* GetController();
    /** Name of the preferences store ("ShaderEditComponent" unless changed). */
    static std::string& getAppName();
    /** Changes the store name; settings already loaded are not read again. */
    static void SetAppName(const std::string& name);

    const Settings::SCompiler& CompilerSettings() const { return m_compilerSettings; }
    /** Makes index the compiler choice in use (CompilerSettings().CompilerSelection) without
     *  storing it: a choice the application found kept elsewhere stays there until
     *  SetCompilerSettings stores one. */
    void AdoptCompilerSelection(int index) { m_compilerSettings.CompilerSelection = index; }
    const Settings::SEditor& EditorSettings() const { return m_editorSettings; }

    /** FNV-1 hash of name followed by the local time "hh:mm:ss.zzz": an id for a
     * new editor panel. */
    static CMOXTHash GenerateHashID(const QString& name);

    /** Open-dialog filter: every known extension, one filter per kind, then all
     * files. */
    const QString& FilterListForOpenDialog() const { return m_openFilter; }
    /**
     * Fills *filter with the save-dialog filter and *selectedFilter with the
     * description of the first kind listing suffix (case-insensitive), with
     * "All files (*.*)" for an empty suffix, or with nothing when no kind lists
     * it.
     */
    void getSaveFilterString(const QString& suffix, QString* filter, QString* selectedFilter) const;

    /**
     * Compiles input with configuration on the global thread pool; every shader's
     * result arrives as sig_compileFinished on the GUI thread. Always takes
     * ownership of configuration: it is deleted when the compile is done, or at
     * once when there is nothing to compile (empty source). Once every result of
     * the request has been emitted (none for an empty source, or an effect
     * without shaders), sig_compileRequestDone follows with the request's id.
     */
    void OnCompilePanel(ICompilerConfiguration* configuration, const CompileInputData& input);

signals:
    void EditorSettingsChanged(Settings::SEditor settings);
    void sig_compileFinished(CompileOutput output);
    /** A request ended; no more results of it will come. On the GUI thread. */
    void sig_compileRequestDone(qint64 id);
    void enableOutputWordWrapStateChanged(bool enabled);
    void TabSizeChanged(int tabSize);
    void ToggleShowWhitespace(bool enabled);

public slots:
    /** Stores and saves the fields of settings selected by uiSettingMask; emits
     * nothing. */
    void SetCompilerSettings(const Settings::SCompiler& settings, uint uiSettingMask);
    /** Stores and saves the selected fields, then emits EditorSettingsChanged
     * (also for mask 0). */
    void SetEditorSettings(const Settings::SEditor& settings, uint uiSettingMask);
    /** Announces ToggleShowWhitespace, then stores ShowWhitespace. */
    void OnToggledDisplayWhitespace(bool enabled);

private:
    CShaderEditController();
    ~CShaderEditController() override;
    CShaderEditController(const CShaderEditController&) = delete;
    CShaderEditController& operator=(const CShaderEditController&) = delete;

    void BuildFilters();
    void LoadDefaultValues();

    static std::string m_AppName;

    CCompiler m_compiler;
    QString m_typeFilters;
    QString m_openFilter;
    Settings::SCompiler m_compilerSettings;
    Settings::SEditor m_editorSettings;

    // Compiles started and not yet finished, so that destruction can wait for them.
    std::mutex m_compileMutex;
    std::condition_variable m_compilesDone;
    int m_runningCompiles = 0;
};
