// Forced into every file of the browser build. Emscripten 3.1.6 ships a C++ library older
// than its compiler: what C++20 code here uses and that library lacks is given from the
// compiler's own builtins, so the program's code stays as it is.
#pragma once

#include <bit>
#include <type_traits>

#ifdef __cplusplus
// libxmp's header includes this one inside its extern "C" block, where the C++ part of it
// cannot stand; included first, its guard keeps it out of there.
#include <emscripten.h>
#endif

#if !defined(__cpp_lib_bit_cast)
namespace std {
template <class To, class From>
constexpr To bit_cast(const From& from) noexcept {
    static_assert(sizeof(To) == sizeof(From) && is_trivially_copyable_v<To> &&
                  is_trivially_copyable_v<From>);
    return __builtin_bit_cast(To, from);
}
}  // namespace std
#endif
