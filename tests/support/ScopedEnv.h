// Sets (or, with a null value, unsets) an environment variable for a scope and
// puts back what was there.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

class TScopedEnv {
public:
    TScopedEnv(const char* AName, const char* AValue) : FName(AName) {
        if (const char* Old = std::getenv(AName)) FOld = Old;
        if (AValue)
            setenv(AName, AValue, 1);
        else
            unsetenv(AName);
    }
    ~TScopedEnv() {
        if (FOld)
            setenv(FName.c_str(), FOld->c_str(), 1);
        else
            unsetenv(FName.c_str());
    }
    TScopedEnv(const TScopedEnv&) = delete;
    TScopedEnv& operator=(const TScopedEnv&) = delete;

private:
    std::string FName;
    std::optional<std::string> FOld;
};
