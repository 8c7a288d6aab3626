// Fuzzes the form reader: any input either reads or raises EReadError, never
// leaks or touches freed memory, and whatever reads must write out text that
// reads again and writes out the same.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "classlib/Classes.h"

namespace {

using Classes::TComponent;
using Classes::TPersistent;
using Classes::TPropertyTable;

enum TFuzzKind { fkNone, fkOne, fkTwo };
enum TFuzzFlag { ffA, ffB, ffC };
using TFuzzFlags = System::TSet<TFuzzFlag>;
// Names stand in enumerator order, so a name's place equals its value (fkNone 0, fkTwo 2). A new
// enumerator needs its name at the same place; FlagInfo follows the same rule.
const Classes::TEnumInfo KindInfo{"TFuzzKind", {"fkNone", "fkOne", "fkTwo"}};
const Classes::TEnumInfo FlagInfo{"TFuzzFlag", {"ffA", "ffB", "ffC"}};

class TFuzzFont : public TPersistent {
    TOVREN_CLASS(TFuzzFont, TPersistent)
public:
    // A chain of nested objects, so that long paths (Font.Next.Next.Size) can be
    // walked; it ends within the depth the writer can spell.
    explicit TFuzzFont(int ADepth = 0) {
        // Each font makes the next one a level deeper: depths 0 to 12, thirteen fonts in all, and
        // the last has a null Next.
        if (ADepth < 12) FNext = std::make_unique<TFuzzFont>(ADepth + 1);
    }
    const std::string& Name() const { return FName; }
    void SetName(const std::string& AValue) { FName = AValue; }
    int Size() const { return FSize; }
    void SetSize(int AValue) { FSize = AValue; }
    TFuzzFont* Inner() const { return FInner.get(); }
    TFuzzFont* Next() const { return FNext.get(); }

private:
    std::string FName = "Sans";
    int FSize = 8;
    std::unique_ptr<TFuzzFont> FInner;  // always nil: a path through it must fail cleanly
    std::unique_ptr<TFuzzFont> FNext;
};

// Every component read is placed in its parent's Children, and every parent
// writes its Children, so whatever was read is written again.
class TFuzzNode : public TComponent {
    TOVREN_CLASS(TFuzzNode, TComponent)
public:
    explicit TFuzzNode(TComponent* AOwner) : TComponent(AOwner) {}
    // Takes the node out of its parent's Children, which would otherwise keep a dangling pointer
    // and hand it to the writer.
    ~TFuzzNode() override { SetParentComponent(nullptr); }

    int Left() const { return FLeft; }
    void SetLeft(int AValue) { FLeft = AValue; }
    int Small() const { return FSmall; }
    void SetSmall(int AValue) { FSmall = AValue; }
    int64_t Big() const { return FBig; }
    void SetBig(int64_t AValue) { FBig = AValue; }
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool AValue) { FEnabled = AValue; }
    TFuzzKind Kind() const { return FKind; }
    void SetKind(TFuzzKind AValue) { FKind = AValue; }
    TFuzzFlags Flags() const { return FFlags; }
    void SetFlags(TFuzzFlags AValue) { FFlags = AValue; }
    const std::string& Caption() const { return FCaption; }
    void SetCaption(const std::string& AValue) {
        // Lets an input make a setter fail halfway through a read. The entry point catches only
        // EReadError, so the reader has to report this exception as one.
        if (AValue == "refuse") throw SysUtils::EInvalidOperation("refused");
        FCaption = AValue;
    }
    const std::vector<uint8_t>& Data() const { return FData; }
    void SetData(const std::vector<uint8_t>& AValue) { FData = AValue; }
    TFuzzFont* Font() const { return FFont.get(); }
    TFuzzNode* Buddy() const { return FBuddy; }
    void SetBuddy(TFuzzNode* AValue) {
        FBuddy = AValue;
        // Asks to be told when the buddy is freed, so that Notification can clear FBuddy. A former
        // buddy's request is left standing, which does no harm: Notification compares pointers
        // first.
        if (AValue != nullptr) AValue->FreeNotification(this);
    }

