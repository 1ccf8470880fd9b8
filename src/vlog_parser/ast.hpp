// The syntax tree. Start reading at ast/node.hpp.
#pragma once

#include "vlog_parser/ast/class.hpp"
#include "vlog_parser/ast/cover.hpp"
#include "vlog_parser/ast/decl.hpp"
#include "vlog_parser/ast/expr.hpp"
#include "vlog_parser/ast/generate.hpp"
#include "vlog_parser/ast/instance.hpp"
#include "vlog_parser/ast/item.hpp"
#include "vlog_parser/ast/module.hpp"
#include "vlog_parser/ast/randsequence.hpp"
#include "vlog_parser/ast/source_file.hpp"
#include "vlog_parser/ast/stmt.hpp"
#include "vlog_parser/ast/sva.hpp"
