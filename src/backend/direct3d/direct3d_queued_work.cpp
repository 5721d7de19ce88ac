// Waiting for the Direct3D device to finish the work queued so far.
#include "backend/direct3d/direct3d_graphics_context.h"

#include <windows.h>

namespace {

// The event query completes once every command issued before it has been carried out,
// the last present included.
class EventQuerySource : public QueuedWorkWait::Source {
  public:
    explicit EventQuerySource(IDirect3DQuery9* query) : query_(query) {}
    bool WorkDone() override { return query_->GetData(nullptr, 0, D3DGETDATA_FLUSH) != S_FALSE; }
    uint32_t NowMilliseconds() override { return GetTickCount(); }
    void SleepMilliseconds(uint32_t ms) override { Sleep(ms); }

  private:
    IDirect3DQuery9* query_;
};

} // namespace

void Direct3DGraphicsContext::FinishQueuedWork() {
    lock.Acquire();
    IDirect3DQuery9* query = nullptr;
    if (device != nullptr && !queuedWorkWait.GaveUp() &&
        SUCCEEDED(device->CreateQuery(D3DQUERYTYPE_EVENT, &query)) && query != nullptr) {
        query->Issue(D3DISSUE_END);
        EventQuerySource source(query);
        queuedWorkWait.Wait(source);
        query->Release();
    }
    lock.Release();
}
