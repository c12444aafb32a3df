// Fuzzes the reading of the application's resource file: the input is the
// file's bytes. A file is valid exactly when it is a sequence of whole,
// distinct entries after its header, with nothing after the last; then
// every entry reads back as it lies in the file, and a cursor is made from
// every 'CURS' entry of the right size and from no other.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "framework/Application.h"
#include "framework/Controls.h"
#include "framework/Testing.h"

namespace {

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "broken: %s\n", what);
    std::abort();
  }
}

uint32_t Be(const std::string& b, size_t at, size_t width) {
  uint32_t v = 0;
  for (size_t i = 0; i < width; ++i) v = (v << 8) | static_cast<unsigned char>(b[at + i]);
  return v;
}

struct Entry {
  std::string type;
  int16_t id;
  std::string data;
};

// The file's entries, read the plain way; false when it is not one.
bool Entries(const std::string& b, std::vector<Entry>& out) {
  if (b.size() < 8 || b.compare(0, 4, "RSRC") != 0 || Be(b, 4, 2) != 1) return false;
  const uint32_t count = Be(b, 6, 2);
  std::map<std::pair<std::string, int16_t>, bool> seen;
  size_t at = 8;
  for (uint32_t i = 0; i < count; ++i) {
    if (b.size() - at < 10) return false;
    Entry e{b.substr(at, 4), static_cast<int16_t>(Be(b, at + 4, 2)), {}};
    const uint32_t length = Be(b, at + 6, 4);
    at += 10;
    if (b.size() - at < length) return false;
    e.data = b.substr(at, length);
    at += length;
    if (seen[{e.type, e.id}]) return false;
    seen[{e.type, e.id}] = true;
    out.push_back(std::move(e));
  }
  return at == b.size();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  // The cursor is a pixmap, which needs the platform (headless).
  fw::testing::InitForTests(*argc, *argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const fw::ResourceFork fork(bytes);
  std::vector<Entry> entries;
  const bool valid = Entries(bytes, entries);
  Check(fork.Valid() == valid, "valid exactly when the entries fill the file");
  if (!valid) {
    Check(fork.Resource("CURS", 168).empty() && !fork.GetCursor(168), "an invalid file has no resources");
    return 0;
  }
  for (const Entry& e : entries) {
    Check(fork.Resource(e.type, e.id) == e.data, "each entry reads back");
    if (e.type == "CURS")
      Check(static_cast<bool>(fork.GetCursor(e.id)) == (e.data.size() == 68), "a cursor from 68 bytes");
  }
  return 0;
}
