// The text of the messages D3DX leaves in its error buffer.
#pragma once

#include <d3dx9.h>

// The messages end with a terminator; a buffer without one, or none, gives "".
inline const char* AssemblerMessages(ID3DXBuffer* buffer) {
    if (buffer == nullptr || buffer->GetBufferSize() == 0) return "";
    const char* text = static_cast<const char*>(buffer->GetBufferPointer());
    return text[buffer->GetBufferSize() - 1] == '\0' ? text : "";
}
