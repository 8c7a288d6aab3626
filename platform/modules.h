// The run-time library's list of loaded modules: the executable, and every
// package loaded since (SysUtils::LoadPackage enters and removes them). Each
// entry knows the module's resource module, which is where the module's
// localisable resources are looked up.
//
// Localised resource modules. A module's resources may be replaced by a
// resource-only shared library next to it, chosen by the user's language:
//   - the language is the first non-empty one of LC_ALL, LC_MESSAGES and LANG;
//     "C", "POSIX" or none of them set mean no resource module, and so does a
//     value with other characters than letters, digits, '_', '-', '.' and '@'
//     (no '/', no "..": the name is part of a file name);
//   - ".encoding" and "@modifier" are dropped ("de_DE.UTF-8@euro" -> "de_DE");
//   - for a module loaded from <dir>/<name>, <dir>/<name>.<ll_CC> is tried
//     first, then <dir>/<name>.<ll> (libTovrenPkg.so.de_DE, libTovrenPkg.so.de).
// A resource-only module is a shared library holding nothing but a resource
// table (tovren_add_resources on an otherwise empty SHARED library); it is
// opened RTLD_LOCAL and its table registers its resources under its own
// HINSTANCE when it loads. A missing resource module is no error: the module
// then serves as its own.
//
// The list is meant for the main thread (where packages are loaded and
// unloaded); the functions lock, so reading it from elsewhere is safe.
#pragma once

#include <string>
#include <vector>

#include "platform/visibility.h"
#include "platform/windows.h"

TOVREN_PUBLIC_BEGIN

namespace System {

// Enters a module (by its HINSTANCE, as ModuleFromAddress gives it) in the
// list; a module already there is left as it is.
void RegisterModule(Windows::HINSTANCE AModule);
// Removes a module from the list and closes its resource module, if it has one.
// An unknown module is ignored.
void UnregisterModule(Windows::HINSTANCE AModule);
// The executable first, then the registered modules in the order they were
// registered (oldest first).
std::vector<Windows::HINSTANCE> EnumModules();
// The module's resource module: the localised one when one is loaded, else the
// module itself. A module not in the list answers itself (0 means the executable).
Windows::HINSTANCE FindResourceHInstance(Windows::HINSTANCE AModule);

// The localised resource module's file names for a module file, by the rule
// above and the current environment, in the order they are tried, whether or
// not the files exist; empty when the language settings name none.
std::vector<std::string> ResourceModuleCandidates(const std::string& AModuleFile);
// Opens the first existing candidate for the registered module AModule, which
// was loaded from AModuleFile, and makes it the module's resource module (a
// previous one is closed). Returns its HINSTANCE, or 0 when there is none (the
// module then serves as its own), or when AModule is not in the list.
Windows::HINSTANCE LoadResourceModule(Windows::HINSTANCE AModule, const std::string& AModuleFile);

}  // namespace System

TOVREN_PUBLIC_END