    bool HasParent() const override { return true; }
    TComponent* GetParentComponent() const override { return FParent; }
    void SetParentComponent(TComponent* AValue) override {
        // Setting the same parent again must not add a second entry to Children.
        if (FParent == AValue) return;
        // The cast yields null for a parent that has already reached its TComponent destructor.
        // Its Children no longer exist by then, so Forget must not be called on it.
        if (auto* Old = dynamic_cast<TFuzzNode*>(FParent)) Old->Forget(this);
        FParent = AValue;
        if (auto* New = dynamic_cast<TFuzzNode*>(AValue)) {
            New->Children.push_back(this);
            // Parent and owner may be different components, so the child needs its own notice of
            // the parent's end to clear FParent.
            New->FreeNotification(this);
        }
    }
    void GetChildren(const Classes::TGetChildProc& AProc, TComponent*) override {
        // Children go out in the order they were attached, which keeps the written text stable
        // from one round to the next.
        for (TComponent* C : Children) AProc(C);
    }
    void Notification(TComponent* AComponent, Classes::TOperation AOperation) override {
        inherited::Notification(AComponent, AOperation);
        if (AOperation != Classes::opRemove) return;
        // One component can be parent, buddy and child at once, so all three roles are checked.
        // FParent is cleared directly, because the parent is already going away.
        if (AComponent == FParent) FParent = nullptr;
        if (AComponent == FBuddy) FBuddy = nullptr;
        Forget(AComponent);
    }
    void Loaded() override {
        inherited::Loaded();
        // Fails later than the "refuse" caption does: the properties are already set when Loaded
        // runs.
        if (FCaption == "explode") throw SysUtils::EInvalidOperation("cannot load");
    }

    std::vector<TComponent*> Children;

private:
    void Forget(TComponent* AComponent) {
        for (size_t I = 0; I < Children.size(); ++I)
            if (Children[I] == AComponent) Children.erase(Children.begin() + static_cast<long>(I--));
    }

    // Initial values must match the defaults in the property table below. A property absent from
    // the text keeps its initial value, so a mismatch would change the node on a round trip.
    int FLeft = 0;
    int FSmall = 0;
    int64_t FBig = 0;
    bool FEnabled = true;
    TFuzzKind FKind = fkNone;
    TFuzzFlags FFlags;
    std::string FCaption;
    std::vector<uint8_t> FData;
    std::unique_ptr<TFuzzFont> FFont = std::make_unique<TFuzzFont>();
    // Neither the buddy nor the parent is owned; Notification clears both pointers.
    TFuzzNode* FBuddy = nullptr;
    TComponent* FParent = nullptr;
};

class TFuzzForm : public TFuzzNode {
    TOVREN_CLASS(TFuzzForm, TFuzzNode)
public:
    explicit TFuzzForm(TComponent* AOwner) : TFuzzNode(AOwner) {}
    TFuzzNode* Panel1 = nullptr;
};

// Owns what is read inside it, as a frame does.
class TFuzzFrame : public TFuzzNode {
    TOVREN_CLASS(TFuzzFrame, TFuzzNode)
public:
    explicit TFuzzFrame(TComponent* AOwner) : TFuzzNode(AOwner) {}
    TComponent* GetChildOwner() override { return this; }
};

TOVREN_IMPLEMENT_CLASS(TFuzzFont, [](TPropertyTable<TFuzzFont>& P) {
    P.String("Name", &TFuzzFont::Name, &TFuzzFont::SetName).DefaultString("Sans");
    P.Integer("Size", &TFuzzFont::Size, &TFuzzFont::SetSize).Default(8);
    P.Object("Inner", &TFuzzFont::Inner);
    P.Object("Next", &TFuzzFont::Next);
})

