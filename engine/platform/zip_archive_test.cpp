// Zip: round trips (folders, Chinese names, AES), the limits at open and while reading, unsafe
// names refused before extraction writes anything, and broken archives. Archives the writer would
// refuse to make are built with libzip directly.
#include "engine/platform/zip_archive.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <zip.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>

#include "engine/testing/raw_zip.h"

namespace engine {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Exercises the archive reader, writer and extraction end to end. Well-formed archives come from
// ZipWriter through SampleArchive and Finished; damaged or unsafe ones come from RawZip, from
// patched header bytes or from noise, and are passed to the reader as byte buffers or files. Every
// test runs in a ZipTest fixture with its own temporary directory, so a count of what lies under
// dir_ shows whether a failed operation left anything behind.
Bytes Text(std::string_view s) { return Bytes(s.begin(), s.end()); }


// Uses EXPECT because gtest's ASSERT macros need a void function. The archive is returned as a
// copy, so it outlives the writer.
Bytes Finished(ZipWriter& writer) {
  Status done = writer.Finish();
  EXPECT_TRUE(done.ok) << done.error;
  return writer.bytes();
}

// A file that cannot be opened gives an empty vector, the same result as an empty file.
Bytes ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

class ZipTest : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X characters in place, so the pattern has to be a mutable string and
    // dir_ is set only after the call.
    std::string pattern = (fs::temp_directory_path() / "zip_test_XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    // The error_code overload keeps a failed cleanup from throwing out of the test.
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  // Counts folders as well as files at every depth. A missing root counts as 0, so callers need
  // not know whether it was created.
  static size_t CountFiles(const fs::path& root) {
    if (!fs::exists(root)) return 0;
    return static_cast<size_t>(std::distance(fs::recursive_directory_iterator(root), {}));
  }
  fs::path dir_;
};

// A few entries with folders, a Chinese path, binary and empty data.
struct Sample {
  std::string name;
  Bytes data;
};
const std::vector<Sample>& Samples() {
  // The order matters: the round trip compares entry i with sample i and looks for the Chinese
  // path at index 1, and the AES check inspects index 0.
  static const std::vector<Sample> samples = {
      {"readme.txt", Text("hello")},
      {"maps/城市/地图.bin", Bytes{0x00, 0xff, 0x80, 0x7f, 0x00}},
      {"maps/empty.dat", {}},
      {"big/blob.bin", Bytes(300000, 0xab)},
  };
  return samples;
}

// The folder goes in after the samples, so the archive has one entry more than Samples() and the
// folder is the last one.
Bytes SampleArchive(const std::string& password = {}) {
  ZipWriter writer;
  writer.SetPassword(password);
  for (const Sample& s : Samples()) EXPECT_TRUE(writer.Add(s.name, s.data).ok) << s.name;
  EXPECT_TRUE(writer.AddDirectory("saves").ok);
  return Finished(writer);
}

TEST_F(ZipTest, RoundTripWithFoldersAndChineseNames) {
  auto zip = ZipReader::OpenMemory(SampleArchive());
  ASSERT_TRUE(zip.ok()) << zip.error();
  const std::vector<ZipEntry>& entries = zip->entries();
  ASSERT_EQ(entries.size(), Samples().size() + 1);
  for (size_t i = 0; i < Samples().size(); ++i) {
    const Sample& s = Samples()[i];
    EXPECT_EQ(entries[i].fullName, s.name);
    EXPECT_EQ(entries[i].size, s.data.size());
    EXPECT_FALSE(entries[i].isDirectory);
    auto data = zip->Read(s.name);
    ASSERT_TRUE(data.ok()) << s.name << ": " << data.error();
    EXPECT_EQ(*data, s.data) << s.name;
  }
  EXPECT_EQ(entries[1].name, "地图.bin");
  EXPECT_EQ(entries.back().fullName, "saves/");
  EXPECT_EQ(entries.back().name, "saves");
  EXPECT_TRUE(entries.back().isDirectory);
  EXPECT_FALSE(zip->Read("missing.txt").ok());
  EXPECT_FALSE(zip->Read("maps/城市").ok());  // only whole names match
}

TEST_F(ZipTest, WriterToPathReplacesTheFileAndLeavesNoTemporaries) {
  const fs::path path = dir_ / "存档.zip";
  { std::ofstream(path) << "old contents"; }
  ZipWriter writer(path);
  ASSERT_TRUE(writer.Add("a/b.txt", Text("new")).ok);
  ASSERT_TRUE(writer.Finish().ok);
  // A finished writer is closed for good: a second Finish() and a late Add() both fail, and the
  // checks below show the file on disk keeps the one entry.
  EXPECT_FALSE(writer.Finish().ok);
  EXPECT_FALSE(writer.Add("late.txt", Text("x")).ok);
  EXPECT_EQ(CountFiles(dir_), 1u);
  auto zip = ZipReader::Open(path);
  ASSERT_TRUE(zip.ok()) << zip.error();
  EXPECT_EQ(zip->Read("a/b.txt").value(), Text("new"));

  // A writer with no entries still produces a valid archive. That differs from a zero-length file,
  // which the reader refuses.
  ZipWriter empty(dir_ / "empty.zip");
  ASSERT_TRUE(empty.Finish().ok);
  auto none = ZipReader::Open(dir_ / "empty.zip");
  ASSERT_TRUE(none.ok()) << none.error();
  EXPECT_TRUE(none->entries().empty());
}

TEST_F(ZipTest, WriterRefusesNamesExtractionWouldRefuse) {
  ZipWriter writer;
  // "dir/" fails here because Add() makes files; a trailing slash marks a folder, which goes
  // through AddDirectory().
  for (const char* name : {"", "/abs.txt", "../evil.txt", "a/../../b", "a\\b", "C:/x", "a//b", "./a", "dir/", "bell\a"}) {
    EXPECT_FALSE(writer.Add(name, Text("x")).ok) << name;
  }
  // Earlier refusals leave the writer usable, and a refused name takes no slot.
  EXPECT_TRUE(writer.Add("ok.txt", Text("x")).ok);
  EXPECT_FALSE(writer.Add("ok.txt", Text("y")).ok);  // duplicate
}

TEST_F(ZipTest, EncryptedEntriesNeedTheRightPassword) {
  const Bytes aes = SampleArchive("正确的 password");
  {
    // The entries really are AES-256, not merely flagged (libzip's own view of the archive).
    zip_error_t error;
    zip_error_init(&error);
    // The third argument 0 leaves the buffer with the caller, so aes has to outlive raw.
    zip_t* raw = zip_open_from_source(zip_source_buffer_create(aes.data(), aes.size(), 0, &error), ZIP_RDONLY, &error);
    ASSERT_NE(raw, nullptr);
    zip_stat_t st;
    ASSERT_EQ(zip_stat_index(raw, 0, 0, &st), 0);
    EXPECT_EQ(st.encryption_method, ZIP_EM_AES_256);
    zip_discard(raw);
    zip_error_fini(&error);
  }
  const Bytes traditional = RawZip({{"readme.txt", Text("hello"), ZIP_EM_TRAD_PKWARE, "正确的 password"}});
  // One reader goes through all three password states, so a failed read must not spoil the next
  // one and SetPassword must take effect on an archive already open.
  for (const Bytes* archive : {&aes, &traditional}) {
    auto zip = ZipReader::OpenMemory(*archive);
    ASSERT_TRUE(zip.ok()) << zip.error();
    EXPECT_FALSE(zip->Read("readme.txt").ok()) << "no password";
    zip->SetPassword("wrong");
    EXPECT_FALSE(zip->Read("readme.txt").ok()) << "wrong password";
    zip->SetPassword("正确的 password");
    auto text = zip->Read("readme.txt");
    ASSERT_TRUE(text.ok()) << text.error();
    EXPECT_EQ(*text, Text("hello"));
  }
}

TEST_F(ZipTest, LimitsAreCheckedAtOpen) {
  ZipWriter writer;
  for (int i = 0; i < 11; ++i) ASSERT_TRUE(writer.Add("f" + std::to_string(i), Bytes(100, 1)).ok);
  const Bytes archive = Finished(writer);  // 11 entries, 100 bytes each, 1100 in all
  struct Case { ZipLimits limits; bool ok; };
  // The first case sits exactly on all three limits and passes, so the limits are inclusive. Each
  // later case lowers one cap by one, which ties the refusal to that cap.
  const std::vector<Case> cases = {
      {{11, 100, 1100}, true},
      {{10, 100, 1100}, false},
      {{11, 99, 1100}, false},
      {{11, 100, 1099}, false},
  };
  for (const Case& c : cases) {
    auto zip = ZipReader::OpenMemory(archive, c.limits);
    EXPECT_EQ(zip.ok(), c.ok) << c.limits.maxEntries << " " << c.limits.maxEntrySize << " " << c.limits.maxTotalSize;
  }
}

// Rewrites the one entry's unpacked size in both its local and central headers.
void SetDeclaredSize(Bytes& archive, uint32_t size) {
  constexpr uint8_t kLocal[4] = {'P', 'K', 3, 4};
  constexpr uint8_t kCentral[4] = {'P', 'K', 1, 2};
  ASSERT_EQ(std::memcmp(archive.data(), kLocal, 4), 0);
  // With this flag bit set the sizes follow the packed data, and patching the local header would
  // change nothing.
  ASSERT_EQ(archive[6] & 0x08, 0) << "sizes in a data descriptor";
  // Zip fields are little-endian: 99999 is 0x1869F and becomes 9F 86 01 00.
  const uint8_t le[4] = {uint8_t(size), uint8_t(size >> 8), uint8_t(size >> 16), uint8_t(size >> 24)};
  std::memcpy(archive.data() + 22, le, 4);
  const auto central = std::search(archive.begin(), archive.end(), std::begin(kCentral), std::end(kCentral));
  ASSERT_NE(central, archive.end());
  // The size sits at offset 24 in a central record but at 22 in a local header. Both copies get
  // the same value, so the two headers agree with each other and only the data contradicts them.
  std::memcpy(&*central + 24, le, 4);
}

TEST_F(ZipTest, ReadingNeverTrustsTheDeclaredSize) {
  const Bytes real(100000, 0);  // packs to a few hundred bytes
  // Far too small, one byte short and one byte over the real 100000. All three stay under the
  // 200000 caps, so opening succeeds and the failure has to come from reading.
  for (uint32_t declared : {10u, 99999u, 100001u}) {
    SCOPED_TRACE(declared);
    Bytes archive = RawZip({{"payload.bin", real}});
    SetDeclaredSize(archive, declared);
    auto zip = ZipReader::OpenMemory(archive, {10, 200000, 200000});
    ASSERT_TRUE(zip.ok()) << zip.error();
    EXPECT_EQ(zip->entries()[0].size, declared);
    EXPECT_FALSE(zip->Read("payload.bin").ok());
    uint64_t delivered = 0;
    Status streamed = zip->ReadEntry(0, [&delivered](std::span<const uint8_t> piece) {
      delivered += piece.size();
      return Status::Ok();
    });
    EXPECT_FALSE(streamed.ok);
    EXPECT_LE(delivered, declared) << "stopped only at the end of the real data";
    EXPECT_FALSE(ExtractAll(*zip, dir_ / "out").ok);
    // The count includes folders, so out may exist but must be empty.
    EXPECT_EQ(CountFiles(dir_ / "out"), 0u) << "no half-written file left";
  }
}

TEST_F(ZipTest, ExtractAllWritesFoldersAndChineseNames) {
  auto zip = ZipReader::OpenMemory(SampleArchive());
  ASSERT_TRUE(zip.ok());
  // Neither "mods" nor the folder below it exists yet, so extraction has to create both levels.
  const fs::path out = dir_ / "mods" / "一号";
  Status done = ExtractAll(*zip, out);
  ASSERT_TRUE(done.ok) << done.error;
  for (const Sample& s : Samples()) EXPECT_EQ(ReadFile(out / s.name), s.data) << s.name;
  EXPECT_TRUE(fs::is_directory(out / "saves"));
}

TEST_F(ZipTest, UnsafeNamesFailTheWholeExtractionBeforeAnyWrite) {
  const std::vector<std::vector<std::string>> archives = {
      {"../evil.txt"}, {"/abs.txt"}, {"a/../../b"}, {"a/.."}, {"..\\evil.txt"}, {"C:/evil.txt"}, {"c:evil.txt"},
      {"a//b"}, {"./a"},
      {"a", "a/b.txt"},  // a file where a folder must go
  };
  for (const auto& names : archives) {
    SCOPED_TRACE(names.back());
    std::vector<RawEntry> entries = {{"good.txt", Text("fine")}};  // listed first: it must not be written
    for (const std::string& n : names) entries.push_back({n, Text("x")});
    auto zip = ZipReader::OpenMemory(RawZip(entries));
    ASSERT_TRUE(zip.ok()) << zip.error();
    const fs::path out = dir_ / "out";
    EXPECT_FALSE(ExtractAll(*zip, out).ok);
    // Not even the target folder may appear, so the name checks have to run before it is created.
    EXPECT_FALSE(fs::exists(out));
    EXPECT_EQ(CountFiles(dir_), 0u);
  }
}

TEST_F(ZipTest, SymbolicLinkInTheTargetCannotCarryAnEntryOutside) {
  const fs::path outside = dir_ / "outside";
  const fs::path target = dir_ / "target";
  fs::create_directories(outside);
  fs::create_directories(target);
  fs::create_directory_symlink(outside, target / "link");
  // Both names are well formed; only resolving the link on disk shows that the second leads out of
  // the target.
  auto zip = ZipReader::OpenMemory(RawZip({{"good.txt", Text("fine")}, {"link/evil.txt", Text("x")}}));
  ASSERT_TRUE(zip.ok());
  EXPECT_FALSE(ExtractAll(*zip, target).ok);
  EXPECT_EQ(CountFiles(outside), 0u);
  EXPECT_FALSE(fs::exists(target / "good.txt"));
}

TEST_F(ZipTest, BrokenArchivesFailCleanly) {
  // The fixed seed gives the same noise on every run.
  std::mt19937 random(7);
  Bytes noise(4096);
  for (uint8_t& b : noise) b = static_cast<uint8_t>(random());
  EXPECT_FALSE(ZipReader::OpenMemory(noise).ok());
  EXPECT_FALSE(ZipReader::OpenMemory({}).ok());

  const Bytes good = SampleArchive();
  // The step grows with the offset: every length up to 8, then 10, 12, 14, 16, 19 and so on. Short
  // prefixes are covered densely without opening the archive once per byte.
  for (size_t cut = 0; cut < good.size(); cut += 1 + cut / 8) {
    EXPECT_FALSE(ZipReader::OpenMemory(std::span(good).first(cut)).ok()) << "truncated to " << cut;
  }

  // Damage inside the packed data: the directory is intact, the entry is not.
  Bytes damaged = RawZip({{"data.bin", Bytes(5000, 'z')}});
  // The data follows a 30-byte fixed header, the name and the extra field, whose two-byte lengths
  // sit at offsets 26 and 28. With the 8-byte name "data.bin" and no extra field it starts at 38.
  const size_t dataStart = 30 + size_t{damaged[26]} + size_t{damaged[27]} * 256 + damaged[28] + size_t{damaged[29]} * 256;
  damaged.at(dataStart + 4) ^= 0x55;
  auto zip = ZipReader::OpenMemory(damaged);
  ASSERT_TRUE(zip.ok()) << zip.error();
  EXPECT_FALSE(zip->Read("data.bin").ok());

  EXPECT_FALSE(ZipReader::Open(dir_ / "missing.zip").ok());
  { std::ofstream(dir_ / "empty.zip"); }
  EXPECT_FALSE(ZipReader::Open(dir_ / "empty.zip").ok());
  { std::ofstream(dir_ / "noise.zip", std::ios::binary).write(reinterpret_cast<const char*>(noise.data()), 4096); }
  EXPECT_FALSE(ZipReader::Open(dir_ / "noise.zip").ok());
}

}  // namespace
}  // namespace engine
