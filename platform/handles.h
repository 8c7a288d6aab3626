// Checked handle tables. A handle is a 32-bit value:
//
//   bits 31..28  type tag (never 0, so no handle is ever 0)
//   bits 27..16  generation of the slot (bumped whenever the slot is freed)
//   bits 15..0   slot index
//
// A lookup only succeeds when the tag names this table's type, the slot holds
// an object and its generation matches, so a zero, stale or foreign handle is
// caught instead of reaching freed memory. Lookups hand out shared ownership:
// a thread still using an object keeps it alive while another deletes its handle.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace Windows::Handles {

enum class THandleType : uint32_t {
    Bitmap = 1,
    Brush = 2,
    Pen = 3,
    Palette = 4,
    DC = 5,
    Window = 6,
    Menu = 7,
    Icon = 8,
    Font = 9,
};

constexpr unsigned HandleSlotBits = 16;
constexpr unsigned HandleGenerationBits = 12;
constexpr unsigned HandleTagShift = HandleSlotBits + HandleGenerationBits;
constexpr uint32_t HandleSlotMask = (1u << HandleSlotBits) - 1;
constexpr uint32_t HandleGenerationMask = (1u << HandleGenerationBits) - 1;

constexpr uint32_t HandleTag(uint32_t AHandle) { return AHandle >> HandleTagShift; }
constexpr bool HasType(uint32_t AHandle, THandleType AType) { return HandleTag(AHandle) == uint32_t(AType); }

template <class T>
class THandleTable {
public:
    explicit THandleTable(THandleType AType) : FType(AType) {}
    THandleTable(const THandleTable&) = delete;
    THandleTable& operator=(const THandleTable&) = delete;

    THandleType Type() const { return FType; }

    // Stores the object and returns its new handle; 0 when the table is full or the object null.
    uint32_t Insert(std::shared_ptr<T> AObject) {
        if (!AObject) return 0;
        std::lock_guard Lock(FMutex);
        uint32_t Slot;
        // Free slots are reused oldest first, so a slot's generation wraps as late as possible.
        if (!FFree.empty()) {
            Slot = FFree.front();
            FFree.pop_front();
        } else {
            if (FSlots.size() > HandleSlotMask) return 0;
            Slot = uint32_t(FSlots.size());
            FSlots.emplace_back();
        }
        TSlot& S = FSlots[Slot];
        S.Object = std::move(AObject);
        ++FCount;
        return MakeHandle(Slot, S.Generation);
    }

    // The object behind a live handle of this table's type, null otherwise.
    std::shared_ptr<T> Find(uint32_t AHandle) const {
        std::lock_guard Lock(FMutex);
        const TSlot* S = SlotOf(AHandle);
        return S ? S->Object : nullptr;
    }

    bool Contains(uint32_t AHandle) const {
        std::lock_guard Lock(FMutex);
        return SlotOf(AHandle) != nullptr;
    }

    // Invalidates the handle and returns the object it named (null if the handle was not live).
    // Whoever still holds the object keeps it until they let go.
    std::shared_ptr<T> Erase(uint32_t AHandle) {
        std::lock_guard Lock(FMutex);
        TSlot* S = const_cast<TSlot*>(SlotOf(AHandle));
        if (!S) return nullptr;
        std::shared_ptr<T> Object = std::move(S->Object);
        S->Object.reset();
        S->Generation = (S->Generation + 1) & HandleGenerationMask;
        FFree.push_back(AHandle & HandleSlotMask);
        --FCount;
        return Object;
    }

    size_t Count() const {
        std::lock_guard Lock(FMutex);
        return FCount;
    }

    // Live handles and their objects at the moment of the call (the table is not
    // locked while the caller works through them).
    std::vector<std::pair<uint32_t, std::shared_ptr<T>>> Snapshot() const {
        std::lock_guard Lock(FMutex);
        std::vector<std::pair<uint32_t, std::shared_ptr<T>>> Result;
        Result.reserve(FCount);
        for (size_t I = 0; I < FSlots.size(); ++I)
            if (FSlots[I].Object) Result.emplace_back(MakeHandle(uint32_t(I), FSlots[I].Generation), FSlots[I].Object);
        return Result;
    }

private:
    struct TSlot {
        std::shared_ptr<T> Object;
        uint32_t Generation = 0;
    };

    uint32_t MakeHandle(uint32_t ASlot, uint32_t AGeneration) const {
        return (uint32_t(FType) << HandleTagShift) | (AGeneration << HandleSlotBits) | ASlot;
    }

    const TSlot* SlotOf(uint32_t AHandle) const {
        if (!HasType(AHandle, FType)) return nullptr;
        uint32_t Slot = AHandle & HandleSlotMask;
        if (Slot >= FSlots.size()) return nullptr;
        const TSlot& S = FSlots[Slot];
        if (!S.Object || S.Generation != ((AHandle >> HandleSlotBits) & HandleGenerationMask)) return nullptr;
        return &S;
    }

    const THandleType FType;
    mutable std::mutex FMutex;
    std::vector<TSlot> FSlots;
    std::deque<uint32_t> FFree;
    size_t FCount = 0;
};

}  // namespace Windows::Handles
