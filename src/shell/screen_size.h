// N64 screen-size detection from the VI registers.
#pragma once

void DetectN64ScreenSize();
