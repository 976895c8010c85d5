// The fuzz build compiles Debian's stb_image here, so that the image reader's
// target sees, and is steered by, the decoder's own branches; these definitions
// take the place of the prebuilt library's.

#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>
