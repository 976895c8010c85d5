#pragma once

#include "gui_common/AnimatedLabel.h"

/** The default sprite sheet: 12 frames of 48 x 48 pixels in one row. */
extern const char* const c_pszDefaultIconFileName;

/** A busy animation that is visible only while it runs. */
class LoadingSpinner : public AnimatedLabel
{
    Q_OBJECT

public:
    explicit LoadingSpinner(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    LoadingSpinner(QWidget* parent, const char* fileName, int frameSize, int frameCount,
                   Qt::WindowFlags flags = Qt::WindowFlags());

public slots:
    void start() override;
    void stop() override;
};
