#pragma once

#include <QtWidgets/QDialog>

/**
 * A read-only reference window listing every uniform semantic that effect files can name, with
 * its GLSL type and a short description, in a fixed-pitch font. Named "SemanticInfo", so the
 * one open window can be found again.
 */
class SemanticInfoDialog : public QDialog
{
    Q_OBJECT

public:
    explicit SemanticInfoDialog(QWidget* parent = nullptr);

private:
    void CreateUI();
};
