// The current user's registry (HKEY_CURRENT_USER), its calls mirroring the Windows ones with
// their Win32 error codes. Key paths and value names are compared ASCII case-insensitively; the
// empty value name is the key's default value.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "platform/call_result.h"

namespace vt {

// A value of a type the program does not read (binary, multi-string, ...), kept as it was.
struct RegOtherValue {
  std::string data;  // as the simulated desktop holds it

  friend bool operator==(const RegOtherValue&, const RegOtherValue&) = default;
};

// REG_SZ (UTF-16 without its terminating NUL), REG_DWORD, or another type.
using RegValue = std::variant<std::u16string, std::uint32_t, RegOtherValue>;

// RegGetValueW's type restriction flags.
inline constexpr std::uint32_t kRrfRtRegSz = 0x00000002;
inline constexpr std::uint32_t kRrfRtRegDword = 0x00000010;

class Registry {
 public:
  virtual ~Registry() = default;

  // A value that does not fit the buffer (a string with its terminating NUL counted) fails with
  // kErrorMoreData; one of a type outside the restriction with kErrorUnsupportedType; a missing
  // key or value with kErrorFileNotFound.
  virtual CallResult<RegValue> RegGetValueW(std::u16string_view subkey,
                                            std::u16string_view value_name,
                                            std::uint32_t type_flags,
                                            std::uint32_t buffer_bytes) = 0;
  // Creates the key (and the keys above it) when needed.
  virtual CallStatus RegSetKeyValueW(std::u16string_view subkey, std::u16string_view value_name,
                                     const RegValue& value) = 0;
  virtual CallStatus RegDeleteKeyValueW(std::u16string_view subkey,
                                        std::u16string_view value_name) = 0;
  // The key with every value and every key below it.
  virtual CallStatus RegDeleteTreeW(std::u16string_view subkey) = 0;
};

}  // namespace vt
