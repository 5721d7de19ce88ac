#include "combiner/alpha_blender.h"

// The decision from the RDP blender bits belongs to the blender's own file.
void AlphaBlender::ApplyBlendMode() {}
