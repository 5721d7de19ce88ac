/*
 * Reverses the bytes of header words, extracts the game name and classifies country codes.
 */
#include <cstring>

#include "shell/settings.h"

void SwapHeaderWords(uint8_t* buffer, size_t length) {
    // One to three bytes left at the end stay unchanged.
    for (size_t i = 0; i + 4 <= length; i += 4) {
        uint8_t b0 = buffer[i], b1 = buffer[i + 1];
        buffer[i] = buffer[i + 3];
        buffer[i + 1] = buffer[i + 2];
        buffer[i + 2] = b1;
        buffer[i + 3] = b0;
    }
}

// `outName` needs 21 bytes; trailing spaces are removed.
void ExtractRomName(char* outName, const uint8_t* header) {
    std::memcpy(outName, header + 32, 20);
    outName[20] = 0;
    for (int i = int(std::strlen(outName)) - 1; i >= 0 && outName[i] == ' '; i--) outName[i] = 0;
}

bool IsNtscCountryCode(uint8_t code) {
    return code == 0 || code == '7' || code == 'A' || code == 'E' || code == 'J';
}
