// Streams over the resources compiled into a module.
#include "Classes.h"

namespace Classes {

TResourceStream::TResourceStream(Windows::HINSTANCE AInstance, const std::string& AResName, const char* AResType) {
    const Windows::HRSRC Resource = Windows::FindResourceA(AInstance, AResName.c_str(), AResType);
    if (Resource == 0) throw EResNotFound(SysUtils::Format("Resource %s not found", AResName.c_str()));
    const void* Data = Windows::LockResource(Resource);
    const Windows::DWORD Size = Windows::SizeofResource(AInstance, Resource);
    // A null pointer is an error only when the resource has a size; an empty resource with null
    // data gives an empty stream. Both failures raise the same exception, naming the resource.
    if (Data == nullptr && Size != 0) throw EResNotFound(SysUtils::Format("Resource %s not found", AResName.c_str()));
    SetPointer(Data, Size);
}

}  // namespace Classes
