#pragma once
#include <string>

// Special folders after the XDG conventions; none is created. Any thread.
// Tests relocate them by setting HOME and the XDG_* variables.

// The user's home folder: $HOME, else the password database; empty when neither gives one.
std::string KxPlatformHomeFolder();

// Documents: XDG_DOCUMENTS_DIR (environment, then user-dirs.dirs), else ~/Documents.
std::string KxPlatformDocumentsFolder();

// JUCE's own look-ups of the user's folders (its file chooser makes them)
// read "$HOME/.config/user-dirs.dirs" whole with a blocking open: a pipe, a
// device or a huge file there would hang or exhaust the program. True when
// that file is absent or a regular file within its bound; checked without
// reading or waiting.
bool KxJuceCanReadUserDirsFile();

// Roaming application data: $XDG_CONFIG_HOME when absolute, else ~/.config.
std::string KxPlatformAppDataFolder();

// Data shared by all users: the install's data folder, <prefix>/share/gemvane
// for an executable in <prefix>/bin.
std::string KxPlatformCommonAppDataFolder();
