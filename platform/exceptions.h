// The root of the exceptions this system raises, and the display error, kept
// in the platform layer because the platform raises them itself (a display that
// cannot be opened or is lost, a font that cannot be loaded). The class
// library's other exceptions derive from Exception (classlib/SysUtils.h).
#pragma once

#include <exception>
#include <string>
#include <utility>

#include "platform/visibility.h"

TOVREN_PUBLIC_BEGIN

namespace SysUtils {

// Base of every exception the class library and the platform raise.
class Exception : public std::exception {
public:
    explicit Exception(std::string AMessage) : FMessage(std::move(AMessage)) {}
    ~Exception() override = default;
    const std::string& Message() const { return FMessage; }
    void SetMessage(std::string AMessage) { FMessage = std::move(AMessage); }
    virtual std::string ClassName() const { return "Exception"; }
    const char* what() const noexcept override { return FMessage.c_str(); }

private:
    std::string FMessage;
};

}  // namespace SysUtils

// Declares an exception class with its own ClassName. The base goes through an
// alias so that a qualified base (SysUtils::Exception) still names its constructors.
#define TOVREN_EXCEPTION(Name, Base)                                    \
    class Name : public Base {                                          \
        using TInheritedException = Base;                               \
                                                                        \
    public:                                                             \
        using TInheritedException::TInheritedException;                 \
        std::string ClassName() const override { return #Name; }       \
    }

namespace SysUtils {
// No display could be opened for the program's windows, or the one in use was lost.
TOVREN_EXCEPTION(EDisplayError, Exception);
}  // namespace SysUtils

TOVREN_PUBLIC_END
