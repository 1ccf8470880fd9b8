#pragma once

#include <string_view>

namespace tarvex {

inline constexpr std::string_view HelpText = R"help(tarvex — a Verilog/SystemVerilog formatter and linter

USAGE:
    tarvex [OPTIONS] <file|dir>...           format files in place
    tarvex format [OPTIONS] <file|dir>...    the same, spelled out
    tarvex check [OPTIONS] <file|dir>...     lint files
    tarvex [OPTIONS] -f <filelist>           format what an EDA .f filelist names
    tarvex -                     read from stdin, write to stdout

    A subcommand is only recognized as the *first* argument, so every command
    line that worked before subcommands existed still formats. To format a
    file actually named `check`, write `tarvex format check` or `./check`.

OPTIONS:
    --check                  don't write; exit 1 if any file would be reformatted
    --diff                   don't write; print a unified diff of what would change
    --stdout                 print formatted output instead of rewriting files
    --exclude <PATTERN>      skip matching paths when walking directories; may be
                             repeated. A pattern with `/` matches a path suffix,
                             otherwise it matches a file or directory name; `*`
                             matches within one path component
    -f <FILELIST>            also process every source file this EDA `.f`
                             filelist names; may be repeated, and combines with
                             file and directory arguments. Listed paths are
                             taken exactly as written — neither --exclude nor
                             .gitignore filters them, just as neither filters a
                             file named on the command line. A listed file that
                             is missing, an option tarvex does not know and an
                             unset $VAR are warnings on stderr and change no
                             exit code; a filelist that cannot be read at all
                             is an error and nothing is processed
    --stdin-filename <PATH>  path to report in messages for input read from stdin;
                             also the directory config discovery starts from
    --no-gitignore           don't read .gitignore files while walking directories
    --no-cache               don't read or write the "already formatted" cache
    --cache-dir <PATH>       where that cache lives (default: .tarvex_cache in the
                             current directory). `tarvex check` accepts both flags
                             and ignores them: linting is not cached
    --threads <N>            worker threads used to format files (default: one per
                             logical CPU). `--threads 1` formats on a single worker;
                             the output and exit code are identical either way
    --lines <M-N>            format only the constructs meeting these 1-based,
                             inclusive line ranges and emit every other byte
                             exactly as written; comma-separated (`--lines
                             3-9,40`) and repeatable. Requires explicit file
                             arguments or `-`, never a directory and never a
                             filelist, and neither reads nor writes the cache
    --line-length <N>        maximum line length, 40 to 400 (default 100)
    --indent <N>             indent width in spaces, 1 to 8 (default 2)
    --style <NAME>           layout preset: tarvex (the default), google,
                             lowrisc, ansi, microsoft or nxp. It sets the indent
                             and line length too; --indent/--line-length (or the
                             config file's keys) still win over the preset's.
                             `auto` lays each file out in the preset it is
                             already closest to, at the default indent/width
    --no-config              ignore tarvex.toml / .tarvex.toml files
    --output-format <FMT>    `text` (default): human-readable text output;
                             `json`: structured JSON report (format mode) or
                             array of diagnostic objects (`check` mode). In
                             format mode, cannot be combined with `--diff`,
                             `--stdout`, or stdin without `--check`
    -h, --help               show this help
    -V, --version            show version

CHECK OPTIONS (`tarvex check` only):
    --select <RULES>         run only these rules (comma-separated, repeatable)
    --ignore <RULES>         drop these rules from the set that would run

    Six rules read the *project* rather than one file — `multiply-driven`,
    `undeclared-identifier`, `undriven-net`, `unknown-parameter`,
    `unknown-port` and `unused-signal`. They run by default over more than one
    file, where tarvex can look at what the other files declare and mention,
    and stay off for a single file or a stdin buffer, where it cannot.
    `--select` runs one either way; `--ignore`, or `ignore` under `[lint]` in
    tarvex.toml, turns one off.
    --fix                    apply safe fixes and write the files back
    --unsafe-fixes           let --fix apply unsafe fixes too; `always-comb`
                             and `mismatched-labels` have one
    --waiver-file <PATH>     read waiver directives from this file; may be
                             repeated, and adds to whatever `[lint] waivers`
                             in a tarvex.toml already names
    --rules-doc              print the rule reference — every rule, what it
                             reports and whether it has a fix — as Markdown on
                             stdout and exit 0. Generated from the registry, so
                             it always describes the rules this build ships;
                             takes no files and lints nothing

    Suppress a finding with a comment: `// tarvex: waive <rule>` on the line
    itself or on the line above it, or a `// tarvex: waive-start <rule>` /
    `// tarvex: waive-stop <rule>` pair around a region. `verilog_lint:` is
    accepted in place of `tarvex:`. A waiver that suppresses nothing is
    reported under the `unused-waiver` rule.

WAIVER FILES:
    Findings can also be suppressed from outside the RTL, in a textual waiver
    file format — one directive per line, `#` comments and blank lines ignored:

        waive --rule=<rule>                       every line of every file
        waive --rule=<rule> --line=12             one line
        waive --rule=<rule> --line=12-20          a range, both ends included
        waive --rule=<rule> --location=legacy.sv  the files that pattern names

    `--rule` is required and names one rule (a severity word is not accepted);
    `--line` is 1-based and a range includes both ends; `--location` is matched
    the way an `--exclude` pattern is — `*` within one path component, a
    pattern with `/` against a path suffix and one without against the file
    name. Like those globs, it is **not** a regular expression, and a pattern
    that looks like one is an error rather than a silent mismatch.

    tarvex reads `--waiver-file <PATH>` (relative to the current directory) and
    every path in `waivers` under `[lint]` in a `tarvex.toml` (relative to that
    file). An external waiver and an inline one are a union: a finding either
    covers is suppressed, and neither is then reported as dead. A file that does
    not exist, or a directive that does not parse, fails `check` with
    `<file>:<line>: message` and exit 2; formatting reads no waiver file. An
    external waiver that suppressed nothing anywhere in the run is reported
    under `unused-waiver`, at the line of the waiver file it was written on. A
    configuration's waiver file is judged only by a run over the directory of
    that configuration, since a file that a check of some files or of stdin
    leaves out, as a pre-commit hook's does, may need any line of it. In a file
    of `--waiver-file`, a line with a `--location` is judged once the run held a
    file that it matches.

IGNORE FILES:
    While walking a directory, tarvex reads a `.gitignore` in every directory it
    enters and skips what it names; a deeper file overrides a shallower one and
    the last matching line wins. Supported: `#` comments, `*` inside one path
    component, a leading or embedded `/` (anchors to that .gitignore's own
    directory), a trailing `/` (directories only) and `!` negation. Not
    supported: `**`, `?`, character classes, `\` escapes and the global/repo
    excludes files. Paths named on the command line are never ignored.

FILELISTS:
    `-f project.f` reads the EDA filelist every Verilog build already has: one
    source path per line, resolved against the directory of the filelist naming
    it, plus `-f other.f` to nest another, `+incdir+`/`+define+` (accepted and
    ignored — tarvex does not preprocess), `$VAR`/`${VAR}` expansion, and `//` or
    `#` comments. The files it names are added to whatever the command line
    already names, in that order, and a file named twice over is processed once.
    Paths containing whitespace cannot be listed: there is no quoting. Nothing
    else is read: `-F`, `-y` and every other option are warned about and
    skipped, with the word after them unless that is an option or a source file
    (`-v` skips even a source file), and `/* */` is no comment: its words are
    taken for paths.

CACHE:
    A file whose exact content tarvex has already verified is formatted — under
    the same line-length, indent, style and tarvex version — is skipped on the next run
    and reported as `N files from cache`. Only that "already formatted"
    verdict is ever cached: a file that would be reformatted, or that failed,
    is re-checked every run. The cache is one text file under `.tarvex_cache/`;
    deleting it, or a corrupt one, costs a slow run and nothing else.

CONFIGURATION:
    For each input, tarvex searches upward from its directory for `tarvex.toml`
    or `.tarvex.toml` (the first found wins; the search also stops at a
    directory containing `.git`, after checking it). Recognized keys, all
    optional: `line-length` (40-400), `indent` (1-8), `exclude` (array of
    patterns, added to `--exclude`), `filelist` (path to an EDA `.f` file,
    read by tarvex-server only — the CLI reads a filelist only when `-f` names
    one, so `tarvex rtl/` always means the directory it was given). The
    `[format]` table takes `style` (a preset name, as `--style`), the layout
    choices `begin`, `else`, `else-after-label` (each `same-line` or
    `own-line`), `port-lists` (`fit` or `one-per-line`), `list-indent`
    (`block` or `wrap`) and `alignment` (`infer` or `always`), which hold over
    the preset, `connection-align-min` (0-8) and `uvm-utils-indent`
    (true/false). The `[lint]` table takes `select` and
    `ignore` (arrays of rule names, `--select`/`--ignore` semantics) and
    `waivers` (an array of waiver file paths, resolved against the config
    file's own directory). What only linting reads — those rule names, the
    waiver files and the options of a `[lint.<rule>]` table — fails `check`
    where it is refused; formatting never reads it. A command line
    flag overrides the file's corresponding key; the other keys still apply —
    `--waiver-file` is the exception, and adds to `waivers` rather than
    replacing it.

RANGE FORMATTING:
    `--lines` formats one construct at a time: an item whose lines meet a range
    is laid out, everything else comes back byte-for-byte. A module or package
    is descended into — its header and its `endmodule` stay as written unless
    they are themselves selected, and only the body items that are selected are
    laid out. Nothing smaller than an item is: selecting one statement lays out
    the whole `always` block around it. `// verilog_format: off` still wins.

EXIT CODES:
    0    nothing to do: files were formatted, --check/--diff found no change,
         or `check` found no violations (or fixed all of them)
    1    --check/--diff only: at least one file would be reformatted;
         `check`: at least one violation was reported
    2    an error occurred (bad arguments, I/O, a file that could not be
         formatted); files involved in an error are left untouched
)help";

}  // namespace tarvex
