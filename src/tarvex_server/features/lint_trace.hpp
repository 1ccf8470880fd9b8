// How long the lint work of a traced batch took, and what it did. Kept for the server thread only.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace tarvex_server::features::lint_trace {

enum class Fences : std::uint8_t { Skipped, Computed, Memo };
enum class Snapshot : std::uint8_t { None, Miss, Hit };

struct Group {
  double config = 0;  // milliseconds, all five
  double build = 0;
  double lint = 0;
  double fence = 0;
  double serialize = 0;
  std::uint64_t violations = 0;  // of the last document linted
  std::uint64_t rules = 0;       // of the last run
  std::uint64_t actions = 0;
  std::uint64_t waivers = 0;  // files read
  std::uint32_t passes = 0;
  Fences fences = Fences::Skipped;
  Snapshot snapshot = Snapshot::None;
  bool toml = false;  // a configuration file governed a linted document

  // "config=0.00ms build=... passes=1 rules=40 violations=0 actions=0 waivers=0 toml=false fences=skipped snapshot=hit"
  std::string fields() const;
};

// Diagnostics publication fills the first; the work of a request the second.
struct Trace {
  Group flush;
  Group request;
};

// Set and cleared by the server core around the work it traces.
void arm(bool on);
bool armed();
void set_in_flush(bool on);
// The group that lint work goes to now.
Group& current();
// Both groups, to print and reset.
Trace& trace();

void saw_fences(Fences state);

// Milliseconds since `start`; for a span measured only while tracing is armed.
double elapsed_ms(std::chrono::steady_clock::time_point start);

}  // namespace tarvex_server::features::lint_trace
