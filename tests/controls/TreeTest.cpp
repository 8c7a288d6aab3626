// The control tree: bounds and the windows that follow them, parents, showing
// and hiding, and what destroying a parent does to the controls on it.
#include "ControlsFixture.h"

namespace ControlsTest {
namespace {

using Windows::RECT;

// The rectangle comes back in screen coordinates, so the expected values in the tests include the
// places of the form and of the parents in between. R starts as zeros, so it never holds unset
// values.
RECT WindowRect(Windows::HWND AWindow) {
    RECT R{0, 0, 0, 0};
    Windows::GetWindowRect(AWindow, &R);
    return R;
}

bool SameRect(const RECT& A, const RECT& B) {
    return A.left == B.left && A.top == B.top && A.right == B.right && A.bottom == B.bottom;
}

using Tree = ControlsFixture;

// The expected window is the sum of the offsets: the form's client area begins at 100,100, the
// panel adds 20,30 and the child 10,5, giving 130,135; with 40 x 20 added the far corner is
// 170,155.
TEST_F(Tree, ChildWindowsFollowTheirControlsBounds) {
    auto* Panel = Add<TProbeControl>(20, 30, 120, 80);
    auto* Child = Add<TProbeControl>(10, 5, 40, 20, Panel);
    ASSERT_TRUE(Child->HandleAllocated());
    EXPECT_EQ(Windows::GetParent(Child->Handle()), Panel->Handle());
    EXPECT_EQ(Windows::GetParent(Panel->Handle()), Form->Handle());
    EXPECT_TRUE(SameRect(WindowRect(Child->Handle()), RECT{130, 135, 170, 155}));

    // Creating the child has already logged messages, so the log is emptied before counting. It is
    // not emptied again below: the WM_SIZE count of 1 after SetBounds rests on the move having
    // added none.
    Child->Log.Messages.clear();
    Child->SetLeft(12);
    EXPECT_EQ(Child->Log.Count(Messages::WM_MOVE), 1u);
    EXPECT_EQ(Child->Log.Count(Messages::WM_SIZE), 0u) << "a move alone is not a resize";
    // Left and top stay the same and the size changes. The right edge is 12 + 50 = 62 in the
    // parent, and 132 + 50 = 182 on the screen.
    Child->SetBounds(12, 5, 50, 25);
    EXPECT_EQ(Child->Log.Count(Messages::WM_SIZE), 1u);
    EXPECT_TRUE(SameRect(WindowRect(Child->Handle()), RECT{132, 135, 182, 160}));
    EXPECT_EQ(Child->BoundsRect().right, 62);
    EXPECT_EQ(Child->ClientWidth(), 50);
    EXPECT_EQ(Child->ClientRect().bottom, 25);

    // A point left of the client area is still converted, with its sign kept: 132 - 2 = 130 and
    // 135 + 3 = 138. ScreenToClient has to undo exactly that.
    const Windows::POINT P = Child->ClientToScreen(Windows::POINT{-2, 3});
    EXPECT_EQ(P.x, 130);
    EXPECT_EQ(P.y, 138);
    const Windows::POINT Back = Child->ScreenToClient(P);
    EXPECT_EQ(Back.x, -2);
    EXPECT_EQ(Back.y, 3);

    // A negative width is stored as zero, not kept or refused with an exception.
    Child->SetWidth(-5);
    EXPECT_EQ(Child->Width(), 0);
}

TEST_F(Tree, BoundsFollowTheWindowWhenTheDisplayMovesIt) {
    // The request comes from the display side, not through the form's setters. The form's own
    // bounds are read after the messages have been processed, since that is how it learns of the
    // change.
    Windows::Headless::RequestBounds(Form->Handle(), 40, 50, 260, 170);
    Windows::ProcessMessages();
    EXPECT_EQ(Form->Left(), 40);
    EXPECT_EQ(Form->Top(), 50);
    EXPECT_EQ(Form->Width(), 260);
    EXPECT_EQ(Form->ClientHeight(), 170);

    auto* Child = Add<TProbeControl>(10, 10, 30, 30);
    // This moves the window behind the control's back, in the parent's coordinates. No messages
    // are pumped before the checks: the control must have taken over the new bounds by the time
    // the call returns. SWP_NOZORDER makes the second argument irrelevant.
    Windows::SetWindowPos(Child->Handle(), 0, 15, 16, 35, 36, Windows::SWP_NOZORDER);
    EXPECT_EQ(Child->Left(), 15);
    EXPECT_EQ(Child->Top(), 16);
    EXPECT_EQ(Child->Width(), 35);
    EXPECT_EQ(Child->Height(), 36);
}

TEST_F(Tree, ChildrenAreListedGraphicFirstAndMoveBetweenParents) {
    auto* Panel = Add<TProbeControl>(0, 0, 100, 100);
    auto* Bevel = Add<ExtCtrls::TBevel>(5, 5, 10, 10);
    auto* Child = Add<TProbeControl>(20, 20, 10, 10);
    ASSERT_EQ(Form->ControlCount(), 3);
    // The bevel was added second but comes first, because controls without a window are listed
    // ahead of those with one. Panel and Child keep the order in which they were added.
    EXPECT_EQ(Form->Controls(0), Bevel);
    EXPECT_EQ(Form->Controls(1), Panel);
    EXPECT_EQ(Form->Controls(2), Child);
    EXPECT_THROW(Form->Controls(3), Classes::EListError);

    Child->SetParent(Panel);
    EXPECT_EQ(Child->Parent(), Panel);
    EXPECT_EQ(Form->ControlCount(), 2);
    ASSERT_EQ(Panel->ControlCount(), 1);
    EXPECT_EQ(Windows::GetParent(Child->Handle()), Panel->Handle());
    EXPECT_EQ(Child->Owner(), Form.get()) << "the owner stays whatever the parent";

    // Child already sits on Panel, so both calls would close a loop of parents. The refusal must
    // come before anything changes: Panel is still on the form afterwards.
    EXPECT_THROW(Panel->SetParent(Child), SysUtils::EInvalidOperation);
    EXPECT_THROW(Panel->SetParent(Panel), SysUtils::EInvalidOperation);
    EXPECT_EQ(Panel->Parent(), Form.get());

    // Without a parent a control has no window: the one it had is gone.
    const Windows::HWND Old = Child->Handle();
    // The child loses its window but not its life, as the form still owns it.
    Child->SetParent(nullptr);
    EXPECT_FALSE(Child->HandleAllocated());
    EXPECT_FALSE(Windows::IsWindow(Old));
    Bevel->SetParentComponent(Panel);
    EXPECT_EQ(Bevel->GetParentComponent(), Panel);
}

TEST_F(Tree, AControlWithoutAParentWindowHasNoHandle) {
    TProbeControl Orphan(nullptr);
    Orphan.SetName("Probe1");
    // A plain try block is used because the text is checked too: it has to name the control.
    try {
        Orphan.Handle();
        FAIL() << "no exception";
    } catch (const SysUtils::EInvalidOperation& E) {
        EXPECT_EQ(E.Message(), "Control 'Probe1' has no parent window");
    }
    // The failed attempt must leave no half-made handle behind.
    EXPECT_FALSE(Orphan.HandleAllocated());
    EXPECT_THROW(Orphan.ClientOrigin(), SysUtils::EInvalidOperation);

    // A parent that has no window of its own does not help.
    auto* Inner = new TProbeControl(nullptr);
    Inner->SetParent(&Orphan);
    EXPECT_THROW(Inner->Handle(), SysUtils::EInvalidOperation);
    EXPECT_FALSE(Inner->HandleAllocated());
    // Orphan now gets a window and Inner must get one along with it. HandleAllocated is asked
    // before Inner's Handle is called, so the check cannot owe its success to that call.
    Orphan.SetParent(Form.get());
    EXPECT_TRUE(Inner->HandleAllocated()) << "the parent's window brings its children's";
    EXPECT_EQ(Windows::GetParent(Inner->Handle()), Orphan.Handle());
    // Inner has no owner, so the test deletes it, and does so while its parent Orphan is still
    // alive.
    Orphan.SetParent(nullptr);
    delete Inner;

    // A form is a top-level window: it needs no parent.
    Forms::TForm Other(nullptr);
    EXPECT_NE(Other.Handle(), 0u);
    EXPECT_EQ(Windows::GetParent(Other.Handle()), 0u);
}

TEST_F(Tree, VisibleShowsAndHidesTheWindow) {
    auto* Child = Add<TProbeControl>(10, 10, 30, 30);
    EXPECT_TRUE(Windows::IsWindowVisible(Child->Handle()));
    EXPECT_TRUE(Child->Showing());
    Child->SetVisible(false);
    EXPECT_FALSE(Windows::IsWindowVisible(Child->Handle()));
    EXPECT_FALSE(Child->Showing());
    Child->Show();
    EXPECT_TRUE(Windows::IsWindowVisible(Child->Handle()));

    // A control made hidden gets a hidden window.
    auto* Hidden = new TProbeControl(Form.get());
    // Hidden before it has a parent, the control has no window to hide yet; the setting must be
    // remembered and applied when SetParent creates one.
    Hidden->SetVisible(false);
    Hidden->SetParent(Form.get());
    ASSERT_TRUE(Hidden->HandleAllocated());
    EXPECT_FALSE(Windows::IsWindowVisible(Hidden->Handle()));

    Form->Hide();
    EXPECT_FALSE(Windows::Headless::WindowInfo(Form->Handle()).Visible);
    // The child's own visible setting was not touched: Showing also depends on what the control
    // sits on.
    EXPECT_FALSE(Child->Showing()) << "its form is hidden";
    Form->Show();
    EXPECT_TRUE(Windows::Headless::WindowInfo(Form->Handle()).Visible);
}

TEST_F(Tree, DestroyingAParentDestroysWhatItOwnsAndLeavesTheRest) {
    auto* Owned = Add<TProbeControl>(10, 10, 30, 30);
    // Stranger and Graphic have the form as parent but no owner, unlike Owned. Destroying the form
    // may delete what it owns, but must merely let go of these two.
    TProbeControl Stranger(nullptr);
    Stranger.SetParent(Form.get());
    auto* Graphic = new TProbeGraphic(nullptr);
    Graphic->SetParent(Form.get());
    // The handles are copied now because the form and the owned control can no longer be asked
    // once they are destroyed.
    const Windows::HWND FormWindow = Form->Handle();
    const Windows::HWND OwnedWindow = Owned->Handle();
    ASSERT_TRUE(Stranger.HandleAllocated());
    const int Before = TProbeControl::Live;

    // Live falls by one, for Owned. Stranger must come out with no parent and no window, or its
    // destructor at the end of the test would reach into a form that is gone.
    Form.reset();
    EXPECT_EQ(TProbeControl::Live, Before - 1) << "the owned control went with its owner";
    EXPECT_EQ(Stranger.Parent(), nullptr);
    EXPECT_FALSE(Stranger.HandleAllocated());
    EXPECT_EQ(Graphic->Parent(), nullptr);
    EXPECT_FALSE(Windows::IsWindow(FormWindow));
    EXPECT_FALSE(Windows::IsWindow(OwnedWindow));
    delete Graphic;
}

TEST_F(Tree, DestroyingAChildTakesItOffItsParent) {
    auto* Child = Add<TProbeControl>(10, 10, 30, 30);
    auto* Graphic = Add<TProbeGraphic>(50, 10, 30, 30);
    const Windows::HWND Window = Child->Handle();
    // Deleting a control directly must take it out of the parent's list and the owner's list
    // alike; an entry left behind would be a dangling pointer when the form is destroyed.
    delete Child;
    delete Graphic;
    EXPECT_EQ(Form->ControlCount(), 0);
    EXPECT_EQ(Form->ComponentCount(), 0);
    EXPECT_FALSE(Windows::IsWindow(Window));
    // The lookup from window to control must forget the handle too, or it would give back a
    // deleted object.
    EXPECT_EQ(Controls::FindControl(Window), nullptr);
}

}  // namespace
}  // namespace ControlsTest
