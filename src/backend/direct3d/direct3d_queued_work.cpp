// Waiting for the Direct3D device to finish the work queued so far.
#include "backend/direct3d/direct3d_graphics_context.h"

#include <windows.h>

namespace {

constexpr DWORD kFinishTimeoutMs = 1000;

} // namespace

void Direct3DGraphicsContext::FinishQueuedWork() {
    lock.Acquire();
    IDirect3DQuery9* query = nullptr;
    if (device != nullptr && SUCCEEDED(device->CreateQuery(D3DQUERYTYPE_EVENT, &query)) &&
        query != nullptr) {
        // The query completes once every command issued before it has been carried out,
        // the last present included.
        query->Issue(D3DISSUE_END);
        const DWORD start = GetTickCount();
        // An idle device answers within microseconds: yield rather than sleep a tick.
        while (query->GetData(nullptr, 0, D3DGETDATA_FLUSH) == S_FALSE &&
               GetTickCount() - start < kFinishTimeoutMs)
            Sleep(0);
        query->Release();
    }
    lock.Release();
}
