/*
 * Formats a batch's progress as text, working out the time left from the average rate so far.
 */
#include "cli/batch_progress.h"

#include <cmath>
#include <cstdio>

namespace rtfreport::cli {

namespace {

std::string Duration(double seconds) {
  // Rounded up, so a remaining fraction of a second still shows as 0:01; 3725 seconds give
  // 1:02:05.
  const auto total = static_cast<int64_t>(std::ceil(seconds));
  char text[32];
  if (total >= 3600)
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(total / 3600),
                  static_cast<long long>(total / 60 % 60), static_cast<long long>(total % 60));
  else
    std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(total / 60),
                  static_cast<long long>(total % 60));
  return text;
}

}  // namespace

std::string ProgressLine(int64_t done, int64_t total, double seconds) {
  std::string line = std::to_string(done) + "/" + std::to_string(total) + " reports";
  // Keeps both divisions below from dividing by zero.
  if (done <= 0 || seconds <= 0) return line;
  const double rate = static_cast<double>(done) / seconds;
  char text[64];
  std::snprintf(text, sizeof text, ", %.1f per second", rate);
  line += text;
  // 30 of 90 done in 10 seconds is 3.0 per second, so the 60 left show as 0:20.
  if (done < total) line += ", " + Duration(static_cast<double>(total - done) / rate) + " left";
  return line;
}

}  // namespace rtfreport::cli
