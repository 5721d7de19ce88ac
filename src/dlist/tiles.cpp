/*
 * Holds the storage for the tile table and last-set index.
 */
#include "dlist/tiles.h"

TileDescriptor g_tiles[8];
uint32_t g_lastSetTile = 0;
