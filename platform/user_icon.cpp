// Icons: icon (.ico) files read into 32-bit ARGB images behind checked HICON
// handles, and what windows do with WM_SETICON and WM_GETICON.
//
// An icon file is a directory (6 bytes: 0, 1 for an icon, the number of images)
// followed by one 16-byte entry per image (width and height, 0 meaning 256,
// colour count, planes, bits per pixel, the image's size and where it starts),
// and the images: each a BITMAPINFOHEADER whose height counts both halves, the
// colour table, the colour (XOR) pixels and a 1-bit AND mask, both bottom-up with
// rows padded to 4 bytes. Every number in the file is checked against its size
// before it is used.
#include <cstdlib>
#include <cstring>

#include "platform/handles.h"
#include "platform/user_internal.h"

namespace Windows::User {

namespace {

struct TIconObject {
    int Width = 0, Height = 0;
    std::vector<uint32_t> Pixels;  // 0xAARRGGBB, top-down
};

// Never destroyed, as the other handle tables.
Handles::THandleTable<const TIconObject>& Icons() {
    static auto* Table = new Handles::THandleTable<const TIconObject>(Handles::THandleType::Icon);
    return *Table;
}

constexpr size_t DirectorySize = 6;
constexpr size_t EntrySize = 16;
constexpr size_t InfoHeaderSize = 40;
constexpr int MaxSide = 256;

uint32_t Read16(const uint8_t* P) { return uint32_t(P[0]) | uint32_t(P[1]) << 8; }
uint32_t Read32(const uint8_t* P) { return Read16(P) | Read16(P + 2) << 16; }

// One image of the file, as its directory entry describes it.
struct TEntry {
    int Width = 0, Height = 0;
    int Colors = 0;  // what the entry says: 0 for 256 or more
    int BitCount = 0;
    const uint8_t* Data = nullptr;
    size_t Size = 0;
};

size_t RowBytes(int AWidth, int ABitCount) { return ((size_t(AWidth) * size_t(ABitCount) + 31) / 32) * 4; }

bool IsPng(const TEntry& AEntry) {
    static const uint8_t Signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    return AEntry.Size >= sizeof(Signature) && std::memcmp(AEntry.Data, Signature, sizeof(Signature)) == 0;
}

// The bits per pixel an image has: its header's when it can be read, else the entry's.
int DepthOf(const TEntry& AEntry) {
    if (!IsPng(AEntry) && AEntry.Size >= InfoHeaderSize) return int(Read16(AEntry.Data + 14));
    if (AEntry.BitCount) return AEntry.BitCount;
    return AEntry.Colors ? 4 : 8;
}

// The directory's entries; false when the directory or an entry does not fit the file.
bool ReadDirectory(const uint8_t* AData, size_t ASize, std::vector<TEntry>& AEntries) {
    if (ASize < DirectorySize || Read16(AData) != 0 || Read16(AData + 2) != 1) return false;
    const size_t Count = Read16(AData + 4);
    if (Count == 0 || Count > (ASize - DirectorySize) / EntrySize) return false;
    for (size_t I = 0; I < Count; ++I) {
        const uint8_t* E = AData + DirectorySize + I * EntrySize;
        TEntry Entry;
        Entry.Width = E[0] ? E[0] : MaxSide;
        Entry.Height = E[1] ? E[1] : MaxSide;
        Entry.Colors = E[2];
        Entry.BitCount = int(Read16(E + 6));
        const size_t Size = Read32(E + 8), Offset = Read32(E + 12);
        if (Offset > ASize || Size > ASize - Offset || Size == 0) return false;
        Entry.Data = AData + Offset;
        Entry.Size = Size;
        AEntries.push_back(Entry);
    }
    return true;
}

// The entry closest to 32 x 32, of those the deepest.
const TEntry& ChooseEntry(const std::vector<TEntry>& AEntries) {
    const TEntry* Best = &AEntries[0];
    auto Distance = [](const TEntry& E) { return std::abs(E.Width - 32) + std::abs(E.Height - 32); };
    for (const TEntry& E : AEntries) {
        if (Distance(E) < Distance(*Best) || (Distance(E) == Distance(*Best) && DepthOf(E) > DepthOf(*Best)))
            Best = &E;
    }
    return *Best;
}

uint32_t Opaque(uint8_t ABlue, uint8_t AGreen, uint8_t ARed) {
    return 0xFF000000u | uint32_t(ARed) << 16 | uint32_t(AGreen) << 8 | ABlue;
}

// Decodes a bitmap image; false when its header or sizes do not hold together.
bool DecodeImage(const TEntry& AEntry, TIconObject& AIcon) {
    const uint8_t* P = AEntry.Data;
    const size_t Size = AEntry.Size;
    if (Size < InfoHeaderSize) return false;
    const size_t HeaderSize = Read32(P);
    const int32_t Width = int32_t(Read32(P + 4));
    const int32_t DoubleHeight = int32_t(Read32(P + 8));
    const uint32_t Planes = Read16(P + 12), BitCount = Read16(P + 14);
    const uint32_t Compression = Read32(P + 16), ColorsUsed = Read32(P + 32);
    if (HeaderSize < InfoHeaderSize || HeaderSize > Size || Planes != 1 || Compression != BI_RGB) return false;
    // The height counts the colour pixels and the mask; the entry must agree with the header.
    if (Width != AEntry.Width || DoubleHeight != 2 * AEntry.Height) return false;
    if (BitCount != 1 && BitCount != 4 && BitCount != 8 && BitCount != 24 && BitCount != 32) return false;
    const int Height = AEntry.Height;

    size_t Colors = 0;
    if (BitCount <= 8) {
        Colors = size_t(1) << BitCount;
        if (ColorsUsed != 0) {
            if (ColorsUsed > Colors) return false;
            Colors = ColorsUsed;
        }
    }
    const size_t XorStride = RowBytes(Width, int(BitCount)), MaskStride = RowBytes(Width, 1);
    const size_t PaletteAt = HeaderSize, XorAt = PaletteAt + Colors * 4;
    const size_t MaskAt = XorAt + XorStride * size_t(Height), End = MaskAt + MaskStride * size_t(Height);
    // A 32-bit image with alpha may come without its mask; every other needs one.
    const bool HasMask = End <= Size;
    if (!HasMask && (BitCount != 32 || MaskAt > Size)) return false;

    AIcon.Width = Width;
    AIcon.Height = Height;
    AIcon.Pixels.assign(size_t(Width) * size_t(Height), 0);
    bool AnyAlpha = false;
    for (int Y = 0; Y < Height; ++Y) {
        const uint8_t* Row = P + XorAt + size_t(Height - 1 - Y) * XorStride;
        uint32_t* Out = &AIcon.Pixels[size_t(Y) * size_t(Width)];
        for (int X = 0; X < Width; ++X) {
            if (BitCount == 32) {
                const uint8_t* Q = Row + size_t(X) * 4;
                Out[X] = uint32_t(Q[3]) << 24 | uint32_t(Q[2]) << 16 | uint32_t(Q[1]) << 8 | Q[0];
                AnyAlpha |= Q[3] != 0;
            } else if (BitCount == 24) {
                const uint8_t* Q = Row + size_t(X) * 3;
                Out[X] = Opaque(Q[0], Q[1], Q[2]);
            } else {
                const size_t Bit = size_t(X) * BitCount;
                const unsigned Index = (Row[Bit / 8] >> (8 - BitCount - Bit % 8)) & ((1u << BitCount) - 1);
                // An index past the colour table reads as black, as the system does.
                if (Index < Colors) {
                    const uint8_t* Q = P + PaletteAt + size_t(Index) * 4;
                    Out[X] = Opaque(Q[0], Q[1], Q[2]);
                } else {
                    Out[X] = Opaque(0, 0, 0);
                }
            }
        }
    }
    if (BitCount == 32 && AnyAlpha) {
        for (uint32_t& Pixel : AIcon.Pixels)
            if ((Pixel >> 24) == 0) Pixel = 0;
        return true;
    }
    if (!HasMask) return false;  // 32 bits without alpha: the mask was needed
    for (int Y = 0; Y < Height; ++Y) {
        const uint8_t* Row = P + MaskAt + size_t(Height - 1 - Y) * MaskStride;
        uint32_t* Out = &AIcon.Pixels[size_t(Y) * size_t(Width)];
        for (int X = 0; X < Width; ++X) {
            if ((Row[X / 8] >> (7 - X % 8)) & 1)
                Out[X] = 0;
            else
                Out[X] |= 0xFF000000u;
        }
    }
    return true;
}

// The pixels of the icon a window shows (the big one, else the small one);
// empty when it has none or they are gone.
void ShowIcon(const PWindow& AWindow) {
    if (!AWindow->Native) return;
    std::shared_ptr<const TIconObject> Icon = Icons().Find(AWindow->BigIcon);
    if (!Icon) Icon = Icons().Find(AWindow->SmallIcon);
    if (Icon) {
        // The icon's pixels are never written through the view.
        auto* Bits = reinterpret_cast<uint8_t*>(const_cast<uint32_t*>(Icon->Pixels.data()));
        AWindow->Native->SetIcon(Bgrx32View(Bits, Icon->Width, Icon->Height, size_t(Icon->Width) * 4));
    } else {
        AWindow->Native->SetIcon(TPixelView());
    }
}

}  // namespace

LRESULT IconMessage(const PWindow& AWindow, UINT AMsg, WPARAM AWParam, LPARAM ALParam) {
    if (AMsg == WM_GETICON) {
        TTreeLock Lock = LockTree();
        if (AWParam == ICON_BIG) return LRESULT(AWindow->BigIcon);
        if (AWParam == ICON_SMALL || AWParam == ICON_SMALL2) return LRESULT(AWindow->SmallIcon);
        return 0;
    }
    const auto Icon = HICON(ALParam);
    if ((AWParam != ICON_BIG && AWParam != ICON_SMALL) || (Icon != 0 && !Icons().Contains(Icon))) {
        SetLastError(Icon != 0 && !Icons().Contains(Icon) ? ERROR_INVALID_HANDLE : ERROR_INVALID_PARAMETER);
        return 0;
    }
    HICON Previous;
    {
        TTreeLock Lock = LockTree();
        HICON& Slot = AWParam == ICON_BIG ? AWindow->BigIcon : AWindow->SmallIcon;
        Previous = Slot;
        Slot = Icon;
    }
    ShowIcon(AWindow);
    return LRESULT(Previous);
}

size_t IconObjectCount() { return Icons().Count(); }

}  // namespace Windows::User

