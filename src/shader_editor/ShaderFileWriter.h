#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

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

/** True when bytes are UTF-8 throughout: no invalid and no cut-off sequence. Asks for little
 * memory whatever the size of bytes. */
bool IsUtf8(const QByteArray& bytes);

/** The text of bytes: UTF-8, or Latin-1 (one character per byte) when latin1. Throws
 * std::bad_alloc when the text is more than a QString holds or memory can give. */
QString Decode(const QByteArray& bytes, bool latin1);

/**
 * The bytes that give a document's lines (without their line ends) back to a
 * file that held original, changing no more of it than the edit did. The
 * original is split into lines as the document splits its text (at CR LF, LF
 * and a lone CR, and in UTF-8 also at U+2029, U+FDD0 and U+FDD1). Lines the
 * edit left as they were keep their bytes and line ends wherever they lie,
 * between two edited lines too (a line diff of original against lines finds
 * them, as many as it can; the last line of lines has no line end, and a kept
 * line that had none takes the common one when lines follow it); the other
 * lines take the line end most of the original's lines have (LF when it has
 * none) and are encoded in Latin-1 when latin1, otherwise in UTF-8. An empty
 * line's LF that would follow a lone CR is written as CR LF, so the file keeps
 * the document's lines. A UTF-8 byte-order mark belongs to the file, not to its
 * first line: UTF-8 bytes start with exactly one when the original did or the
 * text starts with U+FEFF, and with none otherwise. The original is read as
 * Latin-1 when originalLatin1, otherwise as UTF-8; when that differs from
 * latin1 every line is encoded anew, each keeping its line end. Returns false,
 * leaving out alone, when a line to be encoded in Latin-1 holds a character
 * Latin-1 has not.
 */
bool EncodeLines(const QStringList& lines, const QByteArray& original, bool originalLatin1, bool latin1,
                 QByteArray& out);
} // namespace ShaderFileWriter
