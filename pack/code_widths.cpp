#include "code_widths.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "lz_format.h"

namespace {

// The largest alphabet of the format: the tables below live on the stack,
// as every block builds several of them.
constexpr int MOST_SYMBOLS = MAIN_SYMBOLS;
constexpr int MOST_WIDTH = 32;

}  // namespace

void build_code_widths(const uint32_t* freq, int n, int max_width, uint8_t* widths) {
  if (n > MOST_SYMBOLS || max_width < 1 || max_width >= MOST_WIDTH) std::abort();  // not an alphabet of ours
  std::memset(widths, 0, static_cast<size_t>(n));
  int used[MOST_SYMBOLS];
  int leaves = 0;
  for (int s = 0; s < n; ++s)
    if (freq[s] != 0) used[leaves++] = s;
  if (leaves == 0) return;
  if (leaves == 1) {
    widths[used[0]] = 1;
    return;
  }

  // Huffman depths by repeatedly joining the two lightest trees, ties going
  // to the lower index (leaves first, in symbol order; joined trees number
  // on from there). Joined weights never decrease, so the leaves sorted once
  // and the joined trees in the order made are two sorted queues, and the
  // lighter of their heads is the lightest tree.
  uint64_t weight[2 * MOST_SYMBOLS];
  int parent[2 * MOST_SYMBOLS];
  int order[MOST_SYMBOLS];
  for (int i = 0; i < leaves; ++i) {
    weight[i] = freq[used[i]];
    order[i] = i;
  }
  auto lighter = [&](int a, int b) { return weight[a] != weight[b] ? weight[a] < weight[b] : a < b; };
  std::sort(order, order + leaves, lighter);
  int next_leaf = 0, next_joined = leaves, made = leaves;
  auto take = [&]() {
    if (next_leaf < leaves && (next_joined == made || lighter(order[next_leaf], next_joined)))
      return order[next_leaf++];
    return next_joined++;
  };
  while (made < 2 * leaves - 1) {
    const int a = take();
    const int b = take();
    parent[a] = parent[b] = made;
    weight[made] = weight[a] + weight[b];
    ++made;
  }
  // Parents always have higher indices, so one backward sweep gives depths.
  int depth[2 * MOST_SYMBOLS];
  depth[made - 1] = 0;
  for (int i = made - 2; i >= 0; --i) depth[i] = depth[parent[i]] + 1;

  // Limit the widths: count codes per width, fold the overlong ones into
  // max_width, then restore the Kraft sum by lengthening shorter codes.
  uint32_t count[MOST_WIDTH + 1] = {};
  for (int i = 0; i < leaves; ++i) ++count[std::min(depth[i], max_width)];
  uint64_t kraft = 0;
  for (int w = 1; w <= max_width; ++w) kraft += static_cast<uint64_t>(count[w]) << (max_width - w);
  const uint64_t full = 1ull << max_width;
  while (kraft > full) {
    --count[max_width];
    for (int w = max_width - 1; w > 0; --w) {
      if (count[w] != 0) {
        --count[w];
        count[w + 1] += 2;
        break;
      }
    }
    --kraft;
  }
  // Most frequent symbols get the shortest widths (equal ones in symbol
  // order).
  std::sort(used, used + leaves, [&](int a, int b) { return freq[a] != freq[b] ? freq[a] > freq[b] : a < b; });
  int k = 0;
  for (int w = 1; w <= max_width; ++w)
    for (uint32_t c = 0; c < count[w]; ++c) widths[used[k++]] = static_cast<uint8_t>(w);
}
