/*
 * Defines the table that ties lower-case file extensions to a display text and a shader stage. The
 * jex row stands for a whole effect rather than one stage, and no row gives JexXml.
 */
#include "compilers/CompilerWisdom.h"

namespace CompilerWisdom
{

const QVector<CKnownExtInfo> sk_fileExtensionList = {
    {{"txt"}, "Plain text", PlainText},
    {{"vsh", "vs", "vert"}, "GLSL ES Vertex Shader", Vertex},
    {{"fsh", "fs", "frag"}, "GLSL ES Fragment Shader", Fragment},
    {{"csh"}, "GLSL ES Compute Shader", Compute},
    {{"gsh"}, "GLSL ES Geometry Shader", Geometry},
    {{"tesh"}, "GLSL ES Tessellation Evaluation Shader", TessEvaluation},
    {{"tcsh"}, "GLSL ES Tessellation Control Shader", TessControl},
    {{"ray"}, "GLSL ES Ray Shader", Ray},
    {{"frame"}, "GLSL ES Frame Shader", Frame},
    {{"cl", "ocl"}, "OpenCL Kernel", OpenCLKernel},
    {{"jex"}, "Talvora Effect File", JexText},
};

} // namespace CompilerWisdom
