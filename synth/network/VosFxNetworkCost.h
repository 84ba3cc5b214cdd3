#pragma once
// What the units of a network text would allocate once given a block format,
// estimated from their kinds before any unit is made. Units that keep sample
// lines (delays, reverbs, the chorus) size them for their longest setting at
// set-up, so a text of many of them costs gigabytes; callers compare these
// estimates with their budget before building anything. Estimates err high.
#include <cstdint>
#include <string>

#include "sound/graph/VosFxP.h"

// Bytes one unit of that kind (lower case, as the network reader keeps it)
// costs at format: its sample lines, a few blocks and a fixed share.
int64_t VosFxUnitCostBytes(const std::string& kind, const VosFxFormat& format);

// Processor time one unit of that kind takes to run one second of audio at
// format, in nanoseconds: a per-frame cost by kind (measured once with the
// effect units benchmark on the build machine, rounded up) and a per-block
// call cost. Estimates err high.
int64_t VosFxUnitCostNanos(const std::string& kind, const VosFxFormat& format);
