#pragma once

#include <QIcon>

/**
 * A 16 x 16 icon of nothing, for list rows that keep the room of an icon without showing a
 * picture (so their texts line up with rows that have one). Made on first use and kept for the
 * program's life; the GUI thread only, after the application object exists.
 */
QIcon NoPictureIcon();
