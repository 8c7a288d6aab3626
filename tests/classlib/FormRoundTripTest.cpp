// Reading and writing form files: every property kind, defaults, children,
// references and the order of Loaded.
#include <gtest/gtest.h>

#include <memory>

#include "TestComponents.h"

namespace ClasslibTest {
namespace {

using Classes::ReadComponentText;
using Classes::WriteComponentText;

// Canonical text: what the writer produces, so reading it and writing again must
// give it back byte for byte.
const char* const FullForm = R"(object Form1: TTestForm
  Tag = 5
  Left = 250
  Tab = 7
  Caption = 'Main'
  Font.Name = 'MS Sans Serif'
  Font.Style = [fsBold, fsItalic]
  Menu = Menu1
  object Panel1: TTestItem
    Left = -12
    Count = -5
    Big = -9223372036854775808
    Enabled = False
    Kind = bkClose
    Style = [fsUnderline, fsStrikeOut]
    Options = []
    Caption = 'It''s'#13#10'two'#9'lines'#127
    Hint = 'Grüße ✓'
    Glyph.Data = {
      000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F
      20212223242526FF}
    Glyph.Font.Size = 12
    Buddy = Item2
    object Item2: TTestItem
      Tab = 0
      Caption = ''
      Buddy = Panel1
    end
  end
  object Menu1: TTestMenu
    Caption = 'File'
  end
end
)";

class FormTest : public ::testing::Test {
protected:
    // The log is shared by all tests and the Loaded test compares it as a whole, so entries from
    // earlier reads must go first.
    void SetUp() override { EventLog().clear(); }
};

TEST_F(FormTest, EveryPropertyKindSurvivesARoundTrip) {
    // With no owner passed, the caller has to free the root, and the components it owns go with
    // it.
    std::unique_ptr<TComponent> Root(ReadComponentText(FullForm));
    auto* Form = dynamic_cast<TTestForm*>(Root.get());
    // ASSERT is used where later lines dereference the pointer; a plain EXPECT would carry on into
    // a crash.
    ASSERT_NE(Form, nullptr);
    EXPECT_EQ(Form->Name(), "Form1");
    EXPECT_EQ(Form->Tag(), 5);
    EXPECT_EQ(Form->Left(), 250);
    EXPECT_EQ(Form->Font()->Name(), "MS Sans Serif");
    EXPECT_EQ(Form->Font()->Style(), (TStyle{fsBold, fsItalic}));
    ASSERT_NE(Form->Panel1, nullptr) << "the published field is set";
    ASSERT_NE(Form->Menu1, nullptr);
    // Menu = Menu1 stands in the text before Menu1 is defined, so the name can only be resolved
    // after the whole form has been read.
    EXPECT_EQ(Form->Menu(), Form->Menu1) << "forward reference";

    TTestItem* Panel = Form->Panel1;
    EXPECT_EQ(Panel->Owner(), Form);
    EXPECT_EQ(Panel->GetParentComponent(), Form);
    EXPECT_EQ(Panel->Left(), -12);
    EXPECT_EQ(Panel->Count(), -5);
    // The digits without their sign, 9223372036854775808, are one more than the largest int64, so
    // the sign has to count before the range is checked.
    EXPECT_EQ(Panel->Big(), INT64_MIN);
    EXPECT_FALSE(Panel->Enabled());
    EXPECT_EQ(Panel->Kind(), bkClose);
    EXPECT_EQ(Panel->Style(), (TStyle{fsUnderline, fsStrikeOut}));
    // The default of Options is [fsBold], so an empty set differs from it and has to be written as
    // [].
    EXPECT_TRUE(Panel->Options().Empty());
    // A doubled quote stands for one quote, and #13#10, #9 and #127 are character codes placed
    // between the quoted pieces.
    EXPECT_EQ(Panel->Caption(), "It's\r\ntwo\tlines\x7F");
    EXPECT_EQ(Panel->Hint(), "Grüße ✓");
    // The first line of hex holds 32 bytes, 00 to 1F; the second adds 20 to 26 and a final FF,
    // which makes 40 and puts FF at index 39.
    ASSERT_EQ(Panel->Glyph()->Data().size(), 40u);
    EXPECT_EQ(Panel->Glyph()->Data()[39], 0xFF);
    EXPECT_EQ(Panel->Glyph()->Font()->Size(), 12);
    ASSERT_NE(Panel->Buddy(), nullptr);
    EXPECT_EQ(Panel->Buddy()->Name(), "Item2");
    EXPECT_EQ(Panel->Buddy()->GetParentComponent(), Panel);
    EXPECT_EQ(Panel->Buddy()->Owner(), Form) << "children belong to the root, not to their parent";
    EXPECT_EQ(Panel->Buddy()->Buddy(), Panel);

    EXPECT_EQ(WriteComponentText(Form), FullForm);
}

TEST_F(FormTest, LooseSpellingsReadAndComeOutCanonical) {
    // Starts with a UTF-8 byte order mark and uses CRLF line ends. Names, enum values and set
    // elements vary in case, and numbers and character codes are partly hexadecimal.
    const std::string Text =
        "\xEF\xBB\xBF"
        "object Form1: TTestForm\r\n"
        "  left = $FA\r\n"
        "  Caption = 'Ma' +\r\n"
        "    'in'#$21\r\n"
        "  ENABLED = true\r\n"
        "  Kind = BKOK\r\n"
        "  Style = [ fsItalic ,FSBOLD ]\r\n"
        "  Big = -$10\r\n"
        "  Glyph.Data = {\r\n"
        "    0a 0B\r\n"
        "    ff }\r\n"
        "  Hint = #72#$69#9786\r\n"
        "  Menu = nil\r\n"
        "end\r\n";
    std::unique_ptr<TComponent> Root(ReadComponentText(Text));
    // $FA becomes 250, -$10 becomes -16, and #$21 adds the exclamation mark to 'Main'. #9786 comes
    // out as the three UTF-8 bytes E2 98 BA. Properties and set elements take the writer's order,
    // not the order read. Menu = nil and Enabled = true are defaults and vanish, while Tab appears
    // although the text never set it.
    EXPECT_EQ(WriteComponentText(Root.get()),
              "object Form1: TTestForm\n"
              "  Left = 250\n"
              "  Tab = 0\n"
              "  Big = -16\n"
              "  Kind = bkOK\n"
              "  Style = [fsBold, fsItalic]\n"
              "  Caption = 'Main!'\n"
              "  Hint = 'Hi\xE2\x98\xBA'\n"
              "  Glyph.Data = {\n"
              "    0A0BFF}\n"
              "end\n");
}

TEST_F(FormTest, ValuesEqualToTheirDefaultAreLeftOut) {
    TTestForm Form(nullptr);
    Form.SetName("Form1");
    auto* Item = new TTestItem(&Form);
    Item->SetName("Item1");
    // Owner and parent are separate: the constructor sets the owner, and this call decides under
    // which object the item is written.
    Item->SetParentComponent(&Form);
    // Set every property to its default explicitly: none of them may appear.
    Item->SetLeft(0);
    Item->SetEnabled(true);
    Item->SetKind(bkCustom);
    Item->SetOptions(TStyle{fsBold});
    Item->SetHint("");
    Item->Font()->SetName("Sans");
    Item->Font()->SetSize(8);
    // Has an owner but is given no parent, and is still expected directly under the root.
    auto* Menu = new TTestMenu(&Form);
    Menu->SetName("Menu1");
    // Caption has no default clause and Tab no default: they are always written.
    const char* const Minimal = R"(object Form1: TTestForm
  Tab = 0
  Caption = ''
  object Item1: TTestItem
    Tab = 0
    Caption = ''
  end
  object Menu1: TTestMenu
  end
end
)";
    EXPECT_EQ(WriteComponentText(&Form), Minimal);

