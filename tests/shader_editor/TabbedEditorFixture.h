#pragma once

#include "FakeEditorDelegate.h"
#include "shader_editor/ShaderEditor.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <memory>

/** A tabbed shader editor over a delegate of the given kind, with a folder of its own for files. */
template <class TDelegate = CFakeEditorDelegate> class TabbedEditorFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_editor = std::make_unique<CShaderEditor>(CShaderEditor::Tabbed, &m_delegate);
    }

    /** Writes the bytes as the whole file of that name in the folder; returns its path. */
    QString Write(const QString& name, const QByteArray& bytes)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        return path;
    }

    QTemporaryDir m_dir;
    TDelegate m_delegate;
    std::unique_ptr<CShaderEditor> m_editor;
};
