// Malformed form files: each must raise EReadError naming the line and what was
// being read, and leave no component behind.
#include <gtest/gtest.h>

#include "TestComponents.h"

namespace ClasslibTest {
namespace {

// A well-formed base; each case replaces one marked line (or appends text).
//   line 1  object Form1: TTestForm
//   line 2    Caption = 'x'
//   line 3    object Panel1: TTestItem
//   line 4      Left = 1            <- @PROP
//   line 5      Buddy = Item2
//   line 6      object Item2: TTestItem
//   line 7      end
//   line 8    end
//   line 9    object Menu1: TTestMenu
//   line 10   end
//   line 11 end
std::string BaseForm(const std::string& AProp, const std::string& ATail = "end\n") {
    return "object Form1: TTestForm\n"
           "  Caption = 'x'\n"
           "  object Panel1: TTestItem\n"
           "    " + AProp + "\n"
           "    Buddy = Item2\n"
           "    object Item2: TTestItem\n"
           "    end\n"
           "  end\n"
           "  object Menu1: TTestMenu\n"
           "  end\n" + ATail;
}

// The base with a second menu whose Loaded fails (lines 9-11).
std::string WithExplodingMenu() {
    std::string S = BaseForm("Left = 1");
    S.insert(S.find("  object Menu1"), "  object Menu2: TTestMenu\n    Caption = 'explode'\n  end\n");
    return S;
}

struct TBadForm {
    // Ends up as the last part of the test's name, so it must be unique within the table and hold
    // only letters, digits and underscores, as GoogleTest requires.
    const char* Name;
    std::string Text;
    std::string Expected;  // the whole message, or its start when it ends in "..."
};

std::string Nested(int ADepth) {
    std::string S;
    for (int I = 0; I < ADepth; ++I) S += "object I" + std::to_string(I) + ": TTestItem\n";
    for (int I = 0; I < ADepth; ++I) S += "end\n";
    return S;
}

const TBadForm BadForms[] = {
    {"UnknownClass", BaseForm("object Foo1: TFoo"), "Line 4: Error reading Foo1: Class TFoo not found"},
    {"UnknownRootClass", "object Form1: TNope\nend\n", "Line 1: Error reading Form1: Class TNope not found"},
    {"UnknownProperty", BaseForm("Colour = 5"),
     "Line 4: Error reading Panel1.Colour: Property Colour does not exist"},
    {"UnknownNestedProperty", BaseForm("Font.Colour = 5"),
     "Line 4: Error reading Panel1.Font.Colour: Property Font.Colour does not exist"},
    {"PathThroughNonObject", BaseForm("Left.X = 5"),
     "Line 4: Error reading Panel1.Left.X: Property Left has no properties of its own"},
    {"BadEnumName", BaseForm("Kind = bkFoo"), "Line 4: Error reading Panel1.Kind: 'bkFoo' is not a valid value"},
    {"EnumGivenANumber", BaseForm("Kind = 2"),
     "Line 4: Error reading Panel1.Kind: Enumeration value expected but 2 found"},
    {"BadBoolean", BaseForm("Enabled = Maybe"),
     "Line 4: Error reading Panel1.Enabled: 'Maybe' is not a valid boolean value"},
    {"BadSetElement", BaseForm("Style = [fsBold, fsNope]"),
     "Line 4: Error reading Panel1.Style: 'fsNope' is not a valid set element"},
    {"UnclosedSet", BaseForm("Style = [fsBold fsItalic]"),
     "Line 4: Error reading Panel1.Style: ',' or ']' expected but 'fsItalic' found"},
    {"IntegerOutOfRange", BaseForm("Count = 6"), "Line 4: Error reading Panel1.Count: 6 is out of range (-5..5)"},
    {"IntegerBeyondInt32", BaseForm("Left = $80000000"),
     "Line 4: Error reading Panel1.Left: 2147483648 is out of range (-2147483648..2147483647)"},
    {"HugeNumber", BaseForm("Big = 99999999999999999999"),
     "Line 4: Error reading Panel1.Big: Number 99999999999999999999 is too large"},
    {"HugeHexNumber", BaseForm("Big = $10000000000000000"),
     "Line 4: Error reading Panel1.Big: Number $10000000000000000 is too large"},
    {"FloatForInteger", BaseForm("Left = 1.5"),
     "Line 4: Error reading Panel1.Left: Integer value expected but 1.5 found"},
    {"JunkNumber", BaseForm("Left = 12px"), "Line 4: Error reading Panel1.Left: Invalid number '12px'"},
    {"UnterminatedString", BaseForm("Caption = 'abc"), "Line 4: Error reading Panel1.Caption: Unterminated string"},
    {"DanglingContinuation", BaseForm("Caption = 'a' +"),
     "Line 5: Error reading Panel1.Caption: String value expected but 'Buddy' found"},
    {"BadCharCode", BaseForm("Caption = #"), "Line 4: Error reading Panel1.Caption: Invalid character code"},
    {"CharCodeTooLarge", BaseForm("Caption = #1114112"),
     "Line 4: Error reading Panel1.Caption: Invalid character code"},
    {"SetterRefuses", BaseForm("Caption = 'refuse'"), "Line 4: Error reading Panel1.Caption: Caption refused"},
    {"MissingEquals", BaseForm("Left 5"), "Line 4: Error reading Panel1.Left: '=' expected but 5 found"},
    {"ObjectAssigned", BaseForm("Font = 5"),
     "Line 4: Error reading Panel1.Font: Property Font cannot be assigned; its own properties can"},
    {"BadHexInBinary", BaseForm("Glyph.Data = {\n      00112G}"),
     "Line 5: Error reading Panel1.Glyph.Data: Invalid character 'G' in binary value"},
    {"OddHexInBinary", BaseForm("Glyph.Data = {001}"),
     "Line 4: Error reading Panel1.Glyph.Data: Binary value has an odd number of hexadecimal digits"},
    {"UnterminatedBinary", "object Form1: TTestForm\n  Glyph.Data = {0011\n",
     "Line 2: Error reading Form1.Glyph.Data: Unterminated binary value"},
    {"MissingEnd", BaseForm("Left = 1", ""), "Line 11: Error reading Form1: 'end' expected but end of file found"},
    {"MissingInnerEnd", "object Form1: TTestForm\n  object P: TTestItem\n    Left = 1\n",
     "Line 4: Error reading P: 'end' expected but end of file found"},
    {"UnresolvedReference", BaseForm("Menu = Nobody"),
     "Line 4: Error reading Panel1.Menu: Unresolved reference to 'Nobody'"},
    {"UnresolvedOwnerReference", BaseForm("Menu = Form9.Menu1"),
     "Line 4: Error reading Panel1.Menu: Unresolved reference to 'Form9.Menu1'"},
    {"ReferenceOfWrongClass", BaseForm("Menu = Item2"),
     "Line 4: Error reading Panel1.Menu: Item2 is a TTestItem, not a TTestMenu"},
    {"TrailingGarbage", BaseForm("Left = 1", "end\nxyz\n"),
     "Line 12: Error reading Form1: Unexpected 'xyz' after the end of the form"},
    {"TrailingBadCharacter", BaseForm("Left = 1", "end\n@"), "Line 12: Error reading Form1: Invalid character '@'"},
    {"BadCharacterAfterValue", BaseForm("Left = 1\n    ?"), "Line 5: Error reading Panel1: Invalid character '?'"},
    {"DuplicateName", BaseForm("object Item2: TTestItem\n    end"),
     "Line 7: Error reading Item2: A component named Item2 already exists"},
    {"InvalidName", BaseForm("object 1x: TTestItem"), "Line 4: Error reading Panel1: Invalid number '1x'"},
    {"FieldOfOtherClass", BaseForm("object Menu1: TTestItem\n    end"),
     "Line 4: Error reading Menu1: Field Menu1 of TTestForm cannot hold a TTestItem"},
    {"InheritedMissing", BaseForm("inherited Ghost: TTestItem\n    end"),
     "Line 4: Error reading Ghost: Inherited component Ghost not found"},
    {"NotAnObject", "form Form1: TTestForm\nend\n", "Line 1: 'object' expected but 'form' found"},
    {"Empty", "", "Line 1: 'object' expected but end of file found"},
    {"LoadedFails", WithExplodingMenu(), "Line 9: Error reading Menu2: Menu cannot load"},
    {"TooDeep", Nested(200), "Line 65: Error reading I63: Objects are nested too deeply"},
};

class BadFormTest : public ::testing::TestWithParam<TBadForm> {};

TEST_P(BadFormTest, RaisesReadErrorNamingTheLineAndLeavesNothingBehind) {
    const TBadForm& Case = GetParam();
    // The counters are shared by all tests, so each case compares against a snapshot and does not
    // expect zero.
    const int Items = TTestItem::Live;
    const int Menus = TTestMenu::Live;
    try {
        // If the text is accepted after all, the new root belongs to the caller. Deleting it keeps
        // the counts level, so the case fails for being accepted and not for a leak as well.
        delete Classes::ReadComponentText(Case.Text);
        ADD_FAILURE() << "accepted:\n" << Case.Text;
    } catch (const Classes::EReadError& E) {
        // The complete message is compared, so the line, the component path and the wording are
        // all part of the expectation.
        EXPECT_EQ(E.Message(), Case.Expected);
    }
    // Checked after the exception has left the reader. BadEnumName, for instance, fails inside
    // Panel1, when the form and the panel have already been begun.
    EXPECT_EQ(TTestItem::Live, Items);
    EXPECT_EQ(TTestMenu::Live, Menus);
}

// The prefix is left empty and the lambda supplies the case name, so a failing test is listed by
// what is wrong with its form and not by an index.
INSTANTIATE_TEST_SUITE_P(, BadFormTest, ::testing::ValuesIn(BadForms),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// Reading into an existing form: what the read created goes, what was there stays,
// and the form's fields do not point at destroyed components.
TEST(BadFormInstance, FailedReadRestoresTheInstance) {
    TTestForm Form(nullptr);
    // Owned by the form, so the test never deletes it. It stands for whatever a form holds before
    // a read.
    auto* Existing = new TTestItem(&Form);
    Existing->SetName("Kept");
    // Taken once the form and its item both exist. TTestForm derives from TTestItem, so neither
    // may be missing or doubled after the failed read.
    const int Items = TTestItem::Live;
    const std::string Text = BaseForm("Kind = bkFoo");
    EXPECT_THROW(Classes::ReadComponentText(Text, &Form), Classes::EReadError);
    EXPECT_EQ(TTestItem::Live, Items);
    EXPECT_EQ(Form.ComponentCount(), 1);
    EXPECT_EQ(Form.Components(0), Existing);
    EXPECT_EQ(Form.Panel1, nullptr);
    EXPECT_EQ(Form.Menu1, nullptr);
    auto Busy = Classes::TComponentState{Classes::csLoading, Classes::csReading};
    // The product is the intersection of the two sets; empty means that neither flag was left on
    // by the failed read.
    EXPECT_TRUE((Form.ComponentState() * Busy).Empty());

    try {
        // TTestItem is a registered class and even the base of TTestForm, yet it is refused: a
        // root that is only an ancestor of the instance's class does not fit. The result is not
        // deleted because a read into an instance returns that same instance, here a local
        // variable.
        Classes::ReadComponentText("object Form1: TTestItem\nend\n", &Form);
        ADD_FAILURE();
    } catch (const Classes::EReadError& E) {
        EXPECT_EQ(E.Message(), "Line 1: Error reading Form1: Class TTestItem found where TTestForm was expected");
    }
    // Fails only once every component exists and every reference is resolved.
    EXPECT_THROW(Classes::ReadComponentText(WithExplodingMenu(), &Form), Classes::EReadError);
    // The same form has now been through three failed reads, and still holds only the item it
    // started with.
    EXPECT_EQ(Form.ComponentCount(), 1);
    EXPECT_EQ(Form.Panel1, nullptr);
}

}  // namespace
}  // namespace ClasslibTest
