// The writer: payload builders over the file layouts, chunks laid out as record slots, an end slot
// and the payloads (each piece after the piece that refers to it), and the file around them.
#include "q7write.h"

#include <cstring>

#include "cmdlang/q7file.h"
#include "core/qmath.h"
#include "cmdlang/res.h"
#include "objects/payload.h"

namespace q7 {

// ---- Blobs ----------------------------------------------------------------------------------------

void Blob::Put8(size_t at, uint8_t v) {
  // A write past the end grows the blob first, so builders can append by writing at Size(), as the
  // face and glyph loops do.
  if (bytes.size() < at + 1) Resize(at + 1);
  bytes[at] = v;
}
void Blob::Put16(size_t at, uint16_t v) {
  if (bytes.size() < at + 2) Resize(at + 2);
  Q7Put16(&bytes[at], v);
}
void Blob::Put32(size_t at, uint32_t v) {
  if (bytes.size() < at + 4) Resize(at + 4);
  Q7Put32(&bytes[at], v);
}
// The float's bits are copied unchanged into a word, so the byte order is decided in one place, by
// Q7Put32.
void Blob::PutF(size_t at, float v) {
  uint32_t u;
  memcpy(&u, &v, 4);
  Put32(at, u);
}
void Blob::PutFloats(size_t at, const float* v, size_t n) {
  for (size_t i = 0; i < n; i++) PutF(at + 4 * i, v[i]);
}
// Fills a fixed field of size bytes: shorter text is padded with zeros, longer text is cut. Text
// of size bytes or more leaves no terminator inside the field.
void Blob::PutText(size_t at, const std::string& s, size_t size) {
  if (bytes.size() < at + size) Resize(at + size);
  for (size_t i = 0; i < size; i++) bytes[at + i] = i < s.size() ? uint8_t(s[i]) : 0;
}
void Blob::Append(const void* data, size_t n) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  bytes.insert(bytes.end(), p, p + n);
}
void Blob::AppendFloats(const std::vector<float>& v) {
  for (float f : v) PutF(bytes.size(), f);
}
// Takes ownership of the target and only records where the reference sits. The field holds zero
// until Place lays the target out and writes the real offset. Writing the zero also makes sure the
// field exists. refAt and refTargets run in parallel: the same index describes one reference.
void Blob::Point(size_t at, Blob target) {
  Put32(at, 0);
  refAt.push_back(at);
  refTargets.push_back(std::move(target));
}

Blob FloatsBlob(const std::vector<float>& v) {
  Blob b;
  b.AppendFloats(v);
  return b;
}

// The terminating zero is stored too, so "abc" becomes a piece of 4 bytes.
Blob TextBlob(const std::string& text) {
  Blob b;
  b.Append(text.c_str(), text.size() + 1);
  return b;
}

namespace {

// An empty vector makes no piece and no reference, so the field keeps whatever the caller's blob
// already held there.
void RefFloats(Blob& b, size_t at, const std::vector<float>& v) {
  if (!v.empty()) b.Point(at, FloatsBlob(v));
}
void PutPhysics(Blob& b, size_t x, const PhysSpec& p) {
  b.Put32(x + Q7X_PHYS_KIND, uint32_t(p.kind));
  b.PutF(x + Q7X_PHYS_DENSITY, p.density);
  b.PutF(x + Q7X_PHYS_STATIC_FRICTION, p.staticFriction);
  b.PutF(x + Q7X_PHYS_DYNAMIC_FRICTION, p.dynamicFriction);
  b.PutF(x + Q7X_PHYS_RESTITUTION, p.restitution);
}

void RefText(Blob& b, size_t at, const std::string& text) {
  if (!text.empty()) b.Point(at, TextBlob(text));
}

// Each put lands at the current size, so the words are packed one after another, 4 bytes each.
Blob Ints(const std::vector<uint32_t>& v) {
  Blob b;
  for (uint32_t x : v) b.Put32(b.Size(), x);
  return b;
}

// Exactly 12 floats in xform replace the three vectors and fill 48 bytes. Otherwise translation,
// angles and scale go at byte offsets 0, 12 and 24, filling 36 bytes. The payload's flags must
// tell which form was stored, so D2Payload sets GEO_FULL_XFORM on the same size test.
void Placement(Blob& b, size_t at, const std::vector<float>& xform, const float* t, const float* a,
               const float* s) {
  if (xform.size() == 12) {
    b.PutFloats(at, xform.data(), 12);
    return;
  }
  b.PutFloats(at, t, 3);
  b.PutFloats(at + 12, a, 3);
  b.PutFloats(at + 24, s, 3);
}

}  // namespace

