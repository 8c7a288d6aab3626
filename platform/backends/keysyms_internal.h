// Key symbols (the X protocol's keysyms, which xkbcommon uses as well) to the
// window layer's virtual keys (the values of the system the components were
// written for): shared by the X11 and Wayland backends.
#pragma once

#include <cstdint>

namespace Windows::Backend {

// The virtual key of a keysym; 0 when it has none.
unsigned VirtualKeyOfKeysym(uint32_t ASym);

}  // namespace Windows::Backend
