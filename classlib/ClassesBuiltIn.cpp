// The class library's classes that form files may name. The registry adds them
// when it is first used and refers to this file to do so, so a program linked
// statically finds them by name even when its own code never names them (a
// static initialiser in each class's file would be dropped with the file).
#include "classlib/ExtCtrls.h"
#include "classlib/Forms.h"
#include "classlib/Menus.h"

namespace Classes::Detail {

std::vector<TClass> BuiltInClasses() {
    return {Forms::TForm::StaticClass(), ExtCtrls::TBevel::StaticClass(), ExtCtrls::TTimer::StaticClass(),
            Menus::TMenuItem::StaticClass(), Menus::TPopupMenu::StaticClass()};
}

}  // namespace Classes::Detail
