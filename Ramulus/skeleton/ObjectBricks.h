#ifndef RAMULUS_SKELETON_OBJECTBRICKS_H
#define RAMULUS_SKELETON_OBJECTBRICKS_H

// Per-voxel bits of the thinning's ordered deletion, kept by 4 x 4 x 4 brick
// (internal to OrderedBorderVoxelListProcessor):
// - a one-bit copy of where the byte volume is not 0. The deletion visits its
//   voxels in an order that jumps about the volume; read from the bytes, each
//   3 x 3 x 3 block costs nine rows of cache lines, read from the bricks
//   mostly one to four words that lie close together, and the bricks of a
//   whole border layer fit in the processor caches;
// - the processor's settled bits ("found not simple, neighbourhood unchanged
//   since").
//
// Layout: brick (bx, by, bz) holds the voxels 4 bx - 4 .. 4 bx - 1 in x (and
// so for y and z): one padding brick before the volume and at least one after
// it along each axis, so that the block around any voxel of the volume lies in
// bricks that exist (the padding holds background, and is never settled). Bit
// (x & 3) + 4 (y & 3) + 16 (z & 3) of a brick's words is the voxel's. The
// copy, the settled bits and the load stamps are three arrays, so that a
// cache line holds the words of eight bricks along x: the bricks of a layer's
// blocks take few lines (the deletion's loop waits on them).
//
// Validity of the copy: a brick holds the volume's values as of its last
// load. Loads are stamped with the current round (begin); ensure(x, y, z)
// loads the bricks of the block around a voxel that were not loaded in this
// round, and clear keeps a loaded brick true when the owner sets a voxel to 0.
// Between rounds the volume may change in any way: the next round loads
// again. The settled bits stay until unsettled or forgotten.
//
// Threads: ensure, mask, isSettled and prefetch may run on several threads
// at once while nothing else changes the bricks or the volume (two threads
// that load the same brick store the same word; the stamp is stored after
// the word, so a thread that sees it sees the word). Everything else is for
// one thread at a time.

#include "skeleton/PageFaults.h"
#include "skeleton/Prefetch.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

class ObjectBricks
{
public:
  /// Sizes the bricks for a volume of nx x ny x nz voxels (nothing loaded,
  /// nothing settled) unless they have these sizes already. False when the
  /// memory is not there.
  bool reserve(int nx, int ny, int nz)
  {
    if (nx == sizeX && ny == sizeY && nz == sizeZ && objectWords)
      return true;
    sizeX = nx;
    sizeY = ny;
    sizeZ = nz;
    bricksX = (nx + 11) / 4;
    bricksXY = std::ptrdiff_t(bricksX) * ((ny + 11) / 4);
    count = std::size_t(bricksXY) * std::size_t((nz + 11) / 4);
    objectWords.reset(static_cast<std::uint64_t*>(std::calloc(count, sizeof(std::uint64_t))));
    settledWords.reset(static_cast<std::uint64_t*>(std::calloc(count, sizeof(std::uint64_t))));
    stamps.reset(static_cast<std::uint32_t*>(std::calloc(count, sizeof(std::uint32_t))));
    round = 0;
    anySettled = false;
    if (!objectWords || !settledWords || !stamps)
    {
      sizeX = sizeY = sizeZ = -1;
      objectWords.reset();
      settledWords.reset();
      stamps.reset();
      return false;
    }
    // Faulted in here, at once: the threads of the distribution load bricks
    // all over the arrays, and their first touches of fresh pages would wait
    // for each other in the kernel (see PageFaults.h) and fault each page
    // twice (read, then written). The arrays hold 20 bytes per 64 voxels, a
    // third of the byte volume's size, all of it resident from here on.
    pagefaults::fillForWriting(objectWords.get(), count * sizeof(std::uint64_t));
    pagefaults::fillForWriting(settledWords.get(), count * sizeof(std::uint64_t));
    pagefaults::fillForWriting(stamps.get(), count * sizeof(std::uint32_t));
    return true;
  }

  /// reserve, then a new round of the copy of the volume at `data` (row
  /// stride nx, plane stride nx ny): no brick counts as loaded.
  bool begin(const unsigned char* data, int nx, int ny, int nz)
  {
    if (!reserve(nx, ny, nz))
      return false;
    volume = data;
    row = nx;
    plane = std::ptrdiff_t(nx) * ny;
    if (++round == 0)
    {
      // After 2^32 - 1 rounds the stamps start again from a clean slate.
      for (std::size_t i = 0; i < count; ++i)
        stamps[i] = 0;
      round = 1;
    }
    return true;
  }

