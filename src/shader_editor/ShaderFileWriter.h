#pragma once

#include <QByteArray>
#include <QString>

/**
 * Writes an editor document to its file without a window: the bytes go to a
 * new temporary file beside the target, are flushed to disk and then renamed
 * over the target, so the file always holds either its old or its new
 * contents in full, whatever stops the program in between.
 */
namespace ShaderFileWriter
{
/**
 * Writes the text as UTF-8 (no byte-order mark; every character is written,
 * a NUL included) to path, or through a symbolic link to the file it names.
 * An existing target that may not be written is refused. On failure returns
 * false and sets error to a readable reason; the target is left as it was.
 */
bool WriteText(const QString& path, const QString& text, QString& error);

/** As WriteText, with the bytes as they are. */
bool WriteBytes(const QString& path, const QByteArray& bytes, QString& error);
} // namespace ShaderFileWriter
