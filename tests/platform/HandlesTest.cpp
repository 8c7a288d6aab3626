// Handle tables and the handle checks every gdi call makes.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "TestFonts.h"
#include "GdiHelpers.h"
#include "platform/handles.h"

namespace {

using namespace Windows;
using namespace GdiTest;
using Windows::Handles::THandleTable;
using Windows::Handles::THandleType;

TEST(HandleTable, StaleAndForeignHandlesAreRejected) {
    THandleTable<int> Table(THandleType::Window);
    THandleTable<int> Other(THandleType::Menu);
    // A single insertion into an empty table, so the slot compared below is the first one handed
    // out.
    uint32_t A = Table.Insert(std::make_shared<int>(1));
    ASSERT_NE(A, 0u);
    EXPECT_EQ(*Table.Find(A), 1);
    EXPECT_EQ(Table.Find(0), nullptr);
    EXPECT_EQ(Other.Find(A), nullptr) << "same slot, other type";
    // The low 16 bits carry the slot. Both tables gave out their first one, so the two handles
    // differ only in the upper bits.
    EXPECT_EQ(Other.Insert(std::make_shared<int>(9)) & 0xFFFF, A & 0xFFFF);
    // The slot in Other is now occupied, so this lookup can be refused only because the upper bits
    // do not match.
    EXPECT_EQ(Other.Find(A), nullptr);

    auto Held = Table.Find(A);
    // Erase hands back the removed object, and null when the handle is not live, as the repeated
    // call below shows.
    EXPECT_EQ(*Table.Erase(A), 1);
    EXPECT_EQ(*Held, 1) << "an erased object lives while someone holds it";
    EXPECT_EQ(Table.Find(A), nullptr);
    EXPECT_EQ(Table.Erase(A), nullptr);

    // The slot comes back with a new generation: the old handle stays dead.
    uint32_t B = Table.Insert(std::make_shared<int>(2));
    EXPECT_EQ(B & 0xFFFF, A & 0xFFFF);
    // Only the upper bits changed. Without that, a caller still holding A would silently reach the
    // new object.
    EXPECT_NE(B, A);
    EXPECT_EQ(Table.Find(A), nullptr);
    EXPECT_EQ(*Table.Find(B), 2);
    EXPECT_EQ(Table.Count(), 1u);
}

TEST(HandleTable, ConcurrentInsertAndErase) {
    THandleTable<int> Table(THandleType::Window);
    std::vector<std::thread> Threads;
    std::atomic<int> Failures{0};
    for (int T = 0; T < 4; ++T)
        Threads.emplace_back([&, T] {
            for (int I = 0; I < 2000; ++I) {
                uint32_t H = Table.Insert(std::make_shared<int>(T * 10000 + I));
                auto P = Table.Find(H);
                if (!P || *P != T * 10000 + I) ++Failures;
                // Erase runs first, then Find must come back empty, even if another thread has
                // taken over the freed slot in between.
                if (!Table.Erase(H) || Table.Find(H)) ++Failures;
            }
        });
    // All threads have to finish before the counters are read and before Table, which they use by
    // reference, goes away.
    for (auto& T : Threads) T.join();
    EXPECT_EQ(Failures, 0);
    EXPECT_EQ(Table.Count(), 0u);
}

// Every call that takes a handle, fed a bad one in place of the handle under test.
struct TBadHandleCase {
    // More than a label: Cases() searches it for "Source" and "Bitmap" to choose the good handle,
    // and one test skips the two deleting calls by name. Renaming a case can change what it tests.
    std::string Name;
    bool ExpectsDC;  // the handle under test should be a DC (else a GDI object)
    // Also set for FillRect.Brush, where 0 selects the DC's current brush. The zero handle is then
    // skipped, since the call would rightly succeed.
    bool ZeroAllowed;  // 0 means "no DC" there and is legitimate
    std::function<bool(uint32_t)> Call;  // true if the call succeeded
    uint32_t Good = 0;  // a handle the call accepts (set by the fixture)
    bool AnyType = false;  // takes DCs and objects alike: no handle is foreign to it
};

// Holds live objects for every call in the table. One test passes each call bad handles and
// expects ERROR_INVALID_HANDLE, the other passes good ones to show that the remaining arguments
// are valid.
class BadHandles : public ::testing::Test {
protected:
    TTarget Target{4, 4};
    // A second DC with its own bitmap is needed because a bitmap can be selected into only one DC
    // at a time. It serves as blit source and as the bitmap for the DIB calls.
    TTarget Other{4, 4};
    TDib Dib = MakeDib24(4, 4, Pattern);
    HBRUSH Brush = CreateSolidBrush(RGB(1, 2, 3));

