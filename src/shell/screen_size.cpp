/*
 * Defines the detection entry point with an empty body.
 */
#include "shell/screen_size.h"

void DetectN64ScreenSize() {}
