// Fuzzes the form reader with form files made from the input, rather than the
// input's bytes as text: the bytes choose a tree of objects of the registered
// classes (the project's forms, buttons, menus, bevels, timers, threads...),
// their names (some repeated, some empty), their properties (the class's own,
// another class's, made-up ones), and values of the right type and of wrong
// ones (integers at their limits, strings with escapes and char codes, enum
// names, sets, binary blocks, glyph bitmaps good and broken), with references
// by name to objects before, after, missing, of the wrong class and the object
// itself. The text goes through the class library's form reader on the
// headless display, into a new form or into one that already exists.
//
// Checked: a file either reads or raises EReadError whose message names the
// line; a failed read into a form leaves the form as it was (its own
// components only, its fields clear, not loading); whatever reads writes out
// text that reads again and writes out the same. LeakSanitizer watches for
// anything half-built left behind.
//
// FORM_STRUCTURED_PRINT=1 prints each generated text (follow an input with it);
// FORM_STRUCTURED_TEXT=<file> reads that file's text instead.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "classlib/Classes.h"
#include "classlib/ExtCtrls.h"
#include "classlib/Forms.h"
#include "controlmenu/ControlMenu.h"
#include "fuzz_headless.h"
#include "fuzz_input.h"
#include "morphbitbutton/MorphBitButton.h"
#include "platform/backends/headless/headless.h"
#include "platform/text/text_engine.h"
#include "platform/windows.h"
#include "thread/Tvthread.h"