  /// Loads, where not yet loaded in this round, the bricks that mask(x, y,
  /// z) reads; (x, y, z) lies in the volume.
  void ensure(int x, int y, int z)
  {
    const Block k = blockOf(x, y, z);
    for (const std::ptrdiff_t dz : {std::ptrdiff_t(0), k.dz})
      for (const std::ptrdiff_t dy : {std::ptrdiff_t(0), k.dy})
        for (const std::ptrdiff_t dx : {std::ptrdiff_t(0), k.dx})
          if (__atomic_load_n(&stamps[k.base + dz + dy + dx], __ATOMIC_ACQUIRE) != round)
            load(k.base + dz + dy + dx);
  }

  /// Asks the memory system for the words that mask(x, y, z) and
  /// unsettle(x, y, z) read.
  RAMULUS_PREFETCH_HELPER void prefetch(int x, int y, int z) const
  {
    const Block k = blockOf(x, y, z);
    for (const std::ptrdiff_t dz : {std::ptrdiff_t(0), k.dz})
      for (const std::ptrdiff_t dy : {std::ptrdiff_t(0), k.dy})
      {
        const std::ptrdiff_t row = k.base + dz + dy;
        __builtin_prefetch(objectWords.get() + row);
        __builtin_prefetch(objectWords.get() + row + k.dx);
        __builtin_prefetch(settledWords.get() + row);
        __builtin_prefetch(settledWords.get() + row + k.dx);
      }
  }

  /// The object mask of the 3 x 3 x 3 block around (x, y, z) in the layout
  /// of TopologyBits.h (centre cleared), from bricks ensured in this round.
  std::uint32_t mask(int x, int y, int z) const
  {
    const Block k = blockOf(x, y, z);
    const std::uint64_t* w = objectWords.get() + k.base;
    // Along x: bits s .. s + 2 of each row's four (s the block's first x
    // within its brick), the part past the brick from the next one (when
    // the block reaches into it; else the same brick again, masked out).
    const unsigned s = unsigned(x + 3) & 3u;
    const auto alongX = [s](std::uint64_t low, std::uint64_t high) {
      static const std::uint64_t lowMask[4] = {0x7777777777777777ull, 0x7777777777777777ull, 0x3333333333333333ull,
                                               0x1111111111111111ull};
      static const std::uint64_t highMask[4] = {0, 0, 0x4444444444444444ull, 0x6666666666666666ull};
      return ((low >> s) & lowMask[s]) | ((high << (4 - s)) & highMask[s]);
    };
    const std::ptrdiff_t bx = k.dy, bxy = k.dz, nx = k.dx;
    const auto o = [w](std::ptrdiff_t i) { return __atomic_load_n(&w[i], __ATOMIC_RELAXED); };
    const std::uint64_t c00 = alongX(o(0), o(nx)), c01 = alongX(o(bx), o(bx + nx));
    const std::uint64_t c10 = alongX(o(bxy), o(bxy + nx)), c11 = alongX(o(bxy + bx), o(bxy + bx + nx));
    // Along y: rows t .. t + 2 of each plane's four.
    const unsigned t = unsigned(y + 3) & 3u;
    const auto alongY = [t](std::uint64_t low, std::uint64_t high) {
      static const std::uint64_t lowMask[4] = {0x0FFF0FFF0FFF0FFFull, 0x0FFF0FFF0FFF0FFFull, 0x00FF00FF00FF00FFull,
                                               0x000F000F000F000Full};
      static const std::uint64_t highMask[4] = {0, 0, 0x0F000F000F000F00ull, 0x0FF00FF00FF00FF0ull};
      return ((low >> (4 * t)) & lowMask[t]) | ((high << (16 - 4 * t)) & highMask[t]);
    };
    const std::uint64_t d0 = alongY(c00, c01), d1 = alongY(c10, c11);
    // Along z: planes u .. u + 2 of the four.
    const unsigned u = unsigned(z + 3) & 3u;
    // Without branches: d1 shifted by 64 - 16 u (in two steps, defined for
    // u = 0 too), kept only where the block reaches into the next brick.
    static const std::uint64_t keepLow[4] = {~0ull, ~0ull, 0xFFFFFFFFull, 0xFFFFull};
    static const std::uint64_t keepHigh[4] = {0, 0, 0x0000FFFF00000000ull, 0x0000FFFFFFFF0000ull};
    const std::uint64_t e = ((d0 >> (16 * u)) & keepLow[u]) | (((d1 << 1) << (63 - 16 * u)) & keepHigh[u]);
    // e: plane z - 1 + k in bits 16 k, row y - 1 + j of it in bits 4 j,
    // voxel x - 1 + i in bit i; the block layout counts z and y downwards.
    const std::uint16_t* planeBits = planeTable();
    return (std::uint32_t(planeBits[(e >> 32) & 0xFFFu]) | (std::uint32_t(planeBits[(e >> 16) & 0xFFFu]) << 9) |
            (std::uint32_t(planeBits[e & 0xFFFu]) << 18)) &
           ~(1u << 13);
  }

