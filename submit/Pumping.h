// Long steps of an order's placement run beside the window's thread, which keeps the window alive.
#pragma once

#include <chrono>
#include <future>
#include <utility>

#include "platform/UserInterface.h"

// How long the window's thread waits for a step before it lets the window's events through again.
inline constexpr std::chrono::milliseconds kPumpInterval{30};

// Runs work on a helper thread and lets the window's events through every kPumpInterval until it
// ends; returns what work returns. work must not touch the user interface, and nothing the window
// does meanwhile may touch what work uses (the sheet is held busy while an order is placed).
template <class F>
auto WhilePumping(CUserInterface& ui, F&& work) -> decltype(work()) {
  auto done = std::async(std::launch::async, std::forward<F>(work));
  while (done.wait_for(kPumpInterval) != std::future_status::ready) ui.PumpEvents();
  return done.get();
}
