#pragma once

#include <QtWidgets/QDialog>

class CScene;
class Ui_AssignMaterial;

/**
 * Gives one mesh object of the open scene one of its materials. The object and material are
 * the entries chosen, by their place in the lists (which hold the scene's order), whatever
 * names they share with others; the material list follows the mesh chosen, showing its
 * material; OK with nothing chosen, or with the object's own material, changes nothing. The caller guarantees an open scene (the engine host's).
 */
class AssignMaterialDialog : public QDialog
{
    Q_OBJECT

public:
    /** objectIndex preselects that mesh object and its material; -1 preselects nothing. */
    explicit AssignMaterialDialog(int objectIndex, QWidget* parent = nullptr);
    ~AssignMaterialDialog() override;

private slots:
    void OnAccept();
    /** Makes the material list show object's material (no entry for none). */
    void ShowMaterialOf(int object);

private:
    void CreateUI();
    void ConnectUI();
    CScene* GetScene() const;

    Ui_AssignMaterial* ui;
    const int m_objectIndex;
};