// ---- Payloads -------------------------------------------------------------------------------------

Blob D2Payload(const D2Spec& s) {
  Blob b;
  // The extension block sits directly behind the fixed part in the same piece, not behind a
  // reference, which is why its fields are later written from x = Q7D2_SIZE.
  b.Resize(Q7D2_SIZE + (s.ext ? Q7X_SIZE : 0));
  uint16_t flags = s.flags;
  // The extra bits hold one value, not independent flags, so the old value is masked out before
  // the block value goes in.
  if (s.ext) flags = uint16_t((flags & ~GEO_EXTRA_MASK) | GEO_EXTRA_BLOCK);
  if (s.xform.size() == 12) flags |= GEO_FULL_XFORM;
  b.Put16(Q7D2_FLAGS, flags);
  b.Put16(Q7D2_RUN, s.run);
  // Both counts are position triples, not whole shapes: 18 floats in tri.positions give 6.
  b.Put16(Q7D2_TRI_COUNT, uint16_t(s.tri.positions.size() / 3));
  b.Put16(Q7D2_QUAD_COUNT, uint16_t(s.quad.positions.size() / 3));
  b.PutFloats(Q7D2_BOUND, s.bound, 4);
  Placement(b, Q7D2_PLACE, s.xform, s.translation, s.angles, s.scale);
  const D2Prim* prims[2] = {&s.tri, &s.quad};
  // Each primitive has four consecutive reference fields, 4 bytes apart: positions, colours,
  // texture coordinates, normals.
  for (int p = 0; p < 2; p++) {
    size_t at = p ? Q7D2_QUAD : Q7D2_TRI;
    RefFloats(b, at, prims[p]->positions);
    RefFloats(b, at + 4, prims[p]->colours);
    RefFloats(b, at + 8, prims[p]->texCoords);
    RefFloats(b, at + 12, prims[p]->normals);
  }
  RefText(b, Q7D2_TEXT, s.text);
  // Tests the spec's own flags rather than the local copy, because with ext set the local extra
  // bits have been replaced and would no longer say video.
  b.Put32(Q7D2_IMAGE, (s.flags & GEO_EXTRA_MASK) == GEO_EXTRA_VIDEO ? uint32_t(s.videoIndex) : s.imageId);
  if (s.ext) {
    size_t x = Q7D2_SIZE;
    b.Put32(x + Q7X_TEX_COUNT, uint32_t(s.texSets));
    RefFloats(b, x + Q7X_TEX_DATA, s.texData);
    if (!s.layerIds.empty()) b.Point(x + Q7X_LAYER_IDS, Ints(s.layerIds));
    b.Put32(x + Q7X_ATTR_COUNT, uint32_t(s.generics));
    RefFloats(b, x + Q7X_ATTR_DATA, s.genericData);
    if (!s.components.empty()) b.Point(x + Q7X_ATTR_KINDS, Ints(s.components));
    b.PutF(x + Q7X_SHININESS, s.shininess);
    PutPhysics(b, x, s.phys);
  }
  return b;
}

