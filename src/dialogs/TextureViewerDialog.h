#pragma once

#include "toolkit/MOXTString.h"

#include <QtWidgets/QDialog>

#include <memory>

class CTexture;
class CTextureViewer;
class QGLWidget;
class Ui_TextureViewer;

/**
 * Modeless window around one texture viewer: save and refresh buttons, a zoom box wired both
 * ways to the viewer, and the title "Texture Viewer - <file> (<width>x<height>)", which
 * follows the texture's size. Closing only hides it; its owner deletes it. The texture is
 * found by its file name at every paint (see CTextureViewer).
 */
class TextureViewerDialog : public QDialog
{
    Q_OBJECT

public:
    /** texture may be null; shareWidget is the scene view whose GL objects the viewer draws. */
    TextureViewerDialog(const CTexture* texture, QGLWidget* shareWidget, QWidget* parent = nullptr);
    ~TextureViewerDialog() override;

    /** The file name of the texture shown: the key under which the owner lists the dialog. */
    CMOXTString TextureName() const;
    CTextureViewer* Viewer() const { return m_viewer; }

public slots:
    /** Repaints the viewer now. */
    void OnRefresh();

private slots:
    void OnTextureSizeChanged(int w, int h);
    void OnSaveTexture();

private:
    void CreateUI(const CTexture* texture, QGLWidget* shareWidget);
    void ConnectUI();

    Ui_TextureViewer* ui;
    CTextureViewer* m_viewer = nullptr;
};
