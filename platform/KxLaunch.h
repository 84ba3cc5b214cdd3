#pragma once
#include <string>
#include <vector>

// Launching the desktop's handlers. Programs are started with an argument
// vector (never through a shell), and only http/https addresses and existing
// local files or folders are handed over, so outside text cannot change what
// runs. Message thread.

// True for an http:// or https:// address with a host and no byte outside the
// URL character set (no spaces, quotes, "$", "`", ";", "|", "<", ">", "\\", "{", "}").
bool KxIsSafeWebAddress(const char* address);

// Starts program (looked up on PATH) with args; nothing is waited for unless
// pid is given, in which case the caller reaps the child. 0, or -1 when it could not start.
int KxPlatformSpawn(const char* program, const std::vector<std::string>& args, int* pid = nullptr);

// Opens a web address or an existing local file or folder with xdg-open;
// executables, launcher entries (".desktop") and device files are refused.
// 0 when the launcher started, -1 when refused or it could not start.
int KxPlatformOpen(const char* target, int* pid = nullptr);

// Opens a file or folder with the desktop's handler; the result of KxPlatformOpen.
int KxShellOpen(const char* path);

// A new message in the mail client through xdg-email. The recipient may be
// empty; attachments must be existing files. False when refused or when
// xdg-email is missing.
bool KxPlatformSendEmail(const char* recipient, const char* subject, const char* body,
                         const std::vector<std::string>& attachments, int* pid = nullptr);

// Whether a mail client can be reached: xdg-email is an executable on PATH.
bool KxPlatformMailAvailable();
