// N64 screen-size detection and the window-to-N64 scale.
#pragma once

// From the game's overrides, the colour image or the VI registers; ends in SetScreenScale.
void DetectN64ScreenSize();
void SetScreenScale(float x, float y);
