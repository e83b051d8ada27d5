/*
 * Turns a square RGB image into a texture file: a PPM picture whose equal tiles stand one above
 * the other. QoGx3dProcessTxFile checks the arguments and lets the file extension choose between
 * tiles with a one-pixel border and plain ones. Both ways number the tiles with BuildTree, fill
 * one buffer held in Ctx, with slot 0 kept for the small mipmap levels and the mark, and hand it
 * to WriteTx. The bordered way must make the leaves first, then the inner nodes from them, and
 * only then the mipmaps and borders. Each step answers false after posting its error, and its
 * callers add their own names.
 */
#include "maps/QoGx3dTexture.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "core/QoUtError.h"
#include "platform/PxConfig.h"

namespace {

constexpr int32_t kTile = 256;
// One border pixel on each side: 258 x 258 pixels, or 199692 bytes, a slot.
constexpr int32_t kBordered = kTile + 2;
constexpr size_t kPlainSlot = size_t(kTile) * kTile * 3;
constexpr size_t kBorderedSlot = size_t(kBordered) * kBordered * 3;

// A failing step posts 28 with its own name, so a failure deep in the tree leaves a trail.
bool Fail(const char* step) {
  std::string text = std::string(step) + ":  Returning with an error\n";
  QoUtErrorPost(QO_GX_TX_ERR, text.c_str(), 0);
  return false;
}
// Posts the cause first and then the step, and returns false so that a caller can return it
// directly.
bool FailWhy(const char* step, const char* subject, const char* why) {
  QoUtErrorPost(QO_GX_TX_ERR, __FILE__, __LINE__, subject, why);
  return Fail(step);
}

// A square of the source image, with row counted from the top. The parent and child values are
// indexes into Ctx::nodes, not tile numbers: a node sits at index tile - 1, because slot 0 of the
// buffer belongs to no node.
struct Node {
  int32_t row, col, size;
  int32_t tile;  // 1-based
  int32_t parent;
  int32_t
      child[4];  // (row, col), (row, col + h), (row + h, col + h), (row + h, col); -1 for a leaf
  bool done;
  // saved edges of the interior: left column, right column, first and last stored row
  uint8_t left[kTile * 3], right[kTile * 3], first[kTile * 3], last[kTile * 3];
};

// The state shared by all steps of one conversion. The source pixels are borrowed from the caller
// and must outlive it; filter chooses between box averages (1) and one pixel picked from each
// block (0).
struct Ctx {
  const uint8_t* src;
  int32_t w;
  int32_t filter;
  std::vector<uint8_t> buf;
  std::vector<Node> nodes;  // in tile order
};

// The smallest l with 2^l >= v, so 1 gives 0 and 256 gives 8. It is exact for the powers of two
// passed here.
int32_t Log2(int32_t v) {
  int32_t l = 0;
  while ((1 << l) < v) ++l;
  return l;
}

// Depth first: a node, then the subtrees of (row + h, col), (row + h, col + h), (row, col + h)
// and (row, col), so tiles go lower-left, lower-right, upper-right, upper-left.
bool BuildTree(Ctx& c) {
  struct Item {
    int32_t row, col, size, parent, slot;
  };
  std::vector<Item> stack;
  // Each split takes one item off and puts four on, a growth of three per level, so this room is
  // more than enough.
  stack.reserve(size_t(3 * Log2(c.w) + 4));
  stack.push_back({0, 0, c.w, -1, -1});
  while (!stack.empty()) {
    Item it = stack.back();
    stack.pop_back();
    Node n{};
    n.row = it.row, n.col = it.col, n.size = it.size, n.parent = it.parent;
    n.tile = int32_t(c.nodes.size()) + 1;
    for (int32_t& ch : n.child) ch = -1;
    int32_t self = int32_t(c.nodes.size());
    c.nodes.push_back(n);
    // The parent was appended before its children were pushed, so its index is already valid.
    if (it.parent >= 0) c.nodes[size_t(it.parent)].child[it.slot] = self;
    if (it.size > kTile) {
      int32_t h = it.size / 2;
      // The last item pushed is taken first, so the pushes run in the reverse of the tile order.
      // For w = 512 the root is tile 1, and (256, 0), (256, 256), (0, 256) and (0, 0) become tiles
      // 2 to 5. A parent always comes before its descendants, which InnerNodes relies on.
      stack.push_back({it.row, it.col, h, self, 0});
      stack.push_back({it.row, it.col + h, h, self, 1});
      stack.push_back({it.row + h, it.col + h, h, self, 2});
      stack.push_back({it.row + h, it.col, h, self, 3});
    }
  }
  return true;
}

uint8_t* BSlot(Ctx& c, int32_t tile) { return c.buf.data() + size_t(tile) * kBorderedSlot; }
// Here r and col count the border too: the interior is 1 to 256, the border 0 and 257. Row 1 is
// the bottom row of the picture.
uint8_t* BPix(uint8_t* slot, int32_t r, int32_t col) {
  return slot + (size_t(r) * kBordered + size_t(col)) * 3;
}

// Must run once the tile's interior is final, since Borders takes the neighbours' pixels from
// these copies. Index 0 of left and right is the bottom pixel, index 255 the top one.
bool SaveBorders(Ctx& c, Node& n) {
  uint8_t* s = BSlot(c, n.tile);
  for (int32_t k = 0; k < kTile; ++k) {
    std::memcpy(n.left + 3 * k, BPix(s, k + 1, 1), 3);
    std::memcpy(n.right + 3 * k, BPix(s, k + 1, kTile), 3);
  }
  std::memcpy(n.first, BPix(s, 1, 1), kTile * 3);
  std::memcpy(n.last, BPix(s, kTile, 1), kTile * 3);
  return true;
}

// Halves a stored 2s x 2s image (rows `stride` pixels apart) into a zeroed (s + 2)-square
// destination with its interior at (1, 1).
void Halve(const uint8_t* src, int32_t stride, int32_t s, uint8_t* dst, int32_t filter) {
  int32_t d = s + 2;
  // The ring around the interior stays zero. In a tile's slot Borders fills it later; in the
  // mipmap levels it stays black.
  std::memset(dst, 0, size_t(d) * d * 3);
  for (int32_t i = 0; i < s; ++i)
    for (int32_t j = 0; j < s; ++j) {
      uint8_t* o = dst + (size_t(i + 1) * d + size_t(j + 1)) * 3;
      const uint8_t* a = src + (size_t(2 * i) * stride + size_t(2 * j)) * 3;
      const uint8_t* b = a + size_t(stride) * 3;
      // The shift rounds down: 10, 11, 11 and 11 add up to 43 and give 10. Without the filter the
      // first stored pixel of the block is taken, which is its lower left one in the picture.
      for (int k = 0; k < 3; ++k)
        o[k] = filter ? uint8_t((a[k] + a[3 + k] + b[k] + b[3 + k]) >> 2) : a[k];
    }
}

bool LeafNodes(Ctx& c) {
  for (Node& n : c.nodes) {
    if (n.size != kTile) continue;
    uint8_t* s = BSlot(c, n.tile);
    for (int32_t r = 0; r < kTile; ++r)  // source top row into interior row 256
      std::memcpy(BPix(s, kTile - r, 1), c.src + (size_t(n.row + r) * c.w + size_t(n.col)) * 3,
                  kTile * 3);
    n.done = true;
    if (!SaveBorders(c, n)) return Fail("QoSc3dOutputLeafNodeTxsRAM");
  }
  return true;
}

bool InnerNodes(Ctx& c) {
  std::vector<uint8_t> mosaic(size_t(2 * kTile) * 2 * kTile * 3), half(kBorderedSlot);
  // Walking backwards meets all children before their parent, because BuildTree gave them higher
  // indexes. For a 256-pixel image the only node is a leaf and nothing is done here.
  for (size_t k = c.nodes.size(); k-- > 0;) {
    Node& n = c.nodes[k];
    if (n.size == kTile) continue;
    // mosaic origin of each child slot, rows in stored (bottom first) order: the lower
    // children (row + h) take rows 0-255, the upper ones rows 256-511
    const int32_t at[4][2] = {{kTile, 0}, {kTile, kTile}, {0, kTile}, {0, 0}};
    for (int q = 0; q < 4; ++q) {
      const Node& ch = c.nodes[size_t(n.child[q])];
      if (!ch.done)
        return FailWhy("QoSc3dOutputNonLeafNodeTxsRAM", "texture", "a child tile was not made");
      uint8_t* cs = BSlot(c, ch.tile);
      for (int32_t r = 0; r < kTile; ++r)
        std::memcpy(mosaic.data() + (size_t(at[q][0] + r) * 2 * kTile + size_t(at[q][1])) * 3,
                    BPix(cs, r + 1, 1), kTile * 3);
    }
    // The mosaic holds interiors only, so no border pixel enters the averages. Each level is made
    // from the one below it, so the rounding down adds up from level to level.
    Halve(mosaic.data(), 2 * kTile, kTile, BSlot(c, n.tile), c.filter);
    n.done = true;
    SaveBorders(c, n);
  }
  return true;
}

// Overwrites bytes 255 to 262 of slot 0, so it must run after the mipmaps are written. In the
// bordered layout these bytes lie in the black first row of the 130-pixel level, which is 390
// bytes long; in the plain one they fall in pixels 85 to 87 of the first row.
bool StampMark(uint8_t* slot0, int32_t mark, const char* step) {
  const uint8_t* m = QoGx3dTxMark(mark);
  if (!m) return FailWhy(step, "texture mark", "the mark argument lies outside 0 to 4");
  std::memcpy(slot0 + 255, m, 8);
  return true;
}

// Writes the levels 128 to 1 of the root tile into slot 0, each halved from the one before. With
// their rings they are squares of 130, 66, 34, 18, 10, 6, 4 and 3 pixels, together 68691 bytes,
// which fits the slot.
bool TopMipmaps(Ctx& c, int32_t mark) {
  uint8_t* out = BSlot(c, 0);
  const uint8_t* from = BPix(BSlot(c, 1), 1, 1);
  int32_t stride = kBordered;
  for (int32_t s = kTile / 2; s >= 1; s /= 2) {
    Halve(from, stride, s, out, c.filter);
    // The next source is the interior of the level just written, one row and one pixel in. This
    // must be set before out moves on.
    from = out + (size_t(s + 2) + 1) * 3;
    stride = s + 2;
    out += size_t(s + 2) * (s + 2) * 3;
  }
  if (!StampMark(BSlot(c, 0), mark, "QoSc3dOutputMipmapTopNodeTxRAM"))
    return Fail("QoSc3dOutputMipmapTopNodeTxRAM");
  return true;
}

// The node of that origin and size, descending from the root; null past the image.
const Node* FindNode(const Ctx& c, int32_t row, int32_t col, int32_t size) {
  if (row < 0 || col < 0 || row >= c.w || col >= c.w) return nullptr;
  const Node* n = &c.nodes[0];
  while (n->size > size) {
    int32_t h = n->size / 2;
    bool down = row >= n->row + h, right = col >= n->col + h;
    // The numbers follow the order of Node::child: 0 upper left, 1 upper right, 2 lower right, 3
    // lower left.
    int q = down ? (right ? 2 : 3) : (right ? 1 : 0);
    if (n->child[q] < 0) return nullptr;
    n = &c.nodes[size_t(n->child[q])];
  }
  // An origin that is not on the grid of that size ends in the node around it, and so gives null.
  return n->row == row && n->col == col && n->size == size ? n : nullptr;
}

// Fills the ring of each tile from its eight neighbours of the same size. It reads only the saved
// edges and writes only the rings, so the order of the nodes does not matter.
bool Borders(Ctx& c) {
  for (const Node& n : c.nodes) {
    uint8_t* s = BSlot(c, n.tile);
    const int32_t z = n.size;
    // A place outside the image gives null and true, which is no error; false means that a node
    // inside the image was not found.
    auto near = [&](int32_t dr, int32_t dc, const Node*& out) {
      int32_t r = n.row + dr, col = n.col + dc;
      if (r < 0 || col < 0 || r >= c.w || col >= c.w) return out = nullptr, true;
      out = FindNode(c, r, col, z);
      return out != nullptr;
    };
    const Node *l, *r, *below, *above, *bl, *br, *al, *ar;
    if (!near(0, -z, l) || !near(0, z, r) || !near(z, 0, below) || !near(-z, 0, above) ||
        !near(z, -z, bl) || !near(z, z, br) || !near(-z, -z, al) || !near(-z, z, ar)) {
      Fail("QoSc3dGetQuadTreeTxNode");
      return FailWhy("QoSc3dAddInteralPixelBorderRAM", "texture", "a neighbouring tile is missing");
    }
    for (int32_t k = 0; k < kTile; ++k) {
      // At the edge of the image the tile's own edge pixel is repeated.
      std::memcpy(BPix(s, k + 1, 0), (l ? l->right : n.left) + 3 * k, 3);
      std::memcpy(BPix(s, k + 1, kTile + 1), (r ? r->left : n.right) + 3 * k, 3);
    }
    // Rows are stored bottom first, so row 0 touches the top row of the tile below, which is its
    // last stored one.
    std::memcpy(BPix(s, 0, 1), below ? below->last : n.first, kTile * 3);
    std::memcpy(BPix(s, kTile + 1, 1), above ? above->first : n.last, kTile * 3);
    const int32_t e = 3 * (kTile - 1);
    // Each corner takes the one pixel of the diagonal tile that touches it: at the lower left that
    // is the top pixel of the right column, at offset e = 765. Without a diagonal tile the own
    // corner pixel is repeated.
    std::memcpy(BPix(s, 0, 0), bl ? bl->right + e : n.left, 3);
    std::memcpy(BPix(s, 0, kTile + 1), br ? br->left + e : n.right, 3);
    std::memcpy(BPix(s, kTile + 1, 0), al ? al->right : n.left + e, 3);
    std::memcpy(BPix(s, kTile + 1, kTile + 1), ar ? ar->left : n.right + e, 3);
  }
  return true;
}

// A new file beside the old one, renamed over it once every byte is written.
bool WriteTx(const char* path, int32_t t, int32_t tiles, const std::vector<uint8_t>& buf,
             const double ext[4]) {
  char head[256];
  // The extent goes into a PPM comment line in the order south, west, north, east. A 512-pixel
  // image has 5 nodes and slot 0, so its picture is 258 x 1548 with borders and 256 x 1536
  // without.
  std::snprintf(head, sizeof head, "P6\n# %lf %lf %lf %lf\n%d %d\n255\n", ext[0], ext[1], ext[2],
                ext[3], t, t * tiles);
  pyx::platform::AtomicFile f;
  int rc = f.open(path);
  if (rc == 0) rc = f.write(head);
  if (rc == 0)
    rc = f.write(std::string_view(reinterpret_cast<const char*>(buf.data()), buf.size()));
  if (rc == 0) rc = f.commit();
  if (rc != 0) return FailWhy("QoGx3dWriteTx", path, pyx::platform::saveErrorText(rc).c_str());
  return true;
}

bool Allocate(std::vector<uint8_t>& buf, size_t bytes, const char* step) {
  try {
    // The zeros matter: the part of slot 0 behind the smallest mipmap level is never written, yet
    // goes into the file.
    buf.assign(bytes, 0);
  } catch (const std::bad_alloc&) {
    QoUtErrorPost(13, __FILE__, __LINE__, "texture", "not enough memory for the tiles");
    return Fail(step);
  }
  return true;
}

bool QuadTreeTx(Ctx& c, const char* path, const double ext[4], int32_t mark) {
  const char* me = "QoSc3dOutputQuadTreeTx";
  BuildTree(c);
  int32_t tiles = int32_t(c.nodes.size()) + 1;
  if (!Allocate(c.buf, size_t(tiles) * kBorderedSlot, me)) return false;
  if (!LeafNodes(c) || !InnerNodes(c) || !TopMipmaps(c, mark) || !Borders(c) ||
      !WriteTx(path, kBordered, tiles, c.buf, ext))
    return Fail(me);
  return true;
}

// One plain tile straight from the source: box averages of f x f blocks (or their first
// pixel), bottom row first.
void SubTx(const Ctx& c, const Node& n, uint8_t* slot) {
  // One tile pixel stands for f x f source pixels, so the sum is divided by shifting 2 * log2(f)
  // bits: f = 4 gives 16 pixels and a shift of 4.
  int32_t f = n.size / kTile, sh = 2 * Log2(f);
  for (int32_t i = 0; i < kTile; ++i) {
    uint8_t* o = slot + size_t(kTile - 1 - i) * kTile * 3;
    for (int32_t j = 0; j < kTile; ++j, o += 3) {
      const uint8_t* p = c.src + (size_t(n.row + i * f) * c.w + size_t(n.col + j * f)) * 3;
      if (f == 1 || !c.filter) {
        std::memcpy(o, p, 3);
        continue;
      }
      // 32 bits hold the sum up to f = 4096, where 16777216 white pixels add up to 4278190080.
      uint32_t sum[3] = {0, 0, 0};
      for (int32_t y = 0; y < f; ++y) {
        const uint8_t* q = p + size_t(y) * c.w * 3;
        for (int32_t x = 0; x < f; ++x, q += 3) sum[0] += q[0], sum[1] += q[1], sum[2] += q[2];
      }
      for (int k = 0; k < 3; ++k) o[k] = uint8_t(sum[k] >> sh);
    }
  }
}

// Levels 128 ... 1 of the root tile, top row first, one after the other from the slot's start.
bool MipmapBlock(Ctx& c, int32_t mark) {
  uint8_t* out = c.buf.data();
  // The root is tile 1, right behind slot 0, and must be filled before this runs.
  const uint8_t* root = c.buf.data() + kPlainSlot;
  for (int32_t s = kTile / 2; s >= 1; s /= 2) {
    // Every level is averaged straight from the root, in blocks of 2 x 2 for 128 up to 256 x 256
    // for 1. All levels together take 21845 pixels, or 65535 bytes, of the slot.
    int32_t b = kTile / s;
    for (int32_t i = 0; i < s; ++i)
      for (int32_t j = 0; j < s; ++j, out += 3) {
        uint32_t sum[3] = {0, 0, 0};
        for (int32_t y = 0; y < (c.filter ? b : 1); ++y) {
          // Turns the row around again, since the root is stored bottom first and these levels are
          // not.
          const uint8_t* q = root + (size_t(kTile - 1 - (i * b + y)) * kTile + size_t(j * b)) * 3;
          for (int32_t x = 0; x < (c.filter ? b : 1); ++x, q += 3)
            sum[0] += q[0], sum[1] += q[1], sum[2] += q[2];
        }
        uint32_t cnt = c.filter ? uint32_t(b * b) : 1u;
        for (int k = 0; k < 3; ++k) out[k] = uint8_t(sum[k] / cnt);
      }
  }
  if (!StampMark(c.buf.data(), mark, "QoGx3dMipmapBlock")) return Fail("QoGx3dMipmapBlock");
  return true;
}

bool PlainTx(Ctx& c, const char* path, const double ext[4], int32_t mark) {
  const char* me = "QoGx3dProcessTx";
  BuildTree(c);
  int32_t tiles = int32_t(c.nodes.size()) + 1;
  if (!Allocate(c.buf, size_t(tiles) * kPlainSlot, me)) return false;
  // Each tile is made from the source alone, so the order of the nodes does not matter here.
  for (const Node& n : c.nodes) SubTx(c, n, c.buf.data() + size_t(n.tile) * kPlainSlot);
  if (!MipmapBlock(c, mark) || !WriteTx(path, kTile, tiles, c.buf, ext)) return Fail(me);
  return true;
}

// Only s is put into lower case, so e must be given in lower case: X.TXB ends with .txb.
bool EndsWith(const std::string& s, const char* e) {
  size_t n = std::strlen(e);
  if (s.size() < n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(s[s.size() - n + i])) != e[i]) return false;
  return true;
}

}  // namespace

