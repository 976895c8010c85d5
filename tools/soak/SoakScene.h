#pragma once

#include <QString>

/// The files of a soak run, written into one folder: an animated copy of the
/// built-in teapot whose material uses a textured JEX effect, that effect and
/// its texture.
struct SSoakFiles
{
    QString scene;
    QString effect;
    QString texture;
};

/// Writes the files into folder; false with a reason on standard error when a
/// file cannot be made.
bool WriteSoakFiles(const QString& folder, unsigned frames, SSoakFiles* files);
