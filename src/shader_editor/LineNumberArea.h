#pragma once

#include "shader_editor/ShaderEditPanel.h"

#include <QWidget>

/** One margin of an editor panel; the panel paints it. */
class CLineNumberArea : public QWidget
{
public:
    CLineNumberArea(CShaderEditPanel* panel, CShaderEditPanel::EPaintEvent kind);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CShaderEditPanel* m_pPanel;
    CShaderEditPanel::EPaintEvent m_kind;
};
