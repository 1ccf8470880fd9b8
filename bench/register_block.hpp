// A register block as generators write them: one module of about 1.3 MB and 42,000 lines.
#pragma once

#include <string>

namespace bench {

// `copies` such modules in one text, each under a name of its own.
std::string register_block(int copies);

}  // namespace bench
