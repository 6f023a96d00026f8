#include "host/log.h"
#include <fstream>

// Created at the first message and never closed, so every line is on disk
// the moment it is written, whatever happens to the process afterwards.
static std::ofstream* log_stream = nullptr;

void write_log_line(const char* text) {
  if (!log_stream) log_stream = new std::ofstream("VelloranNGLog.txt", std::ios::out | std::ios::trunc);
  *log_stream << text << '\n';
  log_stream->flush();
}
