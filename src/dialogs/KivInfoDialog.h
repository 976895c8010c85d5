#pragma once

#include <QtCore/QModelIndex>
#include <QtWidgets/QDialog>

#include <memory>

class CScene;
class IEngineSettings;
class QStandardItemModel;
class Ui_KivInfoDialog;

/**
 * Summary of the open scene: node, material, animation and geometry counts, a table with one
 * row per mesh object, the effect, shader and texture files in use and the exporter history.
 * Gathered once in the constructor. A click on a row selects its object; a double click also
 * frames it in the scene view. Scene, settings and view are the engine host's.
 */
class KivInfoDialog : public QDialog
{
    Q_OBJECT

public:
    explicit KivInfoDialog(QWidget* parent = nullptr);
    ~KivInfoDialog() override;

    CScene* GetScene() const;
    std::shared_ptr<IEngineSettings> GetKalmirData() const;

private slots:
    void OnClickedTableItem(QModelIndex idx);
    void OnDoubleClickedTableItem(QModelIndex idx);

private:
    void CreateUI();
    void ConnectUI();
    void PopulateMeshTable();
    void PopulateResouces();
    /** The object of the clicked cell's row; false when the row names none. */
    bool SelectRowObject(const QModelIndex& idx);

    std::unique_ptr<Ui_KivInfoDialog> ui;
    std::unique_ptr<QStandardItemModel> m_model;
};
