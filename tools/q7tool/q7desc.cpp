// The description language: "chunk" and "image" lines, a line "<type> <name>" for each record, and
// key lines that fill the record (tools/q7tool/README.md lists them).
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

#include "cmdlang/res.h"
#include "objects/payload.h"
#include "q7write.h"

namespace q7 {

namespace {

// One line cut two ways: words holds the blank-separated parts with the key at 0, and rest keeps
// the inner spacing that the words lose.
struct Line {
  std::vector<std::string> words;
  std::string rest;  // the text after the key, outer quotes removed
};

// A line text "a  b" gives the words text, "a and b", but the rest a  b with both blanks. A blank
// line gives no words, which Parse skips.
Line Split(const std::string& text) {
  Line l;
  std::istringstream in(text);
  std::string w;
  while (in >> w) l.words.push_back(w);
  if (!l.words.empty()) {
    size_t at = text.find(l.words[0]) + l.words[0].size();
    std::string r = text.substr(at);
    // The carriage return of a CRLF line is trimmed from the end along with the blanks.
    size_t b = r.find_first_not_of(" \t"), e = r.find_last_not_of(" \t\r");
    r = b == std::string::npos ? "" : r.substr(b, e - b + 1);
    // Only one outer pair goes, so quotes can protect blanks at the ends of a text. The length
    // test keeps a lone quote from counting as both.
    if (r.size() >= 2 && r.front() == '"' && r.back() == '"') r = r.substr(1, r.size() - 2);
    l.rest = r;
  }
  return l;
}

// A '#' at the start of a line or after a blank begins a comment, except on a text line, whose
// text runs to the end of the line.
std::string StripComment(const std::string& raw) {
  size_t first = raw.find_first_not_of(" \t");
  if (first == std::string::npos || raw[first] == '#') return "";
  // Needs a blank right after the key, so that no other key beginning with "text", such as
  // "texturename", would keep its comment.
  if (raw.compare(first, 5, "text ") == 0) return raw;
  // raw[first] is known not to be '#', so raw[i - 1] is never read at i = 0. A '#' inside a word,
  // as in a#b, stays.
  for (size_t i = first; i < raw.size(); i++)
    if (raw[i] == '#' && (raw[i - 1] == ' ' || raw[i - 1] == '\t')) return raw.substr(0, i);
  return raw;
}

// Declared ahead because Handler takes a Builder before the struct is defined.
struct Builder;
using Handler = std::function<bool(Builder&, const Line&)>;

// The record being described, with the values of each kind it may be.
struct Builder {
  // Name, type and flags; the payload is added by Finish when the record closes.
  Record rec;
  D2Spec d2;
  // The triangle or quad part that positions, colours, texcoords and normals fill. It points into
  // this same object, so copying a Builder leaves it pointing into the source; Parse sets it again
  // after each reset.
  D2Prim* prim = &d2.tri;
  D3Spec d3;
  std::vector<JointSpec> joints;
  std::vector<std::vector<float>> weights;
  std::string mesh;
  std::vector<KeySpec> keys;
  bool loop = false;
  // Negative means no length line was given, and Finish then uses the sum of the key durations.
  float length = -1;
  uint32_t word = 0;
  CamSpec cam;
  LightSpec lit;
  ImageSpec img;
  uint8_t colKind = COL_KIND_RIGID;
  uint16_t colFlags = 0;
  std::vector<CellSpec> cells;
  std::vector<float> placement;
  std::string text;
  uint32_t fontImage = 0;
  std::vector<GlyphSpec> glyphs;
  // Filled by bytes and file lines, joined in the order they are met.
  std::vector<uint8_t> bytes;
  std::vector<uint32_t> words;  // d1, d4, dtree, d2i words
  std::string geometry;         // d2i
  std::vector<std::string> names;  // dtree
};

// A word that is no number gives 0 and not an error.
float F(const std::string& s) { return strtof(s.c_str(), nullptr); }
// Base 0 takes the base from the prefix: 0x10 is 16, and 010 is octal, so 8.
long I(const std::string& s) { return strtol(s.c_str(), nullptr, 0); }

// Takes all words from the given one to the end of the line; the default skips the key.
std::vector<float> Floats(const Line& l, size_t from = 1) {
  std::vector<float> v;
  for (size_t i = from; i < l.words.size(); i++) v.push_back(F(l.words[i]));
  return v;
}

// Too few words leave out unchanged and return false; words after the third are ignored.
bool Three(const Line& l, float* out, size_t from = 1) {
  if (l.words.size() < from + 3) return false;
  for (int i = 0; i < 3; i++) out[i] = F(l.words[from + i]);
  return true;
}

// Shared by every Parse in the process; SetFilesFolder has to run first when the named files lie
// elsewhere.
std::string gFilesFolder = ".";

// A plain file name (no separator, no "..") in the files folder, appended to out.
bool ReadNamedFile(const std::string& name, std::vector<uint8_t>* out) {
  // Refuses ".." anywhere in the name, so "a..b" fails too.
  if (name.empty() || name.find('/') != std::string::npos || name.find("..") != std::string::npos)
    return false;
  std::ifstream in(gFilesFolder + "/" + name, std::ios::binary);
  if (!in) return false;
  // Appends, so several lines build up one run of bytes.
  out->insert(out->end(), std::istreambuf_iterator<char>(in), {});
  return true;
}

// Each word holds whole bytes, two digits each: 0aff adds 0x0a and 0xff. An odd number of digits
// fails the line.
bool Hex(const Line& l, std::vector<uint8_t>* out) {
  for (size_t i = 1; i < l.words.size(); i++) {
    const std::string& w = l.words[i];
    if (w.size() % 2) return false;
    for (size_t k = 0; k < w.size(); k += 2) out->push_back(uint8_t(strtoul(w.substr(k, 2).c_str(), nullptr, 16)));
  }
  return true;
}

// The position in the list is the format number, so "rgba" gives 2, and the order must agree with
// the IMG_FORMAT_ values. Another word is read as a number.
int Format(const std::string& w) {
  static const char* const names[] = {"", "rgb", "rgba", "rgb332", "rgb555", "dxt1", "dxt5", "latc2"};
  for (int i = 1; i < 8; i++)
    if (w == names[i]) return i;
  return int(I(w));
}

// 0 stands for formats without whole bytes per pixel, such as the dxt ones; Fill and Rect refuse
// those.
int BytesPerPixel(int format) {
  switch (format) {
    case IMG_FORMAT_RGB: return 3;
    case IMG_FORMAT_RGBA: return 4;
    case IMG_FORMAT_RGB332: return 1;
    case IMG_FORMAT_RGB555: return 2;
    default: return 0;
  }
}

// Pixels of a plain format: every pixel the given bytes, or a checker of cell-sized squares.
bool Fill(Builder& b, const Line& l, bool checker) {
  // Format and size are read as they stand now, so their lines must come before fill or checker.
  int bpp = BytesPerPixel(b.img.format);
  // In rgb, fill needs its key and three values, 4 words; checker needs its key, the cell size and
  // two colours, 2 + 3 * 2 = 8.
  size_t from = checker ? 2 : 1;
  if (!bpp || l.words.size() < from + size_t(bpp) * (checker ? 2 : 1)) return false;
  int cell = checker ? int(I(l.words[1])) : 1;
  if (cell <= 0) return false;
  // Replaces earlier pixels, so a later fill wins over the one before it.
  b.img.pixels.clear();
  for (int y = 0; y < b.img.height; y++)
    for (int x = 0; x < b.img.width; x++) {
      // With cells of 8, the pixel (8, 0) gives (1 + 0) % 2 = 1, the second colour, which in rgb
      // starts at word 2 + 1 * 3 = 5.
      size_t which = checker ? size_t((x / cell + y / cell) % 2) : 0;
      for (int k = 0; k < bpp; k++) b.img.pixels.push_back(uint8_t(I(l.words[from + which * bpp + k])));
    }
  return true;
}

// "rect <x0> <y0> <x1> <y1> <pixel>": the pixels from (x0, y0) up to (x1, y1), not included,
// painted over what fill, checker or pixels made (clipped to the image).
bool Rect(Builder& b, const Line& l) {
  int bpp = BytesPerPixel(b.img.format);
  // The pixels must already cover the image exactly, so a rect before its fill, or after a change
  // of size, is refused and the writes below stay in range.
  size_t need = size_t(b.img.width) * size_t(b.img.height) * size_t(bpp);
  if (!bpp || l.words.size() != 5 + size_t(bpp) || b.img.pixels.size() != need) return false;
  // Corners outside the image are pulled to its edge. A rect lying wholly outside paints nothing
  // and is no error.
  int x0 = std::max(0, int(I(l.words[1]))), y0 = std::max(0, int(I(l.words[2])));
  int x1 = std::min(int(b.img.width), int(I(l.words[3]))), y1 = std::min(int(b.img.height), int(I(l.words[4])));
  for (int y = y0; y < y1; y++)
    for (int x = x0; x < x1; x++)
      for (int k = 0; k < bpp; k++)
        b.img.pixels[(size_t(y) * b.img.width + size_t(x)) * size_t(bpp) + size_t(k)] = uint8_t(I(l.words[5 + size_t(k)]));
  return true;
}

// "physics <kind> <density> <static friction> <dynamic friction> <restitution>": the kind a word
// of kPhysKinds or a number; the extension block carries it.
const std::map<std::string, int32_t> kPhysKinds = {
    {"none", GEO_PHYS_NONE},
    {"static", GEO_PHYS_STATIC},
    {"dynamic", GEO_PHYS_DYNAMIC},
    {"parts", GEO_PHYS_STATIC_PARTS},
};

// Takes all five values or fails. It also turns on the extension block, without which the values
// would have no place in the record.
bool Physics(Builder& b, const Line& l) {
  if (l.words.size() != 6) return false;
  bool d3 = b.rec.type == RES_D3;
  PhysSpec& p = d3 ? b.d3.phys : b.d2.phys;
  auto k = kPhysKinds.find(l.words[1]);
  // A word missing from the table is read as a number.
  p.kind = k != kPhysKinds.end() ? k->second : int32_t(I(l.words[1]));
  p.density = F(l.words[2]);
  p.staticFriction = F(l.words[3]);
  p.dynamicFriction = F(l.words[4]);
  p.restitution = F(l.words[5]);
  (d3 ? b.d3.ext : b.d2.ext) = true;
  return true;
}

// Serves d2 and d3 alike by choosing the fields by record type. False means either another key or
// too few values; Parse then looks in the type's own table.
bool Placement(Builder& b, const Line& l) {
  const std::string& k = l.words[0];
  float* t = b.rec.type == RES_D3 ? b.d3.translation : b.d2.translation;
  float* a = b.rec.type == RES_D3 ? b.d3.angles : b.d2.angles;
  float* s = b.rec.type == RES_D3 ? b.d3.scale : b.d2.scale;
  float* bound = b.rec.type == RES_D3 ? b.d3.bound : b.d2.bound;
  if (k == "translation") return Three(l, t);
  if (k == "angles") return Three(l, a);
  if (k == "scale") return Three(l, s);
  // Four values, so the word count is tested here and not left to Three.
  if (k == "bound" && l.words.size() == 5) {
    for (int i = 0; i < 4; i++) bound[i] = F(l.words[1 + i]);
    return true;
  }
  if (k == "physics") return Physics(b, l);
  return false;
}

const std::map<std::string, Handler> kD2 = {
    {"tri", [](Builder& b, const Line&) { return b.prim = &b.d2.tri, true; }},
    {"quad", [](Builder& b, const Line&) { return b.prim = &b.d2.quad, true; }},
    {"positions", [](Builder& b, const Line& l) { return b.prim->positions = Floats(l), true; }},
    {"colours", [](Builder& b, const Line& l) { return b.prim->colours = Floats(l), true; }},
    {"texcoords", [](Builder& b, const Line& l) { return b.prim->texCoords = Floats(l), true; }},
    {"normals", [](Builder& b, const Line& l) { return b.prim->normals = Floats(l), true; }},
    {"xform", [](Builder& b, const Line& l) { return b.d2.xform = Floats(l), b.d2.xform.size() == 12; }},
    {"flags", [](Builder& b, const Line& l) { return b.d2.flags = uint16_t(I(l.words.at(1))), true; }},
    {"strip", [](Builder& b, const Line&) { return b.d2.flags |= GEO_STRIP, true; }},
    {"run", [](Builder& b, const Line& l) { return b.d2.run = uint16_t(I(l.words.at(1))), true; }},
    {"video", [](Builder& b, const Line& l) { return b.d2.videoIndex = int32_t(I(l.words.at(1))), true; }},
    {"imageid", [](Builder& b, const Line& l) { return b.d2.imageId = uint32_t(I(l.words.at(1))), true; }},
    {"layers", [](Builder& b, const Line& l) {
       for (size_t i = 1; i < l.words.size(); i++) b.d2.layerIds.push_back(uint32_t(I(l.words[i])));
       return true;
     }},
    {"texset", [](Builder& b, const Line& l) {
       // Each texset line is one more set; the values of all sets run on in one list in line
       // order.
       auto v = Floats(l);
       b.d2.ext = true;
       b.d2.texSets++;
       b.d2.texData.insert(b.d2.texData.end(), v.begin(), v.end());
       return true;
     }},
    {"generic", [](Builder& b, const Line& l) {
       // Word 1 goes to the component list and the values start at word 2. The lists grow
       // together, one generic for each line.
       auto v = Floats(l, 2);
       b.d2.ext = true;
       b.d2.generics++;
       b.d2.components.push_back(uint32_t(I(l.words.at(1))));
       b.d2.genericData.insert(b.d2.genericData.end(), v.begin(), v.end());
       return true;
     }},
    {"shininess", [](Builder& b, const Line& l) { return b.d2.ext = true, b.d2.shininess = F(l.words.at(1)), true; }},
};

// Reads one whole number and two floats, starting at the given word.
bool Corner(const Line& l, size_t from, D3Spec::Corner* c) {
  if (l.words.size() < from + 3) return false;
  *c = {int32_t(I(l.words[from])), F(l.words[from + 1]), F(l.words[from + 2])};
  return true;
}

// Works like the d2 table. Positions and normals replace what an earlier line gave, while faces,
// entries and layers add to it.
const std::map<std::string, Handler> kD3 = {
    {"positions", [](Builder& b, const Line& l) { return b.d3.positions = Floats(l), true; }},
    {"normals", [](Builder& b, const Line& l) { return b.d3.normals = Floats(l), true; }},
    {"face", [](Builder& b, const Line& l) {
       // Nine values: the corners start at words 1, 4 and 7. The face is added only when all three
       // could be read.
       std::vector<D3Spec::Corner> f(3);
       for (int k = 0; k < 3; k++)
         if (!Corner(l, 1 + 3 * size_t(k), &f[k])) return false;
       b.d3.faces.push_back(f);
       return true;
     }},
    {"entry", [](Builder& b, const Line& l) {
       // An entry is stored as a face of one corner and marks the mesh as a strip. A flags line
       // after the last entry would replace that mark, so flags goes first.
       std::vector<D3Spec::Corner> f(1);
       b.d3.flags |= GEO_STRIP;
       b.d3.faces.push_back(f);
       return Corner(l, 1, &b.d3.faces.back()[0]);
     }},
    {"kind", [](Builder& b, const Line& l) {
       // Belongs to the face or entry just before it. Faces without a kind of their own get the
       // default here: after a third triangle, kinds grows to 3, the first two stay
       // D3_FACE_TRIANGLE and the last takes the value.
       b.d3.kinds.resize(b.d3.faces.size(), (b.d3.flags & GEO_STRIP) ? D3_FACE_STRIP : D3_FACE_TRIANGLE);
       if (b.d3.kinds.empty()) return false;
       return b.d3.kinds.back() = int32_t(I(l.words.at(1))), true;
     }},
    {"flags", [](Builder& b, const Line& l) { return b.d3.flags = uint16_t(I(l.words.at(1))), true; }},
    {"run", [](Builder& b, const Line& l) { return b.d3.run = uint16_t(I(l.words.at(1))), true; }},
    {"texsets", [](Builder& b, const Line& l) {
       b.d3.ext = true;
       // Set count, stride, then the values from word 3; a second line replaces the first.
       b.d3.texSets = int(I(l.words.at(1)));
       b.d3.texStride = int(I(l.words.at(2)));
       return b.d3.texData = Floats(l, 3), true;
     }},
    {"vectors", [](Builder& b, const Line& l) {
       b.d3.ext = true;
       b.d3.vectors = int(I(l.words.at(1)));
       b.d3.vectorStride = int(I(l.words.at(2)));
       return b.d3.vectorData = Floats(l, 3), true;
     }},
    {"vectorflags", [](Builder& b, const Line& l) {
       for (size_t i = 1; i < l.words.size(); i++) b.d3.vectorFlags.push_back(uint32_t(I(l.words[i])));
       return true;
     }},
    {"shininess", [](Builder& b, const Line& l) { return b.d3.ext = true, b.d3.shininess = F(l.words.at(1)), true; }},
    {"imageid", [](Builder& b, const Line& l) { return b.d3.imageId = uint32_t(I(l.words.at(1))), true; }},
    {"layers", [](Builder& b, const Line& l) {
       for (size_t i = 1; i < l.words.size(); i++) b.d3.layerIds.push_back(uint32_t(I(l.words[i])));
       return true;
     }},
};

const std::map<std::string, Handler> kSk = {
    {"joint", [](Builder& b, const Line& l) {
       // Key, name, parent, three angles and three translation values make 9 words, so the two
       // reads below cannot fall short.
       if (l.words.size() != 9) return false;
       JointSpec j;
       j.name = l.words[1];
       // "-" marks a joint without a parent, kept as an empty name.
       j.parent = l.words[2] == "-" ? "" : l.words[2];
       Three(l, j.angles, 3);
       Three(l, j.translation, 6);
       b.joints.push_back(j);
       return true;
     }},
    {"weights", [](Builder& b, const Line& l) { return b.weights.push_back(Floats(l)), true; }},
    {"mesh", [](Builder& b, const Line& l) { return b.mesh = l.words.at(1), true; }},
};

const std::map<std::string, Handler> kKan = {
    {"loop", [](Builder& b, const Line&) { return b.loop = true, true; }},
    {"length", [](Builder& b, const Line& l) { return b.length = F(l.words.at(1)), true; }},
    {"word", [](Builder& b, const Line& l) { return b.word = uint32_t(I(l.words.at(1))), true; }},
    {"key", [](Builder& b, const Line& l) {
       // Duration, angles and translation make 8 words with the key; 11 adds a scale. Without one,
       // k.scale keeps the value KeySpec starts with.
       if (l.words.size() != 8 && l.words.size() != 11) return false;
       KeySpec k;
       k.duration = F(l.words[1]);
       Three(l, k.angles, 2);
       Three(l, k.translation, 5);
       if (l.words.size() == 11) Three(l, k.scale, 8);
       b.keys.push_back(k);
       return true;
     }},
};

// "flags" replaces the whole word and "ortho" adds to it, so "ortho" has to follow "flags" when
// both are given.
const std::map<std::string, Handler> kCam = {
    {"flags", [](Builder& b, const Line& l) { return b.cam.flags = uint16_t(I(l.words.at(1))), true; }},
    {"ortho", [](Builder& b, const Line&) { return b.cam.flags |= CAMDATA_ORTHO, true; }},
    {"run", [](Builder& b, const Line& l) { return b.cam.run = uint16_t(I(l.words.at(1))), true; }},
    {"angles", [](Builder& b, const Line& l) { return Three(l, b.cam.angles); }},
    {"position", [](Builder& b, const Line& l) { return Three(l, b.cam.position); }},
    {"fov", [](Builder& b, const Line& l) { return b.cam.fov = F(l.words.at(1)), true; }},
    {"orthowidth", [](Builder& b, const Line& l) { return b.cam.orthoWidth = F(l.words.at(1)), true; }},
    {"near", [](Builder& b, const Line& l) { return b.cam.nearClip = F(l.words.at(1)), true; }},
    {"far", [](Builder& b, const Line& l) { return b.cam.farClip = F(l.words.at(1)), true; }},
};

const std::map<std::string, Handler> kLit = {
    {"type", [](Builder& b, const Line& l) {
       const std::string& w = l.words.at(1);
       // The casts give the constants the type of I(w), so all branches agree; a word other than
       // point and spot is read as a number.
       b.lit.type = uint8_t(w == "point" ? long(LIGHT_TYPE_POINT) : w == "spot" ? long(LIGHT_TYPE_SPOT) : I(w));
       return true;
     }},
    {"flags", [](Builder& b, const Line& l) { return b.lit.flags = uint8_t(I(l.words.at(1))), true; }},
    {"run", [](Builder& b, const Line& l) { return b.lit.run = uint16_t(I(l.words.at(1))), true; }},
    {"position", [](Builder& b, const Line& l) { return Three(l, b.lit.position); }},
    {"direction", [](Builder& b, const Line& l) { return Three(l, b.lit.direction); }},
    {"colour", [](Builder& b, const Line& l) { return Three(l, b.lit.colour); }},
    {"intensity", [](Builder& b, const Line& l) { return b.lit.intensity = F(l.words.at(1)), true; }},
    {"values", [](Builder& b, const Line& l) {
       return b.lit.value[0] = F(l.words.at(1)), b.lit.value[1] = F(l.words.at(2)), true;
     }},
    {"sign", [](Builder& b, const Line& l) { return b.lit.sign = F(l.words.at(1)), true; }},
};

// Order matters in an image: format and size first, then fill, checker or pixels, then rect.
// Several pixels lines add up, while fill and checker start afresh.
const std::map<std::string, Handler> kImg = {
    {"format", [](Builder& b, const Line& l) { return b.img.format = uint16_t(Format(l.words.at(1))), true; }},
    {"size", [](Builder& b, const Line& l) {
       return b.img.width = uint16_t(I(l.words.at(1))), b.img.height = uint16_t(I(l.words.at(2))), true;
     }},
    {"id", [](Builder& b, const Line& l) { return b.img.id = uint32_t(I(l.words.at(1))), true; }},
    {"mipmaps", [](Builder& b, const Line&) { return b.img.flags |= IMGF_MIPMAPS, true; }},
    {"pixels", [](Builder& b, const Line& l) { return Hex(l, &b.img.pixels); }},
    {"fill", [](Builder& b, const Line& l) { return Fill(b, l, false); }},
    {"checker", [](Builder& b, const Line& l) { return Fill(b, l, true); }},
    {"rect", Rect},
};

const std::map<std::string, Handler> kCol = {
    {"kind", [](Builder& b, const Line& l) {
       // Any word other than "skinned" gives the rigid kind.
       b.colKind = uint8_t(l.words.at(1) == "skinned" ? COL_KIND_SKINNED : COL_KIND_RIGID);
       return true;
     }},
    {"flags", [](Builder& b, const Line& l) { return b.colFlags = uint16_t(I(l.words.at(1))), true; }},
    {"placement", [](Builder& b, const Line& l) { return b.placement = Floats(l), b.placement.size() == 9; }},
    {"cell", [](Builder& b, const Line& l) {
       // Key, id, part, three centre values and the radius make 7 words; an eighth names the
       // joint. The cell becomes the target of the poly and triangle lines after it.
       if (l.words.size() < 7) return false;
       CellSpec c;
       c.id = uint8_t(I(l.words[1]));
       c.part = int32_t(I(l.words[2]));
       Three(l, c.centre, 3);
       c.radius = F(l.words[6]);
       if (l.words.size() > 7) c.joint = int32_t(I(l.words[7]));
       b.cells.push_back(c);
       return true;
     }},
    {"poly", [](Builder& b, const Line& l) {
       auto v = Floats(l);
       // Needs a cell before it and whole corners of three numbers, at least three of them: 12
       // values are a polygon of four corners, 10 are refused.
       if (b.cells.empty() || v.size() < 9 || v.size() % 3) return false;
       return b.cells.back().polygons.push_back(v), true;
     }},
    {"triangle", [](Builder& b, const Line& l) {
       auto v = Floats(l);
       if (b.cells.empty() || v.size() != 9) return false;
       return b.cells.back().triangles.push_back(v), true;
     }},
};

const std::map<std::string, Handler> kFnt = {
    {"imageid", [](Builder& b, const Line& l) { return b.fontImage = uint32_t(I(l.words.at(1))), true; }},
    {"glyph", [](Builder& b, const Line& l) {
       // The key, the code and eight values; any other count is refused.
       if (l.words.size() != 10) return false;
       GlyphSpec g;
       g.code = uint16_t(I(l.words[1]));
       for (int i = 0; i < 8; i++) g.v[i] = F(l.words[2 + i]);
       return b.glyphs.push_back(g), true;
     }},
};

const std::map<std::string, Handler> kBytes = {
    {"bytes", [](Builder& b, const Line& l) { return Hex(l, &b.bytes); }},
    {"file", [](Builder& b, const Line& l) { return l.words.size() == 2 && ReadNamedFile(l.words[1], &b.bytes); }},
};

// Shared by d1, d4, dtree and d2i. Words and names add up over several lines, while geometry keeps
// the last one.
const std::map<std::string, Handler> kWords = {
    {"words", [](Builder& b, const Line& l) {
       for (size_t i = 1; i < l.words.size(); i++) b.words.push_back(uint32_t(I(l.words[i])));
       return true;
     }},
    {"geometry", [](Builder& b, const Line& l) { return b.geometry = l.words.at(1), true; }},
    {"names", [](Builder& b, const Line& l) {
       for (size_t i = 1; i < l.words.size(); i++) b.names.push_back(l.words[i]);
       return true;
     }},
};

// Empty: a group takes just the keys of Common, and the table still gives Parse a map to search.
const std::map<std::string, Handler> kNone;

struct TypeRow {
  const char* name;
  uint8_t type;
  const std::map<std::string, Handler>* keys;
};
// The types a description can make. A new one needs a row here, a table of keys and a case in
// Finish; without the case its record is written without a payload.
const TypeRow kTypes[] = {
    {"g", RES_GROUP, &kNone},       {"d1", RES_D1, &kWords},       {"d2", RES_D2, &kD2},
    {"i1", RES_IMAGE, &kImg},       {"cam", RES_CAMERA, &kCam},    {"kan", RES_KAN, &kKan},
    {"sk", RES_SKELETON, &kSk},     {"d3", RES_D3, &kD3},          {"lit", RES_LIGHT, &kLit},
    {"col", RES_COL, &kCol},        {"fnt", RES_FONT, &kFnt},      {"d4", RES_D4, &kWords},
    {"vid", RES_VID, &kBytes},      {"dtree", RES_DTREE, &kWords}, {"d2i", RES_D2I, &kWords},
};

// Null means the word names no type, and Parse then treats the line as a key of the open record.
const TypeRow* TypeNamed(const std::string& w) {
  for (const TypeRow& t : kTypes)
    if (w == t.name) return &t;
  return nullptr;
}

// Builds a payload of fixed size. Missing words stay as Resize left them, and textAt 0 means the
// type has no text field.
Blob WordsPayload(const Builder& b, size_t size, size_t textAt) {
  Blob p;
  p.Resize(size);
  // The bound drops words that do not fit whole: a size of 16 takes four.
  for (size_t i = 0; i < b.words.size() && 4 * i + 4 <= size; i++) p.Put32(4 * i, b.words[i]);
  // Written after the words at offset 0, so the name replaces what they put there.
  if (!b.geometry.empty()) p.PutText(0, b.geometry, 16);
  if (textAt && !b.text.empty()) p.Point(textAt, TextBlob(b.text));
  return p;
}

// The record's payload from what the lines gave.
Record Finish(Builder& b) {
  Record r = b.rec;
  r.hasPayload = true;
  // The text is gathered by Common for every type, so the cases with a spec of their own copy it
  // in before building the payload.
  switch (r.type) {
    case RES_GROUP: r.hasPayload = false; break;
    case RES_D1: r.payload = WordsPayload(b, Q7D1_SIZE, 0); break;
    case RES_D4: r.payload = WordsPayload(b, Q7D4_SIZE, Q7D4_TEXT); break;
    case RES_DTREE: r.payload = DtreePayload(b.names); break;
    case RES_D2I: r.payload = WordsPayload(b, Q7D2I_SIZE, Q7D2I_TEXT); break;
    case RES_D2: b.d2.text = b.text; r.payload = D2Payload(b.d2); break;
    case RES_D3: b.d3.text = b.text; r.payload = D3Payload(b.d3); break;
    case RES_SKELETON: r.payload = SkPayload(b.joints, b.weights, b.mesh); break;
    case RES_KAN: {
      float total = 0;
      // Keys of 0.5 and 0.25 give a length of 0.75 when no length line was given; an explicit 0 is
      // kept, as only a negative length counts as missing.
      for (const KeySpec& k : b.keys) total += k.duration;
      r.payload = KanPayload(b.keys, b.loop, b.length < 0 ? total : b.length, b.word);
      break;
    }
    case RES_CAMERA: b.cam.text = b.text; r.payload = CamPayload(b.cam); break;
    case RES_LIGHT: b.lit.text = b.text; r.payload = LightPayload(b.lit); break;
    case RES_IMAGE: r.payload = ImagePayload(b.img); break;
    case RES_COL: r.payload = ColPayload(b.colKind, b.colFlags, b.cells, b.placement, b.text); break;
    case RES_FONT: r.payload = FontPayload(b.fontImage, b.glyphs); break;
    case RES_VID: r.payload = VideoPayload(b.bytes); break;
    default: r.hasPayload = false; break;
  }
  return r;
}

// Keys every record takes.
bool Common(Builder& b, const Line& l) {
  // Tried before the type's own table, so these keys mean the same in every record. False covers
  // both another key and a wrong number of values.
  const std::string& k = l.words[0];
  if (k == "text") return b.text = l.rest, true;
  if (k == "level" && l.words.size() == 2) {
    // The level sits in bits 4 and 5, cleared first so that a second line replaces the first:
    // level 2 gives 0x20. Only the low two bits count, so 5 is taken as 1.
    b.rec.flags = uint16_t((b.rec.flags & ~0x30) | ((I(l.words[1]) & 3) << 4));
    return true;
  }
  if (k == "keep") return b.rec.flags |= 0x80, true;
  // Replaces the whole word, so a command line, which adds a bit to it, has to come later.
  if (k == "dataflags" && l.words.size() == 2) return b.rec.dataFlags = uint16_t(I(l.words[1])), true;
  if (k == "command") return b.rec.dataFlags |= 0x80, true;
  return false;
}

}  // namespace

// Reads line by line with at most one open record: type is null outside a record, and b collects
// the values until close adds it to the last chunk. On an error it returns false at once, with the
// line number in *error, and *out holds only what was closed before.
bool Parse(const std::string& text, File* out, std::string* error) {
  *out = File{};
  std::istringstream in(text);
  std::string raw;
  int number = 0;
  Builder b;
  const TypeRow* type = nullptr;
  // error may be null; the result is false either way, so callers can return it directly.
  auto fail = [&](const std::string& why) {
    if (error) *error = "line " + std::to_string(number) + ": " + why;
    return false;
  };
  // Run before each chunk, image and record line and once at the end. Clearing type makes a second
  // call do nothing, so no record is added twice.
  auto close = [&]() {
    if (type && !out->chunks.empty()) out->chunks.back().records.push_back(Finish(b));
    type = nullptr;
  };
  while (std::getline(in, raw)) {
    number++;
    Line l = Split(StripComment(raw));
    if (l.words.empty()) continue;
    const std::string& k = l.words[0];
    if (k == "chunk") {
      close();
      Chunk c;
      // A chunk line without a tag gets "wave".
      c.tag = l.words.size() > 1 ? l.words[1] : "wave";
      if (c.tag.size() > 10) return fail("a chunk tag has at most 10 characters");
      // Read only in the full form "chunk <tag> extra <n>"; otherwise the chunk keeps the default.
      if (l.words.size() == 4 && l.words[2] == "extra") c.extra = int(I(l.words[3]));
      out->chunks.push_back(c);
      continue;
    }
    if (k == "image") {
      // The open record must go to its chunk before this line is handled.
      close();
      if (out->chunks.empty() || l.words.size() != 2) return fail("\"image <name>\" inside a chunk");
      out->chunks.back().image = l.words[1];
      continue;
    }
    // A type name opens a record only with exactly one name after it; otherwise the line goes on
    // as a key and is refused there.
    if (const TypeRow* t = TypeNamed(k); t && l.words.size() == 2) {
      close();
      if (out->chunks.empty()) return fail("a record before the first chunk");
      // The name field has 16 bytes, so 15 characters leave room for a closing zero.
      if (l.words[1].size() > 15) return fail("a record name has at most 15 characters");
      b = Builder{};
      // The assignment copied a pointer into the temporary Builder, which is gone by now; without
      // this line, positions would be written to dead memory.
      b.prim = &b.d2.tri;
      b.rec.type = t->type;
      b.rec.name = l.words[1];
      type = t;
      continue;
    }
    if (!type) return fail("\"" + k + "\" outside a record");
    if (Common(b, l)) continue;
    // Placement is asked only for the two geometry types, since it writes to b.d3 or else to b.d2.
    if (b.rec.type == RES_D2 || b.rec.type == RES_D3)
      if (Placement(b, l)) continue;
    auto h = type->keys->find(k);
    bool ok = false;
    // The handlers read their values with words.at and leave a short line to this catch.
    try {
      // The lookup is tested first, so an unknown key never calls through the end iterator.
      ok = h != type->keys->end() && h->second(b, l);
    } catch (const std::out_of_range&) {
      ok = false;
    }
    if (!ok) return fail("\"" + k + "\" is no key of " + type->name + " or lacks its values");
  }
  // No line follows the last record to close it, so it is added here.
  close();
  if (out->chunks.empty()) return fail("no chunk");
  return true;
}

// Given without a closing slash, since ReadNamedFile puts one before the name. It stays in force
// until the next call.
void SetFilesFolder(const std::string& folder) { gFilesFolder = folder; }

}  // namespace q7
