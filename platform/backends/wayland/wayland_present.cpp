// A window's presenter: our 0x00RRGGBB rows copied into wl_shm buffers
// (XRGB8888, which is the same layout in memory on a little-endian machine;
// ARGB8888, premultiplied, for a translucent window), attached to the
// window's surface with the changed rectangles as damage.
#include "platform/backends/wayland/wayland_internal.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>

#include "platform/backends/pixels_internal.h"

namespace Windows::Backend::Wayland {

namespace {

const wl_buffer_listener BufferListener = {&TWaylandPresenter::OnRelease};
const wl_callback_listener FrameListener = {&TWaylandPresenter::OnFrameDone};

// Buffers kept for one window: two take turns; a third covers a compositor
// that has not yet said it is done with the one before.
constexpr size_t MaxBuffers = 3;
// How long a present waits for a buffer to come back before it is dropped.
constexpr int ReleaseWaitMs = 500;
// Rectangles a buffer remembers as stale before they become their bounding box.
constexpr size_t MaxStale = 16;

RECT Bounds(const std::vector<RECT>& ARects) {
    RECT U{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
    for (const RECT& R : ARects)
        U = RECT{std::min(U.left, R.left), std::min(U.top, R.top), std::max(U.right, R.right),
                 std::max(U.bottom, R.bottom)};
    return U;
}

void AddRects(std::vector<RECT>& ATo, const std::vector<RECT>& ARects) {
    ATo.insert(ATo.end(), ARects.begin(), ARects.end());
    if (ATo.size() > MaxStale) ATo.assign(1, Bounds(ATo));
}

// The X byte is set: a compositor that reads the buffer as ARGB (a screenshot)
// must find it opaque. A translucent window's pixels are premultiplied by its
// opacity, and clear where they have its colour key.
void CopyRect(const TPixelView& AFrom, TShmBuffer& ATo, const RECT& ARect, const TWaylandWindow& AWindow) {
    const bool Translucent = AWindow.Translucent();
    const unsigned Alpha = AWindow.Opacity();
    const std::optional<uint32_t>& Key = AWindow.ColorKey();
    for (LONG Y = ARect.top; Y < ARect.bottom; ++Y) {
        const auto* Src = reinterpret_cast<const uint32_t*>(AFrom.Row(int(Y))) + ARect.left;
        auto* Dst = reinterpret_cast<uint32_t*>(ATo.Data + size_t(Y) * ATo.Stride) + ARect.left;
        const LONG Width = ARect.right - ARect.left;
        if (Translucent)
            for (LONG X = 0; X < Width; ++X) Dst[X] = Premultiplied(Src[X], Alpha, Key);
        else
            for (LONG X = 0; X < Width; ++X) Dst[X] = Src[X] | 0xFF000000u;
    }
}

}  // namespace

std::unique_ptr<TShmBuffer> TWaylandPresenter::CreateBuffer(int AWidth, int AHeight) {
    TWaylandBackend& Owner = *FWindow.Owner();
    auto Buffer = std::make_unique<TShmBuffer>();
    Buffer->Width = AWidth;
    Buffer->Height = AHeight;
    Buffer->Stride = size_t(AWidth) * 4;
    Buffer->Size = Buffer->Stride * size_t(AHeight);
    Buffer->Format = FWindow.Translucent() ? WL_SHM_FORMAT_ARGB8888 : WL_SHM_FORMAT_XRGB8888;
    const int Fd = memfd_create("tovren-wayland", MFD_CLOEXEC);
    if (Fd < 0) return nullptr;
    if (ftruncate(Fd, off_t(Buffer->Size)) != 0) {
        close(Fd);
        return nullptr;
    }
    void* Data = mmap(nullptr, Buffer->Size, PROT_READ | PROT_WRITE, MAP_SHARED, Fd, 0);
    if (Data == MAP_FAILED) {
        close(Fd);
        return nullptr;
    }
    Buffer->Data = static_cast<uint8_t*>(Data);
    wl_shm_pool* Pool = wl_shm_create_pool(Owner.Shm(), Fd, int32_t(Buffer->Size));
    Buffer->Buffer =
        wl_shm_pool_create_buffer(Pool, 0, AWidth, AHeight, int32_t(Buffer->Stride), Buffer->Format);
    // The buffer keeps the pool's memory; the compositor has its own mapping.
    wl_shm_pool_destroy(Pool);
    close(Fd);
    wl_buffer_add_listener(Buffer->Buffer, &BufferListener, Buffer.get());
    Buffer->Stale.assign(1, RECT{0, 0, AWidth, AHeight});
    return Buffer;
}

void TWaylandPresenter::DestroyBuffer(TShmBuffer& ABuffer) {
    if (ABuffer.Buffer) wl_buffer_destroy(ABuffer.Buffer);
    if (ABuffer.Data) munmap(ABuffer.Data, ABuffer.Size);
    ABuffer.Buffer = nullptr;
    ABuffer.Data = nullptr;
}

void TWaylandPresenter::Close() {
    if (FFrame) wl_callback_destroy(FFrame);
    FFrame = nullptr;
    for (auto& Buffer : FBuffers) DestroyBuffer(*Buffer);
    FBuffers.clear();
    FShownWidth = FShownHeight = 0;
    FKept = nullptr;
    FKeptDamage.clear();
}

void TWaylandPresenter::PixelsChanged() {
    for (auto& Buffer : FBuffers) Buffer->Stale.assign(1, RECT{0, 0, Buffer->Width, Buffer->Height});
    if (FKept) FKeptDamage.assign(1, RECT{0, 0, FKept->Width, FKept->Height});
}

void TWaylandPresenter::OnRelease(void* AData, wl_buffer*) { static_cast<TShmBuffer*>(AData)->Busy = false; }

void TWaylandPresenter::OnFrameDone(void* AData, wl_callback* ACallback, uint32_t) {
    auto* Self = static_cast<TWaylandPresenter*>(AData);
    wl_callback_destroy(ACallback);
    if (Self->FFrame == ACallback) Self->FFrame = nullptr;
    Self->CommitKept();
}

// A buffer of that size and the window's format the compositor does not
// hold: the kept one, a free one, or a new one. Buffers of another size or
// format go once free.
TShmBuffer* TWaylandPresenter::Acquire(int AWidth, int AHeight) {
    const uint32_t Format = FWindow.Translucent() ? WL_SHM_FORMAT_ARGB8888 : WL_SHM_FORMAT_XRGB8888;
    if (FKept && FKept->Width == AWidth && FKept->Height == AHeight && FKept->Format == Format) return FKept;
    if (FKept) {
        // Kept at a size the window no longer has: the next one replaces it.
        FKept = nullptr;
        FKeptDamage.clear();
    }
    const uint64_t Deadline = NowMs() + ReleaseWaitMs;
    for (;;) {
        std::erase_if(FBuffers, [this, AWidth, AHeight, Format](const std::unique_ptr<TShmBuffer>& B) {
            if (B->Busy || (B->Width == AWidth && B->Height == AHeight && B->Format == Format)) return false;
            DestroyBuffer(*B);
            return true;
        });
        for (auto& Buffer : FBuffers)
            if (!Buffer->Busy && Buffer->Format == Format && Buffer->Width == AWidth && Buffer->Height == AHeight)
                return Buffer.get();
        if (FBuffers.size() < MaxBuffers) {
            auto Buffer = CreateBuffer(AWidth, AHeight);
            if (!Buffer) return nullptr;
            FBuffers.push_back(std::move(Buffer));
            return FBuffers.back().get();
        }
        // Every buffer is with the compositor: wait for one to come back.
        TWaylandBackend& Owner = *FWindow.Owner();
        const uint64_t Now = NowMs();
        if (Owner.Lost() || Now >= Deadline) return nullptr;
        Owner.Dispatch(int(Deadline - Now));
        if (!FWindow.Alive()) return nullptr;
    }
}

void TWaylandPresenter::Present(const TPixelView& ABuffer, const std::vector<RECT>& ADirty) {
    if (!FWindow.Alive() || !ABuffer.Bits || ABuffer.Width <= 0 || ABuffer.Height <= 0 || ABuffer.Format.BitCount != 32)
        return;
    std::vector<RECT> Rects;
    for (RECT R : ADirty) {
        R.left = std::max<LONG>(R.left, 0);
        R.top = std::max<LONG>(R.top, 0);
        R.right = std::min<LONG>(R.right, ABuffer.Width);
        R.bottom = std::min<LONG>(R.bottom, ABuffer.Height);
        if (R.left < R.right && R.top < R.bottom) Rects.push_back(R);
    }
    if (Rects.empty()) return;
    TShmBuffer* Target = Acquire(ABuffer.Width, ABuffer.Height);
    if (!Target) return;
    // The buffer gets what changed since it was last written, and what changes now.
    for (const RECT& R : Target->Stale) CopyRect(ABuffer, *Target, R, FWindow);
    for (const RECT& R : Rects) CopyRect(ABuffer, *Target, R, FWindow);
    Target->Stale.clear();
    for (auto& Other : FBuffers) {
        if (Other.get() == Target) continue;
        // A buffer of another size (still with the compositor) holds a
        // picture of another layout: all of it is stale.
        if (Other->Width != Target->Width || Other->Height != Target->Height)
            Other->Stale.assign(1, RECT{0, 0, Other->Width, Other->Height});
        else
            AddRects(Other->Stale, Rects);
    }
    FKept = Target;
    AddRects(FKeptDamage, Rects);
    CommitKept();
}

void TWaylandPresenter::CommitKept() {
    // One commit per frame: the compositor's frame callback says when the
    // last one was shown.
    if (!FKept || FFrame || !FWindow.ReadyToCommit(FKept->Width, FKept->Height)) return;
    TWaylandBackend& Owner = *FWindow.Owner();
    wl_surface* Surface = FWindow.Surface();
    wl_surface_attach(Surface, FKept->Buffer, 0, 0);
    for (const RECT& R : FKeptDamage) {
        if (Owner.HasDamageBuffer())
            wl_surface_damage_buffer(Surface, R.left, R.top, R.right - R.left, R.bottom - R.top);
        else
            wl_surface_damage(Surface, R.left, R.top, R.right - R.left, R.bottom - R.top);
    }
    FFrame = wl_surface_frame(Surface);
    wl_callback_add_listener(FFrame, &FrameListener, this);
    wl_surface_commit(Surface);
    FKept->Busy = true;
    FShownWidth = FKept->Width;
    FShownHeight = FKept->Height;
    FKept = nullptr;
    FKeptDamage.clear();
    ++FFramesShown;
    Owner.Flush();
}

}  // namespace Windows::Backend::Wayland
