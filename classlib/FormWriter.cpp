// Writing components in the text form format. What the reader accepts back must
// give the same text again, so everything here has one canonical spelling:
// decimal integers, set elements in ordinal order, binary in upper-case hex.
#include "classlib/Classes.h"
#include "classlib/FormText.h"

namespace Classes {

class TWriter {
public:
    explicit TWriter(TComponent* ARoot) : FRoot(ARoot) {}
    std::string Write() {
        WriteComponent(FRoot, 0);
        return std::move(FOut);
    }

private:
    [[noreturn]] void Error(const std::string& AContext, const std::string& AMessage) const {
        throw EWriteError("Error writing " + AContext + ": " + AMessage);
    }
    void Indent(int ALevel) { FOut.append(static_cast<size_t>(ALevel) * 2, ' '); }
    void WriteComponent(TComponent* AComponent, int ALevel);
    void WriteProperties(const TPersistent* AObject, const std::string& ALabel, const std::string& APrefix,
                         int ALevel, int ADepth);
    void WriteProperty(const TPersistent* AObject, const TPropInfo& AProp, const std::string& ALabel,
                       const std::string& APrefix, int ALevel, int ADepth);
    void WriteBinary(const std::vector<uint8_t>& ABytes, int ALevel);
    std::string ReferenceName(const TComponent* AComponent) const;

    // csWriting is on for exactly as long as the component is being written, even
    // when a getter throws.
    struct TWritingState {
        explicit TWritingState(TComponent* AComponent) : Component(AComponent) {
            Component->SetComponentStateItem(csWriting, true);
        }
        ~TWritingState() { Component->SetComponentStateItem(csWriting, false); }
        TWritingState(const TWritingState&) = delete;
        TWritingState& operator=(const TWritingState&) = delete;
        TComponent* Component;
    };

