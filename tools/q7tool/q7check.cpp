// Lists and checks a .q7 file: the header, every chunk's frame, every slot, and each record's
// payload and refs against its chunk, as the loader will see them.
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <string>

#include "cmdlang/q7file.h"
#include "cmdlang/res.h"
#include "objects/payload.h"
#include "q7write.h"

namespace q7 {

namespace {

// Indexed by the type number stored in a record, so the order is fixed: 4 is "d2", 31 is
// "mipmapimg". A new name goes at the place of its number, and the numbers in Loadable refer to
// the same positions.
const char* const kTypeNames[] = {
    "", "g", "f1", "d1", "d2", "i1", "cam", "kan", "sk", "d3", "p", "seq", "lit", "ft", "col",
    "f2", "f3", "fnt", "d4", "jmp", "vid", "shader", "shaderprogram", "rentex", "statemachine",
    "program", "skw", "vbo", "dtree", "d2i", "udata", "mipmapimg", "lookup_hash"};
constexpr int kTypes = int(sizeof(kTypeNames) / sizeof(kTypeNames[0]));

// Types a file may hold (the rest are routines or exist only at run time).
bool Loadable(int t) {
  // For example 3 is "d1", 14 "col" and 28 "dtree"; numbers left out, such as 2 ("f1") or 21
  // ("shader"), are refused.
  switch (t) {
    case 1: case 3: case 4: case 5: case 6: case 7: case 8: case 9: case 11: case 12: case 14:
    case 17: case 18: case 20: case 28: case 29: case 31:
      return true;
    default:
      return false;
  }
}

// One Checker serves the whole file: Chunk points d and size at each chunk in turn, while problems
// adds up over all of them. Offsets in the methods count from d, not from the start of the file.
struct Checker {
  const uint8_t* d;
  size_t size;
  std::string* out;
  bool list;
  int problems = 0;

  // Without a report the text is dropped, but Problem still counts.
  void Say(const std::string& s) {
    if (out) *out += s + "\n";
  }
  void Problem(const std::string& s) {
    problems++;
    Say("error: " + s);
  }

  // The target of the ref at `at` (an offset in the chunk), or -1 outside, or 0 for none.
  int64_t Ref(size_t at) const {
    if (at + 4 > size) return -1;
    // A ref is signed and counts from its own position: -40 stored at 100 points to 60.
    int32_t ref = int32_t(Q7Get32(d + at));
    if (!ref) return 0;
    int64_t t = int64_t(at) + ref;
    return t < 0 || t >= int64_t(size) ? -1 : t;
  }

  // A ref of 0 means none and passes; only a target outside the chunk is a problem.
  void CheckRef(const std::string& rec, size_t at, const char* what) {
    if (Ref(at) < 0) Problem(rec + ": " + what + " ref at " + std::to_string(at) + " leaves the chunk");
  }

  // The search for the closing zero stops at the chunk's end. A ref that leaves the chunk is not
  // reported here.
  void CheckText(const std::string& rec, size_t at) {
    int64_t t = Ref(at);
    if (t > 0 && !memchr(d + t, 0, size - size_t(t))) Problem(rec + ": its text is not terminated");
  }

