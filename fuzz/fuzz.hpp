// libFuzzer's entry point. A target includes this once, and defines `fuzz_one`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/result.hpp"
#include "base/utf8.hpp"

// Gets valid UTF-8, as every reader of files does, and states what must hold with `base::ensure`.
void fuzz_one(std::string_view text);

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  constexpr int KeepOutOfCorpus = -1;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (!base::is_valid_utf8(text)) return KeepOutOfCorpus;
  fuzz_one(text);
  return 0;
}
