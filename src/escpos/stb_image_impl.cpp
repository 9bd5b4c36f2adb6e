// The image decoder (Debian's stb_image header), compiled here so that no stb
// library is linked (the Windows cross build has none). Formats with a weak
// signature (TGA, PIC) are left out: random bytes could pass for one of them.
// Its blocks come from the bounded buffers of image_buffer_cache.h.
#include "escpos/image_buffer_cache.h"

#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_ONLY_BMP
#define STBI_ONLY_GIF
#define STBI_NO_STDIO
#define STBI_MALLOC(size) vellora::image_buffers::allocate(size)
#define STBI_REALLOC(block, size) vellora::image_buffers::reallocate(block, size)
#define STBI_FREE(block) vellora::image_buffers::release(block)
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>
