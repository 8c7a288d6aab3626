#include "frame/frame.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace frame {

TOVREN_IMPLEMENT_CLASS_NOPROPS(TFrame)

namespace {
// The 44-byte header of a 24-bit bottom-up image (the one colour-table entry is unused).
void WriteHeader(Windows::BITMAPINFO& AInfo, int AWidth, int AHeight) {
    std::memset(&AInfo, 0, sizeof(AInfo));
    Windows::BITMAPINFOHEADER& H = AInfo.bmiHeader;
    H.biSize = sizeof(Windows::BITMAPINFOHEADER);
    H.biWidth = AWidth;
    H.biHeight = AHeight;
    H.biPlanes = 1;
    H.biBitCount = 24;
    H.biCompression = Windows::BI_RGB;
    H.biSizeImage = static_cast<Windows::DWORD>(Stride24(AWidth) * AHeight);
}

Windows::HDC CanvasHandle(Graphics::TCanvas* ACanvas) { return ACanvas ? ACanvas->Handle() : 0; }
}  // namespace

TFrame::TFrame(Graphics::TCanvas* ACanvas, int AWidth, int AHeight) : FWidth(AWidth), FHeight(AHeight) {
    // The canvas may refuse its device context (a control without a parent
    // window raises): ask before anything is allocated.
    const Windows::HDC DC = CanvasHandle(ACanvas);
    FStride = Stride24(AWidth);
    FImageSize = FStride * AHeight;
    FHeader = new Windows::BITMAPINFO;
    WriteHeader(*FHeader, AWidth, AHeight);
    // A negative height would ask the platform for a top-down section, which the
    // row conventions here do not describe: such a frame has no bitmap.
    if (AWidth > 0 && AHeight > 0) {
        void* Bits = nullptr;
        FBitmap = Windows::CreateDIBSection(DC, FHeader, Windows::DIB_RGB_COLORS, &Bits, 0, 0);
        FBits = FBitmap ? static_cast<uint8_t*>(Bits) : nullptr;
    }
    FDC = DC;
}

TFrame::~TFrame() {
    Windows::DeleteObject(FBitmap);
    delete FHeader;
}

void TFrame::Fill(TPixel AValue) {
    if (FBitmap == 0) return;
    const uint8_t B = AValue & 0xFF, G = (AValue >> 8) & 0xFF, R = (AValue >> 16) & 0xFF;
    // Build the first row pixel by pixel, then copy its pixel bytes (not its
    // padding) to every other row.
    uint8_t* Row = FBits;
    for (int X = 0; X < FWidth; ++X) {
        Row[3 * X] = B;
        Row[3 * X + 1] = G;
        Row[3 * X + 2] = R;
    }
    const size_t RowBytes = static_cast<size_t>(FWidth) * 3;
    uint8_t* P = FBits + FStride;
    for (int Y = 1; Y < FHeight; ++Y, P += FStride) std::memcpy(P, Row, RowBytes);
}

void TFrame::Plot(int X, int Y, TPixel AValue) {
    if (FBitmap == 0 || static_cast<unsigned>(X) >= static_cast<unsigned>(FWidth) ||
        static_cast<unsigned>(Y) >= static_cast<unsigned>(FHeight))
        return;
    uint8_t* P = FBits + static_cast<intptr_t>(Y) * FStride + X * 3;
    P[0] = AValue & 0xFF;
    P[1] = (AValue >> 8) & 0xFF;
    P[2] = (AValue >> 16) & 0xFF;
}

TPixel TFrame::GetPixel(int X, int Y) const {
    if (FBitmap == 0 || static_cast<unsigned>(X) >= static_cast<unsigned>(FWidth) ||
        static_cast<unsigned>(Y) >= static_cast<unsigned>(FHeight))
        return 0;
    const uint8_t* P = FBits + static_cast<intptr_t>(Y) * FStride + X * 3;
    return TPixel(P[0]) | (TPixel(P[1]) << 8) | (TPixel(P[2]) << 16);
}

Windows::DWORD TFrame::Draw(Graphics::TCanvas* ACanvas, int X, int Y) {
    return DrawDC(CanvasHandle(ACanvas), X, Y);
}

Windows::DWORD TFrame::DrawDC(Windows::HDC ADC, int X, int Y) {
    Windows::StretchDIBits(ADC, X, Y, FWidth, FHeight, 0, 0, FWidth, FHeight, FBits, FHeader,
                           Windows::DIB_RGB_COLORS, Windows::SRCCOPY);
    return Windows::GetLastError();
}

Windows::DWORD TFrame::DrawEx(Graphics::TCanvas* ACanvas, int X, int Y, int AWidth, int AHeight) {
    Windows::StretchDIBits(CanvasHandle(ACanvas), X, Y, AWidth, AHeight, 0, 0, FWidth, FHeight, FBits, FHeader,
                           Windows::DIB_RGB_COLORS, Windows::SRCCOPY);
    return Windows::GetLastError();
}

void TFrame::CopyFromBitmap(Graphics::TBitmap* ABitmap) {
    if (ABitmap == nullptr || FBitmap == 0) return;
    const Windows::HBITMAP Source = ABitmap->Handle();
    if (Source == 0) return;
    Windows::DWORD InfoSize = 0, ImageSize = 0;
    Graphics::GetDIBSizes(Source, InfoSize, ImageSize);
    if (InfoSize < sizeof(Windows::BITMAPINFOHEADER) || ImageSize == 0) return;
    // The header GetDIB returns describes the block in the bitmap's own format,
    // so the platform converts any depth into the frame's 24 bits per pixel.
    std::vector<uint8_t> Info(std::max<size_t>(InfoSize, sizeof(Windows::BITMAPINFO)), 0), Pixels(ImageSize, 0);
    if (!Graphics::GetDIB(Source, ABitmap->Palette(), Info.data(), Pixels.data())) return;
    auto* Header = reinterpret_cast<Windows::BITMAPINFO*>(Info.data());
    Windows::SetDIBits(FDC, FBitmap, 0, static_cast<Windows::UINT>(ABitmap->Height()), Pixels.data(), Header,
                       Windows::DIB_RGB_COLORS);
}

void Initialization() {}
void Finalization() {}

}  // namespace frame
