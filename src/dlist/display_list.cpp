#include "dlist/display_list.h"

void RunDisplayList(const uint8_t*) {}
void RunRdpList() {}
void ResetDisplayListState() {}
void CloseRenderTextureAtRomClose() {}
