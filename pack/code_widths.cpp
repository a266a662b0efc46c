#include "code_widths.h"

#include <algorithm>
#include <cstring>
#include <queue>
#include <vector>


namespace {

// Plain Huffman depths by repeatedly joining the two lightest trees.
void huffman_depths(const std::vector<int>& symbols, const uint32_t* freq, std::vector<int>& depth) {
  struct Node {
    uint64_t weight;
    int index;
  };
  auto heavier = [](const Node& a, const Node& b) {
    return a.weight != b.weight ? a.weight > b.weight : a.index > b.index;
  };
  std::priority_queue<Node, std::vector<Node>, decltype(heavier)> queue(heavier);
  const int leaves = static_cast<int>(symbols.size());
  std::vector<int> parent(2 * leaves, -1);
  for (int i = 0; i < leaves; ++i) queue.push({freq[symbols[i]], i});
  int next = leaves;
  while (queue.size() > 1) {
    Node a = queue.top();
    queue.pop();
    Node b = queue.top();
    queue.pop();
    parent[a.index] = next;
    parent[b.index] = next;
    queue.push({a.weight + b.weight, next});
    ++next;
  }
  // Parents always have higher indices, so one backward sweep gives depths.
  std::vector<int> node_depth(next, 0);
  for (int i = next - 2; i >= 0; --i) node_depth[i] = node_depth[parent[i]] + 1;
  depth.assign(node_depth.begin(), node_depth.begin() + leaves);
}

}  // namespace

void build_code_widths(const uint32_t* freq, int n, int max_width, uint8_t* widths) {
  std::memset(widths, 0, static_cast<size_t>(n));
  std::vector<int> used;
  for (int s = 0; s < n; ++s)
    if (freq[s] != 0) used.push_back(s);
  if (used.empty()) return;
  if (used.size() == 1) {
    widths[used[0]] = 1;
    return;
  }
  std::vector<int> depth;
  huffman_depths(used, freq, depth);

  // Limit the widths: count codes per width, fold the overlong ones into
  // max_width, then restore the Kraft sum by lengthening shorter codes.
  std::vector<uint32_t> count(64, 0);
  for (int d : depth) ++count[std::min(d, max_width)];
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
  // Most frequent symbols get the shortest widths.
  std::stable_sort(used.begin(), used.end(), [&](int a, int b) { return freq[a] > freq[b]; });
  size_t k = 0;
  for (int w = 1; w <= max_width; ++w)
    for (uint32_t c = 0; c < count[w]; ++c) widths[used[k++]] = static_cast<uint8_t>(w);
}