    void SetUp() override { TestFonts::Pin(); }
    ~BadHandles() override { DeleteObject(Brush); }

    std::vector<TBadHandleCase> Cases() {
        HDC DC = Target.DC;
        HBITMAP Bmp = Other.Bitmap;
        // The lambdas keep copies of Info and Bits, which point into the fixture's Dib. The list
        // may therefore outlive this function but not the fixture.
        const BITMAPINFO* Info = Dib.Header();
        const void* Bits = Dib.Bits.data();
        RECT R{0, 0, 2, 2};
        // Shared ownership keeps the buffer alive inside the copied lambdas after Cases() returns.
        // Four rows of 12 bytes need 48, so there is ample room.
        auto Buf = std::make_shared<std::vector<uint8_t>>(4 * 4 * 4 + 1024);
        std::vector<TBadHandleCase> List = {
            {"DeleteDC", true, false, [](uint32_t H) { return DeleteDC(H) != 0; }},
            {"SelectObject.DC", true, false, [this](uint32_t H) { return SelectObject(H, Brush) != 0; }},
            {"GetCurrentObject", true, false, [](uint32_t H) { return GetCurrentObject(H, OBJ_BRUSH) != 0; }},
            {"SetPixel", true, false, [](uint32_t H) { return SetPixel(H, 0, 0, 0) != CLR_INVALID; }},
            {"GetPixel", true, false, [](uint32_t H) { return GetPixel(H, 0, 0) != CLR_INVALID; }},
            {"FillRect.DC", true, false, [this, R](uint32_t H) { return FillRect(H, &R, Brush) != 0; }},
            {"Rectangle", true, false, [](uint32_t H) { return Rectangle(H, 0, 0, 2, 2) != 0; }},
            {"BitBlt.Dest", true, false, [=](uint32_t H) { return BitBlt(H, 0, 0, 2, 2, DC, 0, 0, SRCCOPY) != 0; }},
            {"BitBlt.Source", true, false, [=](uint32_t H) { return BitBlt(DC, 0, 0, 2, 2, H, 0, 0, SRCCOPY) != 0; }},
            {"StretchBlt.Dest", true, false,
             [=](uint32_t H) { return StretchBlt(H, 0, 0, 2, 2, DC, 0, 0, 1, 1, SRCCOPY) != 0; }},
            {"StretchBlt.Source", true, false,
             [=](uint32_t H) { return StretchBlt(DC, 0, 0, 2, 2, H, 0, 0, 1, 1, SRCCOPY) != 0; }},
            {"StretchDIBits", true, false,
             [=](uint32_t H) {
                 return StretchDIBits(H, 0, 0, 4, 4, 0, 0, 4, 4, Bits, Info, DIB_RGB_COLORS, SRCCOPY) != 0;
             }},
            {"CreateCompatibleDC", true, true,
             [](uint32_t H) {
                 HDC D = CreateCompatibleDC(H);
                 // On success the new DC is deleted at once so that the call leaks nothing. D is a
                 // plain number, so comparing it afterwards is fine.
                 if (D) DeleteDC(D);
                 return D != 0;
             }},
            {"CreateDIBSection.DC", true, true,
             [=](uint32_t H) {
                 void* P;
                 HBITMAP B = CreateDIBSection(H, Info, DIB_RGB_COLORS, &P, 0, 0);
                 if (B) DeleteObject(B);
                 return B != 0;
             }},
            {"SetDIBits.DC", true, true,
             [=](uint32_t H) { return SetDIBits(H, Bmp, 0, 4, Bits, Info, DIB_RGB_COLORS) != 0; }},
            {"GetDIBits.DC", true, true,
             [=](uint32_t H) {
                 // GetDIBits wants a header it may write to. The cast is valid because the bytes
                 // belong to the non-const Dib member.
                 return GetDIBits(H, Bmp, 0, 4, Buf->data(), const_cast<BITMAPINFO*>(Info), DIB_RGB_COLORS) != 0;
             }},
            {"DeleteObject", false, false, [](uint32_t H) { return DeleteObject(H) != 0; }},
            {"GetObjectType", false, false, [](uint32_t H) { return GetObjectType(H) != 0; }, 0, true},
            {"GetObjectA", false, false,
             [](uint32_t H) {
                 // GetObjectA fills in a structure that depends on the object's type, so the
                 // largest one for bitmaps is offered, which also holds a brush's.
                 DIBSECTION S;
                 return GetObjectA(H, sizeof(S), &S) != 0;
             }},
            {"SelectObject.Object", false, false, [=](uint32_t H) { return SelectObject(DC, H) != 0; }},
            {"SetTextColor", true, false, [](uint32_t H) { return SetTextColor(H, 0) != CLR_INVALID; }},
            {"GetTextColor", true, false, [](uint32_t H) { return GetTextColor(H) != CLR_INVALID; }},
            {"SetBkColor", true, false, [](uint32_t H) { return SetBkColor(H, 0) != CLR_INVALID; }},
            {"GetBkColor", true, false, [](uint32_t H) { return GetBkColor(H) != CLR_INVALID; }},
            {"SetBkMode", true, false, [](uint32_t H) { return SetBkMode(H, TRANSPARENT) != 0; }},
            {"GetBkMode", true, false, [](uint32_t H) { return GetBkMode(H) != 0; }},
            {"TextOutA", true, false, [](uint32_t H) { return TextOutA(H, 0, 0, "a", 1) != 0; }},
            {"DrawTextA", true, false,
             [R](uint32_t H) {
                 // The captured R is const inside the lambda, while DrawTextA takes a rectangle it
                 // may modify, so it gets a copy.
                 RECT Box = R;
                 return DrawTextA(H, "a", 1, &Box, 0) != 0;
             }},
            {"GetTextExtentPoint32A", true, false,
             [](uint32_t H) {
                 SIZE S;
                 return GetTextExtentPoint32A(H, "a", 1, &S) != 0;
             }},
            {"GetTextMetricsA", true, false,
             [](uint32_t H) {
                 TEXTMETRICA M;
                 return GetTextMetricsA(H, &M) != 0;
             }},
            {"FillRect.Brush", false, true, [=](uint32_t H) { return FillRect(DC, &R, H) != 0; }},
            {"SetDIBits.Bitmap", false, false,
             [=](uint32_t H) { return SetDIBits(0, H, 0, 4, Bits, Info, DIB_RGB_COLORS) != 0; }},
            {"GetDIBits.Bitmap", false, false,
             [=](uint32_t H) {
                 // The DC argument is 0, which is allowed here, so the bitmap handle is the only
                 // one that can be rejected.
                 return GetDIBits(0, H, 0, 4, Buf->data(), const_cast<BITMAPINFO*>(Info), DIB_RGB_COLORS) != 0;
             }},
        };
        for (TBadHandleCase& C : List) {
            // For example, BitBlt.Source gets Other.DC because Target.DC is already the
            // destination, SetDIBits.Bitmap gets the bitmap, and FillRect.Brush falls through to
            // Brush.
            if (C.ExpectsDC)
                C.Good = C.Name.find("Source") != std::string::npos ? Other.DC : Target.DC;
            else
                C.Good = C.Name.find("Bitmap") != std::string::npos ? Bmp : Brush;
        }
        return List;
    }
};

TEST_F(BadHandles, FailWithInvalidHandle) {
    // Stale: handles of objects that existed and were deleted.
    HDC DeadDC = CreateCompatibleDC(0);
    // Each object is checked to have been deleted, otherwise its handle would still be live and
    // the stale cases would test nothing.
    ASSERT_TRUE(DeleteDC(DeadDC));
    void* P;
    HBITMAP DeadBitmap = CreateDIBSection(0, Dib.Header(), DIB_RGB_COLORS, &P, 0, 0);
    ASSERT_TRUE(DeleteObject(DeadBitmap));
    HBRUSH DeadBrush = CreateSolidBrush(0);
    ASSERT_TRUE(DeleteObject(DeadBrush));
    const LOGFONTA Font{};
    HFONT DeadFont = CreateFontIndirectA(&Font);
    ASSERT_TRUE(DeleteObject(DeadFont));

    for (const TBadHandleCase& C : Cases()) {
        struct {
            const char* Kind;
            // For a call that takes a DC, all three stale entries are the same dead DC; they
            // differ only for calls that take an object.
            uint32_t Handle;
        } Bad[] = {
            {"zero", 0},
            {"stale", C.ExpectsDC ? DeadDC : DeadBitmap},
            {"stale brush", C.ExpectsDC ? DeadDC : DeadBrush},
            {"stale font", C.ExpectsDC ? DeadDC : DeadFont},
            // A live handle of the wrong type: a bitmap for a DC and a DC for an object.
            {"foreign", C.AnyType ? 0 : C.ExpectsDC ? Other.Bitmap : Target.DC},
            {"made up", 0x7FFF1234},
        };
        for (const auto& B : Bad) {
            // The 'f' matches only "foreign", whose handle is 0 when the call accepts every type,
            // so there is nothing to try. The plain zero case still runs for such calls unless
            // zero is allowed.
            if (B.Handle == 0 && (C.ZeroAllowed || B.Kind[0] == 'f')) continue;
            // Reset for each attempt; otherwise ERROR_INVALID_HANDLE left by the previous one
            // would satisfy the check.
            SetLastError(ERROR_SUCCESS);
            EXPECT_FALSE(C.Call(B.Handle)) << C.Name << " with a " << B.Kind << " handle";
            EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE) << C.Name << " with a " << B.Kind << " handle";
        }
    }
    // The fixture's own objects came through unharmed.
    EXPECT_EQ(GetObjectType(Target.DC), OBJ_MEMDC);
    EXPECT_EQ(GetObjectType(Other.Bitmap), OBJ_BITMAP);
    EXPECT_EQ(GetObjectType(Brush), OBJ_BRUSH);
}