  /// The owner set the loaded voxel (x, y, z) to 0.
  void clear(int x, int y, int z) { objectWords[brickOf(x, y, z)] &= ~bitOf(x, y, z); }

  ///@{
  /// The settled bit of a voxel of the volume (after reserve).
  bool isSettled(int x, int y, int z) const { return (settledWords[brickOf(x, y, z)] & bitOf(x, y, z)) != 0; }
  void settle(int x, int y, int z)
  {
    settledWords[brickOf(x, y, z)] |= bitOf(x, y, z);
    anySettled = true;
  }
  ///@}
  /// Asks the memory system for the brick of (x, y, z).
  RAMULUS_PREFETCH_HELPER void prefetchBrick(int x, int y, int z) const { __builtin_prefetch(settledWords.get() + brickOf(x, y, z)); }

  /// Clears the settled bits of the 3 x 3 x 3 box around (x, y, z), any
  /// voxel (nothing before reserve).
  void unsettle(int x, int y, int z)
  {
    if (!objectWords || x < -1 || y < -1 || z < -1 || x > sizeX || y > sizeY || z > sizeZ)
      return;
    // The box is the block around (x, y, z): within the bricks (padding
    // included), one or two along each axis (see blockOf). Along each axis
    // the bits of the first brick and of the next (0 when the block does not
    // reach into it), x as they are, y spread to stride 4, z to stride 16;
    // a brick's bits are the products. Eight words are changed, the first
    // brick again (by nothing) where the block does not reach further.
    const Block k = blockOf(x, y, z);
    const unsigned sx = unsigned(x + 3) & 3u, sy = unsigned(y + 3) & 3u, sz = unsigned(z + 3) & 3u;
    const std::uint64_t bx[2] = {(0x7u << sx) & 0xFu, 0x7u >> (4 - sx)};
    const std::uint64_t by[2] = {(0x111ull << (4 * sy)) & 0xFFFFull, 0x111ull >> (16 - 4 * sy)};
    const std::uint64_t bz[2] = {0x000100010001ull << (16 * sz), sz >= 2 ? 0x000100010001ull >> (64 - 16 * sz) : 0};
    const std::uint64_t yz[4] = {by[0] * bz[0], by[1] * bz[0], by[0] * bz[1], by[1] * bz[1]};
    std::uint64_t* w = settledWords.get() + k.base;
    const std::ptrdiff_t row[4] = {0, k.dy, k.dz, k.dz + k.dy};
    for (int r = 0; r < 4; ++r)
    {
      w[row[r]] &= ~(bx[0] * yz[r]);
      w[row[r] + k.dx] &= ~(bx[1] * yz[r]);
    }
  }

  /// Clears every settled bit (reading the untouched bricks maps no memory).
  void forgetSettled()
  {
    if (!anySettled)
      return;
    anySettled = false;
    for (std::size_t i = 0; i < count; ++i)
      if (settledWords[i] != 0)
        settledWords[i] = 0;
  }

private:

  struct FreeDeleter
  {
    void operator()(void* p) const { std::free(p); }
  };

