// Look-ups in the metaclasses and enumeration tables behind published properties.
#include "classlib/Classes.h"

namespace Classes {

using SysUtils::SameText;

int TEnumInfo::IndexOf(const std::string& AName) const {
    for (size_t I = 0; I < Names.size(); ++I)
        if (SameText(Names[I], AName)) return static_cast<int>(I);
    return -1;
}

bool TClassInfo::InheritsFrom(TClass AClass) const {
    if (AClass == nullptr) return false;
    for (TClass C = this; C != nullptr; C = C->Parent)
        if (C == AClass) return true;
    return false;
}

// The most derived declaration wins: a class may publish a base property again
// with its own default clause.
const TPropInfo* TClassInfo::FindProperty(const std::string& AName) const {
    for (TClass C = this; C != nullptr; C = C->Parent)
        for (const TPropInfo& P : C->Properties)
            if (SameText(P.Name, AName)) return &P;
    return nullptr;
}

const TFieldInfo* TClassInfo::FindField(const std::string& AName) const {
    for (TClass C = this; C != nullptr; C = C->Parent)
        for (const TFieldInfo& F : C->Fields)
            if (SameText(F.Name, AName)) return &F;
    return nullptr;
}

std::vector<const TPropInfo*> TClassInfo::AllProperties() const {
    std::vector<TClass> Chain;
    for (TClass C = this; C != nullptr; C = C->Parent) Chain.push_back(C);
    std::vector<const TPropInfo*> Result;
    for (auto It = Chain.rbegin(); It != Chain.rend(); ++It) {
        for (const TPropInfo& P : (*It)->Properties) {
            // A redeclared property keeps its base's place in the order.
            bool Replaced = false;
            for (const TPropInfo*& Existing : Result) {
                if (SameText(Existing->Name, P.Name)) {
                    Existing = &P;
                    Replaced = true;
                    break;
                }
            }
            if (!Replaced) Result.push_back(&P);
        }
    }
    return Result;
}

}  // namespace Classes
