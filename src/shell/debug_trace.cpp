// The diagnostic sinks, apart from the user's messages, so that the image kit can use
// them in the host stand-in too.
#include "shell/messages.h"

void EmitDebugTrace(const char*, ...) {}

void EmitDebugNote(const char*) {}
