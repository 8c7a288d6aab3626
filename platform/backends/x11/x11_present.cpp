// A window's presenter: our 0x00RRGGBB rows are converted into an
// XImage of the visual's format and sent with MIT-SHM where the server shares
// memory with us, with XPutImage otherwise. A window with an ARGB visual gets
// the window's opacity in the alpha of every pixel, with the colour
// premultiplied as the Render extension wants it, and alpha 0 where the
// colour key is.
#include "platform/backends/x11/x11_internal.h"

#include <sys/ipc.h>
#include <sys/shm.h>

#include <bit>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/backends/pixels_internal.h"

namespace Windows::Backend::X11 {

namespace {

constexpr int HostByteOrder = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;

// Where one 8-bit channel goes in a pixel of the visual.
struct TChannel {
    int Shift = 0;
    int Bits = 0;
    explicit TChannel(unsigned long AMask)
        : Shift(AMask ? std::countr_zero(AMask) : 0), Bits(std::popcount(AMask)) {}
    unsigned long Place(unsigned AValue) const {
        const unsigned long Scaled = Bits >= 8 ? (unsigned long)AValue << (Bits - 8) : AValue >> (8 - Bits);
        return Scaled << Shift;
    }
};

// The visual stores pixels exactly as we do (any depth-24 or -32 true-colour
// server on this machine's byte order), alpha, if any, in the top byte.
bool SameLayout(const XImage& AImage, const TPixelFormat& AFormat) {
    return AImage.bits_per_pixel == 32 && AImage.byte_order == HostByteOrder && AFormat.RedMask == 0xFF0000 &&
           AFormat.GreenMask == 0xFF00 && AFormat.BlueMask == 0xFF &&
           (AFormat.AlphaMask == 0 || AFormat.AlphaMask == 0xFF000000);
}

}  // namespace

TX11Backend& TX11Presenter::Owner() const { return *FWindow.Owner(); }

void TX11Presenter::Open() { FGC = XCreateGC(Owner().Dpy(), FWindow.XWindow(), 0, nullptr); }

void TX11Presenter::Close() {
    DestroyImage();
    // Freeing the GC also frees Xlib's memory for it; on a lost connection
    // Xlib drops the request and does only that.
    XFreeGC(Owner().Dpy(), FGC);
    FGC = nullptr;
}

bool TX11Presenter::CreateShmImage(int AWidth, int AHeight) {
    Display* D = Owner().Dpy();
    FShmInfo = XShmSegmentInfo{};
    XImage* Image = XShmCreateImage(D, FWindow.Vis(), unsigned(FWindow.Depth()), ZPixmap, nullptr, &FShmInfo,
                                    unsigned(AWidth), unsigned(AHeight));
    if (!Image) return false;
    const size_t Bytes = size_t(Image->bytes_per_line) * size_t(Image->height);
    FShmInfo.shmid = shmget(IPC_PRIVATE, Bytes, IPC_CREAT | 0600);
    if (FShmInfo.shmid < 0) {
        XDestroyImage(Image);
        return false;
    }
    void* Address = shmat(FShmInfo.shmid, nullptr, 0);
    if (Address == reinterpret_cast<void*>(-1)) {
        shmctl(FShmInfo.shmid, IPC_RMID, nullptr);
        XDestroyImage(Image);
        return false;
    }
    FShmInfo.shmaddr = Image->data = static_cast<char*>(Address);
    FShmInfo.readOnly = False;
    // A server on another machine (or in another IPC namespace) refuses with
    // BadAccess, which comes back asynchronously: wait for the verdict.
    TErrorTrap Trap(D);
    const bool Attached = XShmAttach(D, &FShmInfo);
    const int Error = Trap.Finish();
    // Attached or not, nobody else needs to find the segment by its id; it
    // goes away once both sides have detached.
    shmctl(FShmInfo.shmid, IPC_RMID, nullptr);
    if (!Attached || Error != 0) {
        shmdt(FShmInfo.shmaddr);
        Image->data = nullptr;
        XDestroyImage(Image);
        FShmInfo = XShmSegmentInfo{};
        return false;
    }
    FImage = Image;
    FShmImage = true;
    return true;
}

bool TX11Presenter::EnsureImage(int AWidth, int AHeight) {
    if (FImage && FImage->width == AWidth && FImage->height == AHeight) return true;
    DestroyImage();
    if (Owner().ShmUsable()) {
        if (CreateShmImage(AWidth, AHeight)) return true;
        Owner().DisableShm();
    }
    XImage* Image = XCreateImage(Owner().Dpy(), FWindow.Vis(), unsigned(FWindow.Depth()), ZPixmap, 0, nullptr,
                                 unsigned(AWidth), unsigned(AHeight), 32, 0);
    if (!Image) return false;
    // XDestroyImage frees the data with free().
    Image->data = static_cast<char*>(std::malloc(size_t(Image->bytes_per_line) * size_t(Image->height)));
    if (!Image->data) {
        XDestroyImage(Image);
        return false;
    }
    FImage = Image;
    return true;
}

void TX11Presenter::DestroyImage() {
    if (!FImage) return;
    if (FShmImage) {
        // Requests run in order: a put still pending is done before the detach.
        if (!Owner().Lost()) XShmDetach(Owner().Dpy(), &FShmInfo);
        shmdt(FShmInfo.shmaddr);
        FImage->data = nullptr;
        FShmInfo = XShmSegmentInfo{};
    }
    XDestroyImage(FImage);
    FImage = nullptr;
    FShmImage = false;
    FShmPending = false;
}

void TX11Presenter::WaitShmIdle() {
    if (!FShmPending) return;
    FShmPending = false;
    if (Owner().Lost()) return;
    // The server may still be reading the segment we are about to write. Its
    // completion event is often queued already; when not, a round trip proves
    // that the put is done.
    Display* D = Owner().Dpy();
    XEvent Event;
    if (XCheckTypedWindowEvent(D, FWindow.XWindow(), Owner().ShmCompletionType(), &Event)) return;
    XSync(D, False);
    XCheckTypedWindowEvent(D, FWindow.XWindow(), Owner().ShmCompletionType(), &Event);
}

void TX11Presenter::Convert(const TPixelView& ABuffer, const RECT& ARect) {
    XImage* Image = FImage;
    const TPixelFormat& Format = FWindow.Format();
    const int Width = ARect.right - ARect.left;
    if (FWindow.Argb()) {
        const unsigned Alpha = FWindow.Alpha();
        const std::optional<uint32_t>& Key = FWindow.ColorKey();
        const TChannel Red(Format.RedMask), Green(Format.GreenMask), Blue(Format.BlueMask), A(Format.AlphaMask);
        const bool Same = SameLayout(*Image, Format);
        for (int Y = ARect.top; Y < ARect.bottom; ++Y) {
            const auto* Row = reinterpret_cast<const uint32_t*>(ABuffer.Bits + size_t(Y) * ABuffer.Stride);
            auto* Out = reinterpret_cast<uint32_t*>(Image->data + size_t(Y) * size_t(Image->bytes_per_line));
            for (int X = ARect.left; X < ARect.right; ++X) {
                const uint32_t P = Premultiplied(Row[X], Alpha, Key);
                if (Same)
                    Out[X] = P;
                else
                    XPutPixel(Image, X, Y,
                              A.Place(P >> 24) | Red.Place((P >> 16) & 0xFF) | Green.Place((P >> 8) & 0xFF) |
                                  Blue.Place(P & 0xFF));
            }
        }
        return;
    }
    if (SameLayout(*Image, Format)) {
        // Copy rows.
        for (int Y = ARect.top; Y < ARect.bottom; ++Y)
            std::memcpy(Image->data + size_t(Y) * size_t(Image->bytes_per_line) + size_t(ARect.left) * 4,
                        ABuffer.Bits + size_t(Y) * ABuffer.Stride + size_t(ARect.left) * 4, size_t(Width) * 4);
        return;
    }
    const TChannel Red(Format.RedMask), Green(Format.GreenMask), Blue(Format.BlueMask);
    for (int Y = ARect.top; Y < ARect.bottom; ++Y) {
        const auto* Row = reinterpret_cast<const uint32_t*>(ABuffer.Bits + size_t(Y) * ABuffer.Stride);
        for (int X = ARect.left; X < ARect.right; ++X) {
            const uint32_t C = Row[X];
            const unsigned long Pixel =
                Red.Place((C >> 16) & 0xFF) | Green.Place((C >> 8) & 0xFF) | Blue.Place(C & 0xFF);
            XPutPixel(Image, X, Y, Pixel);
        }
    }
}

bool TX11Presenter::PutDirect(const TPixelView& ABuffer, const std::vector<RECT>& ARects) {
    Display* D = Owner().Dpy();
    // A header over the caller's rows; XPutImage has sent them when it returns.
    XImage* Image = XCreateImage(D, FWindow.Vis(), unsigned(FWindow.Depth()), ZPixmap, 0,
                                 reinterpret_cast<char*>(const_cast<uint8_t*>(ABuffer.Bits)), unsigned(ABuffer.Width),
                                 unsigned(ABuffer.Height), 32, int(ABuffer.Stride));
    if (!Image) return false;
    const bool Usable = SameLayout(*Image, FWindow.Format());
    if (Usable)
        for (const RECT& R : ARects)
            XPutImage(D, FWindow.XWindow(), FGC, Image, R.left, R.top, R.left, R.top, unsigned(R.right - R.left),
                      unsigned(R.bottom - R.top));
    Image->data = nullptr;  // the buffer is not ours to free
    XDestroyImage(Image);
    return Usable;
}

void TX11Presenter::Present(const TPixelView& ABuffer, const std::vector<RECT>& ADirty) {
    if (!FWindow.Alive() || !ABuffer.Bits || ABuffer.Width <= 0 || ABuffer.Height <= 0) return;
    std::vector<RECT> Rects;
    RECT Union{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
    long long Area = 0;
    for (RECT R : ADirty) {
        R.left = std::max<LONG>(R.left, 0);
        R.top = std::max<LONG>(R.top, 0);
        R.right = std::min<LONG>(R.right, ABuffer.Width);
        R.bottom = std::min<LONG>(R.bottom, ABuffer.Height);
        if (R.left >= R.right || R.top >= R.bottom) continue;
        Rects.push_back(R);
        Area += (long long)(R.right - R.left) * (R.bottom - R.top);
        Union = RECT{std::min(Union.left, R.left), std::min(Union.top, R.top), std::max(Union.right, R.right),
                     std::max(Union.bottom, R.bottom)};
    }
    if (Rects.empty()) return;
    // One request for the whole flush, unless the rectangles lie so far apart
    // that their bounding box would carry mostly pixels that did not change.
    const long long UnionArea = (long long)(Union.right - Union.left) * (Union.bottom - Union.top);
    if (Rects.size() > 1 && UnionArea <= 2 * Area) Rects.assign(1, Union);
    const bool Shm = (FShmImage || UnionArea >= Owner().ShmMinPixels()) && Owner().ShmUsable();
    // The buffer's top bytes are 0, which an ARGB window would show as
    // transparent: its pixels always go through Convert.
    if (!Shm && !FDirectUnusable && !FWindow.Argb()) {
        if (PutDirect(ABuffer, Rects)) {
            if (FExposed) ++FFramesShown;
            XFlush(Owner().Dpy());
            return;
        }
        FDirectUnusable = true;
    }
    if (!EnsureImage(ABuffer.Width, ABuffer.Height)) return;
    WaitShmIdle();
    for (const RECT& R : Rects) Convert(ABuffer, R);

    Display* D = Owner().Dpy();
    const ::Window Target = FWindow.XWindow();
    for (size_t I = 0; I < Rects.size(); ++I) {
        const RECT& R = Rects[I];
        const unsigned Width = unsigned(R.right - R.left), Height = unsigned(R.bottom - R.top);
        if (FShmImage) {
            // Only the last put asks for a completion: it tells that the server
            // is done with the segment.
            const bool Last = I + 1 == Rects.size();
            XShmPutImage(D, Target, FGC, FImage, R.left, R.top, R.left, R.top, Width, Height, Last ? True : False);
        } else {
            XPutImage(D, Target, FGC, FImage, R.left, R.top, R.left, R.top, Width, Height);
        }
    }
    FShmPending = FShmImage;
    if (FExposed) ++FFramesShown;
    XFlush(D);
}

}  // namespace Windows::Backend::X11
