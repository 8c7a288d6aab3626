/*
 * Describes the test components' published properties to the class system and keeps the links
 * between the components consistent. Each property table ties a name to a getter, a setter and,
 * where given, a default, a range or a storing condition. Parent, buddy and menu links are plain
 * pointers: the setters ask the target for a FreeNotification, and Notification clears the link
 * when the target is removed. Loaded writes what it sees to the shared EventLog, which tests read
 * back. Three of the classes are registered before main runs.
 */
#include "TestComponents.h"

#include <algorithm>

namespace ClasslibTest {

using Classes::TPropertyTable;

// The names stand in the order of TKind's values, 0 to 3, and must keep that order when a value is
// added.
const Classes::TEnumInfo KindInfo{"TKind", {"bkCustom", "bkOK", "bkCancel", "bkClose"}};
const Classes::TEnumInfo StyleInfo{"TStyleItem", {"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"}};

std::vector<std::string>& EventLog() {
    // A local static is built on first use, so the log is ready whatever the order in which the
    // program's globals are initialised.
    static std::vector<std::string> Log;
    return Log;
}

TOVREN_IMPLEMENT_CLASS(TTestFont, [](TPropertyTable<TTestFont>& P) {
    P.String("Name", &TTestFont::Name, &TTestFont::SetName).DefaultString("Sans");
    P.Integer("Size", &TTestFont::Size, &TTestFont::SetSize).Default(8);
    P.Set("Style", &TTestFont::Style, &TTestFont::SetStyle, StyleInfo).Default(0);
})

void TTestFont::Assign(TPersistent* ASource) {
    // The cast gives null both for a null source and for one of another class, and both cases go
    // on to the inherited Assign.
    if (auto* Src = dynamic_cast<TTestFont*>(ASource)) {
        FName = Src->FName;
        FSize = Src->FSize;
        FStyle = Src->FStyle;
        return;
    }
    inherited::Assign(ASource);
}

TOVREN_IMPLEMENT_CLASS(TTestGlyph, [](TPropertyTable<TTestGlyph>& P) {
    P.Binary("Data", &TTestGlyph::Data, &TTestGlyph::SetData);
    P.Object("Font", &TTestGlyph::Font);
})

TOVREN_IMPLEMENT_CLASS(TTestItem, [](TPropertyTable<TTestItem>& P) {
    P.Integer("Left", &TTestItem::Left, &TTestItem::SetLeft).Default(0);
    // Tab has no default. Its storing condition is the getter of Enabled, so one property's value
    // decides about another's.
    P.Integer("Tab", &TTestItem::Tab, &TTestItem::SetTab).Stored(&TTestItem::Enabled);
    P.Integer("Count", &TTestItem::Count, &TTestItem::SetCount).Default(0).Range(-5, 5);
    // The range spans the whole of int64_t, in contrast to Count, where 6 is already out of range.
    P.Integer("Big", &TTestItem::Big, &TTestItem::SetBig).Default(0).Range(INT64_MIN, INT64_MAX);
    P.Boolean("Enabled", &TTestItem::Enabled, &TTestItem::SetEnabled).Default(1);
    P.Enum("Kind", &TTestItem::Kind, &TTestItem::SetKind, KindInfo).Default(bkCustom);
    P.Set("Style", &TTestItem::Style, &TTestItem::SetStyle, StyleInfo).Default(0);
    // The default is a bit mask: 1 << fsBold is 1, the same set as the initial value of FOptions.
    // The two must agree, or a value left out as the default would read back differently.
    P.Set("Options", &TTestItem::Options, &TTestItem::SetOptions, StyleInfo).Default(1 << fsBold);
    P.String("Caption", &TTestItem::Caption, &TTestItem::SetCaption);
    P.String("Hint", &TTestItem::Hint, &TTestItem::SetHint).DefaultString("");
    P.Object("Font", &TTestItem::Font);
    P.Object("Glyph", &TTestItem::Glyph);
    P.Reference<TTestItem>("Buddy", &TTestItem::Buddy, &TTestItem::SetBuddy);
    P.Reference<TTestMenu>("Menu", &TTestItem::Menu, &TTestItem::SetMenu);
})

TTestItem::~TTestItem() {
    // Takes this item out of its parent's Children, which would otherwise keep a pointer to a
    // destroyed object.
    SetParentComponent(nullptr);
    --Live;
}

void TTestItem::SetCaption(const std::string& AValue) {
    // Thrown before the assignment, so the old caption stays.
    if (AValue == "refuse") throw SysUtils::EInvalidOperation("Caption refused");
    FCaption = AValue;
}

void TTestItem::SetBuddy(TTestItem* AValue) {
    FBuddy = AValue;
    // The buddy may have another owner, so it is asked to report its end, and Notification then
    // clears FBuddy.
    if (AValue != nullptr) AValue->FreeNotification(this);
}

void TTestItem::SetMenu(TTestMenu* AValue) {
    FMenu = AValue;
    if (AValue != nullptr) AValue->FreeNotification(this);
}

void TTestItem::SetParentComponent(TComponent* AValue) {
    // Without this return, setting the same parent again would move the item to the end of the
    // parent's Children.
    if (FParent == AValue) return;
    if (auto* Old = dynamic_cast<TTestItem*>(FParent)) {
        auto& List = Old->Children;
        List.erase(std::remove(List.begin(), List.end(), this), List.end());
    }
    FParent = AValue;
    if (AValue == nullptr) return;
    // A parent that is not a TTestItem has no Children list and is kept in FParent alone.
    if (auto* New = dynamic_cast<TTestItem*>(AValue)) New->Children.push_back(this);
    AValue->FreeNotification(this);
}

void TTestItem::GetChildren(const Classes::TGetChildProc& AProc, TComponent*) {
    // The loop walks the live list, so AProc must not add, remove or reparent children while it
    // runs.
    for (TComponent* C : Children) AProc(C);
}

void TTestItem::Notification(TComponent* AComponent, Classes::TOperation AOperation) {
    inherited::Notification(AComponent, AOperation);
    if (AOperation != Classes::opRemove) return;
    // The checks are independent and not a chain of else, because one component can be parent,
    // buddy and child at once.
    if (AComponent == FParent) FParent = nullptr;
    if (AComponent == FBuddy) FBuddy = nullptr;
    if (AComponent == FMenu) FMenu = nullptr;
    Children.erase(std::remove(Children.begin(), Children.end(), AComponent), Children.end());
}

void TTestItem::Loaded() {
    // The state is read before inherited::Loaded runs, so the log shows the flags as they were on
    // entry. An item without links logs, for example, "Loaded Item1 buddy=- menu=-".
    const auto State = ComponentState();
    EventLog().push_back("Loaded " + Name() + " buddy=" + (FBuddy ? FBuddy->Name() : "-") +
                         " menu=" + (FMenu ? FMenu->Name() : "-") +
                         (State.Contains(Classes::csLoading) ? " loading" : "") +
                         (State.Contains(Classes::csReading) ? " reading" : ""));
    inherited::Loaded();
}

TOVREN_IMPLEMENT_CLASS(TTestMenu, [](TPropertyTable<TTestMenu>& P) {
    P.String("Caption", &TTestMenu::Caption, &TTestMenu::SetCaption).DefaultString("");
})

void TTestMenu::Loaded() {
    EventLog().push_back("Loaded " + Name());
    inherited::Loaded();
    // Comes after the log entry and the inherited call, so a failing menu still appears in the
    // log.
    if (FCaption == "explode") throw SysUtils::EInvalidOperation("Menu cannot load");
}

TOVREN_IMPLEMENT_CLASS_NOPROPS(TTestHidden)

TOVREN_IMPLEMENT_CLASS(TTestForm, [](TPropertyTable<TTestForm>& P) {
    P.Field("Menu1", &TTestForm::Menu1);
    P.Field("Panel1", &TTestForm::Panel1);
    P.Field("Hidden1", &TTestForm::Hidden1);
})

void TTestForm::GetChildren(const Classes::TGetChildProc& AProc, TComponent* ARoot) {
    TTestItem::GetChildren(AProc, ARoot);
    TComponent::GetChildren(AProc, ARoot);
}

namespace {
// The lambda runs while the program's globals are initialised. The constant exists to trigger it
// and is not read, hence maybe_unused.
[[maybe_unused]] const bool Registered = [] {
    Classes::RegisterClasses({TTestItem::StaticClass(), TTestMenu::StaticClass(), TTestForm::StaticClass()});
    return true;
}();
}  // namespace

}  // namespace ClasslibTest
