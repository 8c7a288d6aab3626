// Reading the text form format into components.
//
// A read runs in three phases: parse and build (components are created, named,
// placed and given their values as the text goes by), resolve (references by
// name, now that every component exists), finish (csReading off everywhere, then
// Loaded on each component in the order read, the root first). Any error in any
// phase destroys what the read created, so the caller never sees half a form.
#include <algorithm>

#include "classlib/Classes.h"
#include "classlib/FormText.h"

namespace Classes {

using FormText::DescribeToken;
using FormText::TTokenKind;
using SysUtils::SameText;

namespace {
// Watches the components a failed read created while they are torn down, so
// that deleting one never reaches a component that an earlier deletion already
// took with it (an owner takes its owned components along).
class TReadCleanup : public TComponent {
public:
    // Has to be done for the whole list before the first deletion, since one deletion can take
    // several components with it. FPending refers to the caller's own vector, so what Notification
    // erases is gone from there too.
    explicit TReadCleanup(std::vector<TComponent*>& APending) : TComponent(nullptr), FPending(APending) {
        for (TComponent* C : FPending) C->FreeNotification(this);
    }
    void Notification(TComponent* AComponent, TOperation AOperation) override {
        TComponent::Notification(AComponent, AOperation);
        if (AOperation != opRemove) return;
        auto It = std::find(FPending.begin(), FPending.end(), AComponent);
        if (It != FPending.end()) FPending.erase(It);
    }
    // Newest first: a component created later is never the owner of one created earlier.
    void DestroyAll() {
        // The list is looked at afresh on each turn, because one deletion may have removed several
        // entries.
        while (!FPending.empty()) {
            TComponent* C = FPending.back();
            delete C;
            // Notification has normally erased C by now. If it has not, the entry is dropped here,
            // so the loop still ends; C is only compared as an address.
            if (!FPending.empty() && FPending.back() == C) FPending.pop_back();
        }
    }

private:
    std::vector<TComponent*>& FPending;
};
}  // namespace

// Serves a single read, since nothing empties its lists for a second one. ReadObject calls itself
// for nested components and passes properties on to ReadProperty and ReadValue. All of them draw
// on FLexer, and Cur is the token being looked at, so each method must leave it where its caller
// expects. The lists note what has been done, for the later phases to finish or for Cleanup to
// undo.
class TReader {
public:
    explicit TReader(const std::string& AText) : FLexer(AText) {}
    TComponent* Read(TComponent* AInstance, TComponent* AOwner);

private:
    // The label is stored because FLabel has moved on by the time Loaded runs.
    struct TReadComponent {
        TComponent* Component;
        int Line;
        std::string Label;
    };
    // A reference waiting for its component, which may come later in the text. Line and Context
    // are kept so that a failure is reported at the value and not at the end of the text. Target
    // may be an object inside a component, reached through a dotted path.
    struct TFixup {
        TPersistent* Target;
        const TPropInfo* Prop;
        std::string Value;
        int Line;
        std::string Context;
    };

    [[noreturn]] void Error(int ALine, const std::string& AMessage) const {
        std::string Text = SysUtils::Format("Line %d: ", ALine);
        if (!FContext.empty()) Text += "Error reading " + FContext + ": ";
        throw EReadError(Text + AMessage);
    }
    // Runs code of the components being read (constructors, setters, Loaded):
    // whatever it throws becomes a read error that says where it happened.
    template <class F>
    void Guard(int ALine, F&& AFunc) {
        // Exceptions not derived from std::exception pass through unchanged; Read still cleans up
        // before it lets them out.
        try {
            AFunc();
        } catch (const std::exception& E) {
            Error(ALine, E.what());
        }
    }
    // An error in the token about to be read is blamed on FContext, so FContext must be right
    // before the call. The line comes from the exception, since an unclosed binary value reports
    // the line it began on.
    void Next() {
        try {
            FLexer.Next();
        } catch (const FormText::TSyntaxError& E) {
            Error(E.Line, E.Message);
        }
    }
    const FormText::TToken& Cur() const { return FLexer.Current(); }
    // To the lexer, keywords are ordinary identifiers; they have meaning only where ReadObject
    // looks for them.
    bool IsKeyword(const char* AWord) const { return Cur().Kind == TTokenKind::Ident && SameText(Cur().Text, AWord); }
    bool IsSymbol(char ASymbol) const { return Cur().Kind == TTokenKind::Symbol && Cur().Symbol == ASymbol; }
    // Checks without moving on, so the caller still has to call Next. The text is returned as a
    // copy because Next replaces the token.
    std::string ExpectIdent(const char* AWhat) const {
        if (Cur().Kind != TTokenKind::Ident)
            Error(Cur().Line, std::string(AWhat) + " expected but " + DescribeToken(Cur()) + " found");
        return Cur().Text;
    }
    // Leaves the value just read: the next token belongs to the component again.
    void EndValue() {
        FContext = FLabel;
        Next();
    }