  // Returns the bytes the payload takes: the fixed size of its layout plus the parts that follow
  // for some types. A type without a layout gives 0, and so does a fixed part or an extension
  // block that does not fit.
  size_t Payload(const std::string& rec, int type, size_t pos) {
    for (const Q7PayloadLayout& l : kQ7Layouts) {
      if (l.type != type) continue;
      size_t fixed = l.size;
      // Must come before the reads below, which take flags and counts from the fixed part.
      if (pos + fixed > size) {
        Problem(rec + ": its payload of " + std::to_string(fixed) + " bytes leaves the chunk");
        return 0;
      }
      for (int i = 0; i < l.refCount; i++) CheckRef(rec, pos + l.refs[i], "a");
      if (l.text >= 0) CheckText(rec, pos + size_t(l.text));
      // The flag word says whether an extension block follows the plain d2 or d3 structure; its
      // refs are checked only once the whole block is known to fit.
      if ((type == RES_D2 || type == RES_D3) && (Q7Get16(d + pos) & GEO_EXTRA_MASK) == GEO_EXTRA_BLOCK) {
        size_t x = pos + size_t(type == RES_D2 ? int(Q7D2_SIZE) : int(Q7D3_SIZE));
        if (x + Q7X_SIZE > size) return Problem(rec + ": its extension block leaves the chunk"), 0;
        for (uint8_t r : kQ7ExtRefs) CheckRef(rec, x + r, "an extension");
        fixed += Q7X_SIZE;
      }
      // The keys follow the fixed part, so their count times the key size is added; the test at
      // the end then covers the total.
      if (type == RES_KAN) fixed += size_t(Q7Get16(d + pos + Q7KAN_KEY_COUNT)) * Q7KAN_KEY_SIZE;
      if (type == RES_VID) fixed += Q7Get32(d + pos + Q7VID_SIZE_FIELD);
      if (type == RES_MIPMAPIMG) {
        uint32_t levels = Q7Get32(d + pos + Q7MIP_LEVEL_COUNT);
        if (levels > MIPMAP_LEVELS) Problem(rec + ": more than 16 levels");
        // Stops at MIPMAP_LEVELS even when the stored count is larger, so a wild count gives one
        // error and not a long run of them.
        for (uint32_t i = 0; i < levels && i < MIPMAP_LEVELS; i++)
          CheckRef(rec, pos + Q7MIP_LEVEL_DATA + 4 * i, "a level");
      }
      if (pos + fixed > size) Problem(rec + ": its payload leaves the chunk");
      return fixed;
    }
    return 0;
  }

