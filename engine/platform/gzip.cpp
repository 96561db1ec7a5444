// GZip over zlib (windowBits 15 + 16 selects the gzip wrapper). zlib's lengths are 32-bit, so
// input and output are handed to it in chunks; the output grows by doubling up to the caller's cap.
#include "engine/platform/gzip.h"

#define ZLIB_CONST
#include <zlib.h>

#include <algorithm>

namespace engine {
namespace {

// Adding 16 to the window bits makes zlib write and expect the gzip header and trailer instead of
// its own. Both directions use this value, so what GzipCompress produces is what GzipDecompress
// accepts.
constexpr int kGzipWindowBits = 15 + 16;
constexpr int kMemLevel = 8;  // zlib's default
constexpr int kLevel = Z_DEFAULT_COMPRESSION;
constexpr size_t kZChunk = size_t{1} << 20;
constexpr size_t kFirstOutput = size_t{64} << 10;
constexpr uint8_t kGzipMagic[2] = {0x1f, 0x8b};

using Bytes = std::vector<uint8_t>;

// live is set only after deflateInit2 succeeds, so each return path in GzipCompress releases
// zlib's state once and a failed set-up is not ended.
struct Deflater {
  z_stream z{};
  bool live = false;
  ~Deflater() { if (live) deflateEnd(&z); }
};

struct Inflater {
  z_stream z{};
  bool live = false;
  ~Inflater() { if (live) inflateEnd(&z); }
};

// Measured from next_in because total_in restarts at zero when inflateReset begins another member.
// An empty span may have a null data pointer, so it is answered without pointer arithmetic.
size_t Consumed(const z_stream& z, std::span<const uint8_t> in) {
  return in.empty() ? 0 : static_cast<size_t>(z.next_in - in.data());
}

// Hands zlib the next piece of input once it has eaten the last one.
void FeedInput(z_stream& z, std::span<const uint8_t> in) {
  if (z.avail_in != 0) return;
  const size_t pos = Consumed(z, in);
  z.next_in = in.data() + pos;
  z.avail_in = static_cast<uInt>(std::min(kZChunk, in.size() - pos));
}

bool AtMemberStart(std::span<const uint8_t> rest) {
  return rest.size() >= 2 && rest[0] == kGzipMagic[0] && rest[1] == kGzipMagic[1];
}

}  // namespace

Result<Bytes> GzipCompress(std::span<const uint8_t> bytes) {
  Deflater d;
  if (deflateInit2(&d.z, kLevel, Z_DEFLATED, kGzipWindowBits, kMemLevel, Z_DEFAULT_STRATEGY) != Z_OK) {
    return Result<Bytes>::Fail("gzip: compressor set-up failed");
  }
  d.live = true;
  d.z.next_in = bytes.data();
  // Only a first guess, sized for at most 1 MB of input; the loop doubles it whenever it fills up.
  Bytes out(deflateBound(&d.z, static_cast<uLong>(std::min<size_t>(bytes.size(), kZChunk))));
  size_t written = 0;
  for (;;) {
    FeedInput(d.z, bytes);
    if (written == out.size()) out.resize(out.size() * 2);
    d.z.next_out = out.data() + written;
    d.z.avail_out = static_cast<uInt>(std::min(kZChunk, out.size() - written));
    // True once everything left has been handed over, and it then stays true, as zlib requires
    // Z_FINISH to be repeated until the stream ends. For 3 MB it turns true on the third chunk: 2
    // MB consumed plus 1 MB available. Empty input finishes on the first pass.
    const bool lastInput = Consumed(d.z, bytes) + d.z.avail_in == bytes.size();
    const int rc = deflate(&d.z, lastInput ? Z_FINISH : Z_NO_FLUSH);
    written = static_cast<size_t>(d.z.next_out - out.data());
    if (rc == Z_STREAM_END) break;
    if (rc != Z_OK && rc != Z_BUF_ERROR) return Result<Bytes>::Fail("gzip: compression failed");
  }
  out.resize(written);
  return out;
}

Result<Bytes> GzipDecompress(std::span<const uint8_t> bytes, size_t maxOutput) {
  Inflater f;
  if (inflateInit2(&f.z, kGzipWindowBits) != Z_OK) return Result<Bytes>::Fail("gzip: decompressor set-up failed");
  f.live = true;
  f.z.next_in = bytes.data();
  Bytes out;
  size_t written = 0;
  uint8_t probe = 0;  // where the output goes once the cap is reached: one byte there means too big
  for (;;) {
    FeedInput(f.z, bytes);
    // With a cap of 100 KB the buffer grows to 64 KB, then to 100 KB. With a cap of 0 it stays
    // empty and the probe is used at once.
    if (written == out.size() && out.size() < maxOutput) {
      out.resize(std::min(maxOutput, std::max(kFirstOutput, out.size() * 2)));
    }
    // Output that exactly fills the cap is not yet an error: inflate must still read the trailer,
    // and it needs somewhere to write while doing so.
    const bool atCap = written == out.size();
    f.z.next_out = atCap ? &probe : out.data() + written;
    f.z.avail_out = atCap ? 1 : static_cast<uInt>(std::min(kZChunk, out.size() - written));
    const int rc = inflate(&f.z, Z_NO_FLUSH);
    if (atCap && f.z.avail_out == 0) return Result<Bytes>::Fail("gzip: output exceeds the size limit");
    if (!atCap) written = static_cast<size_t>(f.z.next_out - out.data());
    const size_t pos = Consumed(f.z, bytes);
    if (rc == Z_STREAM_END) {
      if (pos == bytes.size()) break;
      if (!AtMemberStart(bytes.subspan(pos))) return Result<Bytes>::Fail("gzip: unexpected bytes after the stream");
      // The reset leaves next_in and avail_in alone, so decoding goes on at the next member, and
      // written keeps counting towards the same cap.
      if (inflateReset(&f.z) != Z_OK) return Result<Bytes>::Fail("gzip: decompressor reset failed");
      continue;
    }
    // There was room for output, so no progress with all input consumed means the stream stops
    // early. Empty input ends here too.
    if (rc == Z_BUF_ERROR && pos == bytes.size() && f.z.avail_in == 0) {
      return Result<Bytes>::Fail("gzip: truncated stream");
    }
    if (rc != Z_OK && rc != Z_BUF_ERROR) return Result<Bytes>::Fail("gzip: corrupt stream");
  }
  out.resize(written);
  return out;
}

}  // namespace engine