    TComponent* ReadObject(TComponent* AParent, TComponent* AInstance, TComponent* AOwner, int ADepth);
    TComponent* OpenRoot(const std::string& AName, const std::string& AClassName, int ALine, TComponent* AInstance,
                         TComponent* AOwner);
    TComponent* OpenChild(TComponent* AParent, bool AInherited, const std::string& AName,
                          const std::string& AClassName, int ALine);
    void BeginRead(TComponent* AComponent, int ALine);
    // Gives null for a component without a name, which therefore never fills a field.
    const TFieldInfo* RootField(const std::string& AName) const {
        TClass C = FRoot->ClassType();
        return C != nullptr && !AName.empty() ? C->FindField(AName) : nullptr;
    }
    void ReadProperty(TComponent* AComponent);
    void ReadValue(TPersistent* ATarget, const TPropInfo& AProp);
    uint64_t ReadSet(const TPropInfo& AProp);
    std::string ReadString();
    std::string ReadComponentPath();
    TComponent* FindReference(const std::string& APath) const;
    void ResolveFixups();
    void Cleanup();

    FormText::TLexer FLexer;
    std::string FLabel;    // the component being read, as messages name it
    std::string FContext;  // what an error right now is about: FLabel or FLabel.Property
    TComponent* FRoot = nullptr;
    std::vector<TComponent*> FCreated;  // in order of creation
    std::vector<TReadComponent> FRead;  // every component read, in order
    std::vector<const TFieldInfo*> FRootFields;  // set to created components the root does not own
    std::vector<TFixup> FFixups;
};

TComponent* TReader::Read(TComponent* AInstance, TComponent* AOwner) {
    try {
        Next();
        TComponent* Root = ReadObject(nullptr, AInstance, AOwner, 1);
        // ReadObject has already moved past the root's `end`, so the current token must be the end
        // of the text.
        if (Cur().Kind != TTokenKind::Eof)
            Error(Cur().Line, "Unexpected " + DescribeToken(Cur()) + " after the end of the form");
        ResolveFixups();
        // A loop of its own, so that a Loaded that looks at another component finds none still
        // marked as reading. csLoading is not touched here.
        for (const TReadComponent& R : FRead) R.Component->SetComponentStateItem(csReading, false);
        for (const TReadComponent& R : FRead) {
            FContext = R.Label;
            Guard(R.Line, [&] { R.Component->Loaded(); });
        }
        return Root;
    } catch (const EReadError&) {
        // An EReadError already names its line and goes out as it is. The next handler adds the
        // lexer's line to other standard exceptions.
        Cleanup();
        throw;
    } catch (const std::exception& E) {
        Cleanup();
        throw EReadError(SysUtils::Format("Line %d: ", FLexer.Line()) + E.what());
    } catch (...) {
        Cleanup();
        throw;
    }
}

void TReader::Cleanup() {
    // Components that existed before the read, such as AInstance or inherited ones, are kept and
    // only lose their state flags; values already set on them are not taken back. The created ones
    // are skipped because they are destroyed below.
    for (const TReadComponent& R : FRead) {
        if (std::find(FCreated.begin(), FCreated.end(), R.Component) != FCreated.end()) continue;
        R.Component->SetComponentStateItem(csReading, false);
        R.Component->SetComponentStateItem(csLoading, false);
    }
    // Must come before the deletions: these fields point at components about to go, and FRoot may
    // be among them.
    for (const TFieldInfo* F : FRootFields) F->Set(FRoot, nullptr);
    if (!FCreated.empty()) {
        TReadCleanup Watch(FCreated);
        Watch.DestroyAll();
    }
}

// object|inherited|inline [Name:] ClassName  properties...  children...  end
TComponent* TReader::ReadObject(TComponent* AParent, TComponent* AInstance, TComponent* AOwner, int ADepth) {
    const int Line = Cur().Line;
    const std::string Outer = FLabel;
    // Only `inherited` makes a difference, and only for a child, which is then looked up instead
    // of created. `inline` is read just like `object`.
    bool Inherited = IsKeyword("inherited");
    if (!Inherited && !IsKeyword("object") && !IsKeyword("inline"))
        Error(Line, "'object' expected but " + DescribeToken(Cur()) + " found");
    // Limits the recursion. The root counts as depth 1, and the test comes before anything is
    // created at this level.
    if (ADepth > FormText::MaxObjectDepth) Error(Line, "Objects are nested too deeply");
    Next();
    std::string Name;
    // Taken for the class until a colon shows that it was the name: in `object Ok: TButton`, Ok
    // moves to Name below, while `object TButton` is a component without a name.
    std::string ClassName = ExpectIdent("Class name");
    Next();
    if (IsSymbol(':')) {
        Next();
        Name = ClassName;
        ClassName = ExpectIdent("Class name");
        Next();
    }
    FLabel = FContext = Name.empty() ? ClassName : Name;

    // The component is opened before its body is read, so its properties are set when it already
    // has its name and its parent.
    TComponent* Comp = AParent == nullptr ? OpenRoot(Name, ClassName, Line, AInstance, AOwner)
                                          : OpenChild(AParent, Inherited, Name, ClassName, Line);
    for (;;) {
        if (Cur().Kind == TTokenKind::Eof) Error(Cur().Line, "'end' expected but end of file found");
        // Only a check here, the result is not used: past this line the token is a keyword or the
        // start of a property.
        ExpectIdent("Property name");
        if (IsKeyword("end")) break;
        if (IsKeyword("object") || IsKeyword("inherited") || IsKeyword("inline")) {
            // Returns with the child's `end` already consumed, so the loop goes on with the next
            // token. Properties and children may therefore come in any mixture.
            ReadObject(Comp, nullptr, nullptr, ADepth + 1);
            continue;
        }
        ReadProperty(Comp);
    }
    // Whatever follows belongs to the parent (or, after the root, to nobody).
    if (AParent != nullptr) FLabel = FContext = Outer;
    Next();
    return Comp;
}

TComponent* TReader::OpenRoot(const std::string& AName, const std::string& AClassName, int ALine,
                              TComponent* AInstance, TComponent* AOwner) {
    TComponent* Comp = AInstance;
    if (Comp != nullptr) {
        // A given instance must be of the very class the text names; a descendant is refused.
        if (!SameText(Comp->ClassName(), AClassName))
            Error(ALine, "Class " + AClassName + " found where " + Comp->ClassName() + " was expected");
    } else {
        TClass C = GetClass(AClassName);
        if (C == nullptr) Error(ALine, "Class " + AClassName + " not found");
        if (!C->Create) Error(ALine, "Class " + AClassName + " cannot be created");
        Guard(ALine, [&] { Comp = C->Create(AOwner); });
        if (Comp == nullptr) Error(ALine, "Class " + AClassName + " cannot be created");
        // Noted straight after creation, so that an error in any later step still destroys it.
        FCreated.push_back(Comp);
    }
    // Needed before any child is opened: FRoot supplies the published fields and is the owner when
    // a parent names none.
    FRoot = Comp;
    // Comes before SetName, so the setter already sees the component as being read, and Cleanup
    // knows about it if the setter throws.
    BeginRead(Comp, ALine);
    Guard(ALine, [&] { Comp->SetName(AName); });
    return Comp;
}

TComponent* TReader::OpenChild(TComponent* AParent, bool AInherited, const std::string& AName,
                               const std::string& AClassName, int ALine) {
    TComponent* Owner = nullptr;
    // The parent may name another owner for its children; if it gives null, the root owns them.
    Guard(ALine, [&] { Owner = AParent->GetChildOwner(); });
    if (Owner == nullptr) Owner = FRoot;
    const TFieldInfo* Field = RootField(AName);
    TComponent* Comp = nullptr;
    bool Created = false;
    if (AInherited) {
        // Made by the owner's constructor already; the text only adjusts it.
        Comp = Owner->FindComponent(AName);
        if (Comp == nullptr) Error(ALine, "Inherited component " + AName + " not found");
        if (!SameText(Comp->ClassName(), AClassName))
            Error(ALine, "Inherited component " + AName + " is a " + Comp->ClassName() + ", not a " + AClassName);
        // A second entry in FRead would make Loaded run twice for the same component.
        for (const TReadComponent& R : FRead)
            if (R.Component == Comp) Error(ALine, "Component " + AName + " is read twice");
        BeginRead(Comp, ALine);
    } else {
        TClass C = GetClass(AClassName);
        // The root's published field names the class too, so a class used only
        // for fields of forms need not be registered.
        if (C == nullptr && Field != nullptr && SameText(Field->FieldClass->Name, AClassName)) C = Field->FieldClass;
        if (C == nullptr) Error(ALine, "Class " + AClassName + " not found");
        if (!C->Create) Error(ALine, "Class " + AClassName + " cannot be created");
        Guard(ALine, [&] { Comp = C->Create(Owner); });
        if (Comp == nullptr) Error(ALine, "Class " + AClassName + " cannot be created");
        FCreated.push_back(Comp);
        Created = true;
        BeginRead(Comp, ALine);
        Guard(ALine, [&] { Comp->SetName(AName); });
    }
    // Done for inherited components as well, so the text can move one to another parent. The
    // parent is whatever AParent answers, which need not be AParent itself.
    Guard(ALine, [&] { Comp->SetParentComponent(AParent->GetChildParent()); });
    if (Field != nullptr) {
        if (!Comp->InheritsFrom(Field->FieldClass))
            Error(ALine, "Field " + AName + " of " + FRoot->ClassName() + " cannot hold a " + Comp->ClassName());
        Field->Set(FRoot, Comp);
        // Noted for Cleanup, which sets these fields back to null. Inherited components are left
        // out because a failed read does not destroy them.
        if (Created && Comp->Owner() != FRoot) FRootFields.push_back(Field);
    }
    return Comp;
}

// Takes its label from FLabel, which ReadObject sets before it opens the component. The entry in
// FRead is also what lets Cleanup switch the two flags off again.
void TReader::BeginRead(TComponent* AComponent, int ALine) {
    AComponent->SetComponentStateItem(csLoading, true);
    AComponent->SetComponentStateItem(csReading, true);
    FRead.push_back({AComponent, ALine, FLabel});
}

// Name[.Sub...] = value; every name before the last is a pkObject property.
void TReader::ReadProperty(TComponent* AComponent) {
    const int Line = Cur().Line;
    std::vector<std::string> Parts{Cur().Text};
    std::string Path = Cur().Text;
    FContext = FLabel + "." + Path;
    Next();
    while (IsSymbol('.')) {
        Next();
        Parts.push_back(ExpectIdent("Property name"));
        Path += "." + Parts.back();
        FContext = FLabel + "." + Path;
        if (static_cast<int>(Parts.size()) > FormText::MaxPathDepth) Error(Line, "Property path is too long");
        Next();
    }
    // Walks from the component to the object that holds the last name. For `Font.Size`, Font is
    // looked up in the component's class, GetObj fetches its object, and Size is then looked up in
    // that object's class; Target ends as the Font object and Prop as Size.
    TPersistent* Target = AComponent;
    const TPropInfo* Prop = nullptr;
    std::string Walked;
    for (size_t I = 0; I < Parts.size(); ++I) {
        // Grows with the walk, so a message names the path only as far as it failed: if B is
        // missing in A.B.C, it says A.B.
        Walked += (I ? "." : "") + Parts[I];
        TClass C = Target->ClassType();
        Prop = C != nullptr ? C->FindProperty(Parts[I]) : nullptr;
        if (Prop == nullptr) Error(Line, "Property " + Walked + " does not exist");
        if (I + 1 == Parts.size()) break;
        if (Prop->Kind != pkObject) Error(Line, "Property " + Walked + " has no properties of its own");
        TPersistent* Sub = nullptr;
        Guard(Line, [&] { Sub = Prop->GetObj(Target); });
        if (Sub == nullptr) Error(Line, "Property " + Walked + " is nil");
        Target = Sub;
    }
    if (!IsSymbol('=')) Error(Cur().Line, "'=' expected but " + DescribeToken(Cur()) + " found");
    Next();
    ReadValue(Target, *Prop);
}

void TReader::ReadValue(TPersistent* ATarget, const TPropInfo& AProp) {
    // Kept from the first token, because a string or a path may move on to later lines before its
    // value is set.
    const int Line = Cur().Line;
    const TPropInfo* P = &AProp;
    auto Expect = [&](TTokenKind AKind, const char* AWhat) {
        if (Cur().Kind != AKind) Error(Line, std::string(AWhat) + " expected but " + DescribeToken(Cur()) + " found");
    };
    // A case that ends in break leaves the current token on the last one of its value, and
    // EndValue below steps past it. Strings and references have already been read one token
    // further, so they return instead; a second step would swallow the start of the next property.
    switch (P->Kind) {
        case pkInteger: {
            int64_t V = 0;
            // A property with named values takes a name or a plain number. Both go through the
            // range check below.
            if (Cur().Kind == TTokenKind::Ident && P->IdentToInt) {
                if (!P->IdentToInt(Cur().Text, V)) Error(Line, DescribeToken(Cur()) + " is not a valid value");
            } else {
                Expect(TTokenKind::Integer, "Integer value");
                V = Cur().Int;
            }
            if (V < P->MinValue || V > P->MaxValue)
                Error(Line, SysUtils::Format("%lld is out of range (%lld..%lld)", static_cast<long long>(V),
                                             static_cast<long long>(P->MinValue), static_cast<long long>(P->MaxValue)));
            Guard(Line, [&] { P->SetOrd(ATarget, V); });
            break;
        }
        case pkBoolean: {
            Expect(TTokenKind::Ident, "Boolean value");
            int64_t V = SameText(Cur().Text, "True") ? 1 : SameText(Cur().Text, "False") ? 0 : -1;
            if (V < 0) Error(Line, DescribeToken(Cur()) + " is not a valid boolean value");
            Guard(Line, [&] { P->SetOrd(ATarget, V); });
            break;
        }
        case pkEnum: {
            Expect(TTokenKind::Ident, "Enumeration value");
            // Without a table of names no value can match, so the property refuses them all.
            int V = P->Enum != nullptr ? P->Enum->IndexOf(Cur().Text) : -1;
            if (V < 0) Error(Line, DescribeToken(Cur()) + " is not a valid value");
            Guard(Line, [&] { P->SetOrd(ATarget, V); });
            break;
        }
        case pkSet: {
            uint64_t Bits = ReadSet(*P);
            Guard(Line, [&] { P->SetOrd(ATarget, static_cast<int64_t>(Bits)); });
            break;
        }
        case pkString: {
            std::string V = ReadString();
            Guard(Line, [&] { P->SetStr(ATarget, V); });
            FContext = FLabel;
            return;
        }
        case pkBinary: {
            Expect(TTokenKind::Binary, "Binary value");
            // The bytes belong to the current token, so the setter has to run before EndValue
            // replaces it.
            Guard(Line, [&] { P->SetBin(ATarget, Cur().Bytes); });
            break;
        }
        case pkObject:
            Error(Line, "Property " + P->Name + " cannot be assigned; its own properties can");
        case pkReference: {
            Expect(TTokenKind::Ident, "Component name");
            // Nothing has to be looked up for `nil`, so it is set at once and not left to the
            // resolve phase.
            if (SameText(Cur().Text, "nil")) {
                Guard(Line, [&] { P->SetObj(ATarget, nullptr); });
                break;
            }
            // The braces are evaluated from left to right, so FContext is copied after
            // ReadComponentPath has put the property's context back.
            FFixups.push_back({ATarget, P, ReadComponentPath(), Line, FContext});
            FContext = FLabel;
            return;
        }
    }
    EndValue();
}

// Returns with the current token on the closing bracket, also for an empty set, and ReadValue
// steps past it. An element sets the bit of its index, so elements 0 and 3 give 1 + 8 = 9, and a
// repeated element changes nothing.
uint64_t TReader::ReadSet(const TPropInfo& AProp) {
    if (!IsSymbol('[')) Error(Cur().Line, "Set value expected but " + DescribeToken(Cur()) + " found");
    Next();
    uint64_t Bits = 0;
    if (IsSymbol(']')) return Bits;
    for (;;) {
        std::string Item = ExpectIdent("Set element");
        int Index = AProp.Enum != nullptr ? AProp.Enum->IndexOf(Item) : -1;
        // The bits have to fit 64, and a shift by 64 or more would be undefined.
        if (Index < 0 || Index >= 64) Error(Cur().Line, DescribeToken(Cur()) + " is not a valid set element");
        Bits |= uint64_t(1) << Index;
        Next();
        if (IsSymbol(']')) return Bits;
        if (!IsSymbol(',')) Error(Cur().Line, "',' or ']' expected but " + DescribeToken(Cur()) + " found");
        Next();
    }
}

// 'part' + 'part' + ...: a long string goes on over several lines. Peeking for
// the '+' reads the token after the value, so that happens outside the property.
std::string TReader::ReadString() {
    const std::string Context = FContext;
    std::string Result;
    for (;;) {
        if (Cur().Kind != TTokenKind::String)
            Error(Cur().Line, "String value expected but " + DescribeToken(Cur()) + " found");
        Result += Cur().Text;
        EndValue();
        if (!IsSymbol('+')) break;
        // The `+` shows that the value goes on, so an error in the next part belongs to the
        // property again.
        FContext = Context;
        Next();
    }
    // The token after the value is already read, but the setter has yet to run, and its errors
    // must name the property.
    FContext = Context;
    return Result;
}

// Name or Owner.Name (a component of another root, or of a frame).
std::string TReader::ReadComponentPath() {
    const std::string Context = FContext;
    std::string Path = Cur().Text;
    int Parts = 1;
    for (;;) {
        // Reads on to see whether a dot follows, outside the property's context, since that token
        // may belong to the next property.
        EndValue();
        if (!IsSymbol('.')) break;
        FContext = Context;
        if (++Parts > FormText::MaxPathDepth) Error(Cur().Line, "Component name is too long");
        Next();
        Path += "." + ExpectIdent("Component name");
    }
    FContext = Context;
    return Path;
}

TComponent* TReader::FindReference(const std::string& APath) const {
    std::vector<std::string> Parts;
    // Cuts the path at its dots: Form2.Button1 gives Form2 and Button1. A path without a dot gives
    // one part.
    for (size_t Start = 0;;) {
        size_t Dot = APath.find('.', Start);
        Parts.push_back(APath.substr(Start, Dot == std::string::npos ? std::string::npos : Dot - Start));
        if (Dot == std::string::npos) break;
        Start = Dot + 1;
    }
    // The first name is sought among the root's components, then as the root's own name, then
    // globally, so a component of this form wins over a global one of the same name. Each further
    // name is sought in the component found before it, and a missing one ends the search with
    // null.
    TComponent* C = FRoot->FindComponent(Parts[0]);
    if (C == nullptr && !FRoot->Name().empty() && SameText(FRoot->Name(), Parts[0])) C = FRoot;
    if (C == nullptr) C = FindGlobalComponent(Parts[0]);
    for (size_t I = 1; I < Parts.size() && C != nullptr; ++I) C = C->FindComponent(Parts[I]);
    return C;
}

void TReader::ResolveFixups() {
    for (const TFixup& F : FFixups) {
        // The text has been read to its end by now, so the context comes from the entry.
        FContext = F.Context;
        TComponent* Ref = nullptr;
        Guard(F.Line, [&] { Ref = FindReference(F.Value); });
        if (Ref == nullptr) Error(F.Line, "Unresolved reference to '" + F.Value + "'");
        // Without a RefClass the property takes any component.
        if (F.Prop->RefClass != nullptr && !Ref->InheritsFrom(F.Prop->RefClass))
            Error(F.Line, F.Value + " is a " + Ref->ClassName() + ", not a " + F.Prop->RefClass->Name);
        Guard(F.Line, [&] { F.Prop->SetObj(F.Target, Ref); });
    }
}

// AOwner matters only when AInstance is null and the root has to be created. The result is never
// null, since a failed read throws.
TComponent* ReadComponentText(const std::string& AText, TComponent* AInstance, TComponent* AOwner) {
    TReader Reader(AText);
    return Reader.Read(AInstance, AOwner);
}

}  // namespace Classes
