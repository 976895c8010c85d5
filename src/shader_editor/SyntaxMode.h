#pragma once

#include <QMetaType>

/** The editor's language modes. */
namespace ESyntaxMode
{
enum Type : int
{
    PlainText = 0,
    GLSL = 1,
    HLSL = 2,
    OpenCL = 3,
    JEX2 = 4,
    JEX3 = 5,
    KVN_ray_tracing = 6
};

/** Display names in value order, followed by a null entry; also the mode part
 * of the colour preference keys. */
extern const char* const names[];
} // namespace ESyntaxMode

Q_DECLARE_METATYPE(ESyntaxMode::Type)
