/*
 * Builds a zip archive in memory with libzip. An empty buffer source is opened as an archive, the
 * entries are added, and closing writes the finished bytes into that source, from which they are
 * copied out. A refused entry, attribute or encryption setting does not stop the loop, but the
 * result is then empty.
 */
#include "engine/testing/raw_zip.h"

#include <zip.h>

namespace engine {

std::vector<uint8_t> RawZip(const std::vector<RawEntry>& entries) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(nullptr, 0, 0, &error);
  zip_t* archive = zip_open_from_source(source, ZIP_TRUNCATE, &error);
  zip_error_fini(&error);
  if (!archive) return {};
  // Closing or discarding the archive drops its own reference; this extra one keeps the source
  // readable until the final free.
  zip_source_keep(source);
  bool ok = true;
  for (const RawEntry& e : entries) {
    // The source only points at the entry's bytes, which are read in zip_close, so `entries` must
    // stay unchanged until then.
    zip_source_t* data = zip_source_buffer(archive, e.data.data(), e.data.size(), 0);
    const zip_int64_t index = zip_file_add(archive, e.name.c_str(), data, ZIP_FL_ENC_GUESS);
    if (index < 0) {  // the source stays ours when the entry is refused
      zip_source_free(data);
      ok = false;
      continue;
    }
    if (e.symlink) {
      const zip_uint32_t mode = 0120777u << 16;  // S_IFLNK | 0777 in the upper half
      if (zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX, mode) != 0) {
        ok = false;
      }
    }
    if (e.encryption != ZIP_EM_NONE &&
        zip_file_set_encryption(archive, static_cast<zip_uint64_t>(index), e.encryption, e.password.c_str()) != 0) {
      ok = false;
    }
  }
  if (zip_close(archive) != 0) {
    zip_discard(archive);  // a failed close leaves the archive open
    ok = false;
  }
  std::vector<uint8_t> out;
  zip_stat_t st;
  if (ok && zip_source_stat(source, &st) == 0 && zip_source_open(source) == 0) {
    out.resize(st.size);
    zip_source_read(source, out.data(), out.size());
    zip_source_close(source);
  }
  zip_source_free(source);
  return out;
}

}  // namespace engine