Blob D3Payload(const D3Spec& s) {
  Blob b;
  b.Resize(Q7D3_SIZE + (s.ext ? Q7X_SIZE : 0));
  uint16_t flags = s.flags;
  if (s.ext) flags = uint16_t((flags & ~GEO_EXTRA_MASK) | GEO_EXTRA_BLOCK);
  bool strip = flags & GEO_STRIP;
  b.Put16(Q7D3_FLAGS, flags);
  b.Put16(Q7D3_RUN, s.run);
  b.Put16(Q7D3_FACE_COUNT, uint16_t(s.faces.size()));
  b.Put16(Q7D3_VERTEX_COUNT, uint16_t(s.positions.size() / 3));
  b.PutFloats(Q7D3_BOUND, s.bound, 4);
  // The empty vector selects the three-vector form, so this payload never stores a full transform
  // here.
  Placement(b, Q7D3_PLACE, {}, s.translation, s.angles, s.scale);
  RefFloats(b, Q7D3_POSITIONS, s.positions);
  RefFloats(b, Q7D3_NORMALS, s.normals);
  if (!s.faces.empty()) {
    Blob faces;
    for (size_t f = 0; f < s.faces.size(); f++) {
      // An explicit kind wins for its face, and faces beyond the end of kinds get the default. The
      // kind doesn't change the number of corners written; only the strip flag does.
      int32_t kind = f < s.kinds.size() ? s.kinds[f] : (strip ? D3_FACE_STRIP : D3_FACE_TRIANGLE);
      faces.Put32(faces.Size(), uint32_t(kind));
      // A face is a kind word followed by 12-byte corners (vertex, u, v): 16 bytes in a strip, 40
      // bytes otherwise. Corners the spec lacks are written as zeros so that every face keeps the
      // same size.
      size_t corners = strip ? 1 : 3;
      for (size_t c = 0; c < corners; c++) {
        D3Spec::Corner k = c < s.faces[f].size() ? s.faces[f][c] : D3Spec::Corner{0, 0, 0};
        faces.Put32(faces.Size(), uint32_t(k.vertex));
        faces.PutF(faces.Size(), k.u);
        faces.PutF(faces.Size(), k.v);
      }
    }
    b.Point(Q7D3_FACES, std::move(faces));
  }
  RefText(b, Q7D3_TEXT, s.text);
  b.Put32(Q7D3_IMAGE, s.imageId);
  if (s.ext) {
    size_t x = Q7D3_SIZE;
    b.Put32(x + Q7X_TEX_COUNT, uint32_t(s.texSets));
    b.Put32(x + Q7X_TEX_STRIDE, uint32_t(s.texStride));
    RefFloats(b, x + Q7X_TEX_DATA, s.texData);
    if (!s.layerIds.empty()) b.Point(x + Q7X_LAYER_IDS, Ints(s.layerIds));
    b.Put32(x + Q7X_ATTR_COUNT, uint32_t(s.vectors));
    b.Put32(x + Q7X_ATTR_STRIDE, uint32_t(s.vectorStride));
    RefFloats(b, x + Q7X_ATTR_DATA, s.vectorData);
    if (!s.vectorFlags.empty()) b.Point(x + Q7X_ATTR_KINDS, Ints(s.vectorFlags));
    b.PutF(x + Q7X_SHININESS, s.shininess);
    PutPhysics(b, x, s.phys);
  }
  return b;
}

Blob SkPayload(const std::vector<JointSpec>& joints, const std::vector<std::vector<float>>& weights,
               const std::string& mesh) {
  Blob b;
  b.Resize(Q7SK_SIZE);
  b.Put16(Q7SK_JOINT_COUNT, uint16_t(joints.size()));
  b.Put32(Q7SK_WEIGHT_ROWS, uint32_t(weights.size()));
  b.PutText(Q7SK_MESH, mesh, 16);
  if (!joints.empty()) {
    Blob j;
    j.Resize(Q7JOINT_SIZE * joints.size());
    for (size_t i = 0; i < joints.size(); i++) {
      size_t at = i * Q7JOINT_SIZE;
      const JointSpec& s = joints[i];
      float x[12];
      // The composed transform is stored beside the angles and translation it comes from, so the
      // two can't disagree. No scale is passed.
      XformCompose(x, s.angles, s.translation, nullptr);
      j.PutFloats(at + Q7JOINT_ANGLES, s.angles, 3);
      j.PutFloats(at + Q7JOINT_TRANSLATION, s.translation, 3);
      j.PutFloats(at + Q7JOINT_XFORM, x, 12);
      j.PutText(at + Q7JOINT_NAME, s.name, SK_NAME_SIZE);
      j.PutText(at + Q7JOINT_PARENT, s.parent, SK_NAME_SIZE);
    }
    b.Point(Q7SK_JOINTS, std::move(j));
  }
  if (!weights.empty()) {
    std::vector<float> flat;
    // Flattens to one row after another, each exactly joints.size() wide: short rows are padded
    // with 0 and surplus weights dropped. With two joints, a row {1} becomes 1, 0. Without joints
    // the result is empty and no reference is made.
    for (const auto& row : weights)
      for (size_t k = 0; k < joints.size(); k++) flat.push_back(k < row.size() ? row[k] : 0.f);
    RefFloats(b, Q7SK_WEIGHTS, flat);
  }
  return b;
}

