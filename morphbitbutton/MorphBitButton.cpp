#include "morphbitbutton/MorphBitButton.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/pixel_view.h"

namespace MorphBitButton {

using frame::TFrame;
using Graphics::TBitmap;

const Classes::TEnumInfo ButtonKindInfo{"TButtonKind",
                                        {"bkCustom", "bkSysMenu", "bkClose", "bkMinButton", "bkMaxButton", "bkHelp"}};
const Classes::TEnumInfo HAlignInfo{"THAlign", {"haLeft", "haCenter", "haRight"}};
const Classes::TEnumInfo VAlignInfo{"TVAlign", {"vaTop", "vaCenter", "vaBottom"}};

TOVREN_IMPLEMENT_CLASS(TMorphBitButton, [](Classes::TPropertyTable<TMorphBitButton>& P) {
    // Color, Glyph, Kind and Stretch have no default clause: they are always stored.
    Graphics::ColorProperty(P, "Color", &TMorphBitButton::Color, &TMorphBitButton::SetColor);
    P.Object("Glyph", &TMorphBitButton::Glyph);
    P.Reference<::ControlMenu::TControlMenu>("ControlMenu", &TMorphBitButton::ControlMenu,
                                             &TMorphBitButton::SetControlMenu);
    P.Enum("HAlign", &TMorphBitButton::HAlign, &TMorphBitButton::SetHAlign, HAlignInfo).Default(haCenter);
    P.Enum("Kind", &TMorphBitButton::Kind, &TMorphBitButton::SetKind, ButtonKindInfo);
    P.Integer("Percent", &TMorphBitButton::Percent, &TMorphBitButton::SetPercent).Default(0);
    P.Integer("Speed", &TMorphBitButton::Speed, &TMorphBitButton::SetSpeed).Default(6);
    P.Boolean("Stretch", &TMorphBitButton::Stretch, &TMorphBitButton::SetStretch);
    P.Enum("VAlign", &TMorphBitButton::VAlign, &TMorphBitButton::SetVAlign, VAlignInfo).Default(vaCenter);
})

TOVREN_IMPLEMENT_CLASS(TMorphThread, [](Classes::TPropertyTable<TMorphThread>& P) {
    P.Reference<TMorphBitButton>("MorphBitButton", &TMorphThread::MorphBitButton, &TMorphThread::SetMorphBitButton);
    P.Boolean("MorphTo", &TMorphThread::MorphTo, &TMorphThread::SetMorphTo);
})

// Every program that links this library keeps this file (the library asks the
// linker for the symbol), so form files find TMorphBitButton by name.
extern "C" const char tovren_unit_morphbitbutton = 0;

void Initialization() { Classes::RegisterClass(TMorphBitButton::StaticClass()); }
void Finalization() { Classes::UnRegisterClass(TMorphBitButton::StaticClass()); }

namespace {
#ifndef TOVREN_PACKAGE
// Linked into a program: initialised when it starts. (A package's loader
// initialises its units itself.)
const bool Initialized = (Initialization(), true);
#endif

// Copies a 24-bit bitmap into a frame at the same column and the same row counted
// from the top; what lies outside the frame is dropped. A 24-bit bitmap row holds
// blue, green, red like a frame row, so each row is one copy.
void CopyPixels(TBitmap* ABitmap, TFrame* AFrame) {
    if (AFrame->Bits() == nullptr || ABitmap->Empty()) return;
    const int W = std::min(ABitmap->Width(), AFrame->Width());
    const int H = std::min(ABitmap->Height(), AFrame->Height());
    for (int Y = 0; Y < H; ++Y) {
        const auto* Src = static_cast<const uint8_t*>(ABitmap->ScanLine(Y));
        std::memcpy(AFrame->ScanLine(AFrame->Height() - 1 - Y), Src, static_cast<size_t>(W) * 3);
    }
}

}  // namespace

// ---- TMorphThread -----------------------------------------------------------------

TMorphThread::TMorphThread(Classes::TComponent* AOwner) : TNewThread(AOwner) { AutoInitialize(); }

// The run reads this object's fields: it ends before they go.
TMorphThread::~TMorphThread() { AutoDestroy(); }

void TMorphThread::AutoInitialize() {
    FMorphBitButton = nullptr;
    FMorphTo = false;
}

void TMorphThread::Notification(Classes::TComponent* AComponent, Classes::TOperation AOperation) {
    inherited::Notification(AComponent, AOperation);
    if (AOperation == Classes::opRemove && AComponent == FMorphBitButton.load()) FMorphBitButton.store(nullptr);
}

void TMorphThread::Execute() {
    inherited::Execute();
    TMorphBitButton* Button = FMorphBitButton.load();
    if (Button == nullptr) return;
    // The bounds are fixed from the start: other writers of Percent and
    // MorphTo do not change where this run goes.
    const int From = Button->Percent();
    const bool Up = FMorphTo.load();
    const int To = Up ? 100 : 0;
    const int Step = Up ? 1 : -1;
    for (int I = From;; I += Step) {
        Button->SetPercent(I);
        Windows::Sleep(3);
        if (GetStopRequested() || I == To) return;
    }
}

// ---- TMorphBitButton ---------------------------------------------------------------

// Defined by the resource table of a program that carries the default glyph
// (tovren_add_default_glyph): a program without it fails to link, naming what
// to add, rather than raising "Resource DemoGlyph not found" at run time.
extern "C" {
extern const char tovren_default_glyph__add_it_with_tovren_add_default_glyph;
}
namespace {
// Kept by the compiler whatever the optimisation, and with it the reference.
[[gnu::used]] const char* const DefaultGlyphLinked = &tovren_default_glyph__add_it_with_tovren_add_default_glyph;
}  // namespace

TMorphBitButton::TMorphBitButton(Classes::TComponent* AOwner) : TCustomControl(AOwner) {
    AutoInitialize();
    try {
        // Raises for a windowed owner that can have no window (it shows nowhere).
        auto* OwnerControl = dynamic_cast<Controls::TWinControl*>(AOwner);
        FOwnerWindow = OwnerControl != nullptr ? OwnerControl->Handle() : 0;
        FForwardingWindow = Classes::AllocateHWnd([this](Messages::TMessage& AMessage) { WNDProc(AMessage); });
        FGlyph->LoadFromResourceName(HInstance, "DemoGlyph");
        SetWidth(25);
        SetHeight(18);
    } catch (...) {
        // No destructor of ours runs: what AutoInitialize made goes here, the
        // morph thread first (the inherited destructor frees what it owns).
        StopMorph();
        AutoDestroy();
        if (FForwardingWindow != 0) Classes::DeallocateHWnd(FForwardingWindow);
        throw;
    }
}

TMorphBitButton::~TMorphBitButton() {
    StopMorph();
    AutoDestroy();
    Classes::DeallocateHWnd(FForwardingWindow);
    std::lock_guard<std::recursive_mutex> Guard(FPaintLock);
    delete FNormal;
    delete FHighlighted;
    delete FDisabled;
    FNormal = FHighlighted = FDisabled = nullptr;
}

void TMorphBitButton::AutoInitialize() {
    FMorphThread = new TMorphThread(this);
    FMorphThread->SetMorphBitButton(this);
    FMorphThread->SetOnTerminate(System::TNotifyEvent(this, &TMorphBitButton::ChangeMorph));
    FControlMenu = nullptr;
    SetEnabled(true);
    FGlyph = new TBitmap;
    FHAlign = haCenter;
    FPercent = 0;
    FSpeed = 6;
    FVAlign = vaCenter;
}

void TMorphBitButton::AutoDestroy() {
    StopMorph();
    delete FGlyph;
    FGlyph = nullptr;
}

void TMorphBitButton::SetControlMenu(::ControlMenu::TControlMenu* AValue) {
    FControlMenu = AValue;
    if (AValue) AValue->FreeNotification(this);
}

Forms::TCustomForm& TMorphBitButton::OwnerForm() const {
    return Forms::OwnerFormOf(*this, "TMorphBitButton '" + Name() + "' of kind " + ButtonKindInfo.Names[FKind]);
}

Menus::TPopupMenu* TMorphBitButton::SystemMenuPopup() {
    return FKind == bkSysMenu && FControlMenu != nullptr ? FControlMenu->GetOutputMenu() : nullptr;
}

void TMorphBitButton::CaptionAction() {
    // Computed first, whatever the kind.
    const Windows::POINT PopupPoint = ClientToScreen(Windows::POINT{0, Height()});
    switch (FKind) {
        case bkCustom:
            Controls::TControl::Click();
            break;
        case bkSysMenu: {
            if (std::exchange(FMenuClosedHere, false) || !FControlMenu) break;
            const std::shared_ptr<bool> Alive = AliveToken();
            FControlMenu->GetOutputMenu()->Popup(PopupPoint.x, PopupPoint.y);
            if (!*Alive) break;
            Windows::POINT Cursor{};
            Windows::GetCursorPos(&Cursor);
            const Windows::POINT Origin = ClientToScreen(Windows::POINT{0, 0});
            FMenuClosedHere = Windows::GetKeyState(Windows::VK_LBUTTON) < 0 && Cursor.x >= Origin.x &&
                              Cursor.y >= Origin.y && Cursor.x < Origin.x + Width() && Cursor.y < Origin.y + Height();
            break;
        }
        case bkClose:
            OwnerForm().Close();
            break;
        case bkMinButton: {
            Forms::TCustomForm& Form = OwnerForm();
            if (Form.FormStyle() == Forms::fsMDIChild)
                Form.SetWindowState(Forms::wsMinimized);
            else
                Forms::Application->Minimize();
            break;
        }
        case bkMaxButton:
            OwnerForm().SetWindowState(Forms::wsMaximized);
            break;
        case bkHelp: {
            const Controls::TControl* C = this;
            while (C && C->HelpContext() == 0) C = C->Parent();
            if (C)
                Forms::Application->HelpContext(C->HelpContext());
            else
                Controls::TControl::Click();
            break;
        }
    }
}

#if TOVREN_MORPH_CLICK_ACTIONS
void TMorphBitButton::Click() { CaptionAction(); }
#else
void TMorphBitButton::MouseUp(Controls::TMouseButton AButton, Controls::TShiftState AShift, int X, int Y) {
    const std::shared_ptr<bool> Alive = AliveToken();
    CaptionAction();
    // The action may have freed the button (a click handler, a form freed on close).
    if (!*Alive) return;
    inherited::MouseUp(AButton, AShift, X, Y);
}
#endif

void TMorphBitButton::DblClick() {
    inherited::DblClick();
    if (FKind == bkSysMenu) OwnerForm().Close();
}

void TMorphBitButton::StopMorph() {
    {
        // A paint in progress finishes first; none starts after this.
        std::lock_guard<std::recursive_mutex> Guard(FPaintLock);
        FDestroying = true;
    }
    TMorphThread* Thread = FMorphThread;
    FMorphThread = nullptr;
    delete Thread;
}

void TMorphBitButton::MorphEnter() {
    if (FMorphThread == nullptr) return;
    FMorphThread->SetMorphTo(true);
    FMorphThread->Start();
}

void TMorphBitButton::MorphLeave() {
    if (FMorphThread == nullptr) return;
    FMorphThread->SetMorphTo(false);
    FMorphThread->Start();
}

// Entering or leaving during a run only asks it to stop: ChangeMorph, at its
// end, sets off the run towards where the mouse is by then.
void TMorphBitButton::MouseEnter(Messages::TMessage&) {
    FMouseOver = true;
    if (FMorphThread == nullptr) return;
    if (FMorphThread->Running())
        FMorphThread->RequestStop();
    else
        MorphEnter();
}

void TMorphBitButton::MouseLeave(Messages::TMessage&) {
    FMouseOver = false;
    if (FMorphThread == nullptr) return;
    if (FMorphThread->Running())
        FMorphThread->RequestStop();
    else
        MorphLeave();
}

// A run that ended short of its goal, or at a goal the mouse no longer asks
// for, is followed by a run towards the goal the mouse asks for now.
void TMorphBitButton::ChangeMorph(System::TObject*) {
    if (FMorphThread == nullptr) return;
    const int P = Percent();
    if ((P == 100 && FMouseOver) || (P == 0 && !FMouseOver)) return;
    if (FMouseOver)
        MorphEnter();
    else
        MorphLeave();
}

void TMorphBitButton::WindowDestroyed() {
    std::lock_guard<std::recursive_mutex> Guard(FPaintLock);
    inherited::WindowDestroyed();
}

void TMorphBitButton::Notification(Classes::TComponent* AComponent, Classes::TOperation AOperation) {
    inherited::Notification(AComponent, AOperation);
    if (AOperation == Classes::opRemove && FControlMenu != nullptr &&
        static_cast<const void*>(AComponent) == static_cast<const void*>(FControlMenu))
        FControlMenu = nullptr;
}

// A paint on the morph worker reads these fields: they change under its lock,
// and the rebuild that follows is made under it too, so that no step is
// painted from a new value and the old frames.
void TMorphBitButton::SetColor(Graphics::TColor AValue) {
    std::lock_guard<std::recursive_mutex> Guard(FPaintLock);
    FColor = AValue;
    Reprepare();
}

void TMorphBitButton::SetGlyph(TBitmap* AValue) {
    FGlyph->Assign(AValue);
    Reprepare();
}

void TMorphBitButton::SetHAlign(THAlign AValue) {
    std::lock_guard<std::recursive_mutex> Guard(FPaintLock);
    FHAlign = AValue;
    Reprepare();
}

void TMorphBitButton::SetVAlign(TVAlign AValue) {
    std::lock_guard<std::recursive_mutex> Guard(FPaintLock);
    FVAlign = AValue;
    Reprepare();
}

void TMorphBitButton::SetStretch(bool AValue) {
    std::lock_guard<std::recursive_mutex> Guard(FPaintLock);
    FStretch = AValue;
    Reprepare();
}

void TMorphBitButton::Reprepare() {
    // While a form file is read, the reader's Loaded comes last and prepares
    // the frames once; preparing them for each property read would also end
    // the loading state early (Loaded clears it) and create the window then.
    if (ComponentState().Contains(Classes::csLoading)) return;
    Loaded();
    Paint();
}

void TMorphBitButton::SetPercent(int AValue) {
    if (AValue < 0 || AValue > 100) return;
    FPercent.store(AValue, std::memory_order_relaxed);
    Paint();
}

void TMorphBitButton::SetSpeed(int AValue) {
    if (AValue != 0) FSpeed = AValue;
}

void TMorphBitButton::WndProc(Messages::TMessage& AMessage) {
#if !TOVREN_MORPH_CLICK_ACTIONS
    // The release's own caption action raises OnClick for bkCustom (and bkHelp
    // without help): the control's separate click would raise it twice.
    if (AMessage.Msg == Messages::WM_LBUTTONUP) SetControlState(ControlState().Exclude(Controls::csClicked));
#endif
    switch (AMessage.Msg) {
        case Messages::CM_ENABLEDCHANGED:
            CMEnabled(AMessage);
            return;
        case Messages::WM_SIZE:
            WMSize(AMessage);
            return;
        case Messages::CM_MOUSEENTER:
            MouseEnter(AMessage);
            return;
        case Messages::CM_MOUSELEAVE:
            MouseLeave(AMessage);
            return;
        case Messages::WM_LBUTTONUP: {
            // The press that closed the control menu ends with this release
            // (which may itself open the menu again, and close it so).
            const bool Ending = FMenuClosedHere;
            const std::shared_ptr<bool> Alive = AliveToken();
            inherited::WndProc(AMessage);
            if (Ending && *Alive) FMenuClosedHere = false;
            return;
        }
        default:
            inherited::WndProc(AMessage);
    }
}

void TMorphBitButton::CMEnabled(Messages::TMessage&) {
    // Not passed on: the button's window stays enabled and keeps receiving the mouse.
    Loaded();
    Paint();
}

void TMorphBitButton::WMSize(Messages::TMessage& AMessage) {
    inherited::WndProc(AMessage);
    GetBg();
    Loaded();
    Paint();
    AMessage.Result = 0;
}

void TMorphBitButton::WNDProc(Messages::TMessage& AMessage) {
    static constexpr uint16_t SystemCommands[] = {
        Messages::SC_SIZE,      Messages::SC_SEPARATOR,  Messages::SC_MOVE,        Messages::SC_MINIMIZE,
        Messages::SC_MAXIMIZE,  Messages::SC_NEXTWINDOW, Messages::SC_PREVWINDOW,  Messages::SC_CLOSE,
        Messages::SC_VSCROLL,   Messages::SC_HSCROLL,    Messages::SC_MOUSEMENU,   Messages::SC_KEYMENU,
        Messages::SC_ARRANGE,   Messages::SC_RESTORE,    Messages::SC_TASKLIST,    Messages::SC_SCREENSAVE,
        Messages::SC_HOTKEY,    Messages::SC_DEFAULT,    Messages::SC_MONITORPOWER, Messages::SC_CONTEXTHELP};
    const uint16_t Low = static_cast<uint16_t>(AMessage.WParam & 0xFFFF);
    const bool IsCommand = std::find(std::begin(SystemCommands), std::end(SystemCommands), Low) !=
                           std::end(SystemCommands);
    AMessage.Result = Windows::DefWindowProcA(FOwnerWindow, IsCommand ? Messages::WM_SYSCOMMAND : AMessage.Msg,
                                              AMessage.WParam, AMessage.LParam);
}

void TMorphBitButton::GetOffset(int& AX, int& AY, int AWidth, int AHeight, bool ABottomUp) const {
    switch (FHAlign) {
        case haLeft: AX = 0; break;
        case haCenter: AX = Width() / 2 - AWidth / 2; break;
        case haRight: AX = Width() - AWidth; break;
    }
    switch (FVAlign) {
        case vaTop: AY = ABottomUp ? Height() - AHeight : 0; break;
        case vaCenter: AY = Height() / 2 - AHeight / 2; break;
        case vaBottom: AY = ABottomUp ? 0 : Height() - AHeight; break;
    }
}

void TMorphBitButton::Loaded() {
    std::lock_guard<std::recursive_mutex> Guard(FPaintLock);
    // A rebuild never runs inside another: what could start one from here
    // (the window being made, its WM_SIZE) happens before the frames go.
    if (FPreparing) return;
    const unsigned Before = FPreparations;
    inherited::Loaded();
    // Making the window sends WM_SIZE, whose Loaded prepares the frames from
    // the state they would be prepared from here. The frames are made on the
    // button's device context, which makes the window when there is none yet
    // (the parent is read from a form file, say): it is taken first.
    if (FPreparations == Before) Canvas()->Handle();
    if (FPreparations != Before) return;
    FPreparing = true;
    struct TPrepared {
        bool& Flag;
        ~TPrepared() { Flag = false; }
    } Prepared{FPreparing};
    const int CW = Width(), CH = Height();
    TBitmap Temp[3];
    for (TBitmap& T : Temp) {
        T.SetHeight(CH);
        T.SetWidth(CW);
    }
    const int W = FGlyph->Width(), H = FGlyph->Height(), K = W / 3;
    const Windows::RECT Dest = FStretch ? Windows::RECT{0, 0, CW, CH} : Windows::RECT{0, 0, K, H};
    const Windows::RECT Sources[3] = {{0, 0, K, H}, {K, 0, 2 * K, H}, {2 * K, 0, W, H}};
    if (!FGlyph->Empty())
        for (int I = 0; I < 3; ++I)
            if (!Temp[I].Empty()) Temp[I].Canvas()->CopyRect(Dest, FGlyph->Canvas(), Sources[I]);

    delete FNormal;
    delete FHighlighted;
    delete FDisabled;
    FNormal = FHighlighted = FDisabled = nullptr;
    const int FW = FStretch ? CW : K, FH = FStretch ? CH : H;
    FNormal = new TFrame(Canvas(), FW, FH);
    FHighlighted = new TFrame(Canvas(), FW, FH);
    FDisabled = new TFrame(Canvas(), FW, FH);
    const frame::TPixel Background = frame::ColorToPixel(FColor);
    TFrame* Frames[3] = {FNormal, FHighlighted, FDisabled};
    for (int I = 0; I < 3; ++I) {
        Frames[I]->Fill(Background);
        CopyPixels(&Temp[I], Frames[I]);
    }
    ++FPreparations;
}

bool TMorphBitButton::PaintDirect(unsigned APercent) {
    const int W = FNormal->Width(), H = FNormal->Height();
    // A frame without memory reads as black: the frame path has that.
    if (W > 0 && H > 0 && (FNormal->Bits() == nullptr || FHighlighted->Bits() == nullptr)) return false;
    int X = 0, Yb = 0;
    GetOffset(X, Yb, W, H, true);
    const int Top = Height() - H - Yb;
    const uint32_t Background = frame::ColorToPixel(FColor);
    const int CW = Width(), CH = Height();
    const auto RowBgrx = ActiveBlendKernels().RowBgrx;  // once, not per row
    bool Direct = false;
    Windows::PaintPixels(Canvas()->Handle(), [&](const Windows::TDCPixels& APixels) -> Windows::RECT {
        if (!APixels.Pixels.Format.IsBgrx32()) return Windows::RECT{0, 0, 0, 0};
        Direct = true;
        const Windows::RECT& Clip = APixels.Clip;
        const int64_t Ox = APixels.Origin.x, Oy = APixels.Origin.y;
        // The control, and the image in it, in the pixels' coordinates, cut to the clip.
        const int L = int(std::max<int64_t>(Ox, Clip.left)), R = int(std::min<int64_t>(Ox + CW, Clip.right));
        const int T = int(std::max<int64_t>(Oy, Clip.top)), B = int(std::min<int64_t>(Oy + CH, Clip.bottom));
        if (L >= R || T >= B) return Windows::RECT{0, 0, 0, 0};
        const int IL = int(std::clamp<int64_t>(Ox + X, L, R)), IR = int(std::clamp<int64_t>(Ox + X + W, IL, R));
        const int IT = int(std::clamp<int64_t>(Oy + Top, T, B)), IB = int(std::clamp<int64_t>(Oy + Top + H, IT, B));
        const size_t FirstColumn = static_cast<size_t>(IL - (Ox + X)) * 3;
        for (int Y = T; Y < B; ++Y) {
            auto* Row = reinterpret_cast<uint32_t*>(APixels.Pixels.Row(Y));
            if (Y < IT || Y >= IB || IL == IR) {
                std::fill(Row + L, Row + R, Background);
                continue;
            }
            std::fill(Row + L, Row + IL, Background);
            // The frames' rows are bottom-up.
            const int MemoryRow = H - 1 - int(Y - (Oy + Top));
            RowBgrx(FNormal->ScanLine(MemoryRow) + FirstColumn, FHighlighted->ScanLine(MemoryRow) + FirstColumn,
                    Row + IL, IR - IL, APercent);
            std::fill(Row + IR, Row + R, Background);
        }
        return Windows::RECT{L, T, R, B};
    });
    return Direct;
}

void TMorphBitButton::Paint() {
    std::lock_guard<std::recursive_mutex> Guard(FPaintLock);
    if (FDestroying || FNormal == nullptr) return;
    // The morph worker draws only into a window that is there: it never makes one.
    if (!Windows::IsMainThread() && !HandleAllocated()) return;
    const unsigned P = static_cast<unsigned>(FPercent.load(std::memory_order_relaxed));
    const int W = FNormal->Width(), H = FNormal->Height();
    if (Enabled()) {
        if (PaintDirect(P)) return;
        // Other pixels than a window's: composed in a frame of the control's
        // size and blitted, converted to the target's format on the way.
        TFrame Target(Canvas(), Width(), Height());
        Target.Fill(frame::ColorToPixel(FColor));
        int X = 0, Yb = 0;
        GetOffset(X, Yb, W, H, true);
        // Only the part of the image that lands in the target is blended.
        const int X0 = std::max(0, -X), X1 = std::min(W, Target.Width() - X);
        const int Y0 = std::max(0, -Yb), Y1 = std::min(H, Target.Height() - Yb);
        if (Target.Bits() != nullptr && X0 < X1) {
            if (X == 0 && X0 == 0 && X1 == W && Target.Width() == W && Target.Stride() == FNormal->Stride() &&
                FNormal->Bits() && FHighlighted->Bits()) {
                // Image and target rows line up: blend the rows as one run (the
                // row padding of the temporary target takes a blend of padding).
                // Only when they are as wide: a wider target with the same
                // stride has pixels where the image has padding.
                const int Bytes = (Y1 - Y0 - 1) * Target.Stride() + W * 3;
                BlendRow(FNormal->ScanLine(Y0), FHighlighted->ScanLine(Y0), Target.ScanLine(Y0 + Yb), Bytes, P);
            } else {
                // A frame without memory reads as black, as its GetPixel does.
                std::vector<uint8_t> Black;
                if (FNormal->Bits() == nullptr || FHighlighted->Bits() == nullptr)
                    Black.assign(static_cast<size_t>(W) * 3, 0);
                for (int Y = Y0; Y < Y1; ++Y) {
                    const uint8_t* N = FNormal->Bits() ? FNormal->ScanLine(Y) : Black.data();
                    const uint8_t* L = FHighlighted->Bits() ? FHighlighted->ScanLine(Y) : Black.data();
                    BlendRow(N + X0 * 3, L + X0 * 3, Target.ScanLine(Y + Yb) + (X0 + X) * 3, (X1 - X0) * 3, P);
                }
            }
        }
        Target.Draw(Canvas(), 0, 0);
    } else {
        int X = 0, Yt = 0;
        GetOffset(X, Yt, W, H, false);
        Canvas()->Brush()->SetColor(FColor);
        Canvas()->Pen()->SetColor(FColor);
        Canvas()->Rectangle(0, 0, Width(), Height());
        FDisabled->Draw(Canvas(), X, Yt);
    }
}

void Register() { Classes::RegisterComponents("Lustrel", {TMorphBitButton::StaticClass()}); }

}  // namespace MorphBitButton
