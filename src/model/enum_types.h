// The enumerations of the records, in their declared order. Reading, writing and the name
// tables live in enums.h.
#pragma once

#include <cstdint>

namespace vt {

// Values count up from 0 in the order listed, so inserting a name in the middle renumbers those
// after it.
enum class Template : std::uint8_t { A, B, C, D };
enum class PosterLook : std::uint8_t {
  Ink,
  Stack,
  Frame,
  Box,
  Marker,
  Minimal,
  MinimalSand,
  MinimalWhite,
  Photo
};
// Scoped names let Full and Calendar occur here and in ContentMode with different numbers:
// Calendar is 0 here and 2 there, so a cast between the two would change the meaning.
enum class PosterLayout : std::uint8_t { Calendar, Full };
enum class Shadow : std::uint8_t { Off, Soft, Auto };
enum class ContentMode : std::uint8_t { Full, Quote, Calendar, Photo };
enum class BackgroundSource : std::uint8_t { Photos, Folder, Generated };
enum class NewPhoto : std::uint8_t { EveryQuote, Hourly, Daily };
enum class QuoteSource : std::uint8_t { Global, Mine, Both };
enum class WeekStart : std::uint8_t { Sat, Sun, Mon };
enum class Rotation : std::uint8_t { Off, M15, M30, H1, H3, H8, Daily, Weekly };
enum class EventKind : std::uint8_t { Goal, Deadline, Event };
enum class Recurrence : std::uint8_t { None, Weekly, Biweekly, Monthly, Yearly };
enum class Style : std::uint8_t { List, Glass, Line };
enum class Monitors : std::uint8_t { Primary, All };
// Runs in the order of Show's first three keys, the reverse of Remind's.
enum class Period : std::uint8_t { Year, Month, Week };

}  // namespace vt
