// The standard streams and the environment of this process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace base::os {

// All of standard input, under the conditions of `read_text`.
Result<std::string> read_stdin_text();
// What standard input holds now, at most `buffer.size()` bytes, waiting for at least one; 0 at its end.
Result<std::size_t> read_stdin(std::span<char> buffer);
// Standard input and output carry bytes as they are, with no translation of line ends.
void use_binary_stdio();

struct WriteError {
  std::string description;
  bool reader_gone;  // the other end of a pipe was closed, as by `| head`
};

// Neither is buffered.
Result<void, WriteError> write_stdout(std::string_view bytes);
// A failure is ignored, as there is nowhere left to report it.
void write_stderr(std::string_view bytes);

// Makes a write to a closed pipe, or beyond the limit on file sizes, fail instead of ending the process.
void survive_failed_writes();

// A run over many files frees blocks as large as those it asks for next. The allocator would map every block above
// 128 KB afresh, as zeroed pages, and unmap it when it is freed, until the first such block is freed; only then does it
// raise both limits, to that block's size, so what a file cost would depend on the files before it. Raised from the
// start, each file takes again the memory that the one before gave back; a block of a megabyte or more is still
// mapped on its own and given back whole, so a large file's peak is not raised by the holes of the heap.
// A heap also grows, and is given back, in steps of 4 MB instead of 128 KB: each step changes the process's mappings,
// which holds up the page faults of every other thread until it is done, and eight workers took hundreds of steps in
// a run over a few thousand files. Pages of a step that nothing touched are never made resident.
// Under a tight limit on address space, every thread takes its memory from the first thread's heap.
void reuse_freed_memory();

// The allocator grows the heap of every thread but the first a page at a time, each step a change of the process's
// mappings: a server thread that builds an index from a cache took seven thousand of them. Called first thing on such
// a thread, this grows its heap once, by `bytes` up to all of it, without making any page of it resident.
// Where every thread takes from the first thread's heap, it does nothing.
inline constexpr std::size_t WholeThreadHeap = std::size_t{64} << 20;
void grow_thread_heap(std::size_t bytes = WholeThreadHeap);

// Asks that a block of memory be backed by pages of 2 MB where the system offers them. A large file's tokens, tree
// and output take well over a hundred megabytes, and the first touch of every 4 KB page of it is a fault: tens of
// thousands of them, a quarter of the run. Smaller blocks are left alone, and so is any system without such pages.
void prefer_large_pages(void* data, std::size_t size);

// Room in a mapping of its own, which moves whole pages when it grows instead of copying them, as the allocator's own
// blocks do not once a thread's heap holds free room. A null `data` takes new room of `new_size` bytes; a `new_size`
// of 0 gives `data` back. Throws `std::bad_alloc` when the system refuses. Elsewhere than Linux it is the allocator's.
void* resize_own_room(void* data, std::size_t old_size, std::size_t new_size);

// The bytes of address space that this process may still map under a limit set on it (as by `ulimit -v`), or none
// when no limit is set or it cannot be told.
std::optional<std::size_t> address_space_left();

std::optional<std::string> environment_variable(std::string_view name);
std::uint32_t process_id();
// Whether a process of that id runs now; an id that cannot be asked about counts as running.
bool process_running(std::uint32_t id);

}  // namespace base::os
