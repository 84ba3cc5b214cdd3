#pragma once
#include <string>

// Loading a helper library of the installation (the service-discovery library)
// by a fixed path only: never a bare name, the working folder or an
// environment search path. Any thread.

// <prefix> of the running program: the folder above the one holding the
// executable (<prefix>/bin/program gives <prefix>); empty when unknown.
std::string KxPlatformInstallPrefix();

// Loads the library at an absolute path when it is a regular file owned by
// the user or by root and writable by nobody else; the folder holding it
// must not be writable by others either. Null, with a reason in error, when
// refused or when loading fails. The library is never unloaded.
void* KxPlatformLoadTrustedLibrary(const char* path, std::string& error);

// The address of an exported symbol, or null.
void* KxPlatformLibrarySymbol(void* library, const char* name);
