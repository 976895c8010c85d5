#pragma once

// What the scene editing dialogs' tests share beyond the material scene: an engine host that
// also answers for the effect manager and records the user semantics it is asked to add, a
// recorder of the message boxes an action shows, and scenes loaded from the built-in media or
// written from a scene record.

#include "GuiFixture.h"
#include "support/scene_fixture.h"

#include "engine/CScene.h"
#include "engine/SGenericUniformDesc.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QStringList>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QMessageBox>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CEffectManager;

namespace dialogtest
{

/** The fake engine host with an effect manager of the test's choosing and a recorded
 *  AddUserSemantic that answers a chosen id. */
class DialogHost : public scenefixture::FakeHost
{
public:
    struct SAdded
    {
        unsigned material;
        std::string name;
        SGenericUniformDesc description;
    };

    CEffectManager* GetEffectManager() const override { return effects; }
    unsigned AddUserSemantic(unsigned material, const char* name,
                             const SGenericUniformDesc& description) override
    {
        added.push_back({material, name ? name : "<null>", description});
        return answer;
    }

    CEffectManager* effects = nullptr;
    unsigned answer = 0;
    std::vector<SAdded> added;
};

/** Runs action while up to maxBoxes message boxes are answered with their first button;
 *  returns "title|text" of each, in order. */
inline QStringList Boxes(const std::function<void()>& action, size_t maxBoxes = 4)
{
    auto texts = std::make_shared<QStringList>();
    std::vector<std::function<void(QWidget*)>> answers;
    for (size_t i = 0; i < maxBoxes; ++i)
        answers.push_back(
            [texts](QWidget* w)
            {
                auto* box = qobject_cast<QMessageBox*>(w);
                if (!box)
                {
                    texts->append(QStringLiteral("<not a box: ") + w->metaObject()->className() + ">");
                    return;
                }
                texts->append(box->windowTitle() + QLatin1Char('|') + box->text());
                box->buttons().first()->click();
            });
    struct Watch : GuiFixture
    {
        using GuiFixture::stopModalWatchers;
        using GuiFixture::whenModals;
        void TestBody() override {}
    };
    Watch::whenModals(answers);
    action();
    Watch::stopModalWatchers();
    return *texts;
}

/** A built-in scene, loaded. */
inline std::unique_ptr<CScene> BuiltIn(const char* name)
{
    auto scene = std::make_unique<CScene>(name);
    scene->Load();
    return scene;
}

/** A scene of meshNodes one-triangle objects named Object0, Object1, ... (renamed by the
 *  names given, which must not be longer than the originals) and materials Material0,
 *  Material1, ..., changed by edit, written below folder and loaded. */
inline std::unique_ptr<CScene> Written(const QString& folder, uint32_t meshNodes, uint32_t materials,
                                       const std::vector<std::string>& names = {},
                                       const std::function<void(SKIVScene&)>& edit = nullptr)
{
    scenefixture::SceneRecord record(meshNodes, materials, 0, 0, 0);
    for (size_t i = 0; i < names.size() && i < meshNodes; ++i)
        std::strcpy(record.scene.nodes[i].name, names[i].c_str());
    if (edit)
        edit(record.scene);
    QDir().mkpath(folder);
    const std::string path = (folder + QStringLiteral("/scene.kiv")).toStdString();
    EXPECT_TRUE(record.Write(path));
    auto scene = std::make_unique<CScene>(path);
    scene->Load();
    return scene;
}

} // namespace dialogtest
