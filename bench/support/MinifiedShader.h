// The text of a minified shader for the benchmarks over long lines: bytes of shader text on one
// line, or the same bytes with a line end in place of the first blank after every 20 bytes.
#pragma once

#include <QByteArray>

/** bytes bytes of a light function repeated on one line (its line ends made blanks), or with
 *  Japanese comments, an emoji, tabs and letters with combining accents (written); not one line:
 *  a line end after every 20 bytes or so, never inside a character. */
inline QByteArray MinifiedShaderText(int bytes, bool oneLine, bool written = false)
{
    static const QByteArray plain =
        "vec3 light(vec3 n, vec3 l) { float d = max(dot(n, l), 0.0); return vec3(d) * 0.5; } ";
    static const QByteArray authors = u8"float caf\u00e9 = 1.0; // \u65e5\u672c\u8a9e\u306e\u30b3\u30e1\u30f3\u30c8 "
                                      u8"\U0001F600\tcafe\u0301 = a\u0301\u0300 * 0.5; ";
    const QByteArray& unit = written ? authors : plain;
    QByteArray text;
    text.reserve(bytes + unit.size());
    while (text.size() + unit.size() <= bytes)
        text += unit;
    text += QByteArray(bytes - text.size(), ' ');
    if (!oneLine)
    {
        // A line end in place of the first blank after every 20 bytes.
        for (int i = 20; i < text.size(); i += 21)
        {
            while (i < text.size() && text[i] != ' ')
                ++i;
            if (i < text.size())
                text[i] = '\n';
        }
    }
    return text;
}