namespace {

using FuzzInput::TInput;

void Check(bool ACondition, const char* AWhat, const std::string& ADetail = std::string()) {
    if (ACondition) return;
    std::fprintf(stderr, "form_structured_fuzz: %s\n%s\n", AWhat, ADetail.c_str());
    std::abort();
}

// The form class the files describe, with fields for components of the names
// the generator likes.
class TFuzzForm1 : public Forms::TForm {
    TOVREN_CLASS(TFuzzForm1, Forms::TForm)
public:
    explicit TFuzzForm1(Classes::TComponent* AOwner) : TForm(AOwner) {}
    MorphBitButton::TMorphBitButton* Button1 = nullptr;
    Menus::TPopupMenu* Popup1 = nullptr;
    Menus::TMenuItem* Item1 = nullptr;
    ControlMenu::TControlMenu* ControlMenu1 = nullptr;
};
TOVREN_IMPLEMENT_CLASS(TFuzzForm1, [](Classes::TPropertyTable<TFuzzForm1>& P) {
    P.Field("Button1", &TFuzzForm1::Button1);
    P.Field("Popup1", &TFuzzForm1::Popup1);
    P.Field("Item1", &TFuzzForm1::Item1);
    P.Field("ControlMenu1", &TFuzzForm1::ControlMenu1);
})

enum TKind : uint8_t { kInt, kColor, kBool, kString, kEnum, kSet, kRef, kBinary, kFont };
struct TProp {
    const char* Name;
    TKind Kind;
    std::vector<const char*> Names;  // enum or set names; for kRef the classes it takes
};
struct TClassDesc {
    const char* Name;
    std::vector<TProp> Props;
    bool Control;   // has the control properties
    bool Children;  // may hold objects
};

const std::vector<TProp> ControlProps = {{"Left", kInt, {}},        {"Top", kInt, {}},      {"Width", kInt, {}},
                                         {"Height", kInt, {}},      {"Enabled", kBool, {}}, {"Visible", kBool, {}},
                                         {"HelpContext", kInt, {}}, {"Hint", kString, {}},  {"Tag", kInt, {}},
                                         {"Color", kColor, {}}};

const std::vector<TClassDesc>& Classes_() {
    static const std::vector<TClassDesc> C = {
        {"TFuzzForm1",
         {{"AlphaBlend", kBool, {}},
          {"AlphaBlendValue", kInt, {}},
          {"BorderStyle", kEnum, {"bsNone", "bsSingle", "bsSizeable", "bsDialog", "bsToolWindow", "bsSizeToolWin"}},
          {"Caption", kString, {}},
          {"ClientHeight", kInt, {}},
          {"ClientWidth", kInt, {}},
          {"Font", kFont, {}},
          {"FormStyle", kEnum, {"fsNormal", "fsMDIChild", "fsMDIForm", "fsStayOnTop"}},
          {"CaptionHeight", kInt, {}},
          {"ClientCaption", kBool, {}},
          {"ControlMenu", kRef, {"TControlMenu", "TMorphBitButton"}},
          {"ResizeBorder", kInt, {}},
          {"PixelsPerInch", kInt, {}},
          {"TransparentColorValue", kColor, {}},
          {"WindowState", kEnum, {"wsNormal", "wsMinimized", "wsMaximized"}}},
         true,
         true},
        {"TMorphBitButton",
         {{"Glyph.Data", kBinary, {}},
          {"ControlMenu", kRef, {"TControlMenu"}},
          {"HAlign", kEnum, {"haLeft", "haCenter", "haRight"}},
          {"Kind", kEnum, {"bkCustom", "bkSysMenu", "bkClose", "bkMinButton", "bkMaxButton", "bkHelp"}},
          {"Percent", kInt, {}},
          {"Speed", kInt, {}},
          {"Stretch", kBool, {}},
          {"VAlign", kEnum, {"vaTop", "vaCenter", "vaBottom"}}},
         true,
         true},
        {"TControlMenu", {{"InputMenu", kRef, {"TPopupMenu"}}}, false, false},
        {"TPopupMenu", {{"Alignment", kEnum, {"paLeft", "paRight", "paCenter"}}}, false, true},
        {"TMenuItem",
         {{"Break", kEnum, {"mbNone", "mbBreak", "mbBarBreak"}},
          {"Caption", kString, {}},
          {"Checked", kBool, {}},
          {"Default", kBool, {}},
          {"Enabled", kBool, {}},
          {"GroupIndex", kInt, {}},
          {"RadioItem", kBool, {}},
          {"ShortCut", kInt, {}},
          {"Visible", kBool, {}}},
         false,
         true},
        {"TBevel",
         {{"Shape", kEnum, {"bsBox", "bsFrame", "bsTopLine", "bsBottomLine", "bsLeftLine", "bsRightLine", "bsSpacer"}},
          {"Style", kEnum, {"bsLowered", "bsRaised"}}},
         true,
         false},
        {"TTimer", {{"Enabled", kBool, {}}, {"Interval", kInt, {}}}, false, false},
        {"TResourceFlag", {}, false, false},
        {"TSharingThread",
         {{"ResourceFlag", kRef, {"TResourceFlag"}},
          {"Priority", kEnum, {"tpIdle", "tpLowest", "tpLower", "tpNormal", "tpHigher", "tpHighest", "tpTimeCritical"}},
          {"ThreadState", kEnum, {"thdInactive", "thdActive"}}},
         false,
         false},
        {"TMorphThread", {{"MorphBitButton", kRef, {"TMorphBitButton"}}, {"MorphTo", kBool, {}}}, false, false},
    };
    return C;
}

const char* const Names[] = {"Button1", "Button2", "Popup1", "Item1",   "Item2", "ControlMenu1",
                             "Bevel1",  "Timer1",  "Flag1",  "Thread1", "Kept",  "Form1"};
constexpr size_t NameCount = sizeof(Names) / sizeof(Names[0]);

class TGenerator {
public:
    explicit TGenerator(TInput& AIn) : FIn(AIn) {}

    std::string Root(bool AInstance) {
        std::string T = "object ";
        T += FIn.Byte() < 240 ? "Form1" : "";
        T += ": ";
        const uint8_t Class = FIn.Byte();
        // Now and then a root of another class (a form is asked for; into an
        // instance the class must match). A button root has no window, so a
        // button inside it raises from its constructor.
        const TClassDesc& Other = Classes_()[1 + Class % (Classes_().size() - 1)];
        T += Class < 230 || AInstance ? "TFuzzForm1" : Other.Name;
        T += "\n";
        Body(Classes_()[0], 1, T);
        T += "end\n";
        if (FIn.Byte() > 250) T += "object Extra: TBevel\nend\n";  // something after the end
        return T;
    }

private:
    void Indent(int ADepth, std::string& AText) { AText.append(size_t(ADepth) * 2, ' '); }

