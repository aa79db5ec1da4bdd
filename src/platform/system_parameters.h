// The screen-saver values of SystemParametersInfoW: the active flag and the time-out in
// seconds. Each operation mirrors one SPI action and reports whether the call succeeded.
#pragma once

#include <cstdint>
#include <optional>

namespace vt {

class ScreenSaverParameters {
 public:
  virtual ~ScreenSaverParameters() = default;

  virtual std::optional<bool> GetScreenSaveActive() = 0;            // SPI_GETSCREENSAVEACTIVE
  virtual bool SetScreenSaveActive(bool active) = 0;                // SPI_SETSCREENSAVEACTIVE
  virtual std::optional<std::uint32_t> GetScreenSaveTimeout() = 0;  // SPI_GETSCREENSAVETIMEOUT
  virtual bool SetScreenSaveTimeout(std::uint32_t seconds) = 0;     // SPI_SETSCREENSAVETIMEOUT
};

}  // namespace vt
