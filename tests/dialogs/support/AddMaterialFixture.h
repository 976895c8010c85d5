#pragma once

// What the Add Material dialog's tests share: the host the dialog adds to, with a built-in
// scene, and the library's effects and textures read from the memory files they are
// registered as, to be compared with what the dialog wrote.

#include "DialogHost.h"

#include "engine/CEffectParser.h"
#include "toolkit/MOXTArray.h"
#include "toolkit/MOXTMemoryFileSystem.h"

#include <gtest/gtest.h>

#include <QtCore/QByteArray>
#include <QtCore/QFile>
#include <QtCore/QString>

#include <memory>
#include <utility>

namespace dialogtest
{

/** The file's bytes, or "<unreadable>". */
inline QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

/** The bytes registered as the memory file of that name, or "<not registered>". */
inline QByteArray Registered(const QString& name)
{
    const void* data = nullptr;
    size_t size = 0;
    if (!CMOXTMemoryFileSystem::GetFile(name.toUtf8().constData(), &data, &size))
        return QByteArray("<not registered>");
    return QByteArray(static_cast<const char*>(data), int(size));
}

/** The name of the texture of an effect text that names exactly one; a fatal failure when it
 *  does not parse or names another count. */
inline void TheOneTextureOf(const QByteArray& effect, QString& name)
{
    CMOXTArray<CMOXTString> names;
    CMOXTString error;
    ASSERT_TRUE(CEffectParser(effect.constData(), size_t(effect.size())).GetTextureArray(names, error));
    ASSERT_EQ(names.GetSize(), 1u);
    name = QString::fromUtf8(names[0].c_str());
}

/** The dialog's host (of type Host) with the built-in teapot scene; Use puts another scene in
 *  its place. */
template <class Host = DialogHost> class AddMaterialFixture : public GuiFixture
{
protected:
    void SetUp() override
    {
        GuiFixture::SetUp();
        host = std::make_unique<Host>();
        Use(BuiltIn("__teapot.kiv"));
    }
    void TearDown() override
    {
        host->scene = nullptr;
        scene.reset();
        host.reset();
        GuiFixture::TearDown();
    }
    void Use(std::unique_ptr<CScene> s)
    {
        host->scene = s.get();
        scene = std::move(s);
    }

    std::unique_ptr<Host> host;
    std::unique_ptr<CScene> scene;
};

} // namespace dialogtest
