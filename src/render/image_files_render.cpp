// The renderer's texture-to-file slot.
#include <cstring>
#include <new>
#include <vector>

#include "render/image_files.h"
#include "render/render.h"
#include "shell/host_records.h"
#include "shell/platform.h"
#include "texture/device_texture.h"

// Copies the texture into a bottom-up buffer and passes it to a file writer. Channel 2 keeps all
// four bytes and gives a PNG; channel 1 shows the alpha as grey; any other value keeps the colour
// without alpha.
bool Render::WriteTextureImageFile(DeviceTexture* texture, std::string& path, int32_t channel,
                                   bool open, bool whole, int32_t width, int32_t height) {
    if (texture == nullptr) return false;
    // One negative side replaces both, so a single given side is not kept.
    if (width < 0 || height < 0) {
        width = int32_t(whole ? texture->surfaceWidth : texture->width);
        height = int32_t(whole ? texture->surfaceHeight : texture->height);
    }
    if (width <= 0 || height <= 0 || width > 0x4000 || height > 0x4000) return false;
    const size_t bytesPerPixel = channel == 2 ? 4 : 3;
    std::vector<uint8_t> buffer;
    try {
        // Allocated before the lock, so running out of memory leaves nothing to unlock.
        buffer.assign(size_t(width) * size_t(height) * bytesPerPixel, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    TextureLockInfo info{};
    if (!texture->Lock(info)) return false;
    if (info.pixels == nullptr) {
        texture->Unlock(info);
        return false;
    }
    const bool is16Bit = texture->is16Bit != 0;
    uint8_t* out = buffer.data();
    // Starts at the texture's last row while the output runs forward, giving the row order the
    // writers need.
    for (int32_t r = height - 1; r >= 0; r--) {
        const uint8_t* row = static_cast<const uint8_t*>(info.pixels) + intptr_t(r) * info.pitch;
        // The output pointer moves in the loop header so that the continue below still steps over
        // its pixel.
        for (int32_t x = 0; x < width; x++, out += bytesPerPixel) {
            // Texels beyond the locked surface stay zero.
            if (uint32_t(r) >= info.surfaceHeight || uint32_t(x) >= info.surfaceWidth) continue;
            uint8_t bgra[4];
            if (is16Bit) {
                uint16_t v;
                std::memcpy(&v, row + size_t(x) * 2, 2);
                for (int n = 0; n < 4; n++)
                    bgra[n] = uint8_t(((v >> (4 * n)) & 0xF) * 17);
            } else {
                std::memcpy(bgra, row + size_t(x) * 4, 4);
            }
            if (channel == 2) {
                std::memcpy(out, bgra, 4);
            } else if (channel == 1) {
                out[0] = out[1] = out[2] = bgra[3];
            } else {
                std::memcpy(out, bgra, 3);
            }
        }
    }
    // The buffer has no row padding, which the -1 tells the writers.
    const bool written = channel == 2 ? WriteRgbaPngFile(path, buffer.data(), width, height, -1)
                                      : WriteRgbImageFile(path, buffer.data(), width, height, -1);
    if (written && open) GetPlatform().OpenInShell(g_hostInfo.mainWindow, path);
    texture->Unlock(info);
    return written;
}
