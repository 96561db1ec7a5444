// GZip streams (RFC 1952) over zlib, for save blobs and server payloads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "engine/core/result.h"

namespace engine {

Result<std::vector<uint8_t>> GzipCompress(std::span<const uint8_t> bytes);

// Fails on a truncated or corrupt stream (CRC and length are checked), on bytes after the last
// member, and as soon as the output would pass maxOutput (the buffer never grows beyond it).
// Several members one after another (what `cat a.gz b.gz` makes, and what gzip -d accepts) decode
// to the concatenation of their contents; maxOutput caps the total.
Result<std::vector<uint8_t>> GzipDecompress(std::span<const uint8_t> bytes, size_t maxOutput);

}  // namespace engine
