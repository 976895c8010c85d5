#pragma once

#include <QApplication>
#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <memory>

// A fresh HOME for the whole program, then a widget application object: the
// editor's controllers read their store once per process, so the folder must
// start empty.
class CWidgetAppEnvironment : public testing::Environment
{
public:
    explicit CWidgetAppEnvironment(const char* programName) : m_name(programName) {}

    void SetUp() override
    {
        m_home = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(m_home->isValid());
        qputenv("HOME", m_home->path().toLocal8Bit());
        m_argv[0] = m_name.data();
        m_app = std::make_unique<QApplication>(m_argc, m_argv);
    }
    void TearDown() override
    {
        QThreadPool::globalInstance()->waitForDone();
        m_app.reset();
    }

private:
    QByteArray m_name;
    int m_argc = 1;
    char* m_argv[2] = {nullptr, nullptr};
    std::unique_ptr<QTemporaryDir> m_home;
    std::unique_ptr<QApplication> m_app;
};

// Editor setting bits of CShaderEditController::SetEditorSettings.
namespace EditorMask
{
constexpr unsigned TreatTabAsSpace = 0x1;
constexpr unsigned PerformCursorMatch = 0x4;
constexpr unsigned HighlightFindResults = 0x10;
constexpr unsigned CloseTabsMiddleMouse = 0x40;
constexpr unsigned TabSize = 0x80;
} // namespace EditorMask
