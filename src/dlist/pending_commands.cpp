#include "dlist/pending_commands.h"

#include "dlist/display_list.h"
#include "render/render.h"
#include "shell/messages.h"

uint32_t g_vertexNormalBase = 0;

void DrawBackgroundRectangle(const uint32_t* command) { UnimplementedVariantCommand(command); }
void BindDrawTextures() { EmitDebugTrace("Unimplemented texture binding"); }
void SPObjLoadTxtr(const uint32_t* command) { UnimplementedObjectCommand(command); }
void SPObjLoadTxSprite(const uint32_t* command) { UnimplementedObjectCommand(command); }
void S2dexObjLdTxRect(const uint32_t* command) { UnimplementedObjectCommand(command); }
void S2dexObjLdTxRectR(const uint32_t* command) { UnimplementedObjectCommand(command); }
void S2dexObjMoveMem(const uint32_t* command) { UnimplementedObjectCommand(command); }

bool Render::DrawN64Line(uint32_t first, uint32_t second, uint32_t width) {
    EmitDebugTrace("Unimplemented line %u-%u width %u", first, second, width);
    return false;
}
