// Sums of stored amounts (coins, experience, owed rewards) stop at the type's range instead of
// wrapping: a wrapped balance would turn a rich player into a debtor.
#pragma once

#include <limits>
#include <type_traits>

namespace engine {

template <class T>
constexpr T SaturatingAdd(T a, T b) {
  static_assert(std::is_integral_v<T>);
  T sum{};
  if (!__builtin_add_overflow(a, b, &sum)) return sum;
  return b > 0 ? std::numeric_limits<T>::max() : std::numeric_limits<T>::min();
}

}  // namespace engine