Blob KanPayload(const std::vector<KeySpec>& keys, bool loop, float length, uint32_t word) {
  Blob b;
  // Keys follow the header inside the same piece, so the size is fixed here and no reference is
  // needed.
  b.Resize(Q7KAN_KEYS + Q7KAN_KEY_SIZE * keys.size());
  b.Put16(Q7KAN_FLAGS, loop ? KAN_LOOP : 0);
  b.Put16(Q7KAN_KEY_COUNT, uint16_t(keys.size()));
  b.Put32(Q7KAN_WORD, word);
  b.PutF(Q7KAN_LENGTH, length);
  for (size_t i = 0; i < keys.size(); i++) {
    size_t at = Q7KAN_KEYS + i * Q7KAN_KEY_SIZE;
    b.PutF(at, keys[i].duration);
    b.Put32(at + 4, keys[i].aux);
    b.PutFloats(at + 8, keys[i].angles, 3);
    b.PutFloats(at + 20, keys[i].translation, 3);
    b.PutFloats(at + 32, keys[i].scale, 3);
  }
  return b;
}

Blob CamPayload(const CamSpec& s) {
  Blob b;
  b.Resize(Q7CAM_SIZE);
  b.Put16(Q7CAM_FLAGS, s.flags);
  b.Put16(Q7CAM_RUN, s.run);
  b.PutFloats(Q7CAM_ANGLES, s.angles, 3);
  b.PutFloats(Q7CAM_POSITION, s.position, 3);
  b.PutF(Q7CAM_FOV, s.fov);
  b.PutF(Q7CAM_ORTHO_WIDTH, s.orthoWidth);
  b.PutF(Q7CAM_NEAR, s.nearClip);
  b.PutF(Q7CAM_FAR, s.farClip);
  // The length leaves out the terminator, though the text piece itself contains one.
  b.Put16(Q7CAM_TEXT_LENGTH, uint16_t(s.text.size()));
  RefText(b, Q7CAM_TEXT, s.text);
  return b;
}

Blob LightPayload(const LightSpec& s) {
  Blob b;
  b.Resize(Q7LIT_SIZE);
  b.Put8(Q7LIT_TYPE, s.type);
  b.Put8(Q7LIT_FLAGS, s.flags);
  b.Put16(Q7LIT_RUN, s.run);
  b.PutFloats(Q7LIT_POSITION, s.position, 3);
  b.PutFloats(Q7LIT_DIRECTION, s.direction, 3);
  b.PutFloats(Q7LIT_COLOUR, s.colour, 3);
  b.PutF(Q7LIT_INTENSITY, s.intensity);
  b.PutFloats(Q7LIT_VALUE, s.value, 2);
  b.PutF(Q7LIT_SIGN, s.sign);
  RefText(b, Q7LIT_TEXT, s.text);
  return b;
}

Blob ImagePayload(const ImageSpec& s) {
  Blob b;
  b.Resize(Q7IMG_SIZE);
  b.Put16(Q7IMG_FORMAT, s.format);
  b.Put16(Q7IMG_FLAGS, s.flags);
  b.Put16(Q7IMG_WIDTH, s.width);
  b.Put16(Q7IMG_HEIGHT, s.height);
  b.Put32(Q7IMG_ID, s.id);
  bool compressed = s.format >= IMG_FORMAT_DXT1 && s.format <= IMG_FORMAT_LATC2;
  // Only compressed formats store their byte count here; the others store 0. The range test relies
  // on the compressed format values lying together between DXT1 and LATC2.
  b.Put32(Q7IMG_TEXTURE, compressed ? uint32_t(s.pixels.size()) : 0);
  if (!s.pixels.empty()) {
    Blob p;
    p.Append(s.pixels.data(), s.pixels.size());
    b.Point(Q7IMG_PIXELS, std::move(p));
  }
  return b;
}