    void Body(const TClassDesc& AClass, int ADepth, std::string& AText) {
        const unsigned Count = FIn.Pick(ADepth == 1 ? 10 : 6);
        for (unsigned I = 0; I < Count && !FIn.Empty(); ++I) {
            const uint8_t What = FIn.Byte();
            if (What < 150) {
                Property(AClass, ADepth, AText);
            } else if (AClass.Children && ADepth < 5 && FObjects < 24) {
                Object(ADepth, AText);
            } else if (What > 250) {
                Indent(ADepth, AText);
                AText += FIn.String(12) + "\n";  // whatever the bytes are
            }
        }
    }

    void Object(int ADepth, std::string& AText) {
        ++FObjects;
        const TClassDesc& C = Classes_()[1 + FIn.Pick(unsigned(Classes_().size() - 1))];
        const uint8_t How = FIn.Byte();
        Indent(ADepth, AText);
        AText += How < 220 ? "object " : How < 240 ? "inline " : "inherited ";
        const uint8_t N = FIn.Byte();
        if (N < 240) AText += Names[N % NameCount];
        AText += ": ";
        AText += FIn.Byte() < 250 ? C.Name : "TNoSuchClass";
        AText += "\n";
        Body(C, ADepth + 1, AText);
        Indent(ADepth, AText);
        AText += "end\n";
    }

    void Property(const TClassDesc& AClass, int ADepth, std::string& AText) {
        const uint8_t Which = FIn.Byte();
        TProp Prop{"Bogus", kInt, {}};
        if (AClass.Control && Which < 80) {
            Prop = ControlProps[Which % ControlProps.size()];
        } else if (Which < 240 && !AClass.Props.empty()) {
            Prop = AClass.Props[Which % AClass.Props.size()];
        } else if (Which < 250) {
            // Another class's property, or one that nobody has.
            const TClassDesc& Other = Classes_()[Which % Classes_().size()];
            if (!Other.Props.empty()) Prop = Other.Props[FIn.Pick(unsigned(Other.Props.size()))];
        }
        Indent(ADepth, AText);
        if (Prop.Kind == kFont) {
            static const char* const Parts[] = {"Font.Name",  "Font.Height", "Font.Style", "Font.Charset",
                                                "Font.Color", "Font.Bogus",  "Font"};
            static const TKind PartKinds[] = {kString, kInt, kSet, kInt, kColor, kInt, kInt};
            const unsigned P = FIn.Pick(7);
            AText += Parts[P];
            AText += " = ";
            TProp Part{Parts[P], PartKinds[P], {"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"}};
            Value(Part, AText);
        } else {
            AText += Prop.Name;
            AText += " = ";
            Value(Prop, AText);
        }
        AText += "\n";
    }

    // A value of the property's type most of the time; of another type otherwise.
    void Value(const TProp& AProp, std::string& AText) {
        TKind Kind = AProp.Kind;
        if (FIn.Byte() >= 220) Kind = TKind(FIn.Pick(8));
        switch (Kind) {
            case kInt:
            case kFont: Integer(AText); break;
            case kColor: {
                static const char* const Colors[] = {"clRed",     "clBtnFace", "clNone",
                                                     "clDefault", "clBogus",   "$FF000000"};
                if (FIn.Bit())
                    AText += Colors[FIn.Pick(6)];
                else
                    Integer(AText);
                break;
            }
            case kBool: AText += FIn.Bit() ? "True" : (FIn.Bit() ? "False" : "Maybe"); break;
            case kString: String(AText); break;
            case kEnum: {
                const uint8_t B = FIn.Byte();
                if (!AProp.Names.empty() && B < 230)
                    AText += AProp.Names[B % AProp.Names.size()];
                else
                    AText += "xxNothing";
                break;
            }
            case kSet: {
                AText += "[";
                const unsigned N = FIn.Pick(4);
                for (unsigned I = 0; I < N; ++I) {
                    if (I) AText += FIn.Byte() < 250 ? ", " : " ";
                    AText += AProp.Names.empty() || FIn.Byte() > 240
                                 ? "fsNothing"
                                 : AProp.Names[FIn.Pick(unsigned(AProp.Names.size()))];
                }
                if (FIn.Byte() < 250) AText += "]";
                break;
            }
            case kRef: {
                // A name read before, after, missing, the object itself, another form's.
                const uint8_t B = FIn.Byte();
                if (B < 200) {
                    AText += Names[B % NameCount];
                } else if (B < 215) {
                    AText += "Missing1";
                } else if (B < 230) {
                    AText += "Form2.Popup1";
                } else if (B < 245) {
                    AText += "nil";
                } else {
                    AText += "Form1.Button1.Glyph";
                }
                break;
            }
            case kBinary: Binary(AText); break;
        }
    }

