#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class QImage;

/**
 * Writes a file the user keeps (a picture, a copied effect or texture) so that it is never left
 * cut short: the bytes go to a new temporary file beside the target (MOXTSaveTemp), every write
 * and the close are checked, the data is flushed to disk and only then put in place
 * (MOXTSaveTemp::CSave): renamed over the target, or written over it in place where a rename
 * would split a file of several names or give it to the saver. A file already at the path keeps
 * its old contents in full until the new ones are complete, and keeps its names, owner, group and
 * mode.
 */
namespace WholeFileWrite
{
/**
 * Writes bytes to path or, through a symbolic link (or a chain of them), to the file it names,
 * which is made again where it was deleted; the link stays a link. The path means what it means
 * to the kernel, so the file written is the one a read of the same path reads: ".." after a
 * folder that is a symbolic link is the parent of the folder the link leads to, and a relative
 * path is taken in the current folder. An existing target that is not a regular file or may not
 * be written is refused. On failure returns false and sets error to the system's reason, followed
 * by the file the link leads to where a link was followed; the target is left as it was and no
 * temporary file stays behind. Where a failed write in place could not put the old bytes back,
 * the error ends by naming the copy beside the file that holds them.
 */
bool WriteBytes(const QString& path, const QByteArray& bytes, QString& error);

/**
 * Encodes the image in memory in the format the suffix of path names (any case) and writes it
 * as WriteBytes does. A suffix that names no format the image writers can write is refused
 * before anything is written.
 */
bool WriteImage(const QString& path, const QImage& image, QString& error);

/** The formats, lower-case, of those given that an image writer can write, in their order. */
QStringList WritableImageFormats(const QStringList& formats);
} // namespace WholeFileWrite
