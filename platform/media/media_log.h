#pragma once
// Where the media library's own messages go. They never reach standard error: a process that
// sets no sink drops them, and a sink receives only warnings and worse, one line at a time.

namespace TQ::Platform {

// Receives one message line without its line feed. `severe` is set for errors (the library's
// error, fatal and panic levels), clear for warnings. May be called on any thread.
using MediaLogSink = void (*)(bool severe, const char* line);

// Installs the sink (none drops every message). Takes the library's log over on first use.
void SetMediaLogSink(MediaLogSink sink);

// Makes sure the library's messages are taken over; every media entry point calls it.
void InitMediaLog();

}  // namespace TQ::Platform
