// TovrenPkg: the component package. Its main unit holds the package's own
// resources (description, package information, build options) and the tables
// a loader reads (SysUtils::LoadPackage): the units in initialisation order
// and the exported names. The four component units come with it: frame,
// Tvthread, ControlMenu and MorphBitButton.
#pragma once

#include "platform/visibility.h"

TOVREN_PUBLIC_BEGIN

namespace TovrenPkg {

// The main unit's start and end: nothing to do; its resources are registered
// when the module loads, by the module itself.
void Initialization();
void Finalization();

}  // namespace TovrenPkg

TOVREN_PUBLIC_END