namespace Windows {

using namespace User;

HICON CreateIconFromIcoFile(const void* AData, size_t ASize) {
    if (!AData) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::vector<TEntry> Entries;
    auto Icon = std::make_shared<TIconObject>();
    if (!ReadDirectory(static_cast<const uint8_t*>(AData), ASize, Entries)) {
        SetLastError(ERROR_INVALID_DATA);
        return 0;
    }
    const TEntry& Entry = ChooseEntry(Entries);
    if (IsPng(Entry) || !DecodeImage(Entry, *Icon)) {
        SetLastError(ERROR_INVALID_DATA);
        return 0;
    }
    const HICON Handle = Icons().Insert(std::move(Icon));
    if (!Handle) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return Handle;
}

HICON LoadIconA(HINSTANCE AInstance, const char* AName) {
    const HRSRC Resource = FindResourceA(AInstance, AName, RT_GROUP_ICON);
    if (!Resource) return 0;
    const void* Data = LockResource(Resource);
    const DWORD Size = SizeofResource(AInstance, Resource);
    if (!Data) return 0;
    return CreateIconFromIcoFile(Data, Size);
}

BOOL DestroyIcon(HICON AIcon) {
    if (!Icons().Erase(AIcon)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

BOOL GetIconPixels(HICON AIcon, int* AWidth, int* AHeight, std::vector<uint32_t>* AArgb) {
    std::shared_ptr<const TIconObject> Icon = Icons().Find(AIcon);
    if (!Icon) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (AWidth) *AWidth = Icon->Width;
    if (AHeight) *AHeight = Icon->Height;
    if (AArgb) *AArgb = Icon->Pixels;
    return TRUE;
}

}  // namespace Windows
