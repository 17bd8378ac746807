// Ending the process and reacting to external signals.
//
// Signals 1, 6, 10 and 15 are blocked in every thread and taken by one waiting
// thread, so the reaction never runs on top of half-changed state; every exit
// path goes through finish_process, which cannot overtake a reaction that has
// begun printing.
#pragma once

#include <functional>
#include <mutex>
#include <string>

// Flushes the standard streams and ends the process with the status, unless a
// signal reaction is printing: then that reaction ends the process.
[[noreturn]] void finish_process(int status);

// Blocks the signals in the calling thread (and so in every thread it starts
// later) and starts the thread that waits for them.
void install_signal_thread();

// What the waiting thread prints between the signal line and "Terminating ...".
void set_signal_printer(std::function<void()> printer);

// The reaction to signal sig: the signal line with the CPU time, the printer's
// output, "Terminating ...", status 0.
[[noreturn]] void SIG_handler(int sig);

// Held while a block of lines goes to standard output, so the lines of the
// main flow and a signal reaction never interleave.
std::mutex& output_mutex();

// Writes text to standard output under the output lock and flushes it.
void print_out(const std::string& text);

// Grows the heap once by a large padded step and lets the kernel back it with
// huge pages: reading a distribution's universe touches a hundred MiB or more
// of small objects, and one page fault per 4 KiB is a large part of that time.
void prepare_heap();
