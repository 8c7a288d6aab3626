// Size constraints: SetBounds keeps a control within them, from code and from
// form files, and a change applies them to the size the control has.
#include "ControlsFixture.h"

namespace ControlsTest {
namespace {

using ConstraintsTest = ControlsFixture;

struct TConstrainCase {
    const char* Name;
    // Zero in a limit means no limit. The None row asks for 7 x 300 with four zeros and gets
    // exactly that.
    int MinWidth, MinHeight, MaxWidth, MaxHeight;
    int Width, Height;  // asked for
    int ExpectedWidth, ExpectedHeight;
};

class ConstrainedSetBounds : public ControlsFixture, public ::testing::WithParamInterface<TConstrainCase> {};

// Each row runs on a control with a window and on one without, since both must obey the same
// limits in SetBounds.
TEST_P(ConstrainedSetBounds, KeepsWindowedAndGraphicControlsWithin) {
    const TConstrainCase& C = GetParam();
    auto* Windowed = Add<TProbeControl>(10, 10, 50, 50);
    auto* Graphic = Add<TProbeGraphic>(70, 10, 50, 50);
    // The casts give both pointers one type, which the braced list needs before the loop can
    // deduce its element.
    for (TControl* Control : {static_cast<TControl*>(Windowed), static_cast<TControl*>(Graphic)}) {
        Controls::TSizeConstraints* K = Control->Constraints();
        // A limit already acts here, before SetBounds: in the AboveMax row the maximum height of
        // 45 takes the control from 50 down to 45.
        K->SetMinWidth(C.MinWidth);
        K->SetMinHeight(C.MinHeight);
        K->SetMaxWidth(C.MaxWidth);
        K->SetMaxHeight(C.MaxHeight);
        Control->SetBounds(5, 6, C.Width, C.Height);
        EXPECT_EQ(Control->Left(), 5) << Control->ClassName();
        EXPECT_EQ(Control->Width(), C.ExpectedWidth) << Control->ClassName();
        EXPECT_EQ(Control->Height(), C.ExpectedHeight) << Control->ClassName();
    }
    // The window takes the constrained size too.
    Windows::RECT R{};
    // Only the windowed control has a handle to ask. The rectangle is in screen coordinates, so
    // the sizes are compared as differences.
    ASSERT_TRUE(Windows::GetWindowRect(Windowed->Handle(), &R));
    EXPECT_EQ(R.right - R.left, C.ExpectedWidth);
    EXPECT_EQ(R.bottom - R.top, C.ExpectedHeight);
}

// The maximum is applied first and the minimum last, so the minimum wins when the two conflict. In
// MaxBelowMinGivesMin a width of 40 is cut to 30 by the maximum, then raised to 50 by the minimum,
// while the height has no limits and stays 40.
INSTANTIATE_TEST_SUITE_P(
    Table, ConstrainedSetBounds,
    ::testing::Values(TConstrainCase{"None", 0, 0, 0, 0, 7, 300, 7, 300},
                      TConstrainCase{"BelowMin", 40, 30, 0, 0, 10, 5, 40, 30},
                      TConstrainCase{"AboveMax", 0, 0, 60, 45, 100, 90, 60, 45},
                      TConstrainCase{"Within", 20, 20, 80, 80, 50, 60, 50, 60},
                      TConstrainCase{"NegativeCountsAsZeroThenMin", 15, 15, 0, 0, -10, -1, 15, 15},
                      TConstrainCase{"OneSideOnly", 0, 25, 0, 0, 300, 10, 300, 25},
                      TConstrainCase{"MaxBelowMinGivesMin", 50, 0, 30, 0, 40, 40, 50, 40},
                      // A maximum makes a size the control could not have one it can.
                      TConstrainCase{"MaxBeforeTheSizeCheck", 0, 0, 400, 0, 100000, 10, 400, 10}),
    [](const auto& AInfo) { return std::string(AInfo.param.Name); });

// The handler writes down the size it finds, so the list shows both how often the event fires and
// that the control was resized before it.
TEST_F(ConstraintsTest, AChangeAppliesThemToTheSizeBeforeOnChange) {
    auto* Probe = Add<TProbeControl>(10, 10, 50, 50);
    std::vector<std::string> Seen;
    Probe->Constraints()->SetOnChange([&](System::TObject*) {
        Seen.push_back(std::to_string(Probe->Width()) + "x" + std::to_string(Probe->Height()));
    });
    // From 50 x 50 the minimum width gives 80x50, then the maximum height gives 80x30. The
    // repeated 30 adds nothing, and clearing the minimum fires once more with the size still
    // 80x30: four calls, three entries.
    Probe->Constraints()->SetMinWidth(80);
    Probe->Constraints()->SetMaxHeight(30);
    Probe->Constraints()->SetMaxHeight(30);  // no change: no event
    Probe->Constraints()->SetMinWidth(0);    // the size stays what it became
    EXPECT_EQ(Seen, (std::vector<std::string>{"80x50", "80x30", "80x30"}));
    Windows::RECT R{};
    ASSERT_TRUE(Windows::GetWindowRect(Probe->Handle(), &R));
    EXPECT_EQ(R.right - R.left, 80);
    EXPECT_EQ(R.bottom - R.top, 30);

    Controls::TSizeConstraints Other(nullptr);
    Other.SetMaxWidth(60);
    // Assigning replaces the whole set. The width drops from 80 to 60, and the earlier maximum
    // height of 30 gives way to the 0 in Other.
    Probe->SetConstraints(&Other);
    EXPECT_EQ(Probe->Width(), 60);
    EXPECT_EQ(Probe->Constraints()->MaxWidth(), 60);
    EXPECT_EQ(Probe->Constraints()->MaxHeight(), 0);
}

// Both sizes break a limit that stands after them in the text: a client width of 120 against a
// minimum of 200, and a height of 50 against a maximum of 20.
const char* ConstrainedText =
    "object Form1: TProbeForm\n"
    "  BorderStyle = bsNone\n"
    "  ClientHeight = 100\n"
    "  ClientWidth = 120\n"
    "  Constraints.MinWidth = 200\n"
    "  object Probe1: TProbeControl\n"
    "    Left = 0\n"
    "    Top = 0\n"
    "    Width = 40\n"
    "    Height = 50\n"
    "    Constraints.MaxHeight = 20\n"
    "  end\n"
    "end\n";

TEST_F(ConstraintsTest, FormFilesReadThemAndWriteOnlyWhatIsSet) {
    std::unique_ptr<Forms::TCustomForm> Read(Forms::TCustomForm::CreateFromText(ConstrainedText, nullptr));
    auto* F = dynamic_cast<TProbeForm*>(Read.get());
    ASSERT_NE(F, nullptr);
    ASSERT_NE(F->Probe1, nullptr);
    // A constraint read after the size still applies to it.
    EXPECT_EQ(F->Width(), 200);
    // The form has no border, so its height equals the ClientHeight of 100, and the width limit
    // leaves it alone.
    EXPECT_EQ(F->Height(), 100);
    EXPECT_EQ(F->Constraints()->MinWidth(), 200);
    EXPECT_EQ(F->Probe1->Height(), 20);
    EXPECT_EQ(F->Probe1->Width(), 40);
    // Of the constraints only what is set is written, beside the constrained
    // size; the text reads back to the same.
    const std::string Text = Classes::WriteComponentText(F);
    std::vector<std::string> Lines;
    // Cuts the text from each match to the end of its line, which drops the indentation. Searching
    // on from At + 1 keeps the same match from being found twice.
    for (size_t At = Text.find("Constraints."); At != std::string::npos; At = Text.find("Constraints.", At + 1))
        Lines.push_back(Text.substr(At, Text.find('\n', At) - At));
    EXPECT_EQ(Lines, (std::vector<std::string>{"Constraints.MinWidth = 200", "Constraints.MaxHeight = 20"})) << Text;
    EXPECT_NE(Text.find("  ClientWidth = 200\n"), std::string::npos) << Text;
    // The four leading spaces matter: without them the line Constraints.MaxHeight = 20 would
    // satisfy this search as well.
    EXPECT_NE(Text.find("    Height = 20\n"), std::string::npos) << Text;
    std::unique_ptr<Forms::TCustomForm> Again(Forms::TCustomForm::CreateFromText(Text, nullptr));
    EXPECT_EQ(Classes::WriteComponentText(Again.get()), Text);
    // The fixture's form has no limits set, so no constraint line may appear in its text.
    EXPECT_EQ(Classes::WriteComponentText(Form.get()).find("Constraints"), std::string::npos);
}

}  // namespace
}  // namespace ControlsTest
