// ArrayExtensions.RandomElement: a uniformly random element of a list, by the engine's random
// source; nullptr (with a warning) for an empty one, never an index into it.
#pragma once

#include <cstddef>
#include <iterator>

#include "engine/core/log.h"
#include "engine/core/random.h"

namespace ArrayExtensions {

template <class Container>
auto RandomElement(Container& array) -> decltype(&*std::begin(array)) {
  const auto count = static_cast<int>(std::size(array));
  if (count == 0) {
    engine::Log::Warning("RandomElement: 数组为空");
    return nullptr;
  }
  auto it = std::begin(array);
  std::advance(it, engine::Random::Range(0, count));
  return &*it;
}

}  // namespace ArrayExtensions
