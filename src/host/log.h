// The always-on diagnostic log, "VelloranNGLog.txt" in the current directory.
#pragma once

// Appends one line and flushes; the file is created at the first message.
void write_log_line(const char* text);
