/*
 * Ties the visibility of an animated label to its running: both constructors leave it hidden,
 * start shows it and stop hides it again.
 */
#include "gui_common/LoadingSpinner.h"

#include "gui_common/CommonGUIResources.h"

const char* const c_pszDefaultIconFileName = ":/CommonGUIElements/loader.png";

namespace
{
// The bundle has to be registered before the sheet is read from it.
QPixmap defaultSheet()
{
    MOXRegisterCommonGUIResources();
    return QPixmap(c_pszDefaultIconFileName);
}

unsigned nonNegative(int value)
{
    // A plain conversion would turn -1 into a huge unsigned count; it becomes 0 instead.
    return value > 0 ? static_cast<unsigned>(value) : 0u;
}
} // namespace

LoadingSpinner::LoadingSpinner(QWidget* parent, Qt::WindowFlags flags)
    : AnimatedLabel(defaultSheet(), 48, 12, 50, parent, flags)
{
    hide();
}

// A null fileName counts as an empty one. The resource bundle is not registered here, so a ":/"
// path needs it registered beforehand.
LoadingSpinner::LoadingSpinner(QWidget* parent, const char* fileName, int frameSize, int frameCount,
                               Qt::WindowFlags flags)
    : AnimatedLabel(QPixmap(QString::fromUtf8(fileName ? fileName : "")), nonNegative(frameSize),
                    nonNegative(frameCount), 50, parent, flags)
{
    hide();
}

void LoadingSpinner::start()
{
    AnimatedLabel::start();
    show();
}

void LoadingSpinner::stop()
{
    AnimatedLabel::stop();
    hide();
}
