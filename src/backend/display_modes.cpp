#include "backend/graphics_context.h"

void CaptureHostWindowLayout() {}
void ListDisplayModes() {}
