// Dumped and replacement (hi-res) texture lists.
#pragma once

// Rebuilds the hi-res and dump lists for the running game.
void RescanTextureFolders();
// Releases the hi-res and dump lists.
void ClearTextureLists();

struct CachedTexture;
// Replaces the entry's texture by its hi-res image when one is listed.
void InstallHiResReplacement(CachedTexture* entry);
