#include "platform/KxScriptRuntime.h"

#include <dlfcn.h>

namespace
{
constexpr const char* kLuaLibrary = "liblua5.1.so.0";
// A function the library calls internally through its own exported symbols.
constexpr const char* kProbe = "lua_pushcclosure";
}  // namespace

bool KxScriptRuntimeIsOwn(const void* entry)
{
    // Built into the same object as this code: its calls were bound when it was linked.
    Dl_info reached{};
    Dl_info here{};
    if (entry != nullptr && dladdr(entry, &reached) != 0 &&
        dladdr(reinterpret_cast<const void*>(&KxScriptRuntimeIsOwn), &here) != 0 &&
        reached.dli_fbase == here.dli_fbase)
        return true;
    void* library = dlopen(kLuaLibrary, RTLD_LAZY | RTLD_NOLOAD);
    if (library == nullptr) return true;  // not a shared library here: built in, nothing can shadow it
    void* own = dlsym(library, kProbe);
    void* seen = dlsym(RTLD_DEFAULT, kProbe);
    dlclose(library);
    // Not in the global scope: lookups fall back to the library's own.
    return seen == nullptr || seen == own;
}