  std::ptrdiff_t brickOf(int x, int y, int z) const
  {
    return std::ptrdiff_t((z + 4) >> 2) * bricksXY + std::ptrdiff_t((y + 4) >> 2) * bricksX + ((x + 4) >> 2);
  }
  static std::uint64_t bitOf(int x, int y, int z)
  {
    return std::uint64_t(1) << (unsigned(x & 3) | (unsigned(y & 3) << 2) | (unsigned(z & 3) << 4));
  }
  // The bricks of the block around (x, y, z): base, the brick of (x - 1,
  // y - 1, z - 1), and the steps to the next brick along each axis where the
  // block reaches into it (it does when its first voxel lies at 2 or 3
  // within the brick), else 0.
  struct Block
  {
    std::ptrdiff_t base, dx, dy, dz;
  };
  Block blockOf(int x, int y, int z) const
  {
    return Block{brickOf(x - 1, y - 1, z - 1), std::ptrdiff_t((unsigned(x + 3) & 3u) >> 1),
                 std::ptrdiff_t((unsigned(y + 3) & 3u) >> 1) * bricksX,
                 std::ptrdiff_t((unsigned(z + 3) & 3u) >> 1) * bricksXY};
  }

  // Rows of three bits in nibbles, row j of a plane at bits 4 j, to nine
  // bits with the rows in reverse order (row 2 first).
  static const std::uint16_t* planeTable()
  {
    static const struct Table
    {
      std::uint16_t v[4096];
      Table()
      {
        for (unsigned i = 0; i < 4096; ++i)
          v[i] = std::uint16_t(((i >> 8) & 7u) | (((i >> 4) & 7u) << 3) | ((i & 7u) << 6));
      }
    } table;
    return table.v;
  }

  void load(std::ptrdiff_t brick)
  {
    const int bz = int(brick / bricksXY), by = int((brick % bricksXY) / bricksX), bx = int(brick % bricksX);
    const int x0 = 4 * bx - 4, y0 = 4 * by - 4, z0 = 4 * bz - 4;
    std::uint64_t word = 0;
    if (x0 >= 0 && y0 >= 0 && z0 >= 0 && x0 + 4 <= sizeX && y0 + 4 <= sizeY && z0 + 4 <= sizeZ)
    {
      const unsigned char* base = volume + (std::ptrdiff_t(z0) * plane + std::ptrdiff_t(y0) * row + x0);
      for (int k = 0; k < 4; ++k)
      {
        // Four rows (y0 .. y0 + 3) of plane z0 + k: sixteen bits.
        const unsigned char* p = base + k * plane;
#if defined(__SSE2__)
        std::uint32_t r[4];
        for (int j = 0; j < 4; ++j)
          std::memcpy(&r[j], p + j * row, 4);
        const __m128i v = _mm_setr_epi32(int(r[0]), int(r[1]), int(r[2]), int(r[3]));
        const std::uint32_t zero = std::uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_setzero_si128())));
        word |= std::uint64_t(~zero & 0xFFFFu) << (16 * k);
#else
        for (int j = 0; j < 16; ++j)
          if (p[(j >> 2) * row + (j & 3)] != 0)
            word |= std::uint64_t(1) << (16 * k + j);
#endif
      }
    }
    else
      for (int k = 0; k < 64; ++k)
      {
        const int x = x0 + (k & 3), y = y0 + ((k >> 2) & 3), z = z0 + (k >> 4);
        if (x >= 0 && y >= 0 && z >= 0 && x < sizeX && y < sizeY && z < sizeZ &&
            volume[std::ptrdiff_t(z) * plane + std::ptrdiff_t(y) * row + x] != 0)
          word |= std::uint64_t(1) << k;
      }
    // The word before the stamp: a thread that sees the stamp sees the word.
    __atomic_store_n(&objectWords[brick], word, __ATOMIC_RELAXED);
    __atomic_store_n(&stamps[brick], round, __ATOMIC_RELEASE);
  }

  // Per brick, each in its own array (a cache line holds the words of eight
  // bricks along x): the copy of the volume, the owner's settled bits, the
  // round of the last load.
  std::unique_ptr<std::uint64_t[], FreeDeleter> objectWords, settledWords;
  std::unique_ptr<std::uint32_t[], FreeDeleter> stamps;
  std::size_t count = 0;
  const unsigned char* volume = nullptr;
  std::ptrdiff_t row = 0, plane = 0;
  int sizeX = -1, sizeY = -1, sizeZ = -1;
  int bricksX = 0;
  std::ptrdiff_t bricksXY = 0;
  std::uint32_t round = 0;
  bool anySettled = false; // settle was called since the last forgetSettled
};

#endif