    TComponent* FRoot;
    std::string FOut;
};

void TWriter::WriteComponent(TComponent* AComponent, int ALevel) {
    const std::string Label = AComponent->Name().empty() ? AComponent->ClassName() : AComponent->Name();
    if (ALevel >= FormText::MaxObjectDepth) Error(Label, "Objects are nested too deeply");
    TWritingState State(AComponent);
    Indent(ALevel);
    FOut += "object ";
    if (!AComponent->Name().empty()) FOut += AComponent->Name() + ": ";
    FOut += AComponent->ClassName() + "\n";
    WriteProperties(AComponent, Label, std::string(), ALevel + 1, 0);
    // Collected first: writing a child must not run inside the component's own
    // enumeration of its children.
    std::vector<TComponent*> Children;
    AComponent->GetChildren([&Children](TComponent* C) { Children.push_back(C); }, FRoot);
    for (TComponent* Child : Children) WriteComponent(Child, ALevel + 1);
    Indent(ALevel);
    FOut += "end\n";
}

void TWriter::WriteProperties(const TPersistent* AObject, const std::string& ALabel, const std::string& APrefix,
                              int ALevel, int ADepth) {
    TClass C = AObject->ClassType();
    if (C == nullptr) return;
    for (const TPropInfo* P : C->AllProperties()) WriteProperty(AObject, *P, ALabel, APrefix, ALevel, ADepth);
}

void TWriter::WriteProperty(const TPersistent* AObject, const TPropInfo& AProp, const std::string& ALabel,
                            const std::string& APrefix, int ALevel, int ADepth) {
    const std::string Path = APrefix + AProp.Name;
    const std::string Context = ALabel + "." + Path;
    try {
        if (AProp.Stored && !AProp.Stored(AObject)) return;
        std::string Value;
        switch (AProp.Kind) {
            case pkInteger:
            case pkBoolean:
            case pkEnum:
            case pkSet: {
                int64_t V = AProp.GetOrd(AObject);
                if (AProp.DefaultOrd && *AProp.DefaultOrd == V) return;
                if (AProp.Kind == pkInteger) {
                    if (!AProp.IntToIdent || !AProp.IntToIdent(V, Value)) Value = std::to_string(V);
                } else if (AProp.Kind == pkBoolean) {
                    Value = V != 0 ? "True" : "False";
                } else if (AProp.Kind == pkEnum) {
                    if (AProp.Enum == nullptr || V < 0 || V >= static_cast<int64_t>(AProp.Enum->Names.size()))
                        Error(Context, "Invalid enumeration value " + std::to_string(V));
                    Value = AProp.Enum->Names[static_cast<size_t>(V)];
                } else {
                    // Bits without a name have no spelling in the text; they are dropped.
                    Value = "[";
                    const size_t Count = AProp.Enum != nullptr ? std::min<size_t>(AProp.Enum->Names.size(), 64) : 0;
                    for (size_t I = 0; I < Count; ++I) {
                        if (!((static_cast<uint64_t>(V) >> I) & 1u)) continue;
                        if (Value.size() > 1) Value += ", ";
                        Value += AProp.Enum->Names[I];
                    }
                    Value += "]";
                }
                break;
            }
            case pkString: {
                std::string V = AProp.GetStr(AObject);
                if (AProp.DefaultStr && *AProp.DefaultStr == V) return;
                Value = FormText::QuoteString(V);
                break;
            }
            case pkBinary: {
                // An empty block is what an unset picture or blob reads back as.
                std::vector<uint8_t> V = AProp.GetBin(AObject);
                if (V.empty()) return;
                Indent(ALevel);
                FOut += Path + " = ";
                WriteBinary(V, ALevel + 1);
                return;
            }
            case pkObject: {
                const TPersistent* Sub = AProp.GetObj(AObject);
                if (Sub == nullptr) return;
                if (ADepth + 1 >= FormText::MaxPathDepth) Error(Context, "Object properties are nested too deeply");
                WriteProperties(Sub, ALabel, Path + ".", ALevel, ADepth + 1);
                return;
            }
            case pkReference: {
                const auto* Ref = dynamic_cast<const TComponent*>(AProp.GetObj(AObject));
                if (Ref == nullptr) return;
                Value = ReferenceName(Ref);
                if (Value.empty()) return;  // an unnamed component cannot be named in the text
                break;
            }
        }
        Indent(ALevel);
        FOut += Path + " = " + Value + "\n";
    } catch (const EWriteError&) {
        throw;
    } catch (const std::exception& E) {
        Error(Context, E.what());
    }
}

// {
//   <64 hex digits>
//   <up to 64 hex digits>}
void TWriter::WriteBinary(const std::vector<uint8_t>& ABytes, int ALevel) {
    static const char Hex[] = "0123456789ABCDEF";
    FOut += "{";
    for (size_t I = 0; I < ABytes.size(); ++I) {
        if (I % 32 == 0) {
            FOut += "\n";
            Indent(ALevel);
        }
        FOut += Hex[ABytes[I] >> 4];
        FOut += Hex[ABytes[I] & 15];
    }
    FOut += "}\n";
}

// A component of this root goes by its name; any other by the path of names
// from the root's component that owns it (Frame1.Button1), or from the topmost
// named owner, which the reader finds through the global finders (Form2.Menu1).
std::string TWriter::ReferenceName(const TComponent* AComponent) const {
    if (AComponent == FRoot) return FRoot->Name();
    std::string Path = AComponent->Name();
    if (Path.empty()) return std::string();
    int Parts = 1;
    for (const TComponent* O = AComponent->Owner(); O != nullptr && O != FRoot && !O->Name().empty();
         O = O->Owner()) {
        if (++Parts > FormText::MaxPathDepth) return std::string();
        Path = O->Name() + "." + Path;
    }
    return Path;
}

std::string WriteComponentText(TComponent* ARoot) {
    if (ARoot == nullptr) throw EWriteError("Error writing: no component");
    TWriter Writer(ARoot);
    return Writer.Write();
}

}  // namespace Classes
