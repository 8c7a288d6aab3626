/*
 * Ties the demonstration form's members to the names its resource uses, then fills them as the
 * constructor reads that resource.
 */
#include "Unit1.h"

// Null until main's CreateForm call; the idle handler there tests for it.
TForm1* Form1 = nullptr;

TOVREN_IMPLEMENT_CLASS(TForm1, [](Classes::TPropertyTable<TForm1>& P) {
    // A string that matches no component's name leaves its member null.
    P.Field("PopupMenu1", &TForm1::PopupMenu1);
    P.Field("MorphBitButton1", &TForm1::MorphBitButton1);
    P.Field("MorphBitButton2", &TForm1::MorphBitButton2);
    P.Field("MorphBitButton3", &TForm1::MorphBitButton3);
    P.Field("MorphBitButton4", &TForm1::MorphBitButton4);
    P.Field("MorphBitButton5", &TForm1::MorphBitButton5);
    P.Field("MorphBitButton6", &TForm1::MorphBitButton6);
    P.Field("MorphBitButton7", &TForm1::MorphBitButton7);
    P.Field("ControlMenu1", &TForm1::ControlMenu1);
    P.Field("N1", &TForm1::N1);
    P.Field("AboutLustrelset1", &TForm1::AboutLustrelset1);
    P.Field("Bevel1", &TForm1::Bevel1);
})

TForm1::TForm1(Classes::TComponent* AOwner) : TForm(AOwner) {
    // Throwing here abandons the construction, so no half-built form survives.
    if (!ReadFormResource()) throw Classes::EResNotFound("Resource TFORM1 not found");
}
