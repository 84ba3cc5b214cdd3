#pragma once
#include <cstdint>

// Bounds on the outside files the base layer reads for every program. Each
// subsystem names its own formats' bounds in its limits header; these are
// the base's own, well above any real file.

// What a whole-file read through the virtual file system takes when its
// caller names no bound of its own: small, so that a forgotten bound costs
// little. A format with larger files passes its own.
constexpr int32_t kKxDefaultReadBytes = 1 << 20;
// A text catalogue ("strings.xml", built in or replaced in the documents
// folder): a real one is about 16 KB.
constexpr int32_t kKxMaxCatalogueBytes = 1 << 20;
// A file the context's file cache holds (a sample bank a document names).
constexpr int32_t kKxMaxCachedFileBytes = 64 << 20;
