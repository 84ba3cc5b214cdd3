#pragma once
// The version of this build, as the splash screen shows it and the update
// check compares it.
constexpr const char* kGemvaneVersionText = "2.0.7";
// The bit width the splash screen names after the version.
constexpr int kGemvaneBuildBits = 64;
