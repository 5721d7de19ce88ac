// Dumped and replacement (hi-res) texture lists.
#pragma once

// Rebuilds the hi-res and dump lists for the running game.
void RescanTextureFolders();
// Releases the hi-res and dump lists.
void ClearTextureLists();