Blob ColPayload(uint8_t kind, uint16_t flags, const std::vector<CellSpec>& cells,
                const std::vector<float>& placement, const std::string& text) {
  Blob b;
  b.Resize(Q7COL_SIZE);
  b.Put8(Q7COL_KIND, kind);
  b.Put16(Q7COL_FLAGS, flags);
  Blob list;
  list.Resize(Q7CELL_SIZE * (cells.size() + 1));  // the last, all zero, ends the list
  for (size_t i = 0; i < cells.size(); i++) {
    const CellSpec& c = cells[i];
    size_t at = i * Q7CELL_SIZE;
    // The non-zero marker sets a real cell apart from the all-zero one that ends the list.
    list.Put8(at + Q7CELL_MARKER, 1);
    list.Put8(at + Q7CELL_ID, c.id);
    list.Put32(at + Q7CELL_PART, uint32_t(c.part));
    list.PutFloats(at + Q7CELL_CENTRE, c.centre, 3);
    list.PutF(at + Q7CELL_RADIUS, c.radius);
    list.Put32(at + Q7CELL_JOINT, uint32_t(c.joint));
    Blob items;
    // The kind decides the item layout: skinned cells hold bare triangle floats closed by a
    // Q7TRI_END word, other kinds hold polygons closed by a Q7POLY_END byte. The end mark is
    // written even for a cell with no items, so each cell has a list to point at.
    if (kind == COL_KIND_SKINNED) {
      for (const auto& t : c.triangles) items.AppendFloats(t);
      items.Put32(items.Size(), Q7TRI_END);
    } else {
      for (const auto& poly : c.polygons) {
        size_t corners = poly.size() / 3, start = items.Size();
        // The first byte is the corner count less 3, so a triangle stores 0 and a pentagon 2. A
        // polygon needs at least three corners.
        items.Put8(start, uint8_t(corners - 3));
        items.Resize(start + Q7POLY_VERTICES + Q7POLY_VERTEX_SIZE * corners);
        for (size_t k = 0; k < corners; k++)
          items.PutFloats(start + Q7POLY_VERTICES + Q7POLY_VERTEX_SIZE * k, &poly[3 * k], 3);
      }
      items.Put8(items.Size(), Q7POLY_END);
    }
    list.Point(at + Q7CELL_LIST, std::move(items));
  }
  // Made even when there are no cells; the list then consists of the end cell alone.
  b.Point(Q7COL_CELLS, std::move(list));
  RefFloats(b, Q7COL_PLACE, placement);
  RefText(b, Q7COL_TEXT, text);
  return b;
}

Blob FontPayload(uint32_t imageId, const std::vector<GlyphSpec>& glyphs) {
  Blob b;
  b.Resize(Q7FNT_SIZE);
  b.Put16(Q7FNT_GLYPH_COUNT, uint16_t(glyphs.size()));
  b.Put32(Q7FNT_IMAGE_ID, imageId);
  if (!glyphs.empty()) {
    Blob g;
    for (const GlyphSpec& s : glyphs) {
      // A glyph takes 36 bytes: the code, a zero half-word and eight floats. Taking the offset
      // from the current size packs the entries.
      size_t at = g.Size();
      g.Put16(at, s.code);
      g.Put16(at + 2, 0);
      g.PutFloats(at + 4, s.v, 8);
    }
    b.Point(Q7FNT_GLYPHS, std::move(g));
  }
  return b;
}

Blob DtreePayload(const std::vector<std::string>& names) {
  Blob b;
  b.Resize(Q7DTREE_SIZE);
  b.Put32(Q7DTREE_COUNT, uint32_t(names.size()));
  if (!names.empty()) {
    Blob n;
    for (size_t i = 0; i < names.size(); i++) n.PutText(i * Q7DTREE_NAME_SIZE, names[i], Q7DTREE_NAME_SIZE);
    b.Point(Q7DTREE_REF, std::move(n));
  }
  return b;
}

Blob VideoPayload(const std::vector<uint8_t>& file) {
  Blob b;
  b.Resize(Q7VID_SIZE);
  b.Put32(Q7VID_SIZE_FIELD, uint32_t(file.size()));
  // The file's bytes go straight behind the header in the same piece, so CountedBytes has to treat
  // videos apart.
  b.Append(file.data(), file.size());
  return b;
}

// ---- Chunks and files -----------------------------------------------------------------------------

namespace {

// Places a piece at the end of out (4-byte aligned) and the pieces it refers to after it, each
// ref made relative to its own field. Its position.
size_t Place(const Blob& b, std::vector<uint8_t>& out) {
  while (out.size() % 4) out.push_back(0);
  // The position is taken after the padding, so the returned offset is the aligned one. Alignment
  // is relative to the start of out.
  size_t pos = out.size();
  out.insert(out.end(), b.bytes.begin(), b.bytes.end());
  for (size_t i = 0; i < b.refAt.size(); i++) {
    // The recursion may grow and move out, so fields are reached by index and only after the
    // target is placed. A field at 108 whose target lands at 140 stores 32.
    size_t target = Place(b.refTargets[i], out);
    size_t at = pos + b.refAt[i];
    Q7Put32(&out[at], uint32_t(int32_t(int64_t(target) - int64_t(at))));
  }
  return pos;
}

void Slot(std::vector<uint8_t>& out, size_t at, const Record& r) {
  // Holding this pointer is fine because nothing here grows out. The data reference isn't touched,
  // so a record without payload keeps the zero from ChunkData.
  uint8_t* s = &out[at];
  s[Q7_REC_KIND] = r.kind;
  s[Q7_REC_TYPE] = r.type;
  Q7Put16(s + Q7_REC_FLAGS, r.flags);
  Q7Put16(s + Q7_REC_DATA_FLAGS, r.dataFlags);
  // At most 15 bytes of the name are kept, so the 16th is always zero and the name stays
  // terminated.
  for (size_t i = 0; i < 16; i++) s[Q7_REC_NAME + i] = i < r.name.size() && i < 15 ? uint8_t(r.name[i]) : 0;
}

// What the loader counts of a payload: the bytes its fix-up reports.
size_t CountedBytes(const Record& r) {
  if (!r.hasPayload) return 0;
  if (r.type == RES_VID) return Q7VID_SIZE;
  // Counts the payload's own piece only, not the pieces it refers to.
  return r.payload.Size();
}

}  // namespace

