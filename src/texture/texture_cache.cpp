#include "texture/texture_cache.h"

TextureCache g_textureCache;