    void Integer(std::string& AText) {
        switch (FIn.Pick(8)) {
            case 0: AText += std::to_string(FIn.Integer()); break;
            case 1: AText += "-2147483648"; break;
            case 2: AText += "4294967295"; break;
            case 3: AText += "99999999999999999999"; break;
            case 4: {
                static const char Hex[] = "0123456789ABCDEF";
                AText += "$";
                const uint32_t V = FIn.U32();
                for (int S = 28; S >= 0; S -= 4) AText += Hex[(V >> S) & 15];
                break;
            }
            case 5:
                AText += "-";
                AText += std::to_string(FIn.Pick(1000));
                break;
            case 6: AText += "1.5"; break;
            default: AText += std::to_string(FIn.Pick(300)); break;
        }
    }

    void String(std::string& AText) {
        const unsigned Parts = 1 + FIn.Pick(3);
        for (unsigned P = 0; P < Parts; ++P) {
            if (P) AText += FIn.Byte() < 240 ? " +\n    " : " ";
            switch (FIn.Pick(5)) {
                case 0: AText += "'&Open'"; break;
                case 1: AText += "'It''s'"; break;
                case 2: AText += "#13#10'x'#255"; break;
                case 3: AText += "''"; break;
                default: {
                    AText += "'";
                    for (char C : FIn.String(16)) {
                        if (C == '\n' || C == '\r') C = ' ';
                        AText += C;
                        if (C == '\'') AText += '\'';
                    }
                    if (FIn.Byte() < 250) AText += "'";
                    break;
                }
            }
        }
    }

    // A glyph's Data: 4 bytes of size and a bitmap file, good or broken.
    void Binary(std::string& AText) {
        std::vector<uint8_t> File;
        const int W = int(FIn.Pick(24)), H = int(FIn.Pick(12));
        const int Bits = FIn.Bit() ? 24 : 8;
        const size_t Stride = ((size_t(W) * size_t(Bits) + 31) / 32) * 4;
        const size_t Colors = Bits == 8 ? 256 : 0;
        const size_t Offset = 14 + 40 + Colors * 4, Size = Offset + Stride * size_t(H);
        File.assign(Size, 0);
        auto Put = [&](size_t At, uint32_t V, int N) {
            for (int I = 0; I < N; ++I) File[At + size_t(I)] = uint8_t(V >> (8 * I));
        };
        File[0] = 'B';
        File[1] = 'M';
        Put(2, uint32_t(Size), 4);
        Put(10, uint32_t(Offset), 4);
        Put(14, 40, 4);
        Put(18, uint32_t(W), 4);
        Put(22, uint32_t(H), 4);
        Put(26, 1, 2);
        Put(28, uint32_t(Bits), 2);
        const std::string Seed = FIn.String(8);
        for (size_t I = 54; I < Size && !Seed.empty(); ++I) File[I] = uint8_t(Seed[I % Seed.size()] + I);
        const uint8_t Fault = FIn.Byte();
        if (Fault > 200) Put(22, 0x7FFFFFFF, 4);        // a height the bytes do not hold
        if (Fault > 225) File.resize(File.size() / 2);  // cut short
        std::vector<uint8_t> Data(4);
        const uint32_t Claim = Fault > 240 ? uint32_t(File.size() + 100) : uint32_t(File.size());
        for (int I = 0; I < 4; ++I) Data[size_t(I)] = uint8_t(Claim >> (8 * I));
        Data.insert(Data.end(), File.begin(), File.end());
        static const char Hex[] = "0123456789ABCDEF";
        AText += "{";
        for (size_t I = 0; I < Data.size(); ++I) {
            if (I % 32 == 0) AText += "\n    ";
            AText += Hex[Data[I] >> 4];
            AText += Hex[Data[I] & 15];
        }
        if (FIn.Byte() == 0xFF) AText += "G";  // not hex
        AText += "}";
    }

