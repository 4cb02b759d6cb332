/*
 * Drives each present through finishFrame, an optional schedule wait and a swap. It chooses
 * between the display's own synchronisation and a millisecond schedule. RunSyncTest sets
 * hardwareSync_, which Present consults for sync -1. StartSchedule must run before software-paced
 * presents, because it sets the due time that WaitForSchedule advances. Show remembers the last
 * swap interval, so setSwapInterval is called only when the interval changes.
 */
#include "platform/frame_pacing.h"

#include <utility>

namespace platform {
namespace {
constexpr std::int32_t kPacingRate = 60;
constexpr std::uint32_t kSyncTestSpan = 1000;
constexpr int kSyncedPresentsToConfirm = 3;
}  // namespace

FramePacing::FramePacing(PresentServices services) : services_(std::move(services)) {}

bool FramePacing::RunSyncTest(std::int32_t refresh) {
  hardwareSync_ = false;
  if (refresh <= 0) return false;
  // Integer division: 60 Hz gives 16 and 75 Hz gives 13.
  const std::uint32_t expected = static_cast<std::uint32_t>(1000 / refresh);
  const std::uint32_t begin = services_.milliseconds();
  int inRow = 0;
  // The unsigned difference of two readings stays right across the clock's wrap.
  while (services_.milliseconds() - begin < kSyncTestSpan) {
    const std::uint32_t before = services_.milliseconds();
    Present(1);
    const std::uint32_t took = services_.milliseconds() - before;
    // The window is expected - 1 to expected + 1, written with took + 1 so that unsigned
    // subtraction cannot wrap when expected is 0.
    if (took + 1 >= expected && took <= expected + 1) {
      if (++inRow == kSyncedPresentsToConfirm) {
        hardwareSync_ = true;
        break;
      }
    } else {
      // Any present outside the window resets the streak, so the three must be consecutive.
      inRow = 0;
    }
  }
  return hardwareSync_;
}

void FramePacing::StartSchedule() {
  period_ = 1000 / kPacingRate;
  // 1000 - 16 * 60 = 40 milliseconds left over per 60 presents.
  remainder_ = 1000 - period_ * kPacingRate;
  rate_ = kPacingRate;
  accumulator_ = 0;
  due_ = services_.milliseconds();
}

void FramePacing::Present(std::int32_t sync) {
  services_.finishFrame();
  if (sync != -1) {
    Show(sync != 0 ? 1 : 0);
  } else if (hardwareSync_) {
    Show(1);
  } else {
    WaitForSchedule();
    Show(0);
  }
}

void FramePacing::WaitForSchedule() {
  due_ += static_cast<std::uint32_t>(period_);
  accumulator_ += remainder_;
  // The accumulator gains 40 per present, and each time it reaches 60 the due time gains a
  // millisecond. Trace: 40 (16 ms), 80 → 20 (17 ms), 60 → 0 (17 ms), which is 50 ms per three
  // presents and 1000 per 60.
  if (accumulator_ >= rate_) {
    accumulator_ -= rate_;
    due_ += 1;
  }
  // The clock wraps after 49 days; the difference of two readings does not.
  const auto wait = static_cast<std::int32_t>(due_ - services_.milliseconds());
  if (wait > 0) {
    services_.sleep(static_cast<std::uint32_t>(wait));
  } else {
    // Wait is zero or negative here, so subtracting it moves due_ to the current reading.
    due_ -= static_cast<std::uint32_t>(wait);  // late: the schedule restarts from now
  }
}

void FramePacing::Show(std::int32_t interval) {
  // lastInterval_ starts at -1, so the first Show always sets the interval.
  if (interval != lastInterval_) {
    services_.setSwapInterval(interval);
    lastInterval_ = interval;
  }
  services_.swapBuffers();
}

}  // namespace platform