    // Tab's stored clause says no while the item is disabled.
    Item->SetEnabled(false);
    // Tab is now 3 but must stay out of the text, because the item was disabled on the line above.
    Item->SetTab(3);
    Item->Font()->SetSize(9);
    const std::string Text = WriteComponentText(&Form);
    EXPECT_EQ(Text.find("Tab = 3"), std::string::npos);
    EXPECT_NE(Text.find("    Enabled = False\n"), std::string::npos);
    EXPECT_NE(Text.find("    Font.Size = 9\n"), std::string::npos);
    // The flag marks a write in progress and must be gone once the text has been returned.
    EXPECT_FALSE(Form.ComponentState().Contains(Classes::csWriting));
}

TEST_F(FormTest, LoadedRunsOnEveryComponentAfterReferencesAreResolved) {
    std::unique_ptr<TComponent> Root(ReadComponentText(FullForm));
    // Loaded runs in the order of the text, root first. Panel1 already sees Item2, which is
    // defined after it, so all references are set before the first Loaded. Each item also logs
    // that it is still loading; the checks below show that this has ended when the read returns.
    EXPECT_EQ(EventLog(), (std::vector<std::string>{
                              "Loaded Form1 buddy=- menu=Menu1 loading",
                              "Loaded Panel1 buddy=Item2 menu=- loading",
                              "Loaded Item2 buddy=Panel1 menu=- loading",
                              "Loaded Menu1",
                          }));
    auto Busy = Classes::TComponentState{Classes::csLoading, Classes::csReading};
    EXPECT_TRUE((Root->ComponentState() * Busy).Empty());
    // Item2 is nested in Panel1 but owned by the root, so this single loop reaches it too.
    for (int I = 0; I < Root->ComponentCount(); ++I)
        EXPECT_TRUE((Root->Components(I)->ComponentState() * Busy).Empty()) << I;
}