  // Walks the slots from the chunk's start until an unused slot or the end, checking each record
  // and following its data ref into the payload.
  void Chunk(int n, const uint8_t* header, const uint8_t* data, size_t length) {
    d = data;
    size = length;
    // The tag may fill its whole field without a closing zero, so it is copied into a cleared
    // buffer one byte longer.
    char tag[Q7_TAG_SIZE + 1] = {};
    memcpy(tag, header + Q7_CHUNK_TAG, Q7_TAG_SIZE);
    uint16_t extra = Q7Get16(header + Q7_CHUNK_EXTRA);
    if (list)
      Say("chunk " + std::to_string(n) + " \"" + tag + "\" " + std::to_string(length) + " bytes, extra " +
          std::to_string(extra));
    bool tmp = strcasecmp(tag, "tmp") == 0;
    uint64_t used = 0;
    size_t imageAt = 0, imageEnd = 0;
    // No step in the loop head: an image header and a record advance by different amounts.
    for (size_t at = 0; at + Q7_REC_SIZE <= size;) {
      const uint8_t* s = d + at;
      if (s[Q7_REC_KIND] == 0) {
        // A slot of kind 0 is either the header of an image or, without the mark, the end of the
        // slots.
        if (s[Q7_IMAGE_MARK_AT] != Q7_IMAGE_MARK || Q7Get16(s + Q7_IMAGE_GROUP_WORD) != Q7_IMAGE_GROUP_VALUE) break;
        uint32_t total = Q7Get32(s);
        // The total counts from the image's own start, so it must reach past the header and fit in
        // what is left of the chunk.
        if (total < Q7_IMAGE_MEMBERS || total > size - at) {
          Problem("an image at " + std::to_string(at) + " claims " + std::to_string(total) + " bytes");
          break;
        }
        imageAt = at;
        imageEnd = at + total;
        if (list) Say("  image at " + std::to_string(at) + ", " + std::to_string(total) + " bytes");
        // Steps over the group part only, not the total, so the image's members are visited as
        // ordinary slots.
        at += Q7_IMAGE_GROUP;
        continue;
      }
      int type = s[Q7_REC_TYPE];
      char name[17] = {};
      memcpy(name, s + Q7_REC_NAME, 16);
      std::string rec = std::string(type < kTypes ? kTypeNames[type] : "?") + " " + name;
      // Reports the first fault that applies; the payload is looked at all the same.
      if (s[Q7_REC_KIND] != 2) Problem("the slot at " + std::to_string(at) + " is no record");
      else if (type <= 0 || type >= kTypes || !Loadable(type)) Problem(rec + ": a file may not hold this type");
      else if (Q7Get16(s + Q7_REC_DATA_FLAGS) & 0x2) Problem(rec + ": absolute data in a file");
      size_t bytes = 0;
      int64_t pos = type == RES_GROUP ? 0 : Ref(at + Q7_REC_DATA);
      if (pos < 0) Problem(rec + ": its data leaves the chunk");
      else if (pos > 0) bytes = Payload(rec, type, size_t(pos));
      // For a video only the fixed part counts, without the bytes that follow it.
      used += Q7ExtraBytes(type, type == RES_VID ? size_t(Q7VID_SIZE) : bytes);
      if (list) {
        // Members of an image are indented deeper; imageEnd is 0 until an image has been met.
        bool member = imageEnd && at >= imageAt + Q7_IMAGE_MEMBERS && at < imageEnd;
        Say(std::string(member ? "    " : "  ") + rec +
            (pos > 0 ? ", data at " + std::to_string(pos) + " (" + std::to_string(bytes) + " bytes)" : ""));
      }
      at += Q7_REC_SIZE;
    }
    if (tmp && used > extra)
      Problem("the \"tmp\" chunk's records take " + std::to_string(used) + " bytes, its extra area " +
              std::to_string(extra));
  }
};

}  // namespace

// Returns the number of problems, 0 when none was found. It checks the header, then steps from
// chunk to chunk by their stored sizes, and stops where a size or magic can no longer lead to the
// next chunk.
int Check(const std::vector<uint8_t>& file, std::string* report, bool list) {
  Checker c{nullptr, 0, report, list};
  if (file.size() < Q7_HEADER_SIZE || !Q7HeaderMatches(file.data(), Q7_HEADER_SIZE)) {
    c.Problem("the header text does not match \"" + std::string(kQ7HeaderPattern) + "\"");
    return c.problems;
  }
  size_t pos = Q7_HEADER_SIZE;
  int n = 0;
  while (pos < file.size()) {
    n++;
    if (file.size() - pos < Q7_CHUNK_HEADER_SIZE) {
      c.Problem("the file ends inside the header of chunk " + std::to_string(n));
      break;
    }
    const uint8_t* h = file.data() + pos;
    uint32_t size = Q7Get32(h + Q7_CHUNK_SIZE);
    if (Q7Get32(h) != Q7_MAGIC) {
      c.Problem("chunk " + std::to_string(n) + " has no magic");
      break;
    }
    // Added in 64 bits, since a stored size near 4 GiB would wrap in 32 and seem to fit. It also
    // covers the trailer read below.
    if (uint64_t(size) + Q7_CHUNK_HEADER_SIZE + Q7_TRAILER_SIZE > file.size() - pos) {
      c.Problem("chunk " + std::to_string(n) + " of " + std::to_string(size) + " bytes leaves the file");
      break;
    }
    const uint8_t* data = h + Q7_CHUNK_HEADER_SIZE;
    // A wrong trailer does not end the walk, because the size has already fitted and the next
    // position is known.
    if (Q7Get32(data + size) != Q7_MAGIC) c.Problem("chunk " + std::to_string(n) + " has no trailer");
    c.Chunk(n, h, data, size);
    pos += Q7_CHUNK_HEADER_SIZE + size + Q7_TRAILER_SIZE;
  }
  if (n == 0) c.Problem("the file has no chunk");
  return c.problems;
}

}  // namespace q7