// Counts the nodes of all levels and slot 0: a side of 1024 gives 1 + 4 + 16 + 1 = 22. The answer
// is 0 for a side that is no power of two, is under 256, or needs more tiles than an int32_t can
// count.
int32_t QoGx3dTileCount(int32_t w) {
  if (w < kTile || w % kTile != 0 || (w & (w - 1)) != 0) return 0;
  int64_t nodes = 0, per = 1;
  for (int32_t s = w; s >= kTile; s /= 2, per *= 4) nodes += per;
  return nodes + 1 > INT32_MAX ? 0 : int32_t(nodes + 1);
}

const uint8_t* QoGx3dTxMark(int32_t mark) {
  static const uint8_t k[5][8] = {{'P', 'Y', 'X', 'T', 'X', '0', 0, 0},
                                  {'P', 'Y', 'X', 'T', 'X', '1', 0, 0},
                                  {'P', 'Y', 'X', 'T', 'X', '2', 0, 0},
                                  {'P', 'Y', 'X', 'T', 'X', '3', 0, 0},
                                  {'P', 'Y', 'X', 'T', 'X', '4', 0, 0}};
  return mark >= 0 && mark <= 4 ? k[mark] : nullptr;
}

// Returns 1 when the file was written and 0 otherwise. The mark is checked only when it is
// stamped, but that is before WriteTx, so a bad one leaves the file on disc untouched.
int32_t QoGx3dProcessTxFile(const char* path, int32_t width, int32_t height, int32_t channels,
                            const uint8_t* pixels, int32_t filter, int32_t line, double south,
                            double west, double north, double east, int32_t mark) {
  const char* me = "QoGx3dProcessTxFile";
  std::string p = path ? path : "";
  const char* why = nullptr;
  if (p.empty())
    why = "no output file is named";
  else if (channels != 3)
    why = "the image is not RGB (3 channels)";
  else if (!pixels)
    why = "no pixels are given";
  else if (line != -1)
    why = "the line argument is not -1";
  else if (width != height)
    why = "the image is not square";
  else if (QoGx3dTileCount(width) == 0)
    why = "the image side is not a power of two of at least 256 pixels";
  else if (!EndsWith(p, ".txb") && !EndsWith(p, ".txm"))
    why = "the output file's extension is neither .txb nor .txm";
  if (why) return FailWhy(me, p.empty() ? "texture" : p.c_str(), why) ? 1 : 0;
  Ctx c{pixels, width, filter ? 1 : 0, {}, {}};
  // A node carries over 3 kB of saved edges, so the room is taken at once to spare copying them as
  // the vector grows.
  c.nodes.reserve(size_t(QoGx3dTileCount(width)));
  const double ext[4] = {south, west, north, east};
  bool ok =
      EndsWith(p, ".txb") ? QuadTreeTx(c, p.c_str(), ext, mark) : PlainTx(c, p.c_str(), ext, mark);
  if (!ok) return Fail(me) ? 1 : 0;
  return 1;
}
