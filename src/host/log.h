// The always-on diagnostic log, "VelloranNGLog.txt" in the current directory.
#pragma once

// Appends one line and flushes; the file is created at the first message.
void write_log_line(const char* text);

// Logs "Warning: Internal error in <entry>: <what>" for an exception that
// reached an entry point; never throws.
void log_escaped_exception(const char* entry, const char* what) noexcept;

// Closes the file as if the library had just been loaded: the next line
// creates it afresh in the then-current directory. For the white-box tests,
// which start each from load state; the library itself never closes it.
void close_log();