TOVREN_IMPLEMENT_CLASS(TFuzzNode, [](TPropertyTable<TFuzzNode>& P) {
    P.Integer("Left", &TFuzzNode::Left, &TFuzzNode::SetLeft).Default(0);
    // Written only while Enabled is true. A disabled node with Small 2 loses the value on writing
    // and reads back as 0, yet the second text still matches, since Small is left out again.
    P.Integer("Small", &TFuzzNode::Small, &TFuzzNode::SetSmall).Range(-3, 3).Stored(&TFuzzNode::Enabled);
    P.Integer("Big", &TFuzzNode::Big, &TFuzzNode::SetBig).Range(INT64_MIN, INT64_MAX).Default(0);
    P.Boolean("Enabled", &TFuzzNode::Enabled, &TFuzzNode::SetEnabled).Default(1);
    P.Enum("Kind", &TFuzzNode::Kind, &TFuzzNode::SetKind, KindInfo).Default(fkNone);
    P.Set("Flags", &TFuzzNode::Flags, &TFuzzNode::SetFlags, FlagInfo).Default(0);
    P.String("Caption", &TFuzzNode::Caption, &TFuzzNode::SetCaption).DefaultString("");
    P.Binary("Data", &TFuzzNode::Data, &TFuzzNode::SetData);
    P.Object("Font", &TFuzzNode::Font);
    P.Reference<TFuzzNode>("Buddy", &TFuzzNode::Buddy, &TFuzzNode::SetBuddy);
})

TOVREN_IMPLEMENT_CLASS(TFuzzForm, [](TPropertyTable<TFuzzForm>& P) { P.Field("Panel1", &TFuzzForm::Panel1); })
TOVREN_IMPLEMENT_CLASS_NOPROPS(TFuzzFrame)

void Check(bool ACondition, const char* AWhat, const std::string& ADetail = std::string()) {
    if (ACondition) return;
    std::fprintf(stderr, "form_reader_fuzz: %s\n%s\n", AWhat, ADetail.c_str());
    std::abort();
}

// Compares two written texts, not the input, which may spell the same components differently.
// ARoot stays the caller's.
void RoundTrip(TComponent* ARoot) {
    const std::string First = Classes::WriteComponentText(ARoot);
    std::unique_ptr<TComponent> Again;
    try {
        Again.reset(Classes::ReadComponentText(First));
    } catch (const Classes::EReadError& E) {
        Check(false, "written text does not read back", E.Message() + "\n" + First);
    }
    const std::string Second = Classes::WriteComponentText(Again.get());
    Check(First == Second, "round trip changed the text", First + "----\n" + Second);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
    // The fuzzer calls this function many times in one process, so the classes are registered
    // once. TFuzzFont is not among them: nodes create their fonts themselves.
    static const bool Registered = [] {
        Classes::RegisterClasses({TFuzzNode::StaticClass(), TFuzzForm::StaticClass(), TFuzzFrame::StaticClass()});
        return true;
    }();
    (void)Registered;
    // Without a first byte there is no mode to read, and ASize - 1 below would wrap.
    if (ASize == 0) return 0;
    // The first byte picks the mode: create the root by class name, or read into
    // an existing form that already owns a component.
    const bool IntoInstance = AData[0] & 1;
    // Only bit 0 of the first byte counts: 0x00 and 0x02 both create the root. The rest is the
    // text, possibly empty.
    const std::string Text(reinterpret_cast<const char*>(AData + 1), ASize - 1);
    if (!IntoInstance) {
        try {
            std::unique_ptr<TComponent> Root(Classes::ReadComponentText(Text));
            RoundTrip(Root.get());
        } catch (const Classes::EReadError&) {
        }
        return 0;
    }
    TFuzzForm Form(nullptr);
    // Form owns Kept and frees it; being named and parented, it can also meet names used in the
    // text.
    auto* Kept = new TFuzzNode(&Form);
    Kept->SetName("Kept");
    Kept->SetParentComponent(&Form);
    try {
        Classes::ReadComponentText(Text, &Form);
    } catch (const Classes::EReadError&) {
        // Components created before the error must be gone, leaving just the one that was there
        // before the read.
        Check(Form.ComponentCount() == 1 && Form.Components(0) == Kept, "a failed read left components behind");
        // A field still set here would point at a component the failed read has freed.
        Check(Form.Panel1 == nullptr, "a failed read left a field set");
        Check((Form.ComponentState() * Classes::TComponentState{Classes::csLoading, Classes::csReading}).Empty(),
              "a failed read left the form loading");
    }
    return 0;
}
