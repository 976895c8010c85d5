#pragma once

class QWidget;

// The scene toolbar's frame slider ("FrameScrubber") and frame box ("FrameScrubberBox") show
// the open scene's frame. The window sets them through these without their change signals, so
// only a person's change there sets the scene's frame.

/** Shows frame in the slider and the box below toolbar. */
void ShowSceneFrame(QWidget* toolbar, int frame);

/** Offers the frames 0 to frames - 1 of a scene of frames frames (frame 0 alone for a scene
 *  without animation) and shows current. */
void OfferSceneFrames(QWidget* toolbar, int frames, int current);