std::vector<uint8_t> ChunkData(const Chunk& c, uint32_t* budget) {
  // Raw data goes out exactly as given; records and image are ignored and the budget is 0.
  if (!c.raw.empty()) {
    if (budget) *budget = 0;
    return c.raw;
  }
  bool image = !c.image.empty();
  size_t first = image ? Q7_IMAGE_MEMBERS : 0;
  size_t slots = first + Q7_REC_SIZE * (c.records.size() + 1);  // and the end slot
  // Zero-filled, so the end slot needs no writing of its own. All slots must exist before the
  // first payload is placed, since Place appends at the end.
  std::vector<uint8_t> out(slots, 0);
  uint32_t counted = image ? Q7_REC_SIZE : 0;
  if (image) {
    out[Q7_IMAGE_MARK_AT] = Q7_IMAGE_MARK;
    Record group;
    group.type = RES_GROUP;
    group.name = c.image;
    Slot(out, Q7_IMAGE_GROUP, group);
  }
  for (size_t i = 0; i < c.records.size(); i++) {
    const Record& r = c.records[i];
    size_t at = first + Q7_REC_SIZE * i;
    Slot(out, at, r);
    counted += uint32_t(Q7ExtraBytes(r.type, CountedBytes(r)));
    if (!r.hasPayload) continue;
    size_t pos = Place(r.payload, out);
    // The offset counts from the reference field itself, not from the start of the slot or chunk,
    // the same rule Place follows.
    Q7Put32(&out[at + Q7_REC_DATA], uint32_t(int32_t(int64_t(pos) - int64_t(at + Q7_REC_DATA))));
  }
  // Must come after the loop, when the last payload has been appended and the size is final.
  if (image) Q7Put32(&out[Q7_IMAGE_TOTAL], uint32_t(out.size()));
  if (budget) *budget = counted;
  return out;
}

std::vector<uint8_t> Write(const File& file) {
  std::vector<uint8_t> out(Q7_HEADER_SIZE, 0);
  // The minus one leaves out the string literal's terminator.
  memcpy(out.data(), kQ7HeaderText, sizeof(kQ7HeaderText) - 1);
  for (const Chunk& c : file.chunks) {
    uint32_t budget = 0;
    std::vector<uint8_t> data = ChunkData(c, &budget);
    uint8_t h[Q7_CHUNK_HEADER_SIZE] = {};
    Q7Put32(h + Q7_CHUNK_MAGIC, Q7_MAGIC);
    for (size_t i = 0; i < Q7_TAG_SIZE && i < c.tag.size(); i++) h[Q7_CHUNK_TAG + i] = uint8_t(c.tag[i]);
    bool tmp = c.tag == "tmp";
    // A non-negative extra from the chunk wins. Otherwise a "tmp" chunk gets the budget ChunkData
    // counted, and other tags get 0. The field has 16 bits, so 70000 is stored as 65535.
    uint32_t extra = c.extra >= 0 ? uint32_t(c.extra) : (tmp ? budget : 0);
    Q7Put16(h + Q7_CHUNK_EXTRA, uint16_t(extra > 0xFFFF ? 0xFFFF : extra));
    // Covers the data alone, without the chunk header or the closing magic word written after it.
    Q7Put32(h + Q7_CHUNK_SIZE, uint32_t(data.size()));
    out.insert(out.end(), h, h + sizeof(h));
    out.insert(out.end(), data.begin(), data.end());
    uint8_t t[4];
    Q7Put32(t, Q7_MAGIC);
    out.insert(out.end(), t, t + 4);
  }
  return out;
}

}  // namespace q7
