#include "vlog_refactor/trace.hpp"

#include <fmt/format.h>

namespace vlog_refactor::trace {

std::string RenameTrace::line() const {
  const VerifyGroup& v = verify_group;
  const IndexGroup& i = index_group;
  const WarningsGroup& w = warnings_group;
  std::string text = fmt::format(
      "selected={} bytes={} edited={} index={:.1f}ms locate={:.1f} edits={:.1f} verify{{total={:.1f} tokens={:.1f} "
      "watched={} watched_bytes={} before={:.1f} rebuild={:.1f} after={:.1f} checks={:.1f}}} warnings={:.1f} "
      "parses={} parses{{index={} locate={} edits={} before={} rebuild={} after={}}}",
      selected, bytes, edited, index.ms, locate.ms, edits.ms, verify.ms, v.tokens.ms, v.watched, v.watched_bytes,
      v.before.ms, v.rebuild.ms, v.after.ms, v.checks.ms, warnings.ms, parses, index.parses, locate.parses,
      edits.parses, v.before.parses, v.rebuild.parses, v.after.parses);
  text += fmt::format(
      " index{{lead={:.1f}ms kept={:.1f} other={:.1f} reused={:.1f} merge={:.1f} kept_files={} kept_bytes={} "
      "other_files={} other_bytes={} reused_files={} reused_bytes={}}}",
      i.lead.ms, i.kept.ms, i.other.ms, i.reused.ms, i.merge.ms, i.kept_files, i.kept_bytes, i.other_files,
      i.other_bytes, i.reused_files, i.reused_bytes);
  text += fmt::format(
      " warnings{{defines={:.1f}ms macro_uses={:.1f} sva={:.1f} unfinished={:.1f} paths={:.1f} unaccounted={:.1f} "
      "scanned={}}}",
      w.defines.ms, w.macro_uses.ms, w.sva.ms, w.unfinished.ms, w.paths.ms, w.unaccounted.ms, w.scanned);
  return text;
}

}  // namespace vlog_refactor::trace
