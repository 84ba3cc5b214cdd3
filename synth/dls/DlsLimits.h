#pragma once
// What a DLS bank from outside may cost: every count the reader takes from a
// file is held to these, and to the size of the chunk that carries it. Note
// lookups scan instruments, regions and connection blocks linearly on the
// audio thread, so those counts are bounded here, far above any real bank.
#include <cstdint>

constexpr uint32_t kDlsMaxInstruments = 16384;
constexpr uint32_t kDlsMaxRegionsPerInstrument = 4096;
constexpr uint32_t kDlsMaxConnectionsPerArticulator = 1024;
constexpr uint32_t kDlsMaxPoolCues = 65536;
constexpr uint32_t kDlsMaxPoolWaves = 65536;
// Chunks open at once; deeper nesting is refused.
constexpr int32_t kRiffMaxDepth = 128;
// Children of one list that the order-free readers remember.
constexpr int32_t kRiffMaxRememberedChildren = 16;
