/*
 * Both functions pass a generic lambda to OnBoth, which looks up the slider and the spin box by
 * object name and runs it on each one that exists.
 */
#include "app/SceneFrameControls.h"

#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QString>

#include <algorithm>

namespace
{
// Runs set on the slider and on the box, their signals held.
template <typename Set>
void OnBoth(QWidget* toolbar, const Set& set)
{
    QSlider* slider = toolbar->findChild<QSlider*>(QStringLiteral("FrameScrubber"));
    QSpinBox* box = toolbar->findChild<QSpinBox*>(QStringLiteral("FrameScrubberBox"));
    if (slider)
    {
        const QSignalBlocker quiet(slider);
        set(*slider);
    }
    if (box)
    {
        const QSignalBlocker quiet(box);
        set(*box);
    }
}
} // namespace

void ShowSceneFrame(QWidget* toolbar, int frame)
{
    OnBoth(toolbar,
           [frame](auto& control)
           {
               if (control.value() != frame)
                   control.setValue(frame);
           });
}

void OfferSceneFrames(QWidget* toolbar, int frames, int current)
{
    OnBoth(toolbar,
           [frames, current](auto& control)
           {
               // The range goes first because setValue clamps to it: 10 frames give 0 to 9, and 0
               // frames give 0 to 0.
               control.setRange(0, std::max(frames - 1, 0));
               control.setValue(current);
           });
}