    TInput& FIn;
    int FObjects = 0;
};

// A component the file put nowhere (a control inside a menu item, a menu item
// straight on the form) is the form's but has no parent: the form writes the
// controls on it, the components it owns that have no parent to write them,
// and each parent its children, so such a component, and a reference to it, do
// not come back. That is the class library's rule, not a fault; such a form is
// not compared.
bool HasUnplacedComponent(Classes::TComponent* ARoot) {
    for (int I = 0; I < ARoot->ComponentCount(); ++I) {
        Classes::TComponent* C = ARoot->Components(I);
        if (C->HasParent() && C->GetParentComponent() == nullptr) return true;
    }
    return false;
}

void CheckRoundTrip(Classes::TComponent* ARoot) {
    if (HasUnplacedComponent(ARoot)) return;
    const std::string First = Classes::WriteComponentText(ARoot);
    std::unique_ptr<Classes::TComponent> Again;
    try {
        Again.reset(Classes::ReadComponentText(First));
    } catch (const Classes::EReadError& E) {
        Check(false, "written text does not read back", E.Message() + "\n" + First);
    }
    const std::string Second = Classes::WriteComponentText(Again.get());
    Check(First == Second, "round trip changed the text", First + "----\n" + Second);
}

void CheckMessage(const Classes::EReadError& AError) {
    if (std::getenv("FORM_STRUCTURED_PRINT")) std::fprintf(stderr, "read error: %s\n", AError.Message().c_str());
    Check(AError.Message().rfind("Line ", 0) == 0, "a read error that names no line", AError.Message());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
    FuzzInput::UseTestFonts();
    static const bool Once = [] {
        // As a program that uses these units registers them.
        Classes::RegisterClasses({TFuzzForm1::StaticClass(), Tvthread::TSharingThread::StaticClass(),
                                  MorphBitButton::TMorphThread::StaticClass()});
        return true;
    }();
    (void)Once;
    if (ASize == 0) return 0;
    TInput In(AData, ASize);
    const bool IntoInstance = In.Byte() & 1;
    std::string Text = TGenerator(In).Root(IntoInstance);
    if (const char* Path = std::getenv("FORM_STRUCTURED_TEXT")) {
        // A text of one's own in place of the generated one (the first byte still picks the mode).
        std::ifstream File(Path, std::ios::binary);
        Text.assign(std::istreambuf_iterator<char>(File), std::istreambuf_iterator<char>());
    }
    if (std::getenv("FORM_STRUCTURED_PRINT")) std::fprintf(stderr, "%s----\n", Text.c_str());

    Windows::Headless::Install();
    if (!IntoInstance) {
        try {
            std::unique_ptr<Classes::TComponent> Root(Classes::ReadComponentText(Text));
            Windows::ProcessMessages();
            // Only a form's: a root of another class writes, as its children, the
            // helpers its constructor made (a control menu's output menu, a
            // button's morph thread), which reading makes a second time.
            if (dynamic_cast<TFuzzForm1*>(Root.get())) CheckRoundTrip(Root.get());
        } catch (const Classes::EReadError& E) {
            CheckMessage(E);
        }
    } else {
        // A form that already holds a component, which `inherited Kept` adjusts.
        TFuzzForm1 Form(nullptr);
        auto* Kept = new ExtCtrls::TBevel(&Form);
        Kept->SetName("Kept");
        Kept->SetParent(&Form);
        try {
            Classes::ReadComponentText(Text, &Form);
            Windows::ProcessMessages();
            CheckRoundTrip(&Form);
        } catch (const Classes::EReadError& E) {
            CheckMessage(E);
            Check(Form.ComponentCount() == 1 && Form.Components(0) == Kept, "a failed read left components behind",
                  Text);
            Check(!Form.Button1 && !Form.Popup1 && !Form.Item1 && !Form.ControlMenu1, "a failed read left a field set",
                  Text);
            Check((Form.ComponentState() * Classes::TComponentState{Classes::csLoading, Classes::csReading}).Empty(),
                  "a failed read left the form loading", Text);
        }
    }
    Windows::ShutdownWindowLayer();
    return 0;
}
