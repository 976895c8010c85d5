#pragma once

#include "GuiFixture.h"
#include "support/scene_fixture.h"

#include "engine/CScene.h"
#include "panels/CScenePanel.h"

#include <QEvent>
#include <QImage>
#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <vector>

/** Settings with the scene view's navigation choices, set directly by the tests. */
class CNavigationSettings : public scenefixture::FakeSettings
{
public:
    EMouseMoveMode mouseMode = eMouseSelect;
    double sensitivity = 1.0;
    bool rotateAroundSelected = true;
    bool invertMouse = false;

    EMouseMoveMode GetMouseMoveMode() const override { return mouseMode; }
    double GetMouseSensitivity() const override { return sensitivity; }
    bool GetRotateAroundSelected() const override { return rotateAroundSelected; }
    void SetRotateAroundSelected(bool on) override { rotateAroundSelected = on; }
    bool GetInvertMouse() const override { return invertMouse; }
};

/** The engine host of the view: records the selections the view makes and keeps them. */
class CViewHost : public scenefixture::FakeHost
{
public:
    CViewHost();
    void SelectNode(int node) override;

    std::shared_ptr<CNavigationSettings> nav;
    std::vector<int> selections;
};

/**
 * A 3D view of a scene on its own top-level window under Xvfb, shown and initialised:
 * a built-in scene by name, or a scene of single triangles (mesh node i holds (0,0,0),
 * (1,0,0), (0,1,0) scaled by i + 1).
 */
class ViewFixture : public GuiFixture
{
protected:
    static constexpr int c_width = 400;
    static constexpr int c_height = 300;

    void TearDown() override;

    /** Opens the scene and shows its view; false (with a failure) when the view cannot draw. */
    bool Show(const std::string& builtIn);
    bool ShowTriangles(uint32_t meshNodes, const std::function<void(SKIVScene&)>& edit = nullptr,
                       const char* options = "cS=2\n");

    /** The view's next frame read back; a null image when it cannot be saved. */
    QImage Frame();
    /** Pixels of image that differ from the scene's background by more than a little. */
    int SceneCoverage(const QImage& image) const;
    bool IsBackground(QRgb pixel) const;

    // Mouse events as the toolkit delivers them, at widget positions.
    void Press(Qt::MouseButton button, QPoint at);
    void Move(QPoint to, Qt::MouseButtons held);
    void Release(Qt::MouseButton button, QPoint at);
    void Wheel(int angleDelta);
    void Wheel(QPoint angleDelta);
    void Key(QEvent::Type type, int key);
    QPoint Centre() const { return QPoint(c_width / 2, c_height / 2); }

    CViewHost m_host;
    scenefixture::TempDir m_dir;
    std::unique_ptr<CScene> m_scene;
    std::unique_ptr<CScenePanel> m_view;

private:
    bool ShowView();

    // The keys held, which the mouse events carry.
    Qt::KeyboardModifiers m_held = Qt::NoModifier;
};

void ExpectVec(const MOXTVec3& v, const MOXTVec3& expected, float tolerance, const std::string& what);