TEST_F(FormTest, ReadsIntoAnExistingInstance) {
    TComponent Owner(nullptr);
    auto* Form = new TTestForm(&Owner);
    auto* Existing = new TTestItem(Form);
    // The name is what ties this item to the inherited entry in the text; without a match the read
    // fails, as InheritedMissing shows.
    Existing->SetName("Panel1");
    Existing->SetParentComponent(Form);
    const char* const Text = R"(object Form1: TTestForm
  Caption = 'Mine'
  inherited Panel1: TTestItem
    Left = 5
  end
  object Hidden1: TTestHidden
    Buddy = Panel1
  end
end
)";
    EXPECT_EQ(ReadComponentText(Text, Form), Form);
    EXPECT_EQ(Form->Name(), "Form1");
    EXPECT_EQ(Form->Caption(), "Mine");
    // The two are the existing Panel1 and the new Hidden1. A second Panel1 would make three.
    EXPECT_EQ(Form->ComponentCount(), 2) << "inherited adjusts the existing component";
    EXPECT_EQ(Existing->Left(), 5);
    EXPECT_EQ(Form->Panel1, Existing);
    ASSERT_NE(Form->Hidden1, nullptr) << "an unregistered class is found through the root's field";
    EXPECT_EQ(Form->Hidden1->Buddy(), Existing);
    // Reading into an instance must leave its owner as it was.
    EXPECT_EQ(Form->Owner(), &Owner);
}

TEST_F(FormTest, CreatedRootGetsTheOwnerAsked) {
    TComponent Owner(nullptr);
    // A null instance asks for a new root, which goes to Owner. That is why neither root in this
    // test is deleted.
    TComponent* Root = ReadComponentText("object F: TTestForm\nend\n", nullptr, &Owner);
    EXPECT_EQ(Root->Owner(), &Owner);
    EXPECT_EQ(Owner.FindComponent("F"), Root);
    EXPECT_EQ(ReadComponentText("object TTestMenu\nend", nullptr, &Owner)->Name(), "") << "the name is optional";
}

// A container that owns what is placed in it, as a frame does.
class TTestFrame : public TTestItem {
    TOVREN_CLASS(TTestFrame, TTestItem)
public:
    explicit TTestFrame(TComponent* AOwner) : TTestItem(AOwner) {}
    // Makes the frame the owner of the components read inside it, where the other items leave that
    // to the root. Their names are then looked up in the frame, so a reference has to spell out
    // the path.
    TComponent* GetChildOwner() override { return this; }
};
TOVREN_IMPLEMENT_CLASS_NOPROPS(TTestFrame)

