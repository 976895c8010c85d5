#pragma once

// A controller without a window whose updates are recorded, and the scene it has open.

#include "GuiFixture.h"

#include "app/KalmirController.h"
#include "engine/CScene.h"

#include <memory>
#include <vector>

// Records the update codes instead of dispatching them.
class CUpdateRecorder : public KalmirController
{
public:
    using KalmirController::SetOpenScene;
    std::vector<unsigned> updates;
    void HandleUpdate(unsigned code) override { updates.push_back(code); }
};

class ControllerFixture : public GuiFixture
{
protected:
    void SetUp() override
    {
        GuiFixture::SetUp();
        m_controller = std::make_unique<CUpdateRecorder>();
    }
    void TearDown() override
    {
        stopModalWatchers();
        if (m_controller)
            m_controller->SetOpenScene(nullptr);
        m_controller.reset();
        m_scene.reset();
        GuiFixture::TearDown();
    }

    std::unique_ptr<CUpdateRecorder> m_controller;
    std::unique_ptr<CScene> m_scene;
};
