#pragma once

#include <QByteArray>
#include <QGuiApplication>
#include <QString>
#include <QTemporaryDir>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <memory>

// A fresh HOME for the whole program, then the application object. The
// controller reads its store once per process, so the folder must start
// empty; Ready() runs once both stand, for what a program prepares beyond them.
class CAppEnvironment : public testing::Environment
{
public:
    explicit CAppEnvironment(const char* programName) : m_name(programName) {}

    void SetUp() override
    {
        m_home = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(m_home->isValid());
        qputenv("HOME", m_home->path().toLocal8Bit());
        m_argv[0] = m_name.data();
        m_app = std::make_unique<QGuiApplication>(m_argc, m_argv);
        Ready(m_home->path());
    }
    // The application object goes before static destruction, as in the program's own main().
    void TearDown() override
    {
        QThreadPool::globalInstance()->waitForDone();
        m_app.reset();
    }

protected:
    virtual void Ready(const QString& home) { Q_UNUSED(home); }

private:
    QByteArray m_name;
    int m_argc = 1;
    char* m_argv[2] = {nullptr, nullptr};
    std::unique_ptr<QTemporaryDir> m_home;
    std::unique_ptr<QGuiApplication> m_app;
};
