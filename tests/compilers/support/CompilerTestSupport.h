#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include "../../support/QtTextPrinting.h"

#include <memory>

namespace moxtest
{

/// Folder of the test executables, the stand-in compilers and the fake.
QString binDir();

bool writeFile(const QString& path, const QByteArray& bytes, bool executable = false);
QByteArray readFile(const QString& path);

/// Sets an environment variable for the life of the object, then restores it.
class ScopedEnv
{
public:
    ScopedEnv(const char* name, const QByteArray& value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    QByteArray m_name;
    QByteArray m_old;
    bool m_had;
};

/// A scratch folder for a test, and an empty folder inside it that is made
/// the system temporary folder (TMPDIR) while the object lives, so a test can
/// check that compiles leave nothing behind.
class ScratchArea
{
public:
    ScratchArea();
    ~ScratchArea();

    bool isValid() const { return m_scratch.isValid(); }
    /// Scratch folder for the test's own files (not the temporary folder).
    QString path(const QString& name = QString()) const;
    /// The folder standing in for the system temporary folder.
    QString tempDir() const;
    /// Names of everything left in the temporary folder.
    QStringList leftovers() const;

private:
    QTemporaryDir m_scratch;
    std::unique_ptr<ScopedEnv> m_tmpdir;
};

/// The command lines the recording fake compiler saw, one argument list per run
/// (empty arguments left out).
QList<QStringList> recordedRuns(const QString& recordFile);

/// How many of the recording fake's runs were compiles: a run without arguments asks the
/// version.
int recordedCompiles(const QString& recordFile);

} // namespace moxtest