TEST_F(FormTest, ChildrenOfAFrameBelongToItAndAreReferencedThroughIt) {
    // The reader looks up the class name in the text, so the frame has to be registered before the
    // read.
    Classes::RegisterClass(TTestFrame::StaticClass());
    const char* const Text = R"(object Form1: TTestForm
  Tab = 0
  Caption = ''
  Buddy = Frame1.Inner
  object Frame1: TTestFrame
    Tab = 0
    Caption = ''
    Buddy = Form1
    object Inner: TTestItem
      Tab = 0
      Caption = ''
      Buddy = Frame1.Frame2.Deep
    end
    object Frame2: TTestFrame
      Tab = 0
      Caption = ''
      object Deep: TTestItem
        Tab = 0
        Caption = ''
      end
    end
  end
end
)";
    std::unique_ptr<TComponent> Root(ReadComponentText(Text));
    auto* Form = static_cast<TTestForm*>(Root.get());
    auto* Frame = Form->FindComponent("Frame1");
    ASSERT_NE(Frame, nullptr);
    ASSERT_NE(Form->Buddy(), nullptr);
    EXPECT_EQ(Form->Buddy()->Owner(), Frame);
    EXPECT_EQ(static_cast<TTestItem*>(Frame)->Buddy(), Form) << "the root itself is found by name";
    auto* Inner = static_cast<TTestItem*>(Form->Buddy());
    ASSERT_NE(Inner->Buddy(), nullptr);
    EXPECT_EQ(Inner->Buddy()->Name(), "Deep");
    // Deep is owned by Frame2 and Frame2 by Frame1. The path Frame1.Frame2.Deep starts at the root
    // even though Inner, which uses it, lies inside Frame1 itself.
    EXPECT_EQ(Inner->Buddy()->Owner()->Owner(), Frame);
    EXPECT_EQ(WriteComponentText(Form), Text);
}

TEST_F(FormTest, ValueWithoutASpellingIsAWriteError) {
    TTestItem Item(nullptr);
    Item.SetName("Item1");
    // No name belongs to this value, so the writer has nothing to put after Kind and must raise an
    // error that names component and property.
    Item.SetKind(static_cast<TKind>(9));
    try {
        WriteComponentText(&Item);
        ADD_FAILURE();
    } catch (const Classes::EWriteError& E) {
        EXPECT_EQ(E.Message(), "Error writing Item1.Kind: Invalid enumeration value 9");
    }
    // The flag has to be cleared on the way out through an exception as well.
    EXPECT_FALSE(Item.ComponentState().Contains(Classes::csWriting));
}

// The finder receives nothing but a name, so the form it may return has to be held outside the
// test body.
TTestForm* GlobalForm = nullptr;
TComponent* FindGlobalForm(const std::string& AName) {
    return GlobalForm != nullptr && SysUtils::SameText(GlobalForm->Name(), AName) ? GlobalForm : nullptr;
}

TEST_F(FormTest, ReferencesToAnotherRootGoThroughTheGlobalFinders) {
    // Declared before Root and so destroyed after it: Root's Menu points at a component that this
    // form owns.
    TTestForm Form2(nullptr);
    Form2.SetName("Form2");
    (new TTestMenu(&Form2))->SetName("MenuX");
    GlobalForm = &Form2;
    Classes::RegisterFindGlobalComponentProc(FindGlobalForm);
    const char* const Text = R"(object Form1: TTestForm
  Tab = 0
  Caption = ''
  Menu = Form2.MenuX
end
)";
    std::unique_ptr<TComponent> Root(ReadComponentText(Text));
    // Removed before the write on purpose: the path Form2.MenuX comes from the component and its
    // owner, so writing needs no finder. Reading the same text again does, and fails below.
    Classes::UnregisterFindGlobalComponentProc(FindGlobalForm);
    EXPECT_EQ(static_cast<TTestForm*>(Root.get())->Menu(), Form2.FindComponent("MenuX"));
    EXPECT_EQ(WriteComponentText(Root.get()), Text);
    EXPECT_THROW(ReadComponentText(Text), Classes::EReadError) << "without the finder Form2 is unknown";
    // Form2 dies at the end of this test, so the pointer must not keep its address.
    GlobalForm = nullptr;
}

}  // namespace
}  // namespace ClasslibTest
