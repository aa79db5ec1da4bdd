// A pop-up menu as a list of items, and the presenter that shows it and gives the chosen
// command. This platform draws no menu: the program's presenter dismisses every menu, and tests
// use a scripted one.
#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace vt {

struct MenuItem {
  std::uint32_t id = 0;
  std::string label;  // UTF-8; "&" marks the access key, "&&" shows one "&", a tab right-aligns
  bool separator = false;
  bool checked = false;
  bool greyed = false;
  bool is_default = false;

  friend bool operator==(const MenuItem&, const MenuItem&) = default;
};

struct PopupMenu {
  std::vector<MenuItem> items;
};

class MenuPresenter {
 public:
  virtual ~MenuPresenter() = default;
  // TrackPopupMenu with TPM_RETURNCMD at the cursor: the chosen id, 0 when dismissed.
  virtual std::uint32_t track(const PopupMenu& menu) = 0;
};

// The program's presenter on this platform: nothing is shown, every menu is dismissed.
class NoMenuPresenter final : public MenuPresenter {
 public:
  static constexpr const char* kNotice =
      "tray menu: this desktop shows no pop-up menu here; use the settings page";
  std::uint32_t track(const PopupMenu&) override { return 0; }
};

// Gives the queued choices in order (0 once they are used up) and keeps every menu shown.
class ScriptedMenuPresenter final : public MenuPresenter {
 public:
  void choose(std::uint32_t id);
  std::uint32_t track(const PopupMenu& menu) override;
  std::vector<PopupMenu> shown() const;

 private:
  mutable std::mutex mutex_;
  std::deque<std::uint32_t> choices_;
  std::vector<PopupMenu> shown_;
};

}  // namespace vt
