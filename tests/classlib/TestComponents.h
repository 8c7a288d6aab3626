// Small component classes that exercise ownership, notification and every kind
// of published property. Registered with the class registry at start-up.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "classlib/Classes.h"

namespace ClasslibTest {

using Classes::TComponent;
using Classes::TPersistent;

enum TKind : int { bkCustom, bkOK, bkCancel, bkClose };  // fixed type: a test stores a value without a name
enum TStyleItem { fsBold, fsItalic, fsUnderline, fsStrikeOut };
using TStyle = System::TSet<TStyleItem>;
extern const Classes::TEnumInfo KindInfo;
extern const Classes::TEnumInfo StyleInfo;

// What Loaded and the notifications saw, in order; tests clear it first.
std::vector<std::string>& EventLog();

class TTestFont : public TPersistent {
    TOVREN_CLASS(TTestFont, TPersistent)
public:
    const std::string& Name() const { return FName; }
    void SetName(const std::string& AValue) { FName = AValue; }
    int Size() const { return FSize; }
    void SetSize(int AValue) { FSize = AValue; }
    TStyle Style() const { return FStyle; }
    void SetStyle(TStyle AValue) { FStyle = AValue; }
    void Assign(TPersistent* ASource) override;

private:
    std::string FName = "Sans";
    int FSize = 8;
    TStyle FStyle;
};

class TTestGlyph : public TPersistent {
    TOVREN_CLASS(TTestGlyph, TPersistent)
public:
    const std::vector<uint8_t>& Data() const { return FData; }
    void SetData(const std::vector<uint8_t>& AValue) { FData = AValue; }
    TTestFont* Font() const { return FFont.get(); }

private:
    std::vector<uint8_t> FData;
    std::unique_ptr<TTestFont> FFont = std::make_unique<TTestFont>();
};

class TTestMenu;

// A control-like component: it shows inside a parent (not its owner), keeps the
// parent link safe with FreeNotification, and references other components.
class TTestItem : public TComponent {
    TOVREN_CLASS(TTestItem, TComponent)
public:
    explicit TTestItem(TComponent* AOwner) : TComponent(AOwner) { ++Live; }
    ~TTestItem() override;
    static inline int Live = 0;  // instances alive, to show that a failed read leaves none behind

    int Left() const { return FLeft; }
    void SetLeft(int AValue) { FLeft = AValue; }
    int Tab() const { return FTab; }
    void SetTab(int AValue) { FTab = AValue; }
    int Count() const { return FCount; }
    void SetCount(int AValue) { FCount = AValue; }
    int64_t Big() const { return FBig; }
    void SetBig(int64_t AValue) { FBig = AValue; }
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool AValue) { FEnabled = AValue; }
    TKind Kind() const { return FKind; }
    void SetKind(TKind AValue) { FKind = AValue; }
    TStyle Style() const { return FStyle; }
    void SetStyle(TStyle AValue) { FStyle = AValue; }
    TStyle Options() const { return FOptions; }
    void SetOptions(TStyle AValue) { FOptions = AValue; }
    const std::string& Caption() const { return FCaption; }
    // Refuses the caption "refuse", to show how a setter's exception is reported.
    void SetCaption(const std::string& AValue);
    const std::string& Hint() const { return FHint; }
    void SetHint(const std::string& AValue) { FHint = AValue; }
    TTestFont* Font() const { return FFont.get(); }
    TTestGlyph* Glyph() const { return FGlyph.get(); }
    TTestItem* Buddy() const { return FBuddy; }
    void SetBuddy(TTestItem* AValue);
    TTestMenu* Menu() const { return FMenu; }
    void SetMenu(TTestMenu* AValue);

    bool HasParent() const override { return true; }
    TComponent* GetParentComponent() const override { return FParent; }
    void SetParentComponent(TComponent* AValue) override;
    void GetChildren(const Classes::TGetChildProc& AProc, TComponent* ARoot) override;
    void Notification(TComponent* AComponent, Classes::TOperation AOperation) override;
    void Loaded() override;

    std::vector<TComponent*> Children;  // components placed inside this one

private:
    int FLeft = 0;
    int FTab = 0;
    int FCount = 0;
    int64_t FBig = 0;
    bool FEnabled = true;
    TKind FKind = bkCustom;
    TStyle FStyle;
    TStyle FOptions{fsBold};
    std::string FCaption;
    std::string FHint;
    std::unique_ptr<TTestFont> FFont = std::make_unique<TTestFont>();
    std::unique_ptr<TTestGlyph> FGlyph = std::make_unique<TTestGlyph>();
    TTestItem* FBuddy = nullptr;
    TTestMenu* FMenu = nullptr;
    TComponent* FParent = nullptr;
};

// A non-visual component: written by its root, not by a parent.
class TTestMenu : public TComponent {
    TOVREN_CLASS(TTestMenu, TComponent)
public:
    explicit TTestMenu(TComponent* AOwner) : TComponent(AOwner) { ++Live; }
    ~TTestMenu() override { --Live; }
    static inline int Live = 0;
    const std::string& Caption() const { return FCaption; }
    void SetCaption(const std::string& AValue) { FCaption = AValue; }
    // Fails for the caption "explode", to show a failure after references are resolved.
    void Loaded() override;

private:
    std::string FCaption;
};

// Never registered: the reader finds it through TTestForm's field of that class.
class TTestHidden : public TTestItem {
    TOVREN_CLASS(TTestHidden, TTestItem)
public:
    explicit TTestHidden(TComponent* AOwner) : TTestItem(AOwner) {}
};

// A root: writes its parented items (those placed on it) and then its
// non-visual components; publishes fields for two of its children.
class TTestForm : public TTestItem {
    TOVREN_CLASS(TTestForm, TTestItem)
public:
    explicit TTestForm(TComponent* AOwner) : TTestItem(AOwner) {}
    bool HasParent() const override { return false; }
    void GetChildren(const Classes::TGetChildProc& AProc, TComponent* ARoot) override;

    TTestMenu* Menu1 = nullptr;
    TTestItem* Panel1 = nullptr;
    TTestHidden* Hidden1 = nullptr;
};

}  // namespace ClasslibTest
