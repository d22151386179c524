// Until the Todo strip and the Vesk bar reader arrive: no strip anywhere,
// and nothing to reflow.

#include "app/engine/mosaq_todo.h"

namespace pellucor {

void MosaqTodo::reflow() {}

std::optional<int> MosaqTodo::todoScreenIndex(const std::vector<Rect>&, double) { return std::nullopt; }

std::map<int, VeskStrip> MosaqTodo::veskStrips(const std::vector<Rect>&, double) { return {}; }

}  // namespace pellucor
