// The result of one Windows call: its value, or the HRESULT / Win32 error code it failed with.
// The simulated desktop adds a few words on why (for example which file did not parse), which
// callers pass on as the cause of their own message.
#pragma once

#include <fmt/format.h>

#include <cstdint>
#include <expected>
#include <string>

namespace vt {

struct CallError {
  std::uint32_t code = 0;
  std::string detail;  // empty on Windows

  friend bool operator==(const CallError&, const CallError&) = default;
};

template <class T>
using CallResult = std::expected<T, CallError>;
using CallStatus = std::expected<void, CallError>;

inline std::unexpected<CallError> call_failed(std::uint32_t code, std::string detail = {}) {
  return std::unexpected<CallError>(CallError{code, std::move(detail)});
}

// HRESULT values.
inline constexpr std::uint32_t kSOk = 0x00000000;
inline constexpr std::uint32_t kEFail = 0x80004005;
inline constexpr std::uint32_t kEInvalidArg = 0x80070057;
inline constexpr std::uint32_t kClassNotRegistered = 0x80040154;
// Win32 error codes, as the registry calls return them.
inline constexpr std::uint32_t kErrorSuccess = 0;
inline constexpr std::uint32_t kErrorFileNotFound = 2;
inline constexpr std::uint32_t kErrorAccessDenied = 5;
inline constexpr std::uint32_t kErrorInvalidData = 13;
inline constexpr std::uint32_t kErrorMoreData = 234;
inline constexpr std::uint32_t kErrorUnsupportedType = 1630;

// The HRESULT that carries a Win32 error code.
constexpr std::uint32_t hresult_from_win32(std::uint32_t code) {
  return code == 0 ? 0 : (code & 0xFFFF) | 0x80070000;
}

// "0x" and eight upper-case hex digits, the way messages print an HRESULT.
inline std::string hresult_text(std::uint32_t code) { return fmt::format("0x{:08X}", code); }

}  // namespace vt
