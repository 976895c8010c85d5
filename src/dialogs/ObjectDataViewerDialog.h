#pragma once

#include <QtWidgets/QDialog>

#include <memory>

class QFont;
class QLabel;
class QPlainTextEdit;
class Ui_ObjectDataViewerDialog;
struct SObjectDataPane;

/**
 * A read-only dump of every data stream of one mesh object of the open scene (vertex
 * channels, face indices, strips, bone batches, the node's user data) in cells of 14
 * characters. Everything is built in the constructor; the dialog does not follow later
 * changes of the scene. The scene is the engine host's; the caller guarantees an open scene
 * and an object index below its object count.
 */
class ObjectDataViewerDialog : public QDialog
{
    Q_OBJECT

public:
    explicit ObjectDataViewerDialog(int object, QWidget* parent = nullptr);
    ~ObjectDataViewerDialog() override;

    /** The object the dialog shows. */
    int Object() const { return m_object; }

private:
    void CreateUI();
    void ConnectUI();
    static void SetPane(QLabel* label, QPlainTextEdit* text, const QFont& font, const SObjectDataPane& pane);

    std::unique_ptr<Ui_ObjectDataViewerDialog> ui;
    const int m_object;
};
