#pragma once

#include <QIcon>
#include <QString>

/**
 * The one icon made from an image file for the whole program (GUI thread only).
 * Views that make a row's icon anew for every row leave a scaled copy of the
 * image in the pixmap cache per icon ever painted; rows that share one icon
 * share its cached copies, so a list rebuilt all day costs nothing more.
 */
QIcon SharedIcon(const QString& path);
