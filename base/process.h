// Ending the process, the standard streams, and reacting to external signals.
//
// Signals 1, 2, 6, 10 and 15 are blocked in every thread and taken by one
// waiting thread, so the reaction never runs on top of half-changed state.
//
// Standard output and error are shared by the main flow and
// the signal reaction. Each thread gathers its text in a buffer of its own;
// a flush hands the complete lines to the descriptor under the output lock.
// A block that must stay whole (the solution document) is written while the
// caller holds the output lock. The reaction takes the lock and never gives
// it back, so it waits for a block in progress and nothing follows its own.
//
// Every exit path goes through finish_process, which cannot overtake a
// reaction that has begun, and reports a standard output that could not be
// written.
#pragma once

#include <functional>
#include <mutex>
#include <string>

// Blocks the handled signals in the calling thread and every thread it starts
// later: a signal from now on waits for the reaction thread.
void block_handled_signals();

// Starts the thread that waits for the blocked signals.
void install_signal_thread();

// A program's start: the handled signals blocked, the standard descriptors
// guarded, the output streams and the heap made ready, and the signal
// thread started with the reaction of a run that has decided nothing yet
// (no answer: "Stopped before solving began: no answer." on standard
// error, status 1).
void start_program();

// Puts /dev/null on any of the descriptors 0, 1 and 2 that is closed, so that
// no file opened later takes its place; a closed standard output counts as
// failed, a closed standard input as unreadable.
void guard_standard_descriptors();
bool standard_input_closed();

// Makes std::cout and std::cerr write through the per-thread line buffers.
void install_output_streams();

// Flushes the standard streams and ends the process with the status, unless a
// signal reaction is printing: then that reaction ends the process. When
// standard output could not be written, says so on standard error and, unless
// the answer went to a file (answer_in_file), ends with status 1 instead of 0.
[[noreturn]] void finish_process(int status, bool answer_in_file = false);

// Run by finish_process and by the signal reaction before anything else:
// stops outside programs and deletes temporary files.
void set_exit_cleanup(void (*cleanup)());

// Writes the answer to path. A regular file (or none yet) gets a new file
// beside it renamed over it, so that a reader finds the whole text or the old
// file, with the old file's permissions; a symbolic link is followed, and a
// pipe, a device or /dev/stdout is written to as it is. False, with a line on
// standard error, when that fails.
bool write_answer_file(const std::string& path, const std::string& text);
// Why an answer could not be written to path (the system's reason), checked
// before any work; empty when it can.
std::string answer_file_problem(const std::string& path);

// What the waiting thread prints between the signal line and "Terminating ...",
// and the status it ends with, changed together: a signal sees both old or
// both new.
void set_signal_printer(std::function<void()> printer, int status = 0);

// The reaction to signal sig: the signal line with the CPU time, the printer's
// output, "Terminating ...", status 0 (or the one set below).
void set_signal_exit_status(int status);
[[noreturn]] void SIG_handler(int sig);

// Held while a block of lines goes out that must not be split by another
// thread's lines. Recursive: a flush under it takes it again.
std::recursive_mutex& output_mutex();

// Writes text to standard output as one block and flushes it; nothing while
// a QuietOutput of the calling thread lives.
void print_out(const std::string& text);

// Keeps print_out silent on this thread while it lives: for solves made
// only to compare their costs.
class QuietOutput {
 public:
  QuietOutput();
  ~QuietOutput();
  QuietOutput(const QuietOutput&) = delete;
  QuietOutput& operator=(const QuietOutput&) = delete;

 private:
  bool was;
};

// Whether a write to standard output has failed since the start.
bool standard_output_failed();

// Grows the heap once by a large padded step and lets the kernel back it with
// huge pages: reading a distribution's universe touches a hundred MiB or more
// of small objects, and one page fault per 4 KiB is a large part of that time.
void prepare_heap();
// Has another thread fault in the start of that step, where the heap grows
// next, so that the kernel clears those pages there while this thread reads
// a document of input_bytes. A universe takes 1.15 to 1.7 MiB per MB of its
// document; the thread faults in as many bytes as the document has (0.95
// MiB per MB), so that a run's peak memory stays what it would be without.
// Nothing when prepare_heap found no such step.
void prefault_heap(size_t input_bytes);
