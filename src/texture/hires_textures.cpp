#include "texture/hires_textures.h"

void RescanTextureFolders() {}
void ClearTextureLists() {}
