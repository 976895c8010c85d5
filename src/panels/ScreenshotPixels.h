#pragma once

class QImage;

/**
 * Turns the bytes of a Format_RGB32 image that GL's glReadPixels filled (GL_RGBA,
 * GL_UNSIGNED_BYTE, bottom row first, rows of width x 4 bytes) into the image's own
 * pixels, top row first, in place: the frame is held once, not once for GL and once for
 * the image. Alpha is dropped (every pixel opaque).
 */
void GLRowsToImage(QImage& image);