TEST_F(BadHandles, GoodHandlesPassTheSameCalls) {
    // Guards the table above: each call must be able to succeed, or its failure proves nothing.
    for (const TBadHandleCase& C : Cases()) {
        // These two would succeed by destroying Target.DC and Brush, which the other cases still
        // need.
        if (C.Name == "DeleteDC" || C.Name == "DeleteObject") continue;
        SetLastError(ERROR_SUCCESS);
        EXPECT_TRUE(C.Call(C.Good)) << C.Name << " error " << GetLastError();
    }
}

TEST(GdiThreads, DeletingABitmapWhileAnotherThreadDrawsIntoIt) {
    // The drawing thread must see either a working target or a clean failure, never freed memory.
    TDib Source = MakeDib24(16, 16, Pattern);
    // Many short rounds, because the deletion has to land at different points of the painter's
    // loop to be a useful test.
    for (int Round = 0; Round < 50; ++Round) {
        TTarget Target(64, 64);
        HBITMAP Bitmap = Target.Bitmap;
        std::atomic<bool> Started{false};
        std::thread Painter([&] {
            HBRUSH Brush = CreateSolidBrush(RGB(9, 9, 9));
            RECT R{0, 0, 64, 64};
            for (int I = 0; I < 200; ++I) {
                Started = true;
                // The results are ignored on purpose: before the deletion the calls draw, after it
                // they fail, and both are acceptable.
                FillRect(Target.DC, &R, Brush);
                StretchDIBits(Target.DC, 0, 0, 64, 64, 0, 0, 16, 16, Source.Bits.data(), Source.Header(),
                              DIB_RGB_COLORS, SRCCOPY);
                SetPixel(Target.DC, 3, 3, 0);
            }
            DeleteObject(Brush);
        });
        while (!Started) std::this_thread::yield();
        // Deleting succeeds although the bitmap is selected in the DC and may be in the middle of
        // a drawing call.
        EXPECT_TRUE(DeleteObject(Bitmap));
        // The painter uses Target and Started by reference, so it must end before they are changed
        // or go out of scope.
        Painter.join();
        // The bitmap is already gone, so the handle is cleared to keep the destructor from
        // deleting it a second time.
        Target.Bitmap = 0;
        EXPECT_EQ(GetPixel(Target.DC, 0, 0), CLR_INVALID) << "the DC is left without a target";
        // Old is what the first SelectObject returned, the placeholder, so the DC is back in the
        // state it had when created.
        EXPECT_EQ(GetCurrentObject(Target.DC, OBJ_BITMAP), Target.Old);
    }
}

}  // namespace
